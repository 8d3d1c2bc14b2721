#pragma once
// The client of Streamlabs Desktop's pipe: open it (a few attempts, 120 ms
// apart), send one request at a time and wait for the line that answers it,
// and turn a scene named by the streamer into its Streamlabs id.
//
// A connection belongs to one task for one short run of requests; it is
// never kept between operations. Every wait yields to the event loop.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

class QLocalSocket;

namespace streamlabs {

inline constexpr std::string_view kTuberia = "slobs";
inline constexpr std::chrono::milliseconds kPausaApertura{120};
inline constexpr std::chrono::milliseconds kPlazoRespuesta{5000};
// A reply line longer than this is no reply of Streamlabs Desktop: the call
// fails instead of gathering it without end.
inline constexpr std::size_t kLineaMaxima = 16u << 20;
// Streamlabs refuses every request while it loads a scene collection or the
// streamer drags a source; one more try after this pause.
inline constexpr std::chrono::milliseconds kPausaOcupado{1500};
// Events kept for a later look (promise outcomes); older ones are dropped.
inline constexpr std::size_t kEventosGuardados = 64;

inline constexpr std::string_view NO_LO_MANDO = "No lo mando a Streamlabs: ";
inline constexpr std::string_view NO_CONTESTO = "Streamlabs no contestó a tiempo";
inline constexpr std::string_view CERRO = "Streamlabs cerró la conexión";
inline constexpr std::string_view OCUPADO = "Streamlabs está ocupado, lo intento otra vez";
inline constexpr std::string_view SIGUE_OCUPADO =
    "Streamlabs está ocupado, lo intento otra vez… y sigue ocupado (carga una colección de escenas o se está "
    "moviendo una fuente); prueba de nuevo en un momento";

class ConexionStreamlabs {
public:
    explicit ConexionStreamlabs(std::unique_ptr<QLocalSocket> socket);
    ~ConexionStreamlabs();
    ConexionStreamlabs(ConexionStreamlabs&&) noexcept;
    ConexionStreamlabs& operator=(ConexionStreamlabs&&) noexcept;

    std::unique_ptr<QLocalSocket> socket;
    std::string buffer;            // bytes after the last reply, seen by the next request
    std::uint64_t siguiente_id = 1;
    std::vector<nlohmann::json> eventos;  // events that arrived between replies, oldest first
    unsigned reintentos = 0;              // requests tried again because Streamlabs was busy
};

QCoro::Task<lib::Resultado<ConexionStreamlabs>> conectar(unsigned intentos);

// One request; the reply's result (null without one) or the error text. A
// busy answer is tried once more after kPausaOcupado.
QCoro::Task<lib::Resultado<nlohmann::json>> peticion(ConexionStreamlabs& conexion, std::string recurso,
                                                     std::string metodo, std::vector<nlohmann::json> args);

// The same request without arguments, for fixed names. A plain function:
// callers write `co_await pedir(c, "ScenesService", "getScenes")` with no
// temporary that GCC 12 would mishandle across the suspension.
QCoro::Task<lib::Resultado<nlohmann::json>> pedir(ConexionStreamlabs& conexion, const char* recurso,
                                                  const char* metodo);

// The id of the scene named `nombre` (or given by its id), from one getScenes.
QCoro::Task<lib::Resultado<std::string>> resolver_escena(ConexionStreamlabs& conexion, std::string nombre);

}  // namespace streamlabs
