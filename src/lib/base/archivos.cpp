#include "lib/base/archivos.hpp"

#include "lib/base/corte.hpp"

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <fstream>
#include <iterator>
#include <mutex>
#else
#include <fcntl.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace lib {

namespace fs = std::filesystem;

std::string texto_error_os(int codigo) {
#ifdef _WIN32
    std::string texto = std::generic_category().message(codigo);
#else
    // The same words whatever the user's locale (Qt sets LC_MESSAGES from the
    // environment on Linux, and strerror would then speak it): the Windows
    // side gives these texts too.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    std::string texto = c ? strerror_l(codigo, c) : std::generic_category().message(codigo);
#endif
    return texto + " (os error " + std::to_string(codigo) + ")";
}

namespace {

Falla<std::string> falla_os(int codigo) { return falla(texto_error_os(codigo)); }

Resultado<void> crear_padres(const fs::path& ruta) {
    const auto padre = ruta.parent_path();
    if (padre.empty()) return {};
    return crear_carpetas(padre);
}

std::string sufijo_azar() {
    static thread_local std::mt19937_64 azar{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    auto n = azar();
    for (int i = 0; i < 12; ++i, n >>= 4) s += kHex[n & 0xf];
    return s;
}

// The name as a path component. The text is UTF-8; on Windows a plain
// std::string would be read in the ANSI code page and garble any other letter.
fs::path con_extension(std::string_view base, std::string_view ext) {
    if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
    std::string nombre(base);
    if (!ext.empty()) {
        nombre += '.';
        nombre += ext;
    }
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(nombre.data()), nombre.size()));
}

#ifndef _WIN32

// Retries a call interrupted by a signal.
template <class F>
auto sin_eintr(F f) {
    for (;;) {
        auto r = f();
        if (r != -1 || errno != EINTR) return r;
    }
}

Resultado<void> escribir_todo(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t resto = bytes.size();
    while (resto > 0) {
        const ssize_t n = sin_eintr([&] { return ::write(fd, p, resto); });
        if (n < 0) return falla_os(errno);
        if (n == 0) return falla_os(EIO);
        p += n;
        resto -= static_cast<std::size_t>(n);
    }
    return {};
}

// Flushes what `fd` holds to the disk: 0, or the system's code. Each flush
// passes its point (lib/base/corte.hpp), so the tests' build counts them.
int sincronizar(int fd, std::string_view punto) {
    if (sin_eintr([&] { return ::fsync(fd); }) != 0) return errno;
    punto_de_corte(punto);
    return 0;
}

