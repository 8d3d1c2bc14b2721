#pragma once
// OBS snapshots: the record `Instantanea` that says what OBS looked like at one
// moment, its file `obs-<cuando>.json` in the backups folder and the list of
// kept snapshots. Plain data and files: the capture that fills a snapshot from
// OBS is captura.hpp, the full part's capture and restore completo.hpp, the
// restore restaurar.hpp, the commands comandos.hpp.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/respaldo/firma.hpp"

namespace obs::respaldo {

// A JSON value exactly as OBS gave it: integers stay integers (unsigned or
// signed) and floats stay floats, and object keys are kept in byte order.
using Json = nlohmann::json;

// Each record spells its keys once, in `campos`: the file's reader, its writer
// and the list's summary reader all go through that list (json/campos.hpp).
// Required keys are asked for in declared order, so the first missing one is
// the one reported; keys a record does not know are skipped.

// Current format of the snapshot file.
inline constexpr std::uint32_t VERSION_FORMATO = 1;

struct FuenteGuardada {
    static constexpr std::string_view nombre_json = "FuenteGuardada";
    std::int64_t id = 0;
    std::string nombre;
    bool visible = true;
    std::optional<std::array<double, 2>> posicion;  // [x, y]; none when not read
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("id", r.id);
        v.requerido("nombre", r.nombre);
        v.requerido("visible", r.visible);
        v.nulo_o("posicion", r.posicion);
    }
    bool operator==(const FuenteGuardada&) const = default;
};

struct EscenaGuardada {
    static constexpr std::string_view nombre_json = "EscenaGuardada";
    std::string nombre;
    std::vector<FuenteGuardada> fuentes;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("nombre", r.nombre);
        v.requerido("fuentes", r.fuentes);
    }
    bool operator==(const EscenaGuardada&) const = default;
};

struct Video {
    static constexpr std::string_view nombre_json = "Video";
    std::uint64_t anchoBase = 0;
    std::uint64_t altoBase = 0;
    std::uint64_t anchoSalida = 0;
    std::uint64_t altoSalida = 0;
    std::uint64_t fpsNumerador = 0;
    std::uint64_t fpsDenominador = 0;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("anchoBase", r.anchoBase);
        v.requerido("altoBase", r.altoBase);
        v.requerido("anchoSalida", r.anchoSalida);
        v.requerido("altoSalida", r.altoSalida);
        v.requerido("fpsNumerador", r.fpsNumerador);
        v.requerido("fpsDenominador", r.fpsDenominador);
    }
    bool operator==(const Video&) const = default;
};

struct ParametroPerfil {
    static constexpr std::string_view nombre_json = "ParametroPerfil";
    std::string categoria;
    std::string nombre;
    std::string valor;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("categoria", r.categoria);
        v.requerido("nombre", r.nombre);
        v.requerido("valor", r.valor);
    }
    bool operator==(const ParametroPerfil&) const = default;
};

// One item of a scene in the full part.
struct Elemento {
    static constexpr std::string_view nombre_json = "Elemento";
    std::string fuente;
    Json transformacion = Json::object();
    bool visible = true;
    bool bloqueado = false;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("fuente", r.fuente);
        v.requerido("transformacion", r.transformacion);
        v.requerido("visible", r.visible);
        v.requerido("bloqueado", r.bloqueado);
    }
    bool operator==(const Elemento&) const = default;
};

struct EscenaCompleta {
    static constexpr std::string_view nombre_json = "EscenaCompleta";
    std::string nombre;
    std::vector<Elemento> elementos;  // in OBS's layer order, bottom first
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("nombre", r.nombre);
        v.requerido("elementos", r.elementos);
    }
    bool operator==(const EscenaCompleta&) const = default;
};

struct AudioCompleto {
    static constexpr std::string_view nombre_json = "AudioCompleto";
    double volumenDb = 0.0;
    bool silenciada = false;
    std::optional<double> balance;
    std::optional<std::int64_t> desfaseMs;
    std::optional<std::string> monitor;
    std::optional<Json> pistas;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("volumenDb", r.volumenDb);
        v.requerido("silenciada", r.silenciada);
        v.nulo_o("balance", r.balance);
        v.nulo_o("desfaseMs", r.desfaseMs);
        v.nulo_o("monitor", r.monitor);
        v.nulo_o("pistas", r.pistas);
    }
    bool operator==(const AudioCompleto&) const = default;
};

struct FiltroCompleto {
    static constexpr std::string_view nombre_json = "FiltroCompleto";
    std::string nombre;
    std::string tipo;
    Json ajustes = Json::object();
    bool activado = true;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("nombre", r.nombre);
        v.requerido("tipo", r.tipo);
        v.requerido("ajustes", r.ajustes);
        v.requerido("activado", r.activado);
    }
    bool operator==(const FiltroCompleto&) const = default;
};

struct EntradaCompleta {
    static constexpr std::string_view nombre_json = "EntradaCompleta";
    std::string nombre;
    std::string tipo;
    Json ajustes = Json::object();
    std::optional<AudioCompleto> audio;
    std::vector<FiltroCompleto> filtros;  // in OBS's filter order
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("nombre", r.nombre);
        v.requerido("tipo", r.tipo);
        v.requerido("ajustes", r.ajustes);
        v.nulo_o("audio", r.audio);
        v.opcional("filtros", r.filtros);
    }
    bool operator==(const EntradaCompleta&) const = default;
};

