#include "lib/panico_interno.hpp"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif

#ifdef DAVID_CON_LIBBACKTRACE
#include <backtrace.h>
#include <dlfcn.h>
#include <unwind.h>
#endif

#include "lib/base/pila_senales.hpp"
#include "lib/errores.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/rutas.hpp"

// The process-wide handlers that turn what would otherwise kill the process
// silently into a panic: an exception that reaches std::terminate, a fatal
// signal (an unhandled exception on Windows). Qt's fatal messages have their
// handler in panico_qt.cpp: this file needs no Qt.

namespace lib::panico_interno {

namespace {

struct Lugar {
    std::string archivo;
    std::uint_least32_t linea = 0;
};

#ifdef DAVID_CON_LIBBACKTRACE

// Made when the handlers are installed, so that a panic only has to read.
backtrace_state* g_depuracion = nullptr;

struct Marcos {
    std::uintptr_t pc[128];
    int n = 0;
};

_Unwind_Reason_Code anotar_marco(_Unwind_Context* contexto, void* datos) {
    auto* m = static_cast<Marcos*>(datos);
    int antes = 0;
    std::uintptr_t pc = _Unwind_GetIPInfo(contexto, &antes);
    if (pc == 0) return _URC_END_OF_STACK;
    if (antes == 0) --pc;  // the call instruction, not the one it returns to
    m->pc[m->n++] = pc;
    return m->n == static_cast<int>(std::size(m->pc)) ? _URC_END_OF_STACK : _URC_NO_REASON;
}

// The runtime's entries through which an exception reaches terminate with
// its origin still on the stack, just below them.
bool es_entrada_del_runtime(const char* nombre) {
    return nombre != nullptr &&
           (std::strcmp(nombre, "__cxa_throw") == 0 || std::strcmp(nombre, "__cxa_rethrow") == 0 ||
            std::strcmp(nombre, "__cxa_call_terminate") == 0 ||
            std::strcmp(nombre, "_ZSt17rethrow_exceptionNSt15__exception_ptr13exception_ptrE") == 0);
}

#ifndef DAVID_RAIZ_FUENTES
#define DAVID_RAIZ_FUENTES ""
#endif

// The throw is named by the innermost frame in our own sources: a throw from
// a library's header (std::vector::at, nlohmann's readers) inlined into our
// code names our line; when no frame is ours, the innermost one that has a
// line at all.
struct Busqueda {
    std::optional<Lugar> primero;
    std::optional<Lugar> propio;
};

int al_ver_linea(void* datos, std::uintptr_t, const char* archivo, int linea, const char*) {
    if (archivo == nullptr || linea <= 0) return 0;
    auto* b = static_cast<Busqueda*>(datos);
    const Lugar lugar{archivo, static_cast<std::uint_least32_t>(linea)};
    if (!b->primero) b->primero = lugar;
    // Our files are named from the source root, or relative to the build
    // folder when the compiler cache rewrote their paths so that clones in
    // other folders share it; the libraries' headers keep absolute paths.
    const std::string_view raiz = DAVID_RAIZ_FUENTES;
    const std::string_view nombre(archivo);
    if ((!raiz.empty() && nombre.starts_with(raiz)) || (!nombre.empty() && nombre.front() != '/')) {
        b->propio = lugar;
        return 1;  // innermost first: this is the one
    }
    return 0;
}

void sin_informacion(void*, const char*, int) {}

std::optional<Lugar> lugar_del_lanzamiento() {
    if (g_depuracion == nullptr) return std::nullopt;
    Marcos m;
    _Unwind_Backtrace(anotar_marco, &m);
    for (int i = 0; i < m.n; ++i) {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(m.pc[i]), &info) == 0 || !es_entrada_del_runtime(info.dli_sname)) continue;
        // The runtime's own helpers (std::__throw_out_of_range…) have no
        // debug information and are passed over.
        Busqueda b;
        for (int k = i + 1; k < m.n && !b.propio; ++k)
            backtrace_pcinfo(g_depuracion, m.pc[k], al_ver_linea, sin_informacion, &b);
        return b.propio ? b.propio : b.primero;
    }
    return std::nullopt;
}

void preparar_depuracion() { g_depuracion = backtrace_create_state(nullptr, 1, sin_informacion, nullptr); }

#else

std::optional<Lugar> lugar_del_lanzamiento() { return std::nullopt; }
void preparar_depuracion() {}

#endif

[[noreturn]] void al_terminar() {
    std::string mensaje = "panic";
    const auto aqui = std::source_location::current();
    Lugar lugar{aqui.file_name(), aqui.line()};
    try {
        const std::exception_ptr ep = std::current_exception();
        mensaje = mensaje_de(ep);
        if (ep)
            if (auto l = lugar_del_lanzamiento()) lugar = std::move(*l);
    } catch (...) {
    }
    registrar(mensaje, lugar.archivo, lugar.linea, true);
    salir();
}

