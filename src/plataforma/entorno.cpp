/*
 * Looks up an environment variable and returns it as UTF-8. An unset variable and one whose value
 * is not valid text both give nullopt, while a variable set to nothing gives an empty string.
 * Windows converts through UTF-16; elsewhere the bytes are checked as they stand.
 */
#include "plataforma/entorno.hpp"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <cstdlib>

#include "lib/base/utf8.hpp"  // the strict UTF-8 check
#endif

namespace plataforma::entorno {

#ifdef _WIN32

namespace {

// Measures, then fills. Empty input leaves early because the conversion rejects a zero length.
std::wstring ancho(std::string_view utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

}  // namespace

std::optional<std::string> leer(std::string_view nombre) {
    const std::wstring clave = ancho(nombre);
    // Clears any older error, so a zero length can be told apart as unset or empty.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(clave.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    // This size counts the terminator, the next result doesn't: "abc" gives 4, then 3.
    std::vector<wchar_t> valor(n);
    n = GetEnvironmentVariableW(clave.c_str(), valor.data(), n);
    if (n == 0) return std::string();
    // WC_ERR_INVALID_CHARS refuses unpaired surrogates: such a value is not
    // text, and it counts as unset.
    int largo = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, valor.data(), static_cast<int>(n), nullptr, 0,
                                    nullptr, nullptr);
    if (largo <= 0) return std::nullopt;
    std::string utf8(static_cast<std::size_t>(largo), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, valor.data(), static_cast<int>(n), utf8.data(), largo, nullptr,
                        nullptr);
    return utf8;
}

#else

std::optional<std::string> leer(std::string_view nombre) {
    // getenv needs a terminator, which a string_view doesn't promise.
    const std::string clave(nombre);
    const char* valor = std::getenv(clave.c_str());
    if (valor == nullptr) return std::nullopt;
    std::string texto(valor);
    if (!lib::utf8::valido(texto)) return std::nullopt;
    return texto;
}

#endif

}  // namespace plataforma::entorno
