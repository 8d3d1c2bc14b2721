#pragma once
// A stream set-up before it reaches OBS: which scenes, in which order, which
// sources each holds from the lowest layer up, their settings and where they
// sit. Layout is written once for a 1920 × 1080 canvas; the mounting scales
// it to OBS's own canvas. Nothing of a plan is stored: what really went into
// OBS is the montage record's business.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estudio/disenos/tema.hpp"

namespace obs::montaje {

struct ElementoPlan {
    std::string nombre;                            // the OBS input's wished name
    nlohmann::json ajustes = nlohmann::json::object();  // input settings, sent as they are
    std::optional<nlohmann::json> transformacion;  // on 1920 × 1080; none: the whole canvas
    std::string tipo;                              // OBS input kind
    bool operator==(const ElementoPlan&) const = default;
};

struct EscenaPlan {
    std::string nombre;                   // the OBS scene's wished name
    std::vector<ElementoPlan> elementos;  // lowest layer first
    bool operator==(const EscenaPlan&) const = default;
};

struct PlanMontaje {
    std::string kit;  // "directo", or "escena-<0..4>"
    std::vector<EscenaPlan> escenas;
    bool operator==(const PlanMontaje&) const = default;
};

// The source names every set-up uses.
inline constexpr std::string_view PREFIJO = "david · ";
inline constexpr std::string_view CAMARA = "david · Cámara";
inline constexpr std::string_view JUEGO = "david · Juego";
inline constexpr std::string_view TIPO_PAGINA = "browser_source";
inline constexpr std::string_view TIPO_CAMARA = "dshow_input";
inline constexpr std::string_view TIPO_JUEGO = "game_capture";

// The five scenes of a whole set-up, in order; their index is the type index
// of a one-scene plan.
inline constexpr std::size_t kEscenas = 5;
inline constexpr std::string_view kNombresEscenas[kEscenas] = {"Empezamos pronto", "Juego", "Charlando",
                                                               "Vuelvo enseguida", "Gracias por ver"};

// The name a design page goes by in OBS, after "david · " ("Banner", not
// "Banner inferior").
std::string_view nombre_en_obs(estudio::disenos::Pieza pieza);

// {positionX x, positionY y, alignment 5 (top left), boundsType
// "OBS_BOUNDS_SCALE_INNER", boundsAlignment 0, boundsWidth w, boundsHeight h}.
nlohmann::json transformacion(double x, double y, double w, double h);

// The browser source of one design page ("david · " + `nombre`), without a
// transform: the page's own size (640 × 360 for the camera frame, else the
// whole canvas), restarted when shown for the two waiting screens, its audio
// through OBS for the alerts only. An empty path gives local_file "".
ElementoPlan elemento_diseno(std::string_view nombre, estudio::disenos::Pieza pieza,
                             const std::filesystem::path& ruta);

ElementoPlan clonar_elemento(const ElementoPlan& elemento);

// The five-scene set-up from the written pages (any order; the first page of
// each piece counts, a missing piece gets an empty path).
PlanMontaje plan_directo(const estudio::disenos::ConjuntoDisenos& rutas);

// The stock Spanish scene and source names in English, in place; names that
// are not stock ones stay.
void nombres_en_ingles(std::vector<EscenaPlan>& escenas);
inline void nombres_en_ingles(PlanMontaje& plan) { nombres_en_ingles(plan.escenas); }

// Characters kept of a scene name the streamer gives.
inline constexpr std::size_t LARGO_NOMBRE_ESCENA = 60;

// Scene `indice` (0 to 4) of a whole plan on its own, named `nombre` when that
// is not blank (trimmed, then its first LARGO_NOMBRE_ESCENA characters).
// Nothing for an index the plan does not have.
std::optional<PlanMontaje> plan_de_una_escena(const PlanMontaje& plan, std::size_t indice,
                                              std::optional<std::string_view> nombre = std::nullopt);

// What a scene of a plan will hold on an OBS that has the kinds `tipos`: the
// kinds it lacks, in the streamer's words and without repeats, and whether
// nothing at all would be left to put in it (such a scene is not mounted).
struct EscenaPrevista {
    std::string nombre;
    std::vector<std::string> faltan;
    bool vacia = false;
    bool operator==(const EscenaPrevista&) const = default;
};
std::vector<EscenaPrevista> prever(const PlanMontaje& plan, const std::vector<std::string>& tipos);

// "«<escena>» no se monta: se quedaría vacía (este OBS no tiene …, …)".
std::string escena_vacia(const EscenaPrevista& escena);

}  // namespace obs::montaje
