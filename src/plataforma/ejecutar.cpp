#include "plataforma/ejecutar.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>

#include <thread>

#include "plataforma/error_windows.hpp"
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cerrno>
#include <map>

extern char** environ;
#endif

namespace plataforma {

namespace fs = std::filesystem;

std::string como_utf8(std::string_view bytes) {
    if (lib::utf8::valido(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto s = lib::utf8::secuencia(p + i, bytes.size() - i);
        if (s.valida)
            out.append(bytes.substr(i, s.largo));
        else
            out += lib::utf8::kReemplazo;
        i += s.largo;
    }
    return out;
}

namespace {

// UTF-8 to the platform's wide text (UTF-16 on Windows, UTF-32 elsewhere);
// invalid sequences become U+FFFD.
std::wstring ancho(std::string_view texto) {
    std::wstring w;
    for (char32_t c : lib::utf8::decodificar(texto)) {
        if constexpr (sizeof(wchar_t) == 2) {
            if (c >= 0x10000) {
                c -= 0x10000;
                w += static_cast<wchar_t>(0xD800 + (c >> 10));
                w += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
                continue;
            }
        }
        w += static_cast<wchar_t>(c);
    }
    return w;
}

// One argument as the C runtime's command-line splitter reads it back:
// quoted when empty or holding white space or a quote; inside the quotes a run
// of backslashes is doubled only when a quote (the closing one included)
// follows it.
void anexar_argumento(std::wstring& linea, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        linea += arg;
        return;
    }
    linea += L'"';
    std::size_t barras = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++barras;
            continue;
        }
        if (c == L'"') {
            linea.append(barras * 2 + 1, L'\\');
        } else {
            linea.append(barras, L'\\');
        }
        barras = 0;
        linea += c;
    }
    linea.append(barras * 2, L'\\');
    linea += L'"';
}

}  // namespace

std::wstring linea_de_ordenes(const fs::path& programa, const std::vector<std::string>& argumentos) {
    // The program's name is read up to the next quote with no escapes, and a
    // Windows path holds no quote: it is always quoted.
#ifdef _WIN32
    std::wstring linea = L"\"" + programa.wstring() + L"\"";
#else
    std::wstring linea = L"\"" + ancho(programa.string()) + L"\"";
#endif
    for (const auto& a : argumentos) {
        linea += L' ';
        anexar_argumento(linea, ancho(a));
    }
    return linea;
}

#ifndef _WIN32
namespace {

// A file descriptor closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            cerrar();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    ~Fd() { cerrar(); }
    int get() const { return fd_; }
    void cerrar() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Tubo {
    Fd leer, escribir;
};

lib::Resultado<Tubo, int> tubo() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return lib::falla(errno);
    return Tubo{Fd(fds[0]), Fd(fds[1])};
}

class Acciones {
public:
    Acciones() { posix_spawn_file_actions_init(&a_); }
    ~Acciones() { posix_spawn_file_actions_destroy(&a_); }
    posix_spawn_file_actions_t* get() { return &a_; }

private:
    posix_spawn_file_actions_t a_;
};

class Atributos {
public:
    Atributos() { posix_spawnattr_init(&a_); }
    ~Atributos() { posix_spawnattr_destroy(&a_); }
    posix_spawnattr_t* get() { return &a_; }

private:
    posix_spawnattr_t a_;
};

// The environment of this process with the extra pairs added or replacing.
std::vector<std::string> entorno(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::string> todo;
    for (char** e = environ; e && *e; ++e) {
        std::string_view par(*e);
        auto igual = par.find('=');
        std::string_view nombre = par.substr(0, igual);
        bool reemplazada = std::any_of(extra.begin(), extra.end(), [&](const auto& x) { return x.first == nombre; });
        if (!reemplazada) todo.emplace_back(par);
    }
    for (const auto& [nombre, valor] : extra) todo.push_back(nombre + "=" + valor);
    return todo;
}

// Reads what is there now; false at the end of the stream (or an error).
bool leer_disponible(int fd, std::string& destino, std::size_t tope, bool& cortada) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            std::size_t cabe = destino.size() < tope ? tope - destino.size() : 0;
            std::size_t tomar = std::min<std::size_t>(cabe, static_cast<std::size_t>(n));
            destino.append(buf, tomar);
            if (tomar < static_cast<std::size_t>(n)) cortada = true;
            if (static_cast<std::size_t>(n) < sizeof buf) return true;
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// A descriptor that becomes readable when the child ends, where the kernel
// has one (pidfd); -1 otherwise, and the wait falls back to short polls.
Fd fd_de_proceso(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return Fd(static_cast<int>(fd));
    }
#endif
    return Fd();
}

