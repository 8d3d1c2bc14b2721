/*
 * Answers the read-only requests. leer() passes a request through the catalogue check and turns
 * away rows whose effect is not reading; the program search and the studio sections are then
 * answered without OBS, and the remaining reads take the connection lock and go to leer_obs().
 * Errors reported along the way come back as an informe::Fallo with a text for the streamer, so
 * they travel in the same type as the answers. informe_en_json() writes that type as one tagged
 * object.
 */
#include "chat/leer.hpp"

#include <QCoroFuture>

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "chat/ejecutar.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "winget/buscados.hpp"
#include "winget/winget.hpp"

namespace chat {

namespace cat = obs::acciones::catalogo;

// ---- Studio sections ---------------------------------------------------------------

namespace {

// The section ids themselves, without accents. seccion_de() takes the first one found in this
// order, so a text naming both "obs" and "audio" gives "obs".
constexpr std::array<std::string_view, 7> SECCIONES = {"disenos",      "obs",      "alertas",    "audio",
                                                       "dispositivos", "telegram", "marketplace"};

// Words that lead to a section without being its id. Groups with fewer than four words are padded
// with empty strings.
struct Grupo {
    std::array<std::string_view, 4> claves;
    std::string_view seccion;
};

// Tried in this order: the design group before the marketplace group, so
// "tienda de plantillas" is a design.
constexpr std::array<Grupo, 5> GRUPOS = {{
    {{"diseñ", "plantilla", "overlay", "tema"}, "disenos"},
    {{"alerta", "", "", ""}, "alertas"},
    {{"micro", "sonido", "voicemeeter", "goxlr"}, "audio"},
    {{"deck", "luz", "elgato", ""}, "dispositivos"},
    {{"tienda", "market", "", ""}, "marketplace"},
}};

}  // namespace

// A section already found wins over the keywords. The text is compared byte by byte, so it has to
// arrive in lower case, as the keywords are written.
std::optional<std::string> seccion_estudio(std::optional<std::string> encontrada, std::string_view texto) {
    if (encontrada) return encontrada;
    for (const auto& g : GRUPOS)
        for (auto clave : g.claves)
            if (!clave.empty() && texto.find(clave) != std::string_view::npos) return std::string(g.seccion);
    return std::nullopt;
}

std::optional<std::string> seccion_de(std::string_view seccion) {
    // Trimmed and lowered as code points before matching. "Stream Deck" becomes "stream deck",
    // which holds no section id, and then the keyword "deck" gives "dispositivos". "Diseños"
    // likewise misses "disenos" because of its ñ and is caught by "diseñ".
    const std::string texto =
        lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(lib::utf8::recortar(seccion))));
    std::optional<std::string> encontrada;
    for (auto s : SECCIONES) {
        if (texto.find(s) != std::string::npos) {
            encontrada = std::string(s);
            break;
        }
    }
    return seccion_estudio(std::move(encontrada), texto);
}

// ---- JSON --------------------------------------------------------------------------------

namespace {

template <class... F>
struct Visitas : F... {
    using F::operator()...;
};
template <class... F>
Visitas(F...) -> Visitas<F...>;

}  // namespace

