#pragma once
// The front end's log and the reading of the error log.
//
// The front end keeps no log on disk: it hands its lines to us, and we keep the
// last 512 in memory for the life of the process, copying error-level lines
// into the error log with the origin "ventana". Lines that name a credential
// are dropped whole, before anything keeps them; any other secret in a line is
// hidden by the shared redactor, and the rest of the line is kept.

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

class BitacoraFrontend {
public:
    explicit BitacoraFrontend(std::size_t capacidad = kLineasFrontend) : capacidad_(capacidad) {}

    // Adds "<level> <first 2048 characters of message>", dropping the oldest
    // line when full.
    void agregar(std::string_view nivel, std::string_view mensaje);
    std::vector<std::string> lineas() const;

    // The messages before `mensaje` (one a line, oldest first, as the
    // redactor reads them), and `mensaje` kept as the newest of them: a
    // password named in one line and given in the next is hidden there too.
    std::string anteriores(std::string_view mensaje);

private:
    std::size_t capacidad_;
    mutable std::mutex mutex_;
    std::deque<std::string> lineas_;
    std::deque<std::string> anteriores_;
};

// The one list of the process.
BitacoraFrontend& bitacora_frontend();

// True when the message must not be kept: it names a credential ("bearer ",
// "access_token", "refresh_token", "password", "supabasejwt", the opening of a
// JSON Web Token anywhere), compared in the redactor's folded form. Only the
// first 16000 characters are looked at: nothing after them is ever kept.
bool mensaje_con_credencial(std::string_view mensaje);

// "error" in any ASCII letter case, exactly five characters.
bool es_nivel_error(std::string_view nivel);

// Where error-level lines go: (origin, message). Production: lib::escribir_error.
using EscritorErrores = std::function<void(std::string_view origen, std::string_view texto)>;

// The body of `append_frontend_log`: drop a message that names a credential,
// else list it with its secrets hidden and, at level error, write the whole
// message to the error log (which hides them itself).
void anotar_frontend(BitacoraFrontend& bitacora, std::string_view nivel, std::string_view mensaje,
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
std::vector<std::string> leer_bitacora(const std::filesystem::path& ruta, const BitacoraFrontend& bitacora);

}  // namespace lib
