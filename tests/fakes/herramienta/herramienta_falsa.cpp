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
#include <thread>

#include <nlohmann/json.hpp>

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
    if (espera_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(espera_ms));
    escribir_todo(1, salida);
    escribir_todo(2, error);

    const auto completo = static_cast<std::uint32_t>(codigo);
    if (const char* lado = std::getenv("DAVID_CODIGO_SALIDA"); lado && *lado) {
        std::ofstream(lado, std::ios::binary | std::ios::trunc) << completo;
    }
    return static_cast<int>(completo & 0xFF);
}
