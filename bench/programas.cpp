// Installed-program discovery on a busy PC: 500 Start Menu shortcuts in 25
// folders and 2,000 uninstall entries, each naming a program that is there,
// plus two fixed drives for OBS's usual folders, in a small Windows under a
// temporary folder. Prints the first (cold) listing, the median of ten warm
// ones (aim ≤ 50 ms), the same without the shortcuts (what the registry
// costs), and the median lookup by spoken name over the built list (aim ≤ 1 ms).
//
//   build-bench/bench/bench_programas

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/base/archivos.hpp"
#include "programas/abrir.hpp"
#include "programas/descubrir.hpp"
#include "soporte/medida.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"

namespace {

constexpr int kAccesos = 500;
constexpr int kEntradas = 2000;

std::string numero(int i) {
    std::string s = std::to_string(i);
    return std::string(4 - s.size(), '0') + s;
}

double listar_ms(std::vector<programas::ProgramaInstalado>* lista = nullptr) {
    auto t = prueba::RelojMedida::now();
    auto l = programas::listar_instalados();
    const double ms = prueba::ms_desde(t);
    if (lista) *lista = std::move(l);
    return ms;
}

}  // namespace

int main() {
    prueba::RaizWindows raiz;
    prueba::VariableEntorno datos{"ProgramData", "C:\\ProgramData"};
    prueba::VariableEntorno appdata{"APPDATA", "C:\\Users\\ana\\AppData\\Roaming"};
    prueba::VariableEntorno perfil{"USERPROFILE", "C:\\Users\\ana"};
    prueba::VariableEntorno publico{"PUBLIC", "C:\\Users\\Public"};

    for (int i = 0; i < kAccesos; ++i) {
        const std::string exe = "C:\\Program Files\\Acceso " + numero(i) + "\\acceso.exe";
        raiz.escribir(exe, "MZ");
        raiz.acceso("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Carpeta " + numero(i % 25) +
                        "\\Acceso " + numero(i) + ".lnk",
                    exe);
    }
    raiz.escribir("D:\\Datos\\leeme.txt", "");

    // The registry store is written whole in one go: 2,000 separate writes
    // would each rewrite the file.
    nlohmann::json claves = nlohmann::json::object();
    auto sz = [](const std::string& t) { return nlohmann::json{{"tipo", "REG_SZ"}, {"dato", t}}; };
    for (int i = 0; i < kEntradas; ++i) {
        const std::string exe = "C:\\Program Files\\Programa " + numero(i) + "\\programa.exe";
        raiz.escribir(exe, "MZ");
        claves["HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Programa-" + numero(i) + "}"] = {
            {"DisplayName", sz("Programa " + numero(i))},
            {"DisplayIcon", sz("\"" + exe + "\",0")},
            {"Publisher", sz("Editorial " + numero(i % 40))},
            {"UninstallString", sz("\"C:\\Program Files\\Programa " + numero(i) + "\\unins000.exe\"")},
        };
    }
    const std::string almacen = nlohmann::json{{"formato", 1}, {"claves", claves}}.dump() + "\n";
    if (!lib::escribir_archivo_atomico(raiz.ruta() / "registro.json", almacen)) {
        std::printf("no se pudo escribir el registro\n");
        return 1;
    }

    std::vector<programas::ProgramaInstalado> lista;
    const double frio = listar_ms(&lista);
    std::printf("programas encontrados: %zu (esperados %d); registro de %zu KiB\n", lista.size(), kAccesos + kEntradas,
                almacen.size() / 1024);
    std::vector<double> tiempos;
    for (int i = 0; i < 10; ++i) tiempos.push_back(listar_ms());
    const double caliente = prueba::mediana(tiempos);
    std::printf("listar_instalados: primera %s ms\n", prueba::num(frio, 1).c_str());
    bool cumple = prueba::veredicto_limite("listar_instalados en caliente (mediana)", caliente, -1, "", 50.0);

    {
        prueba::VariableEntorno a{"ProgramData", std::nullopt}, b{"APPDATA", std::nullopt},
            c{"USERPROFILE", std::nullopt}, d{"PUBLIC", std::nullopt};
        tiempos.clear();
        for (int i = 0; i < 5; ++i) tiempos.push_back(listar_ms());
        std::printf("  de ello, sin accesos directos (registro, candidatos de OBS, orden): mediana %.1f ms\n",
                    prueba::mediana(tiempos));
    }

    tiempos.clear();
    std::size_t encontrados = 0;
    for (int i = 0; i < 200; ++i) {
        auto t = prueba::RelojMedida::now();
        auto a = programas::encontrar_en(lista, i % 2 ? "programa " + numero(i * 7) : "Acceso " + numero(i));
        tiempos.push_back(prueba::ms_desde(t));
        encontrados += a.ok();
    }
    const double busqueda = prueba::mediana(tiempos);
    std::printf("búsqueda por nombre: %zu de 200 encontradas\n", encontrados);
    cumple = prueba::veredicto_limite("búsqueda por nombre (mediana)", busqueda, -1, "", 1.0) && cumple;
    return cumple ? 0 : 1;
}