nlohmann::ordered_json informe_en_json(const Informe& inf) {
    using OJ = nlohmann::ordered_json;
    // Each lambda fills this one object, writing "tipo" first so that it leads the output; a
    // reader picks the remaining members by it.
    OJ o = OJ::object();
    std::visit(Visitas{
                   [&](const informe::Escenas& e) {
                       o["tipo"] = "escenas";
                       o["lista"] = obs::lectura::escribir_escenas(e.lista);
                   },
                   [&](const informe::Fuentes& f) {
                       o["tipo"] = "fuentes";
                       o["escena"] = f.escena;
                       o["fuentes"] = obs::lectura::escribir_fuentes(f.fuentes);
                   },
                   [&](const informe::Salud& s) {
                       o["tipo"] = "salud";
                       o["salud"] = obs::lectura::escribir_salud(s.salud);
                   },
                   [&](const informe::Diagnostico& d) {
                       o["tipo"] = "diagnostico";
                       o["diagnostico"] = obs::chequeo::escribir_diagnostico(d.diagnostico);
                   },
                   [&](const informe::Respaldo& r) {
                       o["tipo"] = "respaldo";
                       o["resumen"] = obs::respaldo::resumen_en_json(r.resumen);
                   },
                   [&](const informe::Chequeo& c) {
                       o["tipo"] = "chequeo";
                       o["chequeo"] = obs::chequeo::escribir_chequeo(c.chequeo);
                   },
                   [&](const informe::Estudio& e) {
                       o["tipo"] = "estudio";
                       o["seccion"] = e.seccion;
                   },
                   [&](const informe::Programas& p) {
                       o["tipo"] = "programas";
                       o["consulta"] = p.consulta;
                       // Starts as an array so that a list without rows is written as [].
                       OJ filas = OJ::array();
                       for (const auto& f : p.encontrados)
                           filas.push_back(
                               {{"nombre", f.nombre}, {"id", f.id}, {"version", f.version}, {"origen", f.origen}});
                       o["encontrados"] = std::move(filas);
                   },
                   [&](const informe::Fallo& f) {
                       o["tipo"] = "fallo";
                       o["motivo"] = f.motivo;
                   },
               },
               inf);
    return o;
}

// ---- The reads -----------------------------------------------------------------------------

namespace {

Informe fallo(std::string motivo) { return informe::Fallo{std::move(motivo)}; }

// The reads that need OBS, on the connection the caller holds.
QCoro::Task<Informe> leer_obs(std::string id, std::string escena, obs::ClienteObs& cliente) {
    // One reading serves both answers: the diagnosis is worked out from the same figures, without
    // asking OBS again.
    if (id == "obs.ver_salud" || id == "obs.diagnosticar") {
        auto s = co_await obs::lectura::salud(cliente);
        if (!s.ok()) co_return fallo(s.error().mensaje);
        if (id == "obs.ver_salud") co_return informe::Salud{*s};
        co_return informe::Diagnostico{obs::chequeo::diagnosticar(*s)};
    }
    if (id == "obs.listar_escenas") {
        auto e = co_await obs::lectura::escenas(cliente);
        if (!e.ok()) co_return fallo(e.error().mensaje);
        co_return informe::Escenas{std::move(e).valor()};
    }
    if (id == "obs.listar_fuentes") {
        // The name exactly as given: no loose matching, no default scene.
        auto f = co_await obs::lectura::fuentes_de_escena(cliente, escena);
        if (!f.ok()) co_return fallo(f.error().mensaje);
        // The name is moved out only here, after the read that uses it has finished.
        co_return informe::Fuentes{std::move(escena), std::move(f).valor()};
    }
    if (id == "obs.chequeo_previo") {
        auto m = co_await obs::chequeo::medir(cliente);
        if (!m.ok()) co_return fallo(m.error().mensaje);
        co_return informe::Chequeo{obs::chequeo::informe(*m)};
    }
    if (id == "obs.respaldar") {
        // Taken before the capture begins, so the time handed to it does not depend on how long
        // OBS takes to answer.
        const std::uint64_t cuando = obs::respaldo::ahora_unix();
        auto captura = co_await obs::respaldo::capturar(cliente, cuando);
        if (!captura.ok()) co_return fallo(captura.error().mensaje);
        auto carpeta = obs::respaldo::carpeta_respaldos();
        if (!carpeta.ok()) co_return fallo("No se pudo guardar el respaldo: " + carpeta.error());
        // The pool task reads this snapshot by reference. That holds because it lives in the
        // coroutine's frame and the write is awaited before going on; it must not be moved from or
        // changed until then. The path is copied into the task.
        const obs::respaldo::Instantanea instantanea = std::move(captura).valor();
        const std::filesystem::path ruta = *carpeta;
        // Written while the lock is held, off the back-end thread.
        auto escritura = lib::en_pool([&instantanea, ruta] { return obs::respaldo::guardar(instantanea, ruta); });
        auto escrito = co_await std::move(escritura);
        if (!escrito.ok()) co_return fallo("No se pudo guardar el respaldo: " + escrito.error());
        // The name comes from the path that guardar() returned, not from the folder chosen above.
        co_return informe::Respaldo{obs::respaldo::resumir(obs::respaldo::nombre_de(*escrito), instantanea)};
    }
    // Reached when the catalogue marks a row as a read but no branch above handles its id; a new
    // read of OBS needs a branch here as well.
    co_return fallo("«" + id + "» no es una lectura que yo sepa hacer.");
}

}  // namespace