// A name given in `carpeta` (a rename, a link) is on disk once the folder
// is: until then a power cut may leave the folder as it was before it.
int sincronizar_carpeta(const fs::path& carpeta) {
    const fs::path donde = carpeta.empty() ? fs::path(".") : carpeta;
    const int fd = sin_eintr([&] { return ::open(donde.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) return errno;
    const int e = sincronizar(fd, "carpeta-sincronizada");
    ::close(fd);
    // A file system that cannot flush a folder says EINVAL: its names are
    // then as lasting as it makes them.
    return e == EINVAL ? 0 : e;
}

// A file of our own next to `ruta`, holding `bytes`, synced to disk. On
// success `temporal` names it; on failure nothing is left behind.
Resultado<void> escribir_temporal(const fs::path& ruta, std::string_view bytes, fs::path& temporal) {
    const auto carpeta = ruta.parent_path();
    int fd = -1;
    for (int intento = 0; intento < 100 && fd < 0; ++intento) {
        temporal = carpeta / nombre_temporal(ruta.filename().string(), sufijo_azar());
        fd = sin_eintr([&] { return ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
        if (fd < 0 && errno != EEXIST) return falla_os(errno);
    }
    if (fd < 0) return falla_os(EEXIST);

    auto fallar = [&](int codigo) -> Resultado<void> {
        ::close(fd);
        ::unlink(temporal.c_str());
        return falla_os(codigo);
    };
    // 0600 whatever the umask, and whatever mode a replaced file had.
    if (::fchmod(fd, 0600) != 0) return fallar(errno);
    if (auto r = escribir_todo(fd, bytes); !r) {
        ::close(fd);
        ::unlink(temporal.c_str());
        return r;
    }
    // On disk before it takes the target's name: after a power cut the
    // target holds the old content or the new one, not an empty file.
    if (const int e = sincronizar(fd, "archivo-sincronizado"); e != 0) return fallar(e);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temporal.c_str());
        return falla_os(e);
    }
    return {};
}

// Opens `ruta` without following a link in its last component and without
// waiting (a FIFO with no writer, a device), and keeps the handle only when it
// is a regular file. `st` gets what the handle holds.
int abrir_normal(const fs::path& ruta, int modo, struct stat& st, int& error) {
    const int fd = sin_eintr([&] {
        return ::open(ruta.c_str(), modo | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    });
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    // A regular file never blocks; the flag goes so that reads behave plainly.
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas != -1) ::fcntl(fd, F_SETFL, banderas & ~O_NONBLOCK);
    return fd;
}

#endif

}  // namespace

#ifndef _WIN32

Resultado<void> crear_carpetas(const fs::path& carpeta) {
    const std::string s = carpeta.string();
    if (s.empty()) return falla_os(ENOENT);
    // Nearly always the folder is there already (every log line asks for
    // it): one look then answers what the walk below would.
    if (struct stat ya {}; ::stat(s.c_str(), &ya) == 0 && S_ISDIR(ya.st_mode)) return {};
    // mkdir each prefix in turn: only what is missing is made, 0700; folders
    // that exist keep their own rights.
    for (std::size_t i = 1; i <= s.size(); ++i) {
        if (i != s.size() && s[i] != '/') continue;
        if (s[i - 1] == '/') continue;
        const std::string parcial = s.substr(0, i);
        if (::mkdir(parcial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        const int e = errno;
        // Some file systems answer EACCES or EROFS for a folder that is there.
        struct stat st {};
        if (::stat(parcial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return falla_os(e);
    }
    struct stat st {};
    if (::stat(s.c_str(), &st) != 0) return falla_os(errno);
    if (!S_ISDIR(st.st_mode)) return falla_os(ENOTDIR);
    return {};
}

Resultado<void> escribir_archivo_atomico(const fs::path& ruta, std::string_view bytes) {
    if (auto r = crear_padres(ruta); !r) return r;
    fs::path temporal;
    if (auto r = escribir_temporal(ruta, bytes, temporal); !r) return r;
    punto_de_corte("temporal-escrito");
    if (::rename(temporal.c_str(), ruta.c_str()) != 0) {
        const int e = errno;
        ::unlink(temporal.c_str());
        return falla_os(e);
    }
    // The new content has the name; that name is lasting once the folder
    // is flushed. Until then the caller must not count on it.
    if (const int e = sincronizar_carpeta(ruta.parent_path()); e != 0) return falla_os(e);
    return {};
}

namespace {

Resultado<std::string, int> leer_normal(const fs::path& ruta, std::size_t tope, bool solo_del_usuario) {
    struct stat st {};
    int error = 0;
    const int fd = abrir_normal(ruta, O_RDONLY, st, error);
    if (fd < 0) return falla(error);
    auto fallar = [&](int codigo) -> Resultado<std::string, int> {
        ::close(fd);
        return falla(codigo);
    };
    if (solo_del_usuario && (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)) return fallar(EACCES);
    if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > tope) return fallar(EFBIG);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = sin_eintr([&] { return ::read(fd, buf, sizeof buf); });
        if (n < 0) return fallar(errno);
        if (n == 0) break;
        // A file that grows while it is read stops at the cap all the same.
        if (out.size() + static_cast<std::size_t>(n) > tope) return fallar(EFBIG);
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace

Resultado<std::string, int> leer_archivo_codigo(const fs::path& ruta, std::size_t tope) {
    return leer_normal(ruta, tope, false);
}

Resultado<std::string, int> leer_archivo_propio(const fs::path& ruta, std::size_t tope) {
    return leer_normal(ruta, tope, true);
}

Resultado<void> anexar_linea(const fs::path& ruta, std::string_view linea) {
    if (auto r = crear_padres(ruta); !r) return r;
    struct stat st {};
    int error = 0;
    const int fd = abrir_normal(ruta, O_WRONLY | O_APPEND | O_CREAT, st, error);
    if (fd < 0) return falla_os(error);
    std::string todo;
    todo.reserve(linea.size() + 1);
    todo.append(linea);
    todo += '\n';
    // One write: with O_APPEND the kernel places it whole at the end. Only a
    // short write (disk full, a signal) takes a second one for the rest.
    auto r = escribir_todo(fd, todo);
    if (::close(fd) != 0 && r) return falla_os(errno);
    return r;
}

namespace {

// Gives the temporary file `temporal` the name `destino` when it is free;
// the temporary file goes either way but on EEXIST.
int enlazar_si_libre(const fs::path& temporal, const fs::path& destino) {
    if (::link(temporal.c_str(), destino.c_str()) == 0) {
        ::unlink(temporal.c_str());
        return 0;
    }
    const int e = errno;
    if (e == EEXIST) return e;
    if (e == EPERM || e == EOPNOTSUPP || e == EMLINK) {
        // A file system without hard links: take the name if it is still free.
        std::error_code ec;
        if (fs::exists(fs::symlink_status(destino, ec))) return EEXIST;
        if (::rename(temporal.c_str(), destino.c_str()) == 0) return 0;
        const int e2 = errno;
        ::unlink(temporal.c_str());
        return e2;
    }
    ::unlink(temporal.c_str());
    return e;
}

}  // namespace

namespace {

// What the writers of new files share with Windows below. A name taken is
// lasting once its folder is flushed.
Resultado<void> preparar_nuevo(const fs::path& ruta) { return crear_padres(ruta); }
int tomar_nombre(const fs::path& temporal, const fs::path& destino) {
    const int e = enlazar_si_libre(temporal, destino);
    return e != 0 ? e : sincronizar_carpeta(destino.parent_path());
}
void quitar_temporal(const fs::path& temporal) { ::unlink(temporal.c_str()); }

}  // namespace

#else  // Windows: the same contracts through the system's own calls.

namespace {

// Without long-path support the system refuses a path of MAX_PATH characters
// or more, and the runtime reports that as a missing file. Such a path is
// told apart first, with the words Linux uses for a name it cannot take.
bool demasiado_larga(const fs::path& ruta) {
    std::error_code ec;
    const fs::path absoluta = fs::absolute(ruta, ec);
    return (ec ? ruta : absoluta).native().size() >= MAX_PATH;
}

}  // namespace

Resultado<void> crear_carpetas(const fs::path& carpeta) {
    if (demasiado_larga(carpeta)) return falla_os(ENAMETOOLONG);
    std::error_code ec;
    fs::create_directories(carpeta, ec);
    if (ec) return falla_os(ec.value());
    return {};
}

namespace {

// The C library's code for what the system said.
int codigo_de(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EIO;
    }
}

// A file of our own next to `ruta`, holding `bytes`, flushed to disk before
// it is closed. On success `temporal` names it; on failure nothing is left.
Resultado<void> escribir_temporal(const fs::path& ruta, std::string_view bytes, fs::path& temporal) {
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int intento = 0; intento < 100 && h == INVALID_HANDLE_VALUE; ++intento) {
        // The temporary name is longer than the target's: it must fit too.
        const auto objetivo = ruta.filename().u8string();
        const std::string nombre = nombre_temporal(
            std::string_view(reinterpret_cast<const char*>(objetivo.data()), objetivo.size()), sufijo_azar());
        temporal = ruta.parent_path() /
                   fs::path(std::u8string(reinterpret_cast<const char8_t*>(nombre.data()), nombre.size()));
        if (demasiado_larga(temporal)) return falla_os(ENAMETOOLONG);
        h = ::CreateFileW(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && codigo_de(::GetLastError()) != EEXIST) return falla_os(codigo_de(::GetLastError()));
    }
    if (h == INVALID_HANDLE_VALUE) return falla_os(EEXIST);
    std::string_view falta = bytes;
    bool bien = true;
    while (bien && !falta.empty()) {
        DWORD escritos = 0;
        const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(falta.size(), 1u << 30));
        bien = ::WriteFile(h, falta.data(), pedir, &escritos, nullptr) && escritos > 0;
        falta.remove_prefix(bien ? escritos : 0);
    }
    // On disk before it takes the target's name: after a power cut the
    // target holds the old content or the new one, not an empty file.
    const int error = !bien ? codigo_de(::GetLastError()) : !::FlushFileBuffers(h) ? codigo_de(::GetLastError()) : 0;
    ::CloseHandle(h);
    if (error != 0) {
        ::DeleteFileW(temporal.c_str());
        return falla_os(error);
    }
    return {};
}

// Gives the temporary file `temporal` the name `destino`; `reemplazar`
// says whether an existing file there is replaced. Without it the system
// refuses a taken name in the same call that takes a free one, so two
// writers of one name never both get it. 0 or the C library's code; the
// temporary file stays on EEXIST only.
int mover(const fs::path& temporal, const fs::path& destino, bool reemplazar) {
    const DWORD banderas = MOVEFILE_WRITE_THROUGH | (reemplazar ? MOVEFILE_REPLACE_EXISTING : 0);
    if (::MoveFileExW(temporal.c_str(), destino.c_str(), banderas)) return 0;
    const int e = codigo_de(::GetLastError());
    if (e != EEXIST) ::DeleteFileW(temporal.c_str());
    return e;
}

}  // namespace

Resultado<void> escribir_archivo_atomico(const fs::path& ruta, std::string_view bytes) {
    if (demasiado_larga(ruta)) return falla_os(ENAMETOOLONG);
    if (auto r = crear_padres(ruta); !r) return r;
    fs::path temporal;
    if (auto r = escribir_temporal(ruta, bytes, temporal); !r) return r;
    punto_de_corte("temporal-escrito");
    if (const int e = mover(temporal, ruta, true); e != 0) return falla_os(e);
    return {};
}

Resultado<std::string, int> leer_archivo_codigo(const fs::path& ruta, std::size_t tope) {
    if (demasiado_larga(ruta)) return falla(ENAMETOOLONG);
    // The same refusals by the file's own status (a link is not followed).
    std::error_code ec;
    const auto estado = fs::symlink_status(ruta, ec);
    if (ec) return falla(ec.value());
    if (fs::is_symlink(estado)) return falla(ELOOP);
    if (fs::is_directory(estado)) return falla(EISDIR);
    if (!fs::is_regular_file(estado)) return falla(EINVAL);
    if (fs::file_size(ruta, ec) > tope) return falla(EFBIG);
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return falla(ENOENT);
    std::string out;
    char buf[65536];
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        if (out.size() + static_cast<std::size_t>(f.gcount()) > tope) return falla(EFBIG);
        out.append(buf, static_cast<std::size_t>(f.gcount()));
    }
    return out;
}

// Who may read a file is the folder's business on Windows (the data folder
// is the user's own): the same reader.
Resultado<std::string, int> leer_archivo_propio(const fs::path& ruta, std::size_t tope) {
    return leer_archivo_codigo(ruta, tope);
}

Resultado<void> anexar_linea(const fs::path& ruta, std::string_view linea) {
    if (demasiado_larga(ruta)) return falla_os(ENAMETOOLONG);
    if (auto r = crear_padres(ruta); !r) return r;
    std::string todo(linea);
    todo += '\n';
    // A handle with the right to append and no right to write elsewhere:
    // the system puts each WriteFile whole at the end of the file, as O_APPEND
    // does, also for another process writing the same log. The C runtime's
    // append mode seeks to the end and then writes, so two writers at once
    // could land on the same place. Wine's append-only handles find the end
    // and write in two steps too, so the threads of this process also take
    // turns.
    static std::mutex turno;
    const std::lock_guard<std::mutex> mio(turno);
    HANDLE h = ::CreateFileW(ruta.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return falla_os(codigo_de(::GetLastError()));
    // One write; only a short one (disk full) takes another for the rest.
    std::string_view falta = todo;
    bool bien = true;
    while (bien && !falta.empty()) {
        DWORD escritos = 0;
        bien = ::WriteFile(h, falta.data(), static_cast<DWORD>(falta.size()), &escritos, nullptr) && escritos > 0;
        falta.remove_prefix(bien ? escritos : 0);
    }
    ::CloseHandle(h);
    if (!bien) return falla_os(EIO);
    return {};
}

namespace {

Resultado<void> preparar_nuevo(const fs::path& ruta) {
    if (demasiado_larga(ruta)) return falla_os(ENAMETOOLONG);
    return crear_padres(ruta);
}

int tomar_nombre(const fs::path& temporal, const fs::path& destino) {
    if (demasiado_larga(destino)) {
        ::DeleteFileW(temporal.c_str());
        return ENAMETOOLONG;
    }
    return mover(temporal, destino, false);
}

void quitar_temporal(const fs::path& temporal) { ::DeleteFileW(temporal.c_str()); }

}  // namespace

#endif

Resultado<bool> crear_archivo_exclusivo(const fs::path& ruta, std::string_view bytes) {
    if (auto r = preparar_nuevo(ruta); !r) return falla(r.error());
    fs::path temporal;
    if (auto r = escribir_temporal(ruta, bytes, temporal); !r) return falla(r.error());
    punto_de_corte("temporal-escrito");
    const int e = tomar_nombre(temporal, ruta);
    if (e == EEXIST) quitar_temporal(temporal);
    if (e == EEXIST) return false;
    if (e != 0) return falla_os(e);
    return true;
}

Resultado<fs::path> escribir_archivo_nuevo(const fs::path& carpeta, std::string_view base, std::string_view ext,
                                           std::string_view bytes) {
    const fs::path primero = carpeta / con_extension(base, ext);
    if (auto r = preparar_nuevo(primero); !r) return falla(r.error());
    fs::path temporal;
    if (auto r = escribir_temporal(primero, bytes, temporal); !r) return falla(r.error());
    punto_de_corte("temporal-escrito");
    for (unsigned n = 1;; ++n) {
        const fs::path destino =
            n == 1 ? primero : carpeta / con_extension(std::string(base) + "-" + std::to_string(n), ext);
        const int e = tomar_nombre(temporal, destino);
        if (e == 0) return destino;
        if (e == EEXIST) continue;
        return falla_os(e);
    }
}

Resultado<std::string> leer_archivo(const fs::path& ruta, std::size_t tope) {
    auto r = leer_archivo_codigo(ruta, tope);
    if (!r.ok()) return falla_os(r.error());
    return std::move(r).valor();
}

// The last `tope` bytes of a log, cut after the first line break when the
// file is longer, so that only whole lines are given.
Resultado<std::string> leer_final(const fs::path& ruta, std::size_t tope) {
    std::string out;
    bool desde_el_medio = false;
#ifdef _WIN32
    auto entero = leer_archivo_codigo(ruta, tope);
    if (entero.ok()) return std::move(entero).valor();
    if (entero.error() != EFBIG) return falla_os(entero.error());
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return falla_os(ENOENT);
    f.seekg(0, std::ios::end);
    const auto largo = static_cast<std::uintmax_t>(f.tellg());
    const std::uintmax_t desde = largo > tope ? largo - tope : 0;
    desde_el_medio = desde > 0;
    f.seekg(static_cast<std::streamoff>(desde > 0 ? desde - 1 : 0));
    out.resize(static_cast<std::size_t>(largo - desde + (desde > 0 ? 1 : 0)));
    f.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(f.gcount()));
#else
    struct stat st {};
    int error = 0;
    const int fd = abrir_normal(ruta, O_RDONLY, st, error);
    if (fd < 0) return falla_os(error);
    const auto largo = static_cast<std::uintmax_t>(st.st_size > 0 ? st.st_size : 0);
    // One byte before the window tells whether it starts on a line of its own.
    const std::uintmax_t desde = largo > tope ? largo - tope - 1 : 0;
    desde_el_medio = desde > 0 || largo > tope;
    if (desde > 0 && ::lseek(fd, static_cast<off_t>(desde), SEEK_SET) < 0) {
        const int e = errno;
        ::close(fd);
        return falla_os(e);
    }
    char buf[65536];
    // A file that grows while it is read stops at the window's size.
    const std::size_t maximo = desde_el_medio ? tope + 1 : tope;
    while (out.size() < maximo) {
        const std::size_t pedir = std::min(sizeof buf, maximo - out.size());
        const ssize_t n = sin_eintr([&] { return ::read(fd, buf, pedir); });
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return falla_os(e);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
#endif
    if (desde_el_medio) {
        const auto salto = out.find('\n');
        out.erase(0, salto == std::string::npos ? out.size() : salto + 1);
    }
    return out;
}

namespace {
constexpr std::string_view marca = ".tmp-";
constexpr std::size_t cifras = 12;
}  // namespace

std::string nombre_temporal(std::string_view objetivo, std::string_view sufijo) {
    std::string n;
    n.reserve(1 + objetivo.size() + marca.size() + sufijo.size());
    n += '.';
    n += objetivo;
    n += marca;
    n += sufijo;
    return n;
}

bool es_temporal(std::string_view nombre) { return !objetivo_de_temporal(nombre).empty(); }

std::string_view objetivo_de_temporal(std::string_view nombre) {
    if (nombre.size() < 1 + 1 + marca.size() + cifras || nombre.front() != '.') return {};
    const std::string_view cola = nombre.substr(nombre.size() - cifras);
    for (char c : cola)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return {};
    if (nombre.substr(nombre.size() - cifras - marca.size(), marca.size()) != marca) return {};
    return nombre.substr(1, nombre.size() - 1 - marca.size() - cifras);
}

std::size_t quitar_temporales(const fs::path& carpeta) {
    std::size_t quitados = 0;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec), fin; !ec && it != fin;
         it.increment(ec)) {
        std::error_code e;
        const auto estado = it->symlink_status(e);
        if (e || !fs::is_regular_file(estado)) continue;
        const auto u8 = it->path().filename().u8string();
        if (!es_temporal(std::string_view(reinterpret_cast<const char*>(u8.data()), u8.size()))) continue;
        if (fs::remove(it->path(), e)) ++quitados;
    }
    return quitados;
}

fs::path nombre_libre(const fs::path& carpeta, std::string_view base, std::string_view ext) {
    std::error_code ec;
    fs::path ruta = carpeta / con_extension(base, ext);
    for (unsigned n = 2; fs::exists(fs::symlink_status(ruta, ec)); ++n)
        ruta = carpeta / con_extension(std::string(base) + "-" + std::to_string(n), ext);
    return ruta;
}

}  // namespace lib
