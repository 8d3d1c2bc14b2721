/*
 * Builds stream set-ups as plain data, without talking to OBS. `plan_directo` puts the whole
 * set-up together from page paths, `plan_de_una_escena` cuts a single scene out of it, and
 * `nombres_en_ingles` renames stock names in place. `prever` then holds a plan against the input
 * kinds OBS offers, and `escena_vacia` words the result for a scene with nothing left. Item names
 * matter beyond display: `montar` creates one input per distinct name and reuses it wherever that
 * name returns.
 */
#include "obs/montaje/plan.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "estudio/disenos/escritura.hpp"
#include "lib/base/utf8.hpp"
#include "obs/tipos_en_palabras.hpp"

namespace obs::montaje {

namespace {

using estudio::disenos::Pieza;
using Json = nlohmann::json;

// The camera in the corner of "Juego" and the big one of "Charlando".
Json esquina() { return transformacion(1400, 770, 480, 270); }
// Same 16:9 shape as the corner box, centred vertically: 209.25 + 661.5 / 2 = 540, half of 1080.
Json camara_grande() { return transformacion(72, 209.25, 1176, 661.5); }

// Both camera scenes must get the same name from here, since that is what makes the second one
// reuse the first one's input. Only the transform differs.
ElementoPlan camara(Json donde) {
    return ElementoPlan{std::string(CAMARA), Json::object(), std::move(donde), std::string(TIPO_CAMARA)};
}

// The keys must match `kNombresEscenas` to the byte, or a scene keeps its Spanish name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEscenasEnIngles = {{
    {"Empezamos pronto", "Starting Soon"},
    {"Juego", "Gameplay"},
    {"Charlando", "Just Chatting"},
    {"Vuelvo enseguida", "Be Right Back"},
    {"Gracias por ver", "Thanks for Watching"},
}};

// Keyed by what follows `PREFIJO`. It is separate from the scene table because "Juego" becomes
// "Gameplay" as a scene but "Game" as a source. "Banner" has no row, so it stays.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kFuentesEnIngles = {{
    {"Cámara", "Camera"},
    {"Juego", "Game"},
    {"Marco de cámara", "Camera Frame"},
    {"Alertas", "Alerts"},
    {"Empezamos pronto", "Starting Soon"},
    {"Charlando", "Just Chatting"},
    {"Vuelvo enseguida", "Be Right Back"},
    {"Gracias por ver", "Thanks for Watching"},
}};

}  // namespace

std::string_view nombre_en_obs(Pieza pieza) {
    switch (pieza) {
        case Pieza::Empezamos: return "Empezamos pronto";
        case Pieza::Pausa: return "Vuelvo enseguida";
        case Pieza::Final: return "Gracias por ver";
        case Pieza::Charla: return "Charlando";
        case Pieza::Banner: return "Banner";
        case Pieza::Marco: return "Marco de cámara";
        case Pieza::Alertas: return "Alertas";
    }
    // Reached only by a value outside the listed pieces.
    return "";
}

Json transformacion(double x, double y, double w, double h) {
    Json t = Json::object();
    t["positionX"] = x;
    t["positionY"] = y;
    t["alignment"] = 5;
    // Fits the source inside the box with its proportions kept; a source of another shape leaves
    // part of the box uncovered instead of being cropped or stretched.
    t["boundsType"] = "OBS_BOUNDS_SCALE_INNER";
    t["boundsAlignment"] = 0;
    t["boundsWidth"] = w;
    t["boundsHeight"] = h;
    return t;
}

ElementoPlan elemento_diseno(std::string_view nombre, Pieza pieza, const std::filesystem::path& ruta) {
    const bool marco = pieza == Pieza::Marco;
    Json ajustes = Json::object();
    ajustes["is_local_file"] = true;
    ajustes["local_file"] = ruta.empty() ? std::string() : estudio::disenos::texto_de_ruta(ruta);
    // The page's rendering size, not its size on the canvas: the 640 × 360 frame placed in the 480
    // × 270 corner box is shown at 0.75.
    ajustes["width"] = marco ? 640 : 1920;
    ajustes["height"] = marco ? 360 : 1080;
    // Keeps the page running while its source is not showing.
    ajustes["shutdown"] = false;
    ajustes["restart_when_active"] = pieza == Pieza::Empezamos || pieza == Pieza::Pausa;
    ajustes["reroute_audio"] = pieza == Pieza::Alertas;
    return ElementoPlan{std::string(PREFIJO) + std::string(nombre), std::move(ajustes), std::nullopt,
                        std::string(TIPO_PAGINA)};
}

ElementoPlan clonar_elemento(const ElementoPlan& elemento) { return elemento; }

