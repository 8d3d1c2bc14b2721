#pragma once
// The programs installed on the PC, built afresh from Windows on every call:
// Start Menu and desktop shortcuts, the uninstall and App Paths entries of the
// registry, and the places OBS Studio is usually found. Nothing is kept.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace programas {

struct ProgramaInstalado {
    std::string nombre;  // display name as the source gives it
    std::string ruta;    // full path of the executable, Windows form, as the source gives it
    bool operator==(const ProgramaInstalado&) const = default;
};

// Blocking (folders, the registry, every fixed drive). Never fails: a source
// that cannot be read adds nothing.
std::vector<ProgramaInstalado> listar_instalados();

// The path names an ordinary program the assistant may start: no shell,
// script host, system console, uninstaller, script, installer or shortcut.
// Pure.
bool es_programa(std::string_view ruta);

// Inner steps, exposed for the tests.
void buscar_accesos(const std::string& carpeta, unsigned profundidad, std::vector<ProgramaInstalado>& lista);
std::optional<std::string> exe_de_valor(std::string_view valor);
std::vector<std::string> bibliotecas_steam(std::string_view texto);

// {nombre, ruta} in this order; a list as an array of them.
nlohmann::ordered_json escribir_apertura(const ProgramaInstalado& p);
nlohmann::ordered_json escribir_aperturas(const std::vector<ProgramaInstalado>& lista);

}  // namespace programas
