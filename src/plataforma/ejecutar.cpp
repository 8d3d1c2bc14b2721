/*
 * Runs a program with a time limit and collects its two outputs and its exit code, with helpers
 * that quote and split Windows command lines and clean up text. Each platform has its own ejecutar
 * with the same course: make two pipes, start the child with an empty input, close the child's
 * ends here, then loop until the child has ended and its pipes are drained or the time is up. One
 * thread does all of it by waiting on the child and both pipes together. Output beyond the limit
 * is read and thrown away, so a talkative child does not block on a full pipe.
 */
#include "plataforma/ejecutar.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "lib/base/archivos.hpp"
#include "lib/base/paginas.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>

#include <atomic>

#include "plataforma/error_windows.hpp"
#include "plataforma/utf16.hpp"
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

// Valid text comes back unchanged apart from a dropped byte-order mark. Otherwise it is copied
// sequence by sequence, each invalid one replaced: the bytes 61 FF 62 become "a", U+FFFD, "b".
std::string como_utf8(std::string_view bytes) {
    bytes = lib::paginas::sin_bom(bytes);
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
                // Above U+FFFF a character needs a surrogate pair. U+1F600 leaves 0xF600, whose
                // upper part 0x3D gives D83D and whose low ten bits 0x200 give DE00.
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
            // Doubling the run keeps its backslashes literal and the extra one escapes the quote.
            // One backslash before a quote is written as three, which the reader turns back into
            // one backslash and a plain quote.
            linea.append(barras * 2 + 1, L'\\');
        } else {
            linea.append(barras, L'\\');
        }
        barras = 0;
        linea += c;
    }
    // An argument that ends in a backslash, such as "C:\my folder\", would otherwise escape the
    // closing quote and swallow the next argument.
    linea.append(barras * 2, L'\\');
    linea += L'"';
}

}  // namespace

// Joins the arguments with single spaces, each quoted on its own as needed; an empty list gives an
// empty text.
std::wstring parametros_de_ordenes(const std::vector<std::string>& argumentos) {
    std::wstring linea;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        if (i) linea += L' ';
        anexar_argumento(linea, ancho(argumentos[i]));
    }
    return linea;
}

std::wstring linea_de_ordenes(const fs::path& programa, const std::vector<std::string>& argumentos) {
    // The program's name is read up to the next quote with no escapes, and a
    // Windows path holds no quote: it is always quoted.
#ifdef _WIN32
    std::wstring linea = L"\"" + programa.wstring() + L"\"";
#else
    std::wstring linea = L"\"" + ancho(programa.string()) + L"\"";
#endif
    if (!argumentos.empty()) linea += L' ' + parametros_de_ordenes(argumentos);
    return linea;
}

// Undoes the quoting of anexar_argumento, splitting at the same four white-space characters. An
// argument is stored even when it came out empty, so a bare pair of quotes yields one empty
// argument, while white space at the end of the line yields none.
std::vector<std::string> dividir_linea(std::string_view linea) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const auto blanco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v'; };
    while (true) {
        while (i < linea.size() && blanco(linea[i])) ++i;
        if (i >= linea.size()) break;
        std::string arg;
        bool entre_comillas = false;
        while (i < linea.size() && (entre_comillas || !blanco(linea[i]))) {
            if (linea[i] == '\\') {
                std::size_t barras = 0;
                while (i < linea.size() && linea[i] == '\\') ++barras, ++i;
                if (i < linea.size() && linea[i] == '"') {
                    // Each pair of backslashes before a quote stands for one. With an odd count
                    // the last one escapes the quote, which is taken as text; with an even count
                    // the quote stays in place for the next pass, where it opens or closes a
                    // quoted part.
                    arg.append(barras / 2, '\\');
                    if (barras % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(barras, '\\');
                }
                continue;
            }
            // The quote switches the mode and is not copied, so a"b c"d is the single argument "ab
            // cd". A quote left open runs to the end of the line.
            if (linea[i] == '"') {
                entre_comillas = !entre_comillas;
                ++i;
                continue;
            }
            arg += linea[i++];
        }
        args.push_back(std::move(arg));
    }
    return args;
}

