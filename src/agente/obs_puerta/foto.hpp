#pragma once
// The picture of OBS the agent writes into the model's prompt before each
// turn: the status, the scenes with their items, the input kinds, the special
// audio inputs and the inputs with their audio level, mute and filters, as
// plain Spanish text. Built from read requests only; OBS is never changed.
//
// It never reads the stream service settings or any input's settings, so a
// stream key cannot reach it; what it does carry (names chosen by the user)
// still goes through the redactor and has its user folders masked.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace obs {
class Canal;
class ClienteObs;
}  // namespace obs

namespace agente::obs_puerta {

// At most this many scene lines, items per scene and input lines; the counts
// on the headings stay the full ones, so the model can tell more exist.
inline constexpr std::size_t MAXIMO_ESCENAS = 25;
inline constexpr std::size_t MAXIMO_ELEMENTOS = 15;
inline constexpr std::size_t MAXIMO_ENTRADAS = 40;

// What an audio input at the bottom of its fader shows in place of a level:
// OBS reports that fader as minus infinity dB, which its JSON carries as null.
inline constexpr std::string_view SILENCIO = "en silencio (-∞ dB)";

// The picture, over a live connection the caller holds exclusively for the
// whole call. Never fails: a request OBS refuses, or one lost with a broken
// connection, leaves its part out or blank, and the later ones are still
// tried. The reads go as three batches (status and scene list; scene items,
// input kinds, special inputs and input list; each input's volume, mute and
// filters), in the order the picture is written.
// When `filtros` is given, it is filled with each listed input's filters by
// name and kind, as the same reads found them (plan checks use it).
using FiltrosObs = std::map<std::string, std::map<std::string, std::string>>;
// Each input's kind by its name, from GetInputList's "inputs".
std::map<std::string, std::string> tipos_entradas(const nlohmann::json& entradas);
QCoro::Task<std::string> foto_obs(obs::ClienteObs& cliente, FiltrosObs* filtros = nullptr);
QCoro::Task<std::string> foto_obs(obs::Canal& canal, FiltrosObs* filtros = nullptr);

// The "sceneName" of each element of a "scenes" array, in array order;
// elements that are not objects or whose name is not a text are skipped.
// Anything but an array gives none.
std::vector<std::string> nombres_escenas(const nlohmann::json& escenas);
// The same over an "inputs" array with "inputName".
std::vector<std::string> nombres_entradas(const nlohmann::json& entradas);
// One text per element of a "filters" array: its "filterName" ("?" when it
// has none), then " (apagado)" when "filterEnabled" is false.
std::vector<std::string> resumen_filtros(const nlohmann::json& filtros);

}  // namespace agente::obs_puerta
