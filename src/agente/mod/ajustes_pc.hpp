#pragma once
// The PC tab's Windows settings and start-up programs: how each setting the
// tab can change stands now, worded as the agent's reads word it, and one
// change run as a plan of one PC step, so the change gets the plan's checks,
// its card text, its journal, its history line and its undo.
//
// The reads block (powercfg, PowerShell, the registry); each outside program
// runs with its own time limit, and a read that fails says so in its row
// without failing the others.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/pc/ayudantes.hpp"
#include "agente/plan/ejecutar.hpp"
#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"

namespace agente::mod {

// The settings of the tab, in the order it shows them.
inline constexpr std::array<std::string_view, 9> kAjustesDeLaPestana = {
    "modo_juego",     "grabacion_xbox", "notificaciones",    "atenuar_comunicaciones", "gpu_programacion",
    "energia",        "usb_suspension", "raton_aceleracion", "micro_volumen"};

inline constexpr std::string_view kNoLeido = "No lo pude leer";
// Whether there is a Windows to read and change: always on Windows; on Linux
// only with a Windows root (DAVID_RAIZ_WINDOWS). Without one, Windows'
// settings are not read: an empty registry store is no Windows with its
// defaults.
bool hay_windows();

inline constexpr std::string_view kSinWindows =
    "Este sistema no es Windows: no hay programas que arranquen con Windows que leer ni cambiar.";
inline constexpr std::string_view kSoloAjustes =
    "Desde aquí sólo se cambian los ajustes de Windows y los programas que arrancan con él.";
inline constexpr std::string_view kSinWindowsCambiar =
    "Este sistema no es Windows: aquí no hay ajustes de Windows que cambiar, así que no he cambiado nada.";
inline constexpr std::string_view kOtroCambio = "Ya estoy cambiando otro ajuste de Windows: espera a que termine.";

struct FilaAjuste {
    std::string accion;
    std::string titulo;
    std::string estado;              // as the streamer reads it
    std::optional<bool> activado;    // nothing when unknown or not a yes/no
    nlohmann::json valor = nullptr;  // the power plan's key, the microphone's percentage, or null
    bool admin = false;              // changing it asks for Windows' permission
};

// Every setting of the tab, read now. Never fails: a read that does not
// answer gives its row the text kNoLeido and no values.
std::vector<FilaAjuste> leer_ajustes();

// The rows as the tab receives them: [{accion, titulo, estado, activado,
// valor, admin}].
nlohmann::ordered_json ajustes_en_json(const std::vector<FilaAjuste>& filas);
// [{nombre, activado, deMaquina}]
nlohmann::ordered_json inicio_en_json(const std::vector<pc::ProgramaInicio>& programas);

// The plan of one change: one PC step checked and worded as a plan step of
// the agent would be, titled with its card text. Only the settings of the
// tab and `inicio`; anything else is refused with kSoloAjustes.
lib::Resultado<plan::Plan> plan_de_ajuste(std::string_view accion, const nlohmann::json& argumentos);

// Builds and runs that plan; the run's answer carries the journal's name,
// which the plan undo takes back. One change at a time: a second one while
// the first runs is refused with kOtroCambio. Without a Windows nothing runs
// (kSinWindowsCambiar): no journal, no history line.
QCoro::Task<lib::Resultado<plan::ResultadoPlan>> cambiar_ajuste(std::shared_ptr<obs::EstadoObs> estado,
                                                                std::string accion, nlohmann::json argumentos,
                                                                plan::Entorno entorno = {});

}  // namespace agente::mod
