/*
 * Maps a Windows error code to a number and a text along two paths: codes with an errno
 * counterpart leave early with that errno and its text, and the rest are described by the system,
 * converted from UTF-16 to UTF-8 and trimmed.
 */
#include "plataforma/error_windows.hpp"

#ifdef _WIN32

#include <windows.h>

#include <cerrno>

#include "lib/base/archivos.hpp"

namespace plataforma {

ErrorWindows error_windows(unsigned long codigo) {
    int comun = 0;
    switch (codigo) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: comun = ENOENT; break;
        case ERROR_ACCESS_DENIED: comun = EACCES; break;
        case ERROR_FILENAME_EXCED_RANGE: comun = ENAMETOOLONG; break;
        default: break;
    }
    if (comun != 0) return {comun, lib::texto_error_os(comun)};

    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buf, hence the cast and the LocalFree below.
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(codigo), 0, reinterpret_cast<LPWSTR>(&buf), 0, nullptr);
    std::string texto;
    if (n > 0) {
        // n leaves out the terminating NUL, so largo does too.
        const int largo = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        texto.assign(static_cast<std::size_t>(largo), '\0');
        WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), texto.data(), largo, nullptr, nullptr);
    }
    if (buf) LocalFree(buf);
    while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r' || texto.back() == ' ')) texto.pop_back();
    if (texto.empty()) texto = "Error desconocido";
    return {static_cast<int>(codigo), texto + " (os error " + std::to_string(codigo) + ")"};
}

}  // namespace plataforma

#endif  // _WIN32
