#include "plataforma/archivos.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#endif

namespace plataforma {

#ifdef _WIN32

bool crear_carpetas(const std::filesystem::path& carpeta) noexcept {
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    return std::filesystem::is_directory(carpeta, ec);
}

bool anexar(const std::filesystem::path& archivo, std::string_view bytes) noexcept {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every WriteFile lands at the
    // end of the file as one piece, whoever else appends.
    HANDLE h = CreateFileW(archivo.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD escritos = 0;
    BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr);
    if (ok && escritos > 0 && escritos < bytes.size()) {
        DWORD n = 0;
        WriteFile(h, "\n", 1, &n, nullptr);
    }
    CloseHandle(h);
    return ok && escritos == bytes.size();
}

#else

bool crear_carpetas(const std::filesystem::path& carpeta) noexcept {
    try {
        const std::string s = carpeta.string();
        if (s.empty()) return false;
        // mkdir each prefix in turn; existing ones keep their own rights.
        for (std::size_t i = 1; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == '/') {
                if (s[i - 1] == '/') continue;
                const std::string parcial = s.substr(0, i);
                if (::mkdir(parcial.c_str(), 0700) != 0 && errno != EEXIST) {
                    // Some file systems answer EACCES or EROFS for a folder that
                    // is already there.
                    struct stat st {};
                    if (::stat(parcial.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
                }
            }
        }
        struct stat st {};
        return ::stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (...) {
        return false;
    }
}

bool anexar(const std::filesystem::path& archivo, std::string_view bytes) noexcept {
    int fd;
    do {
        fd = ::open(archivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n > 0 && static_cast<std::size_t>(n) < bytes.size()) {
        [[maybe_unused]] ssize_t r = ::write(fd, "\n", 1);
    }
    ::close(fd);
    return n >= 0 && static_cast<std::size_t>(n) == bytes.size();
}

#endif

}  // namespace plataforma
