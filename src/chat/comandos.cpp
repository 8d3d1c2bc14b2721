#include "chat/comandos.hpp"

#include <QCoroFuture>

#include "chat/decidir.hpp"
#include "chat/perfil.hpp"
#include "chat/deshacer.hpp"
#include "chat/ejecutar.hpp"
#include "chat/leer.hpp"
#include "chat/refrescar_disenos.hpp"
#include "estudio/disenos/tema.hpp"
#include "obs/canal.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "nube/config_ia.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace chat {

namespace {

std::shared_ptr<obs::EstadoObs> estado_de(const lib::Llamada& l) {
    return l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
}

QCoro::Task<lib::Respuesta> david_decidir(lib::Llamada l) {
    std::string mensaje = l.texto("mensaje");
    auto estado = estado_de(l);
    ContextoObs contexto = co_await contexto_para(estado, mensaje);
    contexto.con_ia = nube::config_ia().has_value();
    Eleccion eleccion = decidir(mensaje, contexto);
    // A start of the stream or a recording names the profile OBS has on.
    co_await con_perfil(&eleccion, estado);
    // «Deshaz lo último»: the card names the change and every difference its
    // click makes in OBS, or says there is nothing to undo.
    if (auto* plan = std::get_if<Plan>(&eleccion); plan && plan->accion == "obs.restaurar") {
        const auto archivo = plan->argumentos.find("archivo");
        if (archivo == plan->argumentos.end() || !archivo->second.is_string() ||
            lib::utf8::recortar(archivo->second.get<std::string>()).empty()) {
            auto ultimo = co_await ultimo_por_deshacer(std::move(estado));
            if (ultimo.ok()) plan->deshace = ultimo->en_json();
            else eleccion = Negativa{ultimo.error(), {}, std::move(plan->pasos)};
        }
    }
    co_return nlohmann::json(eleccion_en_json(eleccion));
}

QCoro::Task<lib::Respuesta> david_ejecutar(lib::Llamada l) {
    PeticionEjecucion p{l.texto("accion"), l.valor("argumentos"), l.texto_opcional("confirmacion")};
    auto e = co_await ejecutar(std::move(p), estado_de(l));
    co_return nlohmann::json(ejecucion_en_json(e));
}

// The front end's door to the made-to-measure job: the sheet as typed, the
// change and the language only when they say something.
QCoro::Task<lib::Respuesta> estudio_disenar_a_medida(lib::Llamada l) {
    nlohmann::json args = {{"ficha", l.texto("ficha")}};
    for (const char* nombre : {"cambio", "idioma"}) {
        auto v = l.texto_opcional(nombre);
        if (v && !lib::utf8::recortar(*v).empty()) args[nombre] = *v;
    }
    PeticionEjecucion p{"estudio.disenar_a_medida", std::move(args), std::string("si")};
    auto e = co_await ejecutar(std::move(p), estado_de(l));
    co_return nlohmann::json(ejecucion_en_json(e));
}

// The Diseños tab asks, after writing a theme's pages, what OBS really shows
// of them: read from OBS, never assumed from the files.
QCoro::Task<lib::Respuesta> estudio_disenos_en_obs(lib::Llamada l) {
    const std::string tema = l.texto("tema");
    // The id names a folder: only a theme this program has.
    if (tema != estudio::disenos::kIdKit && !estudio::disenos::tema_por_id(tema))
        co_return lib::rechazo("No tengo el tema «" + tema + "»");
    DisenosEnObs en_obs;
    bool conectado = false;
    if (auto estado = estado_de(l)) {
        auto conexion = co_await estado->conexion->tomar();
        if (conexion->has_value()) {
            conectado = true;
            auto canal = obs::canal_de(**conexion);
            const std::filesystem::path disenos = estudio::disenos::carpeta_disenos();
            en_obs = co_await disenos_en_obs(*canal, disenos, tema);
        }
    }
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["conectado"] = conectado;
    o["leido"] = en_obs.leido;
    o["navegador"] = en_obs.navegador;
    o["fuentes"] = en_obs.fuentes;
    co_return lib::en_orden(std::move(o));
}

QCoro::Task<lib::Respuesta> david_leer(lib::Llamada l) {
    auto i = co_await leer(l.texto("accion"), l.valor("argumentos"), estado_de(l));
    co_return nlohmann::json(informe_en_json(i));
}

QCoro::Task<lib::Respuesta> david_deshacer(lib::Llamada l) {
    const std::string archivo = l.texto("archivo");
    // «Deshacer solo esto» was the streamer's click on the question itself.
    if (l.booleano_opcional("soloEsto") == true) {
        auto solo = co_await deshacer_solo(archivo, l.texto_opcional("titulo"), estado_de(l));
        co_return nlohmann::json(deshecho_en_json(solo, archivo));
    }
    // Nothing changes until the streamer has seen what else goes back and
    // every difference it makes in OBS.
    if (l.booleano_opcional("confirmado") != true) {
        auto aviso = co_await aviso_antes_de_deshacer(archivo, estado_de(l), l.texto_opcional("confirmarAjeno"));
        if (aviso) co_return nlohmann::json(*aviso);
    }
    auto r = co_await deshacer(archivo, l.texto_opcional("titulo"), estado_de(l), l.texto_opcional("palabra"),
                               l.texto_opcional("confirmarAjeno"));
    co_return nlohmann::json(deshecho_en_json(r, archivo));
}

}  // namespace

