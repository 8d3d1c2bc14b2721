// The autoclip against the real OBS while it streams to the loopback ingest:
// a tone played into an input makes a loud moment and the watcher saves a
// real clip from the replay buffer; and the switch on the real OBS, which is
// killed and started again while the watcher runs: the watcher says so,
// reconnects and goes on, still the only one.

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "obs/mod/autoclip.hpp"
#include "obs/mod/comandos.hpp"
#include "obs/peticion.hpp"
#include "obs/vigia/vigilar.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/rutas.hpp"

namespace obs_real_autoclip_test {

using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

std::string carpeta_harness() {
    const char* otro = std::getenv("DAVID_OBS_PRUEBA");
    return otro && *otro ? otro : prueba::ruta_obs_prueba();
}

bool harness(const char* accion) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start("bash", {QString::fromStdString(std::string(prueba::ruta_datos()) + "/../harness/obs.sh"), accion,
                     QString::fromStdString(carpeta_harness())});
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Two seconds of silence, then one of a loud 440 Hz tone (48 kHz, mono, 16 bits).
void escribir_tono(const std::filesystem::path& ruta) {
    const std::uint32_t hz = 48000, n = hz * 3;
    std::ofstream f(ruta, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(hz);
    u32(hz * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(n * 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double s = i < hz * 2 ? 0.0 : 0.8 * std::sin(2 * M_PI * 440.0 * i / hz);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767)));
    }
}

class AutoclipReal : public prueba::ComandosObsReal {
protected:
    void registrar() override { obs::mod::registrar(tabla, estados); }
    void TearDown() override {
        lib::fijar_receptor_eventos({});
        ComandosObsReal::TearDown();
    }
    void recordar() {
        auto real = prueba::obs_real();
        prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string url, std::string clave) -> QCoro::Task<void> {
            auto a = co_await e->ultima_conexion->tomar();
            *a = obs::UltimaConexion{url, clave};
        }(estado, real.url, real.contrasena));
    }
    std::vector<Json> eventos, fines;
    void escuchar() {
        lib::fijar_receptor_eventos([this](std::string nombre, Json carga) {
            if (nombre == "david://autoclip") eventos.push_back(std::move(carga));
            if (nombre == "david://autoclip-fin") fines.push_back(std::move(carga));
        });
    }
    // Removes an input and waits until OBS no longer lists it: OBS lets an
    // input go a moment after the answer, and the next test's snapshot must
    // not see it.
    void quitar_entrada(const std::string& nombre) {
        (void)d.pedir("RemoveInput", {{"inputName", nombre}});
        EXPECT_TRUE(d.esperar("GetInputList", nullptr, [&](const Json& j) {
                         for (const auto& e : j.value("inputs", Json::array()))
                             if (e.value("inputName", "") == nombre) return false;
                         return true;
                     }).ok())
            << nombre;
    }
    std::size_t cuantos(const std::string& tipo) const {
        std::size_t n = 0;
        for (const auto& e : eventos) n += e.at("tipo") == tipo;
        return n;
    }
};

}  // namespace

TEST_F(AutoclipReal, UnTonoEnDirectoGuardaUnClipDeVerdad) {
    escuchar();
    const auto real = prueba::obs_real();
    const auto wav = dir / "tono.wav";
    escribir_tono(wav);
    ASSERT_TRUE(d.crear_entrada("Escena", "Tono", "ffmpeg_source",
                                {{"local_file", wav.string()}, {"is_local_file", true}, {"looping", true}})
                    .ok());
    // A keyframe every second (the harness's profile has one every 25 s): an
    // output that joins a running encoder starts at its next keyframe, so the
    // stream and the buffer both have frames within a second.
    struct Volver {
        prueba::ObsDirecto& d;
        std::vector<std::pair<std::string, Json>> valores;
        ~Volver() {
            for (const auto& [nombre, valor] : valores)
                (void)d.pedir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", nombre},
                                                      {"parameterValue", valor.is_string() ? valor : Json("")}});
        }
    } volver{d, {}};
    for (const auto& [nombre, valor] : {std::pair<std::string, std::string>{"UseAdvanced", "true"}, {"x264Settings", "keyint=10"}}) {
        const Json previo = d.exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", nombre}});
        volver.valores.emplace_back(nombre, previo.value("parameterValue", Json("")));
        d.exigir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", nombre}, {"parameterValue", valor}});
    }
    ASSERT_TRUE(d.emitir_a(real.rtmp, "autoclip").ok());
    ASSERT_TRUE(d.empezar_emision().ok());
    (void)d.pedir("StartReplayBuffer");
    ASSERT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return j.value("outputActive", false); }).ok());
    // A few seconds of frames in the buffer, so that the first moment has something to save.
    std::this_thread::sleep_for(3s);

    // The watcher's own session, as the switch opens it.
    auto abierta = prueba::correr(obs::cliente::abrir(real.url), 60s);
    ASSERT_TRUE(abierta.ok());
    auto conexion = std::make_shared<std::optional<obs::ClienteObs>>(std::move(abierta).valor());
    auto id = prueba::correr(obs::protocolo::identificarse(obs::mod::SUSCRIPCION_AUTOCLIP, **conexion, real.contrasena), 60s);
    ASSERT_TRUE(id.ok()) << id.error().mensaje;

    obs::vigia::Publicador pub;
    pub.carpeta_historial = [this]() -> std::optional<std::filesystem::path> { return dir; };
    obs::vigia::Vigia v("Tono", obs::vigia::AjustesVigia::de(obs::vigia::Sensibilidad::Normal), {}, true,
                        obs::vigia::puerto_de(conexion, pub));
    v.empezar();
    auto [parada, escucha] = obs::nueva_parada();
    std::optional<std::optional<std::string>> motivo;
    lib::lanzar([](std::shared_ptr<std::optional<obs::ClienteObs>> c, obs::vigia::Vigia* v, obs::Escucha e,
                   std::optional<std::optional<std::string>>* fin) -> QCoro::Task<void> {
        fin->emplace(co_await obs::vigia::vigilar(**c, *v, e, nullptr));
    }(conexion, &v, std::move(escucha), &motivo));

    prueba::hasta([&] { return cuantos("clip") + cuantos("clipFallido") >= 1; }, 60s);
    Json clip;
    for (const auto& e : eventos)
        if (e["tipo"] == "clip" || e["tipo"] == "clipFallido") clip = e;
    ASSERT_EQ(clip["tipo"], "clip") << clip.dump();
    EXPECT_GT(clip["sobreBaseDb"].get<double>(), 12.0);
    const std::string despues = clip["recibo"]["despues"];
    ASSERT_TRUE(despues.starts_with("guardado en ")) << despues;
    const std::filesystem::path archivo = despues.substr(12);
    EXPECT_TRUE(std::filesystem::exists(archivo)) << archivo;
    EXPECT_EQ(v.clips().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "historial.jsonl"));

    // Off air: the stream's clips are summed up.
    ASSERT_TRUE(d.parar_emision().ok());
    prueba::hasta([&] { return cuantos("directoTerminado") == 1; }, 60s);
    obs::parar_tarea(parada);
    prueba::hasta([&] { return motivo.has_value(); }, 60s);
    EXPECT_FALSE(*motivo);
    obs::cliente::cerrar(std::move(**conexion));
    (void)d.pedir("StopReplayBuffer");
    EXPECT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());
    quitar_entrada("Tono");
    std::error_code ec;
    std::filesystem::remove(archivo, ec);
}

