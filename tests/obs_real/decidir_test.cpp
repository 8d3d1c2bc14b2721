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
    const auto contexto = prueba::correr(chat::contexto_obs(estado), std::chrono::seconds(10));
    EXPECT_NE(std::find(contexto.escenas.begin(), contexto.escenas.end(), "Escena"), contexto.escenas.end());
    EXPECT_NE(std::find(contexto.escenas.begin(), contexto.escenas.end(), "Charla Nocturna"), contexto.escenas.end());
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());

    // The decider cannot place this message; the scene OBS has is found in it.
    auto r = decidir("vamos con la charla nocturna");
    EXPECT_EQ(r["tipo"], "plan");
    EXPECT_EQ(r["accion"], "obs.cambiar_escena");
    EXPECT_EQ(r["argumentos"]["escena"], "Charla Nocturna");
    EXPECT_EQ(r["razon"], "Pongo «Charla Nocturna» al aire.");

    // The decider's guess that OBS does not have gives way to OBS's own scene.
    r = decidir("ponme la escena de pausa");
    EXPECT_EQ(r["accion"], "obs.cambiar_escena");
    EXPECT_EQ(r["argumentos"]["escena"], "Escena");
    EXPECT_EQ(r["razon"], "Pongo al aire «BRB».");

    // Deleting names OBS's scene, lower case and all.
    r = decidir("borra la escena charla nocturna");
    EXPECT_EQ(r["accion"], "obs.borrar_escena");
    EXPECT_EQ(r["argumentos"]["escena"], "Charla Nocturna");
    EXPECT_EQ(r["confirmacion"], "clic");

    // Nothing changed in OBS: a decision only proposes.
    EXPECT_EQ(d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""), "Escena");
    EXPECT_EQ(decisor::leer_eventos(dir / "david" / "respaldos").size(), 3u);
}
