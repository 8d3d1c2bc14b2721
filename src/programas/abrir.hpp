#pragma once
// A program named the way people speak, turned into one installed program and
// opened; and the Windows Update page. Blocking.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"
#include "programas/descubrir.hpp"

namespace programas {

struct Apertura {
    ProgramaInstalado elegido;
    std::vector<ProgramaInstalado> otros;  // at most 4, best first
};

std::string normalizar(std::string_view nombre);
lib::Resultado<Apertura> encontrar(std::string_view nombre);
lib::Resultado<std::string> encontrar_con_otros(std::string_view nombre);
std::vector<std::string> procesos();           // image paths of the running processes
bool esta_abierto(std::string_view ruta);
lib::Resultado<void> abrir(std::string_view ruta);
// The catalogue action "sistema.abrir_programa": never writes the history.
lib::Resultado<obs::acciones::Recibo> abrir_programa(std::string_view nombre, std::uint64_t cuando);
// The catalogue action "sistema.abrir_windows_update".
lib::Resultado<obs::acciones::Recibo> abrir_windows_update(std::uint64_t cuando);

nlohmann::ordered_json escribir_propuesta(const Apertura& a);  // {elegido, otros}

}  // namespace programas
