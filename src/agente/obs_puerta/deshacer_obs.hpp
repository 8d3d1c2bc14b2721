#pragma once
// What makes an OBS step of a plan undoable: before the step's request goes
// out, the values it is about to overwrite are read (one read at most) and
// turned into the requests that write them back; creations get their removal,
// renames the same request with the names swapped, changes that only the
// whole snapshot takes back `completo`, and changes that nothing takes back
// `imposible`. Also the scene item a request addresses, turned from a source
// name into the sceneItemId obs-websocket needs.
//
// Both work on the batch seam the caller holds under the connection lock, so
// no other request of the program comes between the read and the change.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "agente/tipos/inverso.hpp"
#include "lib/base/resultado.hpp"
#include "obs/canal.hpp"

namespace agente::obs_puerta {

// The read that comes before a change, when the change has one.
std::optional<obs::Pedido> lectura_previa(std::string_view peticion, const nlohmann::json& datos);

// A settings change keeps in its undo only the keys it writes. A key the
// source or filter holds at its default is missing from the read's answer:
// then one more read, of the kind's defaults, gives its old value, and
// completar_con_defecto puts those values into the answer.
std::optional<obs::Pedido> lectura_por_defecto(std::string_view peticion, const nlohmann::json& datos,
                                               const nlohmann::json& leido);
void completar_con_defecto(std::string_view peticion, const nlohmann::json& datos, nlohmann::json& leido,
                           const nlohmann::json& defecto);

// The undo of a change from the read's answer (nothing when the read failed);
// for the changes without a read, the fixed form.
Inverso inverso_de(std::string_view peticion, const nlohmann::json& datos,
                   const std::optional<nlohmann::json>& leido);

// The read (when there is one) and the undo built from it. Never fails: a
// read that fails gives the coarser form.
QCoro::Task<Inverso> preparar_inverso(obs::Canal& canal, std::string peticion, nlohmann::json datos);

// Gives `datos` the sceneItemId of the item its sceneName and sourceName
// name (and drops sourceName). Already numeric ids are left alone. One
// GetSceneItemId at most; on failure `datos` is unchanged.
QCoro::Task<lib::Resultado<void>> resolver_elemento(obs::Canal& canal, nlohmann::json& datos);

}  // namespace agente::obs_puerta
