// The Stream Deck plugin's key settings page (the property inspector) in a
// real web engine, opened as the Stream Deck application opens it: the fake
// application names the page and the five texts of
// connectElgatoStreamDeckSocket, the page connects back to it, registers,
// reads the token, and what the streamer types is saved as the key's and the
// plugin's settings and reaches the plugin.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

#include "fakes/streamdeck/app_falsa.hpp"
#include "navegador.hpp"
#include "principal_navegador.hpp"
#include "soporte/tarea.hpp"
#include "streamdeck/plugin.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Tecla = prueba::AppStreamDeckFalsa::Tecla;

namespace {

std::unique_ptr<QTemporaryDir> carpeta;

class Inspector : public ::testing::Test {
protected:
    std::filesystem::path plugin;
    void SetUp() override {
        static int n = 0;
        plugin = std::filesystem::path(carpeta->path().toStdString()) / ("p" + std::to_string(n++)) /
                 "com.david.control.sdPlugin";
        ASSERT_TRUE(streamdeck::instalar_plugin_en(plugin).ok());
    }
    // Selects the key: the page is loaded and called as the application does.
    void abrir(prueba::AppStreamDeckFalsa& app, prueba::Navegador& nav, const std::string& contexto) {
        ASSERT_TRUE(nav.abrir(QString::fromStdString(app.pagina_inspector(contexto).string())));
        std::string llamada = "connectElgatoStreamDeckSocket(";
        const auto args = app.argumentos_inspector(contexto);
        for (std::size_t i = 0; i < args.size(); ++i) llamada += (i ? "," : "") + Json(args[i]).dump();
        llamada += "), true";
        ASSERT_EQ(nav.valor(llamada), true);
        prueba::hasta([&] { return app.inspector_registrado(); }, 60s);
    }
    // Types into a field and leaves it, as the streamer does.
    static void escribir(prueba::Navegador& nav, const std::string& id, const std::string& texto) {
        const std::string js = "(() => { const e = document.getElementById(" + Json(id).dump() + "); e.value = " +
                               Json(texto).dump() + "; e.dispatchEvent(new Event('change')); return true; })()";
        ASSERT_EQ(nav.valor(js), true);
    }
};

TEST_F(Inspector, UnaTeclaDeEscenaGuardaSuEscenaYElToken) {
    prueba::AppStreamDeckFalsa app(plugin, {});
    app.ajustes_globales({{"token", "t0"}});
    app.arrancar({Tecla{"com.david.control.escena", "E1", {{"escena", "Juego"}, {"otra", 1}}},
                  Tecla{"com.david.control.clip", "C1"}});
    prueba::Navegador nav(400, 300);
    abrir(app, nav, "E1");
    // Registered with its own uuid, then asked for the plugin's settings.
    prueba::hasta([&] { return app.del_inspector().size() >= 2; }, 60s);
    EXPECT_EQ(app.del_inspector()[0], (Json{{"event", "registerPropertyInspector"}, {"uuid", "E1"}}));
    EXPECT_EQ(app.del_inspector()[1], (Json{{"event", "getGlobalSettings"}, {"context", "E1"}}));
    ASSERT_TRUE(nav.hasta("document.getElementById('token').value === 't0'", 60s));
    EXPECT_EQ(nav.valor("document.getElementById('fila-escena').classList.contains('oculto')"), false);
    EXPECT_EQ(nav.valor("document.getElementById('escena').value"), "Juego");

    escribir(nav, "token", "  " + std::string(64, 'f') + " ");
    prueba::hasta([&] { return app.globales().value("token", "") == std::string(64, 'f'); }, 60s);
    escribir(nav, "escena", " Charla \t");
    prueba::hasta([&] { return app.ajustes_de("E1").value("escena", "") == "Charla"; }, 60s);
    // The whole key settings go back, not only the scene.
    EXPECT_EQ(app.ajustes_de("E1"), (Json{{"escena", "Charla"}, {"otra", 1}}));
    for (const auto& linea : nav.consola()) EXPECT_NE(linea.nivel, 2) << linea.texto;
}

TEST_F(Inspector, OtraTeclaNoMuestraLaEscena) {
    prueba::AppStreamDeckFalsa app(plugin, {});
    app.arrancar({Tecla{"com.david.control.clip", "C1"}});
    prueba::Navegador nav(400, 300);
    abrir(app, nav, "C1");
    EXPECT_EQ(nav.valor("document.getElementById('fila-escena').classList.contains('oculto')"), true);
    // No token saved yet: the field stays empty, and nothing reaches the page's console.
    ASSERT_TRUE(nav.hasta("document.getElementById('token').value === ''", 60s));
    EXPECT_TRUE(nav.peticiones().size() <= 1u) << "only its WebSocket to the application";
}

}  // namespace

int main(int argc, char** argv) { return prueba::correr_pruebas_navegador(argc, argv, carpeta); }
