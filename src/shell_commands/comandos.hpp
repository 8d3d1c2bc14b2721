#pragma once
// The shell-level commands of the program's life: the front-end log and the
// error log, start with the system, the device fingerprint and the main
// window's mode. `exit_app` is registered by the shell with the exit routine
// (shell_commands/salida.hpp).
//
// Contracts (all synchronous, run on the main thread):
//
// | command             | arguments                     | answer / error                                   |
// |---------------------|-------------------------------|--------------------------------------------------|
// | append_frontend_log | level: text, message: text    | null (a credential-looking message is dropped)   |
// | read_logs           | none                          | {"lines": [last 100 of errores.log, then memory]} |
// | errores_desde       | desde: u64 (Unix seconds)     | [{cuando, origen, texto}], at most 10, oldest first |
// | get_autostart       | none                          | true / false                                     |
// | set_autostart       | enabled: boolean              | null, or "<system message> (os error N)" / "unknown path" |
// | get_hwid            | none                          | 64 lowercase hex characters                      |
// | get_device_hash     | none                          | the same text as get_hwid                        |
// | ventana_modo        | none                          | "ancha" or "acoplada"                            |
// | ventana_acoplar     | modo: "ancha" | "acoplada"    | {x, y, ancho, alto}, plus "aviso" when the mode could not be stored; or the placement's error text |

#include <functional>

#include "lib/colocacion.hpp"
#include "lib/comandos.hpp"

namespace shell_commands {

void registrar(lib::Tabla& tabla);

// The window that holds the calling page: the main window, since the bridge
// serves no other. The desktop shell sets it once at start-up; it answers null
// while there is no window.
using ProveedorVentana = std::function<lib::VentanaColocable*()>;
void fijar_ventana(ProveedorVentana proveedor);

}  // namespace shell_commands
