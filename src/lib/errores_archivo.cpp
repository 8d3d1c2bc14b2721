#include "lib/errores.hpp"

#include "plataforma/archivos.hpp"
#include "plataforma/datos.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace lib {

namespace {

constexpr std::uintmax_t TAMANO_ROTACION = 262'144;

}  // namespace

void anexar_linea_error(std::uint64_t segundos, std::string_view origen, std::string_view cuerpo) {
    try {
        // A data folder that is not the user's alone gets no log at all.
        const auto donde = plataforma::preparar_datos("errores.log");
        if (!donde.ok()) return;
        const std::filesystem::path log = *donde;
#ifdef _WIN32
        // Windows makes no folder when preparing the path (Linux has made it
        // by now), and the first line of a new install may be a panic's.
        if (!plataforma::crear_carpetas(log.parent_path())) return;
#endif

        std::error_code ec;
        const std::uintmax_t tam = std::filesystem::file_size(log, ec);
        if (!ec && tam > TAMANO_ROTACION) {
            std::filesystem::path anterior = log;
            anterior.replace_filename("errores.1.log");
            std::filesystem::rename(log, anterior, ec);
        }

        std::string linea = std::to_string(segundos);
        linea += " [";
        linea += origen;
        linea += "] v" DAVID_VERSION " ";
        linea += cuerpo;
        linea += '\n';
        plataforma::anexar(log, linea);
    } catch (...) {
    }
}

}  // namespace lib
