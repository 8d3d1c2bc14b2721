// The autoclip switch against the fake OBS: the second session and what it
// asks, one watcher at a time (overlapping starts included), a loud moment
// that saves a clip with its history line, OBS going away and coming back
// to the same watcher, and the stop with its one end event.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "fakes/obs_falso.hpp"
#include "soporte/memoria_obs_falso.hpp"
#include "lib/eventos.hpp"
#include "obs/estado.hpp"
#include "obs/mod/autoclip.hpp"
#include "obs/mod/comandos.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_mod_autoclip_test {

namespace {

using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;
using namespace std::chrono_literals;

// Expected both when no channel is given and when the channel is only blanks.
const std::string SIN_OBS = "Conéctame con OBS primero: toca la píldora de OBS arriba.";

// A fake OBS with a microphone, a replay buffer and a stream.
struct Obs {
    ObsFalso f;
    // The handlers read these fields through `this` at each request, so a test can set them after
    // construction, and the Obs must not move.
    bool repeticion = false;
    bool directo = false;
    int clips = 0;
    Obs() {
        // The desktop output comes first on purpose: a watcher that took the first input would
        // answer "Escritorio", not "Mic".
        f.responder("GetInputList", {{"inputs", Json::array({{{"inputName", "Escritorio"}, {"inputKind", "wasapi_output_capture"}},
                                                             {{"inputName", "Mic"}, {"inputKind", "wasapi_input_capture"}}})}});
        f.al_pedir("GetReplayBufferStatus", [this](auto&, auto&) { return Respuesta::ok({{"outputActive", repeticion}}); });
        // Starting the buffer passes the gate's memory reads.
        prueba::responder_memoria(f, {"GetInputList", "GetReplayBufferStatus"});
        // Flips the flag that GetReplayBufferStatus reports, so whoever asks again after the start
        // sees the buffer running.
        f.al_pedir("StartReplayBuffer", [this](auto&, auto&) {
            repeticion = true;
            return Respuesta::ok_sin_datos();
        });
        f.al_pedir("GetStreamStatus", [this](auto&, auto&) {
            return Respuesta::ok({{"outputActive", directo}, {"outputSkippedFrames", 0}, {"outputTotalFrames", 10}});
        });
        // OBS is on this machine: the clip it saves is on the disk.
        f.al_pedir("SaveReplayBuffer", [this](auto&, auto&) {
            // Counted before the file is written, so the first clip is 1.mkv and `clip(clips)` is
            // the newest one, the same path the next handler reports.
            ++clips;
            std::filesystem::create_directories(carpeta);
            std::ofstream(clip(clips)) << "clip";
            return Respuesta::ok_sin_datos();
        });
        f.al_pedir("GetLastReplayBufferReplay", [this](auto&, auto&) {
            // Until a clip has been saved the path is empty, since there is no 0.mkv to name.
            return Respuesta::ok({{"savedReplayPath", clips ? clip(clips) : ""}});
        });
    }
    // Most of these tests save no clip and the folder may never have been made; `remove_all` takes
    // a missing folder as nothing to do.
    ~Obs() { std::filesystem::remove_all(carpeta); }
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Although it is written below the constructor, it is initialised before the constructor's
    // body runs.
    const std::filesystem::path carpeta =
        std::filesystem::temp_directory_path() / ("autoclip-" + std::to_string(::getpid()));
    std::string clip(int n) const { return (carpeta / (std::to_string(n) + ".mkv")).string(); }
    int cuantos(const std::string& tipo) const {
        int n = 0;
        for (const auto& p : f.pedidos()) n += p.tipo == tipo;
        return n;
    }
    // Sends one meter reading for "Mic" on the fake's current session, so a watcher must be
    // connected. The level is a linear multiplier, not decibels: 0.001 is -60 dB and 0.8 is about
    // -1.9 dB.
    void medidor(float nivel) {
        f.sesion()->evento("InputVolumeMeters",
                           {{"inputs", Json::array({{{"inputName", "Mic"}, {"inputLevelsMul", {{nivel, nivel, 0}}}}})}});
    }
};

// Holds the states the autoclip commands look up and collects the watcher's events, with its end
// events in a list of their own. The callbacks capture `this`, so it has to stay in place while
// they are installed.
struct Entorno {
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> obs = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<obs::mod::EstadoAutoclip> autoclip = std::make_shared<obs::mod::EstadoAutoclip>();
    std::vector<Json> eventos;
    std::vector<Json> fines;
    std::vector<std::string> canales;
    std::vector<chat_twitch::EmisorChat> emisores;
    std::filesystem::path historial;

