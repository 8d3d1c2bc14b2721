/*
 * Puts the alerts and autoclip commands into the command table and turns each call into work on
 * shared states. registrar installs those states and fills in the functions that launch the chat
 * and follower readers. A handler fetches its states from the call, hands them to the function
 * that does the work, and maps the result to JSON or to a refusal with the error text. Handlers
 * keep nothing between calls: whatever is running lives in the states, so registrar has to run
 * before a command is called.
 */
#include "obs/mod/comandos.hpp"

#include "lib/idioma.hpp"
#include "obs/estado.hpp"
#include "obs/mod/alertas.hpp"
#include "obs/mod/autoclip.hpp"
#include "obs/mod/externa.hpp"
#include "obs/mod/productores.hpp"

namespace obs::mod {

namespace {

// Null when the call carries no states, so callers test the pointer before using it. Holding a
// shared pointer also keeps the state alive while a handler is suspended.
std::shared_ptr<EstadoObs> obs_de(const lib::Llamada& l) { return l.estados ? l.estados->de<EstadoObs>() : nullptr; }
std::shared_ptr<EstadoAlertas> alertas_de(const lib::Llamada& l) {
    return l.estados ? l.estados->de<EstadoAlertas>() : nullptr;
}

lib::Respuesta sin_obs() { return lib::rechazo(std::string(textos::NO_CONECTADO)); }

}  // namespace

QCoro::Task<lib::Respuesta> alertas_encender(lib::Llamada llamada) {
    auto obs = obs_de(llamada);
    auto estado = alertas_de(llamada);
    // encender takes both states, so with either one missing nothing is started.
    if (!obs || !estado) co_return lib::rechazo(std::string(SIN_OBS_PREVIO));
    // Awaited calls start in statements of their own (GCC 12 and temporaries).
    auto encendiendo = encender(obs, estado, llamada.texto("canal"));
    auto r = co_await std::move(encendiendo);
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(*r);
}

QCoro::Task<lib::Respuesta> alertas_estado(lib::Llamada llamada) {
    auto estado = alertas_de(llamada);
    // A missing state reads as an engine that is not running: the answer is null, not an error.
    if (!estado) co_return nlohmann::json(nullptr);
    auto leyendo = estado_alertas(estado);
    auto canal = co_await std::move(leyendo);
    co_return canal ? nlohmann::json(*canal) : nlohmann::json(nullptr);
}

QCoro::Task<lib::Respuesta> alertas_apagar(lib::Llamada llamada) {
    // With no state there is nothing to stop, and the answer is the same null.
    if (auto estado = alertas_de(llamada)) {
        auto apagando = apagar(estado);
        co_await std::move(apagando);
    }
    co_return nlohmann::json(nullptr);
}

QCoro::Task<lib::Respuesta> alertas_probar(lib::Llamada llamada) {
    // The kind is read before OBS is looked up, so a wrong kind gets its own error text even when
    // the OBS state is missing.
    auto tipo = alertas::leer_tipo_alerta(llamada.valor("tipo"));
    if (!tipo) co_return lib::rechazo(tipo.error());
    auto obs = obs_de(llamada);
    if (!obs) co_return sin_obs();
    auto probando = probar_alerta(obs, *tipo, lib::idioma_ingles());
    auto r = co_await std::move(probando);
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(nullptr);
}

QCoro::Task<lib::Respuesta> alertas_conectar_externa(lib::Llamada llamada) {
    auto obs = obs_de(llamada);
    if (!obs) co_return sin_obs();
    // A missing escena travels on as an empty optional, which conectar_externa takes to mean the
    // current scene.
    auto conectando = conectar_externa(obs, llamada.texto_opcional("escena"), llamada.texto("url"));
    auto r = co_await std::move(conectando);
    if (!r) co_return lib::rechazo(r.error());
    co_return lib::en_orden(escribir_respuesta(*r));
}

static std::shared_ptr<EstadoAutoclip> autoclip_de(const lib::Llamada& l) {
    return l.estados ? l.estados->de<EstadoAutoclip>() : nullptr;
}

// Fits leer_sensibilidad to the validator's shape, where nothing means accepted and a text is the
// reason for refusing. For "alta" it returns nullopt; the level itself is dropped, so
// autoclip_encender has to read the value again.
static std::optional<std::string> validar_sensibilidad(const nlohmann::json& valor) {
    auto r = leer_sensibilidad(valor);
    if (r) return std::nullopt;
    return r.error();
}

QCoro::Task<lib::Respuesta> autoclip_encender(lib::Llamada llamada) {
    auto obs = obs_de(llamada);
    auto estado = autoclip_de(llamada);
    if (!obs || !estado) co_return lib::rechazo(std::string(SIN_OBS_PREVIO));
    std::optional<vigia::Sensibilidad> sensibilidad;
    // An absent key leaves sensibilidad empty and the choice of level to encender_autoclip.
    if (auto it = llamada.args.find("sensibilidad"); it != llamada.args.end()) {
        auto leida = leer_sensibilidad(*it);
        if (!leida) co_return lib::rechazo(leida.error());
        sensibilidad = *leida;
    }
    auto r = co_await encender_autoclip(obs, estado, sensibilidad, llamada.texto_opcional("canal"));
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(*r);
}

QCoro::Task<lib::Respuesta> autoclip_apagar(lib::Llamada llamada) {
    if (auto estado = autoclip_de(llamada)) co_await apagar_autoclip(estado);
    co_return nlohmann::json(nullptr);
}

QCoro::Task<lib::Respuesta> autoclip_estado(lib::Llamada llamada) {
    auto estado = autoclip_de(llamada);
    if (!estado) co_return nlohmann::json(nullptr);
    auto micro = co_await estado_autoclip(estado);
    co_return micro ? nlohmann::json(*micro) : nlohmann::json(nullptr);
}

QCoro::Task<lib::Respuesta> autoclip_abrir(lib::Llamada llamada) {
    auto estado = autoclip_de(llamada);
    // Without the state there is no set of saved clips to check the path against, so every path is
    // refused.
    if (!estado) co_return lib::rechazo(std::string("Ese archivo no es uno de los clips que guardó el autoclip."));
    auto r = abrir_clip(*estado, llamada.texto("ruta"), llamada.booleano("carpeta"));
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(nullptr);
}

void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    using lib::Lector;
    estados.instalar<EstadoObs>();
    auto alertas = estados.instalar<EstadoAlertas>();
    // Only an empty launcher is filled, so one that was set beforehand stays in place.
    if (!alertas->lanzar_chat) alertas->lanzar_chat = &lanzar_lector_chat;
    if (!alertas->lanzar_seguidores) alertas->lanzar_seguidores = &lanzar_seguidores;
    // The argument names must match the ones the handler reads ("canal" here and in
    // alertas_encender), and the last list names the states it fetches. Change both sides
    // together.
    tabla.agregar(lib::asincrono("alertas_encender", {{"canal", Lector::Texto}}, &alertas_encender,
                                 {"EstadoObs", "EstadoAlertas"}));
    tabla.agregar(lib::asincrono("alertas_estado", {}, &alertas_estado, {"EstadoAlertas"}));
    tabla.agregar(lib::asincrono("alertas_apagar", {}, &alertas_apagar, {"EstadoAlertas"}));
    // The validator hands back no parsed kind, so alertas_probar reads the same value once more.
    tabla.agregar(lib::asincrono("alertas_probar", {{"tipo", Lector::Estructura, alertas::validar_tipo_alerta}},
                                 &alertas_probar, {"EstadoObs"}));
    tabla.agregar(lib::asincrono("alertas_conectar_externa",
                                 {{"escena", Lector::TextoOpcional}, {"url", Lector::Texto}},
                                 &alertas_conectar_externa, {"EstadoObs"}));
    auto autoclip = estados.instalar<EstadoAutoclip>();
    if (!autoclip->lanzar_chat) autoclip->lanzar_chat = &lanzar_chat_autoclip;
    tabla.agregar(lib::asincrono("autoclip_encender",
                                 {{"sensibilidad", Lector::EnumeracionOpcional, validar_sensibilidad},
                                  {"canal", Lector::TextoOpcional}},
                                 &autoclip_encender, {"EstadoObs", "EstadoAutoclip"}));
    tabla.agregar(lib::asincrono("autoclip_apagar", {}, &autoclip_apagar, {"EstadoAutoclip"}));
    tabla.agregar(lib::asincrono("autoclip_estado", {}, &autoclip_estado, {"EstadoAutoclip"}));
    tabla.agregar(lib::asincrono("autoclip_abrir", {{"ruta", Lector::Texto}, {"carpeta", Lector::Booleano}},
                                 &autoclip_abrir, {"EstadoAutoclip"}));
}

}  // namespace obs::mod
