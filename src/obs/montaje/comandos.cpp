#include "obs/montaje/comandos.hpp"

#include <QCoroFuture>

#include <chrono>

#include "estudio/disenos/escritura.hpp"
#include "lib/eventos.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/estado.hpp"
#include "obs/leer.hpp"
#include "obs/montaje/acciones_chat.hpp"
#include "obs/montaje/camaras.hpp"
#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "obs/respaldo/comandos.hpp"

namespace obs::montaje {

namespace {

using L = lib::Lector;
const std::vector<std::string> OBS = {"EstadoObs"};

std::optional<std::string> validar_datos(const nlohmann::json& v) {
    auto r = estudio::disenos::datos_de_json(v);
    if (!r) return r.error();
    return std::nullopt;
}

std::uint64_t ahora() {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// One whole set-up at a time: a second one (a double click) would write the
// same pages while the first does and put five more scenes in OBS. Commands
// run on the back end's thread only.
bool montando = false;

struct Montando {
    Montando() { montando = true; }
    ~Montando() { montando = false; }
    Montando(const Montando&) = delete;
    Montando& operator=(const Montando&) = delete;
};

}  // namespace

// estudio_montajes {} → [record], newest first; a missing folder is [].
lib::Respuesta estudio_montajes(const lib::Llamada&) {
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    if (auto carpeta = carpeta_montajes(); carpeta.ok())
        for (const auto& m : listar_montajes(*carpeta)) lista.push_back(montaje_en_json(m));
    return lib::en_orden(std::move(lista));
}

// estudio_montar {tema, datos} → the record; the seven pages are written
// first (they stay when OBS is not there), then the five scenes go in under
// the connection lock, with one progress event per scene.
QCoro::Task<lib::Respuesta> estudio_montar(lib::Llamada l) {
    if (montando) co_return lib::rechazo("Ya estoy montando el directo: espera a que termine");
    const Montando en_curso;
    const std::string tema = l.texto("tema");
    auto datos = estudio::disenos::datos_de_json(l.valor("datos"));
    if (!datos) co_return lib::rechazo(datos.error());
    auto escritura = lib::en_pool([tema, d = *datos] { return estudio::disenos::escribir_para_tema(tema, d); });
    auto rutas = co_await std::move(escritura);
    if (!rutas) co_return lib::rechazo(rutas.error());
    PlanMontaje plan = plan_directo(*rutas);
    auto carpeta = carpeta_montajes();
    if (!carpeta.ok()) co_return lib::rechazo(carpeta.error());

    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    AvisoMontaje aviso = [](const AvanceMontaje& a) {
        lib::emitir(EVENTO_AVANCE, {{"hechas", a.hechas}, {"total", a.total}, {"escena", a.escena}});
    };
    const std::uint64_t cuando = ahora();
    auto r = co_await montar(*canal, *carpeta, std::move(plan), cuando, std::move(aviso));
    canal.reset();
    if (!r.ok()) co_return lib::rechazo(mostrar_error_obs(r.error()));
    // The same history line as the chat's set-up, so the tab's montage is
    // listed with every other change and undone from there too.
    const auto elegido = estudio::disenos::tema_por_id(tema);
    (void)obs::acciones::historial::anotar_recibo(recibo_directo(*r, elegido ? elegido->nombre : tema, cuando));
    conexion.soltar();
    co_return lib::en_orden(montaje_en_json(*r));
}

// estudio_montaje_previsto {} → [{escena, faltan, vacia}] for the five scenes
// of a whole set-up on the OBS connected now: the kinds each lacks in words,
// and whether it would hold nothing (and so will not be made). Asked before
// the streamer mounts, so a scene that would be empty is said up front.
QCoro::Task<lib::Respuesta> estudio_montaje_previsto(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    nlohmann::json sin_version = nlohmann::json::object();
    sin_version["unversioned"] = false;
    Pedido leer_tipos = pedido("GetInputKindList", std::move(sin_version));
    auto tipos = co_await canal->una(std::move(leer_tipos));
    canal.reset();
    conexion.soltar();
    if (!tipos.ok()) co_return lib::rechazo(mostrar_error_obs(tipos.error()));
    std::vector<std::string> lista;
    if (const auto* k = leer::miembro(*tipos, "inputKinds"))
        for (const auto& t : *k)
            if (t.is_string()) lista.push_back(t.get<std::string>());
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& p : prever(plan_directo({}), lista)) {
        nlohmann::ordered_json e = nlohmann::ordered_json::object();
        e["escena"] = p.nombre;
        e["faltan"] = p.faltan;
        e["vacia"] = p.vacia;
        a.push_back(std::move(e));
    }
    co_return lib::en_orden(std::move(a));
}

// estudio_deshacer_montaje {archivo, confirmarAjeno?} → {quitadas, fallidas,
// conservadas, alAire?};
// the name is checked before anything else, the record read before the lock,
// renamed to "<archivo>.deshecho" after it when nothing failed.
QCoro::Task<lib::Respuesta> estudio_deshacer_montaje(lib::Llamada l) {
    const std::string archivo = l.texto("archivo");
    if (!es_nombre_de_montaje(archivo)) co_return lib::rechazo("Ese no es un montaje de david");
    auto carpeta = carpeta_montajes();
    if (!carpeta.ok()) co_return lib::rechazo("No se pudo leer el montaje: " + carpeta.error());
    const auto confirmado = l.texto_opcional("confirmarAjeno");
    auto lectura = lib::en_pool([ruta = *carpeta / archivo, confirmado] { return leer_montaje(ruta, confirmado); });
    auto leido = co_await std::move(lectura);
    if (!leido.ok() && leido.error().ajeno) co_return obs::respaldo::confirmar_ajeno(archivo, leido.error().texto);
    if (!leido.ok()) co_return lib::rechazo("No se pudo leer el montaje: " + leido.error().texto);

    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto r = co_await deshacer_montaje(*canal, std::move(leido).valor());
    canal.reset();
    conexion.soltar();
    if (!r.ok()) co_return lib::rechazo(mostrar_error_obs(r.error()));
    if (r->fallidas.empty()) (void)marcar_deshecho(*carpeta, archivo);
    co_return lib::en_orden(quitado_en_json(*r));
}

namespace {

// estudio_camaras {fuente}: the devices OBS offers for a camera source david
// made, as [{"nombre","id"}, …] in OBS's order. The name is checked before OBS
// is touched; the OBS connection lock is held from the listing to the answer.
QCoro::Task<lib::Respuesta> estudio_camaras(lib::Llamada l) {
    const std::string fuente = l.texto("fuente");
    if (auto negativa = camara_propia(fuente)) co_return lib::rechazo(*negativa);
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto lista = co_await camaras_de_fuente(fuente, *canal);
    canal.reset();
    conexion.soltar();
    if (!lista) co_return lib::rechazo(lista.error().mensaje);
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& c : *lista) a.push_back(escribir_camara(c));
    co_return lib::en_orden(std::move(a));
}

// estudio_elegir_camara {fuente, id}: sets the device (an id OBS offers,
// byte for byte), reads it back and answers {"nombre","id"} of the chosen one.
QCoro::Task<lib::Respuesta> estudio_elegir_camara(lib::Llamada l) {
    const std::string fuente = l.texto("fuente");
    const std::string id = l.texto("id");
    if (auto negativa = camara_propia(fuente)) co_return lib::rechazo(*negativa);
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto elegida = co_await elegir_camara(fuente, id, *canal);
    canal.reset();
    conexion.soltar();
    if (!elegida) co_return lib::rechazo(elegida.error().mensaje);
    co_return lib::en_orden(escribir_camara(*elegida));
}
}  // namespace