PlanMontaje plan_directo(const estudio::disenos::ConjuntoDisenos& rutas) {
    auto pagina = [&](Pieza pieza) {
        std::filesystem::path ruta;
        for (const auto& [p, r] : rutas)
            if (p == pieza) {
                ruta = r;
                break;
            }
        return elemento_diseno(nombre_en_obs(pieza), pieza, ruta);
    };
    // One element copied into the first four scenes, last in each list so that it lies on top. The
    // shared name gives them a single alerts input.
    const ElementoPlan alertas = pagina(Pieza::Alertas);
    ElementoPlan marco = pagina(Pieza::Marco);
    // The same box as the camera just below it in the scene, so a change to one position has to
    // reach both.
    marco.transformacion = esquina();
    ElementoPlan juego{std::string(JUEGO), Json{{"capture_mode", "any_fullscreen"}}, std::nullopt,
                       std::string(TIPO_JUEGO)};

    PlanMontaje plan;
    plan.kit = "directo";
    plan.escenas = {
        {std::string(kNombresEscenas[0]), {pagina(Pieza::Empezamos), clonar_elemento(alertas)}},
        {std::string(kNombresEscenas[1]),
         {std::move(juego), camara(esquina()), std::move(marco), pagina(Pieza::Banner), clonar_elemento(alertas)}},
        {std::string(kNombresEscenas[2]), {pagina(Pieza::Charla), camara(camara_grande()), clonar_elemento(alertas)}},
        {std::string(kNombresEscenas[3]), {pagina(Pieza::Pausa), clonar_elemento(alertas)}},
        {std::string(kNombresEscenas[4]), {pagina(Pieza::Final)}},
    };
    return plan;
}

void nombres_en_ingles(std::vector<EscenaPlan>& escenas) {
    for (auto& escena : escenas) {
        for (const auto& [es, en] : kEscenasEnIngles)
            if (escena.nombre == es) {
                escena.nombre = en;
                break;
            }
        for (auto& elemento : escena.elementos) {
            if (!elemento.nombre.starts_with(PREFIJO)) continue;
            // A view into `elemento.nombre` itself: the assignment below leaves it stale, so the
            // loop has to stop right after it.
            const std::string_view resto = std::string_view(elemento.nombre).substr(PREFIJO.size());
            for (const auto& [es, en] : kFuentesEnIngles)
                if (resto == es) {
                    elemento.nombre = std::string(PREFIJO) + std::string(en);
                    break;
                }
        }
    }
}

std::optional<PlanMontaje> plan_de_una_escena(const PlanMontaje& plan, std::size_t indice,
                                              std::optional<std::string_view> nombre) {
    if (indice >= plan.escenas.size()) return std::nullopt;
    PlanMontaje una;
    // The index goes into the kit name, not the position in the new plan: scene 2 gives "escena-2"
    // though it is the only one there.
    una.kit = "escena-" + std::to_string(indice);
    una.escenas.push_back(plan.escenas[indice]);
    if (nombre) {
        // Trimmed before the cut, so leading blanks do not use up the 60 characters.
        const std::string_view limpio = lib::utf8::recortar(*nombre);
        // A scene's name is kept to its first 60 characters (not bytes).
        if (!limpio.empty()) una.escenas.front().nombre = std::string(lib::utf8::primeros(limpio, LARGO_NOMBRE_ESCENA));
    }
    return una;
}

// Gives one entry per scene in plan order; `montar` pairs them by index, so no scene may be
// skipped. Without "browser_source", scenes 0, 3 and 4 of the whole set-up come out empty, while
// scene 1 still has its game and camera if those kinds exist.
std::vector<EscenaPrevista> prever(const PlanMontaje& plan, const std::vector<std::string>& tipos) {
    std::vector<EscenaPrevista> previstas;
    for (const auto& escena : plan.escenas) {
        EscenaPrevista p{escena.nombre, {}, true};
        for (const auto& e : escena.elementos) {
            if (std::find(tipos.begin(), tipos.end(), e.tipo) != tipos.end()) {
                p.vacia = false;
                continue;
            }
            std::string falta = tipo_en_palabras(e.tipo);
            // Compared by wording, so two missing kinds described alike are told once.
            if (std::find(p.faltan.begin(), p.faltan.end(), falta) == p.faltan.end()) p.faltan.push_back(std::move(falta));
        }
        previstas.push_back(std::move(p));
    }
    return previstas;
}

std::string escena_vacia(const EscenaPrevista& escena) {
    std::string faltan;
    for (const auto& f : escena.faltan) faltan += (faltan.empty() ? "" : ", ") + f;
    std::string texto = "«" + escena.nombre + "» no se monta: se quedaría vacía";
    // A scene planned without elements is empty with no kind missing, and then gets no
    // parenthesis.
    if (!faltan.empty()) texto += " (este OBS no tiene " + faltan + ")";
    return texto;
}

}  // namespace obs::montaje
