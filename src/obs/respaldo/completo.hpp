#pragma once
// The full part of a snapshot: every scene's items with transform, lock and
// layer order, and every input with its settings, audio and filters; its
// capture, and its restore, which also brings back scenes, inputs and items
// deleted since the snapshot was taken. The restore only adds and overwrites:
// it never removes anything from OBS.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "obs/error.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/renombradas.hpp"
#include "obs/canal.hpp"
#include "obs/leer.hpp"
#include "obs/reglas_ajustes.hpp"

namespace obs {
class ClienteObs;
}

namespace obs::respaldo {

// One step of a restore, worded for the streamer.
struct PasoRestauracion {
    std::string que;
    bool ok = false;
    std::optional<std::string> detalle;
    bool operator==(const PasoRestauracion&) const = default;
};

}  // namespace obs::respaldo

namespace obs::completo {

using respaldo::AudioCompleto;
using respaldo::Completo;
using respaldo::Elemento;
using respaldo::EntradaCompleta;
using respaldo::EscenaCompleta;
using respaldo::FiltroCompleto;
using obs::Contestado;
using respaldo::Json;
using respaldo::PasoRestauracion;
using obs::Pedido;


// ---- Capture -----------------------------------------------------------------------

// An input as the capture listed it, and whether OBS answered "GetInputMute"
// for it (an input that does has sound).
struct EntradaListada {
    std::string nombre;
    std::string tipo;
    bool con_sonido = false;
};

// The full part taken in three batches: the scene and input lists; then every
// scene's items and every input's settings, audio and filters; then every
// item's transform and lock. The capture of the simple part sends its own
// reads in the same three batches.
class CapturaCompleta {
public:
    static std::vector<Pedido> lecturas_1();  // GetSceneList, GetInputList
    // False when either list failed: the snapshot then has no full part.
    bool leer_1(const Contestado& escenas, const Contestado& entradas);

    std::vector<Pedido> lecturas_2() const;
    void leer_2(std::span<const Contestado> respuestas);

    std::vector<Pedido> lecturas_3() const;
    void leer_3(std::span<const Contestado> respuestas);

    Completo resultado() const;

    // Every input of the list with a text name and kind, in OBS's order; whether
    // each has sound is known once leer_2 has run.
    std::vector<EntradaListada> entradas_listadas() const;

private:
    struct ItemLeido {
        std::string fuente;
        std::int64_t id = 0;
        bool visible = true;
        std::optional<std::uint64_t> indice;
        Json transformacion = Json::object();
        bool bloqueado = false;
    };
    struct EscenaLeida {
        std::string nombre;
        std::vector<ItemLeido> items;
    };
    struct EntradaLeida {
        std::string nombre;
        std::string tipo;
        bool leida = false;       // GetInputSettings answered
        bool con_sonido = false;  // GetInputMute answered
        respaldo::EntradaCompleta entrada;
    };
    std::vector<EscenaLeida> escenas_;
    std::vector<EntradaLeida> entradas_;
};

// Captures the full part on its own. Nothing when the scene or input list fails.
QCoro::Task<std::optional<Completo>> capturar_completo(ClienteObs& cliente);
QCoro::Task<std::optional<Completo>> capturar_completo(Canal& canal);

// Sends `tipo` with {"inputName": nombre}; the answer's data, or nothing when it fails.
QCoro::Task<std::optional<Json>> pedir_de_entrada(ClienteObs& cliente, std::string tipo, std::string nombre);

// ---- Restore -----------------------------------------------------------------------

// A recorded transform as OBS accepts it back: without the sizes OBS computes
// itself, and without bounds below one pixel (OBS refuses them).
Json transformacion_aplicable(const Json& transformacion);

// The step of one request: ok without detail, or failed with the error's text.
PasoRestauracion paso_de_resultado(std::string que, const Contestado& resultado);

// The full restore in phases: (1) scenes, (2) inputs (a renamed one gets its
// recorded name back, a deleted one is made again), (3) items, (4) layer
// order, (5) input settings, filters and audio.
//
// A snapshot file is only as trustworthy as the folder it was found in, so
// the restore writes nothing a capture could not have recorded: an input is
// rebuilt only with a kind that OBS offers, and recorded settings go only to
// an input or filter of the kind they were recorded for, and only what a
// plan may write there (reglas_ajustes.hpp: local files, no plugin filters,
// every number in its range). Anything else is a failed step that says why. Its reads go into the
// restore's first batch; scenes and items that must be created get batches of
// their own; everything that only sets values goes into the restore's last
// batch. Steps come out in the order the phases make them.
class RestauracionCompleta {
public:
    // `firmado`: the snapshot is this program's own (Procedencia), and its
    // settings go back as recorded; otherwise only what the table lets through.
    explicit RestauracionCompleta(Completo completo, bool firmado = false);
    // The items the snapshot recorded by their ids (its simple part): a
    // source renamed since is known by the item that still shows it.
    void con_items(std::vector<respaldo::ItemVisto> items) { items_ = std::move(items); }

