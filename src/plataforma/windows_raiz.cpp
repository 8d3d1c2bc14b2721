/*
 * Translates between Windows paths and local ones, and finds programs by plain name. On Windows
 * the translation is just a change of encoding; elsewhere it goes through a root folder named by
 * an environment variable, where each drive is a one-letter folder. That variable is read again on
 * each call, so a change takes effect at once. Lookups refuse a name with a folder part before
 * they look on the disk.
 */
#include "plataforma/windows_raiz.hpp"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include "plataforma/utf16.hpp"
#endif

namespace plataforma {

namespace fs = std::filesystem;

namespace {

// A plain file name: no folder part, not "." or "..".
bool nombre_simple(std::string_view nombre) {
    // The colon is refused because "C:x" would name a drive and "a:b" an alternate stream; an
    // embedded null would cut the name short in system calls.
    return !nombre.empty() && nombre != "." && nombre != ".." && nombre.find_first_of("/\\:") == std::string_view::npos &&
           nombre.find('\0') == std::string_view::npos;
}

bool es_archivo(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

#ifdef _WIN32
// The entry's own attributes, read without following a reparse point: an App
// Execution Alias is there, though nothing can be opened through it.
bool presente(const fs::path& p) {
    const DWORD atributos = GetFileAttributesW(p.c_str());
    return atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY) == 0;
}
#else
bool es_letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char mayuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
#endif

}  // namespace

#ifdef _WIN32

std::optional<fs::path> raiz_windows() { return std::nullopt; }

fs::path a_local(std::string_view ruta_windows) { return fs::path(a_utf16(ruta_windows)); }

std::string a_windows(const fs::path& ruta) { return a_utf8(ruta.native()); }

std::optional<fs::path> herramienta_sistema(std::string_view nombre) {
    if (!nombre_simple(nombre)) return std::nullopt;
    wchar_t carpeta[MAX_PATH + 1];
    UINT n = GetSystemDirectoryW(carpeta, MAX_PATH + 1);
    // On success n leaves out the null; when the buffer is too small it is the size needed, which
    // is above MAX_PATH.
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    fs::path ruta = fs::path(std::wstring(carpeta, n)) / a_utf16(nombre);
    if (!ruta.is_absolute() || !es_archivo(ruta)) return std::nullopt;
    return ruta;
}

std::optional<fs::path> buscar_en_ruta(std::string_view nombre) {
    if (!nombre_simple(nombre)) return std::nullopt;
    // This first size counts the terminating null and the second call's result does not, so the
    // resize below drops the null.
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) return std::nullopt;
    std::wstring ruta(n, L'\0');
    n = GetEnvironmentVariableW(L"PATH", ruta.data(), n);
    ruta.resize(n);
    const std::wstring archivo = a_utf16(nombre);
    std::size_t inicio = 0;
    // In "C:\a;D:\b" the semicolon is at 4, so the second entry starts at 5 and ends at the size,
    // 9; inicio then becomes 10 and the loop stops.
    while (inicio <= ruta.size()) {
        std::size_t fin = ruta.find(L';', inicio);
        if (fin == std::wstring::npos) fin = ruta.size();
        std::wstring entrada = ruta.substr(inicio, fin - inicio);
        inicio = fin + 1;
        // An entry may be written between quotes.
        if (entrada.size() >= 2 && entrada.front() == L'"' && entrada.back() == L'"')
            entrada = entrada.substr(1, entrada.size() - 2);
        if (entrada.empty()) continue;
        fs::path carpeta(entrada);
        // A relative entry would make the result depend on the current folder.
        if (!carpeta.is_absolute()) continue;
        fs::path candidato = carpeta / archivo;
        if (presente(candidato)) return candidato;
    }
    return std::nullopt;
}

std::optional<std::string> destino_alias(const fs::path&) { return std::nullopt; }

#else

std::optional<fs::path> raiz_windows() {
    const char* v = std::getenv("DAVID_RAIZ_WINDOWS");
    if (!v || !*v) return std::nullopt;
    fs::path p(v);
    if (!p.is_absolute()) return std::nullopt;
    // a_windows compares the root with normalised paths part by part, so the root needs the same
    // form: "/tmp/x/../raiz" becomes "/tmp/raiz".
    p = p.lexically_normal();
    // "/tmp/raiz/" and "/tmp/raiz" are the same root.
    if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
    return p;
}