    explicit Entorno(std::filesystem::path carpeta) : historial(std::move(carpeta)) {
        prueba::asegurar_aplicacion();
        estados.poner(obs);
        estados.poner(autoclip);
        // Short, so that a watcher that lost OBS tries again soon and the tests don't wait long
        // for it.
        autoclip->reintento = 100ms;
        // Sends the history to the test's temporary folder instead of the user's own.
        autoclip->carpeta_historial = [this]() -> std::optional<std::filesystem::path> { return historial; };
        // No real chat is joined. The sending ends are kept here, so a test can speak as the chat
        // and can see the queue close.
        autoclip->lanzar_chat = [this](std::string canal, chat_twitch::EmisorChat e) {
            canales.push_back(std::move(canal));
            emisores.push_back(std::move(e));
        };
        lib::fijar_receptor_eventos([this](std::string nombre, Json carga) {
            // An event has one name, so at most one of these two lines moves from `carga`.
            if (nombre == "david://autoclip") eventos.push_back(std::move(carga));
            if (nombre == "david://autoclip-fin") fines.push_back(std::move(carga));
        });
    }
    // Taken out before the lists it fills are destroyed.
    ~Entorno() { lib::fijar_receptor_eventos({}); }

    void recordar(const std::string& url) {
        prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string u) -> QCoro::Task<void> {
            auto a = co_await e->ultima_conexion->tomar();
            *a = obs::UltimaConexion{u, std::nullopt};
        }(obs, url));
    }
    lib::Respuesta llamar(lib::CuerpoAsincrono cuerpo, Json args = Json::object()) {
        return prueba::correr(cuerpo(lib::Llamada{"", std::move(args), &estados}));
    }
    std::size_t cuantos(const std::string& tipo) const {
        std::size_t n = 0;
        for (const auto& e : eventos) n += e.at("tipo") == tipo;
        return n;
    }
    // A history file that was never written can't be opened, the loop reads nothing and the count
    // is 0, which is what the test with the buffer already on expects.
    std::size_t lineas_historial() const {
        std::ifstream in(historial / "historial.jsonl");
        std::size_t n = 0;
        for (std::string l; std::getline(in, l);) n += !l.empty();
        return n;
    }
};

// Waits through `hasta` and not with a sleep, so the watcher and the fake OBS go on working in the
// meantime. The steady clock keeps a change of the system's time from stretching or cutting the
// wait.
void esperar(std::chrono::milliseconds cuanto) {
    const auto fin = std::chrono::steady_clock::now() + cuanto;
    prueba::hasta([&] { return std::chrono::steady_clock::now() >= fin; });
}

class Autoclip : public unidad::CarpetaTemporal {};

}  // namespace

