#pragma once
// The front end's log and the reading of the error log.
//
// The front end keeps no log on disk: it hands its lines to us, and we keep the
// last 512 in memory for the life of the process, copying error-level lines
// into the error log with the origin "ventana". Lines that look like they carry
// a credential are dropped whole, before anything keeps them.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace lib {

inline constexpr std::size_t kLineasFrontend = 512;
inline constexpr std::size_t kCaracteresLineaFrontend = 2048;
inline constexpr std::string_view kOrigenVentana = "ventana";

class RegistroFrontend {
public:
    explicit RegistroFrontend(std::size_t capacidad = kLineasFrontend) : capacidad_(capacidad) {}

    // Adds "<level> <first 2048 characters of message>", dropping the oldest
    // line when full.
    void agregar(std::string_view nivel, std::string_view mensaje);
    std::vector<std::string> lineas() const;

private:
    std::size_t capacidad_;
    mutable std::mutex mutex_;
    std::deque<std::string> lineas_;
};

// The one list of the process.
RegistroFrontend& registro_frontend();

// True when the message must not be kept: it names a credential ("bearer ",
// "access_token", "refresh_token", "password", "supabasejwt", the opening of a
// JSON Web Token anywhere, compared after Unicode lower-casing) or the shared
// redactor would hide any part of it.
bool mensaje_con_credencial(std::string_view mensaje);

// "error" in any ASCII letter case, exactly five characters.
bool es_nivel_error(std::string_view nivel);

// Where error-level lines go: (origin, message). Production: lib::escribir_error.
using EscritorErrores = std::function<void(std::string_view origen, std::string_view texto)>;

// The body of `append_frontend_log`: drop a credential-looking message, else
// list it and, at level error, write the whole message to the error log.
void anotar_frontend(RegistroFrontend& registro, std::string_view nivel, std::string_view mensaje,
                     const EscritorErrores& escribir_error);

// --- Reading the error log -------------------------------------------------

// `errores.log` in the data folder (plataforma::preparar_datos: refused when
// the data folder is not the user's alone).
Resultado<std::filesystem::path> ruta_errores();

// The last `n` lines of the file, in file order. Missing, unreadable or not
// UTF-8 as a whole: no lines. Lines end at LF; a CR before the LF goes with it.
std::vector<std::string> leer_errores(const std::filesystem::path& ruta, std::size_t n);
std::vector<std::string> leer_errores(std::size_t n);

struct ErrorReciente {
    std::uint64_t cuando = 0;
    std::string origen;  // at most 20 characters
    std::string texto;   // at most 300 characters
    bool operator==(const ErrorReciente&) const = default;
};

// {"cuando", "origen", "texto"} in that order.
nlohmann::ordered_json a_json(const ErrorReciente& e);

// Parses "<secs> [<origen>] v0.3.7 <texto>"; nothing when the line does not
// parse or is not strictly newer than `desde`.
std::optional<ErrorReciente> linea_error(std::string_view linea, std::uint64_t desde);

// The body of `errores_desde`: of the last 200 lines, the last 10 that parse
// and are newer than `desde`, oldest first.
std::vector<ErrorReciente> errores_desde(const std::filesystem::path& ruta, std::uint64_t desde);

// The body of `read_logs`: the last 100 file lines, then the in-memory lines.
std::vector<std::string> leer_registros(const std::filesystem::path& ruta, const RegistroFrontend& registro);

}  // namespace lib
