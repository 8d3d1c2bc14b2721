#pragma once
// The device report: the PC's processors, graphics adapters with their
// drivers and memory, installed memory and the Windows edition, gathered from
// an inventory script that PowerShell runs and from the adapters DXGI lists,
// then merged. Hardware only: no user, computer, domain or account name.
//
// The report is always an object, keys in byte order at every level; what
// was not gathered is named by a code in collection_errors.

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "plataforma/adaptadores.hpp"
#include "plataforma/ejecutar.hpp"

namespace device_telemetry {

using Json = nlohmann::json;

inline constexpr std::chrono::milliseconds kLimiteInventario{12'000};
// The longest output taken; one byte more is read to tell that it is longer.
inline constexpr std::size_t kTopeInventario = 65'536;
inline constexpr int kVersionInforme = 4;

// The script PowerShell runs, and the whole argument list it gets.
std::string_view guion_inventario();
std::vector<std::string> argumentos_inventario();

// What a finished (or ended) script run gives: its object, or an object that
// holds only collection_errors with the one inventory code.
Json leer_inventario(const lib::Resultado<plataforma::Terminado>& hecho);

// Runs the script (blocking, at most `limite` plus ending an overrun).
Json inventario(std::chrono::milliseconds limite = kLimiteInventario);

// An adapter as a graphics entry of the report.
Json entrada_adaptador(const plataforma::AdaptadorGrafico& a);

// The merge of the adapters into the inventory, the completeness checks and
// the closing fields.
Json completar(Json informe, const plataforma::Adaptadores& adaptadores);

// The whole collection (blocking).
Json recoger_informe(std::chrono::milliseconds limite = kLimiteInventario);

// The body of the three report commands: the collection on the pool, never
// on the back-end thread; never an error.
QCoro::Task<Json> comando_informe();

}  // namespace device_telemetry
