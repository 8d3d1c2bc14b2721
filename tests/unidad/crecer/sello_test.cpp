// The on-stream badge on the fake OBS: a browser source in the scene on air
// under a free name, the page in the streamer's language and shape; refusals
// before anything reaches OBS.

#include "crecer/sello.hpp"

#include "crecer/comandos.hpp"

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "lib/despacho.hpp"
#include "lib/url_base_api.hpp"
#include "obs/cliente.hpp"
#include "obs/error.hpp"
#include "soporte/tarea.hpp"

namespace unidad_crecer_sello_test {

namespace {

using Json = nlohmann::json;

class SelloEnObs : public ::testing::Test {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> estado;

    void SetUp() override {
        prueba::asegurar_aplicacion();
        crecer::registrar_sello(tabla, estados);
        estado = estados.de<obs::EstadoObs>();
    }

    lib::Respuesta llamar(Json args) {
        const auto* c = tabla.buscar("david_sello_anadir");
        EXPECT_NE(c, nullptr);
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{"david_sello_anadir", args});
        if (!leidos.ok()) return lib::rechazo(leidos.error());
        return prueba::correr(c->asincrono(lib::Llamada{"david_sello_anadir", *leidos, &estados}));
    }

    void conectar(prueba::ObsFalso& f) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }
};

TEST_F(SelloEnObs, SinObsOConFormatoRaroNoHaceNada) {
    auto r = llamar(Json::object());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), std::string(obs::textos::NO_CONECTADO));

    prueba::ObsFalso f;
    conectar(f);
    const auto antes = f.pedidos().size();
    for (const char* malo : {"Horizontal", "", "cuadrado"}) {
        auto m = llamar({{"formato", malo}});
        ASSERT_FALSE(m.ok()) << malo;
        EXPECT_EQ(m.error(), std::string(crecer::kFormatoRaro));
    }
    EXPECT_EQ(f.pedidos().size(), antes);
}

TEST_F(SelloEnObs, FuenteDeNavegadorEnLaEscenaEnVivoConNombreLibre) {
    prueba::ObsFalso f;
    f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"},
                                 {"currentPreviewSceneName", nullptr},
                                 {"scenes", Json::array({{{"sceneName", "Juego"}, {"sceneIndex", 0}}})}});
    f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Sello de david"}, {"inputKind", "browser_source"}}})}});
    f.responder("CreateInput", {{"inputUuid", "u"}, {"sceneItemId", 3}});
    conectar(f);
    auto r = llamar({{"formato", "vertical"}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Puse el sello de david en la escena «Juego» como «Sello de david (david)».");
    const prueba::Pedido* creada = nullptr;
    for (const auto& p : f.pedidos())
        if (p.tipo == "CreateInput") creada = &p;
    ASSERT_NE(creada, nullptr);
    const Json& d = *creada->datos;
    EXPECT_EQ(d["sceneName"], "Juego");
    EXPECT_EQ(d["inputName"], "Sello de david (david)");
    EXPECT_EQ(d["inputKind"], "browser_source");
    EXPECT_EQ(d["inputSettings"]["url"], std::string(*lib::url_base_api()) + "/sello?formato=vertical&lang=es");
    EXPECT_EQ(d["inputSettings"]["width"], 240);
}

TEST(SelloDireccion, FormaYIdioma) {
    auto h = crecer::formato_sello(std::nullopt);
    ASSERT_TRUE(h);
    EXPECT_EQ(crecer::direccion_sello("https://api.example/", *h, true), "https://api.example/sello?formato=horizontal&lang=en");
}

}  // namespace

}  // namespace unidad_crecer_sello_test