#ifndef _WIN32
namespace {

// A file descriptor closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    // The source is left with -1, so the descriptor has one owner and is closed once.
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
    // Can be called before the destructor runs: the -1 left behind turns the second call into
    // nothing. ejecutar relies on this to close the pipes' writing ends early.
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
    // The flag is set in the same call that makes the pipe, so a process started by another thread
    // at that moment does not inherit the ends and hold the pipe open.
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
        // An entry without "=" counts as a name in full. Names are compared exactly, upper and
        // lower case being different here.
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
            // With a limit of 100 and 90 bytes held, a read of 30 adds 10 and marks the output as
            // cut.
            std::size_t cabe = destino.size() < tope ? tope - destino.size() : 0;
            std::size_t tomar = std::min<std::size_t>(cabe, static_cast<std::size_t>(n));
            destino.append(buf, tomar);
            if (tomar < static_cast<std::size_t>(n)) cortada = true;
            // A short read means the pipe was drained for now. Should the stream have ended as
            // well, the next poll reports it and the next read returns 0.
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
    // The comparison works on the text of the paths and follows no links. For a root /w,
    // /w/bin/x.exe gives bin/x.exe and is inside; /usr/bin/x gives a path that starts with ".."
    // and is outside.
    auto rel = programa.lexically_normal().lexically_relative(raiz->lexically_normal());
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    static std::atomic<unsigned> contador{0};
    auto carpeta = *raiz / "codigos-salida";
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    // The process id and the counter give each run a name of its own, even with several runs at
    // once in several processes.
    return carpeta / (std::to_string(::getpid()) + "-" + std::to_string(contador++));
}