fs::path a_local(std::string_view ruta_windows) {
    std::string texto(ruta_windows);
    for (char& c : texto)
        if (c == '\\') c = '/';
    // "C:" and "C:\x" count as drive paths. "C:x", relative to a drive's current folder, does not
    // and passes through as a local name.
    const bool con_unidad = texto.size() >= 2 && es_letra(texto[0]) && texto[1] == ':' &&
                            (texto.size() == 2 || texto[2] == '/');
    if (!con_unidad) return fs::path(texto);
    const char letra = mayuscula(texto[0]);
    std::string resto = texto.size() > 3 ? texto.substr(3) : std::string();
    // With root /r, "d:\Juegos\a.exe" becomes "/r/D/Juegos/a.exe": the letter is raised to match
    // the drive folder, the rest keeps its case. Without a root, C: maps to "/", and another drive
    // stays as text with its slashes turned.
    if (auto raiz = raiz_windows()) return resto.empty() ? *raiz / std::string(1, letra) : *raiz / std::string(1, letra) / resto;
    if (letra != 'C') return fs::path(texto);
    return fs::path("/" + resto);
}

std::string a_windows(const fs::path& ruta) {
    auto con_barras = [](const fs::path& rel) {
        std::string s;
        for (const auto& parte : rel) {
            // A trailing slash yields an empty last part, which would otherwise add a backslash at
            // the end.
            if (parte.empty()) continue;
            if (!s.empty()) s += '\\';
            s += parte.string();
        }
        return s;
    };
    if (auto raiz = raiz_windows()) {
        if (!ruta.is_absolute()) return ruta.string();
        // Purely textual: the path need not exist, and links are not resolved.
        auto rel = ruta.lexically_normal().lexically_relative(*raiz);
        // A path outside the root, or the root itself, has no drive letter and goes back
        // unchanged.
        if (rel.empty() || rel == "." || *rel.begin() == "..") return ruta.string();
        const std::string unidad = rel.begin()->string();
        if (unidad.size() != 1 || unidad[0] < 'A' || unidad[0] > 'Z') return ruta.string();
        fs::path resto;
        for (auto it = std::next(rel.begin()); it != rel.end(); ++it) resto /= *it;
        // With root /r, "/r/C/Users/x" gives "C:\Users\x" and "/r/C" gives "C:\".
        return unidad + ":\\" + con_barras(resto);
    }
    if (!ruta.is_absolute()) return ruta.string();
    return "C:\\" + con_barras(ruta.relative_path());
}

std::optional<fs::path> herramienta_sistema(std::string_view nombre) {
    auto raiz = raiz_windows();
    if (!raiz || !nombre_simple(nombre)) return std::nullopt;
    // This folder sits directly under the root, not under its "C" folder, so a_windows returns
    // such a path unchanged.
    fs::path ruta = *raiz / "Windows" / "System32" / std::string(nombre);
    if (!es_archivo(ruta)) return std::nullopt;
    return ruta;
}

std::optional<fs::path> buscar_en_ruta(std::string_view nombre) {
    auto raiz = raiz_windows();
    if (!raiz || !nombre_simple(nombre)) return std::nullopt;
    // Order decides: a name present in both folders resolves to System32.
    for (const fs::path& carpeta : {*raiz / "Windows" / "System32", *raiz / "WindowsApps"}) {
        fs::path ruta = carpeta / std::string(nombre);
        // es_archivo follows links and so fails on an alias whose target text leads nowhere here;
        // destino_alias catches that case.
        if (es_archivo(ruta) || destino_alias(ruta)) return ruta;
    }
    return std::nullopt;
}

std::optional<std::string> destino_alias(const fs::path& entrada) {
    if (!raiz_windows()) return std::nullopt;
    std::error_code ec;
    // symlink_status looks at the link itself; following it would report a missing file.
    if (!fs::is_symlink(fs::symlink_status(entrada, ec))) return std::nullopt;
    const std::string texto = fs::read_symlink(entrada, ec).string();
    if (ec) return std::nullopt;
    // Only a drive path: "C:\…" reads on Linux as a name in the link's own
    // folder, which is not there, so the link stays one nothing follows.
    if (texto.size() < 4 || !es_letra(texto[0]) || texto[1] != ':' || texto[2] != '\\') return std::nullopt;
    // Still in Windows form, backslashes included; it needs a_local before it can be opened here.
    // The minimum of four characters rules out a bare "C:\".
    return texto;
}

#endif

}  // namespace plataforma