TEST_F(AutoclipReal, OBSSeCierraYVuelveYElVigilanteSigueSiendoElMismo) {
    escuchar();
    recordar();
    auto kinds = d.exigir("GetInputKindList");
    bool hay_captura = false;
    for (const auto& k : kinds["inputKinds"]) hay_captura |= k.get<std::string>().ends_with("input_capture");
    if (!hay_captura) GTEST_SKIP() << "este OBS no tiene ninguna fuente de captura de audio";
    auto entradas = d.exigir("GetInputList");
    std::string micro;
    for (const auto& e : entradas["inputs"])
        if (e.value("inputKind", "").ends_with("input_capture")) {
            micro = e["inputName"];
            break;
        }
    bool creado = false;
    if (micro.empty()) {
        std::string tipo;
        for (const auto& k : kinds["inputKinds"])
            if (k.get<std::string>().ends_with("input_capture")) tipo = k;
        // Made by hand, not as a fixture: OBS is killed under it.
        auto c = d.pedir("CreateInput", {{"sceneName", "Escena"}, {"inputName", "Micro de prueba"}, {"inputKind", tipo}});
        ASSERT_TRUE(c.ok() && c->ok) << (c.ok() ? c->comentario : c.error());
        micro = "Micro de prueba";
        creado = true;
    }
    auto estado_autoclip = estados.de<obs::mod::EstadoAutoclip>();
    estado_autoclip->reintento = 500ms;
    estado_autoclip->carpeta_historial = [this]() -> std::optional<std::filesystem::path> { return dir; };

    auto r = llamar("autoclip_encender", {{"sensibilidad", "alta"}});
    ASSERT_TRUE(r.ok()) << r.error().dump();
    EXPECT_EQ(*r, micro);
    prueba::hasta([&] { return cuantos("escuchando") == 1; }, 60s);
    // OBS may say the buffer is on a moment after the watcher's start.
    EXPECT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return j.value("outputActive", false); }).ok());

    ASSERT_TRUE(harness("cerrar-obs"));
    prueba::hasta([&] { return cuantos("obsCaido") == 1; }, 60s);
    EXPECT_EQ(*llamar("autoclip_estado"), micro);
    ASSERT_TRUE(harness("abrir-obs"));
    prueba::hasta([&] { return cuantos("obsVuelto") == 1; }, 60s);
    EXPECT_TRUE(fines.empty());
    EXPECT_EQ(cuantos("escuchando"), 1u);
    EXPECT_EQ(*llamar("autoclip_estado"), micro);
    // A start now answers the same watcher.
    EXPECT_EQ(*llamar("autoclip_encender"), micro);

    d.cerrar();
    ASSERT_TRUE(d.conectar(prueba::obs_real()).ok());
    // The buffer is recording again after OBS came back (OBS may say so a moment after the start).
    EXPECT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return j.value("outputActive", false); }).ok());
    EXPECT_EQ(*llamar("autoclip_apagar"), nullptr);
    prueba::hasta([&] { return fines.size() == 1; }, 60s);
    EXPECT_EQ(fines[0], nullptr);
    // The next tests record and stream on this OBS: the buffer must really be
    // off first (a stop is only asked; OBS ends the output a moment later).
    (void)d.pedir("StopReplayBuffer");
    EXPECT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());
    if (creado) {
        quitar_entrada(micro);
        // OBS wrote its scenes to disk with the new input in them before it
        // was killed, and writes them again only when it closes: closed
        // cleanly now, a later test that kills OBS does not bring it back.
        ASSERT_TRUE(harness("cerrar-obs-bien"));
        ASSERT_TRUE(harness("abrir-obs"));
        d.cerrar();
        ASSERT_TRUE(d.conectar(prueba::obs_real()).ok());
        quitar_entrada(micro);  // gone for good: this OBS read its scenes back from disk
    }
}

}  // namespace obs_real_autoclip_test
