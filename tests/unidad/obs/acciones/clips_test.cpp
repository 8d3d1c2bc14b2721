// Replay-buffer clips on the in-memory OBS: the new file found by comparing
// OBS's last replay before and after the save, the receipt when none shows,
// and the refusals of a buffer that is off or disabled.

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "obs/acciones/clips.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "plataforma/reloj.hpp"
#include "obs/acciones/salida.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_acciones_clips_test {

using namespace obs::acciones;
using obs::clips::activar_clips;
using obs::clips::guardar_clip;
using prueba::correr;
using prueba::ObsEnMemoria;

namespace {

std::string texto(const ResultadoRecibo& r) { return r.ok() ? "<recibo>" : r.error().mensaje; }

const std::string DESHABILITADA =
    "La repetición instantánea está deshabilitada en los ajustes de OBS («Habilitar búfer de repetición», en "
    "Ajustes → Salida). Puedo habilitarla yo en un plan: activo el búfer en tu perfil con 30 s, reinicio OBS (se "
    "reconecta solo; no se puede emitiendo ni grabando) y la enciendo. Si prefieres hacerlo tú, márcala ahí y desde "
    "entonces la enciendo yo.";

}  // namespace

TEST(Clips, GuardarBuscaElArchivoNuevo) {
    constexpr int rondas = obs::clips::ESPERA_CLIP / obs::clips::PAUSA_CLIP;
    struct Caso {
        const char* nombre;
        std::vector<std::string> rutas;  // OBS's last replay, read by read
        std::optional<std::string> evento;  // OBS's word that it saved, right after the save
        std::string despues;
        bool verificado;
        int pausas;
    };
    const std::vector<Caso> casos = {
        {"sin clip previo, el primero que aparece", {"", "/v/a.mkv"}, {}, "guardado en /v/a.mkv", true, 0},
        {"vacío cuenta como ninguno", {"", "", "", "/v/b.mkv"}, {}, "guardado en /v/b.mkv", true, 2},
        {"uno distinto del previo", {"/v/a.mkv", "/v/a.mkv", "/v/a.mkv2"}, {}, "guardado en /v/a.mkv2", true, 1},
        // OBS's event names the file before its last replay does.
        {"el aviso de OBS", {"/v/a.mkv"}, "/v/c.mkv", "guardado en /v/c.mkv", true, 0},
        {"un aviso sin ruta no cuenta", {"/v/a.mkv", "/v/a.mkv", "/v/d.mkv"}, "", "guardado en /v/d.mkv", true, 1},
        {"siempre el mismo", {"/v/a.mkv"}, {}, "OBS dijo que sí, pero no apareció ningún archivo", false, rondas},
        {"nunca ninguno", {}, {}, "OBS dijo que sí, pero no apareció ningún archivo", false, rondas},
    };
    for (const auto& c : casos) {
        ObsEnMemoria obs;
        obs.repeticion = true;
        obs.ultimos_clips = c.rutas;
        obs.rechazar = [&](const obs::Pedido& p) -> std::optional<std::string> {
            if (p.tipo == "SaveReplayBuffer" && c.evento)
                obs.eventos.emplace_back("ReplayBufferSaved", nlohmann::json{{"savedReplayPath", *c.evento}});
            return std::nullopt;
        };
        auto r = correr(guardar_clip(obs, 1700000000));
        ASSERT_TRUE(r.ok()) << c.nombre << ": " << texto(r);
        EXPECT_EQ(*r, (Recibo{"obs.guardar_clip", "Clip", "en el búfer", c.despues, c.verificado, "", true,
                              1700000000}))
            << c.nombre;
        EXPECT_EQ(obs.pausas, c.pausas) << c.nombre;
        // One look before the save, then one per round that OBS said nothing.
        const bool por_evento = c.evento && !c.evento->empty();
        EXPECT_EQ(obs.cuantos("GetLastReplayBufferReplay"), 1 + (por_evento ? 0 : std::min(c.pausas + 1, rondas)))
            << c.nombre;
        EXPECT_EQ(obs.cuantos("SaveReplayBuffer"), 1);
    }
}

