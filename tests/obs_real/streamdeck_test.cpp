// Stream Deck keys pressed in the fake Stream Deck application, run by the
// plugin's own script under Node, over the real channel: the actions land in
// the real OBS and on the fake light.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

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

    // What the plugin told the application, for a key that answered with an alert.
    const auto registro = [&sd] {
        std::string texto;
        for (const auto& l : sd.registro()) texto += l + "\n";
        return texto;
    };

    const std::size_t antes = lineas();
    sd.pulsar("E1");
    ASSERT_EQ(sd.respuesta("E1"), "showOk") << registro();
    EXPECT_EQ(d.exigir("GetCurrentProgramScene")["currentProgramSceneName"], "Deck prueba");
    EXPECT_EQ(lineas(), antes + 1);

    auto& luz = *luz_;
    luz.luces[0].on = 1;
    luz.luces[0].brightness = 30;
    sd.pulsar("L1");
    ASSERT_EQ(sd.respuesta("L1"), "showOk") << registro();
    EXPECT_EQ(luz.luces[0].on, 0);
    EXPECT_EQ(luz.luces[0].brightness, 30);

    // The microphone key. With no capture input in OBS it says so and changes
    // nothing; the test then gives OBS one of its own (taken away, and waited
    // for until OBS no longer lists it, when the test ends).
    const auto microfono = [&]() -> std::optional<std::string> {
        // Held in a variable: a range-for over a member of the answer itself
        // would walk a temporary already gone.
        const json entradas = d.exigir("GetInputList");
        for (const auto& e : entradas.value("inputs", json::array()))
            if (e.value("inputKind", "").ends_with("input_capture")) return e.value("inputName", "");
        return std::nullopt;
    };
    std::size_t pulsaciones = 0;
    std::optional<std::string> micro = microfono();
    if (!micro) {
        sd.pulsar("M1");
        ASSERT_EQ(sd.respuesta("M1", ++pulsaciones), "showAlert");
        EXPECT_NE(sd.linea_registro(1).find("No encuentro ningún micro"), std::string::npos);
        EXPECT_EQ(sd.cuantos("M1", "setState"), 0u);
        const json tipos = d.exigir("GetInputKindList");
        std::string tipo;
        for (const auto& k : tipos.value("inputKinds", json::array()))
            if (k.get<std::string>().ends_with("input_capture")) tipo = k;
        ASSERT_FALSE(tipo.empty()) << "este OBS no tiene ninguna fuente de captura de audio";
        ASSERT_TRUE(d.crear_entrada("Deck prueba", "Micro de prueba", tipo).ok());
        micro = microfono();
        ASSERT_EQ(micro, "Micro de prueba");
    }
    // Two presses: muted, then back as it was; the key's state and OBS agree.
    const json con_micro = {{"inputName", *micro}};
    const bool al_empezar = d.exigir("GetInputMute", con_micro).value("inputMuted", false);
    std::size_t estados = 0;
    for (const bool silenciado : {!al_empezar, al_empezar}) {
        sd.pulsar("M1");
        ASSERT_EQ(sd.respuesta("M1", ++pulsaciones), "showOk") << registro();
        sd.esperar("M1", "setState", ++estados);
        EXPECT_EQ(sd.estado("M1"), silenciado ? 1 : 0);
        EXPECT_EQ(d.exigir("GetInputMute", con_micro).value("inputMuted", !silenciado), silenciado);
    }
    ASSERT_GE(deck->ultimas.size(), 3u);
    EXPECT_EQ(deck->ultimas[0].mensaje, "Escena al aire: Deck prueba");
}

}  // namespace

}  // namespace obs_real_streamdeck_test
