#pragma once
// Windows' package manager, run as a hidden child with no questions to the
// user: searching its catalogue and installing one package by its exact id.
// Blocking.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"

namespace winget {

struct ProgramaWinget {
    std::string nombre;
    std::string id;
    std::string version;
    std::string origen;
    bool operator==(const ProgramaWinget&) const = default;
};

struct Salida {
    std::int32_t codigo = 0;
    std::string texto;
};

lib::Resultado<std::vector<ProgramaWinget>> buscar(std::string_view consulta);
lib::Resultado<obs::acciones::Recibo> instalar(std::string_view id, std::uint64_t cuando);
lib::Resultado<Salida> ejecutar(const std::vector<std::string>& argumentos);
// The Spanish text of an exit code and whether it counts as done.
struct TextoCodigo {
    bool exito = false;
    std::string texto;
};
TextoCodigo texto_de_codigo(std::int32_t codigo);
bool id_valido(std::string_view id);

// Writes the member `encontrados` (array of {nombre, id, version, origen}).
void escribir_busqueda(nlohmann::ordered_json& objeto, const std::vector<ProgramaWinget>& lista);

}  // namespace winget
