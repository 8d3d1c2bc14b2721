#pragma once
// The journal of one plan run, plan-<id>.json in the backups folder: the plan
// as it ran, the snapshot written before its first step, and each step that
// ran with what it reported and the data that takes it back. The undo learns
// everything from this file (and the snapshot it names), so a plan can be
// taken back after a restart, also one whose program was killed half way: the
// run writes it again after each step.
//
// The file is written whole through a temporary file and a rename, never in
// place: a crash while writing leaves no journal rather than half of one
// that no undo could read. Its tag is inside it (obs/respaldo/firma.hpp,
// con_firma_dentro), so each version is one write; journals of older
// versions, tagged beside, still read. It never replaces another journal: a second run
// whose plan bears the same id gets plan-<id>-2.json, and the run hands back
// the name actually written.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "agente/tipos/inverso.hpp"
#include "agente/plan/registros.hpp"
#include "lib/base/resultado.hpp"
#include "obs/respaldo/firma.hpp"

namespace agente::plan {

// [name, value]: a PC undo (inverse name, arguments) or a device or
// Streamlabs Desktop undo (inverse name, value).
using ParInverso = std::pair<std::string, nlohmann::json>;

// One step as it ran. At most one of the four undo fields is set.
struct Entrada {
    static constexpr std::string_view nombre_json = "Entrada";
    std::string que;
    bool ok = false;
    std::string detalle;
    std::optional<Inverso> inversoObs;
    std::optional<std::string> respaldoDavid;
    std::optional<ParInverso> inversoPc;
    std::optional<ParInverso> inversoAparato;

    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("que", r.que);
        v.requerido("ok", r.ok);
        v.requerido("detalle", r.detalle);
        v.nulo_o("inversoObs", r.inversoObs);
        v.nulo_o("respaldoDavid", r.respaldoDavid);
        v.nulo_o("inversoPc", r.inversoPc);
        v.nulo_o("inversoAparato", r.inversoAparato);
    }
    bool operator==(const Entrada&) const = default;
};

// The step on its way when the journal was written. The journal says what a
// step is about to send before it goes out, so a kill while it is out (or
// before its own entry is written) leaves what puts it back: the undo
// prepared from the read before it, and for a new scene item the ids the
// scene held before, which tell the new one apart. Whether the step got done
// is not known: the undo looks at OBS and puts it back either way.
struct EnVuelo {
    static constexpr std::string_view nombre_json = "EnVuelo";
    std::uint64_t paso = 0;  // its index in the plan, one past the last entry
    std::optional<Inverso> inversoObs;
    std::optional<std::vector<std::int64_t>> elementosAntes;

    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("paso", r.paso);
        v.nulo_o("inversoObs", r.inversoObs);
        v.nulo_o("elementosAntes", r.elementosAntes);
    }
    bool operator==(const EnVuelo&) const = default;
};

struct Diario {
    static constexpr std::string_view nombre_json = "Diario";
    Plan plan;
    std::optional<std::string> respaldo;  // the snapshot's file name
    std::vector<Entrada> entradas;
    std::uint64_t cuando = 0;
    // Journals written before a step was noted on its way have no such key.
    std::optional<EnVuelo> enVuelo;

    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("plan", r.plan);
        v.nulo_o("respaldo", r.respaldo);
        v.requerido("entradas", r.entradas);
        v.requerido("cuando", r.cuando);
        // Written only while a step is on its way: a journal with none keeps
        // the exact text journals always had.
        if constexpr (std::is_const_v<R>) {
            if (r.enVuelo) v.requerido("enVuelo", r.enVuelo);
        } else {
            v.nulo_o("enVuelo", r.enVuelo);
        }
    }
    bool operator==(const Diario&) const = default;
};

// The journal's bytes: pretty JSON, every key written (absent as null), no
// line break after the last brace.
std::string escribir_diario(const Diario& diario);
// The journals of one running plan, whose plan part never changes and whose
// entries only grow: the plan's text is made once, each entry's once it is
// there, and each version writes only the rest. The same bytes as
// escribir_diario of that journal. Versions may be written from any thread,
// one at a time or not.
class TextoDiario {
public:
    explicit TextoDiario(Plan plan);
    // The journal `resto` with this plan in place of its own.
    std::string escribir(const Diario& resto) const;
    const Plan& plan() const { return plan_; }

private:
    Plan plan_;
    std::string texto_;  // the plan's text, indented as it stands inside the journal
    // Each entry already written with its text, indented as in the journal.
    mutable std::mutex cerrojo_;
    mutable std::vector<std::pair<Entrada, std::string>> entradas_;
};

// The journal from its bytes; any broken rule makes the whole of it unreadable.
lib::Resultado<Diario> leer_diario(std::string_view texto);

// True for the names journals are written under: plan-<id>.json or
// plan-<id>-<n>.json, the id made of letters, digits, '-' and '_'.
bool nombre_de_diario(std::string_view nombre);

// Writes the journal, tagged, into `carpeta` under a name no other file has;
// gives the file name written (without the folder).
lib::Resultado<std::string> guardar_diario(const std::filesystem::path& carpeta, const Diario& diario);
// The same with the journal's text already made (escribir_diario, TextoDiario)
// for the plan `id`.
lib::Resultado<std::string> guardar_texto_diario(const std::filesystem::path& carpeta, std::string_view id,
                                                 std::string texto);
// Writes the journal again, tagged, over the journal `nombre` that
// guardar_diario wrote: a running plan keeps its journal up to date step by
// step, so a program killed half way leaves what it had done to undo.
lib::Resultado<void> reescribir_diario(const std::filesystem::path& carpeta, std::string_view nombre,
                                       const Diario& diario);
lib::Resultado<void> reescribir_texto_diario(const std::filesystem::path& carpeta, std::string_view nombre,
                                             std::string_view texto);
// Reads the journal `nombre` of `carpeta`. A name that is not a journal's is
// refused before anything is opened; a journal without david's tag (see
// obs/respaldo/firma.hpp) only when `confirmado` is its name. This is the one
// door through which a journal is read back, by the undo and by the check of
// a plan step that undoes one: whatever a journal must prove before it is
// trusted is checked here.
lib::Resultado<Diario, obs::respaldo::FalloFirmado> abrir_diario(const std::filesystem::path& carpeta,
                                                                 std::string_view nombre,
                                                                 const std::optional<std::string>& confirmado);
// The same with no confirmation, the refusal as its text.
lib::Resultado<Diario> abrir_diario(const std::filesystem::path& carpeta, std::string_view nombre);

}  // namespace agente::plan