// The parameters are taken by value so that they live in the coroutine's frame and outlast the
// caller's own copies across the waits.
QCoro::Task<Informe> leer(std::string accion, nlohmann::json argumentos, std::shared_ptr<obs::EstadoObs> estado) {
    cat::Propuesta propuesta;
    propuesta.accion = accion;
    propuesta.resto = {{"motor", "interfaz"}};
    // Arguments that are not a JSON object count as none given, and the catalogue check decides
    // whether the action can do without them.
    if (argumentos.is_object())
        for (auto it = argumentos.begin(); it != argumentos.end(); ++it) propuesta.argumentos.emplace(it.key(), it.value());
    auto validada = cat::validar_argumentos(std::move(propuesta));
    if (const auto* error = std::get_if<cat::ErrorCatalogo>(&validada)) co_return fallo(cat::mostrar_error(*error));
    // Both references depend on validada, so it has to stay untouched until the last use of v and
    // fila.
    const auto& v = std::get<cat::AccionValidada>(validada);
    const cat::AccionCatalogo& fila = *v.accion;
    // This check comes before the branches below, so an action that changes something is refused
    // before winget or OBS is contacted.
    if (fila.efecto != cat::EfectoAccion::lee)
        co_return fallo("«" + std::string(fila.titulo) + "» cambia cosas: eso va con su botón, no se hace sólo mirando.");

    if (fila.id == "sistema.buscar_programa") {
        // winget runs as a child process: off the back-end thread, and
        // without OBS's lock.
        std::string consulta = argumentos.is_object() && argumentos.contains("programa") &&
                                       argumentos["programa"].is_string()
                                   ? argumentos["programa"].get<std::string>()
                                   : std::string();
        // The query is copied into the task because it is needed again afterwards, for the failure
        // text and the answer.
        auto busqueda = lib::en_pool([consulta] { return winget::buscar(consulta); });
        auto r = co_await std::move(busqueda);
        if (!r) co_return fallo(r.error());
        if (r->empty()) co_return fallo("No encontré «" + consulta + "» en winget.");
        informe::Programas programas{consulta, {}};
        std::vector<std::string> ids;
        for (auto& p : *r) {
            // The id is copied before the next line moves it away; swapping the two would record
            // emptied ids.
            ids.push_back(p.id);
            programas.encontrados.push_back({std::move(p.nombre), std::move(p.id), std::move(p.version), std::move(p.origen)});
        }
        // Runs only after a search with results, and covers the whole result, including rows past
        // the five that the text form shows.
        winget::anotar_buscados(ids);
        co_return programas;
    }
    // Answered before the lock is requested, so a section can be opened while OBS is closed or
    // busy.
    if (fila.id == "estudio.abrir") {
        auto seccion = seccion_de(argumento_texto(v.argumentos, "seccion"));
        if (!seccion)
            co_return fallo(
                "No sé a qué parte del estudio llevarte. Prueba: diseños, alertas, audio, Stream Deck o marketplace.");
        co_return informe::Estudio{std::move(*seccion)};
    }

    // A missing state and a lock that holds no connection get the same text, since the streamer
    // has to do the same in both cases.
    if (!estado) co_return fallo(std::string(textos::SIN_OBS));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo(std::string(textos::SIN_OBS));
    // The lock guard stays alive in this frame until leer_obs() finishes, which keeps the client
    // reference valid and other users of the connection waiting. The first * reaches the optional
    // inside the guard, the second the client; has_value() was checked above.
    co_return co_await leer_obs(std::string(fila.id), argumento_texto(v.argumentos, "escena"), **conexion);
}

}  // namespace chat
