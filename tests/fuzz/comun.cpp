/*
 * Checks text one UTF-8 sequence at a time, and gives file-based targets a scratch folder in which
 * each input is planted under a chosen name. If the folder can't be made, the run aborts.
 */
#include "comun.hpp"
#include "comun_archivos.hpp"

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/base/utf8.hpp"

namespace fuzz {

bool utf8_valido(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        // Only the remaining bytes are offered, so a sequence cut short by the end of the text
        // can't be read past it.
        const auto sec = lib::utf8::secuencia(p + i, s.size() - i);
        if (!sec.valida) return false;
        i += sec.largo;
    }
    return true;
}

}  // namespace fuzz

namespace fuzz {

const std::filesystem::path& carpeta() {
    static const std::filesystem::path c = [] {
        const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string plantilla = (base / "david-fuzz-XXXXXX").string();
        // mkdtemp writes the final name over the X's, hence the mutable string.
        if (::mkdtemp(plantilla.data()) == nullptr) std::abort();
        return std::filesystem::path(plantilla);
    }();
    return c;
}

std::filesystem::path plantar(std::string_view nombre, std::string_view bytes) {
    const auto ruta = carpeta() / std::string(nombre);
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) std::abort();
    return ruta;
}

}  // namespace fuzz