    // GetSceneList, GetInputList, GetInputKindList, every recorded scene's
    // item list, every recorded input's filter list and every recorded
    // group's item list.
    std::vector<Pedido> lecturas() const;
    void leer(std::span<const Contestado> respuestas);

    // Creates what is missing (scenes, inputs, items), in as few batches as
    // the order of the rules allows.
    QCoro::Task<void> crear(Canal& canal);

    // The requests that only set values; `anotar` takes their answers (in
    // the same order) and appends every step of the full restore.
    std::vector<Pedido> ajustes();
    void anotar(std::span<const Contestado> respuestas, std::vector<PasoRestauracion>& pasos) const;

    // Everything above on its own channel, for callers that restore only the
    // full part.
    static QCoro::Task<std::vector<PasoRestauracion>> ejecutar(Canal& canal, Completo completo);

private:
    using Presente = std::pair<std::string, std::int64_t>;  // source name, scene item id

    struct Decision {
        bool decidida = false;
        std::optional<PasoRestauracion> paso;  // creation step, if any
        std::optional<std::int64_t> id;
    };

    // A step of the full restore in its place: made already, or waiting for
    // the answer of request `indice` of ajustes().
    struct Hueco {
        std::optional<PasoRestauracion> hecho;
        std::string que;
        std::size_t indice = 0;
    };

    void leer_items(std::size_t escena, const Contestado& lista);
    // Phase 2, first: a recorded input gone by its name whose source OBS
    // still holds under another one (renombradas.hpp) gets its name back.
    QCoro::Task<void> devolver_nombres(Canal& canal);
    // A present name as OBS holds it after devolver_nombres.
    const std::string& nombre_ahora(const std::string& nombre) const;
    bool hay_escena(const std::string& nombre) const { return escenas_.count(nombre) > 0; }
    bool hay_entrada(const std::string& nombre) const { return entradas_.count(nombre) > 0; }
    const respaldo::EntradaCompleta* entrada_del_respaldo(const std::string& nombre) const;
    std::size_t presentes_iniciales(std::size_t escena, const std::string& fuente) const;
    std::vector<Pedido> marcados(std::vector<Pedido> p) const;
    // A kind this restore may not make or write into: for a snapshot this
    // program did not sign, one the table does not name. Why, in words.
    std::optional<std::string> clase_ajena(reglas_ajustes::Clase clase, const std::string& tipo) const;
    // Recorded settings as this restore may write them (all of them, for a
    // snapshot of this program's own).
    reglas_ajustes::Depurados que_devolver(reglas_ajustes::Clase clase, const std::string& tipo,
                                           const Json& ajustes) const;

    Completo completo_;
    bool firmado_ = false;
    std::vector<respaldo::ItemVisto> items_;

    // Phase 1.
    std::optional<PasoRestauracion> fallo_escenas_;
    std::set<std::string> escenas_;
    std::vector<std::pair<std::size_t, PasoRestauracion>> escenas_creadas_pasos_;  // (scene, step)
    // Phase 2.
    std::optional<PasoRestauracion> fallo_entradas_;
    std::set<std::string> entradas_;
    std::set<std::string> entradas_al_inicio_;
    std::map<std::string, std::string> tipo_al_inicio_;  // input name → its kind in OBS
    std::map<std::string, std::string> renombradas_;    // name OBS had → the recorded one it got back
    std::vector<PasoRestauracion> nombres_pasos_;
    // The input kinds OBS offers; nothing when they could not be read.
    std::optional<std::set<std::string>> tipos_;
    // Phase 3, per recorded scene: the items OBS held, or the failed read.
    std::vector<Contestado> lista_items_;
    std::vector<std::vector<Presente>> presentes_inicio_;
    std::vector<std::optional<PasoRestauracion>> fallo_items_;
    std::vector<std::vector<Decision>> decisiones_;
    // Phase 5: filter names per input name, as OBS listed them (missing when
    // the read failed: then no filter counts as present).
    std::map<std::string, Contestado> filtros_;
    // Per recorded group, the items OBS holds in it now, or the failed read.
    std::vector<Contestado> lista_grupos_;
    // The steps in their order, filled by ajustes().
    std::vector<Hueco> orden_;
};

// Restores the full part on a live connection. Never fails: each request's
// outcome is a step.
QCoro::Task<std::vector<PasoRestauracion>> restaurar_completo(ClienteObs& cliente, Completo completo);

}  // namespace obs::completo
