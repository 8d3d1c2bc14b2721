// A decision against the real OBS through david_decidir: the names come from
// OBS, so what the streamer says in lower case, without accents, becomes the
// scene as OBS spells it. OBS does not change.

#include <QCoroTask>
#include <gtest/gtest.h>

#include <algorithm>

#include "chat/comandos.hpp"
#include "chat/decidir.hpp"
#include "decisor/bitacora.hpp"
#include "lib/despacho.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_decidir_test {

using Json = nlohmann::json;

namespace {

class DecidirReal : public prueba::ComandosObsReal {
protected:
    void registrar() override {
        fijar_entorno("DAVID_TELEMETRIA", std::nullopt);
        chat::registrar(tabla, estados);
    }

    Json decidir(const std::string& mensaje) {
        auto r = llamar("david_decidir", {{"mensaje", mensaje}});
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : Json::object();
    }
};

}  // namespace

TEST_F(DecidirReal, LosNombresSonLosDeOBS) {
    ASSERT_TRUE(d.crear_escena("Charla Nocturna").ok());
    const auto contexto = prueba::correr(chat::contexto_obs(estado), std::chrono::seconds(60));
    EXPECT_NE(std::find(contexto.escenas.begin(), contexto.escenas.end(), "Escena"), contexto.escenas.end());
    EXPECT_NE(std::find(contexto.escenas.begin(), contexto.escenas.end(), "Charla Nocturna"), contexto.escenas.end());
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());

    // The decider cannot place this message; the scene OBS has is found in it.
    auto r = decidir("vamos con la charla nocturna");
    EXPECT_EQ(r["tipo"], "plan");
    EXPECT_EQ(r["accion"], "obs.cambiar_escena");
    EXPECT_EQ(r["argumentos"]["escena"], "Charla Nocturna");
    EXPECT_EQ(r["razon"], "Pongo «Charla Nocturna» al aire.");

    // "escena" is the word for what is asked, not OBS's scene "Escena": with
    // no pause scene in OBS the decider's guess is refused as one OBS lacks,
    // never another scene on air, nor a card whose button would fail.
    r = decidir("ponme la escena de pausa");
    EXPECT_EQ(r["tipo"], "negativa");
    EXPECT_EQ(r["mensaje"], "En OBS no hay ninguna escena que se llame «BRB».");

    // Deleting names OBS's scene, lower case and all.
    r = decidir("borra la escena charla nocturna");
    EXPECT_EQ(r["accion"], "obs.borrar_escena");
    EXPECT_EQ(r["argumentos"]["escena"], "Charla Nocturna");
    EXPECT_EQ(r["confirmacion"], "clic");

    // Nothing changed in OBS: a decision only proposes.
    EXPECT_EQ(d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""), "Escena");
    EXPECT_EQ(decisor::leer_eventos(dir / "david" / "respaldos").size(), 3u);
}

// A streamer's own Spanish names: the English aliases give way to them, a
// message about a source never puts a scene on air (it hides or shows that
// source where the message says), and a slip in a name is answered with
// OBS's spelling.
TEST_F(DecidirReal, LosNombresDelStreamer) {
    ASSERT_TRUE(d.crear_escena("Juego").ok());
    ASSERT_TRUE(d.crear_escena("Pausa").ok());
    ASSERT_TRUE(d.crear_color("Juego", "Cámara", 0xff203040u, 32, 18).ok());
    ASSERT_TRUE(d.crear_color("Juego", "Logo", 0xff405060u, 16, 9).ok());
    ASSERT_TRUE(d.crear_color("Juego", "Game Capture", 0xff607080u, 32, 18).ok());

    auto r = decidir("pon la escena de juego");
    EXPECT_EQ(r["accion"], "obs.cambiar_escena") << r;
    EXPECT_EQ(r["argumentos"]["escena"], "Juego");
    // The scene the message names is the one the action uses.
    r = decidir("quita la cámara de la escena juego");
    EXPECT_EQ(r["accion"], "obs.ver_fuente") << r;
    EXPECT_EQ(r["argumentos"]["fuente"], "Cámara");
    EXPECT_EQ(r["argumentos"]["escena"], "Juego");
    // A source OBS has, as the streamer writes it, never a scene put on air.
    r = decidir("oculta el logo en pausa");
    EXPECT_EQ(r["accion"], "obs.ver_fuente") << r;
    EXPECT_EQ(r["argumentos"], (Json{{"escena", "Pausa"}, {"fuente", "Logo"}, {"visible", false}}));
    r = decidir("borra la fuente camra");
    EXPECT_EQ(r["tipo"], "negativa") << r;
    EXPECT_EQ(r["mensaje"], "En OBS no hay ninguna fuente que se llame «camra».");
    EXPECT_EQ(r["enCambio"][0]["titulo"], "¿Querías decir «Cámara»?");
    EXPECT_EQ(r["enCambio"][0]["argumentos"], (Json{{"fuente", "Cámara"}}));
    EXPECT_EQ(d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""), "Escena");
}

}  // namespace obs_real_decidir_test
