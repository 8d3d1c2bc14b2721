#pragma once
// What every OBS action shares: the snapshot written before a change, the
// small lookups of the scene and source actions, and the status reads.
//
// Handlers talk to OBS through the batch seam (obs/canal.hpp): requests that
// only depend on earlier answers go out together as one serial batch, so an
// action costs its snapshot plus one round trip per dependent step. What the
// snapshot has just read under the same lock (the scene on air, every
// scene's items, the inputs and which of them have sound) is looked up there
// rather than asked of OBS again. Requests
// are built in statements of their own, never inside the co_await
// expression: GCC 12 miscompiles brace-built JSON there.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "obs/acciones/recibo.hpp"
#include "obs/canal.hpp"
#include "obs/error.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace obs::acciones {

using ResultadoRecibo = ResultadoObs<Recibo>;

struct Respaldado {
    std::string archivo;  // the snapshot's file name, for the receipt
    obs::respaldo::Instantanea instantanea;
    obs::respaldo::Leido leido;  // what the capture read besides the snapshot
};

// Captures OBS and writes the snapshot into `carpeta`; a handler that gets
// an error here sends no change.
QCoro::Task<ResultadoObs<Respaldado>> respaldar_antes(Canal& canal, std::filesystem::path carpeta,
                                                     std::uint64_t cuando);

// The given scene unchanged, or the scene on air when none is given.
QCoro::Task<ResultadoObs<std::string>> escena_objetivo(Canal& canal, std::optional<std::string> escena);
// The sceneItemId of the first item named `fuente` (items by id, highest first).
QCoro::Task<ResultadoObs<std::int64_t>> id_de_fuente(Canal& canal, std::string escena, std::string fuente);

// The item a source action works on: its scene (escena_objetivo) and its id there (id_de_fuente).
struct ItemObjetivo {
    std::string escena;  // the scene, or the group the item lives in
    std::int64_t id = 0;
    // Set when the item lives inside a group: the scene that holds the group.
    std::optional<std::string> grupo_en;
};
QCoro::Task<ResultadoObs<ItemObjetivo>> item_objetivo(Canal& canal, std::optional<std::string> escena,
                                                      std::string fuente);
// The same, looked up in the snapshot just taken under the lock: the scene on
// air and the scene's items as the capture read them, a group's items among
// them (the item is then the group's, where OBS addresses it). A given scene
// that the snapshot does not hold is asked of OBS, which refuses it in its
// own words.
QCoro::Task<ResultadoObs<ItemObjetivo>> item_objetivo(Canal& canal, const obs::respaldo::Instantanea& foto,
                                                      std::optional<std::string> escena, std::string fuente);
// The refusal of an action that david does not take inside a group
// (`que`: what it does, «mueve», «quita»).
lib::Falla<ErrorObs> dentro_de_grupo(const ItemObjetivo& item, const std::string& fuente, std::string_view que);
// (positionX, positionY) of a GetSceneItemTransform answer; 0 for what is missing.
std::pair<double, double> posicion_de(const nlohmann::json& respuesta);

QCoro::Task<ResultadoObs<bool>> estado_emision(Canal& canal);
QCoro::Task<ResultadoObs<bool>> estado_grabacion(Canal& canal);

// The whole-number form the receipts use: halves away from zero, shortest
// decimal form ("100", "-0").
std::string redondeado(double x);

}  // namespace obs::acciones
