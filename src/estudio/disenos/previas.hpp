#pragma once
// The pages a design write replaces, kept so that the write can be undone.
// A write rewrites a set's pages in place (the same theme written again with
// other texts lands on the same files), so an OBS snapshot alone cannot
// bring the old pages back: before every write, the pages of the set that are
// there, the designs that are not (the write creates them) and the last
// choice (`ultimo.json`) go into a record of their own in the backups folder,
// `disenos-<when>.json`, signed like every undo file (obs/respaldo/firma.hpp):
// its undo writes pages OBS shows, so a planted or edited record is never used
// unless the streamer names it. A write that then moves OBS's design sources
// to the new set notes in the record which sources it moved and from which
// file, so its undo moves exactly those back and touches nothing else of OBS.
//
// Once the write is done, the record also notes a digest of each page it
// wrote and of the last choice it left: its undo puts back only what still
// holds what this write wrote. A later write that replaced a page or the
// last choice keeps it, so undoing an older write never throws away a newer
// one.
//
// The record names the set by its theme id and each page by its design, never
// by a path: putting the pages back writes (or, for a design the write
// created, removes) only <disenos>/<theme>/<design>.html.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"
#include "obs/respaldo/firma.hpp"

namespace estudio::disenos {

struct PaginaPrevia {
    static constexpr std::string_view nombre_json = "PaginaPrevia";
    Pieza diseno = Pieza::Empezamos;
    std::string html;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("diseno", r.diseno);
        v.requerido("html", r.html);
    }
    bool operator==(const PaginaPrevia&) const = default;
};

// A browser source of OBS that a write moved to the new set: its name and
// the file it showed before.
struct FuenteMovida {
    static constexpr std::string_view nombre_json = "FuenteMovida";
    std::string nombre;
    std::string archivo;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("nombre", r.nombre);
        v.requerido("archivo", r.archivo);
    }
    bool operator==(const FuenteMovida&) const = default;
};

// A page as a write left it: the design and the SHA-256 of its bytes (hex).
struct HuellaPagina {
    static constexpr std::string_view nombre_json = "HuellaPagina";
    Pieza diseno = Pieza::Empezamos;
    std::string sha256;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("diseno", r.diseno);
        v.requerido("sha256", r.sha256);
    }
    bool operator==(const HuellaPagina&) const = default;
};

struct PaginasPrevias {
    static constexpr std::string_view nombre_json = "PaginasPrevias";
    std::string tema;                    // the set's folder: a stock theme id, "a_medida" or "kit"
    std::vector<PaginaPrevia> paginas;   // the pages that were there, in design order
    std::vector<Pieza> ausentes;         // the designs that were not there (absent in older records)
    std::optional<std::string> ultimo;   // ultimo.json as it was; nothing: there was none
    // The OBS snapshot an older version took with the write (its undo put
    // all of OBS back); new records leave it empty and note `fuentes`.
    std::string respaldo;
    std::vector<FuenteMovida> fuentes;   // the sources the write moved to the new set
    // What the write left (absent in older records, whose undo puts
    // everything back): the set's pages, and ultimo.json (null: none).
    std::optional<std::vector<HuellaPagina>> escritas;
    std::optional<std::string> ultimoEscrito;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("tema", r.tema);
        v.requerido("paginas", r.paginas);
        v.opcional("ausentes", r.ausentes);
        v.nulo_o("ultimo", r.ultimo);
        v.requerido("respaldo", r.respaldo);
        v.opcional("fuentes", r.fuentes);
        v.nulo_o("escritas", r.escritas);
        v.nulo_o("ultimoEscrito", r.ultimoEscrito);
    }
    bool operator==(const PaginasPrevias&) const = default;
};

// disenos-<n>.json or disenos-<n>-<k>.json.
bool es_nombre_de_previas(std::string_view archivo);

// Before writing the set `tema` in `disenos`: its pages that are there now
// (regular files holding UTF-8), the designs that are not, and ultimo.json go
// into a new signed record in `respaldos`. Answers the record's file name, or
// nothing when `tema` names no set; fails with the file system's text when
// the record cannot be written.
lib::Resultado<std::optional<std::string>> guardar_previas(const std::filesystem::path& respaldos,
                                                            const std::filesystem::path& disenos,
                                                            std::string_view tema, std::uint64_t cuando);

// guardar_previas with the program's folders (the backups folder, the designs
// folder); its failure as the streamer reads it: the write must not go on.
inline constexpr std::string_view kSinPrevias = "No pude guardar los diseños de antes, así que no he escrito los nuevos: ";
lib::Resultado<std::optional<std::string>> guardar_previas(std::string_view tema, std::uint64_t cuando);

// Notes in the record the sources the write moved (signed again).
lib::Resultado<void> anotar_fuentes_obs(const std::filesystem::path& respaldos, std::string_view archivo,
                                        const std::vector<FuenteMovida>& fuentes);

// Notes in the record what the write left in `disenos` (signed again).
lib::Resultado<void> anotar_escritas(const std::filesystem::path& respaldos, const std::filesystem::path& disenos,
                                     std::string_view archivo);
// The same with the program's folders; a failure only means the undo puts
// everything back, as older records do.
void anotar_escritas(std::string_view archivo);

// The OBS snapshot a record names, read without its tag (only to tell what an
// undo would touch); empty when there is none or the record cannot be read.
std::string respaldo_obs_de(const std::filesystem::path& respaldos, std::string_view archivo);

struct Devueltas {
    std::string tema;                    // the set's folder
    std::vector<Pieza> puestas;          // written back, in design order
    std::vector<Pieza> quitadas;         // created by the write, removed again
    std::vector<Pieza> fallidas;         // could not be written or removed
    std::vector<Pieza> conservadas;      // replaced by a later write: left as they are
    bool ultimo_conservado = false;      // ultimo.json too
    std::string respaldo;                // an older record's OBS snapshot, for the caller to restore
    std::vector<FuenteMovida> fuentes;   // the sources to move back, for the caller
};

// Puts the record's pages back, each whole, removes the designs the write
// created (a page that was not there before it), and puts ultimo.json as it
// was (removed when there was none): each only while it still holds what the
// write left, when the record notes that. A record without a valid tag is read
// only when `confirmado` is its name.
lib::Resultado<Devueltas, obs::respaldo::FalloFirmado> devolver_previas(const std::filesystem::path& respaldos,
                                                                        const std::filesystem::path& disenos,
                                                                        std::string_view archivo,
                                                                        const std::optional<std::string>& confirmado);

}  // namespace estudio::disenos