std::int32_t codigo_de(int estado, const std::optional<fs::path>& archivo) {
    // The form shells use: a child killed by signal 9 yields 137.
    if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
    std::int32_t codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    if (archivo) {
        auto texto = lib::leer_archivo(*archivo, 64);
        std::error_code ec;
        fs::remove(*archivo, ec);
        std::int64_t completo = 0;
        // A Linux exit status carries 8 bits, so the file's number is believed when it fits in 32
        // bits and its low byte agrees with the status. 3221225786 (0xC000013A) goes with status
        // 0x3A, 58, and becomes -1073741510. A missing, unreadable or disagreeing file leaves the
        // plain status.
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
    // A child that reads its input meets the end at once and does not wait on this program's own
    // input.
    posix_spawn_file_actions_addopen(acciones.get(), 0, "/dev/null", O_RDONLY, 0);
    // The copies made as 1 and 2 do not carry close-on-exec, so they survive into the program
    // while the original pipe ends close.
    posix_spawn_file_actions_adddup2(acciones.get(), salida->escribir.get(), 1);
    posix_spawn_file_actions_adddup2(acciones.get(), error->escribir.get(), 2);
    // The change of folder happens in the child; this process keeps its own.
    if (orden.carpeta) posix_spawn_file_actions_addchdir_np(acciones.get(), orden.carpeta->c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Only the three standard streams reach the child, whatever other
    // descriptors this process holds without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(acciones.get(), 3);
#endif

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
    // These pointers, like those in argv below, lead into the strings of the vectors beside them,
    // which must stay unchanged until the spawn is done.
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

    // An App Execution Alias starts the program it names, as CreateProcessW
    // does; the child still sees the alias as its own name.
    std::string imagen = programa;
    if (auto destino = destino_alias(orden.programa)) imagen = a_local(*destino).string();

    // Taken before the spawn, so the time it takes to start counts against the limit.
    const auto inicio = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int e = ::posix_spawn(&pid, imagen.c_str(), acciones.get(), atributos.get(), argv.data(), envp.data());
    // posix_spawn returns its error and does not promise to set errno.
    if (e != 0) return lib::falla(lib::texto_error_os(e));
    // While this process held a writing end, the pipe could not reach its end and the loop would
    // not see the streams close. The reading ends turn non-blocking, as leer_disponible needs.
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

    // Each pass first checks for the child's end, then the reasons to stop, then waits for the
    // nearest event. Both the child's end and the end of both streams are needed for the early way
    // out, since a child may close its outputs and go on running.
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
        // A background process that inherited the outputs can keep them open after the child is
        // gone; 200 ms later the loop stops with what has been read.
        if (terminado && ahora >= *fin_lectura) break;
        // The negative id reaches the whole process group, the plain one the child itself. The
        // blocking waitpid then collects it, so that no zombie is left. Output read before this
        // point stays in the result.
        if (!terminado && ahora >= fin) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
            }
            t.vencido = true;
            break;
        }
        auto hasta = terminado ? *fin_lectura : fin;
        // The cast drops fractions: with 0.4 ms left it gives 0, and poll would spin without
        // waiting. The extra millisecond makes it wait past the deadline.
        auto espera = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - ahora).count() + 1;
        pollfd fds[3];
        int n = 0;
        // Closed streams take no slot, so this maps each slot back to its source: 0 the output, 1
        // the errors, 2 the child. With the output closed, slot 0 holds the errors and indice[0]
        // is 1.
        int indice[3] = {-1, -1, -1};
        if (abierta[0]) indice[n] = 0, fds[n++] = {salida->leer.get(), POLLIN, 0};
        if (abierta[1]) indice[n] = 1, fds[n++] = {error->leer.get(), POLLIN, 0};
        if (!terminado && proceso.get() >= 0) indice[n] = 2, fds[n++] = {proceso.get(), POLLIN, 0};
        // Without a descriptor for the child, look at it again now and then.
        if (!terminado && proceso.get() < 0) espera = std::min<long long>(espera, 20);
        // The cap keeps a very long limit within poll's int; the loop just comes round again after
        // a minute. With no descriptors left to watch, poll serves as a plain pause.
        int listos = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(espera, 60'000)));
        if (listos < 0 && errno != EINTR) break;
        for (int i = 0; i < n && listos > 0; ++i) {
            // The child's descriptor serves to wake the loop; waitpid at the top of the next pass
            // collects the status. Any event on a pipe leads to a read, because a hang-up may
            // still have data before it.
            if (!fds[i].revents || indice[i] == 2) continue;
            const int k = indice[i];
            bool sigue = k == 0 ? leer_disponible(fds[i].fd, t.salida, orden.tope_salida, t.salida_cortada)
                                : leer_disponible(fds[i].fd, t.error, orden.tope_salida, t.salida_cortada);
            if (!sigue) abierta[k] = false;
        }
    }
    // After a timeout there is no exit code to report, and the file the child may have left is
    // removed unread.
    if (!t.vencido) t.codigo = codigo_de(estado, codigo_archivo);
    else if (codigo_archivo) {
        std::error_code ec;
        fs::remove(*codigo_archivo, ec);
    }
    return t;
}
#endif  // !_WIN32

