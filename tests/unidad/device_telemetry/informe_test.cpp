// The device report: reading the script's run, merging the adapters into the
// script's graphics entries, the completeness codes, and the whole collection
// through a stand-in PowerShell and adapter list.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "device_telemetry/comandos.hpp"
#include "device_telemetry/informe.hpp"
#include "lib/despacho.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"
#include "soporte/tarea.hpp"

namespace unidad_device_telemetry_informe_test {

namespace {

using device_telemetry::Json;
using plataforma::AdaptadorGrafico;
using plataforma::Adaptadores;
using plataforma::FalloAdaptadores;

// The ids come in as Json rather than integers, so a case can pass null, a floating 4318.0 or a
// signed value and see how the match treats each kind. The entry has source "cim" and no video
// memory, both of which change once an adapter takes it up.
Json controlador(Json vendor, Json device, std::string nombre, Json driver = "31.0.15.3623", Json fecha = "2023-06-20") {
    return Json{{"device_id", device}, {"driver", driver}, {"driver_date", fecha}, {"name", nombre}, {"source", "cim"},
                {"vendor_id", vendor}, {"vram_mb", nullptr}, {"vram_source", "unavailable"}};
}

// What the script writes on a PC where every query worked.
Json guion_completo(Json gpus) {
    // Neither collection_status nor report_version is here: completar adds both. The processor,
    // memory and Windows parts are filled and the error list is empty, so any code in a result
    // comes from what the case changed or from its adapters.
    return Json{{"cpus", Json::array({Json{{"cores", 6}, {"max_mhz", 3700}, {"name", "AMD Ryzen 5 5600X"}, {"threads", 12}}})},
                {"gpus", std::move(gpus)},
                {"cpu", "AMD Ryzen 5 5600X"},
                {"cpu_cores", 6},
                {"cpu_threads", 12},
                {"ram_gb", 31.93},
                {"ram_bytes", 34359738368ull},
                {"os", "Microsoft Windows 11 Pro"},
                {"os_version", "10.0.22631"},
                {"os_build", "22631"},
                {"os_arch", "64 bits"},
                {"collection_errors", Json::array()}};
}

AdaptadorGrafico adaptador(std::uint32_t vendor, std::uint32_t device, std::string nombre) {
    // Dedicated memory is one byte over 12 GiB: 12884901889 / 1048576 is just above 12288 and the
    // report must still say 12288, so rounding up would show. The shared figure divides exactly:
    // 17112760320 / 1048576 = 16320.
    return AdaptadorGrafico{std::move(nombre), vendor, device, 12884901888ull + 1, 17112760320ull};
}

Adaptadores lista(std::vector<AdaptadorGrafico> a) { return a; }
Adaptadores fallo(FalloAdaptadores f) { return lib::falla(f); }

// at() throws when the key is missing, so a report without the list fails instead of passing for
// one with no errors. The order of the codes is kept, and the comparisons below depend on it.
std::vector<std::string> codigos(const Json& informe) { return informe.at("collection_errors").get<std::vector<std::string>>(); }

TEST(InformeDispositivo, CompletoConLasClavesEnOrden) {
    const Json r = device_telemetry::completar(guion_completo(Json::array({controlador(4318u, 9476u, "NVIDIA GeForce RTX 3060")})),
                                               lista({adaptador(4318, 9476, "NVIDIA GeForce RTX 3060")}));
    EXPECT_EQ(codigos(r), std::vector<std::string>{});
    EXPECT_EQ(r["collection_status"], "complete");
    EXPECT_EQ(r["report_version"], 4);
    // Comparing the whole text catches an extra, lost or renamed key. Keys come out alphabetically
    // although guion_completo writes "cpus" first. In the gpu entry the driver and its date are
    // the script's, while the memory figures and the source are the adapter's.
    EXPECT_EQ(r.dump(),
              R"({"collection_errors":[],"collection_status":"complete","cpu":"AMD Ryzen 5 5600X","cpu_cores":6,"cpu_threads":12,)"
              R"("cpus":[{"cores":6,"max_mhz":3700,"name":"AMD Ryzen 5 5600X","threads":12}],)"
              R"("gpus":[{"device_id":9476,"driver":"31.0.15.3623","driver_date":"2023-06-20","name":"NVIDIA GeForce RTX 3060",)"
              R"("shared_memory_mb":16320,"source":"dxgi","vendor_id":4318,"vram_mb":12288,"vram_source":"dxgi_dedicated"}],)"
              R"("os":"Microsoft Windows 11 Pro","os_arch":"64 bits","os_build":"22631","os_version":"10.0.22631",)"
              R"("ram_bytes":34359738368,"ram_gb":31.93,"report_version":4})");
}

// Each case states the codes in the order completar gives them: the script's own, then the adapter
// step's, then the missing processor, memory and Windows, and last the missing driver. A new code
// has to keep its place in that order or several cases fail.
TEST(InformeDispositivo, CasosDeLaFusionYLaCompletitud) {
    struct Caso {
        const char* que;
        Json guion;
        Adaptadores adaptadores;
        std::vector<std::string> codigos;
        std::vector<Json> drivers;  // per answered gpu entry; a discarded value: the key is absent
    };
    // Marks "no driver key at all". It can't be null, because a null driver is a real answer that
    // one of the cases below expects.
    const Json sin = Json::value_t::discarded;
    const Json dos_iguales = Json::array({controlador(4318u, 9476u, "RTX A", "1"), controlador(4318u, 9476u, "RTX B", "2")});
    // Both helpers take the object by value, so a case changes one field of its own copy and the
    // rest stays as in the complete report.
    auto con_ram = [](Json g, Json ram) { g["ram_gb"] = std::move(ram); return g; };
    auto con_cpu = [](Json g, Json cpu) { g["cpu"] = std::move(cpu); return g; };
    std::vector<Caso> casos;
    casos.push_back({"timeout: adapters without drivers", Json{{"collection_errors", {"inventory_timeout"}}},
                     lista({adaptador(4318, 9476, "RTX")}),
                     {"inventory_timeout", "cpu_missing", "ram_missing", "os_missing", "gpu_driver_missing"}, {sin}});
    {
        Json g = guion_completo(Json::array({controlador(32902u, 18086u, "Intel UHD")}));
        g["collection_errors"] = {"os_unavailable"};
        // Without hardware adapters the merge has nothing to answer from, so the script's entry
        // stays with its driver. The script's own code is kept in front of the adapter step's.
        casos.push_back({"software only: the script's list stays", g, fallo(FalloAdaptadores::SinHardware),
                         {"os_unavailable", "dxgi_no_hardware_adapters"}, {"31.0.15.3623"}});
    }
    // The ids fit both controllers, so the name decides, with outer spaces cut: " RTX B" takes
    // driver "2" and "RTX A  " takes "1". Answers follow the adapters' order, hence 2 before 1.
    casos.push_back({"same ids: each by its trimmed name", guion_completo(dos_iguales),
                     lista({adaptador(4318, 9476, " RTX B"), adaptador(4318, 9476, "RTX A  ")}), {}, {"2", "1"}});
    // With two candidates and no name to tell them apart, picking either could report the wrong
    // driver, so the entry goes without one and the gap is reported.
    casos.push_back({"same ids, no name matches: nothing lent", guion_completo(dos_iguales),
                     lista({adaptador(4318, 9476, "RTX C")}), {"gpu_driver_missing"}, {sin}});
    casos.push_back({"one candidate with another name still lends", guion_completo(Json::array({controlador(4318u, 9476u, "Otra")})),
                     lista({adaptador(4318, 9476, "RTX")}), {}, {"31.0.15.3623"}});
    // An equal name doesn't make up for missing ids: the name only settles a tie between
    // controllers whose ids already match.
    casos.push_back({"no VEN/DEV pattern never lends", guion_completo(Json::array({controlador(nullptr, nullptr, "RTX")})),
                     lista({adaptador(4318, 9476, "RTX")}), {"gpu_driver_missing"}, {sin}});
    // Plain Json equality converts between number types and would call 4318.0 and 4318u equal. The
    // match has to compare the kind as well, or this controller would lend its driver.
    casos.push_back({"a number of another kind is not equal", guion_completo(Json::array({controlador(4318.0, 9476u, "RTX")})),
                     lista({adaptador(4318, 9476, "RTX")}), {"gpu_driver_missing"}, {sin}});
    // JSON text such as 4318 parses to an unsigned number, so the script's ids arrive unsigned
    // when read. A signed one, as built here, is again a different kind.
    casos.push_back({"a signed id is not an unsigned one", guion_completo(Json::array({controlador(std::int64_t{4318}, 9476u, "RTX")})),
                     lista({adaptador(4318, 9476, "RTX")}), {"gpu_driver_missing"}, {sin}});
    // Entries are built from the adapters, so the Radeon that no adapter matches disappears, and
    // its absence adds no code.
    casos.push_back({"an unmatched controller is not answered",
                     guion_completo(Json::array({controlador(4318u, 9476u, "RTX"), controlador(4098u, 29695u, "Radeon")})),
                     lista({adaptador(4318, 9476, "RTX")}), {}, {"31.0.15.3623"}});
    // A controller isn't used up once it has lent its driver: both cards find the one with driver
    // "1" first, and "2" goes unused.
    casos.push_back({"two identical cards take the first named controller",
                     guion_completo(Json::array({controlador(4318u, 9476u, "RTX", "1"), controlador(4318u, 9476u, "RTX", "2")})),
                     lista({adaptador(4318, 9476, "RTX"), adaptador(4318, 9476, "RTX")}), {}, {"1", "1"}});
    casos.push_back({"empty cpu and no memory", con_cpu(con_ram(guion_completo(Json::array({controlador(1u, 2u, "G")})), nullptr), ""),
                     lista({adaptador(1, 2, "G")}), {"cpu_missing", "ram_missing"}, {"31.0.15.3623"}});
    // Blank text and a memory of 0 count as missing just like the empty string and null of the
    // previous case.
    casos.push_back({"blank cpu, memory 0", con_cpu(con_ram(guion_completo(Json::array({controlador(1u, 2u, "G")})), 0), " \t"),
                     lista({adaptador(1, 2, "G")}), {"cpu_missing", "ram_missing"}, {"31.0.15.3623"}});
    // Unlike the processor's name, the driver isn't trimmed before it is judged, so one space is
    // enough to avoid the code.
    casos.push_back({"a single-space driver counts", guion_completo(Json::array({controlador(1u, 2u, "G", " ")})),
                     lista({adaptador(1, 2, "G")}), {}, {" "}});
    // Null and "" are lent as they are, so both entries do have a driver key. The code stands for
    // the whole report, which is why two bad drivers give it once.
    casos.push_back({"null and empty drivers: reported once",
                     guion_completo(Json::array({controlador(1u, 2u, "G", nullptr), controlador(1u, 3u, "H", "")})),
                     lista({adaptador(1, 2, "G"), adaptador(1, 3, "H")}), {"gpu_driver_missing"}, {nullptr, ""}});
    {
        Json g = guion_completo(Json::array({controlador(1u, 2u, "G")}));
        g["collection_errors"] = {"cpu_unavailable", "ram_unavailable"};
        g["cpu"] = "";
        g["ram_gb"] = nullptr;
        // The script's cpu_unavailable and the derived cpu_missing say different things and both
        // stay; the second isn't dropped because the first is there.
        casos.push_back({"script codes come first", g, lista({adaptador(1, 2, "G")}),
                         {"cpu_unavailable", "ram_unavailable", "cpu_missing", "ram_missing"}, {"31.0.15.3623"}});
    }
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const Json r = device_telemetry::completar(c.guion, c.adaptadores);
        EXPECT_EQ(codigos(r), c.codigos);
        EXPECT_EQ(r["collection_status"], c.codigos.empty() ? "complete" : "partial");
        // An assertion that stops the test, because the loop below indexes the gpus by the number
        // of expected drivers.
        ASSERT_EQ(r["gpus"].size(), c.drivers.size());
        for (std::size_t i = 0; i < c.drivers.size(); ++i) {
            const Json& g = r["gpus"][i];
            // On a const Json, [] with an absent key is undefined behaviour, so absence is asked
            // through contains. The driver and its date are lent together or not at all.
            if (c.drivers[i].is_discarded()) {
                EXPECT_FALSE(g.contains("driver")) << i;
                EXPECT_FALSE(g.contains("driver_date")) << i;
            } else {
                EXPECT_EQ(g["driver"], c.drivers[i]) << i;
                EXPECT_TRUE(g.contains("driver_date")) << i;
            }
        }
    }
}

TEST(InformeDispositivo, SinNingunaFuenteSoloTresClaves) {
    // With neither source there is no "gpus" key, not even an empty list. The report says
    // gpu_missing and doesn't add gpu_driver_missing, since there is no card whose driver could be
    // absent.
    const Json r = device_telemetry::completar(Json{{"collection_errors", {"inventory_spawn_failed"}}},
                                               fallo(FalloAdaptadores::SinFabrica));
    EXPECT_EQ(r.dump(),
              R"({"collection_errors":["inventory_spawn_failed","dxgi_unavailable","cpu_missing","gpu_missing","ram_missing",)"
              R"("os_missing"],"collection_status":"partial","report_version":4})");
    // A failed adapter step answers the script's entries unchanged.
    const Json guion = guion_completo(Json::array({controlador(1u, 2u, "G")}));
    EXPECT_EQ(device_telemetry::completar(guion, fallo(FalloAdaptadores::SinFabrica))["gpus"], guion["gpus"]);
}

TEST(InformeDispositivo, LecturaDeLaSalidaDelGuion) {
    const std::string objeto = R"({"cpu":"x"})";
    std::string justo = objeto;
    // The padding goes inside the closing brace, so the text stays one valid object while reaching
    // the limit: 11 bytes of object plus 65525 spaces make 65536. One byte more is still valid
    // JSON, so only its size can refuse it.
    justo.insert(justo.size() - 1, std::string(device_telemetry::kTopeInventario - objeto.size(), ' '));
    ASSERT_EQ(justo.size(), 65'536u);
    struct Caso {
        const char* que;
        lib::Resultado<plataforma::Terminado> hecho;
        const char* codigo;  // nullptr: the object is taken
    };
    // The parameters run vencido, cortada, but Terminado is filled with cortada first. Both are
    // bool, so swapping them would compile and quietly turn the timeout case into the cut one.
    auto terminado = [](std::string salida, int codigo = 0, bool vencido = false, bool cortada = false) {
        return lib::Resultado<plataforma::Terminado>(plataforma::Terminado{codigo, std::move(salida), "", cortada, vencido});
    };
    const std::vector<Caso> casos = {
        {"could not start", lib::falla("No such file or directory"), "inventory_spawn_failed"},
        {"overran, even with a whole object", terminado(objeto, 0, true), "inventory_timeout"},
        {"exit code 1 with a valid object", terminado(objeto, 1), "inventory_invalid_output"},
        {"exactly 65,536 bytes", terminado(justo), nullptr},
        {"65,537 bytes", terminado(justo + " "), "inventory_invalid_output"},
        {"cut by the runner", terminado(objeto, 0, false, true), "inventory_invalid_output"},
        {"an array", terminado("[1,2]"), "inventory_invalid_json"},
        {"not JSON", terminado("Get-CimInstance : acceso denegado"), "inventory_invalid_json"},
        {"two values", terminado(objeto + objeto), "inventory_invalid_json"},
        {"white space after it", terminado(objeto + "\r\n"), nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.que);
        const Json r = device_telemetry::leer_inventario(c.hecho);
        if (c.codigo) {
            // The answer is compared whole: on a failure nothing of the output is kept, even when
            // it held a valid object.
            EXPECT_EQ(r, (Json{{"collection_errors", {c.codigo}}}));
        } else {
            EXPECT_EQ(r.value("cpu", ""), "x");
        }
    }
}

class RecogidaDeInforme : public ::testing::Test {
protected:
    prueba::RaizWindows raiz;

    void con_powershell() {
        const auto ps = raiz.instalar_herramienta("powershell.exe");
        const auto carpeta = raiz.ruta() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        std::filesystem::create_directories(carpeta);
        std::filesystem::rename(ps, carpeta / "powershell.exe");
    }

    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the code under test reads it.
    void dxgi(const std::string& texto) { std::ofstream(raiz.ruta() / "dxgi.json") << texto; }
};

TEST_F(RecogidaDeInforme, GuionYAdaptadoresPorElComando) {
    con_powershell();
    Json guion = guion_completo(Json::array({controlador(4318u, 9476u, "NVIDIA GeForce RTX 3060")}));
    raiz.guion("powershell.exe", {{guion.dump() + "\r\n", "", 0, 0}});
    // Software renderer first; a ninth adapter is never looked at.
    std::string lista = R"({"adaptadores":[{"descripcion":"Microsoft Basic Render Driver","software":true})";
    for (int i = 2; i < 8; ++i) lista += R"(,{"descripcion":"x","ilegible":true})";
    lista += R"(,{"descripcion":"Otra","vendor_id":4098,"device_id":1}]})";
    // Inserting before the first "x" entry puts the real card second. The list is then the
    // software renderer, the card, six unreadable entries and "Otra" in ninth place, whose valid
    // ids would make a second gpu if it were read.
    lista.insert(lista.find(",{\"descripcion\":\"x\""),
                 R"(,{"descripcion":"NVIDIA GeForce RTX 3060","vendor_id":4318,"device_id":9476,"dedicada":12884901888})");
    dxgi(lista);

    prueba::asegurar_aplicacion();
    lib::Tabla tabla;
    device_telemetry::registrar(tabla);
    for (const char* nombre : {"shell_collect_device_report", "get_diagnostic_report", "get_system_info"}) {
        SCOPED_TRACE(nombre);
        const lib::Comando* c = tabla.buscar(nombre);
        ASSERT_NE(c, nullptr);
        lib::Estados estados;
        auto r = prueba::correr(c->asincrono(lib::Llamada{nombre, Json::object(), &estados}));
        ASSERT_TRUE(r.ok());
        const Json& informe = r.valor();
        EXPECT_EQ(codigos(informe), std::vector<std::string>{});
        ASSERT_EQ(informe["gpus"].size(), 1u);
        EXPECT_EQ(informe["gpus"][0]["vram_mb"], 12288);
        EXPECT_EQ(informe["gpus"][0]["driver"], "31.0.15.3623");
    }
    const auto llamadas = raiz.llamadas();
    // Three commands, three runs of the script: no report is reused from an earlier command.
    ASSERT_EQ(llamadas.size(), 3u);
    const auto& a = llamadas[0].argumentos;
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 5),
              (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command"}));
    // The script travels as one argument after the five fixed ones and has to arrive unchanged,
    // with its quotes and line breaks intact.
    EXPECT_EQ(a[5], device_telemetry::guion_inventario());
}

// With no Windows at all the command says so instead of listing every part
// as missing, and runs nothing.
TEST_F(RecogidaDeInforme, SinWindowsElComandoDiceQueNoHayWindows) {
    // The fixture's root still exists, which lets the end of the test ask it whether anything was
    // run.
    prueba::VariableEntorno sin_windows("DAVID_RAIZ_WINDOWS", std::nullopt);
    prueba::asegurar_aplicacion();
    lib::Tabla tabla;
    device_telemetry::registrar(tabla);
    lib::Estados estados;
    auto r = prueba::correr(tabla.buscar("shell_collect_device_report")
                                ->asincrono(lib::Llamada{"shell_collect_device_report", Json::object(), &estados}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Json("Este sistema no es Windows: el informe del equipo lee el procesador, las tarjetas "
                              "gráficas, la memoria y la versión de Windows, y aquí no hay un Windows que leer."));
    EXPECT_TRUE(raiz.llamadas().empty());
}

TEST_F(RecogidaDeInforme, UnGuionQueNoAcabaSeTerminaYSeDescarta) {
    con_powershell();
    Json guion = guion_completo(Json::array());
    // The last number is the delay in milliseconds: the output would be complete after two
    // minutes, far beyond the 400 ms allowed below.
    raiz.guion("powershell.exe", {{guion.dump(), "", 0, 120'000}});
    dxgi(R"({"adaptadores":[{"descripcion":"RTX","vendor_id":4318,"device_id":9476}]})");
    const auto antes = std::chrono::steady_clock::now();
    const Json r = device_telemetry::recoger_informe(std::chrono::milliseconds(400));
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(60));  // watchdog: unended, two minutes
    EXPECT_EQ(codigos(r), (std::vector<std::string>{"inventory_timeout", "cpu_missing", "ram_missing", "os_missing",
                                                    "gpu_driver_missing"}));
    // Nothing the script had to say is used after the timeout; the card comes from the adapter
    // list alone, without a driver.
    EXPECT_FALSE(r.contains("cpus"));
    EXPECT_EQ(r["gpus"][0]["name"], "RTX");
}

TEST_F(RecogidaDeInforme, SinPowershellNiAdaptadores) {
    const Json r = device_telemetry::recoger_informe();
    EXPECT_EQ(codigos(r), (std::vector<std::string>{"inventory_spawn_failed", "dxgi_unavailable", "cpu_missing", "gpu_missing",
                                                    "ram_missing", "os_missing"}));
    EXPECT_EQ(r.size(), 3u);
}

}  // namespace

}  // namespace unidad_device_telemetry_informe_test
