#pragma once
// Windows' package manager, run as a hidden child with no questions to the
// user: searching its catalogue and installing one package by its exact id.
// Blocking.

#include <nlohmann/json.hpp>

#include <chrono>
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

// Every run of winget has a time limit: a search that hangs on a source and an
// installer that waits for a window nobody sees must not hold the caller for
// good. A search answers in seconds; the slowest installers take minutes.
inline constexpr std::chrono::milliseconds kPlazoBusqueda{60'000};
inline constexpr std::chrono::milliseconds kPlazoInstalacion{20 * 60'000};

lib::Resultado<std::vector<ProgramaWinget>> buscar(std::string_view consulta);
lib::Resultado<obs::acciones::Recibo> instalar(std::string_view id, std::uint64_t cuando);
// winget.exe from the search path (never the current folder) with these
// arguments, one each, and no console window. The text is standard output,
// then a line feed and standard error when that says anything. A silent
// internal error (0x8A150001, nothing on either stream) gets one more run
// 0.4 s later. Not found or not startable: the "no winget" text.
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

// The same operations with their time limit given (the ones above use the
// limits above); `si_vence` is the error answered when the time runs out.
lib::Resultado<std::vector<ProgramaWinget>> buscar(std::string_view consulta, std::chrono::milliseconds limite);
lib::Resultado<obs::acciones::Recibo> instalar(std::string_view id, std::uint64_t cuando,
                                               std::chrono::milliseconds limite);
lib::Resultado<Salida> ejecutar(const std::vector<std::string>& argumentos, std::chrono::milliseconds limite,
                                std::string_view si_vence);

// A search query worth sending: 2 to 80 bytes once trimmed, no control characters.
bool consulta_valida(std::string_view consulta);

// The argument lists after `winget`, one element per argument.
std::vector<std::string> argumentos_busqueda(std::string_view consulta);  // the query as given, trimmed
std::vector<std::string> argumentos_instalacion(std::string_view id);      // the id as given

std::vector<std::string> argumentos_lista(std::string_view id);           // winget list of that exact id

// What was installed under an id, as `winget list` tells it: winget turns an
// install of a package already there into an upgrade that ends with 0, so
// only this says whether the install was one.
struct Instalado {
    enum class Estado { no, si, no_se } estado = Estado::no_se;
    std::string version;  // when si: the version winget lists (may be empty)
    bool operator==(const Instalado&) const = default;
};
// The list's exit code and output: 0x8A150014 (no package) is "no"; 0 with a
// row of that id (ASCII case aside) is "si" with its version, without one
// "no"; anything else "no_se".
Instalado leer_lista(std::string_view id, std::int32_t codigo, std::string_view salida);
// Runs the list (at most `limite`): no_se when winget could not answer.
Instalado instalado(std::string_view id, std::chrono::milliseconds limite);

// The answer of an install that ended with `codigo`: the receipt, or the error
// text. `antes` is what was installed before; `despues` what the list says
// after an install that was an upgrade (no_se when not read).
lib::Resultado<obs::acciones::Recibo> respuesta_instalacion(std::string_view id, std::int32_t codigo,
                                                            std::uint64_t cuando,
                                                            const Instalado& antes = {Instalado::Estado::no, ""},
                                                            const Instalado& despues = {});

}  // namespace winget
