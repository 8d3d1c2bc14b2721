/*
 * Puts the shell's commands into the command table and adapts each call to the library code that
 * does the work. The table calls a handler with its arguments; the handler turns a failed result
 * into a rejection or a good one into JSON. Commands that need the cloud API are coroutines, the
 * others answer synchronously. The main window is reached through a provider that has to be set
 * before docking can work.
 */
#include "shell_commands/comandos.hpp"
#include "shell_commands/salida.hpp"


#include "lib/argumento_u64.hpp"
#include "lib/base/gancho.hpp"
#include "lib/inicio_windows.hpp"
#include "lib/errores.hpp"
#include "lib/errores_frontend.hpp"
#include "lib/ventana_modo.hpp"
#include "shell_commands/api.hpp"
#include "shell_commands/huella.hpp"

namespace shell_commands {
namespace {

using lib::Lector;
using lib::Llamada;
using lib::Respuesta;
using lib::sincrono;
using nlohmann::json;

Respuesta append_frontend_log(const Llamada& c) {
    // The answer is null whatever becomes of the message, so the page cannot tell a dropped entry
    // from a stored one. The callback lets the log function write to the error log as well.
    lib::anotar_frontend(lib::bitacora_frontend(), c.texto("level"), c.texto("message"),
                         [](std::string_view origen, std::string_view texto) { lib::escribir_error(origen, texto); });
    return json(nullptr);
}

// The error log's path, or an empty one (no file lines) when the data folder is refused.
std::filesystem::path ruta_errores() {
    auto ruta = lib::ruta_errores();
    return ruta.ok() ? *ruta : std::filesystem::path();
}

Respuesta read_logs(const Llamada&) {
    return json{{"lines", lib::leer_bitacora(ruta_errores(), lib::bitacora_frontend())}};
}

Respuesta errores_desde(const Llamada& c) {
    auto desde = lib::argumento_u64(c.comando, c.args, "desde");
    if (!desde) return lib::rechazo(desde.error());
    json lista = json::array();
    for (const auto& e : lib::errores_desde(ruta_errores(), *desde))
        lista.push_back(json{{"cuando", e.cuando}, {"origen", e.origen}, {"texto", e.texto}});
    return lista;
}

Respuesta set_autostart(const Llamada& c) {
    auto r = lib::aplicar_inicio_con_windows(c.booleano("enabled"));
    if (!r) return lib::rechazo(r.error());
    return json(nullptr);
}

// A function-local static is built on first use, so setting the provider does not depend on the
// initialisation order of other files.
lib::Gancho<ProveedorVentana>& proveedor_ventana() {
    static lib::Gancho<ProveedorVentana> p;
    return p;
}

// Null means either that no provider is set or that it has no window yet; callers treat both
// alike. The provider is read into a local first, and tested because calling an empty
// std::function throws.
lib::VentanaColocable* ventana_principal() {
    ProveedorVentana p = proveedor_ventana().leer();
    return p ? p() : nullptr;
}

// The order matters: the mode is stored only after the window has been placed, so a rejected call
// leaves the stored mode as it was. A failure to store comes too late to reject and is added to
// the normal answer as "aviso".
Respuesta ventana_acoplar(const Llamada& c) {
    auto modo = lib::modo_desde_json(c.valor("modo"));
    if (!modo) return lib::rechazo(modo.error());  // the table's reader has refused it already
    lib::VentanaColocable* ventana = ventana_principal();
    if (!ventana) return lib::rechazo("no se pudo leer el monitor: la ventana principal todavía no existe");

    auto colocada = lib::colocar_ventana(*ventana, *modo);
    if (!colocada) return lib::rechazo(colocada.error());

    json respuesta{{"x", colocada->x}, {"y", colocada->y}, {"ancho", colocada->ancho}, {"alto", colocada->alto}};
    // The window has moved either way; when the mode cannot be stored the
    // answer says so, because the next start would bring back the old mode.
    auto ruta = lib::ruta_ventana();
    // A refused path and a failed write end in the same result, so one branch below reports both.
    lib::Resultado<void> guardado = ruta ? lib::guardar_modo_ventana(*ruta, *modo) : lib::falla(ruta.error());
    if (!guardado) {
        std::string motivo = guardado.error();
        // The sentence below supplies its own full stop: "disco lleno." becomes "disco lleno" and
        // is followed by ". La próxima vez". The empty test comes first because back() on an empty
        // string is undefined.
        if (!motivo.empty() && motivo.back() == '.') motivo.pop_back();
        respuesta["aviso"] = "La ventana ya está en modo «" + std::string(lib::texto_visible(*modo)) +
                             "», pero no pude guardar ese modo: " + motivo +
                             ". La próxima vez que abras david volverá al modo anterior; revisa que se pueda "
                             "escribir en tu carpeta de datos.";
    }
    return respuesta;
}

QCoro::Task<Respuesta> fetch_api_version(Llamada) {
    auto version = co_await version_api();
    if (!version) co_return lib::rechazo(version.error());
    co_return std::move(version).valor();
}

// Being offline is a normal answer here, with "online" false, whereas fetch_api_version rejects on
// the same failure.
QCoro::Task<Respuesta> check_connectivity(Llamada) { co_return co_await estado_api(); }

// Gives the page a fixed set of keys. Offline, the status has no "kill_message", so it is filled
// in as null: online false, kill_active false, kill_message null.
QCoro::Task<Respuesta> shell_kill_switch_status(Llamada) {
    const json estado = co_await estado_api();
    json salida = json::object();
    for (const char* clave : {"online", "kill_active", "kill_message"})
        salida[clave] = estado.contains(clave) ? estado.at(clave) : json(nullptr);
    co_return salida;
}

}  // namespace

// Setting an empty provider makes ventana_acoplar reject, as it does when there is no window.
void fijar_ventana(ProveedorVentana proveedor) {
    proveedor_ventana().fijar(std::move(proveedor));
}

void registrar(lib::Tabla& tabla) {
    tabla.agregar(sincrono("append_frontend_log", {{"level", Lector::Texto}, {"message", Lector::Texto}},
                           append_frontend_log));
    tabla.agregar(sincrono("errores_desde", {{"desde", Lector::U64}}, errores_desde));
    tabla.agregar(sincrono("read_logs", {}, read_logs));
    tabla.agregar(sincrono("get_autostart", {}, [](const Llamada&) -> Respuesta {
        return json(lib::inicio_con_windows_activo());
    }));
    tabla.agregar(sincrono("set_autostart", {{"enabled", Lector::Booleano}}, set_autostart));
    tabla.agregar(sincrono("get_hwid", {}, [](const Llamada&) -> Respuesta { return json(device_hash()); }));
    tabla.agregar(sincrono("get_device_hash", {}, [](const Llamada&) -> Respuesta { return json(device_hash()); }));
    tabla.agregar(sincrono("ventana_modo", {}, [](const Llamada&) -> Respuesta {
        auto ruta = lib::ruta_ventana();
        // When the path is refused the answer falls back to the wide mode, so this command does
        // not reject.
        return json(std::string(lib::texto_json(ruta ? lib::leer_modo_ventana(*ruta) : lib::ModoVentana::Ancha)));
    }));
    // exit_app: no arguments; answers null at once and the program ends about
    // 200 ms later through the exit routine, which runs once per process.
    tabla.agregar(sincrono("exit_app", {}, [](const Llamada&) -> Respuesta {
        request_exit();
        return json(nullptr);
    }));
    tabla.agregar(lib::asincrono("fetch_api_version", {}, fetch_api_version));
    tabla.agregar(lib::asincrono("check_connectivity", {}, check_connectivity));
    tabla.agregar(lib::asincrono("shell_kill_switch_status", {}, shell_kill_switch_status));
    tabla.agregar(sincrono("ventana_acoplar", {{"modo", Lector::Estructura, lib::validar_modo}}, ventana_acoplar));
}

}  // namespace shell_commands
