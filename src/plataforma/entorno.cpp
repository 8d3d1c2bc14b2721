#include "plataforma/entorno.hpp"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#else
#include <cstdlib>
#endif

namespace plataforma::entorno {

#ifdef _WIN32

namespace {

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
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(clave.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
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

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool es_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        char32_t c;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        static constexpr char32_t MINIMO[] = {0, 0x80, 0x800, 0x10000};
        if (c < MINIMO[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> leer(std::string_view nombre) {
    const std::string clave(nombre);
    const char* valor = std::getenv(clave.c_str());
    if (valor == nullptr) return std::nullopt;
    std::string texto(valor);
    if (!es_utf8(texto)) return std::nullopt;
    return texto;
}

#endif

}  // namespace plataforma::entorno
