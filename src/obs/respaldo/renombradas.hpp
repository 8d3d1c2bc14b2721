#pragma once
// A source renamed in OBS after a snapshot was taken. The snapshot knows it by
// its old name only, and the OBS this program meets most often gives sources
// no lasting id (uuids came with obs-websocket 5.3). What it does give is the
// id of each scene item, which a rename leaves alone (and which OBS keeps in
// the scene collection across a restart): an item of a recorded scene with
// the recorded id, now showing a source of the same kind the snapshot never
// knew, shows the same source under a new name, even when the streamer also
// changed its settings (another file). Where no item tells, what the source
// is stays when its name changes: its kind and its settings (the file it
// plays, the device it captures). So a restore that finds a recorded name
// gone, and exactly one source in OBS that the snapshot never knew that its
// items or its kind and settings tie to it, gives that source its old name
// back instead of making a second copy of it beside the first. Settings that
// say nothing (an empty object: a source left at OBS's defaults) tell one
// source from no other, and are never taken for the same source.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "obs/respaldo/instantanea.hpp"

namespace obs::respaldo {

// A source OBS holds now, as the restore reads it.
struct Presente {
    std::string nombre;
    std::string tipo;
    Json ajustes = Json::object();
};

// One scene item: the scene (or group) that holds it, OBS's id for it there,
// and the source it shows.
struct ItemVisto {
    std::string escena;
    std::int64_t id = 0;
    std::string fuente;
};

// Every item of a snapshot's scenes and groups, by its id.
std::vector<ItemVisto> items_de(const Instantanea& i);

struct Reconocidas {
    // Present name → the recorded name it gets back.
    std::map<std::string, std::string> renombres;
    // Recorded name → the present sources alike to it that are not one alone
    // (two alike, or one alike to two recorded sources): it comes back as a
    // second copy beside them.
    std::map<std::string, std::vector<std::string>> copias;
};

// The recorded inputs a restore would make again: gone from `presentes` by
// name, shown by an item of a recorded scene, and with settings of their own.
std::vector<const EntradaCompleta*> por_recrear(const Completo& objetivo, const std::set<std::string>& presentes);

// The present sources that are a recorded one under another name. `presentes`:
// every input name OBS holds now; `leidas`: those of them whose kind and
// settings were read (one the snapshot knows by its name is never taken).
// `antes` and `ahora`: the items the snapshot recorded and those OBS holds
// now; an item of both ties its sources first, each recorded source to one
// present one alone (all its items that are still there show that one, and
// no other recorded source's items do), whatever their settings.
Reconocidas reconocer(const Completo& objetivo, const std::set<std::string>& presentes,
                      const std::vector<Presente>& leidas, const std::vector<ItemVisto>& antes = {},
                      const std::vector<ItemVisto>& ahora = {});

// The same between two whole snapshots: `objetivo` recorded before, `ahora`
// read now. Nothing without both full parts.
Reconocidas reconocer(const Instantanea& objetivo, const Instantanea& ahora);

// How the lines of what a restore changes say a rename given back and a
// second copy made (diferencias.hpp): neither is ever a change's own, and an
// undo names them before its click.
inline constexpr std::string_view kVuelveALlamarse = " vuelve a llamarse ";
inline constexpr std::string_view kCopiaMas = " como una copia más, aparte de ";
inline bool es_de_nombre(std::string_view linea) {
    return linea.find(kVuelveALlamarse) != std::string_view::npos || linea.find(kCopiaMas) != std::string_view::npos;
}

// `c` with the renames applied, as OBS will hold it once they are made: the
// inputs and every item that shows them.
Completo con_nombres(Completo c, const std::map<std::string, std::string>& renombres);
// The same for a whole snapshot: its full part and the items of its scenes.
Instantanea con_nombres(Instantanea i, const std::map<std::string, std::string>& renombres);

}  // namespace obs::respaldo
