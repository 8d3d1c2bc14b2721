// A stand-in for any Windows console tool (winget.exe, tasklist.exe, reg.exe…)
// under the tests' Windows root (DAVID_RAIZ_WINDOWS). Its name is the file
// name it was started as. Each call:
//   - appends one line {"herramienta","argumentos","carpeta"} to
//     <raiz>/llamadas.jsonl, in one write on a handle opened for appending
//     (the folder in Windows form when it lies under the root);
//   - answers the next scripted answer of <raiz>/guion/<name>.json,
//     {"respuestas":[{"salida","error","codigo","espera_ms"}]}, taken in order
//     (a counter in <raiz>/guion/<name>.contador, under a lock), the last one
//     repeating; no script: no output and exit code 0;
//   - with "terminar_pid" in that answer, ends the process whose id follows
//     "/pid" in its arguments, as taskkill would (SIGTERM).
// Its output is in the encoding the real tool writes into a pipe: winget.exe
// writes UTF-8; powershell.exe writes UTF-8 with a byte-order mark when its
// -Command sets [Console]::OutputEncoding to [System.Text.Encoding]::UTF8
// (Windows PowerShell 5.1's UTF-8 carries one), UTF-8 alone with
// UTF8Encoding($false), and the console's code page otherwise; every other
// tool writes the console's code page, the OEMCP of the root's registry
// (HKLM\SYSTEM\CurrentControlSet\Control\Nls\CodePage). Scripts are written
// in UTF-8; a character the page lacks comes out as '?'.
//
// powercfg.exe plays hidden power settings: a setting whose Attributes under
// HKLM\SYSTEM\CurrentControlSet\Control\Power\PowerSettings\<subgroup>\<setting>
// has its lowest bit set (ATTRIBUTE_HIDE) is left out of what /q (or /query)
// prints for it, from the line that names its GUID on; /qh prints it whole.
//
// Linux keeps only the low 8 bits of an exit code: when the runner names a
// file in DAVID_CODIGO_SALIDA, the whole 32-bit code is written there too
// (see plataforma/ejecutar.hpp).

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "lib/base/ascii.hpp"
#include "lib/base/paginas.hpp"
#include "plataforma/windows_raiz.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

