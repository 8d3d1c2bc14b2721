/*
 * Fills the command table by calling one subsystem's registrar after another on the same table.
 * Those that also take managed state receive the state store as a second argument; the others get
 * the table alone. Nothing is returned or checked here, so a new subsystem needs both its include
 * above and its call below.
 */
#include "programa/programa.hpp"

#include "agente/comandos.hpp"
#include "agente/mod/comandos.hpp"
#include "agente/proveedor/comandos.hpp"
#include "chat/comandos.hpp"
#include "crecer/comandos.hpp"
#include "cuenta/comandos.hpp"
#include "decisor/comandos.hpp"
#include "estudio/comandos.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/comandos.hpp"
#include "obs/montaje/comandos.hpp"
#include "obs/mod/comandos.hpp"
#include "obs/respaldo/comandos.hpp"
#include "programas/comandos.hpp"
#include "shell_commands/comandos.hpp"
#include "shell_updater/comandos.hpp"
#include "twitch_cuenta/comandos.hpp"

namespace programa {

// Neither reference is kept here. A subsystem left out of this list adds no row through this
// function.
void registrar_todos(lib::Tabla& tabla, lib::Estados& estados) {
    shell_commands::registrar(tabla);
    obs::comandos::registrar(tabla, estados);
    obs::respaldo::registrar(tabla, estados);
    obs::acciones::registrar(tabla, estados);
    obs::montaje::registrar(tabla);
    decisor::registrar(tabla);
    chat::registrar(tabla, estados);
    estudio::registrar(tabla);
    agente::proveedor::registrar(tabla);
    agente::registrar(tabla, estados);
    agente::mod::registrar(tabla, estados);
    programas::registrar(tabla);
    obs::mod::registrar(tabla, estados);
    cuenta::registrar(tabla);
    crecer::registrar(tabla);
    shell_updater::registrar(tabla);
    twitch_cuenta::registrar(tabla);
}

}  // namespace programa
