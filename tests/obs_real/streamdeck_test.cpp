// Stream Deck keys pressed in the fake Stream Deck application, run by the
// plugin's own script under Node, over the real channel: the actions land in
// the real OBS and on the fake light.

#include <gtest/gtest.h>
#include <unistd.h>

#include "fakes/estudio/luz_falsa.hpp"
#include "fakes/streamdeck/app_falsa.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/deck/comandos.hpp"
#include "obs/deck/deck.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/servidor_tuberia.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "streamdeck/plugin.hpp"

namespace obs_real_streamdeck_test {

namespace {

using nlohmann::json;
using Tecla = prueba::AppStreamDeckFalsa::Tecla;

class StreamDeckReal : public prueba::ComandosObsReal {
protected:
    std::shared_ptr<obs::deck::EstadoDeck> deck;
    std::string nombre = "david-streamdeck-real-" + std::to_string(::getpid());
    std::unique_ptr<prueba::LuzFalsa> luz_;  // made once the application exists

    void registrar() override {
        obs::deck::registrar(tabla, estados);
        deck = estados.de<obs::deck::EstadoDeck>();
        deck->nombre_tuberia = nombre;
        luz_ = std::make_unique<prueba::LuzFalsa>();
        const std::string url = luz_->url();
        deck->luz = {[url](std::string) { return estudio::elgato::leer_en(url); },
                     [url](std::string, estudio::elgato::Luz l) { return estudio::elgato::poner_en(url, l); }};
    }
    void TearDown() override {
        prueba::correr(deck->ranura.apagar());
        prueba::vaciar_eventos();
        d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
        ComandosObsReal::TearDown();
    }
    std::size_t lineas() {
        return obs::acciones::historial::leer(obs::respaldo::carpeta_respaldos().valor()).size();
    }
};

TEST_F(StreamDeckReal, LasTeclasLleganAObsYALaLuz) {
    ASSERT_TRUE(d.crear_escena("Deck prueba").ok());
    ASSERT_TRUE(llamar("streamdeck_guardar_luz", {{"direccion", "192.168.1.50"}}).ok());
    ASSERT_TRUE(llamar("streamdeck_encender").ok());
    const std::string token = (*llamar("streamdeck_ver_token"))["token"];
    const auto carpeta = dir / "com.david.control.sdPlugin";
    ASSERT_TRUE(streamdeck::instalar_plugin_en(carpeta).ok());
    prueba::AppStreamDeckFalsa sd(carpeta, {{"DAVID_STREAMDECK_TUBERIA", plataforma::ruta_servidor_tuberia(nombre).valor()}});
    sd.ajustes_globales({{"token", token}});
    sd.arrancar({Tecla{"com.david.control.escena", "E1", {{"escena", "Deck prueba"}}},
                 Tecla{"com.david.control.luz", "L1"}, Tecla{"com.david.control.micro", "M1"}});

    const std::size_t antes = lineas();
    sd.pulsar("E1");
    sd.esperar("E1", "showOk");
    EXPECT_EQ(d.exigir("GetCurrentProgramScene")["currentProgramSceneName"], "Deck prueba");
    EXPECT_EQ(lineas(), antes + 1);

    auto& luz = *luz_;
    luz.luces[0].on = 1;
    luz.luces[0].brightness = 30;
    sd.pulsar("L1");
    sd.esperar("L1", "showOk");
    EXPECT_EQ(luz.luces[0].on, 0);
    EXPECT_EQ(luz.luces[0].brightness, 30);

    // The test OBS may have no microphone: then the key says so and changes nothing.
    bool hay_micro = false;
    for (const auto& e : d.exigir("GetInputList")["inputs"]) {
        const std::string tipo = e.value("inputKind", "");
        hay_micro = hay_micro || (tipo.size() >= 13 && tipo.compare(tipo.size() - 13, 13, "input_capture") == 0);
    }
    sd.pulsar("M1");
    if (hay_micro) {
        sd.esperar("M1", "setState");
        sd.pulsar("M1");  // back as it was
        sd.esperar("M1", "setState", 2);
    } else {
        sd.esperar("M1", "showAlert");
        EXPECT_NE(sd.linea_registro(1).find("No encuentro ningún micro"), std::string::npos);
    }
    ASSERT_GE(deck->ultimas.size(), 3u);
    EXPECT_EQ(deck->ultimas[0].mensaje, "Escena al aire: Deck prueba");
}

}  // namespace

}  // namespace obs_real_streamdeck_test
