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
lib::Resultado<Terminado> ejecutar(const Orden&) { return lib::falla("sin implementar"); }
std::string como_utf8(std::string_view b) { return std::string(b); }
std::wstring linea_de_ordenes(const std::filesystem::path&, const std::vector<std::string>&) { return {}; }
std::optional<std::filesystem::path> raiz_windows() { return std::nullopt; }
std::filesystem::path a_local(std::string_view r) { return std::filesystem::path(std::string(r)); }
std::string a_windows(const std::filesystem::path& r) { return r.string(); }
std::optional<std::filesystem::path> herramienta_sistema(std::string_view) { return std::nullopt; }
std::optional<std::filesystem::path> buscar_en_ruta(std::string_view) { return std::nullopt; }
std::optional<std::string> destino_acceso(const std::filesystem::path&) { return std::nullopt; }
std::string acceso_binario(const std::string&) { return {}; }
std::vector<char> unidades_fijas() { return {}; }
bool de_dueno_confiable(const std::filesystem::path&) { return false; }
std::intptr_t abrir_con_shell(std::string_view, const std::optional<std::string>&) { return 31; }
std::vector<Ventana> ventanas() { return {}; }
bool minimizar_ventana(std::uint64_t) { return false; }
bool restaurar_ventana(std::uint64_t) { return false; }
lib::Resultado<std::int32_t, FalloElevado> ejecutar_elevado(const std::filesystem::path&, const std::vector<std::string>&,
                                                          std::chrono::milliseconds) {
    return lib::falla(FalloElevado{false, "sin implementar"});
}
std::vector<Proceso> procesos_con_ruta() { return {}; }
bool terminar_proceso(std::uint32_t) { return false; }
}  // namespace plataforma
