// The snapshot commands up to the point where they need OBS: names from the
// front end, unreadable files, no connection, and the list's answer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "lib/base/archivos.hpp"
#include "lib/comandos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/comandos.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/comandos.hpp"
#include "soporte/sin_colgarse.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_respaldo_comandos_test {

using namespace obs::respaldo;
using Json = nlohmann::json;

namespace {

// Runs the command's coroutine to its end, so that the tests can read its answer as a plain value.
lib::Respuesta esperar(QCoro::Task<lib::Respuesta> tarea) {
    return prueba::correr(std::move(tarea));
}

// Gives each test an empty data folder, reached through APPDATA, and a state with OBS not
// connected. Commands run from here therefore never touch the user's real snapshots.
class RespaldoComandos : public ::testing::Test {
protected:
    std::filesystem::path datos;
    lib::Estados estados;
    std::string appdata_antes;
    // Kept apart from the text because an APPDATA that was empty and one that was unset must be
    // restored differently.
    bool habia_appdata = false;

    void SetUp() override {
        prueba::asegurar_aplicacion();
        // The process id keeps test processes running at the same time out of each other's folder.
        datos = std::filesystem::temp_directory_path() / ("respaldo-comandos-" + std::to_string(::getpid()));
        // An earlier process with the same id may have ended before its TearDown.
        std::filesystem::remove_all(datos);
        if (const char* a = std::getenv("APPDATA")) {
            habia_appdata = true;
            // Copied at once, since the pointer from getenv may stop being valid after the setenv
            // below.
            appdata_antes = a;
        }
        ::setenv("APPDATA", datos.c_str(), 1);
        estados.poner(std::make_shared<obs::EstadoObs>());  // not connected
    }
    void TearDown() override {
        if (habia_appdata) ::setenv("APPDATA", appdata_antes.c_str(), 1);
        else ::unsetenv("APPDATA");
        std::filesystem::remove_all(datos);
    }

    // The call points to the fixture's own states, so it must not outlive the test. Calls made in
    // one test share the connection.
    lib::Llamada llamada(Json args = Json::object()) {
        lib::Llamada l;
        l.args = std::move(args);
        l.estados = &estados;
        return l;
    }
    // An accepted answer has no error to read, so it becomes a marker that makes the comparison
    // fail with a clear text.
    std::string rechazo(const lib::Respuesta& r) { return r.ok() ? "<aceptado>" : r.error().get<std::string>(); }
};

}  // namespace

// Covers parent folders, hidden names, both separators, drive prefixes, absolute paths and a
// reserved Windows device name. None of these files is created, so getting this text rather than a
// read error shows that the name is judged before the disk is touched.
TEST_F(RespaldoComandos, RestaurarRechazaNombresFueraDeLaCarpeta) {
    for (const char* n : {"../obs-1.json", "..", ".obs-1.json", "sub/obs-1.json", "sub\\obs-1.json", "C:obs-1.json",
                          "C:\\x.json", "/etc/passwd", "NUL.json"}) {
        lib::Llamada l = llamada({{"archivo", n}});
        l.comando = "obs_restaurar";
        EXPECT_EQ(rechazo(esperar(obs_restaurar(l))), "Nombre de respaldo no válido") << n;
    }
}

