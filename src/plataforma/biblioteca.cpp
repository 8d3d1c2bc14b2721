/*
 * Hands the path to the system's loader and returns the module as a plain void*, which
 * simbolo_biblioteca then takes to look a function up by its exported name. Both branches refuse a
 * relative path first and turn a failed load into text for the caller. Nothing here unloads a
 * module, so an address that was found stays usable as long as no one else frees the library.
 */
#include "plataforma/biblioteca.hpp"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#else
#include <dlfcn.h>

#include <system_error>
#endif

namespace plataforma {

lib::Resultado<void*> cargar_biblioteca(const std::filesystem::path& ruta) {
    if (!ruta.is_absolute()) return lib::falla("la ruta no es absoluta: " + ruta.string());
#ifdef _WIN32
    HMODULE h = LoadLibraryExW(ruta.wstring().c_str(), nullptr,
                               LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!h) {
        const DWORD codigo = GetLastError();
        // A system error code is put into the form of an HRESULT: 126 is 0x7E, which prints as
        // 0x8007007E.
        const unsigned long hresult = codigo == 0 ? 0ul : (0x80070000ul | (codigo & 0xFFFFul));
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", hresult);
        wchar_t* texto = nullptr;
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
        std::string mensaje;
        if (texto) {
            const int n = WideCharToMultiByte(CP_UTF8, 0, texto, -1, nullptr, 0, nullptr, nullptr);
            // The length -1 makes n count the closing null too, so the string gets n - 1
            // characters and the second call writes that null over the string's own terminator.
            mensaje.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
            if (n > 1) WideCharToMultiByte(CP_UTF8, 0, texto, -1, mensaje.data(), n, nullptr, nullptr);
            LocalFree(texto);
            while (!mensaje.empty() && (mensaje.back() == '\n' || mensaje.back() == '\r' || mensaje.back() == ' '))
                mensaje.pop_back();
        }
        return lib::falla(mensaje.empty() ? std::string(hex) : mensaje + " (" + hex + ")");
    }
    return static_cast<void*>(h);
#else
    // The loader opens the file without looking at what it is: a FIFO planted
    // in the library's place would make it wait for a writer for good.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ruta, ec)) return lib::falla("no es un archivo de biblioteca: " + ruta.string());
    // RTLD_NOW makes a library with an unresolved function fail here and not at its first call;
    // RTLD_LOCAL keeps its symbols from being used to resolve those of libraries loaded later.
    void* h = dlopen(ruta.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        return lib::falla(std::string(e ? e : "dlopen falló"));
    }
    return h;
#endif
}

void* simbolo_biblioteca(void* modulo, const std::string& nombre) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(modulo), nombre.c_str()));
#else
    return dlsym(modulo, nombre.c_str());
#endif
}

}  // namespace plataforma
