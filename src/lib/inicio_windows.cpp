/*
 * Turns starting with Windows on or off for the current user and remembers the choice. Applying a
 * choice changes the Run value first and writes the preference file only once that step has
 * succeeded. At launch the file is read back and the same function applies it again, so the Run
 * value follows the program's present path. The overloads without a registry argument only supply
 * the system's registry and folders.
 */
#include "lib/inicio_windows.hpp"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "lib/base/archivos.hpp"
#include "plataforma/config_aplicacion.hpp"
#include "plataforma/rutas.hpp"

namespace lib {

using plataforma::Raiz;

bool inicio_con_windows_activo(plataforma::Registro& registro) {
    auto v = registro.leer(Raiz::UsuarioActual, plataforma::kClaveRun, kValorRun);
    return v.ok() && v->es_texto();
}

bool inicio_con_windows_activo() { return inicio_con_windows_activo(plataforma::registro_del_sistema()); }

Resultado<std::filesystem::path> ruta_del_programa() {
#ifdef _WIN32
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) {
            DWORD e = GetLastError();
            return falla("No se pudo leer la ruta del programa (os error " + std::to_string(e) + ")");
        }
        // A path that does not fit makes the call return the buffer's full size, so only a smaller
        // count proves it whole. The buffer starts at MAX_PATH (260) and doubles to 520, 1040 and
        // so on.
        if (n < buf.size()) {
            buf.resize(n);
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 2);
    }
#else
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return falla(texto_error_os(ec.value()));
    return p;
#endif
}

// A failed lookup is not reported here: it travels inside its Resultado until a step needs that
// value.
EntornoInicio entorno_inicio_del_sistema() { return {ruta_del_programa(), plataforma::carpeta_config_aplicacion()}; }

Resultado<void> aplicar_inicio_con_windows(plataforma::Registro& registro, const EntornoInicio& entorno,
                                           bool activar) {
    if (activar) {
        // Checked only when turning on, so an unknown program path does not stop the user from
        // turning it off.
        if (!entorno.programa) return falla(entorno.programa.error());
        // The quotes keep a path with spaces in one piece when Windows reads the value as a
        // command line.
        std::string dato = "\"" + plataforma::texto(*entorno.programa) + "\"";
        auto r = registro.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, kValorRun,
                                   plataforma::ValorRegistro::sz(std::move(dato)));
        if (!r) return falla(r.error().texto);
    } else if (inicio_con_windows_activo(registro)) {
        // A value of another type is not ours to remove: it is left alone.
        auto r = registro.borrar(Raiz::UsuarioActual, plataforma::kClaveRun, kValorRun);
        if (!r) return falla(r.error().texto);
    }

    // Also reached when turning off found no text value to delete, so the choice is stored even if
    // the registry needed no change.
    if (!entorno.carpeta_config) return falla(entorno.carpeta_config.error());
    if (auto r = crear_carpetas(*entorno.carpeta_config); !r) return r;
    auto escrito = escribir_archivo_atomico(*entorno.carpeta_config / kArchivoPreferenciaInicio,
                                            activar ? "true" : "false");
    if (!escrito) return falla(escrito.error());
    return {};
}

Resultado<void> aplicar_inicio_con_windows(bool activar) {
    return aplicar_inicio_con_windows(plataforma::registro_del_sistema(), entorno_inicio_del_sistema(), activar);
}

Resultado<void> aplicar_preferencia_al_arrancar(plataforma::Registro& registro, const EntornoInicio& entorno,
                                                bool base_api_usable) {
    if (!entorno.carpeta_config) return falla(entorno.carpeta_config.error());
    // With no file yet this gives true, so a first launch with a usable base address writes the
    // Run value and then creates the file.
    const bool activar = preferencia_inicio(*entorno.carpeta_config / kArchivoPreferenciaInicio);
    if (base_api_usable) (void)aplicar_inicio_con_windows(registro, entorno, activar);
    return {};
}

Resultado<void> aplicar_preferencia_al_arrancar(bool base_api_usable) {
    return aplicar_preferencia_al_arrancar(plataforma::registro_del_sistema(), entorno_inicio_del_sistema(),
                                           base_api_usable);
}

bool preferencia_inicio(const std::filesystem::path& archivo) {
    // "true" or "false" with some white space; anything larger is not ours.
    auto texto = leer_archivo(archivo, 4096);
    if (!texto.ok()) return true;
    std::string_view t = *texto;
    constexpr std::string_view kBlanco = " \t\r\n";
    auto inicio = t.find_first_not_of(kBlanco);
    if (inicio == std::string_view::npos) return true;
    // For " false\r\n" the first kept character is at 1 and the last at 5, so the length is 5 - 1
    // + 1 = 5 and "false" is left.
    t = t.substr(inicio, t.find_last_not_of(kBlanco) - inicio + 1);
    // The match is exact and case-sensitive: "False" or "0" still counts as on.
    return t != "false";
}

}  // namespace lib