// --- Fatal signals ---------------------------------------------------------
//
// A signal handler may only call async-signal-safe functions, so the log's
// paths are worked out when the handlers are installed and the line is put
// together by hand in a buffer on the stack.

constexpr std::size_t MAX_RUTA = 4096;
char g_log[MAX_RUTA];
char g_log_anterior[MAX_RUTA];
char g_carpeta[MAX_RUTA];
std::atomic<bool> g_rutas_listas{false};

bool copiar(char (&destino)[MAX_RUTA], const std::string& origen) {
    if (origen.size() + 1 > MAX_RUTA) return false;
    std::memcpy(destino, origen.c_str(), origen.size() + 1);
    return true;
}

#ifdef _WIN32
// The system calls' own form of the same paths, so that a fault's handler
// converts nothing and keeps its stack small (it may run on what is left
// after a stack overflow).
wchar_t g_log_w[MAX_RUTA];
wchar_t g_log_anterior_w[MAX_RUTA];
wchar_t g_carpeta_w[MAX_RUTA];

bool copiar(wchar_t (&destino)[MAX_RUTA], const std::wstring& origen) {
    if (origen.size() + 1 > MAX_RUTA) return false;
    std::memcpy(destino, origen.c_str(), (origen.size() + 1) * sizeof(wchar_t));
    return true;
}
#endif

void preparar_rutas() {
    // A data folder that is not the user's alone gets no panic lines either.
    const auto donde = plataforma::preparar_datos("errores.log");
    if (!donde.ok()) {
        g_rutas_listas = false;
        return;
    }
    const std::filesystem::path log = *donde;
    std::filesystem::path anterior = log;
    anterior.replace_filename("errores.1.log");
    bool ok = copiar(g_log, plataforma::texto(log)) && copiar(g_log_anterior, plataforma::texto(anterior)) &&
              copiar(g_carpeta, plataforma::texto(log.parent_path()));
#ifdef _WIN32
    ok = ok && copiar(g_log_w, log.wstring()) && copiar(g_log_anterior_w, anterior.wstring()) &&
         copiar(g_carpeta_w, log.parent_path().wstring());
#endif
    g_rutas_listas = ok;
}

struct Senal {
    int numero;
    const char* nombre;
};

constexpr Senal SENALES[] = {
    {SIGSEGV, "SIGSEGV"},
    {SIGABRT, "SIGABRT"},
    {SIGFPE, "SIGFPE"},
#ifndef _WIN32
    {SIGBUS, "SIGBUS"},
#endif
    {SIGILL, "SIGILL"},
};

struct Buffer {
    char datos[512];
    std::size_t n = 0;
    void poner(const char* s) { poner(s, std::strlen(s)); }
    void poner(const char* s, std::size_t largo) {
        for (std::size_t i = 0; i < largo && n < sizeof datos; ++i) datos[n++] = s[i];
    }
    void poner(std::uint64_t v) {
        char cifras[24];
        std::size_t k = 0;
        do {
            cifras[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (k > 0 && n < sizeof datos) datos[n++] = cifras[--k];
    }
};

const char* nombre_senal(int numero) {
    for (const Senal& s : SENALES)
        if (s.numero == numero) return s.nombre;
    return "?";
}

#ifndef _WIN32

void escribir_todo(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        if (k <= 0) return;
        p += k;
        n -= static_cast<std::size_t>(k);
    }
}

extern "C" void al_recibir_senal(int numero) {
    if (g_en_panico.exchange(true)) _exit(7);
    t_en_panico = true;

    const char* nombre = nombre_senal(numero);
    if (g_rutas_listas) {
        timespec ahora{};
        clock_gettime(CLOCK_REALTIME, &ahora);
        Buffer linea;
        linea.poner(ahora.tv_sec > 0 ? static_cast<std::uint64_t>(ahora.tv_sec) : 0);
        linea.poner(" [");
        linea.poner(ORIGEN_NUCLEO.data(), ORIGEN_NUCLEO.size());
        linea.poner("] v" DAVID_VERSION " señal fatal ");
        linea.poner(nombre);
        linea.poner(" en ?:0\n");

        // Folder with its parents, rotation, one append: as escribir_error.
        char parcial[MAX_RUTA];
        for (std::size_t i = 1;; ++i) {
            if (g_carpeta[i] == '/' || g_carpeta[i] == '\0') {
                std::memcpy(parcial, g_carpeta, i);
                parcial[i] = '\0';
                ::mkdir(parcial, 0700);
                if (g_carpeta[i] == '\0') break;
            }
        }
        struct stat st {};
        if (::stat(g_log, &st) == 0 && st.st_size > 262'144) ::rename(g_log, g_log_anterior);
        int fd = ::open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t r = ::write(fd, linea.datos, linea.n);
            ::close(fd);
        }
    }
    Buffer informe;
    informe.poner("david: pánico por la señal fatal ");
    informe.poner(nombre);
    informe.poner("\n");
    escribir_todo(STDERR_FILENO, informe.datos, informe.n);
    _exit(7);
}

void instalar_senales() {
    // The installing thread's own room; other threads make theirs as they
    // start (lib/base/pila_senales.hpp).
    preparar_pila_senales();

    struct sigaction accion {};
    accion.sa_handler = al_recibir_senal;
    sigemptyset(&accion.sa_mask);
    // SA_RESETHAND: a fault inside the handler falls to the default action
    // instead of looping.
    accion.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const Senal& s : SENALES) sigaction(s.numero, &accion, nullptr);
}