// Where a fake Windows tool under the Windows root leaves its whole 32-bit
// exit code (see ejecutar.hpp); nothing when the program is not under one.
std::optional<fs::path> archivo_codigo(const fs::path& programa) {
    auto raiz = raiz_windows();
    if (!raiz) return std::nullopt;
    auto rel = programa.lexically_normal().lexically_relative(raiz->lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    static std::atomic<unsigned> contador{0};
    auto carpeta = *raiz / "codigos-salida";
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    return carpeta / (std::to_string(::getpid()) + "-" + std::to_string(contador++));
}

std::int32_t codigo_de(int estado, const std::optional<fs::path>& archivo) {
    if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
    std::int32_t codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    if (archivo) {
        auto texto = lib::leer_archivo(*archivo, 64);
        std::error_code ec;
        fs::remove(*archivo, ec);
        std::int64_t completo = 0;
        if (texto && std::from_chars(texto->data(), texto->data() + texto->size(), completo).ec == std::errc{} &&
            completo >= INT32_MIN && completo <= UINT32_MAX && (completo & 0xFF) == (codigo & 0xFF))
            codigo = static_cast<std::int32_t>(static_cast<std::uint32_t>(completo));
    }
    return codigo;
}

}  // namespace

lib::Resultado<Terminado> ejecutar(const Orden& orden) {
    if (!orden.programa.is_absolute())
        return lib::falla("la ruta del programa no es absoluta: «" + orden.programa.string() + "»");

    auto salida = tubo();
    if (!salida) return lib::falla(lib::texto_error_os(salida.error()));
    auto error = tubo();
    if (!error) return lib::falla(lib::texto_error_os(error.error()));

    Acciones acciones;
    posix_spawn_file_actions_addopen(acciones.get(), 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(acciones.get(), salida->escribir.get(), 1);
    posix_spawn_file_actions_adddup2(acciones.get(), error->escribir.get(), 2);
    if (orden.carpeta) posix_spawn_file_actions_addchdir_np(acciones.get(), orden.carpeta->c_str());

    // Its own process group, so that what it starts ends with it when the
    // time runs out; default signal handling and no blocked signals.
    Atributos atributos;
    sigset_t vacio, todas;
    sigemptyset(&vacio);
    sigfillset(&todas);
    posix_spawnattr_setsigmask(atributos.get(), &vacio);
    posix_spawnattr_setsigdefault(atributos.get(), &todas);
    posix_spawnattr_setpgroup(atributos.get(), 0);
    posix_spawnattr_setflags(atributos.get(),
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    auto codigo_archivo = archivo_codigo(orden.programa);
    auto extra = orden.entorno_extra;
    if (codigo_archivo) extra.emplace_back("DAVID_CODIGO_SALIDA", codigo_archivo->string());
    std::vector<std::string> env = entorno(extra);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string programa = orden.programa.string();
    std::vector<std::string> args;
    args.push_back(programa);
    args.insert(args.end(), orden.argumentos.begin(), orden.argumentos.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto inicio = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int e = ::posix_spawn(&pid, programa.c_str(), acciones.get(), atributos.get(), argv.data(), envp.data());
    if (e != 0) return lib::falla(lib::texto_error_os(e));
    salida->escribir.cerrar();
    error->escribir.cerrar();
    ::fcntl(salida->leer.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(error->leer.get(), F_SETFL, O_NONBLOCK);

    Terminado t;
    Fd proceso = fd_de_proceso(pid);
    bool abierta[2] = {true, true};
    bool terminado = false;
    int estado = 0;
    const auto fin = inicio + orden.limite;
    // Once the child ended, what it left in the pipes is read; a grandchild
    // still holding them is not waited for beyond this.
    std::optional<std::chrono::steady_clock::time_point> fin_lectura;

    for (;;) {
        if (!terminado) {
            pid_t r = ::waitpid(pid, &estado, WNOHANG);
            if (r == pid) {
                terminado = true;
                fin_lectura = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            }
        }
        if (terminado && !abierta[0] && !abierta[1]) break;
        const auto ahora = std::chrono::steady_clock::now();
        if (terminado && ahora >= *fin_lectura) break;
        if (!terminado && ahora >= fin) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
            }
            t.vencido = true;
            break;
        }
        auto hasta = terminado ? *fin_lectura : fin;
        auto espera = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - ahora).count() + 1;
        pollfd fds[3];
        int n = 0;
        int indice[3] = {-1, -1, -1};
        if (abierta[0]) indice[n] = 0, fds[n++] = {salida->leer.get(), POLLIN, 0};
        if (abierta[1]) indice[n] = 1, fds[n++] = {error->leer.get(), POLLIN, 0};
        if (!terminado && proceso.get() >= 0) indice[n] = 2, fds[n++] = {proceso.get(), POLLIN, 0};
        // Without a descriptor for the child, look at it again now and then.
        if (!terminado && proceso.get() < 0) espera = std::min<long long>(espera, 20);
        int listos = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(espera, 60'000)));
        if (listos < 0 && errno != EINTR) break;
        for (int i = 0; i < n && listos > 0; ++i) {
            if (!fds[i].revents || indice[i] == 2) continue;
            const int k = indice[i];
            bool sigue = k == 0 ? leer_disponible(fds[i].fd, t.salida, orden.tope_salida, t.salida_cortada)
                                : leer_disponible(fds[i].fd, t.error, orden.tope_salida, t.salida_cortada);
            if (!sigue) abierta[k] = false;
        }
    }
    if (!t.vencido) t.codigo = codigo_de(estado, codigo_archivo);
    else if (codigo_archivo) {
        std::error_code ec;
        fs::remove(*codigo_archivo, ec);
    }
    return t;
}
#endif  // !_WIN32

}  // namespace plataforma
