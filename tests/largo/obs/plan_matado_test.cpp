// A plan of 25 steps killed at random instants against the real OBS, the
// program started again each time: every round must leave no change behind
// once the history line's undo has run, no plan without its line, and no
// temporary file. The run happens in a child (this binary, its disabled
// test), killed 0–20 ms after a step picked at random started: by order, so
// most kills fall mid-plan whatever the machine's speed, and the test counts
// them (a plan that never ended has its «Plan interrumpido» line) and fails
// when fewer than half the rounds did. DAVID_LARGO_VUELTAS sets the number of
// rounds (20).

#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "agente/mod/comandos.hpp"
#include "agente/plan/arranque.hpp"
#include "agente/plan/estado.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/validar.hpp"
#include "chat/comandos.hpp"
#include "lib/base/archivos.hpp"
#include "lib/eventos.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/poner_variable.hpp"

namespace largo_plan_matado_test {

using Json = nlohmann::json;
using namespace agente::plan;

namespace {

constexpr const char* CARPETA = "DAVID_LARGO_HIJO";
constexpr const char* PASO = "DAVID_LARGO_PASO";
constexpr int PASOS = 25;
const std::vector<std::string> ENTRADAS = {"Largo uno", "Largo dos", "Largo tres", "Largo cuatro"};

class PlanMatado : public prueba::ComandosObsReal {
protected:
    std::shared_ptr<agente::EstadoAgente> agente;
    void registrar() override {
        agente::mod::registrar(tabla, estados);
        obs::acciones::registrar(tabla, estados);
        chat::registrar(tabla, estados);
        agente = estados.de<agente::EstadoAgente>();
    }
    // The scenes' names and the test inputs' volumes.
    Json foto() {
        Json f;
        for (const auto& e : d.exigir("GetSceneList").value("scenes", Json::array())) f["escenas"].push_back(e["sceneName"]);
        for (const auto& n : ENTRADAS) f["vol"][n] = d.exigir("GetInputVolume", {{"inputName", n}}).value("inputVolumeMul", 0.0);
        return f;
    }
};

PasoCrudo obs_paso(std::string peticion, Json datos) {
    PasoCrudo p;
    p.tipo = "obs";
    p.peticion = std::move(peticion);
    p.datos = std::move(datos);
    return p;
}

TEST_F(PlanMatado, VeinteMuertesAlAzarNoDejanNadaAtras) {
    for (const auto& n : ENTRADAS) ASSERT_TRUE(d.crear_entrada("Escena", n, "ffmpeg_source").ok());
    const char* pedidas = std::getenv("DAVID_LARGO_VUELTAS");
    const int vueltas = pedidas ? std::max(1, std::atoi(pedidas)) : 20;
    std::mt19937 azar(std::random_device{}());
    int a_medias = 0;
    for (int v = 0; v < vueltas; ++v) {
        SCOPED_TRACE("vuelta " + std::to_string(v));
        const auto casa = dir / ("vuelta-" + std::to_string(v));
        std::filesystem::create_directories(casa);
        fijar_entorno("APPDATA", casa.string());
        const Json antes = foto();
        const int paso = std::uniform_int_distribution<int>(0, PASOS - 1)(azar);
        const int espera = std::uniform_int_distribution<int>(0, 20)(azar);

        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(CARPETA, QString::fromStdString(casa.string()));
        entorno.insert(PASO, QString::number(paso));
        hijo.setProcessEnvironment(entorno);
        hijo.setProcessChannelMode(QProcess::MergedChannels);
        hijo.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                   {"--gtest_also_run_disabled_tests", "--gtest_filter=PlanMatado.DISABLED_Hijo"});
        ASSERT_TRUE(hijo.waitForStarted(60000));
        const auto tope = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!std::filesystem::exists(casa / "empezado") && hijo.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < tope)
            hijo.waitForFinished(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(espera));
        hijo.kill();
        hijo.waitForFinished(60000);

        // The restart.
        agente::plan::ordenar_al_arrancar();
        for (const auto& e : std::filesystem::recursive_directory_iterator(casa)) {
            const std::string n = e.path().filename().string();
            EXPECT_FALSE(lib::es_temporal(n) || n.ends_with(".firma.nueva") || n.ends_with(".en-curso")) << e.path();
        }
        auto lista = llamar("historial_listar");
        ASSERT_TRUE(lista.ok());
        Json linea;
        for (const auto& e : *lista)
            if (e.value("accion", "") == "david.plan") linea = e;
        if (linea.is_object() && linea.value("titulo", "").starts_with("Plan interrumpido: ")) ++a_medias;
        if (foto() != antes) {
            ASSERT_TRUE(linea.is_object()) << "a plan that changed OBS without its line, killed " << espera
                                           << " ms after step " << paso << " started";
            Json pedir = {{"archivo", linea["respaldo"]}, {"titulo", linea["titulo"]}, {"confirmado", true}, {"palabra", "terminar"}};
            auto r = llamar("david_deshacer", pedir);
            ASSERT_TRUE(r.ok());
            EXPECT_EQ((*r)["tipo"], "hecho") << r->dump(1);
            for (int i = 0; i < 5; ++i) (void)d.esperar_ausente("Largo escena " + std::to_string(i));
        }
        EXPECT_EQ(foto(), antes) << "killed " << espera << " ms after step " << paso << " started";
    }
    // Kills that all came after the plan's end would prove nothing of a kill
    // mid-plan.
    RecordProperty("muertes_a_medio_plan", a_medias);
    EXPECT_GE(2 * a_medias, vueltas) << "only " << a_medias << " of " << vueltas << " kills fell mid-plan";
}

TEST_F(PlanMatado, DISABLED_Hijo) {
    const auto casa = prueba::leer_variable(CARPETA);
    if (!casa) GTEST_SKIP() << "only run by VeinteMuertesAlAzarNoDejanNadaAtras";
    fijar_entorno("APPDATA", *casa);
    std::vector<PasoCrudo> pasos;
    for (int i = 0; i < PASOS; ++i) {
        if (i % 5 == 0) pasos.push_back(obs_paso("CreateScene", {{"sceneName", "Largo escena " + std::to_string(i / 5)}}));
        else pasos.push_back(obs_paso("SetInputVolume", {{"inputName", ENTRADAS[i % 4]}, {"inputVolumeMul", 0.1 * (i % 9 + 1)}}));
    }
    Contexto c;
    for (const auto& e : d.exigir("GetSceneList").value("scenes", Json::array())) c.escenas.push_back(e["sceneName"]);
    for (const auto& e : d.exigir("GetInputList").value("inputs", Json::array())) c.entradas.push_back(e["inputName"]);
    c.obs_conectado = true;
    c.obs = &compilar_obs;
    auto plan = validar_plan("Plan largo", pasos, c);
    ASSERT_TRUE(plan.ok()) << plan.error();
    {
        auto g = agente->cerrojo_planes.intentar();
        agente->planes[plan->id] = *plan;
    }
    const auto paso = prueba::leer_variable(PASO);
    const int elegido = paso ? std::atoi(paso->c_str()) : 0;
    lib::fijar_receptor_eventos([&](std::string nombre, Json carga) {
        if (nombre == "david-plan" && carga.value("paso", -1) == elegido && carga.value("estado", "") == "haciendo")
            std::ofstream(std::filesystem::path(*casa) / "empezado") << "1";
    });
    (void)llamar("david_ejecutar_plan", {{"id", plan->id}});
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // until the test kills this process
}

}  // namespace

}  // namespace largo_plan_matado_test