#else

// The same line, folder and rotation as escribir_error, through the system
// calls alone: the process may be broken anywhere.
void escribir_linea_senal(const char* nombre) {
    if (g_rutas_listas) {
        SYSTEMTIME st;
        GetSystemTime(&st);
        FILETIME ft;
        SystemTimeToFileTime(&st, &ft);
        const std::uint64_t t = (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
        constexpr std::uint64_t EPOCA_UNIX = 116444736000000000ULL;
        Buffer linea;
        linea.poner(t > EPOCA_UNIX ? (t - EPOCA_UNIX) / 10'000'000 : 0);
        linea.poner(" [");
        linea.poner(ORIGEN_NUCLEO.data(), ORIGEN_NUCLEO.size());
        linea.poner("] v" DAVID_VERSION " señal fatal ");
        linea.poner(nombre);
        linea.poner(" en ?:0\n");

        CreateDirectoryW(g_carpeta_w, nullptr);
        WIN32_FILE_ATTRIBUTE_DATA datos;
        if (GetFileAttributesExW(g_log_w, GetFileExInfoStandard, &datos) &&
            ((static_cast<std::uint64_t>(datos.nFileSizeHigh) << 32) | datos.nFileSizeLow) > 262'144)
            MoveFileExW(g_log_w, g_log_anterior_w, MOVEFILE_REPLACE_EXISTING);
        HANDLE h = CreateFileW(g_log_w, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD n = 0;
            if (GetFileType(h) == FILE_TYPE_DISK) WriteFile(h, linea.datos, static_cast<DWORD>(linea.n), &n, nullptr);
            CloseHandle(h);
        }
    }
    Buffer informe;
    informe.poner("david: pánico por la señal fatal ");
    informe.poner(nombre);
    informe.poner("\n");
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), informe.datos, static_cast<DWORD>(informe.n), &n, nullptr);
}

void al_recibir_senal(int numero) {
    if (g_en_panico.exchange(true)) salir();
    t_en_panico = true;
    escribir_linea_senal(nombre_senal(numero));
    salir();
}

const char* nombre_excepcion(DWORD codigo) {
    switch (codigo) {
        case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
        case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
        case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
        default: return "EXCEPCION_SIN_MANEJAR";
    }
}

// A C++ throw on this runtime is a system exception of its own ('GCC' in the
// low bytes). When no frame takes it, the runtime expects the filter to let
// it go on, so that the throw returns and calls std::terminate: the terminate
// handler then records the exception's own text and where it was thrown.
constexpr DWORD MASCARA_GCC = 0x20FFFFFF;
constexpr DWORD MAGIA_GCC = 0x20474343;

LONG WINAPI al_excepcion_sin_manejar(EXCEPTION_POINTERS* p) {
    const EXCEPTION_RECORD* r = p != nullptr ? p->ExceptionRecord : nullptr;
    if (r != nullptr && (r->ExceptionCode & MASCARA_GCC) == MAGIA_GCC &&
        (r->ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0)
        return EXCEPTION_CONTINUE_EXECUTION;
    if (g_en_panico.exchange(true)) salir();
    t_en_panico = true;
    escribir_linea_senal(r != nullptr ? nombre_excepcion(r->ExceptionCode) : "EXCEPCION_SIN_MANEJAR");
    salir();
}

void instalar_senales() {
    preparar_pila_senales();
    for (const Senal& s : SENALES) std::signal(s.numero, al_recibir_senal);
    SetUnhandledExceptionFilter(al_excepcion_sin_manejar);
}

#endif

}  // namespace

void instalar_manejadores() {
    preparar_rutas();
    preparar_depuracion();
    std::set_terminate(al_terminar);
    instalar_senales();
}

}  // namespace lib::panico_interno
