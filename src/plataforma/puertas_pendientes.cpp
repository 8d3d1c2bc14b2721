// Placeholder bodies of the new platform doors until their real sides land.
#include "plataforma/accesos.hpp"
#include "plataforma/ejecutar.hpp"
#include "plataforma/elevar.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/shell.hpp"
#include "plataforma/unidades.hpp"
#include "plataforma/ventanas.hpp"
#include "plataforma/windows_raiz.hpp"

namespace plataforma {
// Answers nullopt for every path without looking at the disk.
std::optional<std::string> destino_acceso(const std::filesystem::path&) { return std::nullopt; }
std::string acceso_binario(const std::string&) { return {}; }
std::vector<char> unidades_fijas() { return {}; }
// False for every path, so code that requires a true answer here refuses them all.
bool de_dueno_confiable(const std::filesystem::path&) { return false; }
std::intptr_t abrir_con_shell(std::string_view, const std::optional<std::string>&) { return 31; }
std::vector<Ventana> ventanas() { return {}; }
bool minimizar_ventana(std::uint64_t) { return false; }
bool restaurar_ventana(std::uint64_t) { return false; }
// Starts nothing and does not wait: the call returns at once with the failure, whatever the
// program, arguments or time limit.
lib::Resultado<std::int32_t, FalloElevado> ejecutar_elevado(const std::filesystem::path&, const std::vector<std::string>&,
                                                          std::chrono::milliseconds) {
    return lib::falla(FalloElevado{false, "sin implementar"});
}
// Always empty, so an empty list here is no proof that a program is not running.
std::vector<Proceso> procesos_con_ruta() { return {}; }
bool terminar_proceso(std::uint32_t) { return false; }
}  // namespace plataforma
