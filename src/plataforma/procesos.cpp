#include "plataforma/procesos.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string_view>

#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include "plataforma/utf16.hpp"
#else
#include <signal.h>
#include <unistd.h>

#include <climits>
#endif

namespace plataforma {

namespace {

namespace fs = std::filesystem;

// A small file of /proc, whole; empty when it cannot be read (the process may
// have ended meanwhile).
std::string contenido(const fs::path& ruta) {
    auto leido = lib::leer_archivo(ruta, 1u << 20);
    return leido ? std::move(*leido) : std::string();
}

std::string_view recortado(std::string_view s) {
    constexpr std::string_view kBlanco = " \t\r\n";
    const auto inicio = s.find_first_not_of(kBlanco);
    if (inicio == std::string_view::npos) return {};
    return s.substr(inicio, s.find_last_not_of(kBlanco) - inicio + 1);
}

bool es_numero(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The /proc-like folder DAVID_PROCESOS names, when it names one: a test's
// switch, read by builds with tests only. A shipped program sees the machine's
// own processes whatever its environment says, and ends no other.
std::optional<std::string> carpeta_dada() {
#ifdef DAVID_INTERRUPTORES_PRUEBA
    auto carpeta = entorno::leer("DAVID_PROCESOS");
    if (!carpeta || carpeta->empty()) return std::nullopt;
    return carpeta;
#else
    return std::nullopt;
#endif
}

}  // namespace

std::vector<std::string> nombres_de_proc(const std::string& carpeta_proc) {
    std::vector<std::string> nombres;
    std::error_code ec;
    fs::directory_iterator it(carpeta_proc, ec);
    if (ec) return nombres;
    for (const auto& entrada : it) {
        const std::string pid = entrada.path().filename().string();
        if (!es_numero(pid) || !entrada.is_directory(ec)) continue;
        const std::string comm = contenido(entrada.path() / "comm");
        std::string nombre(recortado(comm));
        // The kernel keeps 15 bytes of the name; argv[0] has it whole.
        if (nombre.size() >= 15) {
            const std::string cmdline = contenido(entrada.path() / "cmdline");
            std::string_view argv0(cmdline.data(), std::min(cmdline.find('\0'), cmdline.size()));
            std::string_view base = argv0.substr(argv0.rfind('/') == std::string_view::npos ? 0 : argv0.rfind('/') + 1);
            if (base.starts_with(nombre)) nombre = base;
        }
        if (nombre.empty()) continue;
        // A name that is not UTF-8 gets U+FFFD in place of its bad bytes.
        nombres.push_back(lib::utf8::valido(nombre) ? nombre : lib::utf8::codificar(lib::utf8::decodificar(nombre)));
    }
    return nombres;
}

std::vector<Proceso> procesos_de_carpeta(const std::string& carpeta_proc) {
    std::vector<Proceso> lista;
    // With a Windows root, the processes of that Windows are the programs
    // that run from inside it; the rest of this machine is not part of it.
    const auto raiz = raiz_windows();
    std::error_code ec;
    for (fs::directory_iterator it(carpeta_proc, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (!es_numero(nombre)) continue;
        std::error_code ec_enlace;
        const fs::path imagen = fs::read_symlink(it->path() / "exe", ec_enlace);
        if (ec_enlace || imagen.empty()) continue;
        if (raiz) {
            const auto dentro = imagen.lexically_relative(*raiz);
            if (dentro.empty() || *dentro.begin() == "..") continue;
        }
        std::uint32_t pid = 0;
        for (char c : nombre) pid = pid * 10 + static_cast<std::uint32_t>(c - '0');
        auto limpio = [](std::string t) {
            return lib::utf8::valido(t) ? t : lib::utf8::codificar(lib::utf8::decodificar(t));
        };
        lista.push_back({pid, limpio(texto(imagen.filename())), limpio(a_windows(imagen))});
    }
    return lista;
}

std::vector<std::string> lista_procesos() {
    if (auto carpeta = carpeta_dada()) return nombres_de_proc(*carpeta);
#ifdef _WIN32
    std::vector<std::string> nombres;
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (foto == INVALID_HANDLE_VALUE) return nombres;
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL hay = Process32FirstW(foto, &p); hay; hay = Process32NextW(foto, &p)) {
        const int largo = WideCharToMultiByte(CP_UTF8, 0, p.szExeFile, -1, nullptr, 0, nullptr, nullptr);
        if (largo <= 1) continue;
        std::string nombre(static_cast<std::size_t>(largo - 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, p.szExeFile, -1, nombre.data(), largo, nullptr, nullptr);
        nombres.push_back(std::move(nombre));
    }
    CloseHandle(foto);
    return nombres;
#else
    return nombres_de_proc("/proc");
#endif
}

#ifdef _WIN32

std::vector<Proceso> procesos_con_ruta() {
    if (auto carpeta = carpeta_dada()) return procesos_de_carpeta(*carpeta);
    std::vector<Proceso> lista;
    HANDLE foto = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (foto == INVALID_HANDLE_VALUE) return lista;
    PROCESSENTRY32W p{};
    p.dwSize = sizeof p;
    for (BOOL hay = Process32FirstW(foto, &p); hay; hay = Process32NextW(foto, &p)) {
        HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, p.th32ProcessID);
        if (!h) continue;
        wchar_t ruta[1024];
        DWORD largo = 1024;
        if (QueryFullProcessImageNameW(h, 0, ruta, &largo))
            lista.push_back({p.th32ProcessID, a_utf8(std::wstring_view(p.szExeFile, wcsnlen(p.szExeFile, MAX_PATH))), a_utf8(std::wstring_view(ruta, largo))});
        CloseHandle(h);
    }
    CloseHandle(foto);
    return lista;
}

bool terminar_proceso(std::uint32_t pid) {
    if (pid == 0) return false;
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (!h) return false;
    const bool hecho = TerminateProcess(h, 1) != 0;
    CloseHandle(h);
    return hecho;
}

#else

std::vector<Proceso> procesos_con_ruta() {
    if (auto carpeta = carpeta_dada()) return procesos_de_carpeta(*carpeta);
    return procesos_de_carpeta("/proc");
}

bool terminar_proceso(std::uint32_t pid) {
    // 0 and what does not fit a pid would name process groups, not one process.
    if (pid == 0 || pid > static_cast<std::uint32_t>(INT_MAX)) return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

#endif

}  // namespace plataforma
