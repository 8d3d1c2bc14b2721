// The five-scene set-up mounted and taken away again a few hundred times
// against the real OBS, with the montage's scenes left on program, on preview
// (studio mode) or on neither in turn, as a streamer's undo finds them. OBS
// must come out of it alive and holding none of it. DAVID_LARGO_VUELTAS sets
// the number of rounds (300).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/datos_aislados.hpp"
#include "soporte/montaje_colores.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

using namespace obs::montaje;
using Json = nlohmann::json;

namespace {

prueba::DatosAislados datos_aislados;

class MontajeCiclos : public unidad::CarpetaTemporal {};

TEST_F(MontajeCiclos, OBSSobreviveCientosDeMontajesYDeshechos) {
    prueba::asegurar_aplicacion();
    const char* pedidas = std::getenv("DAVID_LARGO_VUELTAS");
    const int vueltas = pedidas ? std::max(1, std::atoi(pedidas)) : 300;
    const auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(30));
    ASSERT_TRUE(d.conectar(real).ok());
    const std::string inicial = d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
    ASSERT_FALSE(inicial.empty());

    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    obs::ClienteObs cliente = std::move(c).valor();
    auto canal = obs::canal_de(cliente);
    const PlanMontaje plan = prueba::cinco_escenas_de_color("LC");

    for (int i = 0; i < vueltas; ++i) {
        SCOPED_TRACE("vuelta " + std::to_string(i));
        auto m = prueba::correr(montar(*canal, dir / "montajes", plan, static_cast<std::uint64_t>(i + 1)),
                                std::chrono::minutes(1));
        ASSERT_TRUE(m.ok()) << m.error().mensaje;
        ASSERT_EQ(m->escenasCreadas.size(), 5u);
        // Where the undo finds the montage's scenes.
        const bool estudio = i % 4 >= 2;
        d.exigir("SetStudioModeEnabled", {{"studioModeEnabled", estudio}});
        if (estudio) {
            ASSERT_TRUE(d.esperar("GetStudioModeEnabled", nullptr, [](const Json& r) {
                             return r.value("studioModeEnabled", false);
                         }).ok());
            d.exigir("SetCurrentPreviewScene", {{"sceneName", m->escenasCreadas[i % 2 == 0 ? 2 : 1]}});
        }
        if (i % 4 != 0) d.exigir("SetCurrentProgramScene", {{"sceneName", m->escenasCreadas[1]}});

        const Quitado q = prueba::correr(quitar_montaje(*canal, *m), std::chrono::minutes(1));
        EXPECT_TRUE(q.fallidas.empty()) << q.fallidas.front();
        auto vivo = d.pedir("GetVersion");
        ASSERT_TRUE(vivo.ok() && vivo->ok) << "OBS dejó de contestar";
        if (testing::Test::HasFailure()) break;
    }

    d.exigir("SetStudioModeEnabled", {{"studioModeEnabled", false}});
    d.exigir("SetCurrentProgramScene", {{"sceneName", inicial}});
    // Nothing of any round is left.
    const Json escenas = d.exigir("GetSceneList");
    for (const auto& e : escenas.value("scenes", Json::array()))
        EXPECT_FALSE(e.value("sceneName", "").starts_with("LC ")) << e.dump();
    const Json entradas = d.exigir("GetInputList");
    for (const auto& e : entradas.value("inputs", Json::array()))
        EXPECT_FALSE(e.value("inputName", "").starts_with("LC ")) << e.dump();
}

}  // namespace
