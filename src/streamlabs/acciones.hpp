#pragma once
// One change in Streamlabs Desktop for a plan step: a method on a resource,
// or one of the four named switches of the stream and the recording. It reads
// what it needs before the change, makes it, checks the scene on air after
// putting one on air, and answers a text for the streamer with an undo record.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/base/resultado.hpp"

namespace streamlabs {

// The actions a plan may hold, as (resource, method). A resource ending in
// "[" stands for every resource that starts with it and ends in "]".
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 14> ACCIONES = {{
    {"ScenesService", "makeSceneActive"},
    {"ScenesService", "createScene"},
    {"Scene[", "createAndAddSource"},
    {"Scene[", "addSource"},
    {"SceneItem[", "setVisibility"},
    {"AudioSource[", "setMuted"},
    {"AudioSource[", "setDeflection"},
    {"StreamingService", "iniciarGrabacion"},
    {"StreamingService", "detenerGrabacion"},
    {"StreamingService", "startReplayBuffer"},
    {"StreamingService", "stopReplayBuffer"},
    {"StreamingService", "saveReplay"},
    {"StreamingService", "iniciarEmision"},
    {"StreamingService", "detenerEmision"},
}};

// The pair is one of ACCIONES.
bool accion_permitida(std::string_view recurso, std::string_view metodo);
// The pair is one an undo may carry out: a row of ACCIONES or one of the
// removals (removeScene, removeSource, remove on a scene item).
bool deshacer_permitido(std::string_view recurso, std::string_view metodo);

struct Hecho {
    std::string detalle;
    std::optional<nlohmann::json> inverso;  // {"args":[…],"metodo":…,"recurso":…}
};

// How long a stream or recording switch is followed until it settles, and
// how often its status is read meanwhile.
inline constexpr std::chrono::milliseconds kPlazoInterruptor{20000};
inline constexpr std::chrono::milliseconds kPausaInterruptor{500};

inline constexpr std::string_view NO_PERMITIDA = "Esa acción de Streamlabs no está entre las que david sabe hacer";

// Carries out the pair. A pair outside ACCIONES is refused before the pipe is
// opened: the pair comes from a model's plan, and a stored plan can be edited.
QCoro::Task<lib::Resultado<Hecho>> ejecutar(std::string recurso, std::string metodo, nlohmann::json args);

// "Scene[" + the id as a JSON string + "]": an id holding a quote or a
// backslash cannot break out of the handle.
std::string recurso_escena(std::string_view id);

// The undo record of a change whose value before could not be read: the call
// it would have taken back with {"desconocido": true} and no arguments. The
// undo refuses it by that member instead of guessing a value.
nlohmann::json inverso_desconocido(std::string recurso, std::string metodo);

std::optional<nlohmann::json> inverso_fuente(std::optional<std::string> id_fuente);
std::optional<nlohmann::json> inverso_elemento(std::optional<std::string> recurso_elemento);

}  // namespace streamlabs
