#include "shell_updater/comandos.hpp"

#include "lib/eventos.hpp"
#include "shell_updater/actualizar.hpp"

namespace shell_updater {

namespace {

QCoro::Task<lib::Respuesta> buscar(lib::Llamada) {
    auto oferta = co_await consultar();
    if (!oferta) co_return lib::rechazo(oferta.error());
    if (!*oferta) co_return lib::Respuesta(nullptr);
    co_return lib::en_orden(info_actualizacion(**oferta));
}

// The offered package, downloaded with its progress events; the offer and
// the package, or the refusal.
struct Descargado {
    Oferta oferta;
    std::string paquete;
};
QCoro::Task<lib::Resultado<Descargado>> bajar() {
    auto oferta = co_await consultar();
    if (!oferta) co_return lib::falla(oferta.error());
    if (!*oferta) co_return lib::falla(std::string(kSinActualizacion));
    auto progreso = std::make_shared<Progreso>(Progreso::Reloj::now());
    std::string url = (*oferta)->url;
    // Arguments of awaited calls are named first: GCC 12 mishandles
    // temporaries inside a co_await expression.
    AlTrozo al_trozo = [progreso](std::uint64_t largo, std::optional<std::uint64_t> total) {
        if (auto e = progreso->trozo(largo, total, Progreso::Reloj::now())) lib::emitir("appshell://update-progress", *e);
    };
    auto paquete = co_await descargar(std::move(url), std::move(al_trozo));
    if (!paquete) co_return lib::falla(paquete.error());
    lib::emitir("appshell://update-progress", Progreso::instalando());
    co_return Descargado{std::move(**oferta), std::move(*paquete)};
}

QCoro::Task<lib::Respuesta> instalar_cmd(lib::Llamada) {
    auto bajado = co_await bajar();
    if (!bajado) co_return lib::rechazo(bajado.error());
    auto hecho = instalar(bajado->oferta, bajado->paquete);
    if (!hecho) co_return lib::rechazo(hecho.error());
    // Windows does not come back here; on Linux the streamer is told where
    // the verified package was kept.
    co_return lib::Respuesta(*hecho);
}

// Downloaded and verified, kept, not run.
QCoro::Task<lib::Respuesta> descargar_cmd(lib::Llamada) {
    auto bajado = co_await bajar();
    if (!bajado) co_return lib::rechazo(bajado.error());
    auto ruta = guardar_verificado(bajado->oferta, bajado->paquete);
    if (!ruta) co_return lib::rechazo(ruta.error());
    co_return lib::Respuesta(texto_guardado(bajado->oferta, *ruta));
}

}  // namespace

// check_for_update → null, or {version, current_version, notes, required}.
// install_update → the text that says where the verified package is (Linux);
// events appshell://update-progress {downloaded, total, phase} on the way.
//
// The shell's updater facility is this same updater under the shell's names
// (the bridge checks them against the built-in allow-table first):
// plugin:updater|check as check_for_update; plugin:updater|install and
// plugin:updater|download_and_install as install_update;
// plugin:updater|download downloads and verifies the package and keeps it
// without running it, answering where it is.
void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::asincrono("check_for_update", {}, &buscar));
    tabla.agregar(lib::asincrono("install_update", {}, &instalar_cmd));
    tabla.agregar(lib::asincrono("plugin:updater|check", {}, &buscar));
    tabla.agregar(lib::asincrono("plugin:updater|download", {}, &descargar_cmd));
    tabla.agregar(lib::asincrono("plugin:updater|install", {}, &instalar_cmd));
    tabla.agregar(lib::asincrono("plugin:updater|download_and_install", {}, &instalar_cmd));
}

}  // namespace shell_updater
