// Replay-buffer clips on the in-memory OBS: the new file found by comparing
// OBS's last replay before and after the save, the receipt when none shows,
// the file looked at on the disk when OBS is on this machine,
// and the refusals of a buffer that is off or disabled.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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

// The process clock of the disk check: each of its pauses is one step of
// OBS writing the file, taken before the pause ends; time itself is a fake's.
class RelojDelDisco final : public plataforma::Reloj {
public:
    explicit RelojDelDisco(std::function<void(int)> paso) : paso_(std::move(paso)) {}
    int pausas = 0;
    std::int64_t unix_ms() const override { return base_.unix_ms(); }
    std::chrono::steady_clock::time_point monotono() const override { return base_.monotono(); }
    void dormir(std::chrono::milliseconds cuanto) override { base_.dormir(cuanto); }
    QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) override {
        paso_(++pausas);
        co_await base_.esperar(cuanto);
    }
    std::unique_ptr<plataforma::Alarma> alarma(std::chrono::steady_clock::time_point cuando,
                                               std::function<void()> aviso) override {
        return base_.alarma(cuando, std::move(aviso));
    }

private:
    plataforma::RelojFalso base_;
    std::function<void(int)> paso_;
};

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
    // This OBS cannot be told to be on this machine: the file is OBS's word,
    // not looked at on a disk, so never verified.
    const std::string ajeno = ", en el equipo de OBS";
    const std::vector<Caso> casos = {
        {"sin clip previo, el primero que aparece", {"", "/v/a.mkv"}, {}, "guardado en /v/a.mkv" + ajeno, false, 0},
        {"vacío cuenta como ninguno", {"", "", "", "/v/b.mkv"}, {}, "guardado en /v/b.mkv" + ajeno, false, 2},
        {"uno distinto del previo", {"/v/a.mkv", "/v/a.mkv", "/v/a.mkv2"}, {}, "guardado en /v/a.mkv2" + ajeno, false, 1},
        // OBS's event names the file before its last replay does.
        {"el aviso de OBS", {"/v/a.mkv"}, "/v/c.mkv", "guardado en /v/c.mkv" + ajeno, false, 0},
        {"un aviso sin ruta no cuenta", {"/v/a.mkv", "/v/a.mkv", "/v/d.mkv"}, "", "guardado en /v/d.mkv" + ajeno, false, 1},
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
// give up at, names the file that word names, and, OBS being on this
// machine, looks at it on the disk until OBS is done writing it. All judged
// by the test's clock, which is the process's too.
TEST(Clips, ElAvisoTardioDeObsNombraElClipYElDiscoLoConfirma) {
    using namespace std::chrono_literals;
    using prueba::Respuesta;
    namespace fs = std::filesystem;
    prueba::asegurar_aplicacion();
    const fs::path carpeta = fs::temp_directory_path() / ("clips-" + std::to_string(::getpid()));
    fs::create_directories(carpeta);
    constexpr int rondas = obs::clips::ESPERA_CLIP / obs::clips::PAUSA_CLIP;
    enum class Archivo { Tarde, Nunca, Vacio };
    struct Caso {
        const char* nombre;
        Archivo archivo;
        std::string despues;  // after the path
        bool verificado;
        int pausas;  // the disk's
    };
    const std::vector<Caso> casos = {
        // Written one pause after OBS's word, still growing at the next.
        {"tarde", Archivo::Tarde, "", true, 3},
        {"nunca", Archivo::Nunca, ", pero ese archivo no está en el disco", false, rondas},
        {"vacío", Archivo::Vacio, ", pero ese archivo está vacío", false, rondas},
    };
    for (const auto& c : casos) {
        const fs::path ruta = carpeta / (std::string("Replay ") + c.nombre + ".mkv");
        fs::remove(ruta);
        // The file as the case has OBS write it: absent when OBS's word comes,
        // then written during the first pause and still growing in the second.
        RelojDelDisco disco([&](int pausa) {
            if (c.archivo == Archivo::Tarde && pausa <= 2) std::ofstream(ruta, std::ios::app) << "clip";
        });
        plataforma::RelojCambiado cambiado(disco);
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
        ASSERT_TRUE(canal->en_esta_maquina());
        auto tarea = guardar_clip(*canal, 5);
        // One look before the save; then each round waits for OBS's word and
        // looks at its last replay once.
        std::chrono::milliseconds pasado{0};
        for (int ronda = 1; pasado < 5400ms; ++ronda) {
            prueba::hasta([&] { return miradas == ronda && reloj->falta_para_alarma() == obs::clips::PAUSA_CLIP; });
            reloj->avanzar(obs::clips::PAUSA_CLIP);
            pasado += obs::clips::PAUSA_CLIP;
        }
        if (c.archivo == Archivo::Vacio) std::ofstream(ruta).close();
        EXPECT_EQ(disco.pausas, 0) << c.nombre << ": the disk is looked at only once OBS named the file";
        f.sesion()->evento("ReplayBufferSaved", {{"savedReplayPath", ruta.string()}});
        auto r = prueba::correr(std::move(tarea));
        ASSERT_TRUE(r.ok()) << c.nombre << ": " << texto(r);
        const std::string dicho = c.verificado ? "guardado en " : "OBS dijo que lo guardó en ";
        EXPECT_EQ(r->despues, dicho + ruta.string() + c.despues) << c.nombre;
        EXPECT_EQ(r->verificado, c.verificado) << c.nombre;
        EXPECT_EQ(disco.pausas, c.pausas) << c.nombre;
        fs::remove(ruta);
    }
    fs::remove(carpeta);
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
