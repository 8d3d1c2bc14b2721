/*
 * Makes folders, checks that a folder is private to its user, and appends bytes to files. The
 * folder checks explain a refusal in a message for the user, while crear_carpetas and anexar
 * reduce every failure to false. Each anexar call opens, writes and closes the file by itself, so
 * no handle is kept between calls.
 */
#include "plataforma/archivos.hpp"

#include "lib/base/archivos.hpp"
#include "plataforma/rutas.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#endif

namespace plataforma {

bool crear_carpetas(const std::filesystem::path& carpeta) noexcept {
    try {
        return lib::crear_carpetas(carpeta).ok();
    } catch (...) {
        // An exception leaving a noexcept function would end the program.
        return false;
    }
}

lib::Resultado<void> preparar_carpeta_privada(const std::filesystem::path& carpeta) {
    // A failure to make it is not reported here: the check below, or the
    // writer that needs the folder, says what is wrong.
    (void)lib::crear_carpetas(carpeta);
    return comprobar_carpeta_privada(carpeta);
}

#ifdef _WIN32

// Every folder passes here, so preparar_carpeta_privada reports nothing about one that could not
// be made.
lib::Resultado<void> comprobar_carpeta_privada(const std::filesystem::path&) { return {}; }

bool anexar(const std::filesystem::path& archivo, std::string_view bytes) noexcept {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every WriteFile lands at the
    // end of the file as one piece, whoever else appends.
    HANDLE h = CreateFileW(archivo.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return false;
    }
    DWORD escritos = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
    // Ends a cut record with a newline so the next append starts on its own line. With nothing
    // written there is no fragment to close.
    if (ok && escritos > 0 && escritos < bytes.size()) {
        DWORD n = 0;
        WriteFile(h, "\n", 1, &n, nullptr);
    }
    CloseHandle(h);
    // A partial write returns false although its bytes stay in the file, so repeating the call
    // would write the beginning twice.
    return ok && escritos == bytes.size();
}

#else

lib::Resultado<void> comprobar_carpeta_privada(const std::filesystem::path& carpeta) {
    const std::string nombre = texto(carpeta);
    struct stat st {};
    // lstat looks at a link itself, not at its target, so a link to a folder fails the S_ISDIR
    // test below.
    if (::lstat(carpeta.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return lib::falla("No puedo mirar la carpeta «" + nombre + "» (" + lib::texto_error_os(errno) +
                          "), así que david no guarda nada ahí.");
    }
    if (!S_ISDIR(st.st_mode))
        return lib::falla("«" + nombre +
                          "» no es una carpeta de verdad (es un enlace u otro tipo de archivo), así que david no guarda "
                          "nada ahí: bórralo y david creará la carpeta de nuevo.");
    if (st.st_uid != ::geteuid())
        return lib::falla("La carpeta «" + nombre +
                          "» es de otro usuario, así que david no guarda nada ahí: bórrala (o pide que la borren) "
                          "y david la creará de nuevo, solo para ti.");
    // Needs exactly 0700: 0755 is refused, and so is 0500. Bits outside 0777, such as setgid, are
    // not compared.
    if ((st.st_mode & 0777) != 0700) {
        char permisos[8];
        std::snprintf(permisos, sizeof permisos, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        return lib::falla("La carpeta «" + nombre + "» no es solo tuya (tiene permisos " + permisos +
                          "), así que david no guarda nada ahí: déjala solo para ti con «chmod 700 " + nombre +
                          "».");
    }
    return {};
}

bool anexar(const std::filesystem::path& archivo, std::string_view bytes) noexcept {
    int fd;
    do {
        // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open
        // from waiting on a FIFO without a reader. The 0600 mode matters only when the file is
        // created.
        fd = ::open(archivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY,
                    0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    struct stat st {};
    // Checks the opened descriptor, not the path, so the file examined is the one written.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n > 0 && static_cast<std::size_t>(n) < bytes.size()) {
        [[maybe_unused]] ssize_t r = ::write(fd, "\n", 1);
    }
    ::close(fd);
    // The sign is tested before the cast, which would turn -1 into a huge size.
    return n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

#endif

}  // namespace plataforma
