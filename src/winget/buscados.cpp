/*
 * Keeps one process-wide set of ids behind a mutex: anotar_buscados adds to it, fue_buscado looks
 * one up by exact bytes, and nothing takes an id out.
 */
#include "winget/buscados.hpp"

#include <mutex>
#include <set>

namespace winget {

namespace {

struct Buscados {
    std::mutex cerrojo;
    // The transparent comparator lets find take a string_view without building a string.
    std::set<std::string, std::less<>> ids;
};

Buscados& buscados() {
    static Buscados b;
    return b;
}

}  // namespace

void anotar_buscados(const std::vector<std::string>& ids) {
    auto& b = buscados();
    std::lock_guard g(b.cerrojo);
    b.ids.insert(ids.begin(), ids.end());
}

bool fue_buscado(std::string_view id) {
    auto& b = buscados();
    std::lock_guard g(b.cerrojo);
    return b.ids.find(id) != b.ids.end();
}

}  // namespace winget
