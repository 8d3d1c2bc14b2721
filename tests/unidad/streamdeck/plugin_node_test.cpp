// The plugin's own script under Node, driven by the fake Stream Deck
// application, over the real channel to the fake OBS.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QLocalSocket>

#include <atomic>

#include "agente/mirar_david.hpp"
#include "fakes/streamdeck/app_falsa.hpp"
#include "obs/comandos.hpp"
#include "obs/deck/comandos.hpp"
#include "obs/deck/deck.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/servidor_tuberia.hpp"
#include "soporte/comandos_obs_falso.hpp"
#include "streamdeck/plugin.hpp"
#include "streamdeck/presencia.hpp"
#include "streamdeck/protocolo.hpp"

namespace unidad_streamdeck_plugin_node_test {

namespace {

using nlohmann::json;
using Tecla = prueba::AppStreamDeckFalsa::Tecla;

// Runs the installed plugin against a fake Stream Deck application and checks what a key press
// shows on the key, sends over the pipe and leaves in the log. Each test has its own pipe name and
// its own copy of the plugin; the plugin gets the pipe's path through a variable and the token
// through the application's global settings. A press goes from the fake application to the plugin
// and on to the deck channel, or to a pipe server the test opens itself, and the answer returns as
// showOk, showAlert or setState. Tests that need the deck channel call encender() first, which
// switches it on and yields the token.
class PluginNode : public prueba::ComandosObsFalso {
protected:
    // The same state object the registered commands work on, so tests can read from it which
    // orders arrived and TearDown can switch the channel off.
    std::shared_ptr<obs::deck::EstadoDeck> deck;
    std::string nombre;
    std::filesystem::path carpeta;

