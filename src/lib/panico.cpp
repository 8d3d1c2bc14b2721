#include "lib/panico.hpp"

#include "lib/errores.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/rutas.hpp"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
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

// Every panic ends the same way: one line "<message> en <file>:<line>" in the
// error log with the back-end tag, a report on stderr, and the process gone at
// once with code 7. Nothing unwinds: no destructor, exit handler or other
// thread gets to run on state that is already broken.
//
// Where the location comes from:
//   - lib::panico and lib::lanzar: the caller's source location;
//   - a Qt fatal message: the file and line of its context ("?:0" for Qt's own
//     messages, which are built without them);
//   - an exception that reaches std::terminate: where it was thrown is not
//     known by then, so the location is the terminate point, this file's
//     terminate handler;
//   - a fatal signal: "?:0"; the message names the signal.

namespace lib {

namespace {

// Set by the first panic of the process: a fatal signal that arrives while a
// panic is being recorded (an abort from a library, a fault in the writer)
// just ends the process.
std::atomic<bool> g_en_panico{false};
thread_local bool t_en_panico = false;

[[noreturn]] void salir() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 7);
#endif
    std::_Exit(7);
}

void escribir_stderr(std::string_view s) {
#ifdef _WIN32
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
#else
    while (!s.empty()) {
        ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
        if (n <= 0) return;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
#endif
}

std::string nombre_hilo() {
#ifdef _WIN32
    return std::to_string(GetCurrentThreadId());
#else
    char nombre[64] = {};
    if (pthread_getname_np(pthread_self(), nombre, sizeof nombre) != 0) return "?";
    return nombre;
#endif
}

std::string mensaje_de(const std::exception_ptr& ep) {
    if (!ep) return "panic";
    try {
        std::rethrow_exception(ep);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s != nullptr ? s : "panic";
    } catch (...) {
    }
    return "panic";
}

// The panic proper. `informe_propio`: write the stderr report here (Qt fatal
// messages leave it to Qt's previous handler instead).
void registrar(std::string_view mensaje, std::string_view archivo, std::uint_least32_t linea, bool informe_propio) {
    if (t_en_panico) return;  // a panic inside the panic path: just end
    t_en_panico = true;
    g_en_panico = true;
    try {
        const std::string donde = std::string(archivo) + ":" + std::to_string(linea);
        std::string informe(mensaje);
        informe += " en ";
        informe += donde;
        escribir_error(ORIGEN_NUCLEO, informe);
        if (informe_propio)
            escribir_stderr("david: pánico en el hilo «" + nombre_hilo() + "» en " + donde + ": " + std::string(mensaje) +
                            "\n");
    } catch (...) {
    }
}

[[noreturn]] void al_terminar() {
    std::string mensaje = "panic";
    try {
        mensaje = mensaje_de(std::current_exception());
    } catch (...) {
    }
    const auto aqui = std::source_location::current();
    registrar(mensaje, aqui.file_name(), aqui.line(), true);
    salir();
}

QtMessageHandler g_qt_anterior = nullptr;

void al_mensaje_qt(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo != QtFatalMsg) {
        if (g_qt_anterior != nullptr) g_qt_anterior(tipo, contexto, texto);
        return;
    }
    if (!t_en_panico) {
        try {
            const char* archivo = contexto.file != nullptr && contexto.file[0] != '\0' ? contexto.file : "?";
            const int linea = contexto.file != nullptr ? contexto.line : 0;
            registrar(texto.toStdString(), archivo, static_cast<std::uint_least32_t>(linea < 0 ? 0 : linea), false);
        } catch (...) {
        }
        // Qt's own handler writes the report to stderr.
        if (g_qt_anterior != nullptr) g_qt_anterior(tipo, contexto, texto);
    }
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
    const bool ok = copiar(g_log, plataforma::texto(log)) && copiar(g_log_anterior, plataforma::texto(anterior)) &&
                    copiar(g_carpeta, plataforma::texto(log.parent_path()));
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
        int fd = ::open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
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

// Room to run the handler after a stack overflow of the installing thread.
alignas(16) char g_pila_alterna[64 * 1024];

void instalar_senales() {
    stack_t pila{};
    pila.ss_sp = g_pila_alterna;
    pila.ss_size = sizeof g_pila_alterna;
    sigaltstack(&pila, nullptr);

    struct sigaction accion {};
    accion.sa_handler = al_recibir_senal;
    sigemptyset(&accion.sa_mask);
    // SA_RESETHAND: a fault inside the handler falls to the default action
    // instead of looping.
    accion.sa_flags = SA_ONSTACK | SA_RESETHAND;
    for (const Senal& s : SENALES) sigaction(s.numero, &accion, nullptr);
}

#else

void escribir_linea_senal(const char* nombre) {
    if (!g_rutas_listas) return;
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
    wchar_t ruta[MAX_RUTA];
    if (MultiByteToWideChar(CP_UTF8, 0, g_log, -1, ruta, MAX_RUTA) == 0) return;
    HANDLE h = CreateFileW(ruta, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD n = 0;
    WriteFile(h, linea.datos, static_cast<DWORD>(linea.n), &n, nullptr);
    CloseHandle(h);
}

void al_recibir_senal(int numero) {
    if (g_en_panico.exchange(true)) salir();
    t_en_panico = true;
    escribir_linea_senal(nombre_senal(numero));
    salir();
}

LONG WINAPI al_excepcion_sin_manejar(EXCEPTION_POINTERS*) {
    if (g_en_panico.exchange(true)) salir();
    t_en_panico = true;
    escribir_linea_senal("EXCEPCION_SIN_MANEJAR");
    salir();
}

void instalar_senales() {
    for (const Senal& s : SENALES) std::signal(s.numero, al_recibir_senal);
    SetUnhandledExceptionFilter(al_excepcion_sin_manejar);
}

#endif

// --- Detached tasks ----------------------------------------------------------

QCoro::Task<void> vigilada(QCoro::Task<void> tarea, std::source_location donde) {
    try {
        co_await std::move(tarea);
    } catch (...) {
        panico(mensaje_de(std::current_exception()), donde);
    }
}

}  // namespace

void instalar_gancho_panico() {
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
        preparar_rutas();
        std::set_terminate(al_terminar);
        g_qt_anterior = qInstallMessageHandler(al_mensaje_qt);
        instalar_senales();
    });
}

void panico(std::string_view mensaje, std::source_location donde) {
    registrar(mensaje, donde.file_name(), donde.line(), true);
    salir();
}

void lanzar(QCoro::Task<void> tarea, std::source_location donde) {
    // The wrapper starts at once and frees itself when it ends; dropping its
    // handle here does not stop it.
    [[maybe_unused]] auto vigilante = vigilada(std::move(tarea), donde);
}

}  // namespace lib