struct Completo {
    static constexpr std::string_view nombre_json = "Completo";
    std::vector<EscenaCompleta> escenas;
    std::vector<EntradaCompleta> entradas;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("escenas", r.escenas);
        v.requerido("entradas", r.entradas);
    }
    bool operator==(const Completo&) const = default;
};

// Where a snapshot came from, never written into it: a file whose tag holds
// (leer_instantanea sets it), or anything else (a file without a valid tag
// that the streamer named, a snapshot made in memory). Only the first puts
// back every setting it recorded; the rest, what the table of what may be
// written into OBS lets through. Two snapshots that hold the same are equal
// wherever they came from.
struct Procedencia {
    bool firmada = false;
    bool operator==(const Procedencia&) const { return true; }
};

struct Instantanea {
    static constexpr std::string_view nombre_json = "Instantanea";
    std::uint32_t version = VERSION_FORMATO;
    std::uint64_t cuando = 0;
    std::string versionObs;
    std::string escenaActual;
    std::vector<EscenaGuardada> escenas;
    Video video;
    std::vector<ParametroPerfil> perfil;
    std::vector<std::string> cobertura;
    std::optional<Completo> completo;
    Procedencia procedencia;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("version", r.version);
        v.requerido("cuando", r.cuando);
        v.requerido("versionObs", r.versionObs);
        v.requerido("escenaActual", r.escenaActual);
        v.requerido("escenas", r.escenas);
        v.requerido("video", r.video);
        v.opcional("perfil", r.perfil);
        v.requerido("cobertura", r.cobertura);
        v.nulo_o("completo", r.completo);
    }
    bool operator==(const Instantanea&) const = default;
};


// What a restore can put back, in the streamer's words; every capture lists all six.
const std::vector<std::string>& cobertura_fija();

// ---- The file ----------------------------------------------------------------

// The whole text of a snapshot file: pretty JSON, two spaces, keys in the
// record's order, keys of OBS's values in byte order, no line break at the end.
std::string a_texto(const Instantanea& instantanea);

// Parses the text of a snapshot file. Errors are the JSON reader's messages
// with their line and column.
lib::Resultado<Instantanea> desde_texto(std::string_view texto);

// Writes `obs-<cuando>.json` into `carpeta` (created when missing) through a
// temporary file and a rename, tagged, and never over an existing snapshot: a second
// snapshot in the same second becomes `obs-<cuando>-2.json`, and so on.
// Gives the full path written, or the system's error text.
lib::Resultado<std::filesystem::path> guardar(const Instantanea& instantanea, const std::filesystem::path& carpeta);

// Reads and parses one snapshot file, only when it carries david's tag (see
// firma.hpp) or `confirmado` is its name.
lib::Resultado<Instantanea, FalloFirmado> leer_instantanea(const std::filesystem::path& ruta,
                                                           const std::optional<std::string>& confirmado);
// The same with no confirmation, the refusal as its text.
lib::Resultado<Instantanea> leer_instantanea(const std::filesystem::path& ruta);

// ---- Names -------------------------------------------------------------------

// "obs-<cuando>.json".
std::string nombre_archivo(std::uint64_t cuando);

// Whether a name from the front end may be opened inside the backups folder:
// no separators or drive colons, no leading dot (so no ".."), no NUL, and no
// Windows device name. Anything else is confined to the folder.
bool nombre_respaldo_valido(std::string_view archivo);

// Whether a folder entry takes part in the snapshot list: its extension, the
// part after the last dot that is not the first character, is exactly "json".
bool tiene_extension_json(std::string_view nombre);

// ---- Summaries and the list ---------------------------------------------------

struct ResumenRespaldo {
    std::string archivo;
    std::uint64_t cuando = 0;
    std::string escenaActual;
    std::uint64_t escenas = 0;
    std::uint64_t fuentes = 0;
    bool operator==(const ResumenRespaldo&) const = default;
};

ResumenRespaldo resumir(std::string archivo, const Instantanea& instantanea);

// Newest first by `cuando`; within one second the later name first
// (obs-<n>-3.json before obs-<n>-2.json before obs-<n>.json); others keep
// their order.
void ordenar_respaldos(std::vector<ResumenRespaldo>& lista);

// {"archivo","cuando","escenaActual","escenas","fuentes"} in that order.
nlohmann::ordered_json resumen_en_json(const ResumenRespaldo& resumen);

// The summary of a snapshot text or file, or nothing when the snapshot reader
// would refuse it. Checks everything the reader checks but keeps only what
// the summary shows.
std::optional<ResumenRespaldo> resumir_texto(std::string_view texto, std::string archivo);
std::optional<ResumenRespaldo> resumir_archivo(const std::filesystem::path& ruta, std::string archivo);

// One step of walking a folder: the summary of the next entry that is a
// readable snapshot with a ".json" name, or nothing at the end.
std::optional<ResumenRespaldo> siguiente_respaldo(std::filesystem::directory_iterator& it);

// A folder entry's name as UTF-8 bytes.
std::string nombre_de(const std::filesystem::path& ruta);

}  // namespace obs::respaldo

namespace chat {

// The snapshots of a folder, newest first (equal times in the folder's
// order). Never fails: what cannot be read is left out, and a missing folder
// gives an empty list.
std::vector<obs::respaldo::ResumenRespaldo> listar_carpeta(const std::filesystem::path& carpeta);

}  // namespace chat
