// The shell-level commands through their rows of the command table.
#include "lib/errores_frontend.hpp"
#include "shell_commands/comandos.hpp"

#include <gtest/gtest.h>

#include "soporte/carpeta_temporal.hpp"
#include "soporte/ventana_falsa.hpp"

namespace unidad_shell_commands_comandos_test {

namespace {

using nlohmann::json;

// Each test gets its own command table, a fake window and a temporary folder. Both APPDATA and
// XDG_CONFIG_HOME point into that folder, so the commands read and write real files without
// reaching the user's own.
class ComandosVida : public unidad::CarpetaTemporal {
protected:
    void TearDown() override {
        // The getter set in SetUp captures this fixture, so it is cleared before the fixture goes
        // away; a later command would otherwise follow a dangling pointer.
        shell_commands::fijar_ventana({});
        CarpetaTemporal::TearDown();
    }
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", (dir / "appdata").string());
        fijar_entorno("XDG_CONFIG_HOME", (dir / "config").string());
        // The docked position expected below comes from this area: a window 380 wide against the
        // right edge starts at 1920 - 380 = 1540 and takes the full height of 1040.
        ventana.area = lib::AreaTrabajo{0, 0, 1920, 1040};
        shell_commands::registrar(tabla);
        shell_commands::fijar_ventana([this] { return &ventana; });
    }
    // Runs the row's handler directly, without the dispatcher, so argument errors seen through
    // this helper come from the handler itself. An unknown name fails the test and returns a
    // rejection instead of dereferencing null.
    lib::Respuesta llamar(const std::string& nombre, json args = json::object()) {
        const lib::Comando* c = tabla.buscar(nombre);
        EXPECT_NE(c, nullptr) << nombre;
        if (!c) return lib::rechazo("sin comando");
        return c->sincrono(lib::Llamada{nombre, std::move(args), nullptr});
    }
    std::filesystem::path ventana_json() { return dir / "appdata" / "david" / "ventana.json"; }

