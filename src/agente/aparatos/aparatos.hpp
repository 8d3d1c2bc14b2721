#pragma once
// Plan steps on the studio devices (the Elgato light, the GoXLR through its
// Utility, VoiceMeeter) and the undo records they and Streamlabs Desktop
// steps leave. Each step reads what it changes first and answers, besides a
// short text, the pair [name, value] that puts it back; handing that pair to
// `aplicar` again is the undo.
//
// A value before that could not be read is never made up: the pair then says
// so ({"desconocido": true} beside what it would have put back), and its undo
// answers NO_SE_ANTES instead of writing a value that was never in place.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "estudio/voicemeeter/estado.hpp"
#include "lib/base/resultado.hpp"

namespace agente::aparatos {

inline constexpr std::string_view SIN_LUZ =
    "No tengo ninguna luz Elgato configurada: se pone en Estudio → Dispositivos.";
inline constexpr std::string_view LUZ_SIN_ESTADO = "La luz no contestó con su estado";
inline constexpr std::string_view INVERSO_AJENO = "ese inverso no es de los que aplico";
inline constexpr std::string_view NO_SE_ANTES = "no sé cómo estaba antes, así que no lo toco";
inline constexpr std::string_view VM_SE_CAYO = "el trabajo de Voicemeeter se cayó";

using Par = std::pair<std::string, nlohmann::json>;

struct Hecho {
    std::string detalle;
    std::optional<Par> inverso;
};

// A failure: its text, and the pair that puts the state before back when the
// change may have reached the device all the same (it was sent and its answer
// was lost).
struct Fallo {
    Fallo(std::string t, std::optional<Par> i = std::nullopt) : texto(std::move(t)), inverso(std::move(i)) {}
    std::string texto;
    std::optional<Par> inverso;
};
using Resultado = lib::Resultado<Hecho, Fallo>;

// Added to the text of a failure that keeps its pair.
inline constexpr std::string_view A_MEDIAS = " (puede que el cambio llegara: al deshacer el plan lo pongo como estaba)";

// Where the devices are; the tests put their fakes here. Empty members mean
// the real ones.
struct Entorno {
    // The light's whole address from its checked host.
    std::function<std::string(const std::string& host)> url_luz;
    std::chrono::milliseconds limite_luz{3000};
    // The GoXLR Utility's base address. A function, not a text: with a text
    // member, this record freed a bad pointer when it was a defaulted
    // parameter of a coroutine built by GCC 12 (the plan run's).
    std::function<std::string()> base_goxlr;
    // Runs VoiceMeeter work (estudio::voicemeeter::con_voicemeeter).
    std::function<QCoro::Task<lib::Resultado<nlohmann::json>>(estudio::voicemeeter::Trabajo)> voicemeeter;
};

// The value of a pair whose state before is unknown: `que` (an object) with
// "desconocido": true.
nlohmann::json desconocido(nlohmann::json que);
bool es_desconocido(const nlohmann::json& valor);

// `aparato`: luz, goxlr or voicemeeter (a plan step), or the name of an undo
// pair: luz, goxlr, voicemeeter_deshacer, streamlabs.
QCoro::Task<Resultado> aplicar(std::string aparato, nlohmann::json cambio, Entorno entorno = {});

// The configured light's address as stored, or SIN_LUZ.
lib::Resultado<std::string> luz_configurada();

}  // namespace agente::aparatos
