#include "obs/acciones/comandos.hpp"

#include <functional>

#include "json/variantes.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/acciones/clips.hpp"
#include "obs/acciones/ejecutar.hpp"
#include "obs/acciones/escenas.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/restauracion.hpp"
#include "obs/acciones/salida.hpp"
#include "obs/ajuste/recomendacion.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/comandos.hpp"
#include "obs/turnos.hpp"

namespace obs::acciones {

namespace {

using L = lib::Lector;
const std::vector<std::string> OBS = {"EstadoObs"};

struct Contexto {
    std::filesystem::path carpeta;  // the backups folder (empty for handlers that take no snapshot)
    std::uint64_t cuando = 0;       // taken once the lock is held
};

using Manejador = std::function<QCoro::Task<ResultadoRecibo>(Canal&, Contexto)>;

// Runs one action command: takes the connection lock, answers "david no está
// conectado a OBS todavía" without a connection, runs the handler holding the
// lock, releases it, and on success appends the history line and answers the
// receipt; on failure answers the handler's text and writes nothing.
QCoro::Task<lib::Respuesta> en_marco(const lib::Llamada& llamada, bool con_carpeta, Manejador manejador) {
    auto estado = llamada.estados ? llamada.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    Contexto ctx;
    if (con_carpeta) {
        // A data folder that is refused cannot take the snapshot: nothing is touched.
        auto carpeta = obs::respaldo::carpeta_respaldos();
        if (!carpeta.ok())
            co_return lib::rechazo("No se pudo guardar el respaldo, así que no se toca nada: " + carpeta.error());
        ctx.carpeta = *carpeta;
    }
    ctx.cuando = obs::respaldo::ahora_unix();
    auto canal = canal_de(**conexion);
    auto r = co_await manejador(*canal, ctx);
    canal.reset();
    conexion.soltar();
    if (!r.ok()) co_return lib::rechazo(r.error().mensaje);
    co_return nlohmann::json(recibo_en_json(historial::anotar_recibo(std::move(r).valor())));
}

bool confirmado(const lib::Llamada& l) { return l.booleano_opcional("confirmado").value_or(false); }

// Each body copies its arguments into the handler's call before the frame
// suspends; the handler owns them from there.

QCoro::Task<lib::Respuesta> obs_cambiar_escena(lib::Llamada l) {
    std::string escena = l.texto("escena");
    Manejador cuerpo = [escena](Canal& c, Contexto x) {
        return cambiar_escena(c, x.carpeta, escena, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_ver_fuente(lib::Llamada l) {
    auto escena = l.texto_opcional("escena");
    std::string fuente = l.texto("fuente");
    bool visible = l.booleano("visible");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return ver_fuente(c, x.carpeta, escena, fuente, visible, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_mover_fuente(lib::Llamada l) {
    auto escena = l.texto_opcional("escena");
    std::string fuente = l.texto("fuente");
    double px = l.numero("x"), py = l.numero("y");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return mover_fuente(c, x.carpeta, escena, fuente, px, py, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_borrar_fuente(lib::Llamada l) {
    auto escena = l.texto_opcional("escena");
    std::string fuente = l.texto("fuente");
    bool si = confirmado(l);
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return borrar_fuente(c, x.carpeta, escena, fuente, si, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_borrar_escena(lib::Llamada l) {
    std::string escena = l.texto("escena");
    bool si = confirmado(l);
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return borrar_escena(c, x.carpeta, escena, si, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_cambiar_salida(lib::Llamada l) {
    auto ancho = l.u64("ancho"), alto = l.u64("alto"), fps = l.u64("fps");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return cambiar_salida(c, x.carpeta, ancho, alto, fps, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_cambiar_bitrate(lib::Llamada l) {
    auto kbps = l.u64("kbps");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return cambiar_bitrate(c, x.carpeta, kbps, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_iniciar_emision(lib::Llamada l) {
    Manejador cuerpo = [](Canal& c, Contexto x) { return iniciar_emision(c, x.cuando); };
    co_return co_await en_marco(l, false, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_detener_emision(lib::Llamada l) {
    auto palabra = l.texto_opcional("confirmacion");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return detener_emision(c, palabra, x.cuando);
    };
    co_return co_await en_marco(l, false, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_iniciar_grabacion(lib::Llamada l) {
    Manejador cuerpo = [](Canal& c, Contexto x) { return iniciar_grabacion(c, x.cuando); };
    co_return co_await en_marco(l, false, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_detener_grabacion(lib::Llamada l) {
    Manejador cuerpo = [](Canal& c, Contexto x) { return detener_grabacion(c, x.cuando); };
    co_return co_await en_marco(l, false, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_camara_virtual(lib::Llamada l) {
    bool encender = l.booleano("encender");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return camara_virtual(c, encender, x.cuando);
    };
    co_return co_await en_marco(l, false, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_ajustar_volumen(lib::Llamada l) {
    std::string fuente = l.texto("fuente");
    double db = l.numero("db");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return ajustar_volumen(c, x.carpeta, fuente, db, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> obs_silenciar_fuente(lib::Llamada l) {
    std::string fuente = l.texto("fuente");
    bool silenciar = l.booleano("silenciar");
    Manejador cuerpo = [=](Canal& c, Contexto x) {
        return silenciar_fuente(c, x.carpeta, fuente, silenciar, x.cuando);
    };
    co_return co_await en_marco(l, true, std::move(cuerpo));
}

// The audio panel's commands hold the lock until they answer and write no
// history: they are the panel's own faders, not catalogue actions.
using CuerpoAudio = std::function<QCoro::Task<ResultadoObs<nlohmann::ordered_json>>(Canal&)>;

QCoro::Task<lib::Respuesta> con_conexion(const lib::Llamada& l, CuerpoAudio cuerpo) {
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto r = co_await cuerpo(*canal);
    if (!r.ok()) co_return lib::rechazo(r.error().mensaje);
    co_return nlohmann::json(std::move(r).valor());
}

QCoro::Task<lib::Respuesta> audio_volumen(lib::Llamada l) {
    std::string entrada = l.texto("entrada");
    double db = l.numero("db");
    CuerpoAudio cuerpo = [=](Canal& c) { return volumen_de_entrada(c, entrada, db); };
    co_return co_await con_conexion(l, std::move(cuerpo));
}

QCoro::Task<lib::Respuesta> audio_listar(lib::Llamada l) {
    CuerpoAudio cuerpo = [](Canal& c) { return listar_audio(c); };
    co_return co_await con_conexion(l, std::move(cuerpo));
}

// A clip waits up to a minute for OBS's word and a minute more for the file:
// it holds the connection only for each request, so that a scene change
// meanwhile is not held behind it.
QCoro::Task<lib::Respuesta> obs_guardar_clip(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    const std::uint64_t cuando = obs::respaldo::ahora_unix();
    auto canal = co_await canal_por_turnos(estado->conexion);
    if (!canal) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto r = co_await clips::guardar_clip(*canal, cuando);
    if (!r.ok()) co_return lib::rechazo(r.error().mensaje);
    co_return nlohmann::json(recibo_en_json(historial::anotar_recibo(std::move(r).valor())));
}

QCoro::Task<lib::Respuesta> obs_activar_clips(lib::Llamada l) {
    Manejador cuerpo = [](Canal& c, Contexto x) { return clips::activar_clips(c, x.cuando); };
    co_return co_await en_marco(l, false, std::move(cuerpo));
}

// The chain's receipt file is its record: no snapshot, no history line.
QCoro::Task<ResultadoObs<nlohmann::ordered_json>> preparar_con_recibo(Canal& canal, std::optional<std::string> entrada,
                                                                      audio::PerfilMicro perfil, bool apilar) {
    auto carpeta = audio::carpeta_audio();
    if (!carpeta.ok()) co_return error_obs(TipoErrorObs::Protocolo, carpeta.error());
    auto r = co_await audio::preparar_micro(canal, std::move(entrada), perfil, *carpeta, obs::respaldo::ahora_unix(),
                                            apilar);
    if (!r.ok()) co_return lib::falla(r.error());
    co_return audio::cadena_en_json(*r);
}

QCoro::Task<lib::Respuesta> audio_preparar_micro(lib::Llamada l) {
    auto entrada = l.texto_opcional("entrada");
    audio::PerfilMicro perfil = audio::PerfilMicro::Equilibrado;
    const std::string palabra = l.args.at("perfil").get<std::string>();
    for (const auto& [valor, texto] : audio::variantes_json(perfil))
        if (texto == palabra) perfil = valor;
    const bool apilar = l.booleano_opcional("apilar").value_or(false);
    CuerpoAudio cuerpo = [=](Canal& c) { return preparar_con_recibo(c, entrada, perfil, apilar); };
    co_return co_await con_conexion(l, std::move(cuerpo));
}

lib::Respuesta audio_cadenas(const lib::Llamada&) {
    auto carpeta = audio::carpeta_audio();
    if (!carpeta.ok()) return lib::rechazo(carpeta.error());
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& c : audio::leer_cadenas(*carpeta)) lista.push_back(audio::cadena_en_json(c));
    return nlohmann::json(lista);
}

// The receipt is read before the lock; the filters go and the file is
// renamed while it is held. Only a chain removed whole stops being listed.
QCoro::Task<lib::Respuesta> audio_quitar_cadena(lib::Llamada l) {
    const std::string archivo = l.texto("archivo");
    if (!audio::es_nombre_de_cadena(archivo)) co_return lib::rechazo("Esa no es una cadena de david");
    auto carpeta = audio::carpeta_audio();
    if (!carpeta.ok()) co_return lib::rechazo("No se pudo leer: " + carpeta.error());
    auto cadena = audio::leer_cadena(*carpeta / archivo, l.texto_opcional("confirmarAjeno"));
    if (!cadena.ok() && cadena.error().ajeno) co_return respaldo::confirmar_ajeno(archivo, cadena.error().texto);
    if (!cadena.ok()) co_return lib::rechazo("No se pudo leer: " + cadena.error().texto);
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto fallos = co_await audio::quitar_cadena(*canal, std::move(cadena).valor());
    if (fallos.empty()) (void)audio::marcar_quitada(*carpeta, archivo);
    co_return nlohmann::json(fallos);
}

// The recommendation's arguments; the words were checked by the table.
struct PedidoAjuste {
    ajuste::Plataforma plataforma;
    ajuste::Prioridad prioridad;
    double subida;
};

PedidoAjuste pedido_ajuste(const lib::Llamada& l) {
    return {*ajuste::plataforma_de(l.args.at("plataforma").get<std::string>()),
            *ajuste::prioridad_de(l.args.at("prioridad").get<std::string>()), l.numero("subidaMbps")};
}

QCoro::Task<lib::Respuesta> obs_recomendar(lib::Llamada l) {
    auto p = pedido_ajuste(l);
    CuerpoAudio cuerpo = [p](Canal& c) -> QCoro::Task<ResultadoObs<nlohmann::ordered_json>> {
        auto r = co_await ajuste::recomendar(c, p.plataforma, p.prioridad, p.subida);
        if (!r.ok()) co_return lib::falla(r.error());
        co_return ajuste::recomendacion_en_json(*r);
    };
    co_return co_await con_conexion(l, std::move(cuerpo));
}

// Output size first, then the bitrate, all under one hold of the connection
// lock and with the history written before it is released, so no other OBS
// command lands between the two changes. A refused output change stops
// everything; a refused bitrate is reported while the new size stays.
QCoro::Task<lib::Respuesta> obs_aplicar_recomendacion(lib::Llamada l) {
    auto p = pedido_ajuste(l);
    auto estado = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    if (!estado) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::rechazo(std::string(textos::NO_CONECTADO));
    auto canal = canal_de(**conexion);
    auto rec = co_await ajuste::recomendar(*canal, p.plataforma, p.prioridad, p.subida);
    if (!rec.ok()) co_return lib::rechazo(rec.error().mensaje);
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok())
        co_return lib::rechazo("No se pudo guardar el respaldo, así que no se toca nada: " + carpeta.error());
    const auto cuando = obs::respaldo::ahora_unix();
    auto salida = co_await cambiar_salida(*canal, *carpeta, rec->ancho, rec->alto, rec->fps, cuando);
    if (!salida.ok()) co_return lib::rechazo(salida.error().mensaje);
    std::vector<Recibo> recibos{std::move(salida).valor()};
    std::vector<std::string> avisos;
    auto bitrate = co_await cambiar_bitrate(*canal, *carpeta, rec->kbps, cuando + 1);
    if (bitrate.ok())
        recibos.push_back(std::move(bitrate).valor());
    else
        avisos.push_back(bitrate.error().mensaje);
    // The history never decides the answer.
    for (const auto& r : recibos) (void)historial::anotar(*carpeta, r);
    canal.reset();
    conexion.soltar();
    nlohmann::ordered_json respuesta;
    respuesta["recibos"] = nlohmann::ordered_json::array();
    for (const auto& r : recibos) respuesta["recibos"].push_back(recibo_en_json(r));
    respuesta["avisos"] = avisos;
    co_return nlohmann::json(respuesta);
}

lib::Respuesta catalogo_acciones(const lib::Llamada&) { return nlohmann::json(catalogo::catalogo_en_json()); }

// A data folder that is not the user's alone is not read: saying why beats
// an empty history.
lib::Respuesta historial_listar(const lib::Llamada& l) {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) return lib::rechazo(carpeta.error());
    return nlohmann::json(historial::listar(*carpeta, l.texto_opcional("agente")));
}

lib::Respuesta historial_ultimos(const lib::Llamada&) {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) return lib::rechazo(carpeta.error());
    return nlohmann::json(historial::ultimos(*carpeta));
}

}  // namespace

// Contracts:
//   catalogo_acciones → the 38 rows [{id, agente, titulo, descripcion,
//     ejemplos, argumentos: [{nombre, tipo, requerido, descripcion, rango}],
//     efecto, confirmacion, reversible, comando, exigeJuegoCerrado}].
//   historial_listar {agente?} → [entry], newest first, at most 500;
//   historial_ultimos → {agente: newest entry}, agents in byte order.
//   The fourteen obs_* actions → the receipt {accion, titulo, antes, despues,
//     verificado, respaldo, reversible, cuando}, or a text: the argument
//     error, "david no está conectado a OBS todavía", or the handler's
//     refusal unchanged. Only a receipt leaves a history line.
//   audio_volumen {entrada, db} → {entrada, antesDb, despuesDb, verificado};
//   audio_listar → [{nombre, tipo, volumenDb, silenciada, filtros}].
//   obs_guardar_clip, obs_activar_clips → a receipt, as the actions above.
//   audio_preparar_micro {entrada?, perfil: limpio|equilibrado|radio,
//     apilar?} → {entrada, perfil, filtrosCreados, omitidos, verificado,
//     archivo}; its receipt file is the record (no history line). A filter
//     of the user's own of a kind the chain puts on is refused with a text
//     ending "confírmalo y david lo hace." unless apilar is true.
//   audio_cadenas → [that record], newest first; audio_quitar_cadena
//     {archivo, confirmarAjeno?} → [failure text], empty when every filter
//     was removed, or {tipo: "confirmarAjeno", archivo, aviso} for a receipt
//     without david's tag that confirmarAjeno does not name.
//   obs_recomendar {plataforma, subidaMbps, prioridad} → {ancho, alto, fps,
//     kbps, porque}; changes nothing.
//   obs_aplicar_recomendacion {…, confirmado} → {recibos, avisos}: the
//     output change's receipt, then the bitrate's (or its refusal in avisos),
//     one history line per receipt.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<EstadoObs>();
    // A restore from the snapshot list leaves its receipt in the history,
    // which also names the snapshot of the present taken before it.
    obs::respaldo::fijar_anotar_restauracion(
        [](std::string titulo, std::string archivo, const obs::respaldo::ResultadoRestauracion& r) {
            // A refused data folder is one more failed append: dropped.
            if (auto carpeta = obs::respaldo::carpeta_respaldos(); carpeta.ok())
                (void)historial::anotar(*carpeta, recibo_restauracion(std::move(titulo), r, obs::respaldo::ahora_unix()),
                                        std::move(archivo));
        });
    tabla.agregar(lib::sincrono("catalogo_acciones", {}, &catalogo_acciones));
    tabla.agregar(lib::sincrono("historial_listar", {{"agente", L::TextoOpcional}}, &historial_listar));
    tabla.agregar(lib::sincrono("historial_ultimos", {}, &historial_ultimos));
    tabla.agregar(lib::asincrono("obs_cambiar_escena", {{"escena", L::Texto}}, &obs_cambiar_escena, OBS));
    tabla.agregar(lib::asincrono("obs_ver_fuente",
                                 {{"escena", L::TextoOpcional}, {"fuente", L::Texto}, {"visible", L::Booleano}},
                                 &obs_ver_fuente, OBS));
    tabla.agregar(lib::asincrono(
        "obs_mover_fuente",
        {{"escena", L::TextoOpcional}, {"fuente", L::Texto}, {"x", L::Numero}, {"y", L::Numero}}, &obs_mover_fuente,
        OBS));
    tabla.agregar(lib::asincrono(
        "obs_borrar_fuente",
        {{"escena", L::TextoOpcional}, {"fuente", L::Texto}, {"confirmado", L::BooleanoOpcional}},
        &obs_borrar_fuente, OBS));
    tabla.agregar(lib::asincrono("obs_borrar_escena", {{"escena", L::Texto}, {"confirmado", L::BooleanoOpcional}},
                                 &obs_borrar_escena, OBS));
    tabla.agregar(lib::asincrono(
        "obs_cambiar_salida",
        {{"ancho", L::U64}, {"alto", L::U64}, {"fps", L::U64}, {"confirmado", L::BooleanoOpcional}},
        &obs_cambiar_salida, OBS));
    tabla.agregar(lib::asincrono("obs_cambiar_bitrate", {{"kbps", L::U64}, {"confirmado", L::BooleanoOpcional}},
                                 &obs_cambiar_bitrate, OBS));
    tabla.agregar(lib::asincrono("obs_iniciar_emision", {}, &obs_iniciar_emision, OBS));
    tabla.agregar(lib::asincrono("obs_detener_emision", {{"confirmacion", L::TextoOpcional}}, &obs_detener_emision,
                                 OBS));
    tabla.agregar(lib::asincrono("obs_iniciar_grabacion", {}, &obs_iniciar_grabacion, OBS));
    tabla.agregar(lib::asincrono("obs_detener_grabacion", {}, &obs_detener_grabacion, OBS));
    tabla.agregar(lib::asincrono("obs_camara_virtual", {{"encender", L::Booleano}}, &obs_camara_virtual, OBS));
    tabla.agregar(lib::asincrono("obs_ajustar_volumen", {{"fuente", L::Texto}, {"db", L::Numero}},
                                 &obs_ajustar_volumen, OBS));
    tabla.agregar(lib::asincrono("obs_silenciar_fuente", {{"fuente", L::Texto}, {"silenciar", L::Booleano}},
                                 &obs_silenciar_fuente, OBS));
    tabla.agregar(lib::asincrono("audio_volumen", {{"entrada", L::Texto}, {"db", L::Numero}}, &audio_volumen, OBS));
    tabla.agregar(lib::asincrono("audio_listar", {}, &audio_listar, OBS));
    tabla.agregar(lib::asincrono("obs_guardar_clip", {}, &obs_guardar_clip, OBS));
    tabla.agregar(lib::asincrono("obs_activar_clips", {}, &obs_activar_clips, OBS));
    const lib::Argumento perfil{"perfil", L::Estructura, lib::enumeracion(json::textos_de_variantes<audio::PerfilMicro>())};
    tabla.agregar(lib::asincrono("audio_preparar_micro", {{"entrada", L::TextoOpcional}, perfil, {"apilar", L::BooleanoOpcional}},
                                 &audio_preparar_micro, OBS));
    tabla.agregar(lib::sincrono("audio_cadenas", {}, &audio_cadenas));
    tabla.agregar(lib::asincrono("audio_quitar_cadena", {{"archivo", L::Texto}, {"confirmarAjeno", L::TextoOpcional}},
                                 &audio_quitar_cadena, OBS));
    const lib::Argumento plataforma{"plataforma", L::Estructura, lib::enumeracion({"twitch", "youtube", "kick"})};
    const lib::Argumento prioridad{"prioridad", L::Estructura, lib::enumeracion({"fluidez", "nitidez"})};
    tabla.agregar(lib::asincrono("obs_recomendar", {plataforma, {"subidaMbps", L::Numero}, prioridad},
                                 &obs_recomendar, OBS));
    tabla.agregar(lib::asincrono("obs_aplicar_recomendacion",
                                 {plataforma, {"subidaMbps", L::Numero}, prioridad, {"confirmado", L::Booleano}},
                                 &obs_aplicar_recomendacion, OBS));
}

}  // namespace obs::acciones
