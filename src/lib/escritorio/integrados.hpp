#pragma once
// The shell's built-in commands (events, the window, the web view, the
// application, opener, process) as one table: name → body. The bridge looks a
// name up here only after the allow-table admitted it. The updater facility
// is served by the program's own updater, registered in the command table
// under the facility's names (shell_updater); a name neither holds is
// answered as not found.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "lib/comandos.hpp"

namespace lib {

class VentanaPrincipal;
class Instancia;
class Puente;
struct Contexto;

// What a built-in body may use: the main window, the application context,
// the single-instance door and the bridge (events to the page), and the call's
// arguments as the page sent them.
struct LlamadaIntegrada {
    VentanaPrincipal* ventana;
    const Contexto& contexto;
    Instancia* instancia;
    Puente& puente;
    const nlohmann::json& args;

    // A text argument, or "" when absent or not a text.
    std::string texto(const char* clave) const;
};

using CuerpoIntegrado = Respuesta (*)(const LlamadaIntegrada&);

// The body of a built-in command, or null when the shell does not provide it.
CuerpoIntegrado buscar_integrado(std::string_view nombre);

}  // namespace lib