// Contracts (none fails as a command: every outcome is a value):
//   david_decidir {mensaje} → the Eleccion: {tipo: "plan", accion, titulo,
//     agente, razon, argumentos, confirmacion, efecto, reversible,
//     ejecutable: false, pasos} or {tipo: "negativa", mensaje, enCambio:
//     [{accion, titulo, argumentos?}], pasos}; `argumentos` only on
//     «¿Querías decir «<OBS's name>»?», ready for david_ejecutar. An OBS that
//     cannot be read within 2 seconds, a refusal and a failed argument check
//     are all told inside the answer. Changes nothing in OBS.
// (the three below never fail as commands: every outcome is a value):
//   david_ejecutar {accion, argumentos, confirmacion?} → {tipo: "hecho",
//     recibo}, {tipo: "faltaPalabra", palabra: "terminar", aviso} or {tipo:
//     "fallo", motivo}. A confirmation that came, even empty, confirms a
//     click; the typed word is trimmed and compared without case. Only
//     "hecho" leaves a history line.
//   estudio_disenar_a_medida {ficha, cambio?, idioma?} → as david_ejecutar
//     for estudio.disenar_a_medida (a job of minutes): {tipo: "hecho",
//     recibo} or {tipo: "fallo", motivo}. Progress comes meanwhile as the
//     event david://diseno-a-medida.
//   estudio_disenos_en_obs {tema} → {conectado, leido, navegador, fuentes}:
//     whether OBS has the browser source and which browser sources show a
//     page of the theme's folder, read from OBS; a theme this program does
//     not have is refused before anything is read.
//   david_leer {accion, argumentos} → {tipo, …}: escenas {lista}, fuentes
//     {escena, fuentes}, salud {salud}, diagnostico {diagnostico}, respaldo
//     {resumen}, chequeo {chequeo}, estudio {seccion}, or fallo {motivo}.
//     Writes nothing but the snapshot of obs.respaldar.
//   david_deshacer {archivo, titulo?, palabra?, confirmado?, confirmarAjeno?,
//     soloEsto?}
//     → {tipo: "hecho", informe: {pasos, aplicados, fallidos, diferencias,
//     respaldoPrevio}, recibo}, {tipo: "faltaPalabra", palabra: "terminar",
//     aviso} when undoing a plan would remove something from OBS and the word
//     was not typed, {tipo: "confirmarAjeno", archivo, aviso} for a file
//     without david's tag that confirmarAjeno does not name, or {tipo:
//     "fallo", motivo}. A name that is not one of the program's own is
//     refused before anything is opened. Unless confirmado is true, a
//     snapshot that later changes followed, or whose restore would change in
//     OBS more than its change did, answers {tipo: "confirmar", aviso,
//     posteriores: [{titulo, antes, despues, cuando}], diferencias: [text]}
//     and changes nothing; with soloEsto: "<setting>: <now> → <then>" when
//     the change's own setting can go back alone, and tuyos: [text], the
//     differences that are not the change's own (the streamer's since),
//     when there are any: any of them stops the undo for this answer. soloEsto true puts back
//     that setting alone (chat::deshacer_solo) and answers as above. A
//     change an undo already took back is refused ({tipo: "fallo"}, naming
//     that undo).
//     The new receipt undoes the undo (its respaldo is the snapshot of the
//     present taken before the restore).
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    // The history marks what an undo already took back.
    obs::acciones::historial::fijar_marcar_deshechos(&deshechos);
    using L = lib::Lector;
    const std::vector<std::string> obs = {"EstadoObs"};
    tabla.agregar(lib::asincrono("david_decidir", {{"mensaje", L::Texto}}, &david_decidir, obs));
    tabla.agregar(lib::asincrono(
        "david_ejecutar", {{"accion", L::Texto}, {"argumentos", L::Objeto}, {"confirmacion", L::TextoOpcional}},
        &david_ejecutar, obs));
    tabla.agregar(lib::asincrono("estudio_disenar_a_medida",
                                 {{"ficha", L::Texto}, {"cambio", L::TextoOpcional}, {"idioma", L::TextoOpcional}},
                                 &estudio_disenar_a_medida, obs));
    tabla.agregar(lib::asincrono("david_leer", {{"accion", L::Texto}, {"argumentos", L::Objeto}}, &david_leer, obs));
    tabla.agregar(lib::asincrono("estudio_disenos_en_obs", {{"tema", L::Texto}}, &estudio_disenos_en_obs, obs));
    tabla.agregar(lib::asincrono("david_deshacer",
                                 {{"archivo", L::Texto},
                                  {"titulo", L::TextoOpcional},
                                  {"palabra", L::TextoOpcional},
                                  {"confirmado", L::BooleanoOpcional},
                                  {"confirmarAjeno", L::TextoOpcional},
                                  {"soloEsto", L::BooleanoOpcional}},
                                 &david_deshacer, obs));
}

}  // namespace chat
