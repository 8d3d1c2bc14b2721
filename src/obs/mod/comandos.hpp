#pragma once
// The alerts commands: the engine (alertas_encender, alertas_estado,
// alertas_apagar), the test alert (alertas_probar) and the external alert
// widgets (alertas_conectar_externa).

#include <QCoroTask>

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace obs::mod {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

// canal (text) → the channel the engine runs for, or the error text.
QCoro::Task<lib::Respuesta> alertas_encender(lib::Llamada llamada);
// → the running engine's channel, or null.
QCoro::Task<lib::Respuesta> alertas_estado(lib::Llamada llamada);
// → null; the engine stops without being waited for.
QCoro::Task<lib::Respuesta> alertas_apagar(lib::Llamada llamada);
// tipo (an alert kind) → null, or the error text.
QCoro::Task<lib::Respuesta> alertas_probar(lib::Llamada llamada);
// escena (optional text), url (text) → {proveedor, fuente, escena, direccion, verificado}, or the error text.
QCoro::Task<lib::Respuesta> alertas_conectar_externa(lib::Llamada llamada);

// The autoclip switch:
//   autoclip_encender {sensibilidad?: "baja"|"normal"|"alta", canal?} → the
//     microphone the watcher listens to (the running one's when it runs);
//   autoclip_apagar {} → null at once; autoclip_estado {} → the microphone or null.
// The watcher reports on "david://autoclip" and ends with "david://autoclip-fin".
QCoro::Task<lib::Respuesta> autoclip_encender(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> autoclip_apagar(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> autoclip_estado(lib::Llamada llamada);
//   autoclip_abrir {ruta, carpeta} → null; plays a clip the watcher saved (or
//     shows its folder); any other path is refused.
QCoro::Task<lib::Respuesta> autoclip_abrir(lib::Llamada llamada);

}  // namespace obs::mod
