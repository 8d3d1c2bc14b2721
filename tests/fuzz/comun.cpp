#include "comun.hpp"

#include "lib/base/utf8.hpp"

namespace fuzz {

bool utf8_valido(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const auto sec = lib::utf8::secuencia(p + i, s.size() - i);
        if (!sec.valida) return false;
        i += sec.largo;
    }
    return true;
}

}  // namespace fuzz
