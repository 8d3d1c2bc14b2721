/*
 * Runs a whole custom-design job as one coroutine, disenar_a_medida: it redacts the request, gets
 * a kit from the model, lets the model see photos of it and correct it once, saves it, and only
 * then touches OBS. A new kit comes from kit_nuevo, first the shared system and then three groups
 * started together and merged; a change comes from cambiar_kit, on top of the saved kit. All model
 * calls add to one shared UsoDiseno, so the cost is noted after the last of them. Failed photos or
 * a failed correction only change the review text, while a failed generation or save ends the job.
 */
#include "estudio/a_medida/trabajo.hpp"

#include <QByteArray>
#include <QCoroFuture>

#include <cstdio>
#include <system_error>

#include "agente/proveedor/costos.hpp"
#include "agente/proveedor/peticion.hpp"
#include "estudio/a_medida/fuentes.hpp"
#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "lib/redactor.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/utf8.hpp"
#include "lib/eventos.hpp"
#include "lib/pool.hpp"
#include "nube/alta.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"

namespace estudio::a_medida {

namespace {

namespace prov = agente::proveedor;
using disenos::Pieza;
using obs::acciones::Recibo;
using nlohmann::json;

// The two shared blocks and one page per design. The page names must equal id_de plus ".html",
// which is how kit_nuevo names the blocks it requires.
const std::vector<std::string> kNueveBloques = {"kit.json",   "estilo.css",  "empezamos.html", "pausa.html",  "final.html",
                                                "charla.html", "banner.html", "marco.html",     "alertas.html"};

// Counts decoded characters and not bytes, so accented letters do not help a card reach its
// minimum length.
std::size_t caracteres(std::string_view t) { return lib::utf8::decodificar(t).size(); }

// Tells the front end how the job goes; `peticion` tells two jobs apart.
void avisar(const std::string& peticion, json carga) {
    carga["peticion"] = peticion;
    lib::emitir(kEventoAvance, std::move(carga));
}

std::string id_de(Pieza p) { return std::string(disenos::id_pieza(p)); }

std::string base64(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

// A folder of this job alone, private to the user, removed with what it holds.
class CarpetaPrivada {
public:
    // One object per folder: a copy would hold the same path and remove the folder while the other
    // still needs it.
    explicit CarpetaPrivada(std::filesystem::path ruta) : ruta_(std::move(ruta)) {}
    ~CarpetaPrivada() {
        // The error_code form keeps a failed removal from throwing out of a destructor; what could
        // not be deleted simply stays.
        std::error_code e;
        if (!ruta_.empty()) std::filesystem::remove_all(ruta_, e);
    }
    const std::filesystem::path& ruta() const { return ruta_; }

private:
    std::filesystem::path ruta_;
};

// The text is filled on every path and ends in the kit's record; corregido is set only when the
// model returned a kit that differs from the one it was shown.
struct Revision {
    std::string texto;
    std::optional<Kit> corregido;
};

// The photos the model looks at, and its one correction.
QCoro::Task<Revision> revisar(Kit kit, disenos::Datos datos, std::string brief, prov::Proveedor ajustes,
                              std::shared_ptr<UsoDiseno> uso, Enchufes enchufes, std::string peticion) {
    // Every early way out returns a Revision without a corrected kit, so the caller goes on with
    // the one it has. The arguments came by value and so live in the coroutine across all the
    // waits below.
    if (!enchufes.fotos) co_return Revision{textos::kSinMirarAqui, std::nullopt};
    // With an empty base the path below would be relative, and the photo pages would land in the
    // current directory.
    if (enchufes.trabajo.empty()) co_return Revision{"sin mirar: no hay una carpeta privada para las fotos", std::nullopt};

    // Each job its own folder: two jobs at once never photograph each
    // other's pages, and no other user can put a page there.
    const std::filesystem::path carpeta = enchufes.trabajo / ("mirar-" + peticion);
    auto preparada = plataforma::preparar_carpeta_privada(carpeta);
    if (!preparada.ok()) co_return Revision{"sin mirar: " + preparada.error(), std::nullopt};
    // Declared once the folder is ready, so every co_return from here on removes it, also when
    // only some of the pages were written.
    CarpetaPrivada guarda(carpeta);
    // The lambda owns copies of all it uses, so the work in the pool shares no data with this
    // coroutine.
    auto escritura = lib::en_pool([carpeta, kit, datos] { return copias_para_fotos(carpeta, kit, datos); });
    auto copias = co_await std::move(escritura);
    if (!copias.ok()) co_return Revision{"sin mirar: " + copias.error(), std::nullopt};

    std::vector<std::pair<Pieza, std::string>> fotos;
    for (const auto& [pieza, ruta] : *copias) {
        const AjusteFoto a = ajuste_foto(pieza);
        // Each photo started in a statement of its own, then awaited: no
        // temporary lives across the wait (GCC 12 destroys some twice).
        auto tarea = enchufes.fotos(ruta, a.fragmento, a.ancho, a.alto, a.escala, false);
        auto fuera = co_await std::move(tarea);
        std::optional<lib::Resultado<std::string>> dentro;
        // A single second try, with the last argument true, and only for this exact error text: if
        // the photo code words it differently, the retry no longer happens.
        if (!fuera.ok() && fuera.error() == "WebView2 no pintó la pieza") {
            auto otra = enchufes.fotos(ruta, a.fragmento, a.ancho, a.alto, a.escala, true);
            dentro.emplace(co_await std::move(otra));
        }
        // Once there was a second try its result counts, even if it failed too, so the error shown
        // is the latest.
        auto& foto = dentro ? *dentro : fuera;
        if (!foto.ok()) {
            const std::string linea = "[diseño] sin foto de " + id_de(pieza) + ": " + foto.error() + "\n";
            std::fwrite(linea.data(), 1, linea.size(), stderr);
            // A missing photo does not stop the review: the front end gets a null image for this
            // design and the model judges the rest.
            avisar(peticion, {{"fase", "foto"}, {"pieza", id_de(pieza)}, {"imagen", nullptr}});
            continue;
        }
        avisar(peticion, {{"fase", "foto"},
                          {"pieza", id_de(pieza)},
                          {"imagen", "data:" + tipo_imagen(*foto) + ";base64," + base64(*foto)}});
        // The bytes are moved away here, so the event above, which encodes them, has to come
        // first.
        fotos.emplace_back(pieza, std::move(foto).valor());
    }
    // With nothing to look at, the model is not asked, and the review costs nothing.
    if (fotos.empty()) co_return Revision{textos::kSinMirarNinguna, std::nullopt};

    Kit revisado = kit;
    // The group sheets are folded into estilo so the model reads the CSS as the page applies it.
    // mas must then be emptied, or css_del_kit would add those rules a second time.
    revisado.estilo = css_del_kit(kit);
    revisado.mas.clear();
    json bloques = json::array();
    bloques.push_back({{"type", "text"}, {"text", brief + "\n\n[Kit ya hecho]\n" + texto_kit(revisado)}});
    // Each caption goes right before its image, so the model can tell which design it is looking
    // at and what in it is only test background.
    for (const auto& [pieza, bytes] : fotos) {
        bloques.push_back({{"type", "text"}, {"text", "[" + ajuste_foto(pieza).leyenda + "]"}});
        bloques.push_back({{"type", "image"},
                           {"source", {{"type", "base64"}, {"media_type", tipo_imagen(bytes)}, {"data", base64(bytes)}}}});
    }
    std::string guia = textos::kGuia;
    // These warnings do not reject the kit; all of them are added to the instructions so that the
    // one correction can deal with them too.
    if (auto avisos = avisos_css("el CSS", revisado.estilo); !avisos.empty())
        guia += "\n\n[david vio además en el código; arréglalo con mas.css]\n- " +
                primeros_unidos(avisos, avisos.size(), "\n- ");
    bloques.push_back({{"type", "text"}, {"text", guia}});

    const std::string n = lib::cuenta(fotos.size(), "pieza", "piezas");
    avisar(peticion, {{"fase", "mirando"}, {"fotos", fotos.size()}});
    // No block is required, so the model may return only what it changes or leave the kit as it
    // is; the result still has to pass the check of a whole kit.
    ParteGeneracion parte{std::move(bloques), sistema_disenador(), {}, "ojos", &comprobar_kit_entero, revisado};
    auto correccion = generar(std::move(parte), ajustes, uso);
    auto r = co_await std::move(correccion);
    if (!r.ok()) co_return Revision{"sin corregir: " + r.error(), std::nullopt};
    // Compared with revisado and not with kit: a kit with group sheets differs from its folded
    // copy even when the model changed nothing, and would be reported as corrected.
    if (r->kit == revisado) co_return Revision{"bien tras mirar " + n, std::nullopt};
    co_return Revision{"corregido tras mirar " + n, std::move(r->kit)};
}

// The new kit: its system, then the three groups at once, merged.
QCoro::Task<lib::Resultado<ParteKit>> kit_nuevo(std::string brief, prov::Proveedor ajustes,
                                                std::shared_ptr<UsoDiseno> uso, std::string peticion) {
    // Holds its own copy of the request id, because the generations keep calling it after this
    // statement. A part without a group name is reported as "sistema".
    Avisar contar = [peticion](const Avance& a) {
        avisar(peticion, {{"fase", "intento"}, {"grupo", a.grupo.empty() ? "sistema" : a.grupo},
                          {"intento", a.intento}, {"fallos", a.fallos}});
    };
    avisar(peticion, {{"fase", "sistema"}});
    // There is no kit to build on yet, so the base is empty and both blocks are required.
    ParteGeneracion primera{texto_sistema_del_kit(brief), sistema_disenador(), {"kit.json", "estilo.css"}, "",
                            &comprobar_kit_y_estilo, std::nullopt};
    auto pedido_sistema = generar(std::move(primera), ajustes, uso, contar);
    auto sistema = co_await std::move(pedido_sistema);
    // Stops before the groups start, since each of them is written against this system and would
    // be paid for nothing.
    if (!sistema.ok()) co_return lib::falla(sistema.error());

    avisar(peticion, {{"fase", "piezas"}});
    // The three groups start here together (each runs up to its first wait
    // on the model) and are collected in their order.
    std::vector<QCoro::Task<lib::Resultado<ParteKit>>> tareas;
    for (const Grupo& g : grupos_de_piezas()) {
        std::vector<std::string> requeridos;
        for (Pieza p : g.piezas) requeridos.push_back(id_de(p) + ".html");
        // Each group works on its own copy of the system and is checked only for its own designs;
        // the whole is checked after the merge.
        ParteGeneracion parte{texto_grupo(brief, sistema->kit, g), sistema_disenador(), std::move(requeridos), g.nombre,
                              [g](const Kit& k) { return comprobar_grupo(k, g); }, sistema->kit};
        tareas.push_back(generar(std::move(parte), ajustes, uso, contar));
    }
    std::vector<lib::Resultado<ParteKit>> hechas;
    // All three are awaited before any error is looked at, so no generation is dropped halfway and
    // the use of each is in the total when the cost is noted.
    for (auto& t : tareas) hechas.push_back(co_await std::move(t));

    // The merge starts from the system part, so kit.json and estilo.css are those of the first
    // step.
    ParteKit junto = std::move(sistema).valor();
    for (std::size_t i = 0; i < hechas.size(); ++i) {
        if (!hechas[i].ok()) co_return lib::falla(hechas[i].error());
        // Results and groups are matched by position, which holds because the tasks were started
        // in this same order.
        const Grupo& g = grupos_de_piezas()[i];
        const ParteKit& p = *hechas[i];
        // The record keeps the highest number of attempts of any part, not the sum: a system done
        // in 1 and groups in 2, 3 and 1 give 3.
        junto.intentos = std::max(junto.intentos, p.intentos);
        // Only the group's own pieces and its own extra sheet: whatever else
        // it rewrote in its copy stays out.
        for (Pieza pieza : g.piezas)
            if (auto it = p.kit.piezas.find(id_de(pieza)); it != p.kit.piezas.end()) junto.kit.piezas[it->first] = it->second;
        if (auto it = p.kit.mas.find(g.nombre); it != p.kit.mas.end()) junto.kit.mas[g.nombre] = it->second;
    }
    // Parts that pass alone may still fail together, so the merged kit is checked once more. At
    // most five findings go into the message.
    if (auto h = comprobar_kit_entero(junto.kit); !h.empty()) co_return lib::falla(textos::kUltima + primeros_unidos(h, 5, "; "));
    co_return junto;
}

// A change of the saved kit: one part, every block required, on top of it.
QCoro::Task<lib::Resultado<ParteKit>> cambiar_kit(std::string brief, Kit base, prov::Proveedor ajustes,
                                                  std::shared_ptr<UsoDiseno> uso, std::string peticion) {
    avisar(peticion, {{"fase", "cambio"}});
    Avisar contar = [peticion](const Avance& a) {
        avisar(peticion, {{"fase", "intento"}, {"grupo", "cambio"}, {"intento", a.intento}, {"fallos", a.fallos}});
    };
    // The base goes in twice: as text for the model to read, and as the kit the returned blocks
    // are laid on.
    ParteGeneracion parte{texto_cambio(brief, base), sistema_disenador(), kNueveBloques, "", &comprobar_kit_entero, base};
    auto tarea = generar(std::move(parte), std::move(ajustes), std::move(uso), std::move(contar));
    co_return co_await std::move(tarea);
}

// The end: a snapshot of OBS and its design sources on the new pages.
QCoro::Task<void> final_en_obs(Recibo& recibo, const Enchufes& e, std::uint64_t cuando) {
    // Without OBS or a connection the receipt stays as it was. That is no error, since the kit is
    // already saved.
    if (!e.obs) co_return;
    auto conexion = co_await e.obs->conexion->tomar();
    if (!conexion->has_value()) co_return;
    auto canal = obs::canal_de(**conexion);
    // Captured before refrescar touches any source, so the snapshot shows OBS as it was before
    // this kit.
    auto foto = obs::respaldo::capturar(*canal, cuando);
    auto captura = co_await std::move(foto);
    // A failed capture, or no folder for it, only leaves the receipt without a backup name; the
    // sources are refreshed all the same.
    if (captura.ok() && !e.respaldos.empty()) {
        const obs::respaldo::Instantanea instantanea = std::move(captura).valor();
        const std::filesystem::path ruta = e.respaldos;
        // The snapshot is lent by reference. It lives in this coroutine, which waits for the write
        // on the next line before going on.
        auto guardado = lib::en_pool([&instantanea, ruta] { return obs::respaldo::guardar(instantanea, ruta); });
        auto escrito = co_await std::move(guardado);
        if (escrito.ok()) recibo.respaldo = obs::respaldo::nombre_de(*escrito);
    }
    std::size_t n = 0;
    if (e.refrescar) {
        auto refresco = e.refrescar(*canal);
        n = co_await std::move(refresco);
    }
    // Zero sources and no refresh hook end alike: the receipt tells the streamer how to put the
    // kit in OBS.
    recibo.despues += n > 0 ? " " + lib::cuenta(n, "fuente de tus escenas ya lo usa.", "fuentes de tus escenas ya lo usan.")
                            : std::string(" Para ponerlo en OBS: «monta el directo».");
}

bool archivo_normal(const std::filesystem::path& p) {
    std::error_code e;
    // symlink_status does not follow links, so a link to a file does not count as normal. A
    // missing path gives another type and so false, without an exception.
    return std::filesystem::symlink_status(p, e).type() == std::filesystem::file_type::regular;
}

}  // namespace

// ---- Settings and texts ------------------------------------------------------------

prov::Proveedor ajustes_diseno(prov::Proveedor nube, const std::optional<std::string>& modelo,
                               const std::optional<std::string>& esfuerzo, std::string peticion) {
    // Only a name that begins with "claude-" is taken from the setting; anything else, or none,
    // falls back to the base model.
    nube.modelo = modelo && modelo->starts_with("claude-") ? *modelo : std::string(prov::kModeloBase);
    nube.esfuerzo = "high";
    // Only these exact words replace the "high" set above, so "High" or a typing error leaves it
    // in place.
    for (const char* e : {"low", "medium", "high", "xhigh", "max"})
        if (esfuerzo && *esfuerzo == e) nube.esfuerzo = e;
    nube.tarea = "diseno";
    nube.peticion = std::move(peticion);
    nube.limite_tiempo = std::chrono::seconds(900);
    nube.max_tokens = 64000;
    // Read from the model chosen above and not from the setting, so it has to come after that
    // choice.
    nube.potente = nube.modelo.starts_with("claude-sonnet");
    return nube;
}

// Joins the card and the requested change into the sheet the model reads. A change without a card
// continues the saved sheet, which already holds earlier changes: a saved "A" plus change "B" is
// saved as A with B's line, and a later "C" is added after both. With neither card nor saved kit,
// the change line stands alone.
std::string ficha_efectiva(std::string_view ficha, std::string_view cambio, const std::optional<Origen>& guardado) {
    const std::string_view f = lib::utf8::recortar(ficha), c = lib::utf8::recortar(cambio);
    if (c.empty()) return std::string(f);
    const std::string linea = "\n\n[Cambio que pide ahora] " + std::string(c);
    if (!f.empty()) return std::string(f) + linea;
    if (guardado) return guardado->ficha + linea;
    return linea;
}

std::string lista_de_fuentes() {
    std::string out;
    for (const Fuente& f : catalogo_fuentes()) {
        if (!out.empty()) out += "\n";
        out += "- `" + std::string(f.id) + "` → `font-family:'" + std::string(f.familia) + "'`, peso " + std::string(f.pesos);
        if (f.estilo == "italic") out += ", cursiva (font-style:italic)";
        out += ": " + std::string(f.descripcion);
    }
    return out;
}

// Sent with every generation of the job. reglas_de_fuentes embeds only fonts it finds in the
// catalogue, so the model has to choose its ids from this list.
std::string sistema_disenador() { return "\n\n## Catálogo de fuentes (id → font-family)\n\n" + lista_de_fuentes() + "\n"; }

std::string brief(std::string_view ficha, bool ingles) {
    return "[Ficha del streamer y concepto elegido]\n" + std::string(lib::utf8::recortar(ficha)) +
           "\n\n[Idioma de los textos del kit] " + (ingles ? "inglés" : "español, con la forma de hablar del streamer");
}

std::string texto_cambio(std::string_view b, const Kit& base) {
    return std::string(b) + "\n\n[Kit actual]\n" + texto_kit(base) +
           "\n\n[Encargo] Aplica sobre este kit el cambio que pide la ficha y devuelve sólo los bloques que cambies, "
           "con el formato «=== nombre ===».";
}

// The two blocks asked for are the ones kit_nuevo requires. The snippets named here are what the
// groups later write as {{LOGO}} and {{MASCOTA}}, filled in when the page is built.
std::string texto_sistema_del_kit(std::string_view b) {
    return std::string(b) +
           "\n\n[Encargo: parte 1 de 2, el sistema del kit]\n"
           "Devuelve sólo los bloques «=== kit.json ===» y «=== estilo.css ===». En el «extra» de kit.json van los "
           "trozos de SVG que se repiten en las piezas: como mínimo «LOGO» (el logotipo a medida, entero, con sus "
           "capas) y «MASCOTA» (el personaje), y si hace falta «ESTADO» (el recurso de estado) u otros. estilo.css "
           "lleva la paleta en variables, la rotulación, el logo, la mascota y sus animaciones, la forma que firma el "
           "kit, el banner, el marco y las alertas con sus tres niveles. Lo que sea de una sola pantalla puede venir "
           "después.";
}

std::string texto_grupo(std::string_view b, const Kit& sistema, const Grupo& g) {
    std::string ids, bloques;
    // Builds two lists in step, with a comma only between items: for "cierres", "final, charla"
    // and "«=== final.html ===», «=== charla.html ===»".
    for (Pieza p : g.piezas) {
        if (!ids.empty()) {
            ids += ", ";
            bloques += ", ";
        }
        ids += id_de(p);
        bloques += "«=== " + id_de(p) + ".html ===»";
    }
    return std::string(b) + "\n\n[Sistema del kit, ya hecho: úsalo tal cual]\n=== kit.json ===\n" + kit_json_bonito(sistema) +
           "\n=== estilo.css ===\n" + sistema.estilo + "\n\n[Encargo: parte 2 de 2, estas piezas: " + ids + "]\n" +
           "Devuelve sólo " + bloques +
           " (lo de dentro del body). El CSS que sea sólo de estas piezas puede ir en un bloque «=== mas.css ===» con "
           "selectores body[data-diseno=…]; el logo, el personaje y los demás trozos se ponen con {{LOGO}}, "
           "{{MASCOTA}}… (david los sustituye); usa las clases de estilo.css, y dale a cada pantalla su propia "
           "composición.";
}

const std::vector<Grupo>& grupos_de_piezas() {
    // Each design stands in exactly one group; one left out would never be asked for. The name is
    // also the key under which the group's extra sheet is merged into the kit.
    static const std::vector<Grupo> g = {
        {"aperturas", {Pieza::Empezamos, Pieza::Pausa}},
        {"cierres", {Pieza::Final, Pieza::Charla}},
        {"capas", {Pieza::Banner, Pieza::Marco, Pieza::Alertas}},
    };
    return g;
}

AjusteFoto ajuste_foto(Pieza pieza) {
    // The sizes match the body sizes of the page's base sheet: 640×360 for the frame, 1920×1080
    // for the rest. Only the alerts need a fragment. There is no default case, so a compiler can
    // warn when a new design lacks its row.
    switch (pieza) {
        case Pieza::Empezamos: return {"", 1920, 1080, 0.5, "empezamos"};
        case Pieza::Pausa: return {"", 1920, 1080, 0.5, "pausa"};
        case Pieza::Final: return {"", 1920, 1080, 0.5, "final"};
        case Pieza::Charla: return {"", 1920, 1080, 0.5, "charla (el rectángulo marrón es donde va su cámara en OBS)"};
        case Pieza::Banner: return {"", 1920, 1080, 0.5, "banner (capa transparente; el fondo es un juego de prueba)"};
        case Pieza::Marco: return {"", 640, 360, 1.0, "marco (640×360, va sobre la cámara; el fondo es de prueba)"};
        case Pieza::Alertas: return {"quieto=raid", 1920, 1080, 0.5, "alertas (capa; aquí la de raid, quieta y ya entrada)"};
    }
    return {};
}

std::string tipo_imagen(std::string_view bytes) {
    // Looks at the first four bytes only; anything else, even empty data, is called JPEG. The hex
    // escape ends before "P", which is not a hex digit.
    return bytes.size() >= 4 && bytes.substr(0, 4) == "\x89PNG" ? "image/png" : "image/jpeg";
}

double apuntar_coste_diseno(const UsoDiseno& uso, const std::string& modelo, std::uint64_t cuando,
                            const std::filesystem::path& respaldos) {
    // Written as a negation so that a NaN also leaves here; no line is noted for a job without
    // cost.
    if (!(uso.dolares > 0)) return uso.dolares;
    prov::Apunte a;
    a.cuando = cuando;
    a.usuario = "local";
    a.modelo = modelo;
    a.dolares = uso.dolares;
    a.entrada = uso.entrada;
    a.cache = uso.cache;
    a.escrito = uso.escrito;
    a.escrito1h = uso.escrito1h;
    a.salida = uso.salida;
    a.tarea = "diseno";
    // The result is dropped on purpose: a cost line that cannot be written does not fail the
    // design.
    if (!respaldos.empty()) (void)prov::apuntar_coste(respaldos, a);
    return uso.dolares;
}

// ---- The job ---------------------------------------------------------------------

QCoro::Task<lib::Resultado<Recibo>> disenar_a_medida(Encargo encargo, Enchufes enchufes) {
    // 1. The sheet. What the streamer typed reaches the model, and the kit's
    // record on disk, redacted: the card, then the change read after it.
    const std::vector<std::string> escritos = lib::redactar_conversacion(
        {std::string(lib::utf8::recortar(encargo.ficha)), std::string(lib::utf8::recortar(encargo.cambio))});
    // The results are in the order the texts were passed: the card first, then the change. From
    // here on only these redacted texts are used, not the fields of encargo.
    const std::string& ficha = escritos[0];
    const std::string& cambio = escritos[1];
    // The minimum of 20 characters applies only to a card on its own; with a change even an empty
    // card is accepted.
    if (caracteres(ficha) < 20 && cambio.empty()) co_return lib::falla(textos::kSinFicha);

    // 2 and 3. The cloud AI; a failed sign-up only shows as its absence.
    (void)co_await nube::asegurar_alta();
    auto nube = prov::config();
    if (!nube) co_return lib::falla(textos::kSinIa);

    // 4. The settings, one request id for the whole job.
    const std::string peticion = prov::uuid_v4();
    const prov::Proveedor ajustes = ajustes_diseno(*nube, plataforma::entorno::leer("DAVID_DISENO_MODELO"),
                                                   plataforma::entorno::leer("DAVID_DISENO_ESFUERZO"), peticion);

    // 5 and 6. The saved kit, and whether this is a change of it.
    const bool ingles = encargo.idioma == "en";
    const std::filesystem::path disenos = enchufes.disenos;
    auto carga = lib::en_pool([disenos] { return cargar_kit(disenos); });
    const std::optional<KitGuardado> guardado = co_await std::move(carga);
    // A change without a saved kit becomes a new design, with the change as part of its sheet.
    const bool es_cambio = !cambio.empty() && guardado.has_value();
    avisar(peticion, {{"fase", "empezado"}, {"cambio", es_cambio}});

    // 7 and 8. What the model is told.
    const std::string efectiva =
        ficha_efectiva(ficha, cambio, guardado ? std::optional<Origen>(guardado->origen) : std::nullopt);
    const std::string b = brief(efectiva, ingles);
    // Shared by all the generations of the job, including the three that overlap and the later
    // correction, so it holds the total.
    auto uso = std::make_shared<UsoDiseno>();

    // 9 and 10. Generation.
    auto tarea = es_cambio ? cambiar_kit(b, guardado->kit, ajustes, uso, peticion) : kit_nuevo(b, ajustes, uso, peticion);
    lib::Resultado<ParteKit> hecho = co_await std::move(tarea);
    if (!hecho.ok()) {
        // A failed job has used the model too, so its cost is noted. No finished part exists to
        // name the model, so the one from the settings is used.
        apuntar_coste_diseno(*uso, ajustes.modelo, encargo.cuando, enchufes.respaldos);
        co_return lib::falla(hecho.error());
    }
    ParteKit parte = std::move(hecho).valor();

    // 11 and 12. The design data, and the model looking at its pieces.
    const disenos::Datos datos = disenos::datos_ultimo_diseno(disenos, parte.kit.json.nombre, ingles);
    avisar(peticion, {{"fase", "fotos"}});
    auto mirada = revisar(parte.kit, datos, b, ajustes, uso, enchufes, peticion);
    Revision revision = co_await std::move(mirada);
    // Only the kit is replaced; the model and the number of attempts on record stay those of the
    // first generation.
    if (revision.corregido) parte.kit = std::move(*revision.corregido);
    avisar(peticion, {{"fase", "revisado"}, {"revision", revision.texto}});

    // 13. The cost line.
    const double dolares = apuntar_coste_diseno(*uso, parte.modelo, encargo.cuando, enchufes.respaldos);

    // 14. The save; the kit it replaces goes to kit.anterior.
    Origen origen;
    // This is what ficha_efectiva starts from when the next request brings a change and no card.
    origen.ficha = std::string(lib::utf8::primeros(efectiva, 4000));
    origen.modelo = parte.modelo;
    origen.esfuerzo = ajustes.esfuerzo;
    origen.cuando = encargo.cuando;
    origen.dolares = dolares;
    origen.intentos = parte.intentos;
    origen.revision = revision.texto;
    avisar(peticion, {{"fase", "guardando"}});
    const Kit kit = parte.kit;
    auto guardar = lib::en_pool([disenos, kit, datos, origen] {
        return escribir_kit(disenos, kit, datos, origen, Anterior::Guardar);
    });
    auto escrito = co_await std::move(guardar);
    // By now the cost is noted, and OBS has not been touched, so a failed save changes nothing in
    // the scenes.
    if (!escrito.ok()) co_return lib::falla(textos::kNoGuardo + escrito.error());

    // 15. The receipt. A change says it was one: the streamer asked for a
    // change of the kit they had, not for a new one.
    Recibo recibo;
    recibo.accion = "estudio.disenar_a_medida";
    recibo.titulo = "Custom a medida de " + kit.json.nombre;
    recibo.antes = guardado ? textos::kAntesKit : textos::kAntesNada;
    const std::string porque(lib::utf8::primeros(kit.json.porque, 160));
    recibo.despues = (es_cambio ? "Cambio hecho sobre tus 7 piezas. " : "7 piezas diseñadas desde cero. ") + porque;
    // Starts from "not empty" because the loop below would leave an empty set as verified; after
    // that, one page that is not a regular file is enough to make it false.
    recibo.verificado = !escrito->empty();
    for (const auto& [pieza, ruta] : *escrito) recibo.verificado = recibo.verificado && archivo_normal(ruta);
    recibo.reversible = true;
    recibo.cuando = encargo.cuando;

    // 16. OBS, only now.
    avisar(peticion, {{"fase", "obs"}});
    // The receipt is passed by reference and completed there, so it must be awaited before the
    // receipt is returned.
    auto fin = final_en_obs(recibo, enchufes, encargo.cuando);
    co_await std::move(fin);
    // The closing event of a job that succeeded; one that fails returns earlier and does not send
    // it.
    avisar(peticion, {{"fase", "hecho"}, {"dolares", dolares}});
    co_return recibo;
}

}  // namespace estudio::a_medida
