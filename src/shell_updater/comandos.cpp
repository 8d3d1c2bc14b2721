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

QCoro::Task<lib::Respuesta> instalar_cmd(lib::Llamada) {
    auto oferta = co_await consultar();
    if (!oferta) co_return lib::rechazo(oferta.error());
    if (!*oferta) co_return lib::rechazo(kSinActualizacion);
    auto progreso = std::make_shared<Progreso>(Progreso::Reloj::now());
    std::string url = (*oferta)->url;
    // Arguments of awaited calls are named first: GCC 12 mishandles
    // temporaries inside a co_await expression.
    AlTrozo al_trozo = [progreso](std::uint64_t largo, std::optional<std::uint64_t> total) {
        if (auto e = progreso->trozo(largo, total, Progreso::Reloj::now())) lib::emitir("appshell://update-progress", *e);
    };
    auto paquete = co_await descargar(std::move(url), std::move(al_trozo));
    if (!paquete) co_return lib::rechazo(paquete.error());
    lib::emitir("appshell://update-progress", Progreso::instalando());
    auto hecho = instalar(**oferta, *paquete);
    if (!hecho) co_return lib::rechazo(hecho.error());
    // Windows does not come back here; on Linux the streamer is told where
    // the verified package was kept.
    co_return lib::Respuesta(*hecho);
}

}  // namespace

// check_for_update → null, or {version, current_version, notes, required}.
// install_update → the text that says where the verified package is (Linux);
// events appshell://update-progress {downloaded, total, phase} on the way.
void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::asincrono("check_for_update", {}, &buscar));
    tabla.agregar(lib::asincrono("install_update", {}, &instalar_cmd));
}

}  // namespace shell_updater
