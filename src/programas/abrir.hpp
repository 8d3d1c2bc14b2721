#pragma once
// A program named the way people speak, turned into one installed program and
// opened; and the Windows Update page. Blocking.

#include <cstdint>
#include <functional>
#include <optional>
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

// The steps underneath, over a list already built (the calls above build it
// afresh each time), for the tests and for callers that hold one.
//
// The score of one program for a folded query: 0 (name or file stem equal) to
// 3 (name contains it); nothing when the program is no candidate.
std::optional<unsigned> puntuar(const ProgramaInstalado& programa, std::string_view consulta);
lib::Resultado<Apertura> encontrar_en(const std::vector<ProgramaInstalado>& lista, std::string_view nombre);
std::string frase_apertura(const Apertura& apertura);
lib::Resultado<void> abrir_en(const std::vector<ProgramaInstalado>& lista, std::string_view ruta);
// The folder a program starts in: the text before the path's last separator,
// unless that leaves a drive root ("C:\app.exe") or nothing ("app.exe").
std::optional<std::string> carpeta_de_trabajo(std::string_view ruta);
// Tests `abierto` at once and then every 250 ms of the process clock, 20
// tests in all (a last pause follows a 20th failing one); true when one said yes.
bool esperar_a_verlo(const std::function<bool()>& abierto);

}  // namespace programas
