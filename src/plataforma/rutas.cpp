/*
 * Converts between UTF-8 text and file-system paths, and finds the user's folders. Windows is
 * asked through its own folder calls; elsewhere an environment variable wins when it holds an
 * absolute path, and a default follows where there is one. Folders come back as UTF-8 text, to be
 * extended with unir and turned into a path by ruta.
 */
#include "plataforma/rutas.hpp"

#include "plataforma/entorno.hpp"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>

#include <vector>
#endif

namespace plataforma {

bool es_separador(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    // A backslash is an ordinary file name character here.
    return c == '/';
#endif
}

std::filesystem::path ruta(std::string_view utf8) {
    // The char8_t type is what makes the path constructor read the bytes as UTF-8 on every system.
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string texto(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(reinterpret_cast<const char*>(u.data()), u.size());
}

std::string unir(std::string base, std::string_view componente) {
    // "/a" and "b" give "/a/b", and so do "/a/" and "b". An empty base gives plain "b", which
    // stays relative instead of becoming "/b".
    if (!base.empty() && !es_separador(base.back())) base += SEPARADOR;
    base += componente;
    return base;
}

#ifdef _WIN32

namespace {

std::string utf8(const wchar_t* w, std::size_t n) {
    if (n == 0) return {};
    // The first call only measures. As the length is passed explicitly, the result counts no
    // terminator; a length of 0 would be an error, hence the early return.
    int largo = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(largo), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), s.data(), largo, nullptr, nullptr);
    return s;
}

}  // namespace

std::string carpeta_temporal() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    // A result beyond the buffer is the size needed, not a length written, so `buf` must not be
    // read then.
    if (n == 0 || n > MAX_PATH + 1) return "C:\\Windows\\Temp\\";
    return utf8(buf, n);
}

namespace {

std::optional<std::string> carpeta_conocida(REFKNOWNFOLDERID id) {
    PWSTR ruta_ancha = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &ruta_ancha))) {
        // The pointer is to be freed on failure as well; CoTaskMemFree accepts null.
        CoTaskMemFree(ruta_ancha);
        return std::nullopt;
    }
    std::string r = utf8(ruta_ancha, wcslen(ruta_ancha));
    CoTaskMemFree(ruta_ancha);
    return r;
}

}  // namespace

std::optional<std::string> carpeta_configuracion() { return carpeta_conocida(FOLDERID_RoamingAppData); }

std::optional<std::string> carpeta_personal() { return carpeta_conocida(FOLDERID_Profile); }

#else

namespace {

// An empty or relative value counts as unset, so the caller moves on to its default.
std::optional<std::string> absoluta(const char* variable) {
    auto v = entorno::leer(variable);
    if (v && !v->empty() && v->front() == '/') return v;
    return std::nullopt;
}

}  // namespace

std::string carpeta_temporal() {
    if (auto t = absoluta("TMPDIR")) return *t;
    return "/tmp";
}

std::optional<std::string> carpeta_personal() {
    if (auto home = absoluta("HOME")) return home;
    // No HOME: ask the user database.
    long tam = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system states no limit.
    std::vector<char> buf(tam > 0 ? static_cast<std::size_t>(tam) : 16384);
    passwd pw{};
    passwd* res = nullptr;
    // A user without an entry also returns 0, with `res` left null. pw_dir points into `buf`, so
    // it is copied out before returning.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &res) == 0 && res != nullptr && res->pw_dir != nullptr &&
        res->pw_dir[0] == '/')
        return std::string(res->pw_dir);
    return std::nullopt;
}

std::optional<std::string> carpeta_datos_usuario() {
    if (auto x = absoluta("XDG_DATA_HOME")) return x;
    if (auto home = carpeta_personal()) return unir(unir(*home, ".local"), "share");
    return std::nullopt;
}

std::optional<std::string> carpeta_ejecucion_usuario() { return absoluta("XDG_RUNTIME_DIR"); }

std::optional<std::string> carpeta_configuracion() {
    if (auto x = absoluta("XDG_CONFIG_HOME")) return x;
    if (auto home = carpeta_personal()) return unir(*home, ".config");
    return std::nullopt;
}

#endif

}  // namespace plataforma
