#include "obs/respaldo/comandos.hpp"

#include <QCoroFuture>

#include "lib/pool.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/error.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/firma.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace obs::respaldo {

namespace {

lib::Respuesta sin_conexion() { return lib::rechazo(std::string(obs::textos::NO_CONECTADO)); }

std::shared_ptr<EstadoObs> estado_de(const lib::Llamada& l) { return l.estados ? l.estados->de<EstadoObs>() : nullptr; }

// A name from the front end as a path component (UTF-8 on every system).
std::filesystem::path componente(const std::string& nombre) {
    return std::filesystem::path(std::u8string(nombre.begin(), nombre.end()));
}

}  // namespace

lib::Respuesta confirmar_ajeno(const std::string& archivo, const std::string& aviso) {
    return nlohmann::json{{"tipo", "confirmarAjeno"}, {"archivo", archivo}, {"aviso", aviso}};
}

QCoro::Task<lib::Respuesta> obs_respaldar(lib::Llamada llamada) {
    auto estado = estado_de(llamada);
    if (!estado) co_return sin_conexion();
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return sin_conexion();
    const std::uint64_t cuando = ahora_unix();
    auto captura = co_await capturar(**conexion, cuando);
    // Other OBS commands may run while the file is written.
    conexion.soltar();
    if (!captura.ok()) co_return lib::rechazo(captura.error().mensaje);

    const Instantanea instantanea = std::move(captura).valor();
    auto hay_carpeta = carpeta_respaldos();
    if (!hay_carpeta.ok()) co_return lib::rechazo("No se pudo guardar el respaldo: " + hay_carpeta.error());
    const std::filesystem::path carpeta = *hay_carpeta;
    // The future is made in a statement of its own: GCC 12 destroys a lambda
    // temporary inside a co_await expression twice.
    auto escritura = lib::en_pool([&instantanea, &carpeta] { return guardar(instantanea, carpeta); });
    auto escrito = co_await std::move(escritura);
    if (!escrito.ok()) co_return lib::rechazo("No se pudo guardar el respaldo: " + escrito.error());
    co_return nlohmann::json(resumen_en_json(resumir(nombre_de(*escrito), instantanea)));
}

lib::Respuesta obs_respaldos(const lib::Llamada&) {
    // A folder that is not the user's alone is not read: saying why beats an
    // empty list.
    auto carpeta = carpeta_respaldos();
    if (!carpeta.ok()) return lib::rechazo(carpeta.error());
    nlohmann::json lista = nlohmann::json::array();
    for (const auto& r : chat::listar_carpeta(*carpeta)) lista.push_back(nlohmann::json(resumen_en_json(r)));
    return lista;
}

QCoro::Task<lib::Respuesta> obs_restaurar(lib::Llamada llamada) {
    const std::string archivo = llamada.texto("archivo");
    if (!nombre_respaldo_valido(archivo)) co_return lib::rechazo("Nombre de respaldo no válido");
    auto carpeta = carpeta_respaldos();
    if (!carpeta.ok()) co_return lib::rechazo("No se pudo leer el respaldo: " + carpeta.error());
    const std::filesystem::path ruta = *carpeta / componente(archivo);
    const std::optional<std::string> confirmado = llamada.texto_opcional("confirmarAjeno");
    // The file is read before the connection lock is taken.
    auto lectura = lib::en_pool([&ruta, &confirmado] { return leer_instantanea(ruta, confirmado); });
    auto leida = co_await std::move(lectura);
    if (!leida.ok() && leida.error().ajeno) co_return confirmar_ajeno(archivo, leida.error().texto);
    if (!leida.ok()) co_return lib::rechazo("No se pudo leer el respaldo: " + leida.error().texto);

    auto estado = estado_de(llamada);
    if (!estado) co_return sin_conexion();
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return sin_conexion();
    const std::uint64_t cuando = leida->cuando;
    auto r = co_await restaurar(std::move(leida).valor(), **conexion);
    conexion.soltar();
    if (!r.ok()) co_return lib::rechazo(r.error());
    anotar_restauracion(titulo_restauracion(cuando), archivo, *r);
    co_return nlohmann::json(resultado_en_json(*r));
}

// Contracts:
//   obs_respaldar → {archivo, cuando, escenaActual, escenas, fuentes} of the
//     snapshot just written (obs-<cuando>.json, or obs-<cuando>-2.json when a
//     snapshot of the same second exists). Fails with "david no está
//     conectado a OBS todavía", OBS's error text when the capture fails, or
//     "No se pudo guardar el respaldo: <error>" (also a data folder that is
//     not the user's alone).
//   obs_respaldos → [{archivo, cuando, escenaActual, escenas, fuentes}],
//     newest first (a missing folder is []); fails only with the refusal of
//     a data folder that is not the user's alone. Files that are not regular
//     files, or that cannot be read in a few seconds, are left out.
//   obs_restaurar {archivo, confirmarAjeno?} → {pasos: [{que, ok, detalle}],
//     aplicados, fallidos, diferencias: [text], respaldoPrevio}: the snapshot
//     of the present is written first (its name in respaldoPrevio, and in the
//     receipt the history gets), and diferencias lists what really changed;
//     or {tipo: "confirmarAjeno", archivo, aviso} when the file has no valid
//     tag of david's and confirmarAjeno is not its name (nothing is sent to
//     OBS then). Fails with "Nombre de respaldo no válido" (separators, a
//     drive colon, a leading dot, a device name), "No se pudo leer el
//     respaldo: <error>" (a link, a FIFO or a folder under that name is not
//     read), "david no está conectado a OBS todavía", the refusal of a
//     snapshot of another format, or "No pude leer/guardar cómo está OBS
//     ahora, así que no he devuelto nada: <error>".
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<EstadoObs>();
    tabla.agregar(lib::asincrono("obs_respaldar", {}, &obs_respaldar, {"EstadoObs"}));
    tabla.agregar(lib::sincrono("obs_respaldos", {}, &obs_respaldos));
    tabla.agregar(lib::asincrono("obs_restaurar",
                                 {{"archivo", lib::Lector::Texto}, {"confirmarAjeno", lib::Lector::TextoOpcional}},
                                 &obs_restaurar, {"EstadoObs"}));
}

}  // namespace obs::respaldo
