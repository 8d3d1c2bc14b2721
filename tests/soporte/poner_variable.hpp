#pragma once
// Sets or unsets an environment variable of this process on Linux and on
// Windows alike. On Windows it goes through the system's own environment
// block (UTF-16), which is what the program reads, and an empty value stays
// set but empty there, where the C runtime's putenv would unset it.

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace prueba {

#ifdef _WIN32
inline std::wstring ancho(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}
#endif

inline void poner_variable(const std::string& nombre, const std::optional<std::string>& valor) {
#ifdef _WIN32
    SetEnvironmentVariableW(ancho(nombre).c_str(), valor ? ancho(*valor).c_str() : nullptr);
#else
    if (valor)
        ::setenv(nombre.c_str(), valor->c_str(), 1);
    else
        ::unsetenv(nombre.c_str());
#endif
}

inline std::optional<std::string> leer_variable(const std::string& nombre) {
#ifdef _WIN32
    const std::wstring w = ancho(nombre);
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0) return GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::wstring valor(n, L'\0');
    n = GetEnvironmentVariableW(w.c_str(), valor.data(), n);
    valor.resize(n);
    if (valor.empty()) return std::string();
    const int largo = WideCharToMultiByte(CP_UTF8, 0, valor.data(), static_cast<int>(valor.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string s(static_cast<std::size_t>(largo), '\0');
    WideCharToMultiByte(CP_UTF8, 0, valor.data(), static_cast<int>(valor.size()), s.data(), largo, nullptr, nullptr);
    return s;
#else
    const char* v = std::getenv(nombre.c_str());
    return v ? std::optional<std::string>(v) : std::nullopt;
#endif
}

}  // namespace prueba
