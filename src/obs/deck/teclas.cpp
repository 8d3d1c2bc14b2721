// The Stream Deck keys. The OBS keys run on the one live connection under its
// lock, like every OBS command of the front end (the clip key only for each
// request, not through its waits); the light key needs neither, but waits for
// the light key pressed before it.

#include "lib/ajustes_deck.hpp"
#include "lib/base/cerrojo.hpp"
#include "obs/acciones/clips.hpp"
#include "obs/acciones/escenas.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/deck/deck.hpp"
#include "obs/lectura.hpp"
#include "obs/peticion.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/turnos.hpp"
#include "obs/vigia.hpp"

namespace obs::deck {

namespace {

using streamdeck::AccionDeck;
using streamdeck::ResultadoTecla;

constexpr const char* SIN_OBS = "david no está conectado a OBS";

// JSON built outside the coroutines: GCC 12 cannot keep a braced list of
// literals in a coroutine frame.
nlohmann::json con_entrada(const std::string& nombre) {
    nlohmann::json j;
    j["inputName"] = nombre;
    return j;
}
nlohmann::ordered_json estado_micro(bool silenciado) {
    nlohmann::ordered_json j;
    j["microSilenciado"] = silenciado;
    return j;
}

ResultadoTecla fallo(std::string texto) { return ResultadoTecla{false, std::move(texto), std::nullopt}; }
ResultadoTecla bien(std::string texto, std::optional<nlohmann::ordered_json> estado = std::nullopt) {
    return ResultadoTecla{true, std::move(texto), std::move(estado)};
}

// One light key at a time: each reads the light and writes the opposite, so
// two pressed in a row that both read it before either wrote would leave the
// light as the first left it, the second press lost.
lib::CerrojoAsync& turno_luz() {
    static lib::CerrojoAsync cerrojo;
    return cerrojo;
}

QCoro::Task<ResultadoTecla> tecla_luz(PuertaLuz puerta) {
    auto turno = co_await turno_luz().tomar();
    const lib::AjustesDeck ajustes = lib::leer_ajustes_deck(lib::ruta_ajustes_deck());
    if (!ajustes.luz) co_return fallo("No hay ninguna luz Elgato configurada en david");
    const std::string direccion = *ajustes.luz;
    auto luces = co_await puerta.leer(direccion);
    if (!luces) co_return fallo(luces.error());
    if (luces->empty()) co_return fallo(estudio::elgato::error_sin_estado());
    estudio::elgato::Luz luz = luces->front();
    luz.encendida = !luz.encendida;
    auto puesta = co_await puerta.poner(direccion, luz);
    if (!puesta) co_return fallo(puesta.error());
    co_return bien(std::string(luz.encendida ? "Luz encendida" : "Luz apagada"));
}

QCoro::Task<ResultadoTecla> tecla_escena(ClienteObs& cliente, std::string nombre) {
    auto carpeta = respaldo::carpeta_respaldos();
    if (!carpeta) co_return fallo("No se pudo guardar el respaldo, así que no se toca nada: " + carpeta.error());
    auto canal = canal_de(cliente);
    const std::string escena = nombre;
    auto r = co_await acciones::cambiar_escena(*canal, *carpeta, std::move(nombre), respaldo::ahora_unix());
    // The key's scene already on air: what the key asks for is so.
    if (!r && r.error().mensaje == acciones::ya_al_aire(escena)) co_return bien("Escena al aire: " + escena);
    if (!r) co_return fallo(r.error().mensaje);
    const acciones::Recibo recibo = acciones::historial::anotar_recibo(std::move(r).valor());
    co_return bien("Escena al aire: " + recibo.despues);
}

// The clip's long waits hold the connection only for each request: a scene
// key pressed meanwhile goes through.
QCoro::Task<ResultadoTecla> tecla_clip(std::shared_ptr<ConexionCompartida> conexion) {
    auto canal = co_await canal_por_turnos(std::move(conexion));
    if (!canal) co_return fallo(SIN_OBS);
    auto r = co_await clips::guardar_clip(*canal, respaldo::ahora_unix());
    if (!r) co_return fallo(r.error().mensaje);
    const acciones::Recibo recibo = acciones::historial::anotar_recibo(std::move(r).valor());
    if (!recibo.verificado) co_return fallo(recibo.despues);
    co_return bien(recibo.despues);
}

QCoro::Task<ResultadoTecla> tecla_micro(ClienteObs& cliente) {
    auto micro = co_await vigia::buscar_micro(cliente);
    if (!micro) co_return fallo(micro.error().mensaje);
    auto r = co_await protocolo::peticion(cliente, "ToggleInputMute", con_entrada(*micro));
    if (!r) co_return fallo(r.error().mensaje);
    bool silenciado = false;
    if (r->is_object())
        if (auto m = r->find("inputMuted"); m != r->end() && m->is_boolean()) silenciado = m->get<bool>();
    co_return bien(std::string(silenciado ? "Micro silenciado" : "Micro activo"),
                   estado_micro(silenciado));
}

QCoro::Task<ResultadoTecla> tecla_estado(ClienteObs& cliente) {
    auto escenas = co_await lectura::escenas(cliente);
    if (!escenas) co_return fallo(escenas.error().mensaje);
    nlohmann::ordered_json silenciado = nullptr;
    auto micro = co_await vigia::buscar_micro(cliente);
    if (micro) {
        auto r = co_await protocolo::peticion(cliente, "GetInputMute", con_entrada(*micro));
        if (r && r->is_object())
            if (auto m = r->find("inputMuted"); m != r->end() && m->is_boolean()) silenciado = m->get<bool>();
    }
    nlohmann::ordered_json estado;
    estado["escena"] = escenas->actual;
    estado["microSilenciado"] = silenciado;
    co_return bien(std::string("ok"), std::move(estado));
}

}  // namespace

QCoro::Task<ResultadoTecla> ejecutar_deck(std::shared_ptr<ConexionCompartida> conexion, AccionDeck accion,
                                          PuertaLuz luz) {
    if (accion.tipo == AccionDeck::Tipo::Luz) co_return co_await tecla_luz(std::move(luz));
    if (accion.tipo == AccionDeck::Tipo::Clip) co_return co_await tecla_clip(std::move(conexion));
    auto guardia = co_await conexion->tomar();
    if (!guardia->has_value()) co_return fallo(SIN_OBS);
    ClienteObs& cliente = **guardia;
    ResultadoTecla r;
    switch (accion.tipo) {
        case AccionDeck::Tipo::Escena: r = co_await tecla_escena(cliente, std::move(accion.escena)); break;
        case AccionDeck::Tipo::Clip: break;
        case AccionDeck::Tipo::Micro: r = co_await tecla_micro(cliente); break;
        case AccionDeck::Tipo::Estado: r = co_await tecla_estado(cliente); break;
        case AccionDeck::Tipo::Luz: break;
    }
    guardia.soltar();
    co_return r;
}

}  // namespace obs::deck
