#pragma once
// What may be written into an OBS source, filter or transition, whoever
// writes it: a plan step the model wrote, a snapshot put back, the undo kept
// in a plan's journal. The last two are files on disk that anyone may have
// planted, so they are held to the same rules as the model:
//   - paths only to files of this machine (never a network share, a device, a
//     system folder or a path that climbs out with ".."), web addresses only
//     http or https, media sources only from local files;
//   - no filter kind that loads a plugin;
//   - every number within the range OBS's own settings window offers for it:
//     OBS stores what it is sent, and a delay of 10^12 ms, a crop of 2^31
//     pixels or a gate time of 2^32 ms ends OBS or leaves it holding nonsense.
// A plan step is held to more: a list of settings per kind of source and of
// filter (the model writes these, and a setting on no list is refused).
//
// Pure functions over plain JSON, below both the plan and the restore.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace obs::reglas_ajustes {

enum class Clase { entrada, filtro, transicion };

// The settings a request writes: which class, which member holds them and
// which member names the kind (empty when the request does not say it).
struct Forma {
    Clase clase;
    std::string_view ajustes;
    std::string_view tipo;
};
std::optional<Forma> forma_de(std::string_view peticion);

// A plan step's settings for a source, filter or transition of kind `tipo`:
// nothing when they may be written, the refusal otherwise. An empty `tipo`
// (not known yet: the plan does not say which source it is) checks against
// every kind's lists together; the step checks again with the real kind
// before it sends.
std::optional<std::string> revisar(Clase clase, std::string_view tipo, const nlohmann::json& ajustes);

// The same for a whole request that writes settings (CreateInput,
// SetInputSettings, CreateSourceFilter, SetSourceFilterSettings,
// SetCurrentSceneTransitionSettings), with the kind it names or, when given,
// the kind OBS says the source or filter is. Nothing for other requests.
std::optional<std::string> revisar_peticion(std::string_view peticion, const nlohmann::json& datos,
                                            std::optional<std::string_view> tipo_real = std::nullopt);

// A kind never written whatever its settings: filters that load a plugin.
std::optional<std::string> tipo_vetado(Clase clase, std::string_view tipo);

// One setting's value alone: its path, address and range (no kind lists).
std::optional<std::string> revisar_valor(Clase clase, std::string_view tipo, std::string_view clave,
                                         const nlohmann::json& valor);

// Recorded settings as a restore may write them back: the ones that pass
// revisar_valor, and for each one left out, the setting in the streamer's
// words and why.
struct Depurados {
    nlohmann::json ajustes = nlohmann::json::object();
    std::vector<std::pair<std::string, std::string>> fuera;
};
Depurados depurar(Clase clase, std::string_view tipo, const nlohmann::json& ajustes);

// Only the numbers of the settings a request writes, for the last gate
// before the wire, where the kind of an existing source is not known: each
// setting then gets the widest range any kind gives it.
std::optional<std::string> revisar_numeros(std::string_view peticion, const nlohmann::json& datos);

// A setting in the streamer's words ("el retraso en milisegundos"), or
// "el ajuste «clave»" for one without words of its own.
std::string nombre_de(Clase clase, std::string_view tipo, std::string_view clave);

// What `ajustes` will write, in the streamer's words, for the plan's card:
// "el retraso en milisegundos: 300; el color: #FF0000"; empty when nothing.
std::string en_palabras(Clase clase, std::string_view tipo, const nlohmann::json& ajustes);

// An absolute path on this machine: "/…" or "X:\…" (or "X:/…"), without "..",
// a network share ("\\host\…", "//…"), a device or namespace path ("\\?\…",
// "\\.\…", "/dev/…", "/proc/…", "CON", "NUL", "COM1", …) or control characters.
bool ruta_local(std::string_view ruta);

}  // namespace obs::reglas_ajustes
