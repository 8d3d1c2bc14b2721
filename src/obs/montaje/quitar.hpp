#pragma once
// Taking a montage away: exactly what its record lists (scene items, scenes,
// inputs) and nothing else. What is already gone counts as removed, so an
// undo that failed once can be asked again until it completes. An input of
// the record that a scene the montage did not make still shows (the alerts
// layer a later request put into the streamer's own scene) is left in OBS:
// removing an input takes every item of it away.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/error.hpp"
#include "obs/montaje/registro.hpp"

namespace obs::montaje {

struct Quitado {
    std::vector<std::string> quitadas;  // gone from OBS, by this removal or before it
    std::vector<std::string> fallidas;  // "<what>: <OBS's text>"
    std::vector<std::string> conservadas;  // inputs left because another scene shows them
    // When a scene of the montage was on air: that scene, and the one OBS put
    // on air in its place (read back after the removal; "" when unread).
    std::string estabaAlAire;
    std::string ahoraAlAire;
    bool operator==(const Quitado&) const = default;
};

struct EscenaObs {
    std::string nombre;
    std::string uuid;
};
struct EscenasObs {
    std::vector<EscenaObs> escenas;  // OBS's order
    std::string actual;              // currentProgramSceneName
    std::string uuid_actual;         // currentProgramSceneUuid
    std::string vista;               // currentPreviewSceneName ("" outside studio mode)
    std::string uuid_vista;          // currentPreviewSceneUuid
};

// One GetSceneList, read leniently (absent or non-text members are "").
QCoro::Task<ResultadoObs<EscenasObs>> leer_escenas(Canal& canal);
EscenasObs leer_escenas(const nlohmann::json& respuesta);

// Removes what the record lists, going on after every failure, in the order
// OBS survives: a scene of the record on program or preview is first replaced
// there by one of the streamer's (and kept when there is none), then items,
// then scenes, and the inputs only once OBS has let the scenes go; it returns
// once OBS finds none of what it removed. What OBS still holds after the
// bounded wait (esperar_que_suelte) is failed, not removed, and while it holds
// a scene the inputs stay. Never fails as a whole.
QCoro::Task<Quitado> quitar_montaje(Canal& canal, Montaje montaje);

// The undo of a stored montage: refused, with nothing removed, while the
// stream is live and one of its scenes is on air; otherwise quitar_montaje,
// and when one of its scenes was on air, the scene OBS put there instead.
QCoro::Task<ResultadoObs<Quitado>> deshacer_montaje(Canal& canal, Montaje montaje);

// {"quitadas":[…],"fallidas":[…],"conservadas":[…]}, and "alAire":{"antes","ahora"}
// when a scene of the montage was on air.
nlohmann::ordered_json quitado_en_json(const Quitado& quitado);

// ". «<antes>» estaba al aire; ahora OBS tiene «<ahora>»" (or, unread, "…; mira
// qué escena tiene OBS al aire ahora"); "" when none was on air.
std::string cambio_al_aire(const Quitado& quitado);

}  // namespace obs::montaje
