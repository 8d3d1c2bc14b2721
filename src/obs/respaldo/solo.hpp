#pragma once
// Putting back one setting alone from a snapshot: a source's volume, its
// mute, an item's visibility or its place. Undoing an old volume step by
// putting the whole snapshot back would also take back every later change
// (the scene on air, the design pages); when the change touched one setting
// and nothing since touched it again, that setting is all that needs to go
// back.

#include <QCoroTask>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "obs/canal.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace obs::respaldo {

enum class Ajuste { volumen, silencio, visibilidad, sitio };

// One setting of one source, and the value a snapshot recorded for it.
struct AjusteSolo {
    Ajuste ajuste = Ajuste::volumen;
    std::string fuente;  // the input (volume, mute) or the item's source, as the snapshot names it
    // The name OBS gives that source now, when the streamer renamed it since
    // (empty: the same): requests and the streamer's words use it.
    std::string en_obs;
    std::string escena;  // the scene or group that holds the item
    std::int64_t id = 0;  // the item, by OBS's id in that scene
    bool en_grupo = false;
    double db = 0;
    bool silenciada = false;
    bool visible = true;
    std::array<double, 2> posicion{};
    bool operator==(const AjusteSolo&) const = default;
};

// The one setting a change made by `accion` touched, told by comparing the
// snapshot taken before it with one taken after it: the action says which
// kind of setting, the snapshots which source. When several of that kind
// differ (OBS was also changed by hand in between), the one whose source the
// change's title names. Nothing for any other action, when no single setting
// is found, and for the place of an item inside a group (OBS refits the group
// around its items: its place cannot go back alone). Holds the value `antes`
// recorded.
std::optional<AjusteSolo> ajuste_de(std::string_view accion, std::string_view titulo, const Instantanea& antes,
                                    const Instantanea& despues);

// The setting's value in a snapshot, as the streamer reads it ("-8,0 dB",
// "silenciada", "visible", "100, 50"), or nothing when it does not hold it.
std::optional<std::string> valor_en(const AjusteSolo& a, const Instantanea& i);
// The value the setting holds in `a` itself.
std::string valor_de(const AjusteSolo& a);

// What the setting is, for the streamer: "Volumen de «Música»", "Sonido de
// «Micro»", "«Logo» en «Juego»", "Sitio de «Cámara» en «Juego»".
std::string que_es(const AjusteSolo& a);

// `i` with the setting at the value `a` holds: the input found by the name
// OBS gives it now, the item by its id alone. What putting that setting back
// alone leaves OBS as.
void poner_en(Instantanea& i, const AjusteSolo& a);

// Sets the recorded value and reads it back, in one serial batch: the value
// read back, or OBS's error.
QCoro::Task<ResultadoObs<std::string>> devolver_solo(Canal& canal, AjusteSolo a);

}  // namespace obs::respaldo
