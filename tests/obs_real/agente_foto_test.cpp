// The agent's picture of the harness's OBS: a fader at the bottom reads as
// silence, muted and filtered inputs show so, and the stream key OBS holds
// never appears.

#include <gtest/gtest.h>

#include "agente/obs_puerta/foto.hpp"
#include "obs/estado.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace obs_real_agente_foto_test {

namespace {

class FotoObsReal : public prueba::ComandosObsReal {
protected:
    void registrar() override { estados.instalar<obs::EstadoObs>(); }

    std::string foto() {
        auto acceso = estado->conexion->intentar();
        EXPECT_TRUE(acceso && (**acceso).has_value());
        if (!acceso || !(**acceso)) return {};
        return prueba::correr(agente::obs_puerta::foto_obs(***acceso), std::chrono::seconds(60));
    }
};

TEST_F(FotoObsReal, SilencioFiltrosYSinClaveDeEmision) {
    const std::string clave = "live_canario_foto_8f3a2c91d7";
    const auto real = prueba::obs_real();
    ASSERT_TRUE(d.emitir_a(real.rtmp, clave).ok());
    ASSERT_TRUE(d.crear_escena("FO Escena").ok());
    ASSERT_TRUE(d.crear_entrada("FO Escena", "FO Micro", "pulse_input_capture", {{"device_id", "default"}}).ok());
    d.exigir("SetInputVolume", {{"inputName", "FO Micro"}, {"inputVolumeMul", 0.0}});
    d.exigir("SetInputMute", {{"inputName", "FO Micro"}, {"inputMuted", true}});
    d.exigir("CreateSourceFilter", {{"sourceName", "FO Micro"}, {"filterName", "FO Ganancia"}, {"filterKind", "gain_filter"},
                                    {"filterSettings", {{"db", 3.0}}}});
    d.exigir("SetSourceFilterEnabled", {{"sourceName", "FO Micro"}, {"filterName", "FO Ganancia"}, {"filterEnabled", false}});
    ASSERT_TRUE(d.crear_color("FO Escena", "FO Color").ok());

    const auto t = foto();
    EXPECT_EQ(t.rfind("OBS 5.", 0), 0u) << t;
    EXPECT_NE(t.find(" · sin emitir · lienzo "), std::string::npos) << t;
    EXPECT_NE(t.find("- «FO Escena»: FO Color, FO Micro\n"), std::string::npos) << t;
    EXPECT_NE(t.find("- «FO Micro» [pulse_input_capture] en silencio (-∞ dB) SILENCIADA · filtros: FO Ganancia (apagado)\n"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("- «FO Color» [color_source"), std::string::npos) << t;
    // Only this test's input: other tests may add theirs to the same OBS meanwhile.
    const auto linea = t.find("- «FO Micro» ");
    ASSERT_NE(linea, std::string::npos) << t;
    EXPECT_EQ(t.substr(linea, t.find('\n', linea) - linea).find("0,0 dB"), std::string::npos) << t;
    EXPECT_EQ(t.find(clave), std::string::npos);
    EXPECT_EQ(t.find("canario"), std::string::npos);

    // A fader part way down shows its level.
    d.exigir("SetInputVolume", {{"inputName", "FO Micro"}, {"inputVolumeDb", -6.0}});
    EXPECT_NE(foto().find("- «FO Micro» [pulse_input_capture] -6,0 dB SILENCIADA"), std::string::npos);
}

}  // namespace

}  // namespace obs_real_agente_foto_test