    lib::Tabla tabla;
    unidad::VentanaFalsa ventana;
};

TEST_F(ComandosVida, FilasDeLaTabla) {
    struct Fila {
        const char* nombre;
        std::vector<std::pair<std::string, lib::Lector>> argumentos;
    };
    const std::vector<Fila> filas = {
        {"append_frontend_log", {{"level", lib::Lector::Texto}, {"message", lib::Lector::Texto}}},
        {"errores_desde", {{"desde", lib::Lector::U64}}},
        {"read_logs", {}},
        {"get_autostart", {}},
        {"set_autostart", {{"enabled", lib::Lector::Booleano}}},
        {"get_hwid", {}},
        {"get_device_hash", {}},
        {"ventana_modo", {}},
        {"exit_app", {}},
        {"ventana_acoplar", {{"modo", lib::Lector::Estructura}}},
    };
    // The cloud status commands are the shell's asynchronous rows.
    const std::vector<std::string> asincronos = {"fetch_api_version", "check_connectivity", "shell_kill_switch_status"};
    // Ten synchronous rows plus three asynchronous ones make 13. The exact count means that a new
    // command fails here until it is listed.
    ASSERT_EQ(tabla.filas().size(), filas.size() + asincronos.size());
    for (const auto& nombre : asincronos) {
        const auto* c = tabla.buscar(nombre);
        ASSERT_NE(c, nullptr) << nombre;
        EXPECT_EQ(c->clase, lib::Clase::Asincrona) << nombre;
        EXPECT_TRUE(c->argumentos.empty()) << nombre;
    }
    for (const auto& f : filas) {
        const auto* c = tabla.buscar(f.nombre);
        ASSERT_NE(c, nullptr) << f.nombre;
        EXPECT_EQ(c->clase, lib::Clase::Sincrona) << f.nombre;
        EXPECT_TRUE(c->sincrono) << f.nombre;
        // This has to stop the test on a mismatch, since the loop indexes the row's arguments by
        // the expected count.
        ASSERT_EQ(c->argumentos.size(), f.argumentos.size()) << f.nombre;
        for (std::size_t i = 0; i < f.argumentos.size(); ++i) {
            EXPECT_EQ(c->argumentos[i].clave, f.argumentos[i].first);
            EXPECT_EQ(c->argumentos[i].lector, f.argumentos[i].second);
        }
    }
    // The validator returns the error text itself. Variants are case-sensitive, so "Ancha" is
    // refused although "ancha" is accepted.
    const auto& modo = tabla.buscar("ventana_acoplar")->argumentos[0];
    ASSERT_TRUE(modo.validar);
    EXPECT_EQ(modo.validar("Ancha"), "unknown variant `Ancha`, expected `acoplada` or `ancha`");
}

TEST_F(ComandosVida, AcoplarColocaGuardaYModoLoLee) {
    // Nothing has been saved yet, so this is the default mode.
    EXPECT_EQ(llamar("ventana_modo").valor(), "ancha");
    auto r = llamar("ventana_acoplar", {{"modo", "acoplada"}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.valor(), (json{{"x", 1540}, {"y", 0}, {"ancho", 380}, {"alto", 1040}}));
    // The file holds a JSON string, so the quotes are part of its content.
    EXPECT_EQ(leer(ventana_json()), "\"acoplada\"");
    EXPECT_EQ(llamar("ventana_modo").valor(), "acoplada");
    EXPECT_EQ(ventana.operaciones.back(), "encima 1");
}

TEST_F(ComandosVida, UnaColocacionFallidaNoCambiaElModoGuardado) {
    ASSERT_TRUE(llamar("ventana_acoplar", {{"modo", "ancha"}}).ok());
    // The fake window refuses this one operation, and its text comes back as the command's error.
    // The mode saved just before must survive.
    ventana.falla_en = "tamano";
    auto r = llamar("ventana_acoplar", {{"modo", "acoplada"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "tamano rechazada");
    EXPECT_EQ(llamar("ventana_modo").valor(), "ancha");
}

TEST_F(ComandosVida, SiNoSePuedeGuardarElModoLaRespuestaLoDice) {
    // With a plain file in the folder's place the mode cannot be saved, but the window can still
    // be placed. The command therefore succeeds and adds a warning to the position.
    escribir(dir / "appdata" / "david", "un archivo donde iría la carpeta");
    auto r = llamar("ventana_acoplar", {{"modo", "acoplada"}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.valor()["x"], 1540);
    ASSERT_TRUE(r.valor().contains("aviso"));
    auto aviso = r.valor()["aviso"].get<std::string>();
    EXPECT_NE(aviso.find("«Acoplada»"), std::string::npos) << aviso;
    // The reason: a file stands where the data folder should be.
    EXPECT_NE(aviso.find("no es una carpeta de verdad"), std::string::npos) << aviso;
    EXPECT_EQ(llamar("ventana_modo").valor(), "ancha");
}

TEST_F(ComandosVida, RegistrosDelFrontend) {
    escribir(dir / "appdata" / "david" / "errores.log",
             "100 [nucl] v0.3.7 viejo\n200 [ventana] v0.3.7 nuevo\nbasura\n");
    ASSERT_TRUE(llamar("append_frontend_log", {{"level", "info"}, {"message", "hola desde la página"}}).ok());
    // The call answers ok, yet the last line read back below is still the previous message, so a
    // text carrying a bearer token does not end up there.
    ASSERT_TRUE(llamar("append_frontend_log", {{"level", "info"}, {"message", "Bearer abc.def"}}).ok());

    auto lineas = llamar("read_logs").valor().at("lines");
    ASSERT_GE(lineas.size(), 4u);
    EXPECT_EQ(lineas[0], "100 [nucl] v0.3.7 viejo");
    // read_logs returns a malformed line as it stands, while errores_desde below leaves it out.
    EXPECT_EQ(lineas[2], "basura");
    EXPECT_EQ(lineas.back(), "info hola desde la página");

    // The error level goes to errores.log under the ventana origin. The line break becomes a
    // visible mark, so one message stays one line of the log.
    ASSERT_TRUE(llamar("append_frontend_log", {{"level", "ERROR"}, {"message", "la página\nfalló"}}).ok());
    auto log = leer(dir / "appdata" / "david" / "errores.log");
    EXPECT_NE(log.find("] v0.3.7 la página ⏎ falló\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" [ventana] "), std::string::npos) << log;

    // With 150 as the start, the entry at 100 is dropped and the one at 200 is kept.
    auto desde = llamar("errores_desde", {{"desde", 150}});
    ASSERT_TRUE(desde.ok());
    ASSERT_EQ(desde.valor().size(), 2u);  // and the line just written, with today's time
    EXPECT_EQ(desde.valor()[0], json::parse(R"({"cuando":200,"origen":"ventana","texto":"nuevo"})"));
    EXPECT_EQ(desde.valor()[1]["texto"], "la página ⏎ falló");
    EXPECT_EQ(llamar("errores_desde", {{"desde", UINT64_MAX}}).valor(), json::array());
    EXPECT_EQ(llamar("errores_desde", {{"desde", -1}}).error(),
              "invalid args `desde` for command `errores_desde`: invalid value: integer `-1`, expected u64");
}

TEST_F(ComandosVida, InicioConElSistema) {
    EXPECT_EQ(llamar("get_autostart").valor(), false);
    ASSERT_TRUE(llamar("set_autostart", {{"enabled", true}}).ok());
    EXPECT_EQ(llamar("get_autostart").valor(), true);
    // The preference is a bare JSON boolean in the configuration folder, apart from the data
    // folder used by the window mode and the logs.
    EXPECT_EQ(leer(dir / "config" / "com.david.desktop" / "startup-preference.json"), "true");
    ASSERT_TRUE(llamar("set_autostart", {{"enabled", false}}).ok());
    EXPECT_EQ(llamar("get_autostart").valor(), false);

}

TEST_F(ComandosVida, HuellaIgualEnAmbosComandos) {
    auto a = llamar("get_hwid").valor();
    EXPECT_EQ(a, llamar("get_device_hash").valor());
    EXPECT_EQ(a.get<std::string>().size(), 64u);
}

}  // namespace

}  // namespace unidad_shell_commands_comandos_test