#ifdef _WIN32
namespace {

// A handle closed when dropped.
class Asa {
public:
    Asa() = default;
    // CreateFileW and CreateNamedPipeW fail with INVALID_HANDLE_VALUE, CreateEventW with null.
    // Storing both as null lets one test cover them.
    explicit Asa(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Asa(Asa&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    Asa& operator=(Asa&& o) noexcept {
        if (this != &o) {
            cerrar();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    ~Asa() { cerrar(); }
    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void cerrar() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

lib::Falla<std::string> falla_windows(DWORD e) { return lib::falla(error_windows(e).texto); }

// One output of the child: a pipe read with overlapped I/O, so that one
// thread reads both outputs and waits for the child with a time limit.
struct Lectura {
    Asa tubo;       // our end (the server of a named pipe, overlapped)
    Asa del_hijo;   // the child's end, inheritable
    Asa evento;
    // While a read is pending the system writes into ov and buf, so this object must stay where it
    // is and neither may be touched until the read has ended.
    OVERLAPPED ov{};
    char buf[65536];
    bool abierta = true;
    bool pendiente = false;
    std::string* destino = nullptr;
    std::size_t tope = 0;
    bool* cortada = nullptr;

    // Must run before the next read starts, which reuses buf. Bytes over the limit are dropped but
    // still count as read.
    void tomar(DWORD n) {
        std::size_t cabe = destino->size() < tope ? tope - destino->size() : 0;
        std::size_t k = std::min<std::size_t>(cabe, n);
        destino->append(buf, k);
        if (k < n) *cortada = true;
    }

    // Reads until a read stays pending or the pipe ends.
    void leer() {
        while (abierta && !pendiente) {
            ResetEvent(evento.get());
            ov = OVERLAPPED{};
            ov.hEvent = evento.get();
            DWORD n = 0;
            // Even when the read finishes at once its size is asked for separately, as the byte
            // count passed to an overlapped ReadFile is null here. The loop then reads again until
            // one has to wait.
            if (ReadFile(tubo.get(), buf, sizeof buf, nullptr, &ov)) {
                if (GetOverlappedResult(tubo.get(), &ov, &n, FALSE)) tomar(n);
                continue;
            }
            if (GetLastError() == ERROR_IO_PENDING)
                pendiente = true;
            else
                abierta = false;  // ERROR_BROKEN_PIPE: the child's end is closed
        }
    }

    // The pending read ended (its event is set).
    void completar() {
        DWORD n = 0;
        pendiente = false;
        if (GetOverlappedResult(tubo.get(), &ov, &n, FALSE))
            tomar(n);
        else
            abierta = false;
        leer();
    }

    // Nothing may still write into buf once this is gone.
    ~Lectura() {
        if (pendiente) {
            DWORD n = 0;
            CancelIoEx(tubo.get(), &ov);
            // The final TRUE waits until the cancelled read is really over. The handles are
            // members and are closed after this body, so they are still open here.
            GetOverlappedResult(tubo.get(), &ov, &n, TRUE);
        }
    }
};

lib::Resultado<void> preparar(Lectura& l) {
    static std::atomic<unsigned> contador{0};
    // Anonymous pipes offer no overlapped reads, hence a named one. Process id, counter and tick
    // count keep the names apart.
    const std::wstring nombre = L"\\\\.\\pipe\\david-ejecutar-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(contador++) + L"-" + std::to_wstring(GetTickCount64());
    // With the first-instance flag the call fails if the name already exists, so this end is not
    // joined to a pipe made elsewhere. No security attributes are given, which keeps our end out
    // of the child.
    l.tubo = Asa(CreateNamedPipeW(nombre.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                  PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 1u << 16, 0, nullptr));
    if (!l.tubo) return falla_windows(GetLastError());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    l.del_hijo = Asa(CreateFileW(nombre.c_str(), GENERIC_WRITE, 0, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!l.del_hijo) return falla_windows(GetLastError());
    // Manual reset and unset at first: the event stays set after the wait that saw it, until
    // leer() resets it for the next read.
    l.evento = Asa(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!l.evento) return falla_windows(GetLastError());
    return {};
}

bool mismo_nombre(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() &&
           CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

// This process's environment block with the extra pairs added or replacing
// (names compare without regard to case, as Windows' do).
std::wstring bloque_de_entorno(const std::vector<std::pair<std::string, std::string>>& extra) {
    std::vector<std::pair<std::wstring, std::wstring>> nuevos;
    for (const auto& [n, v] : extra) nuevos.emplace_back(a_utf16(n), a_utf16(v));
    std::wstring bloque;
    if (wchar_t* actual = GetEnvironmentStringsW()) {
        // The block is a row of null-terminated strings closed by an empty one, so each step skips
        // a string and its null.
        for (const wchar_t* p = actual; *p; p += wcslen(p) + 1) {
            std::wstring_view par(p);
            // "=C:=C:\..." entries keep their leading '='.
            auto igual = par.find(L'=', 1);
            std::wstring_view nombre = par.substr(0, igual);
            bool reemplazada = false;
            for (const auto& x : nuevos) reemplazada = reemplazada || mismo_nombre(x.first, nombre);
            if (!reemplazada) {
                bloque += par;
                bloque += L'\0';
            }
        }
        FreeEnvironmentStringsW(actual);
    }
    for (const auto& [n, v] : nuevos) {
        bloque += n + L"=" + v;
        bloque += L'\0';
    }
    if (bloque.empty()) bloque += L'\0';
    bloque += L'\0';
    return bloque;
}

// Only these handles reach the child, even while other threads start
// processes with handles of their own marked inheritable.
class ListaHeredada {
public:
    explicit ListaHeredada(std::vector<HANDLE> asas) : asas_(std::move(asas)) {
        SIZE_T tam = 0;
        // Meant to fail: with no buffer it reports the size the list needs.
        InitializeProcThreadAttributeList(nullptr, 1, 0, &tam);
        memoria_.resize(tam);
        auto* lista = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria_.data());
        if (tam && InitializeProcThreadAttributeList(lista, 1, 0, &tam)) {
            lista_ = lista;
            // The list keeps a pointer to the handles and not a copy, so asas_ has to live
            // unchanged as long as the list. If this step fails get() is null, and ejecutar starts
            // the child without the list.
            if (!UpdateProcThreadAttribute(lista_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, asas_.data(),
                                           asas_.size() * sizeof(HANDLE), nullptr, nullptr)) {
                DeleteProcThreadAttributeList(lista_);
                lista_ = nullptr;
            }
        }
    }
    ~ListaHeredada() {
        if (lista_) DeleteProcThreadAttributeList(lista_);
    }
    LPPROC_THREAD_ATTRIBUTE_LIST get() const { return lista_; }

private:
    std::vector<HANDLE> asas_;
    std::vector<char> memoria_;
    LPPROC_THREAD_ATTRIBUTE_LIST lista_ = nullptr;
};

}  // namespace

lib::Resultado<Terminado> ejecutar(const Orden& orden) {
    if (!orden.programa.is_absolute())
        return lib::falla("la ruta del programa no es absoluta: «" + a_utf8(orden.programa.native()) + "»");

    // Declared before the two readers, which hold pointers into it, so it is destroyed after them.
    Terminado t;
    Lectura salida, error;
    salida.destino = &t.salida;
    error.destino = &t.error;
    salida.tope = error.tope = orden.tope_salida;
    salida.cortada = error.cortada = &t.salida_cortada;
    if (auto r = preparar(salida); !r) return lib::falla(r.error());
    if (auto r = preparar(error); !r) return lib::falla(r.error());
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    Asa nulo(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr));
    if (!nulo) return falla_windows(GetLastError());

    ListaHeredada heredadas({nulo.get(), salida.del_hijo.get(), error.del_hijo.get()});
    STARTUPINFOEXW inicio{};
    // The size tells the system which of the two structures it gets; it must agree with
    // EXTENDED_STARTUPINFO_PRESENT below, which depends on the same test.
    inicio.StartupInfo.cb = heredadas.get() ? sizeof inicio : sizeof inicio.StartupInfo;
    inicio.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    inicio.StartupInfo.hStdInput = nulo.get();
    inicio.StartupInfo.hStdOutput = salida.del_hijo.get();
    inicio.StartupInfo.hStdError = error.del_hijo.get();
    inicio.lpAttributeList = heredadas.get();

    const std::wstring programa = orden.programa.wstring();
    // Kept in a string that can be changed, because CreateProcessW may write into the command line
    // it is given.
    std::wstring linea = linea_de_ordenes(orden.programa, orden.argumentos);
    std::wstring entorno;
    // Left empty when there is nothing to add; the null passed then makes the child inherit this
    // process's environment.
    if (!orden.entorno_extra.empty()) entorno = bloque_de_entorno(orden.entorno_extra);
    const std::wstring carpeta = orden.carpeta ? orden.carpeta->wstring() : std::wstring();
    // Started suspended so that it joins the job before its first instruction. Otherwise it could
    // start a process that stays outside the job and outlives the timeout.
    DWORD banderas = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED;
    if (heredadas.get()) banderas |= EXTENDED_STARTUPINFO_PRESENT;

    PROCESS_INFORMATION pi{};
    const auto comienzo = std::chrono::steady_clock::now();
    if (!CreateProcessW(programa.c_str(), linea.data(), nullptr, nullptr, TRUE, banderas,
                        entorno.empty() ? nullptr : entorno.data(), orden.carpeta ? carpeta.c_str() : nullptr,
                        &inicio.StartupInfo, &pi))
        return falla_windows(GetLastError());
    Asa proceso(pi.hProcess), hilo(pi.hThread);
    // What the child starts goes into its job, and ends with it when the
    // time runs out.
    Asa trabajo(CreateJobObjectW(nullptr, nullptr));
    // Without a job the timeout still ends the child itself, though not what the child started.
    if (trabajo && !AssignProcessToJobObject(trabajo.get(), proceso.get())) trabajo.cerrar();
    ResumeThread(hilo.get());
    hilo.cerrar();
    // The child has its own copies by now. Were these kept open, the reads would not end with a
    // broken pipe when the child closes its outputs.
    salida.del_hijo.cerrar();
    error.del_hijo.cerrar();
    nulo.cerrar();

    // The first reads are started here: the loop waits on pending reads alone, and later ones are
    // started by completar().
    salida.leer();
    error.leer();
    const auto fin = comienzo + orden.limite;
    bool terminado = false;
    std::chrono::steady_clock::time_point fin_lectura{};
    for (;;) {
        const auto ahora = std::chrono::steady_clock::now();
        if (terminado && ((!salida.abierta && !error.abierta) || ahora >= fin_lectura)) break;
        if (!terminado && ahora >= fin) {
            if (trabajo) TerminateJobObject(trabajo.get(), 1);
            TerminateProcess(proceso.get(), 1);
            // TerminateProcess merely asks for the end; the wait makes sure the child is gone
            // before the result is returned.
            WaitForSingleObject(proceso.get(), INFINITE);
            t.vencido = true;
            break;
        }
        HANDLE esperar[3];
        DWORD n = 0;
        // Left out once the child has ended: its handle stays signalled, and every wait would
        // return at once without serving the pipes.
        if (!terminado) esperar[n++] = proceso.get();
        if (salida.pendiente) esperar[n++] = salida.evento.get();
        if (error.pendiente) esperar[n++] = error.evento.get();
        const auto hasta = terminado ? fin_lectura : fin;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(hasta - ahora).count() + 1;
        const DWORD espera = static_cast<DWORD>(std::min<long long>(ms, 60'000));
        const DWORD r = n ? WaitForMultipleObjects(n, esperar, FALSE, espera) : (Sleep(espera), WAIT_TIMEOUT);
        if (r == WAIT_FAILED) {
            Sleep(10);
            continue;
        }
        if (r >= WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + n) {
            HANDLE h = esperar[r - WAIT_OBJECT_0];
            if (h == proceso.get()) {
                // Output may still be in the pipes at this point, so the deadline changes from the
                // time limit to 200 ms from now and the loop goes on reading.
                terminado = true;
                fin_lectura = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            } else if (h == salida.evento.get()) {
                salida.completar();
            } else {
                error.completar();
            }
        }
    }
    if (!t.vencido) {
        DWORD codigo = 0;
        GetExitCodeProcess(proceso.get(), &codigo);
        // The 32 bits are kept as they are: 0xC0000005 becomes -1073741819.
        t.codigo = static_cast<std::int32_t>(codigo);
    }
    return t;
}
#endif  // _WIN32

}  // namespace plataforma
