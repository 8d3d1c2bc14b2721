// Running winget: found on the search path like Windows finds it, started with
// an argument list and a time limit, its two outputs read as one text.

#include "winget/winget.hpp"

#include <algorithm>

#include "lib/base/utf8.hpp"
#include "plataforma/ejecutar.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/windows_raiz.hpp"
#include "winget/tabla.hpp"

namespace winget {

namespace {

constexpr const char* kSinWinget = "Este Windows no tiene winget (viene con el Instalador de aplicaciones).";
constexpr const char* kSinWindows = "Este sistema no es Windows, y winget sólo existe en Windows.";

// What is missing when winget cannot be found: winget itself, or a Windows.
const char* sin_winget() { return plataforma::hay_windows() ? kSinWinget : kSinWindows; }
constexpr const char* kVenceBusqueda = "winget tardó demasiado en buscar; prueba otra vez.";
constexpr const char* kVenceInstalacion = "winget tardó demasiado y lo paré; no sé si llegó a instalarse.";
constexpr const char* kVenceOtra = "winget tardó demasiado y lo paré.";

// winget's transient internal error: when it comes with nothing said on
// either stream, one more run after a short pause usually gets through.
constexpr std::uint32_t kErrorInterno = 0x8A150001;
constexpr std::chrono::milliseconds kPausaReintento{400};

lib::Resultado<Salida> una_vez(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                               std::chrono::milliseconds limite, std::string_view si_vence) {
    plataforma::Orden orden;
    orden.programa = programa;
    orden.argumentos = argumentos;
    orden.limite = limite;
    auto r = plataforma::ejecutar(orden);
    if (!r) return lib::falla(sin_winget());
    if (r->vencido) return lib::falla(std::string(si_vence));
    Salida s{r->codigo, plataforma::como_utf8(r->salida)};
    const auto error = plataforma::como_utf8(r->error);
    if (const auto e = lib::utf8::recortar(error); !e.empty()) {
        s.texto += '\n';
        s.texto += e;
    }
    return s;
}

}  // namespace

lib::Resultado<Salida> ejecutar(const std::vector<std::string>& argumentos, std::chrono::milliseconds limite,
                                std::string_view si_vence) {
    const auto programa = plataforma::buscar_en_ruta("winget.exe");
    if (!programa) return lib::falla(sin_winget());
    auto r = una_vez(*programa, argumentos, limite, si_vence);
    if (r && static_cast<std::uint32_t>(r->codigo) == kErrorInterno && lib::utf8::recortar(r->texto).empty()) {
        plataforma::reloj().dormir(kPausaReintento);
        return una_vez(*programa, argumentos, limite, si_vence);
    }
    return r;
}

lib::Resultado<Salida> ejecutar(const std::vector<std::string>& argumentos) {
    return ejecutar(argumentos, kPlazoInstalacion, kVenceOtra);
}

lib::Resultado<std::vector<ProgramaWinget>> buscar(std::string_view consulta, std::chrono::milliseconds limite) {
    if (!consulta_valida(consulta)) return lib::falla("Dime el nombre del programa que quieres");
    auto r = ejecutar(argumentos_busqueda(consulta), limite, kVenceBusqueda);
    if (!r) return lib::falla(std::move(r).error());
    return respuesta_busqueda(r->codigo, r->texto);
}

lib::Resultado<std::vector<ProgramaWinget>> buscar(std::string_view consulta) {
    return buscar(consulta, kPlazoBusqueda);
}

Instalado instalado(std::string_view id, std::chrono::milliseconds limite) {
    auto r = ejecutar(argumentos_lista(id), limite, kVenceOtra);
    if (!r) return {};
    return leer_lista(id, r->codigo, r->texto);
}

lib::Resultado<obs::acciones::Recibo> instalar(std::string_view id, std::uint64_t cuando,
                                               std::chrono::milliseconds limite) {
    if (!id_valido(id)) return lib::falla("Ese identificador de programa no tiene buena pinta; no lo instalo.");
    // What was there first: an install over an installed package is an
    // upgrade that ends with 0 like a new install.
    const auto lista_limite = std::min(limite, kPlazoBusqueda);
    const Instalado antes = instalado(id, lista_limite);
    auto r = ejecutar(argumentos_instalacion(id), limite, kVenceInstalacion);
    if (!r) return lib::falla(std::move(r).error());
    Instalado despues;
    if (r->codigo == 0 && antes.estado == Instalado::Estado::si) despues = instalado(id, lista_limite);
    return respuesta_instalacion(id, r->codigo, cuando, antes, despues);
}

lib::Resultado<obs::acciones::Recibo> instalar(std::string_view id, std::uint64_t cuando) {
    return instalar(id, cuando, kPlazoInstalacion);
}

}  // namespace winget
