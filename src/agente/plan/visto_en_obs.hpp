#pragma once
// What OBS shows of a request that a kill caught on its way, read before it
// is sent again: the plan's step in flight, and the undo's own request. And
// what OBS shows of a thing the undo removes, read before it goes: OBS 29
// names things only by their names, which the streamer may change, so a
// name gone is not proof that what the plan made is gone.

#include <QCoroTask>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/registros.hpp"
#include "agente/tipos/inverso.hpp"
#include "obs/canal.hpp"

namespace obs::respaldo {
struct Instantanea;
}

namespace agente::plan {

// The read that tells whether a rename on its way got done: the name its
// undo renames back from is there. Nothing for any other undo (a creation's,
// which removes, is read by mirar_quitado below).
std::optional<obs::Pedido> lectura_de_existencia(const PeticionGuardada& vuelta);

// Whether OBS already shows the undo's own request `g` done, read after a
// kill caught it on its way or after OBS failed it: a name put back that is
// there again, a filter put back that is there, an output in the state it
// asks. Nothing when OBS cannot tell (a value written back, which goes again
// harmlessly; a removal, which mirar_quitado reads) or cannot be read
// (`leido` false).
QCoro::Task<std::optional<bool>> ya_en_obs(obs::Canal& canal, const PeticionGuardada& g, bool& leido);

// The names OBS held before the plan ran (its run's snapshot) and those the
// plan's own steps give: whatever OBS has now beyond them is the streamer's,
// or something of the plan the streamer renamed.
struct Conocidos {
    std::set<std::string> escenas;
    std::set<std::string> entradas;
    std::map<std::string, std::set<std::string>> filtros;  // by source
};
Conocidos conocidos(const obs::respaldo::Instantanea& antes, const Plan& plan);

// The four removals an undo sends: of a scene, an input, a filter or a
// scene item the plan made.
bool es_quitar(std::string_view peticion);

// What OBS shows of the object of the removal `g`, read before it is sent.
struct Quitado {
    enum class Que {
        esta,        // there by its name: the removal goes
        ido,         // gone, and nothing new in OBS could be it: done
        otro_nombre, // gone by its name, but OBS holds what could be it renamed
        sin_leer,    // OBS could not be read
    };
    Que que = Que::sin_leer;
    std::string detalle;  // what the streamer reads, for otro_nombre
};
// `conocidos`: null when the run's snapshot cannot be read, and then a name
// gone is never counted as removed. `tipo`: the kind the plan made the input
// or filter with (empty when unknown): a rename keeps the kind.
QCoro::Task<Quitado> mirar_quitado(obs::Canal& canal, PeticionGuardada g, const Conocidos* conocidos, std::string tipo);

}  // namespace agente::plan
