// The panic path on Windows: a program that panics, lets an exception reach
// std::terminate, faults or aborts ends with code 7, one line in the data
// folder's error log and a report on stderr. Each case runs the helper
// program (ayudantes/panico_ayudante.cpp) in a process of its own.

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "plataforma/rutas.hpp"
#include "soporte/variable_entorno.hpp"

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

fs::path ayudante() {
    wchar_t propio[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, propio, MAX_PATH);
    return fs::path(std::wstring(propio, n)).parent_path() / L"panico_ayudante.exe";
}

struct Final {
    DWORD codigo = 0;
    bool a_tiempo = false;
};

// Runs the helper with `modo`, its stderr into `salida_error`, and waits for
// it (a minute at most: a hung panic is a failure, not a wait).
Final correr(const std::string& modo, const fs::path& salida_error) {
    SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
    HANDLE err = CreateFileW(salida_error.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &heredable, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (err == INVALID_HANDLE_VALUE) return {};
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    inicio.hStdOutput = err;
    inicio.hStdError = err;
    std::wstring orden = L"\"" + ayudante().wstring() + L"\" " + std::wstring(modo.begin(), modo.end());
    PROCESS_INFORMATION proceso{};
    const BOOL ok =
        CreateProcessW(nullptr, orden.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &inicio, &proceso);
    CloseHandle(err);
    if (!ok) return {};
    Final f;
    f.a_tiempo = WaitForSingleObject(proceso.hProcess, 60'000) == WAIT_OBJECT_0;
    if (!f.a_tiempo) TerminateProcess(proceso.hProcess, 99);
    GetExitCodeProcess(proceso.hProcess, &f.codigo);
    CloseHandle(proceso.hThread);
    CloseHandle(proceso.hProcess);
    return f;
}

TEST(PanicoWindows, CodigoSieteYUnaLineaEnElLog) {
    // Regular expressions: the message, "<file>:<line>" and the stderr report.
    struct Caso {
        const char* modo;
        const char* mensaje;
        const char* lugar;
        const char* informe;
        bool log_lleno = false;  // a log past its size before: the panic rotates it
    };
    // A fault reaches the C runtime's SIGSEGV handler under Wine, whose C
    // runtime catches it before the unhandled-exception filter; on Windows the
    // filter may see it first and name the exception.
    constexpr const char* FALLO = "señal fatal (SIGSEGV|EXCEPTION_ACCESS_VIOLATION)";
    const Caso casos[] = {
        {"panico", "se rompió \u23CE con salto", R"(.*panico_ayudante\.cpp:\d+)", R"(pánico en el hilo «\d+» en )"},
        // Without debug information to find the throw, the location is the
        // terminate handler's own line.
        {"excepcion", "nadie la captura", R"(.*panico_manejadores\.cpp:\d+)",
         "pánico en el hilo .*: nadie la captura"},
        {"acceso", FALLO, R"(\?:0)", FALLO},
        {"abort", "señal fatal SIGABRT", R"(\?:0)", "pánico por la señal fatal SIGABRT", true},
    };
    const fs::path raiz = fs::temp_directory_path() / "david-win-panico";
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        // A data folder that does not exist yet: the panic makes it.
        const fs::path appdata = raiz / c.modo;
        fs::remove_all(appdata);
        fs::create_directories(appdata);
        const std::string lleno(300'000, 'x');
        if (c.log_lleno) {
            fs::create_directories(appdata / "david");
            std::ofstream(appdata / "david" / "errores.log", std::ios::binary) << lleno;
        }
        prueba::VariableEntorno variable("APPDATA", plataforma::texto(appdata));

        const Final f = correr(c.modo, appdata / "stderr.txt");
        ASSERT_TRUE(f.a_tiempo);
        EXPECT_EQ(f.codigo, 7u);

        const std::string log = leer(appdata / "david" / "errores.log");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(log, m, std::regex(R"(^(\d+) \[nucl\] v\d+\.\d+\.\d+ (.*) en ([^\n]*)\n$)")))
            << log;
        EXPECT_TRUE(std::regex_match(m[2].str(), std::regex(c.mensaje))) << m[2].str();
        EXPECT_TRUE(std::regex_match(m[3].str(), std::regex(c.lugar))) << m[3].str();
        const std::string informe = leer(appdata / "stderr.txt");
        EXPECT_TRUE(std::regex_search(informe, std::regex(c.informe))) << informe;
        if (c.log_lleno) {
            EXPECT_EQ(leer(appdata / "david" / "errores.1.log"), lleno);
        }
    }
    std::error_code ec;
    fs::remove_all(raiz, ec);
}

}  // namespace
