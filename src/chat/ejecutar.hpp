#pragma once
// Carrying out one changing action of the catalogue once the streamer has
// confirmed its card: the catalogue check again (the card may be old, or come
// from a chat channel), the typed word where the row asks for it, the OBS
// connection lock for the actions that touch OBS, the action's own handler,
// and the history line. Every outcome is an answer: done with its receipt, the
// typed word still missing, or a failure text for the streamer.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "obs/acciones/recibo.hpp"
#include "obs/estado.hpp"

namespace chat {

using obs::acciones::Recibo;

inline constexpr std::string_view PALABRA = "terminar";

namespace textos {
inline constexpr std::string_view SIN_OBS =
    "Todavía no estoy conectado a OBS. Toca «sin OBS» arriba: ahí están los tres pasos para encender su "
    "servidor WebSocket.";
inline constexpr std::string_view SIN_RESPALDOS = "Todavía no hay ningún respaldo: david no ha cambiado nada que devolver.";
inline constexpr std::string_view NADA_QUE_DESHACER =
    "No hay ningún cambio de david que deshacer: lo que hice ya está deshecho, o todavía no he cambiado nada.";
}  // namespace textos

struct Hecho {
    Recibo recibo;
    bool operator==(const Hecho&) const = default;
};
struct FaltaPalabra {
    std::string palabra;
    std::string aviso;
    bool operator==(const FaltaPalabra&) const = default;
};
struct Fallo {
    std::string motivo;
    bool operator==(const Fallo&) const = default;
};

using Ejecucion = std::variant<Hecho, FaltaPalabra, Fallo>;

struct PeticionEjecucion {
    std::string accion;
    nlohmann::json argumentos = nlohmann::json::object();
    // Absent and empty differ: an empty text is still a confirmation that came.
    std::optional<std::string> confirmacion;
};

// Always answers; waits for the OBS connection lock (without a time limit) for
// the actions that touch OBS.
QCoro::Task<Ejecucion> ejecutar(PeticionEjecucion peticion, std::shared_ptr<obs::EstadoObs> estado);

// {"tipo":"hecho","recibo":{…}}, {"tipo":"faltaPalabra","palabra","aviso"}
// or {"tipo":"fallo","motivo"}.
nlohmann::ordered_json ejecucion_en_json(const Ejecucion& e);
std::string escribir_ejecucion(const Ejecucion& e);

// The readings of a checked argument map.
using Argumentos = std::map<std::string, nlohmann::json>;
std::string argumento_texto(const Argumentos& a, const std::string& nombre);
std::optional<std::string> argumento_escena(const Argumentos& a);
bool argumento_bandera(const Argumentos& a, const std::string& nombre);
double argumento_numero(const Argumentos& a, const std::string& nombre);
// The number cut to a whole: fraction dropped, negatives and NaN 0, the
// largest unsigned 64-bit value for anything above it.
std::uint64_t entero(double x);

}  // namespace chat
