#pragma once
// The PC actions a plan may hold, and the one entry point that carries a PC
// action out: opening a Windows settings page, opening an installed program,
// installing one with winget, and the Windows-setting changes with their
// undo. The plan's undo comes back here with the stored InversoPc.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/pc/inverso.hpp"
#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"

namespace agente::pc {

// One row of the table. Internal rows name undo actions: the model is never
// offered them and a plan step naming one is refused.
struct AccionPc {
    std::string_view nombre;
    std::string_view descripcion;  // for the agent's model
    std::string_view argumentos;   // for the agent's model
    bool admin = false;            // asks for Windows' permission
    bool reversible = true;
    bool interna = false;
};

// 16 offered rows, then 8 internal ones, in this order.
extern const std::vector<AccionPc> kAccionesPc;
const AccionPc* buscar_accion(std::string_view nombre);

// What an action answers when it succeeds; a failure is its Spanish text.
struct ResultadoPc {
    std::string texto;                 // what was done, the step's detail
    std::optional<InversoPc> inverso;  // how to put it back, when there is something to
    bool reiniciar = false;            // takes effect after Windows restarts
    bool operator==(const ResultadoPc&) const = default;
};

// The settings pages `abrir_ajustes` opens, by the value of `pagina`.
struct PaginaAjustes {
    std::string_view clave;
    std::string_view destino;  // ms-settings:… for explorer.exe, control:… for control.exe
};
extern const std::vector<PaginaAjustes> kPaginasAjustes;

// What the dispatcher calls outside itself; tests put their own.
struct Llamadas {
    std::function<lib::Resultado<obs::acciones::Recibo>(std::string_view id, std::uint64_t cuando)> instalar;
    std::function<lib::Resultado<obs::acciones::Recibo>(std::string_view programa, std::uint64_t cuando)>
        abrir_programa;
    std::function<lib::Resultado<std::string>(std::string_view programa, const std::vector<std::string>& argumentos)>
        oculto;
    std::function<std::uint64_t()> ahora;  // whole seconds since 1970
};

// The real ones: winget, the program lookup, the hidden runner, the process
// clock. Defined apart (llamadas.cpp) so that a test of the dispatcher needs
// none of them.
Llamadas llamadas_reales();

// Carries out one PC action or stored undo. Blocking (up to the time of an
// install or a permission prompt): run it on the pool for blocking work.
lib::Resultado<ResultadoPc> ejecutar(std::string_view nombre, const nlohmann::json& argumentos);
lib::Resultado<ResultadoPc> ejecutar(std::string_view nombre, const nlohmann::json& argumentos,
                                     const Llamadas& llamadas);

// Every name that is not one of the three handled by `ejecutar` itself.
lib::Resultado<ResultadoPc> cambiar_ajuste(std::string_view nombre, const nlohmann::json& argumentos, bool activar);


}  // namespace agente::pc
