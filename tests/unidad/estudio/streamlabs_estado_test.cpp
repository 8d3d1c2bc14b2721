// Whether Streamlabs Desktop is open, as the Dispositivos tab asks it: the
// fake on the pipe's stand-in answers open; with nothing listening, closed,
// and nothing else is said.

#include <gtest/gtest.h>

#include "fakes/estudio/streamlabs_falso.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "llamar.hpp"

namespace unidad_estudio_streamlabs_estado_test {

namespace {

class StreamlabsEstado : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
    }
};

TEST_F(StreamlabsEstado, AbiertoSoloSiLaTuberiaContesta) {
    unidad::ComandosEstudio c;
    EXPECT_EQ(c.texto(c.llamar("streamlabs_estado")), R"({"abierto":false})");
    {
        prueba::StreamlabsFalso streamlabs;
        EXPECT_EQ(c.texto(c.llamar("streamlabs_estado")), R"({"abierto":true})");
        EXPECT_TRUE(streamlabs.pedidos().empty()) << "nothing is asked of it";
    }
}

}  // namespace

}  // namespace unidad_estudio_streamlabs_estado_test
