#pragma once
// «no se me oye», «no se oye el juego», «no suena la música»: a complaint
// that a sound does not reach the viewers is first checked against what OBS
// says of that sound (muted, at −∞ or very low, sent to the monitor only,
// hidden or missing in the scene on air), and the card names what it found
// and offers what mends it. The reading itself lives with the chat's OBS
// context (chat/decidir.hpp); here are the pure rules.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decisor/simulado.hpp"

namespace chat::sonido {

// What the streamer says is not heard.
enum class Que { voz, juego, musica, todo };

// The complaint in a message, or none: only «not heard (at all)» phrases
// count, never «se oye muy alto» or «se oye mal».
std::optional<Que> queja(std::string_view mensaje);

// One input with sound, as OBS had it when the message came.
struct Entrada {
    std::string nombre;
    std::string tipo;  // inputKind
    bool silenciada = false;
    std::optional<double> db;  // none: −∞ (the fader all the way down)
    std::string monitor;       // OBS's monitor type id
    // Where it is heard from: a global audio device (Settings → Audio) is
    // always in the stream; any other input only through the scene on air,
    // visible there, in a visible group or a visible nested scene.
    enum class Donde { global, al_aire, oculta, fuera } donde = Donde::fuera;
    // With `oculta`: the item to show (the input itself, or the group or
    // nested scene that holds it hidden), and the scene it is shown in (the
    // scene on air for its own items and its groups' items).
    std::string mostrar;
    std::string en;
    bool operator==(const Entrada&) const = default;
};

struct EstadoSonido {
    std::string escena;  // the scene on air
    std::vector<Entrada> entradas;
    bool operator==(const EstadoSonido&) const = default;
};

// Below this a source is «muy bajo» for a complaint; the offer raises it to
// NIVEL_OFRECIDO.
inline constexpr double MUY_BAJO_DB = -30;
inline constexpr double NIVEL_OFRECIDO_DB = -10;

struct Revision {
    // What mends the first fault found: a catalogue action with its
    // arguments, or a refusal that says where OBS does it (no action, no
    // offers). None when every source of that sound is fine.
    std::optional<decisor::Propuesta> arreglo;
    // When all is fine: what was checked, in words, for the reply.
    std::string bien;
};

// The sources `que` (and the words of `mensaje`) are about, checked in
// order; a fault is reported only when none of them reaches the stream. No
// mic for the voice, or no source with sound at all, is a fault too; no
// source named for the game or the music: neither (any sound may carry them).
Revision revisar(Que que, std::string_view mensaje, const EstadoSonido& estado);

// «tengo eco», «me oigo doble»: a mic OBS sends to the monitor as well as
// the stream («Monitorización y salida») is named, with where OBS changes it
// (the catalogue does not); a mic whose monitoring is off is said to be so,
// before what else helps. None without a mic read.
std::optional<decisor::Propuesta> revisar_eco(const EstadoSonido& estado);

// One item of a scene or a group, as OBS lists it.
struct Item {
    std::string nombre;
    bool visible = true;
    bool grupo = false;
    bool operator==(const Item&) const = default;
};
using ItemsPorEscena = std::vector<std::pair<std::string, std::vector<Item>>>;

// `entradas` (mute, level and monitor already read) placed: a global device,
// or where the scene on air `al_aire` holds it, looking into the groups and
// nested scenes whose items `items` has (three levels deep at most).
EstadoSonido situar(std::string al_aire, const ItemsPorEscena& items, const std::vector<std::string>& globales,
                    std::vector<Entrada> entradas);

// Whether an action may be offered for a sound complaint: never one about
// the picture or the encoder (a diagnosis of dropped frames, the
// resolution, the bitrate).
bool ofrecible_por_sonido(std::string_view accion);

}  // namespace chat::sonido
