#pragma once
// What OBS holds in memory because of what this program may write: one model
// over the whole of OBS, judged on what OBS will hold once a batch has run,
// not on each write alone. Per source, its picture filters' textures, the
// frames each render delay keeps and the frames each video delay keeps; per
// output, the replay buffer. The last gate (puerta_unica.hpp) reads OBS's
// state into `Estado`, plays the batch's requests over it one by one with
// `aplicar`, and refuses the first one after which a budget is passed.
//
// Pure functions over plain data.
//
// How OBS holds each piece, and what is counted:
//  - A filter that draws the picture renders into a texture of what stands
//    before it in the chain (RGBA, 4 bytes a pixel), and hands on a picture
//    of the size OBS's own rules give it (obs-filters): a scale filter its
//    "WxH" or its proportion of what it gets, the canvas for OBS's word for
//    it; a scroll filter with a limit that limit; a crop what is left, and
//    past the edge what a negative crop or a fixed size larger than the
//    picture adds. Counted: one texture of the larger of what comes in and
//    what goes out.
//  - The render delay (plugins/obs-filters/gpu-delay.c) keeps delay × frame
//    rate textures of what stands before it, scale filters included.
//  - The video delay (async_delay_filter) keeps delay × the source's own frame
//    rate of the source's frames, before any picture filter, each a copy in
//    the layout the source hands OBS (libobs's frame cache): counted at the
//    source's own size and layout (a clip's from its file, 4:2:0 being 1.5
//    bytes a pixel; a camera's from its settings, else 2 bytes, the 4:2:2 a
//    webcam sends; anything else 4, OBS's own BGRA) and at its own frame
//    rate where known, else at least 60 frames a second (a camera or a
//    video may run faster than OBS).
//  - The replay buffer keeps its last seconds of encoded video and audio in
//    memory, and drops the oldest only a whole keyframe interval at a time,
//    never the last two (obs-ffmpeg's replay buffer): bitrate × (its seconds
//    + two keyframe intervals), the interval taken as 250 frames (x264's own
//    when OBS leaves it to the encoder; 25 s at 10 frames a second). OBS's
//    own cap in megabytes where it sets one (the simple mode's recording
//    qualities, the advanced mode).
// A filter switched off keeps what it took, and hands on its input untouched.
// Each setting is read as OBS reads it (obs/leer.hpp): numbers written with
// decimals, sizes with blanks before them; a setting the filter lacks is the
// kind's default as OBS gave it. A source's own size is its settings' (a
// colour or browser source), or else worked back from the size OBS reports
// it drawn at through the filters that change it; a side that cannot be
// told is taken at the largest the table allows (8192). A picture, clip or
// camera swapped in is the size its file's header gives (read by the gate
// where OBS runs on this PC) or its settings set; else the largest.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "obs/medida_archivo.hpp"

