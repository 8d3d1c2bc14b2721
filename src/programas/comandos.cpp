#include "programas/comandos.hpp"

#include <QCoroFuture>

#include <string>
#include <vector>

#include "guardas/juego.hpp"
#include "lib/base/utf8.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/recibo.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "programas/abrir.hpp"
#include "programas/descubrir.hpp"
#include "lib/pool.hpp"
#include "winget/buscados.hpp"
#include "winget/winget.hpp"

namespace programas {

namespace {

using L = lib::Lector;
using obs::acciones::Recibo;

lib::Respuesta responder_accion(const lib::Resultado<Recibo>& r) {
    if (!r) return lib::rechazo(r.error());
    return lib::en_orden(obs::acciones::recibo_en_json(*r));
}

// A done open or install goes to the history; a history that cannot be
// written changes nothing in the answer.
void anotar(const lib::Resultado<Recibo>& r) {
    if (!r) return;
    if (auto carpeta = obs::respaldo::carpeta_respaldos(); carpeta.ok())
        (void)obs::acciones::historial::anotar(*carpeta, *r);
}

guardas::CacheJuego& cache_de_la_pestana() {
    static guardas::CacheJuego cache;
    return cache;
}

// sistema_programas {} → [{nombre, ruta}]
lib::Respuesta sistema_programas(const lib::Llamada&) {
    return lib::en_orden(escribir_aperturas(listar_instalados()));
}

// sistema_proponer_apertura {programa} → {elegido, otros}
lib::Respuesta sistema_proponer_apertura(const lib::Llamada& l) {
    auto r = encontrar(l.texto("programa"));
    if (!r) return lib::rechazo(r.error());
    return lib::en_orden(escribir_propuesta(*r));
}

// sistema_abrir_programa {programa} → the receipt; a line in the history.
lib::Respuesta sistema_abrir_programa(const lib::Llamada& l) {
    auto r = abrir_programa(l.texto("programa"), obs::respaldo::ahora_unix());
    anotar(r);
    return responder_accion(r);
}

// sistema_buscar_programa {programa} → {encontrados: [...]}; the ids found
// are the ones an install may name afterwards.
lib::Respuesta sistema_buscar_programa(const lib::Llamada& l) {
    auto r = winget::buscar(l.texto("programa"));
    if (!r) return lib::rechazo(r.error());
    std::vector<std::string> ids;
    for (const auto& p : *r) ids.push_back(p.id);
    winget::anotar_buscados(ids);
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    winget::escribir_busqueda(o, *r);
    return lib::en_orden(std::move(o));
}

// sistema_instalar_programa {id} → the receipt; a line in the history. Only
// an id that a search of this run answered is installed: the tab offers
// nothing else, so anything else did not come from the streamer's choice.
lib::Respuesta sistema_instalar_programa(const lib::Llamada& l) {
    const std::string id = l.texto("id");
    if (winget::id_valido(id) && !winget::fue_buscado(lib::utf8::recortar(id)))
        return lib::rechazo(std::string(winget::NO_BUSCADO));
    // Ids a search answered carry no blanks; one sent with blanks around it
    // is handed to winget as the id it names.
    auto r = winget::instalar(lib::utf8::recortar(id), obs::respaldo::ahora_unix());
    anotar(r);
    return responder_accion(r);
}

// sistema_abrir_windows_update {} → the receipt; no history line.
lib::Respuesta sistema_abrir_windows_update(const lib::Llamada&) {
    return responder_accion(abrir_windows_update(obs::respaldo::ahora_unix()));
}

// sistema_juego {} → null, or {nombre, antitrampas} of the protected game
// running. The tab asks every few seconds, also while an install holds the
// lane: the process list is read on the pool instead.
QCoro::Task<lib::Respuesta> sistema_juego(lib::Llamada) {
    auto mirar = lib::en_pool([] { return guardas::juego_protegido(cache_de_la_pestana()); });
    auto juego = co_await std::move(mirar);
    if (!juego) co_return nlohmann::json(nullptr);
    nlohmann::ordered_json o;
    o["nombre"] = juego->nombre;
    o["antitrampas"] = juego->antitrampas;
    co_return lib::en_orden(std::move(o));
}

lib::Comando en_carril(lib::Comando c) {
    c.en_carril = true;
    return c;
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    // Everything that waits on discovery, winget or the process list runs on
    // the serial worker lane: the window never freezes.
    tabla.agregar(en_carril(lib::sincrono("sistema_programas", {}, sistema_programas)));
    tabla.agregar(en_carril(lib::sincrono("sistema_proponer_apertura", {{"programa", L::Texto}}, sistema_proponer_apertura)));
    tabla.agregar(en_carril(lib::sincrono("sistema_abrir_programa", {{"programa", L::Texto}}, sistema_abrir_programa)));
    tabla.agregar(en_carril(lib::sincrono("sistema_buscar_programa", {{"programa", L::Texto}}, sistema_buscar_programa)));
    tabla.agregar(en_carril(lib::sincrono("sistema_instalar_programa", {{"id", L::Texto}}, sistema_instalar_programa)));
    tabla.agregar(lib::sincrono("sistema_abrir_windows_update", {}, sistema_abrir_windows_update));
    tabla.agregar(lib::asincrono("sistema_juego", {}, sistema_juego));
}

}  // namespace programas
