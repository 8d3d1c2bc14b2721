#pragma once
// A source renamed in OBS after a snapshot was taken. The snapshot knows it by
// its old name only, and the OBS this program meets most often gives sources
// no lasting id (uuids came with obs-websocket 5.3). What the source is stays
// when its name changes: its kind and its settings (the file it plays, the
// device it captures). So a restore that finds a recorded name gone, and
// exactly one source in OBS that the snapshot never knew of the same kind with
// the same settings, gives that source its old name back instead of making a
// second copy of it beside the first. Settings that say nothing (an empty
// object: a source left at OBS's defaults) tell one source from no other, and
// are never taken for the same source.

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
Reconocidas reconocer(const Completo& objetivo, const std::set<std::string>& presentes,
                      const std::vector<Presente>& leidas);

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

}  // namespace obs::respaldo
