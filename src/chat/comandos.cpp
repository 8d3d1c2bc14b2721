#include "chat/comandos.hpp"

#include "chat/decidir.hpp"
#include "chat/deshacer.hpp"
#include "chat/ejecutar.hpp"
#include "chat/leer.hpp"
#include "obs/estado.hpp"

namespace chat {

namespace {

std::shared_ptr<obs::EstadoObs> estado_de(const lib::Llamada& l) {
    return l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
}

QCoro::Task<lib::Respuesta> david_decidir(lib::Llamada l) {
    std::string mensaje = l.texto("mensaje");
    auto estado = estado_de(l);
    const ContextoObs contexto = co_await contexto_obs(std::move(estado));
    co_return nlohmann::json(eleccion_en_json(decidir(mensaje, contexto)));
}

QCoro::Task<lib::Respuesta> david_ejecutar(lib::Llamada l) {
    PeticionEjecucion p{l.texto("accion"), l.valor("argumentos"), l.texto_opcional("confirmacion")};
    auto e = co_await ejecutar(std::move(p), estado_de(l));
    co_return nlohmann::json(ejecucion_en_json(e));
}

QCoro::Task<lib::Respuesta> david_leer(lib::Llamada l) {
    auto i = co_await leer(l.texto("accion"), l.valor("argumentos"), estado_de(l));
    co_return nlohmann::json(informe_en_json(i));
}

QCoro::Task<lib::Respuesta> david_deshacer(lib::Llamada l) {
    const std::string archivo = l.texto("archivo");
    auto r = co_await deshacer(archivo, l.texto_opcional("titulo"), estado_de(l), l.texto_opcional("confirmarAjeno"));
    co_return nlohmann::json(deshecho_en_json(r, archivo));
}

}  // namespace

// Contracts (none fails as a command: every outcome is a value):
//   david_decidir {mensaje} → the Eleccion: {tipo: "plan", accion, titulo,
//     agente, razon, argumentos, confirmacion, efecto, reversible,
//     ejecutable: false, pasos} or {tipo: "negativa", mensaje, enCambio:
//     [{accion, titulo}], pasos}. An OBS that cannot be read within 2
//     seconds, a refusal and a failed argument check are all told inside the
//     answer. Changes nothing in OBS.
// (the three below never fail as commands: every outcome is a value):
//   david_ejecutar {accion, argumentos, confirmacion?} → {tipo: "hecho",
//     recibo}, {tipo: "faltaPalabra", palabra: "terminar", aviso} or {tipo:
//     "fallo", motivo}. A confirmation that came, even empty, confirms a
//     click; the typed word is trimmed and compared without case. Only
//     "hecho" leaves a history line.
//   david_leer {accion, argumentos} → {tipo, …}: escenas {lista}, fuentes
//     {escena, fuentes}, salud {salud}, diagnostico {diagnostico}, respaldo
//     {resumen}, chequeo {chequeo}, estudio {seccion}, or fallo {motivo}.
//     Writes nothing but the snapshot of obs.respaldar.
//   david_deshacer {archivo, titulo?, confirmarAjeno?} → {tipo: "hecho",
//     informe: {pasos, aplicados, fallidos}, recibo}, {tipo: "fallo", motivo}
//     or {tipo: "confirmarAjeno", archivo, aviso}. A name that is not one of
//     the program's own is refused before anything is opened; a file without
//     david's tag is used only when confirmarAjeno is its name.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    using L = lib::Lector;
    const std::vector<std::string> obs = {"EstadoObs"};
    tabla.agregar(lib::asincrono("david_decidir", {{"mensaje", L::Texto}}, &david_decidir, obs));
    tabla.agregar(lib::asincrono(
        "david_ejecutar", {{"accion", L::Texto}, {"argumentos", L::Objeto}, {"confirmacion", L::TextoOpcional}},
        &david_ejecutar, obs));
    tabla.agregar(lib::asincrono("david_leer", {{"accion", L::Texto}, {"argumentos", L::Objeto}}, &david_leer, obs));
    tabla.agregar(
        lib::asincrono("david_deshacer",
                       {{"archivo", L::Texto}, {"titulo", L::TextoOpcional}, {"confirmarAjeno", L::TextoOpcional}},
                       &david_deshacer, obs));
}

}  // namespace chat