    // Sets the pipe's name here, before any test body can switch the channel on, because
    // encender() and ruta() must agree on it.
    void registrar() override {
        obs::comandos::registrar(tabla, estados);
        obs::deck::registrar(tabla, estados);
        deck = estados.de<obs::deck::EstadoDeck>();
        // The process id keeps test runs in parallel apart and the counter keeps tests of one
        // process apart: process 4120 uses names ending in 4120-0, then 4120-1.
        static std::atomic<int> n{0};
        nombre = "david-streamdeck-node-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
        deck->nombre_tuberia = nombre;
    }
    void SetUp() override {
        ComandosObsFalso::SetUp();
        carpeta = dir / "com.david.control.sdPlugin";
        ASSERT_TRUE(streamdeck::instalar_plugin_en(carpeta).ok());
    }
    // The channel goes off and its pending events are handled while the fixture's state still
    // exists; only then does the base class take the rest down.
    void TearDown() override {
        prueba::correr(deck->ranura.apagar());
        prueba::vaciar_eventos();
        ComandosObsFalso::TearDown();
    }
    std::string ruta() { return plataforma::ruta_servidor_tuberia(nombre).valor(); }
    // Returns the token the plugin has to be given. The check is an EXPECT because gtest's ASSERT
    // macros cannot be used in a function that returns a value.
    std::string encender() {
        auto r = prueba::correr(obs::deck::deck_encender(estado->conexion, deck));
        EXPECT_TRUE(r.ok());
        return prueba::correr(obs::deck::deck_ver_token(deck)).valor()["token"].get<std::string>();
    }
    prueba::AppStreamDeckFalsa app() { return prueba::AppStreamDeckFalsa(carpeta, {{"DAVID_STREAMDECK_TUBERIA", ruta()}}); }
};

TEST_F(PluginNode, MicroCambiaDeCaraSoloConLaRespuesta) {
    prueba::ObsFalso f;
    // Stands for the microphone's state inside OBS. Each toggle flips it and replies with the new
    // value, so the first press answers true and the second false.
    bool mudo = false;
    f.responder("GetInputList", {{"inputs", json::array({{{"inputName", "Mic"}, {"inputKind", "pulse_input_capture"}}})}});
    f.al_pedir("ToggleInputMute", [&](prueba::SesionFalsa&, const prueba::Pedido&) {
        mudo = !mudo;
        return prueba::Respuesta::ok({{"inputMuted", mudo}});
    });
    conectar(f);
    const std::string token = encender();
    auto sd = app();
    sd.ajustes_globales({{"token", "  " + token + " "}});  // pasted with blanks: sent trimmed
    sd.arrancar({Tecla{"com.david.control.micro", "M1"},
                 Tecla{"com.david.control.escena", "E1", {{"escena", "Cámara y juego largo"}}}});
    sd.esperar("E1", "setTitle");
    // The title is cut to 12 characters, counted as characters and not bytes: the accented letter
    // takes two bytes in UTF-8, so the expected text is 13 bytes long.
    EXPECT_EQ(sd.de("E1")[0]["payload"]["title"], "Cámara y jue");

    sd.pulsar("M1");
    sd.esperar("M1", "setState");
    // Read only after setState has arrived, so the showOk of this press must have come by then.
    EXPECT_EQ(sd.cuantos("M1", "showOk"), 1u);
    EXPECT_EQ(sd.estado("M1"), 1);
    sd.pulsar("M1");
    // The count covers the whole run: the first press already left one setState, so waiting for 2
    // means waiting for the answer to the second press.
    sd.esperar("M1", "setState", 2);
    EXPECT_EQ(sd.estado("M1"), 0);
    EXPECT_TRUE(f.tipos_pedidos().size() >= 2);
    // One entry for each press, the newest at the back. After two toggles the microphone is live
    // again, hence the message expected below.
    ASSERT_EQ(deck->ultimas.size(), 2u);
    EXPECT_EQ(deck->ultimas.back().mensaje, "Micro activo");
}

TEST_F(PluginNode, SinTokenNiSeAcercaAlCanal) {
    // The channel is on, so the alert can only come from the missing token and not from a closed
    // pipe.
    encender();
    auto sd = app();
    sd.arrancar({Tecla{"com.david.control.clip", "C1"}});
    sd.pulsar("C1");
    sd.esperar("C1", "showAlert");
    EXPECT_EQ(sd.linea_registro(1), "david: Falta el token: cópialo de david (Estudio → Stream Deck)");
    EXPECT_TRUE(deck->ultimas.empty());
}

// Three presses of one key fail for three different reasons, and each adds one line to the log,
// which is why the line number grows along with the showAlert count.
TEST_F(PluginNode, TokenViejoYCanalApagado) {
    const std::string token = encender();
    auto sd = app();
    sd.ajustes_globales({{"token", std::string(64, 'a')}});
    sd.arrancar({Tecla{"com.david.control.luz", "L1"}});
    sd.pulsar("L1");
    sd.esperar("L1", "showAlert");
    // The server's proof does not match this token: nothing with it goes out.
    const std::string primera = sd.linea_registro(1);
    EXPECT_NE(primera.find("no demostró conocer tu token"), std::string::npos) << primera;
    // The settings change while the plugin is running, and the next press must already use the new
    // token without a restart.
    sd.ajustes_globales({{"token", token}});
    sd.pulsar("L1");
    sd.esperar("L1", "showAlert", 2);
    // This text concerns the lights and not the token, so the press got past the greeting and was
    // carried out as an order.
    EXPECT_EQ(sd.linea_registro(2), "david: No hay ninguna luz Elgato configurada en david");
    ASSERT_TRUE(prueba::correr(obs::deck::deck_apagar(deck)).ok());
    // Lets the events left by the switch-off be handled before the next press, so that the press
    // meets a channel that is already off.
    prueba::vaciar_eventos();
    sd.pulsar("L1");
    sd.esperar("L1", "showAlert", 3);
    EXPECT_EQ(sd.linea_registro(3), "david: david no está abierto o el puente con Stream Deck está apagado");
}

// These three replace the queries for the other devices with immediate negative answers, so the
// summary does not depend on what the machine running the tests has attached.
QCoro::Task<lib::Resultado<estudio::goxlr::EstadoGoxlr>> sin_goxlr() { co_return lib::falla(std::string("no")); }
QCoro::Task<lib::Resultado<json>> sin_voicemeeter() { co_return lib::falla(std::string("no")); }
QCoro::Task<bool> sin_streamlabs() { co_return false; }

// The agent's read of the devices: with the channel on, «conectado» only
// while the plugin's connection is open, which it opens at the first key
// pressed; the application closed, it waits for it again.
TEST_F(PluginNode, ElAgenteVeElPluginConectadoSoloMientrasLoEsta) {
    agente::Aparatos aparatos;
    aparatos.goxlr = [] { return sin_goxlr(); };
    aparatos.voicemeeter = [] { return sin_voicemeeter(); };
    aparatos.streamlabs = [] { return sin_streamlabs(); };
    // Takes the last line of the summary. If the text has no line break, rfind gives npos, adding
    // 1 wraps round to 0 and the whole text is returned.
    auto linea_deck = [&] {
        const std::string t = prueba::correr(agente::resumen_dispositivos(aparatos));
        return t.substr(t.rfind('\n') + 1);
    };
    const std::string conectado = "Stream Deck: conectado con el plugin de david";
    const std::string esperando = agente::linea_deck(true, false);

    const std::string token = encender();
    EXPECT_EQ(linea_deck(), esperando);
    {
        // The inner block sets the application's lifetime: its closing brace destroys it, and the
        // plugin's connection is expected to end with it.
        auto sd = app();
        sd.ajustes_globales({{"token", token}});
        sd.arrancar({Tecla{"com.david.control.luz", "L1"}});
        EXPECT_EQ(linea_deck(), esperando);
        // Taken before the press so that the connection's start time can be bracketed between this
        // moment and the one read after it.
        const std::int64_t antes = plataforma::reloj().unix_ms();
        sd.pulsar("L1");
        // No light is set up: the key fails, but its connection showed the token.
        sd.esperar("L1", "showAlert");
        EXPECT_EQ(linea_deck(), conectado);
        const auto ahora = streamdeck::plugin_conectado();
        ASSERT_TRUE(ahora.has_value());
        EXPECT_EQ(ahora->conexiones, 1u);
        EXPECT_GE(ahora->desde_ms, antes);
        EXPECT_LE(ahora->desde_ms, plataforma::reloj().unix_ms());
    }
    // The end of the connection is noticed through events, some time after the application is
    // gone, so the test waits for it instead of checking at once.
    prueba::hasta([] { return !streamdeck::plugin_conectado().has_value(); });
    EXPECT_EQ(linea_deck(), esperando);

    // Switched off, whatever connects.
    ASSERT_TRUE(prueba::correr(obs::deck::deck_apagar(deck)).ok());
    EXPECT_EQ(linea_deck(), "Stream Deck: sin conectar (se activa en Estudio → Dispositivos)");
}

// Whoever takes the pipe's name first while david is closed never sees the
// token: it cannot answer the challenge.
TEST_F(PluginNode, UnImpostorEnLaTuberiaNoRecibeElToken) {
    // Opens the pipe under the name the plugin will look for. The channel is never switched on in
    // this test, so the name is free.
    auto impostor = plataforma::abrir_servidor_tuberia(nombre);
    ASSERT_TRUE(impostor.ok());
    std::vector<std::string> oido;
    // Keeps the accepted sockets open. Declared after oido, it is destroyed before it, so no
    // reader outlives the vector it writes to.
    std::vector<std::unique_ptr<QLocalSocket>> clientes;
    (*impostor)->escuchar(
        [&](std::unique_ptr<QLocalSocket> s) {
            QLocalSocket* p = s.get();
            QObject::connect(p, &QLocalSocket::readyRead, p, [p, &oido] {
                // One readyRead may bring several lines or only part of one; an unfinished line
                // stays in the socket's buffer until the rest arrives.
                while (p->canReadLine()) {
                    const std::string linea = p->readLine().toStdString();
                    oido.push_back(linea);
                    auto j = json::parse(linea, nullptr, false);
                    // The reply claims success and copies the request's id, so the proof is the
                    // only thing wrong with it and the only reason for the plugin to stop.
                    json r = {{"id", j.value("id", 0)}, {"ok", true}, {"mensaje", "ok"},
                              {"estado", {{"prueba", std::string(64, '0')}}}};
                    const std::string texto = r.dump() + "\n";
                    p->write(texto.data(), static_cast<qint64>(texto.size()));
                }
            });
            clientes.push_back(std::move(s));
        },
        [] {});
    const std::string secreto(64, 'e');
    auto sd = app();
    sd.ajustes_globales({{"token", secreto}});
    sd.arrancar({Tecla{"com.david.control.clip", "C1"}});
    sd.pulsar("C1");
    sd.esperar("C1", "showAlert");
    // Exactly one line was heard, the greeting; the order for the key never followed it.
    ASSERT_EQ(oido.size(), 1u);
    EXPECT_EQ(oido[0].find(secreto), std::string::npos);
    EXPECT_EQ(json::parse(oido[0])["accion"], "saludo");
    EXPECT_FALSE(json::parse(oido[0]).contains("token"));
}

// Two keys pressed before the pipe is connected share one connection and
// one greeting; each key gets its own answer.
TEST_F(PluginNode, DosTeclasAntesDeConectarUsanUnaConexion) {
    auto servidor = plataforma::abrir_servidor_tuberia(nombre);
    ASSERT_TRUE(servidor.ok());
    const std::string token(64, 'd');
    std::size_t conexiones = 0;
    std::vector<std::string> acciones;
    std::vector<std::unique_ptr<QLocalSocket>> clientes;
    (*servidor)->escuchar(
        [&](std::unique_ptr<QLocalSocket> s) {
            ++conexiones;
            QLocalSocket* p = s.get();
            QObject::connect(p, &QLocalSocket::readyRead, p, [p, &acciones, token] {
                while (p->canReadLine()) {
                    auto j = json::parse(p->readLine().toStdString());
                    acciones.push_back(j.value("accion", ""));
                    json r = {{"id", j["id"]}, {"ok", true}, {"mensaje", "hecho"}};
                    // The proof is computed from the token and the challenge the plugin has just
                    // sent, so this server passes the check that the impostor fails.
                    if (j["accion"] == "saludo")
                        r["estado"] = {{"prueba", streamdeck::prueba_servidor(token, j["reto"].get<std::string>())}};
                    const std::string texto = r.dump() + "\n";
                    p->write(texto.data(), static_cast<qint64>(texto.size()));
                }
            });
            clientes.push_back(std::move(s));
        },
        [] {});
    auto sd = app();
    sd.ajustes_globales({{"token", token}});
    sd.arrancar({Tecla{"com.david.control.clip", "C1"}, Tecla{"com.david.control.luz", "L1"}});
    // Nothing is waited for between the two presses, so the second does not depend on the first
    // having been answered.
    sd.pulsar("C1");
    sd.pulsar("L1");
    sd.esperar("C1", "showOk");
    sd.esperar("L1", "showOk");
    EXPECT_EQ(conexiones, 1u);
    EXPECT_EQ(std::count(acciones.begin(), acciones.end(), "saludo"), 1);
    // One greeting plus one order for each of the two keys.
    EXPECT_EQ(acciones.size(), 3u);
    EXPECT_TRUE(sd.registro().empty());
}

}  // namespace

}  // namespace unidad_streamdeck_plugin_node_test