namespace obs::memoria {

constexpr std::uint64_t MiB = 1024ull * 1024ull;

// ---- Budgets ------------------------------------------------------------------------------
//
// One source: four textures of the largest source the table allows
// (4 × 8192 × 8192 × 4 bytes, 1 GiB), the memory four picture filters take
// on it. A real OBS 29 held to 6 GiB was killed at 5.6 GiB by one source's
// delay chain and unanswering at the fifth picture filter of that size.
inline constexpr std::uint64_t PRESUPUESTO_FUENTE = 1024 * MiB;
// The replay buffer: at 1,000,000 kbps OBS grew 120 MiB a second until it
// was killed, at the profile's 6000 kbps it held 272 MiB; the test OBS (10
// frames a second, 10 s of replay) at 858,929 kbps grew 60 MB a second for a
// whole minute, to 3.9 GB, with no plateau: the buffer keeps two keyframe
// intervals besides its seconds. 1 GiB keeps 22 minutes at 6000 kbps and
// 60 frames a second.
inline constexpr std::uint64_t PRESUPUESTO_REPETICION = 1024 * MiB;
// The frames between two keyframes the replay buffer is counted at.
inline constexpr std::int64_t IMAGENES_ENTRE_CLAVES = 250;
// OBS as a whole, everything above together: three sources at their budget,
// or two and the replay buffer. The same OBS held to 6 GiB lived at 4.1 GiB
// (one source's delay chain at 30 fps) and was killed at 5.6 GiB; OBS's own
// memory (its encoders, each source's own picture, browser sources), not
// counted here, takes about half a gigabyte more, which keeps the whole under
// what it was seen to live with.
inline constexpr std::uint64_t PRESUPUESTO_OBS = 3072 * MiB;

// The frames a second the video delay is counted at, at least.
inline constexpr std::int64_t IMAGENES_ASINCRONAS = 60;

// ---- The state -------------------------------------------------------------------------

struct Filtro {
    std::string nombre;
    std::string tipo;
    nlohmann::json ajustes = nlohmann::json::object();  // as OBS reports them: its defaults left out
    bool activo = true;
};

struct Tamano {
    std::uint64_t ancho = 0, alto = 0;
    std::uint64_t area() const { return ancho * alto; }
    bool operator==(const Tamano&) const = default;
};

struct Fuente {
    std::string nombre;
    std::string uuid;
    std::string tipo;  // the input kind; empty for a scene
    bool escena = false;  // a scene is as large as the canvas
    // Its own picture before any filter; nothing known: the largest.
    std::optional<std::uint64_t> ancho, alto;
    std::vector<Filtro> filtros;  // in OBS's order: the first gets the source's own picture
    // Its settings as OBS reports them, where the gate read them: a write
    // that names the picture, clip or device it already shows changes no size.
    std::optional<nlohmann::json> ajustes;
    // How OBS keeps the frames it hands on (a clip's, a camera's), in half
    // bytes a pixel; 0: not known, taken by its kind.
    std::uint32_t medios_bytes = 0;
    // Its own frame rate where known (a clip's file, a camera's settings).
    std::int64_t fps_num = 0, fps_den = 0;
};

struct Repeticion {
    bool activa = false;             // running now
    std::string modo = "Simple";     // Output/Mode
    // The simple mode's: on in the profile (it may then be started at any
    // time), the quality ("Stream" records at the stream's bitrate, the
    // others under OBS's size cap), the bitrates in kbps, seconds, cap in MB.
    bool habilitada = false;
    std::string calidad = "Stream";
    std::int64_t kbps_video = 2500, kbps_audio = 160;
    std::int64_t segundos = 20, tope_mb = 512;
    // The advanced mode's: its bitrate lives in the encoder's own file, which
    // OBS does not give out; only its size cap bounds it.
    bool habilitada_avanzado = false;
    std::int64_t segundos_avanzado = 20, tope_mb_avanzado = 512;
};

struct Estado {
    std::int64_t fps_num = 30, fps_den = 1;
    std::uint64_t lienzo_ancho = 1920, lienzo_alto = 1080;
    std::uint64_t salida_ancho = 1920, salida_alto = 1080;
    std::vector<Fuente> fuentes;  // inputs and scenes
    Repeticion repeticion;
    // The filter kinds' defaults, as OBS gave them (a delay at OBS's default
    // carries no delay_ms); a kind not read: its delay at the table's longest,
    // the other kinds' settings at OBS's own defaults.
    std::vector<std::pair<std::string, nlohmann::json>> defectos;
    // The picture and clip files the sources name or a batch gives them, as
    // their headers read on this PC (medida_archivo.hpp); a file not here is
    // of a size not known.
    std::map<std::string, medida_archivo::Medida> archivos;
};

// The filter kinds whose defaults the model reads from OBS.
std::vector<std::string> tipos_con_defectos();

// The files a source of kind `tipo` with these settings draws (a picture's,
// a local clip's, a slideshow's entries): the gate measures them.
std::vector<std::string> archivos_de(std::string_view tipo, const nlohmann::json& ajustes);
// Whether the model takes a source's size, layout or frame rate from its
// settings (a colour or browser source, a picture, a clip, a slideshow, a
// camera): the gate reads those sources' settings.
bool lee_sus_ajustes(std::string_view tipo);

// ---- The model ----------------------------------------------------------------------------

// The size OBS draws the source at, its filters' included: the size OBS
// reports for its scene items.
Tamano tamano_dibujado(const Fuente& fuente, const Estado& estado);
// The size a filter hands on, given the size it gets.
Tamano salida_de(const Filtro& filtro, Tamano entra, const Estado& estado);
// The source's own size worked back from `visto`, the size OBS reports it
// drawn at, through its filters: each side a filter hands on whatever it
// got (a fixed scale or scroll, an absolute crop) is taken at the largest.
// Nothing when OBS reports no size (a clip or a camera not playing).
std::optional<Tamano> propio_desde(const Fuente& fuente, const Estado& estado, Tamano visto);

// What one source holds, in bytes (0 without picture filters or delays).
std::uint64_t memoria_de(const Fuente& fuente, const Estado& estado);
// What the replay buffer holds at most, in bytes (0 when off; UINT64_MAX when
// nothing bounds it), at OBS's frame rate fps_num / fps_den.
std::uint64_t memoria_de_repeticion(const Repeticion& r, std::int64_t fps_num, std::int64_t fps_den);
// The highest video bitrate in kbps whose replay fits its budget, the
// profile's other values as they are.
std::int64_t kbps_de_video_maximo(const Repeticion& r, std::int64_t fps_num, std::int64_t fps_den);
// Everything together.
std::uint64_t memoria_total(const Estado& estado);

// Whether a request of this type, with these data, may make OBS hold more by
// the model: the door reads OBS's state for the batch when one does.
bool puede_crecer(std::string_view tipo, const nlohmann::json& datos);

// Whether such a request may make OBS hold more only by what its source
// is: a picture, clip or device swapped (a source's settings that name no
// size). Those are weighed once the source's kind is known.
bool solo_por_su_clase(std::string_view tipo, const nlohmann::json& datos);
// Whether swapping what a source of this kind shows may change its size: not
// for a sound device, a page's file or a colour source, whose size does not
// come from what they show; any other kind, not known included, may.
bool dibuja_lo_que_cambia(std::string_view tipo);

// Plays one request over the model as OBS would take it. Requests the model
// does not hold are left alone.
void aplicar(Estado& estado, std::string_view tipo, const nlohmann::json& datos);

// Nothing when `despues` is within every budget, or passes none that it did
// not already pass by as much in `antes`; otherwise the refusal in the
// streamer's words, naming what would hold how much and the budget.
std::optional<std::string> juzgar(const Estado& antes, const Estado& despues);

// The profile parameters the model reads, as category/name pairs.
std::vector<std::pair<std::string, std::string>> parametros_que_lee();
// One parameter read (its value as OBS gives it, as text) into the model.
void leer_parametro(Repeticion& r, std::string_view categoria, std::string_view nombre, std::string_view valor);

// The switch to a profile whose file holds `ini` ("Section/Key" → value, as
// perfil_obs.hpp reads it): its frame rate, canvas and output size, and its
// replay buffer's parameters, each at OBS's default where the file leaves it
// out, save the canvas and output sizes, whose default is the PC's own
// screen: those stay as they are. Whether the buffer runs stays: a switch
// neither starts nor stops it, and a running one takes the new bitrate.
void cambiar_de_perfil(Estado& estado, const std::map<std::string, std::string>& ini);

// The number written the Spanish way: 1000000 → "1.000.000", 6000 → "6000".
std::string con_puntos(std::int64_t n);

}  // namespace obs::memoria