// Follows the switch from on to off: the normal start, a second start that changes nothing, and a
// stop asked for twice.
TEST_F(Autoclip, EncenderAbreSuSesionYNoArrancaOtroVigilante) {
    Obs o;
    Entorno e(dir);
    e.recordar(o.f.url());
    // A null sensitivity is accepted, like one left out, and "  #MiCanal " reaches the chat reader
    // as "micanal". The answer is the microphone's name, not the channel's.
    auto r = e.llamar(&obs::mod::autoclip_encender, {{"sensibilidad", nullptr}, {"canal", "  #MiCanal "}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Mic");
    EXPECT_EQ(e.canales, std::vector<std::string>{"micanal"});
    EXPECT_EQ(*e.llamar(&obs::mod::autoclip_estado), "Mic");
    // Its own session, subscribed to outputs and meters only.
    ASSERT_EQ(o.f.sesiones(), 1);
    // 65600 is 65536 + 64, the obs-websocket bits for volume meters and for outputs. Meters are a
    // high-volume event and don't come unless asked for by their own bit. The first message
    // received is the Identify that carries the mask.
    EXPECT_EQ(o.f.recibidos().at(0)["d"]["eventSubscriptions"], 65600);
    // The replay buffer was off: switched on, with its one history line.
    EXPECT_EQ(o.cuantos("StartReplayBuffer"), 1);
    EXPECT_EQ(e.lineas_historial(), 1u);
    prueba::hasta([&] { return e.cuantos("escuchando") == 1; });

    // The new sensitivity and channel are ignored while a watcher runs; the answer is the
    // microphone it already listens to.
    auto otra = e.llamar(&obs::mod::autoclip_encender, {{"sensibilidad", "alta"}, {"canal", "otro_canal"}});
    EXPECT_EQ(*otra, "Mic");
    EXPECT_EQ(o.f.sesiones(), 1);
    EXPECT_EQ(e.canales.size(), 1u);

    // Stopping: null at once, the state empty, one end event carrying null,
    // and the chat queue closed for the reader.
    EXPECT_EQ(*e.llamar(&obs::mod::autoclip_apagar), nullptr);
    EXPECT_EQ(*e.llamar(&obs::mod::autoclip_estado), nullptr);
    // The minute is a ceiling, not a pause: the wait is over as soon as the end event arrives.
    prueba::hasta([&] { return e.fines.size() == 1; }, 60s);
    EXPECT_EQ(e.fines[0], nullptr);
    EXPECT_TRUE(e.emisores.at(0).cerrada());
    EXPECT_EQ(*e.llamar(&obs::mod::autoclip_apagar), nullptr);
    // Drains what is still pending, so a second end event from the repeated stop would be seen.
    prueba::vaciar_eventos();
    EXPECT_EQ(e.fines.size(), 1u);
}

TEST_F(Autoclip, DosEncendidosSolapadosDejanUnSoloVigilante) {
    Obs o;
    // With the buffer already on there is nothing to switch on, hence no StartReplayBuffer and no
    // history line further down.
    o.repeticion = true;
    Entorno e(dir);
    e.recordar(o.f.url());
    // Declared before the tasks that write into them, so they are destroyed after those tasks.
    std::optional<lib::Respuesta> a, b;
    // Neither start is waited for before the other is launched, so the second finds no watcher
    // yet, just a start under way. Both must still answer "Mic" with a single session open; a
    // check made only at the beginning would let both through.
    auto ta = prueba::detalle::recoger(obs::mod::autoclip_encender(lib::Llamada{"", Json::object(), &e.estados}), &a);
    auto tb = prueba::detalle::recoger(obs::mod::autoclip_encender(lib::Llamada{"", Json::object(), &e.estados}), &b);
    prueba::hasta([&] { return a.has_value() && b.has_value(); });
    EXPECT_EQ(**a, "Mic");
    EXPECT_EQ(**b, "Mic");
    EXPECT_EQ(o.f.sesiones(), 1);
    // Already recording: no history line.
    EXPECT_EQ(o.cuantos("StartReplayBuffer"), 0);
    EXPECT_EQ(e.lineas_historial(), 0u);
    e.llamar(&obs::mod::autoclip_apagar);
    prueba::hasta([&] { return e.fines.size() == 1; }, 60s);
}

TEST_F(Autoclip, LosErroresDeEncenderNoGuardanNada) {
    Entorno e(dir);
    struct Caso {
        Json args;
        std::string error;
    };
    // The name is trimmed first and then judged: " a b c " is reported as «a b c», refused for its
    // inner spaces. Blanks alone count as no channel, so that case goes on to the missing OBS. The
    // sensitivity word is refused before OBS is looked for.
    for (const auto& c : std::vector<Caso>{
             {{{"canal", "ab"}}, "«ab» no es un nombre de canal de Twitch: sólo letras, números y _, de 3 a 25."},
             {{{"canal", " a b c "}}, "«a b c» no es un nombre de canal de Twitch: sólo letras, números y _, de 3 a 25."},
             {{{"canal", "   "}}, SIN_OBS},
             {Json::object(), SIN_OBS},
             {{{"sensibilidad", "máxima"}}, "La sensibilidad tiene que ser «baja», «normal» o «alta»."},
         }) {
        auto r = e.llamar(&obs::mod::autoclip_encender, c.args);
        ASSERT_FALSE(r.ok()) << c.args.dump();
        EXPECT_EQ(r.error(), c.error);
    }
    // OBS without a microphone: its text, and the session let go.
    {
        ObsFalso f;
        // OBS answers, but with no inputs, so the start fails after its session is already open.
        f.responder("GetInputList", {{"inputs", Json::array()}});
        e.recordar(f.url());
        auto r = e.llamar(&obs::mod::autoclip_encender);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(),
                  "No encuentro ningún micro en OBS. Añade tu micrófono como fuente de audio y vuelve a encender el autoclip.");
    }
    // After all the failed starts the switch still reads as off, and no chat reader was launched.
    EXPECT_EQ(*e.llamar(&obs::mod::autoclip_estado), nullptr);
    EXPECT_TRUE(e.canales.empty());
}

TEST_F(Autoclip, UnMomentoFuerteGuardaUnClipYOBSQueSeVaVuelveAlMismoVigilante) {
    Obs o;
    Entorno e(dir);
    e.recordar(o.f.url());
    ASSERT_TRUE(e.llamar(&obs::mod::autoclip_encender).ok());
    // Quiet, then clearly louder for about a second.
    for (int i = 0; i < 10; ++i) {
        // Ten readings 50 ms apart give about half a second of quiet, the base the loud part is
        // measured against.
        o.medidor(0.001f);
        esperar(50ms);
    }
    // Up to 25 loud readings, about 1.25 s, ending early once the clip is out. The wait after the
    // loop covers a clip that is still being saved when the readings stop.
    for (int i = 0; i < 25 && e.cuantos("clip") == 0; ++i) {
        o.medidor(0.8f);
        esperar(50ms);
    }
    prueba::hasta([&] { return e.cuantos("clip") == 1; }, 60s);
    const Json clip = [&] {
        for (const auto& x : e.eventos)
            if (x["tipo"] == "clip") return x;
        return Json();
    }();
    // Sound alone set this one off: it has a level over the base, and no chat figure because no
    // channel was given.
    EXPECT_TRUE(clip["sobreBaseDb"].is_number());
    EXPECT_TRUE(clip["chatX"].is_null());
    EXPECT_EQ(clip["recibo"]["despues"], "guardado en " + o.clip(1));
    EXPECT_EQ(e.lineas_historial(), 2u);  // the replay buffer, then the clip
    EXPECT_EQ(e.autoclip->clips, std::set<std::string>{o.clip(1)});  // the page may open it

    // OBS closes: the watcher says so, comes back on a new session, and is
    // still the one the switch knows.
    o.f.sesion()->cerrar(1001);
    prueba::hasta([&] { return e.cuantos("obsCaido") == 1; }, 60s);
    prueba::hasta([&] { return e.cuantos("obsVuelto") == 1; }, 60s);
    // Counts the sessions opened in total: the first one and the one after the drop. Losing OBS is
    // not an end, so no end event has been sent either.
    EXPECT_EQ(o.f.sesiones(), 2);
    EXPECT_TRUE(e.fines.empty());
    EXPECT_EQ(*e.llamar(&obs::mod::autoclip_estado), "Mic");
    // The return is told by "obsVuelto" alone; "escuchando" belongs to the first start and isn't
    // repeated.
    EXPECT_EQ(e.cuantos("escuchando"), 1u);
    e.llamar(&obs::mod::autoclip_apagar);
    prueba::hasta([&] { return e.fines.size() == 1; }, 60s);
    EXPECT_EQ(e.fines[0], nullptr);
}

// What the chat said while OBS was away is dropped when it comes back, not
// handed over at once as if it were a burst; the chat after it still counts.
TEST_F(Autoclip, ElChatDeMientrasOBSNoEstabaNoSeJuzga) {
    Obs o;
    Entorno e(dir);
    // With no warm-up the chat counts from the start. Otherwise the missing clip below could be
    // due to the warm-up and not to the dropped messages.
    e.autoclip->ajustes_chat.calentamiento_ms = 0;
    e.recordar(o.f.url());
    ASSERT_TRUE(e.llamar(&obs::mod::autoclip_encender, {{"sensibilidad", nullptr}, {"canal", "micanal"}}).ok());
    ASSERT_EQ(e.emisores.size(), 1u);
    // Twelve messages from four names, "espectador0" to "espectador3", three each.
    auto rafaga = [&] {
        for (int i = 0; i < 12; ++i)
            ASSERT_TRUE(e.emisores[0].ofrecer({0, "espectador" + std::to_string(i % 4), "jajaja"}));
    };
    o.f.sesion()->cerrar(1001);
    prueba::hasta([&] { return e.cuantos("obsCaido") == 1; }, 60s);
    rafaga();  // while the watcher waits to reach OBS again
    prueba::hasta([&] { return e.cuantos("obsVuelto") == 1; }, 60s);
    // Leaves time for a wrong clip to appear; checking at once would pass even if one were on its
    // way.
    esperar(300ms);
    EXPECT_EQ(e.cuantos("clip"), 0u);
    EXPECT_EQ(o.clips, 0);
    // The same burst now makes a clip, which proves that the first one was dropped and not simply
    // too weak.
    rafaga();
    prueba::hasta([&] { return e.cuantos("clip") == 1; }, 60s);
    e.llamar(&obs::mod::autoclip_apagar);
    prueba::hasta([&] { return e.fines.size() == 1; }, 60s);
}

// Calls `abrir_clip` on a bare state, with no OBS and no watcher. `abrir` is replaced by a
// recorder, so nothing is really opened on the machine.
TEST_F(Autoclip, SoloSeAbrenLosClipsQueGuardoElVigilante) {
    obs::mod::EstadoAutoclip estado;
    std::vector<std::string> abiertos;
    estado.abrir = [&](const std::string& r) -> std::intptr_t {
        abiertos.push_back(r);
        return r.ends_with("roto") ? 2 : 42;
    };
    const auto clip = dir / "clips" / "Repeticion 1.mkv";
    std::filesystem::create_directories(clip.parent_path());
    { std::ofstream(clip) << "x"; }
    const auto ajeno = dir / "otro.exe";
    { std::ofstream(ajeno) << "x"; }
    estado.clips.insert(clip.string());
    // Listed as saved but never created, which is how a clip deleted later looks.
    estado.clips.insert((dir / "borrado.mkv").string());

    // This file exists but is not in `clips`, so being on the disk is not enough: the path has to
    // be one the watcher stored.
    auto r = obs::mod::abrir_clip(estado, ajeno.string(), false);
    EXPECT_EQ(r.error(), "Ese archivo no es uno de los clips que guardó el autoclip.");
    r = obs::mod::abrir_clip(estado, (dir / "borrado.mkv").string(), false);
    EXPECT_EQ(r.error(), "Ese clip ya no está donde OBS lo guardó.");
    // Both refusals came before `abrir` was called.
    EXPECT_TRUE(abiertos.empty());
    EXPECT_TRUE(obs::mod::abrir_clip(estado, clip.string(), false).ok());
    // With true it is the clip's folder that gets opened, not the clip, as the second path below
    // shows.
    EXPECT_TRUE(obs::mod::abrir_clip(estado, clip.string(), true).ok());
    EXPECT_EQ(abiertos, (std::vector<std::string>{clip.string(), clip.parent_path().string()}));
}

}  // namespace unidad_obs_mod_autoclip_test
