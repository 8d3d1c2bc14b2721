#pragma once
// Windows settings changed in place, each with the record that puts it back:
// the user's registry switches (game mode, Xbox recording, notifications,
// call ducking), the power plan, USB selective suspend, GPU scheduling, mouse
// acceleration and the default microphone's volume; and the programs that
// start with Windows (agente/pc/inicio.hpp). Every change reads the setting
// first and answers, with its sentence, the undo of what it changed.
//
// Blocking (Windows tools, the permission prompt): run on the pool for
// blocking work.

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agente/pc/acciones.hpp"
#include "lib/base/resultado.hpp"

namespace agente::pc {

// The names answered here, in the order of the action table.
inline constexpr std::array<std::string_view, 16> kAjustesWindows = {
    "energia",         "modo_juego",        "grabacion_xbox", "notificaciones", "inicio",       "gpu_programacion",
    "usb_suspension",  "raton_aceleracion", "micro_volumen",  "atenuar_comunicaciones",         "energia_guid",
    "registro",        "gpu_por_defecto",   "usb_valores",    "raton_valores",  "inicio_lista"};

// The setting and start-up actions and their undo rows, by name. Nothing for a
// name that is none of them (the caller goes on with its own table).
std::optional<lib::Resultado<ResultadoPc>> cambiar_ajuste_windows(std::string_view nombre,
                                                                  const nlohmann::json& argumentos, bool activar);

// The user's registry values (key, name) that a switch action writes (and
// so the only ones its undo may put back); none for another name.
std::vector<std::pair<std::string_view, std::string_view>> valores_de_interruptor(std::string_view accion);

// The microphone's volume scalar as a decimal text: `porcentaje` (0 to 100)
// with its point moved two places, exact as written in decimal (37.5 gives
// "0.375", 60 gives "0.6", 100 gives "1").
std::string escalar_de_porcentaje(double porcentaje);

// The percentage of a scalar printed by PowerShell ("0.38" gives 38, "1E-05"
// gives 0.001); nothing for a text that is not a number from 0 to 1.
std::optional<double> porcentaje_de_escalar(std::string_view texto);

}  // namespace agente::pc
