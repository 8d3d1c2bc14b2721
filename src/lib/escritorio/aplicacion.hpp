#pragma once
// The desktop program's pieces, reachable from the main thread once start-up has
// built them: the main window, its page, the bridge and the managed states.

#include <QString>

#include "lib/comandos.hpp"
#include "lib/contexto.hpp"
#include "lib/estados.hpp"
#include "lib/iconos_ventana.hpp"
#include "lib/base/resultado.hpp"

class QApplication;

namespace lib {

class VentanaPrincipal;
class VentanaColocable;
class Puente;

// Scheme and host of our own origin: the page is app://david/index.html.
inline constexpr const char* ESQUEMA = "app";
inline constexpr const char* HOST = "david";

struct Aplicacion {
    QApplication* app = nullptr;
    VentanaPrincipal* ventana = nullptr;
    VentanaColocable* colocable = nullptr;  // the main window for placement
    Puente* puente = nullptr;
    Estados* estados = nullptr;
    const Contexto* contexto = nullptr;
    // The main window's icons for the last DPI they were loaded at; lives with
    // the shell for the whole process (only the shell's main thread uses it).
    brand_icons::WindowIconState iconos;
};

// Assembles the program and runs its event loop; the process ends inside it.
[[noreturn]] void run(int argc, char** argv);

// The application once `run` has built it (empty members before that).
Aplicacion& aplicacion();

// Rows of the command table whose bodies need the window (placement and the
// like). Added before the event loop starts; bodies reach the window through
// `aplicacion()` on the main thread.
void registrar_comandos_escritorio(Tabla& tabla);

// The setup hook: runs once on the main thread when the event loop is ready and
// the main window exists. An error means the program cannot run (no tray menu
// or icon, no configuration folder); start-up turns it into a panic.
Resultado<void> preparar(Aplicacion& app);

// Brings the main window forward: show, leave the minimised state, focus, and
// its icons for its current scale. Does nothing without a main window.
void mostrar_ventana(Aplicacion& app);

// The running copy's answer to a second start: its arguments are ignored.
void al_segundo_arranque(Aplicacion& app);

}  // namespace lib