// Nothing is connected in this test, so a read error can only come back if the file is read before
// the connection is checked.
TEST_F(RespaldoComandos, RestaurarLeeAntesDeMirarLaConexion) {
    const auto carpeta = *carpeta_respaldos();
    ASSERT_TRUE(lib::crear_carpetas(carpeta).ok());
    // Each temporary stream closes at the end of its statement, so the bytes are on disk before
    // the command reads them. This text is 23 characters long, which is the column in the expected
    // error.
    std::ofstream(carpeta / "cortado.json") << "{\"version\": 1, \"cuando\"";
    std::ofstream(carpeta / "con-bom.json") << "\xEF\xBB\xBF{}";
    std::ofstream(carpeta / "doble.json") << R"({"escenas": [], "escenas": []})";
    struct Caso {
        const char* archivo;
        std::string texto;
    };
    // An empty name resolves to the folder itself, hence "Is a directory". In doble.json the
    // repeated key ends at column 25, where the error points.
    const Caso casos[] = {
        {"no-esta.json", "No se pudo leer el respaldo: No such file or directory (os error 2)"},
        {"", "No se pudo leer el respaldo: Is a directory (os error 21)"},
        {"cortado.json", "No se pudo leer el respaldo: EOF while parsing an object at line 1 column 23"},
        {"con-bom.json", "No se pudo leer el respaldo: expected value at line 1 column 1"},
        {"doble.json", "No se pudo leer el respaldo: duplicate field `escenas` at line 1 column 25"},
    };
    // Planted files: the streamer confirmed each by its name, so the reader's
    // own verdict is what comes back.
    for (const auto& c : casos)
        EXPECT_EQ(rechazo(esperar(obs_restaurar(llamada({{"archivo", c.archivo}, {"confirmarAjeno", c.archivo}})))),
                  c.texto)
            << c.archivo;

    // A readable snapshot, of any format, still needs the connection.
    Instantanea i;
    i.version = 2;
    i.cuando = 5;
    // guardar names the file after cuando, so 5 gives obs-5.json. The call below needs no
    // confirmarAjeno because the file was not planted.
    ASSERT_TRUE(guardar(i, carpeta).ok());
    EXPECT_EQ(rechazo(esperar(obs_restaurar(llamada({{"archivo", "obs-5.json"}})))),
              "david no está conectado a OBS todavía");
}

TEST_F(RespaldoComandos, RespaldarSinConexion) {
    EXPECT_EQ(rechazo(esperar(obs_respaldar(llamada()))), "david no está conectado a OBS todavía");
    // The connection is checked before the folder is created, so a refused snapshot leaves nothing
    // behind.
    EXPECT_FALSE(std::filesystem::exists(*carpeta_respaldos()));
}

TEST_F(RespaldoComandos, ListaDeLaCarpetaDeRespaldos) {
    // The folder doesn't exist yet, and that gives an empty list, not an error.
    EXPECT_EQ(obs_respaldos(llamada())->dump(), "[]");
    Instantanea i;
    i.escenaActual = "Juego";
    i.escenas = {{"Juego", {{1, "a", true, std::nullopt}, {2, "b", true, std::nullopt}}}, {"Otra", {}}};
    // The repeated 100 makes two snapshots of the same second, and the second one gets the suffix
    // -2 instead of replacing the first.
    for (std::uint64_t c : {100u, 300u, 100u}) {
        i.cuando = c;
        ASSERT_TRUE(guardar(i, *carpeta_respaldos()).ok());
    }
    auto r = obs_respaldos(llamada());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->size(), 3u);
    // The newest comes first although it was saved second. "fuentes" adds up the items of all the
    // scenes: 2 in "Juego" and 0 in "Otra".
    EXPECT_EQ((*r)[0].dump(), R"({"archivo":"obs-300.json","cuando":300,"escenaActual":"Juego","escenas":2,"fuentes":2})");
    // These two share the same second, so the test does not fix their order.
    std::set<std::string> mismas = {(*r)[1]["archivo"], (*r)[2]["archivo"]};
    EXPECT_EQ(mismas, (std::set<std::string>{"obs-100.json", "obs-100-2.json"}));
}