// Contracts:
//   estudio_montajes → [{version, cuando, kit, escenasCreadas, fuentesCreadas,
//     uuidEscenas, uuidFuentes, elementosCreados, omitidas, verificado,
//     archivo}], newest first.
//   estudio_montar {tema, datos} → that record, or a text; events
//     "david://montaje" {hechas, total, escena} while it runs.
//   estudio_montaje_previsto {} → [{escena, faltan, vacia}], or a text.
//   estudio_deshacer_montaje {archivo, confirmarAjeno?} → {quitadas,
//     fallidas, conservadas, alAire?}, or {tipo: "confirmarAjeno", archivo, aviso} for a record
//     without david's tag that confirmarAjeno does not name, or a text.
//   estudio_camaras {fuente} → [{nombre, id}], or a text.
//   estudio_elegir_camara {fuente, id} → {nombre, id}, or a text.
void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::sincrono("estudio_montajes", {}, &estudio_montajes));
    tabla.agregar(lib::asincrono("estudio_montar", {{"tema", L::Texto}, {"datos", L::Estructura, validar_datos}},
                                 &estudio_montar, OBS));
    tabla.agregar(lib::asincrono("estudio_montaje_previsto", {}, &estudio_montaje_previsto, OBS));
    tabla.agregar(lib::asincrono("estudio_deshacer_montaje",
                                 {{"archivo", L::Texto}, {"confirmarAjeno", L::TextoOpcional}},
                                 &estudio_deshacer_montaje, OBS));
    tabla.agregar(lib::asincrono("estudio_camaras", {{"fuente", L::Texto}}, &estudio_camaras, OBS));
    tabla.agregar(
        lib::asincrono("estudio_elegir_camara", {{"fuente", L::Texto}, {"id", L::Texto}}, &estudio_elegir_camara, OBS));
}

}  // namespace obs::montaje
