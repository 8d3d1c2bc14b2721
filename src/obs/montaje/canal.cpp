/*
 * Normalises in one pass and gives up at the first character outside the set, so no partial name
 * comes out.
 */
#include "obs/montaje/canal.hpp"

#include "lib/base/utf8.hpp"

namespace obs::montaje {

std::optional<std::string> canal_normalizado(std::string_view texto) {
    std::string_view t = lib::utf8::recortar(texto);
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    // Measured after the '#' are gone: «##Ab_» leaves three and passes, «#ab» leaves two and
    // fails.
    if (t.size() < 3 || t.size() > 25) return std::nullopt;
    std::string canal;
    canal.reserve(t.size());
    for (char c : t) {
        const char m = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (!((m >= 'a' && m <= 'z') || (m >= '0' && m <= '9') || m == '_')) return std::nullopt;
        canal.push_back(m);
    }
    return canal;
}

}  // namespace obs::montaje
