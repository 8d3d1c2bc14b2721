#include "plataforma/shell.hpp"

#include <filesystem>
#include <string>

#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "plataforma/utf16.hpp"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "lib/base/archivos.hpp"
#include "plataforma/accesos.hpp"
#include "plataforma/ejecutar.hpp"

extern char** environ;
#endif

namespace plataforma {

namespace fs = std::filesystem;

#ifdef _WIN32

std::intptr_t abrir_con_shell(std::string_view archivo, const std::optional<std::string>& carpeta) {
    // The shell may hand the work to COM objects: an apartment on this thread
    // (one already set up in either mode is fine).
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring a = a_utf16(archivo);
    const std::wstring c = carpeta ? a_utf16(*carpeta) : std::wstring();
    HINSTANCE r = ShellExecuteW(nullptr, L"open", a.c_str(), nullptr, carpeta ? c.c_str() : nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<std::intptr_t>(r);
}

#else

namespace {

constexpr std::intptr_t kArrancado = 42;
constexpr std::intptr_t kNoEncontrado = 2;        // ERROR_FILE_NOT_FOUND
constexpr std::intptr_t kRutaNoEncontrada = 3;    // ERROR_PATH_NOT_FOUND
constexpr std::intptr_t kAccesoDenegado = 5;      // ERROR_ACCESS_DENIED
constexpr std::intptr_t kFormatoInvalido = 11;    // ERROR_BAD_FORMAT
constexpr std::intptr_t kSinAsociacion = 31;      // SE_ERR_NOASSOC

// A path, as opposed to an address: "X:\…", "X:/…" or a Linux absolute path.
bool es_ruta(std::string_view t) {
    if (!t.empty() && t[0] == '/') return true;
    return t.size() >= 3 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z')) && t[1] == ':' &&
           (t[2] == '\\' || t[2] == '/');
}

// Starts the program detached: a first child starts a new session and the
// program in it, then ends at once and is reaped here, so the program is
// nobody's zombie. Between fork and exec only async-signal-safe calls run.
// The program's exec failure comes back through a pipe closed on exec.
std::intptr_t arrancar_suelto(const std::string& programa, const std::vector<std::string>& argumentos,
                              const std::optional<std::string>& carpeta) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) return kSinAsociacion;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(programa.c_str()));
    for (const auto& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* dir = carpeta ? carpeta->c_str() : nullptr;
    pid_t primero = ::fork();
    if (primero < 0) {
        ::close(tubo[0]);
        ::close(tubo[1]);
        return kSinAsociacion;
    }
    if (primero == 0) {
        ::setsid();
        pid_t segundo = ::fork();
        if (segundo != 0) ::_exit(segundo < 0 ? 1 : 0);
        struct sigaction defecto {};
        defecto.sa_handler = SIG_DFL;
        for (int s = 1; s < NSIG; ++s) ::sigaction(s, &defecto, nullptr);
        sigset_t vacio;
        sigemptyset(&vacio);
        ::sigprocmask(SIG_SETMASK, &vacio, nullptr);
        int nulo = ::open("/dev/null", O_RDWR);
        if (nulo >= 0) {
            ::dup2(nulo, 0);
            ::dup2(nulo, 1);
            ::dup2(nulo, 2);
        }
        int e = 0;
        if (dir && ::chdir(dir) != 0) e = -errno;
        if (e == 0) {
            ::execve(programa.c_str(), argv.data(), environ);
            e = errno;
        }
        (void)!::write(tubo[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(tubo[1]);
    int estado = 0;
    while (::waitpid(primero, &estado, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t n;
    do {
        n = ::read(tubo[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    ::close(tubo[0]);
    if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) return kSinAsociacion;
    if (n != static_cast<ssize_t>(sizeof e)) return kArrancado;
    if (e < 0) return kRutaNoEncontrada;
    if (e == ENOENT || e == ENOTDIR) return kNoEncontrado;
    if (e == EACCES || e == EPERM) return kAccesoDenegado;
    if (e == ENOEXEC) return kFormatoInvalido;
    return kSinAsociacion;
}

}  // namespace

std::intptr_t abrir_con_shell(std::string_view archivo, const std::optional<std::string>& carpeta) {
    if (!es_ruta(archivo)) {
        auto raiz = raiz_windows();
        if (!raiz) return kSinAsociacion;
        std::string linea(archivo);
        for (char& c : linea)
            if (c == '\n' || c == '\r') c = ' ';
        if (!lib::anexar_linea(*raiz / "shell-abierto.log", linea)) return kAccesoDenegado;
        return kArrancado;
    }
    fs::path programa = a_local(archivo);
    std::vector<std::string> argumentos;
    std::optional<std::string> dir;
    if (carpeta) dir = a_local(*carpeta).string();
    if (programa.extension() == ".lnk" || programa.extension() == ".LNK") {
        // The shell opens a shortcut as its target with the shortcut's
        // arguments, in the target's folder here.
        if (::access(programa.c_str(), F_OK) != 0) return kNoEncontrado;
        const auto acceso = leer_acceso(programa);
        if (!acceso) return kFormatoInvalido;
        programa = a_local(acceso->destino);
        argumentos = dividir_linea(acceso->argumentos);
        dir = programa.parent_path().string();
    }
    struct stat st {};
    if (::stat(programa.c_str(), &st) != 0) return errno == EACCES ? kAccesoDenegado : kNoEncontrado;
    if (!S_ISREG(st.st_mode) || ::access(programa.c_str(), X_OK) != 0) return kAccesoDenegado;
    return arrancar_suelto(programa.string(), argumentos, dir);
}

#endif

}  // namespace plataforma
