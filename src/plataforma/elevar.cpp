/*
 * Runs a program with administrator's rights and returns its exit code, blocking the caller until
 * it ends or the limit passes. The platform picks one of two bodies with the same contract. On
 * Windows the shell starts the tool and hands back a process handle, which is waited on, read and
 * closed here. Elsewhere a file under the Windows root answers for the prompt and `ejecutar` does
 * the running. Failures carry a flag that separates a refusal from other errors.
 */
#include "plataforma/elevar.hpp"

#include "plataforma/ejecutar.hpp"
#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "plataforma/error_windows.hpp"
#else
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#endif

namespace plataforma {

namespace {

constexpr const char* kVencido = "se acabó el tiempo de espera y el programa no terminó";

}  // namespace

#ifdef _WIN32

lib::Resultado<std::int32_t, FalloElevado> ejecutar_elevado(const std::filesystem::path& programa,
                                                          const std::vector<std::string>& argumentos,
                                                          std::chrono::milliseconds limite) {
    if (!programa.is_absolute()) return lib::falla(FalloElevado{false, "la ruta del programa no es absoluta"});
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // `info` keeps bare pointers into both strings, so they must outlive the ShellExecuteExW call.
    const std::wstring archivo = programa.wstring();
    const std::wstring parametros = parametros_de_ordenes(argumentos);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The permission prompt is Windows' own window: it shows whatever the
    // flags; the tool itself runs without one.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = archivo.c_str();
    info.lpParameters = parametros.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        const DWORD e = GetLastError();
        if (e == ERROR_CANCELLED) return lib::falla(FalloElevado{true, error_windows(e).texto});
        return lib::falla(FalloElevado{false, error_windows(e).texto});
    }
    // The shell can report success without handing over a process, and then there is nothing to
    // wait on.
    if (!info.hProcess) return lib::falla(FalloElevado{false, "Windows no dio el proceso que arrancó"});
    // Clamped below INFINITE, which would wait for ever. Unclamped, 5,000,000,000 ms would be cut
    // to 705,032,704 by the cast.
    const auto ms = limite.count() <= 0 ? 0 : limite.count() >= INFINITE ? INFINITE - 1 : limite.count();
    const DWORD espera = WaitForSingleObject(info.hProcess, static_cast<DWORD>(ms));
    if (espera != WAIT_OBJECT_0) {
        // Ending is asynchronous, hence the second wait, bounded at five seconds.
        TerminateProcess(info.hProcess, 1);
        WaitForSingleObject(info.hProcess, 5000);
        CloseHandle(info.hProcess);
        return lib::falla(FalloElevado{false, kVencido});
    }
    DWORD codigo = 0;
    const BOOL leido = GetExitCodeProcess(info.hProcess, &codigo);
    // Taken before CloseHandle, which may overwrite it.
    const DWORD e = GetLastError();
    CloseHandle(info.hProcess);
    if (!leido) return lib::falla(FalloElevado{false, error_windows(e).texto});
    // Same 32 bits, read as signed: 0x80070005 becomes -2147024891.
    return static_cast<std::int32_t>(codigo);
}

#else

lib::Resultado<std::int32_t, FalloElevado> ejecutar_elevado(const std::filesystem::path& programa,
                                                          const std::vector<std::string>& argumentos,
                                                          std::chrono::milliseconds limite) {
    auto raiz = raiz_windows();
    if (!raiz) return lib::falla(FalloElevado{false, "en este sistema no se puede pedir permiso de administrador"});
    if (auto respuesta = lib::leer_archivo(*raiz / "consentimiento", 64);
        respuesta && lib::utf8::recortar(*respuesta) == "no")
        return lib::falla(FalloElevado{true, "The operation was canceled by the user. (os error 1223)"});
    Orden orden;
    orden.programa = programa;
    orden.argumentos = argumentos;
    orden.limite = limite;
    auto r = ejecutar(orden);
    if (!r) return lib::falla(FalloElevado{false, r.error()});
    // Checked first, since `codigo` means nothing after a timeout.
    if (r->vencido) return lib::falla(FalloElevado{false, kVencido});
    return r->codigo;
}

#endif

}  // namespace plataforma
