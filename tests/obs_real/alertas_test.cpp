// The alerts against the real OBS. Debian's OBS has no browser-source plugin,
// so the real obs-websocket refuses the vendor request that shows an alert:
// the test alert and the engine both tell the streamer so in Spanish, and an
// external widget (a browser source) is refused without anything created.
// What OBS would do with the plugin is checked on the fake server.

#include <gtest/gtest.h>

#include "lib/eventos.hpp"
#include "obs/alertas/capa.hpp"
#include "obs/mod/alertas.hpp"
#include "obs/mod/comandos.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace obs_real_alertas_test {

using Json = nlohmann::json;

namespace {

class AlertasReales : public prueba::ComandosObsReal {
protected:
    void registrar() override { obs::mod::registrar(tabla, estados); }
    void TearDown() override {
        lib::fijar_receptor_eventos({});
        ComandosObsReal::TearDown();
    }
    static std::string texto(const lib::Respuesta& r) { return r.ok() ? r->dump() : r.error().get<std::string>(); }
};

}  // namespace

TEST_F(AlertasReales, LaAlertaDePruebaDiceQueFaltaElComplemento) {
    auto r = llamar("alertas_probar", {{"tipo", "raid"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(texto(r), obs::alertas::SIN_OBS_BROWSER);
    // A kind that is none of the eight never reaches OBS.
    EXPECT_NE(texto(llamar("alertas_probar", {{"tipo", "huracan"}})).find("unknown variant `huracan`"), std::string::npos);
}

TEST_F(AlertasReales, ElMotorEnSuPropiaSesionYCadaAlertaNoMostradaConElMotivo) {
    std::vector<Json> eventos;
    lib::fijar_receptor_eventos([&](std::string nombre, Json carga) {
        if (nombre == "david://alerta") eventos.push_back(std::move(carga));
    });
    auto real = prueba::obs_real();
    prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string url, std::string clave) -> QCoro::Task<void> {
        auto a = co_await e->ultima_conexion->tomar();
        *a = obs::UltimaConexion{url, clave};
    }(estado, real.url, real.contrasena));
    auto alertas = estados.de<obs::mod::EstadoAlertas>();
    std::optional<obs::alertas::EmisorAlertas> emisor;
    alertas->lanzar_chat = [&](std::string, obs::alertas::EmisorAlertas e) { emisor.emplace(std::move(e)); };
    alertas->lanzar_seguidores = nullptr;

    auto r = llamar("alertas_encender", {{"canal", "#Ana_Real"}});
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(*r, "ana_real");
    ASSERT_TRUE(emisor);
    emisor->ofrecer({obs::alertas::TipoAlerta::Raid, "Equipo", "42 espectadores"});
    prueba::hasta([&] { return !eventos.empty(); }, std::chrono::seconds(60));
    EXPECT_EQ(eventos[0]["tipo"], "alerta");
    EXPECT_EQ(eventos[0]["mostrada"], false);
    EXPECT_EQ(eventos[0]["error"], obs::alertas::SIN_OBS_BROWSER);

    EXPECT_EQ(*llamar("alertas_apagar"), nullptr);
    prueba::hasta([&] { return eventos.back()["tipo"] == "apagado"; }, std::chrono::seconds(60));
    EXPECT_EQ(*llamar("alertas_estado"), nullptr);
}

TEST_F(AlertasReales, UnWidgetExternoSinFuenteDeNavegadorNoCreaNada) {
    const auto antes = d.exigir("GetInputList")["inputs"].size();
    auto r = llamar("alertas_conectar_externa", {{"url", "https://streamlabs.com/alert-box/v3/CODIGO"}});
    ASSERT_FALSE(r.ok());
    EXPECT_NE(texto(r).find("OBS rechazó la petición"), std::string::npos) << texto(r);
    EXPECT_EQ(texto(r).find("CODIGO"), std::string::npos) << "the widget's code never shows";
    EXPECT_EQ(d.exigir("GetInputList")["inputs"].size(), antes);
}

}  // namespace obs_real_alertas_test