// Planted entries named like snapshots: a FIFO (opening it would wait for a
// writer forever), a link to a device that never ends, and a link to a file
// elsewhere whose content must not come back inside an error text.
TEST_F(RespaldoComandos, LoQueNoEsUnArchivoNormalNoCuelgaNiSeLee) {
    const auto carpeta = *carpeta_respaldos();
    ASSERT_TRUE(lib::crear_carpetas(carpeta).ok());
    Instantanea i;
    i.cuando = 42;
    ASSERT_TRUE(guardar(i, carpeta).ok());
    const auto secreto = datos / "secreto.json";
    // The version is text where a number belongs, so a reader that followed the link could quote
    // it in its error.
    std::ofstream(secreto) << R"({"version": "live_clave_de_emision_123"})";
    ASSERT_EQ(::mkfifo((carpeta / "obs-9.json").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", carpeta / "obs-8.json");
    std::filesystem::create_symlink(secreto, carpeta / "obs-7.json");

    auto lista = prueba::sin_colgarse([this] { return obs_respaldos(llamada()); });
    ASSERT_TRUE(lista.ok());
    // The planted entries are skipped without failing the list.
    EXPECT_EQ(lista->dump(), R"([{"archivo":"obs-42.json","cuando":42,"escenaActual":"","escenas":0,"fuentes":0}])");

    // The links are refused for being links, whatever they lead to, so the device and the secret
    // file give the same text.
    const std::pair<const char*, const char*> casos[] = {
        {"obs-9.json", "No se pudo leer el respaldo: Invalid argument (os error 22)"},
        {"obs-8.json", "No se pudo leer el respaldo: Too many levels of symbolic links (os error 40)"},
        {"obs-7.json", "No se pudo leer el respaldo: Too many levels of symbolic links (os error 40)"},
    };
    for (const auto& [archivo, texto] : casos)
        EXPECT_EQ(rechazo(esperar(obs_restaurar(llamada({{"archivo", archivo}})))), texto) << archivo;
}

// The connection breaks while the batch of positions and locks is on its
// way: the capture fails with the link's text and no snapshot is written (one
// written from that batch would hold every position null, every transform
// empty and every lock off).
TEST_F(RespaldoComandos, RespaldarConElEnlaceCortadoNoEscribeNada) {
    prueba::ObsFalso f;
    f.responder("GetVersion", {{"obsVersion", "29.0.2"}, {"obsWebSocketVersion", "5.1.0"}});
    // One scene with one item is enough to make the capture ask for a transform and a lock.
    f.responder("GetSceneList", {{"currentProgramSceneName", "A"}, {"scenes", Json::array({{{"sceneName", "A"}, {"sceneIndex", 0}}})}});
    f.responder("GetSceneItemList",
                {{"sceneItems", Json::array({{{"sourceName", "x"}, {"sceneItemId", 1}, {"sceneItemIndex", 0}}})}});
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320}, {"outputHeight", 180},
                                     {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    // With this mode no bitrate is requested, so no answer is prepared for it.
    f.responder("GetProfileParameter", {{"parameterValue", "Advanced"}});
    f.responder("GetInputList", {{"inputs", Json::array()}});
    f.al_pedir("GetSceneItemTransform", [](prueba::SesionFalsa& s, const prueba::Pedido&) {
        s.cortar();
        return prueba::Respuesta::nada();
    });
    // Left unanswered as well, so that nothing from this batch can arrive before the cut.
    f.al_pedir("GetSceneItemLocked", [](prueba::SesionFalsa&, const prueba::Pedido&) { return prueba::Respuesta::nada(); });
    // Connects through the fixture's states, the same ones the next call uses.
    ASSERT_TRUE(esperar(obs::comandos::obs_conectar(llamada({{"url", f.url()}}))).ok());

    EXPECT_EQ(rechazo(esperar(obs_respaldar(llamada()))), "OBS cerró la conexión");
    const auto carpeta = *carpeta_respaldos();
    // The folder may have been created already; what matters is that it holds no file, not even a
    // half-written one.
    EXPECT_TRUE(!std::filesystem::exists(carpeta) || std::filesystem::is_empty(carpeta));
}

TEST_F(RespaldoComandos, FilasDeLaTabla) {
    lib::Tabla t;
    lib::Estados e;
    registrar(t, e);
    ASSERT_NE(t.buscar("obs_respaldos"), nullptr);
    // Listing only reads the folder and returns its answer directly, while the other two commands
    // are coroutines that may wait for OBS.
    EXPECT_EQ(t.buscar("obs_respaldos")->clase, lib::Clase::Sincrona);
    EXPECT_EQ(t.buscar("obs_respaldar")->clase, lib::Clase::Asincrona);
    const lib::Comando* r = t.buscar("obs_restaurar");
    ASSERT_NE(r, nullptr);
    // An ASSERT, because the lines below index the list.
    ASSERT_EQ(r->argumentos.size(), 2u);
    EXPECT_EQ(r->argumentos[0].clave, "archivo");
    EXPECT_EQ(r->argumentos[0].lector, lib::Lector::Texto);
    EXPECT_EQ(r->argumentos[1].clave, "confirmarAjeno");
    // Optional, so restoring one of our own snapshots works with the file name alone.
    EXPECT_EQ(r->argumentos[1].lector, lib::Lector::TextoOpcional);
}

}  // namespace unidad_obs_respaldo_comandos_test