// At load 36 OBS wrote the clip 5.4 s after the save: over a real link the
// receipt waits for OBS's own word that it saved, past the 4 s it used to
// give up at (judged by the test's clock), and names the file that word names.
TEST(Clips, ElAvisoTardioDeObsNombraElClip) {
    using namespace std::chrono_literals;
    using prueba::Respuesta;
    prueba::asegurar_aplicacion();
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    prueba::ObsFalso f;
    int miradas = 0;
    f.al_pedir("GetReplayBufferStatus", [](auto&, auto&) { return Respuesta::ok({{"outputActive", true}}); });
    f.al_pedir("SaveReplayBuffer", [](auto&, auto&) { return Respuesta::ok_sin_datos(); });
    f.al_pedir("GetLastReplayBufferReplay", [&](auto&, auto&) {
        ++miradas;
        return Respuesta::ok({{"savedReplayPath", "/clips/Replay anterior.mkv"}});
    });
    auto cliente = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt, reloj));
    ASSERT_TRUE(cliente) << cliente.error().mensaje;
    auto canal = obs::canal_de(*cliente);
    auto tarea = guardar_clip(*canal, 5);
    // One look before the save; then each round waits for OBS's word and
    // looks at its last replay once.
    std::chrono::milliseconds pasado{0};
    for (int ronda = 1; pasado < 5400ms; ++ronda) {
        prueba::hasta([&] { return miradas == ronda && reloj->falta_para_alarma() == obs::clips::PAUSA_CLIP; });
        reloj->avanzar(obs::clips::PAUSA_CLIP);
        pasado += obs::clips::PAUSA_CLIP;
    }
    f.sesion()->evento("ReplayBufferSaved", {{"savedReplayPath", "/clips/Replay 2026-12-15 21-40-02.mkv"}});
    auto r = prueba::correr(std::move(tarea));
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(r->despues, "guardado en /clips/Replay 2026-12-15 21-40-02.mkv");
    EXPECT_TRUE(r->verificado);
}

TEST(Clips, RechazosDelBufer) {
    ObsEnMemoria obs;
    EXPECT_EQ(texto(correr(guardar_clip(obs, 1))),
              "No puedo clipear eso: la repetición instantánea está apagada, así que OBS no guardó lo que acaba de "
              "pasar. Dime «activa los clips» y desde ese momento podré guardar los últimos segundos cada vez que me "
              "lo pidas");
    obs.repeticion.reset();
    EXPECT_EQ(texto(correr(guardar_clip(obs, 1))), DESHABILITADA);
    EXPECT_EQ(texto(correr(activar_clips(obs, 1))), DESHABILITADA);
    EXPECT_EQ(obs.cuantos("SaveReplayBuffer") + obs.cuantos("StartReplayBuffer"), 0);

    // Any other refusal of the status read passes through unchanged.
    obs.repeticion = true;
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetReplayBufferStatus") return "ocupado";
        return std::nullopt;
    };
    EXPECT_EQ(texto(correr(guardar_clip(obs, 1))), "OBS rechazó la petición (código 600): ocupado");
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "SaveReplayBuffer") return "sin disco";
        return std::nullopt;
    };
    EXPECT_EQ(texto(correr(guardar_clip(obs, 1))), "OBS rechazó la petición (código 600): sin disco");
}

TEST(Clips, Activar) {
    ObsEnMemoria obs;
    auto r = correr(activar_clips(obs, 7));
    ASSERT_TRUE(r.ok()) << texto(r);
    EXPECT_EQ(*r, (Recibo{"obs.activar_clips", "Repetición instantánea", "apagada", "encendida", true, "", true, 7}));
    EXPECT_EQ(texto(correr(activar_clips(obs, 8))),
              "La repetición instantánea ya está encendida: cuando pase algo, dime «clipea eso»");

    // The buffer starts only a moment after OBS answered the order: the
    // receipt waits for OBS to say so, then reads it back on.
    obs.repeticion = false;
    obs.salida_tarda = true;
    auto despacio = correr(activar_clips(obs, 8));
    ASSERT_TRUE(despacio.ok()) << texto(despacio);
    EXPECT_EQ(despacio->despues, "encendida");
    EXPECT_TRUE(despacio->verificado);
    EXPECT_EQ(obs.esperas, std::vector<std::chrono::milliseconds>(2, ESPERA_SALIDA));  // one wait per start
    obs.salida_tarda = false;

    // OBS accepts the start but the status never agrees.
    obs.repeticion = false;
    obs.rechazar = [&](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetReplayBufferStatus" && obs.cuantos("StartReplayBuffer") == 3) obs.repeticion = false;
        return std::nullopt;
    };
    auto tarde = correr(activar_clips(obs, 9));
    ASSERT_TRUE(tarde.ok()) << texto(tarde);
    EXPECT_EQ(tarde->despues, "apagada");
    EXPECT_FALSE(tarde->verificado);

    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "StartReplayBuffer") return "no";
        return std::nullopt;
    };
    EXPECT_EQ(texto(correr(activar_clips(obs, 10))),
              "OBS no dejó encender la repetición instantánea. Lo normal es que esté deshabilitada en sus ajustes: "
              "Ajustes → Salida → Búfer de repetición. No la activo yo porque es un ajuste tuyo. Detalle: OBS "
              "rechazó la petición (código 600): no");
}

}  // namespace unidad_obs_acciones_clips_test