bool escribir_todo(int fd, const std::string& s) {
    std::size_t hecho = 0;
    while (hecho < s.size()) {
        ssize_t n = ::write(fd, s.data() + hecho, s.size() - hecho);
        if (n < 0) return false;
        hecho += static_cast<std::size_t>(n);
    }
    return true;
}

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The index of this call among the calls of `nombre`, counted under a lock so
// that calls at the same time take different answers.
long siguiente_turno(const fs::path& contador) {
    int fd = ::open(contador.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    ::flock(fd, LOCK_EX);
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    long turno = n > 0 ? std::strtol(buf, nullptr, 10) : 0;
    std::string nuevo = std::to_string(turno + 1);
    if (::ftruncate(fd, 0) == 0) (void)::pwrite(fd, nuevo.data(), nuevo.size(), 0);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return turno;
}

// A value of the root's registry file (HKLM\… or HKCU\…), names without
// regard to case as the registry compares them.
const json* valor_registro(const json& registro, std::string_view clave, std::string_view nombre) {
    if (!registro.is_object() || !registro.contains("claves") || !registro["claves"].is_object()) return nullptr;
    for (const auto& [k, valores] : registro["claves"].items()) {
        if (!lib::ascii::iguales(k, clave) || !valores.is_object()) continue;
        for (const auto& [n, v] : valores.items())
            if (lib::ascii::iguales(n, nombre) && v.is_object() && v.contains("dato")) return &v["dato"];
    }
    return nullptr;
}

unsigned pagina_oem(const json& registro) {
    const json* v = valor_registro(registro, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "OEMCP");
    if (!v || !v->is_string()) return lib::paginas::kUtf8;
    const std::string t = v->get<std::string>();
    char* fin = nullptr;
    const unsigned long n = std::strtoul(t.c_str(), &fin, 10);
    return fin && *fin == '\0' && n > 0 ? static_cast<unsigned>(n) : lib::paginas::kUtf8;
}

bool contiene(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// What powercfg /q prints of a hidden setting: the lines before the one that
// names it.
std::string sin_ajuste_oculto(const std::string& salida, const std::string& ajuste) {
    std::string out;
    std::size_t inicio = 0;
    while (inicio < salida.size()) {
        std::size_t fin = salida.find('\n', inicio);
        fin = fin == std::string::npos ? salida.size() : fin + 1;
        const std::string linea = salida.substr(inicio, fin - inicio);
        if (contiene(lib::ascii::minusculas(linea), ajuste)) break;
        out += linea;
        inicio = fin;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const char* raiz_texto = std::getenv("DAVID_RAIZ_WINDOWS");
    if (!raiz_texto || !*raiz_texto) {
        std::fputs("herramienta_falsa: falta DAVID_RAIZ_WINDOWS\n", stderr);
        return 99;
    }
    const fs::path raiz(raiz_texto);
    const std::string nombre = fs::path(argv[0]).filename().string();

    json argumentos = json::array();
    for (int i = 1; i < argc; ++i) argumentos.push_back(argv[i]);
    std::error_code ec;
    json llamada = {{"herramienta", nombre},
                    {"argumentos", argumentos},
                    {"carpeta", plataforma::a_windows(fs::current_path(ec))}};
    std::string linea = llamada.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
    int fd = ::open((raiz / "llamadas.jsonl").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        escribir_todo(fd, linea);
        ::close(fd);
    }

    std::string salida, error;
    std::int64_t codigo = 0;
    long espera_ms = 0;
    bool terminar = false;
    const fs::path guion = raiz / "guion" / (nombre + ".json");
    if (fs::exists(guion, ec)) {
        json g = json::parse(leer(guion), nullptr, false);
        if (g.is_object() && g.contains("respuestas") && g["respuestas"].is_array() && !g["respuestas"].empty()) {
            const json& lista = g["respuestas"];
            long turno = siguiente_turno(raiz / "guion" / (nombre + ".contador"));
            const json& r = lista[std::min<std::size_t>(static_cast<std::size_t>(turno), lista.size() - 1)];
            salida = r.value("salida", "");
            error = r.value("error", "");
            codigo = r.value("codigo", std::int64_t{0});
            espera_ms = r.value("espera_ms", 0L);
            terminar = r.value("terminar_pid", false);
        }
    }
    if (terminar) {
        for (int i = 1; i + 1 < argc; ++i) {
            const std::string a = argv[i];
            if (a != "/pid" && a != "/PID") continue;
            char* fin = nullptr;
            const long pid = std::strtol(argv[i + 1], &fin, 10);
            if (fin && *fin == '\0' && pid > 0) ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
    }
    const json registro = json::parse(leer(raiz / "registro.json"), nullptr, false);
    const std::string herramienta = lib::ascii::minusculas(nombre);
    if (herramienta == "powercfg.exe" && argc >= 5) {
        const std::string orden = lib::ascii::minusculas(argv[1]);
        const std::string subgrupo = lib::ascii::minusculas(argv[3]), ajuste = lib::ascii::minusculas(argv[4]);
        const json* atributos = valor_registro(
            registro, "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Power\\PowerSettings\\" + subgrupo + "\\" + ajuste,
            "Attributes");
        const bool oculto = atributos && atributos->is_number_unsigned() && (atributos->get<std::uint64_t>() & 1) != 0;
        if (oculto && (orden == "/q" || orden == "/query" || orden == "-q" || orden == "-query"))
            salida = sin_ajuste_oculto(salida, ajuste);
    }
    if (herramienta == "winget.exe") {
        // UTF-8 whatever the console's code page.
    } else if (herramienta == "powershell.exe") {
        std::string orden;
        for (int i = 1; i < argc; ++i) orden += std::string(argv[i]) + " ";
        if (contiene(orden, "UTF8Encoding($false)")) {
        } else if (contiene(orden, "[System.Text.Encoding]::UTF8") || contiene(orden, "[Text.Encoding]::UTF8")) {
            if (!salida.empty()) salida = "\xEF\xBB\xBF" + salida;
        } else {
            salida = lib::paginas::de_utf8(salida, pagina_oem(registro));
            error = lib::paginas::de_utf8(error, pagina_oem(registro));
        }
    } else {
        salida = lib::paginas::de_utf8(salida, pagina_oem(registro));
        error = lib::paginas::de_utf8(error, pagina_oem(registro));
    }
    if (espera_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms));
    escribir_todo(1, salida);
    escribir_todo(2, error);

    const auto completo = static_cast<std::uint32_t>(codigo);
    if (const char* lado = std::getenv("DAVID_CODIGO_SALIDA"); lado && *lado) {
        std::ofstream(lado, std::ios::binary | std::ios::trunc) << completo;
    }
    return static_cast<int>(completo & 0xFF);
}
