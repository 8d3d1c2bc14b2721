#include "plataforma/tuberia_segura.hpp"

#ifdef _WIN32
#include <windows.h>
#include <sddl.h>

#include <exception>
#include <memory>

#include "plataforma/error_windows.hpp"
#include "plataforma/utf16.hpp"
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace plataforma {

#ifdef _WIN32

namespace {

struct CerrarHandle {
    void operator()(void* h) const {
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using Handle = std::unique_ptr<void, CerrarHandle>;

// The TokenUser block of a process token, or the system's text.
lib::Resultado<std::unique_ptr<char[]>> usuario_de_token(HANDLE token) {
    DWORD largo = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &largo);
    if (largo == 0) return lib::falla(error_windows(GetLastError()).texto);
    auto bloque = std::make_unique<char[]>(largo);
    if (!GetTokenInformation(token, TokenUser, bloque.get(), largo, &largo))
        return lib::falla(error_windows(GetLastError()).texto);
    return bloque;
}

lib::Resultado<std::unique_ptr<char[]>> usuario_del_proceso(HANDLE proceso) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(proceso, TOKEN_QUERY, &token)) return lib::falla(error_windows(GetLastError()).texto);
    Handle guardia(token);
    return usuario_de_token(token);
}

}  // namespace

lib::Resultado<std::string> sid_del_usuario() {
    auto usuario = usuario_del_proceso(GetCurrentProcess());
    if (!usuario) return lib::falla(usuario.error());
    wchar_t* texto = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(usuario->get())->User.Sid, &texto))
        return lib::falla(error_windows(GetLastError()).texto);
    std::string sid = a_utf8(texto);
    LocalFree(texto);
    return sid;
}

lib::Resultado<void*> crear_instancia_tuberia(std::string_view nombre, bool primera) {
    auto sid = sid_del_usuario();
    if (!sid) return lib::falla(sid.error());
    // Protected list (no inherited entries) with one entry: full access for
    // the current user. Nobody else, not even an administrator's process of
    // another account, may open or serve this name.
    const std::wstring sddl = a_utf16("D:P(A;;GA;;;" + *sid + ")");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return lib::falla(error_windows(GetLastError()).texto);
    SECURITY_ATTRIBUTES atributos{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    const std::wstring ruta = a_utf16("\\\\.\\pipe\\" + std::string(nombre));
    DWORD modo = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
    if (primera) modo |= FILE_FLAG_FIRST_PIPE_INSTANCE;
    HANDLE h = CreateNamedPipeW(ruta.c_str(), modo, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_REJECT_REMOTE_CLIENTS,
                                PIPE_UNLIMITED_INSTANCES, 65536, 65536, 0, &atributos);
    const DWORD codigo = GetLastError();
    LocalFree(descriptor);
    if (h == INVALID_HANDLE_VALUE) {
        SetLastError(codigo);  // callers tell a taken name (ERROR_ACCESS_DENIED) by it
        return lib::falla(error_windows(codigo).texto);
    }
    // The first-instance flag, checked once more: a name that already had an
    // instance now counts more than ours (some Windows-compatible systems
    // ignore the flag).
    DWORD instancias = 0;
    if (primera && GetNamedPipeHandleStateW(h, nullptr, &instancias, nullptr, nullptr, nullptr, 0) && instancias > 1) {
        CloseHandle(h);
        SetLastError(ERROR_ACCESS_DENIED);
        return lib::falla(error_windows(ERROR_ACCESS_DENIED).texto);
    }
    return static_cast<void*>(h);
}

lib::Resultado<bool> cliente_es_del_usuario(void* instancia, std::size_t leidos) {
    // The client's user is read through the pipe itself: impersonate it,
    // open the thread's token, go back to our own identity. Opening the
    // client's process instead fails when that process runs elevated and we
    // do not (the Stream Deck application started as administrator).
    if (leidos == 0) return lib::falla(error_windows(ERROR_CANNOT_IMPERSONATE).texto);
    if (!ImpersonateNamedPipeClient(static_cast<HANDLE>(instancia)))
        return lib::falla(error_windows(GetLastError()).texto);
    HANDLE token = nullptr;
    // As ourselves: a client that allows only identification may still be
    // looked at.
    const BOOL abierto = OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token);
    const DWORD error = GetLastError();
    // Never go on as the client: a thread that cannot take its own identity
    // back must not run anything else.
    if (!RevertToSelf()) std::terminate();
    if (!abierto) return lib::falla(error_windows(error).texto);
    Handle guardia(token);
    auto suyo = usuario_de_token(token);
    if (!suyo) return lib::falla(suyo.error());
    auto mio = usuario_del_proceso(GetCurrentProcess());
    if (!mio) return lib::falla(mio.error());
    return EqualSid(reinterpret_cast<TOKEN_USER*>(suyo->get())->User.Sid,
                    reinterpret_cast<TOKEN_USER*>(mio->get())->User.Sid) != FALSE;
}

#else

bool par_es_del_usuario(std::intptr_t descriptor) {
    struct ucred credenciales {};
    socklen_t largo = sizeof credenciales;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credenciales, &largo) != 0) return false;
    return largo == sizeof credenciales && credenciales.uid == geteuid();
}

std::optional<std::int64_t> pid_del_par(std::intptr_t descriptor) {
    struct ucred credenciales {};
    socklen_t largo = sizeof credenciales;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credenciales, &largo) != 0 ||
        largo != sizeof credenciales || credenciales.pid <= 0)
        return std::nullopt;
    return credenciales.pid;
}

#endif

}  // namespace plataforma
