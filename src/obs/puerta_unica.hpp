#pragma once
// The last gate before the wire. Every request and batch passes it on its way
// to OBS, whoever built it: a plan's step, a snapshot put back, an undo kept on
// disk, a chat action, the program's own writers. A request that writes
// settings into OBS is judged here by the whole table (kind, key, type,
// bound, files, addresses; reglas_ajustes.hpp) and on what OBS will hold
// once it has taken it: the door reads the source's kind and settings and
// the kind's defaults from OBS first (reglas_efectivas.hpp), the values OBS
// offers from a list, and how many filters the source has. The checks at
// each path's entry stay, for the words on a plan's card; this one decides.
//
// A snapshot this program signed puts back what it captured: only its
// numbers, a device that would run a command and a filter that loads a
// plugin are judged.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "obs/error.hpp"
#include "obs/medida_archivo.hpp"
#include "obs/protocolo.hpp"

namespace obs::puerta_unica {

using Pedidos = std::vector<protocolo::PeticionLote>;
using Leidos = ResultadoObs<std::vector<ResultadoObs<nlohmann::json>>>;
// Sends requests that only read, as one batch, and answers each in its place.
using Leer = std::function<QCoro::Task<Leidos>(Pedidos)>;

// The text of the file in which OBS keeps the named profile (its basic.ini),
// where it can be read: only when OBS runs on this PC (perfil_obs.hpp).
// Empty, or nothing for a name: a switch to that profile is not weighed.
using LeerPerfil = std::function<std::optional<std::string>(const std::string& nombre)>;
// The size a picture or clip file gives in its header (medida_archivo.hpp),
// where it can be read: only when OBS runs on this PC. Nothing for a path:
// what a source is given there is counted at the largest size.
using MedirArchivo = std::function<std::optional<medida_archivo::Medida>(const std::string& ruta)>;

// What the gate may read on this PC besides OBS's answers; both empty when
// OBS runs elsewhere.
struct EnEsteEquipo {
    LeerPerfil perfil;
    MedirArchivo medir;
};

// The readers for an OBS that runs on this PC or not.
EnEsteEquipo de_este_equipo(bool en_esta_maquina);

// What the door's reads may take altogether, each round.
inline constexpr std::chrono::milliseconds PLAZO_LECTURAS{5000};

// Whether a request of this type writes settings into OBS.
bool escribe_ajustes(std::string_view tipo);

// Whether a request puts another profile or scene collection in use (a new
// one is put in use at once): what OBS holds afterwards is that one's.
enum class Cambio { ninguno, perfil, coleccion };
Cambio cambio_de(std::string_view tipo);

// What needs nothing from OBS: whether the request's type is one its origin
// may send (politica_peticiones.hpp), numbers, and for a request that writes
// settings its kind, keys, types, bounds, files and addresses as far as the
// request itself tells. Nothing when it may go on to the reads.
std::optional<std::string> sin_leer(const protocolo::PeticionLote& p);

// Every request's verdict, in order: nothing when it may go, the refusal
// otherwise ("No lo mando a OBS: …"). Reads through `leer` only what the
// batch's writes need, in at most two round trips.
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar(const Pedidos& pedidos, Leer leer, EnEsteEquipo equipo = {});

// A plan's steps before its click, which sends each as a batch of its own
// once the ones before it have gone: played over one model of what OBS
// holds, in order, as the click will meet them. A step that names what an
// earlier step makes or changes (`a_la_vista` false) has its settings judged
// at the click, on what OBS holds then; what it makes OBS hold is weighed
// here with the rest.
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar_pasos(const Pedidos& pedidos, std::vector<bool> a_la_vista,
                                                              Leer leer, EnEsteEquipo equipo);

// Whether `e` is this door's refusal: the request never left the program.
bool rechazo_de_la_puerta(const ErrorObs& e);

// The first refusal of a batch, which then stays home whole: its other
// requests may depend on the refused one.
QCoro::Task<std::optional<ErrorObs>> juzgar_lote(const Pedidos& pedidos, Leer leer, EnEsteEquipo equipo = {});

// Whether a verdict says only that OBS could not be read for it (the link,
// the time, a read OBS refused), not that the request itself may not go.
bool sin_poder_leer(const ErrorObs& e);

}  // namespace obs::puerta_unica
