// The autoclip watcher's decisions on a clock of its own (reinforcement,
// the hourly limit, the end-of-stream summary, what counts as an OBS event),
// and the event record with the warnings' texts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "obs/vigia/vigilar.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_vigia_vigilar_test {

namespace {

using nlohmann::json;
using obs::vigia::ClipGuardado;
using obs::vigia::EventoAutoclip;

// Stands in for everything the watcher reaches outside itself. A test sets the clock, the stream
// status and the kind of save failure by hand, then reads back what was published, saved and
// polled. The port's lambdas hold this object's address, so it must neither move nor die while a
// port made from it is in use.
struct Banco {
    std::uint64_t ahora = 0;
    std::vector<EventoAutoclip> publicados;
    // Counts attempts, not successes: a save that fails or leaves no file adds one too.
    int guardados = 0;
    int sondeos = 0;
    std::optional<std::string> falla;  // the next saves fail with this
    bool sin_archivo = false;
    json estado = json{{"outputSkippedFrames", 0}, {"outputTotalFrames", 0}};

    obs::vigia::Puerto puerto() {
        obs::vigia::Puerto p;
        p.ahora_ms = [this] { return ahora; };
        // Milliseconds since the steady clock's epoch, the same scale as `ahora`, so a test can
        // build an arrival time from a plain number and compare both.
        p.ms_de = [](std::chrono::steady_clock::time_point t) {
            return static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
        };
        p.ahora_unix = [] { return std::uint64_t{1'700'000'000}; };
        p.publicar = [this](EventoAutoclip e) { publicados.push_back(std::move(e)); };
        // The lambda only forwards to a static coroutine. The pointer is copied into the
        // coroutine's frame, whereas a coroutine lambda would read its captures through a closure
        // that may be gone when it resumes.
        p.estado_stream = [this]() -> QCoro::Task<std::optional<json>> { return dar_estado(this); };
        p.guardar_clip = [this](std::uint64_t cuando) { return guardar(this, cuando); };
        return p;
    }
    static QCoro::Task<std::optional<json>> dar_estado(Banco* b) {
        ++b->sondeos;
        co_return b->estado;
    }
    static QCoro::Task<obs::acciones::ResultadoRecibo> guardar(Banco* b, std::uint64_t cuando) {
        ++b->guardados;
        // Checked before `sin_archivo`, so with both set this one wins. It gives an error, while a
        // missing file gives a successful result whose receipt is not verified.
        if (b->falla) co_return obs::error_obs(obs::TipoErrorObs::Rechazada, *b->falla);
        // The file's number is the attempt's number, so the second save of a test is /clips/2.mkv;
        // the summary test relies on it.
        const std::string despues = b->sin_archivo ? "OBS dijo que sí, pero no apareció ningún archivo"
                                                   : "guardado en /clips/" + std::to_string(b->guardados) + ".mkv";
        co_return obs::acciones::recibo("obs.guardar_clip", "Clip", "en el búfer", despues, !b->sin_archivo, "", true,
                                        cuando);
    }
    template <class T>
    std::size_t cuantos() const {
        return static_cast<std::size_t>(std::count_if(publicados.begin(), publicados.end(),
                                                      [](const EventoAutoclip& e) { return std::holds_alternative<T>(e); }));
    }
};

// `banco` must stay declared before `v`: members are built in that order and `v` takes its port
// from `banco`. Destruction runs the other way, so the port's pointers hold for as long as the
// watcher lives. A copy would still point at the first object's `banco`.
struct Vigilante {
    Banco banco;
    obs::vigia::Vigia v;
    explicit Vigilante(bool en_directo = true)
        : v("Mic/Aux", obs::vigia::AjustesVigia::de(obs::vigia::Sensibilidad::Normal), {}, en_directo, banco.puerto()) {}
    // Goes straight to the decision with the decibels above the average, so no run of samples has
    // to trigger a detector first. The clock is set before the call because the decision takes its
    // time from the port.
    void sonido(std::uint64_t t, float sobre) {
        banco.ahora = t;
        prueba::correr(v.decidir_sonido(sobre));
    }
    void chat(std::uint64_t t, float x) {
        banco.ahora = t;
        prueba::correr(v.decidir_chat(x));
    }
    // Takes the whole road of a raw OBS message, including the filter on its kind and the reading
    // of its fields.
    void obs(std::uint64_t t, json m) {
        banco.ahora = t;
        prueba::correr(v.mensaje_obs(std::move(m)));
    }
};

json evento(const std::string& tipo, json datos) { return json{{"op", 5}, {"d", {{"eventType", tipo}, {"eventData", datos}}}}; }
// "Otro" comes first and at full level, so taking the wrong input would read 1.0. The second
// channel carries half of `nivel`, so taking the last channel or the mean would show as well.
json medidor(float nivel) {
    return evento("InputVolumeMeters",
                  {{"inputs", json::array({{{"inputName", "Otro"}, {"inputLevelsMul", {{1.0, 1.0, 1.0}}}},
                                           {{"inputName", "Mic/Aux"}, {"inputLevelsMul", {{nivel, 0, 0}, {nivel / 2, 0, 0}}}}})}});
}
// Takes json and not bool, so that a test can also send a value of the wrong type.
json en_aire(json activo) { return evento("StreamStateChanged", {{"outputActive", activo}, {"outputState", "x"}}); }

}  // namespace

TEST(Vigia, ElPrimerEventoEsEscuchando) {
    Vigilante w;
    w.v.empezar();
    ASSERT_EQ(w.banco.publicados.size(), 1u);
    // Compared as text, so the order of the keys is part of what is checked, here and in the other
    // dumps.
    EXPECT_EQ(obs::vigia::evento_en_json(w.banco.publicados[0]).dump(), R"({"tipo":"escuchando","entrada":"Mic/Aux"})");
}

TEST(Vigia, UnSonidoCercaDeUnClipDelChatLoRefuerzaSinGuardarOtro) {
    Vigilante w;
    w.chat(100'000, 4.0f);
    ASSERT_EQ(w.banco.guardados, 1);
    // Ten seconds after the chat's clip, the sound only fills in that clip's missing figure.
    // Nothing is published for it, unlike the chat's reinforcement, which sends a `Reforzado`.
    w.sonido(110'000, 13.0f);
    EXPECT_EQ(w.banco.guardados, 1);
    EXPECT_EQ(w.banco.publicados.size(), 1u);
    EXPECT_EQ(w.v.clips().back().sobreBaseDb, 13.0f);
    // A clip already marked by sound: a loud moment is new, even close by.
    w.sonido(112'000, 14.0f);
    EXPECT_EQ(w.banco.guardados, 2);
    // 16 s after a chat clip: a new clip.
    Vigilante x;
    x.chat(100'000, 4.0f);
    x.sonido(116'001, 13.0f);
    EXPECT_EQ(x.banco.guardados, 2);
    EXPECT_FALSE(x.v.clips().front().sobreBaseDb);
}

// The chat reaches further back than the sound does: 25 s after a sound clip it still belongs to
// it, and at 26 s it makes a new one. A sound 16.001 s after a chat clip is already on its own.
TEST(Vigia, ElChatRefuerzaUnaVezYLuegoGuardaOtro) {
    Vigilante w;
    w.sonido(100'000, 13.0f);
    w.chat(120'000, 5.0f);
    EXPECT_EQ(w.banco.guardados, 1);
    ASSERT_EQ(w.banco.cuantos<obs::vigia::Reforzado>(), 1u);
    EXPECT_EQ(std::get<obs::vigia::Reforzado>(w.banco.publicados.back()).chatX, 5.0f);
    const auto antes = w.banco.publicados.size();
    w.chat(125'000, 9.0f);  // already marked by the chat: nothing at all
    EXPECT_EQ(w.banco.publicados.size(), antes);
    EXPECT_EQ(w.v.clips().back().chatX, 5.0f);
    w.chat(126'000, 6.0f);
    EXPECT_EQ(w.banco.guardados, 2);
    const auto& clip = std::get<obs::vigia::Clip>(w.banco.publicados.back());
    // The new clip carries only the signal that caused it; nothing is copied from the earlier
    // sound clip.
    EXPECT_FALSE(clip.sobreBaseDb);
    EXPECT_EQ(clip.chatX, 6.0f);
}

// A calm chat (one message a second from a few people) that waited in the
// queue is judged by when each message arrived, not by when the watcher took
// it: handed over back to back it is still calm. A real burst still counts.
TEST(Vigia, CadaMensajeDelChatCuentaPorSuLlegada) {
    Vigilante w;
    auto mensaje = [&](std::uint64_t llegada_ms, int i, const char* texto) {
        // Five names take turns, so the calm stretch and the burst come from the same few people.
        chat_twitch::MensajeChat m{0, "espectador" + std::to_string(i % 5), texto,
                                   std::chrono::steady_clock::time_point(std::chrono::milliseconds(llegada_ms))};
        prueba::correr(w.v.mensaje_chat(std::move(m)));
    };
    std::uint64_t t = 1'000'000;
    for (int i = 0; i < 120; ++i, t += 1000) {  // two minutes as they come
        w.banco.ahora = t;
        mensaje(t, i, "hola");
    }
    // The clock jumps to the end of the wait and stays there while the arrival times go on one
    // second apart. Judged by the clock, the 256 messages would fall on a single instant and look
    // like a burst.
    w.banco.ahora = t + 256'000;  // 256 more waited, and come all at once
    for (int i = 0; i < 256; ++i, t += 1000) mensaje(t, i, "hola");
    EXPECT_EQ(w.banco.guardados, 0);
    for (int i = 0; i < 12; ++i) mensaje(t + 10 * i, i, "jajaja");  // within a tenth of a second
    EXPECT_EQ(w.banco.guardados, 1);
}

TEST(Vigia, VeinteClipsEnUnaHoraYNoHayMas) {
    Vigilante w;
    // One a minute, from 100 s to 1240 s, so all twenty lie within the same hour.
    for (int i = 0; i < 20; ++i) w.sonido(100'000 + i * 60'000, 13.0f);
    ASSERT_EQ(w.banco.guardados, 20);
    const auto antes = w.banco.publicados.size();
    w.sonido(100'000 + 20 * 60'000, 13.0f);
    // 90 s after the last clip, too late to reinforce it, so this needs a save of its own and
    // meets the same limit. Both refusals are silent: no event tells of them.
    w.chat(100'000 + 20 * 60'000 + 30'000, 5.0f);
    EXPECT_EQ(w.banco.guardados, 20);
    EXPECT_EQ(w.banco.publicados.size(), antes);
    // Once the first is an hour old, there is room again.
    w.sonido(100'000 + 3'600'000, 13.0f);
    EXPECT_EQ(w.banco.guardados, 21);
}

TEST(Vigia, GuardadoFallidoOSinArchivoNoEntraEnLaLista) {
    Vigilante w;
    w.banco.falla = "No puedo clipear eso: la repetición instantánea está apagada";
    w.sonido(50'000, 13.0f);
    // Must be cleared, or it would hide the missing-file case that follows.
    w.banco.falla.reset();
    w.banco.sin_archivo = true;
    // Only one second after the failed sound. Had that failure entered the list, the chat would
    // reinforce it and there would be no second `ClipFallido`.
    w.chat(51'000, 5.0f);
    EXPECT_TRUE(w.v.clips().empty());
    ASSERT_EQ(w.banco.cuantos<obs::vigia::ClipFallido>(), 2u);
    EXPECT_EQ(std::get<obs::vigia::ClipFallido>(w.banco.publicados[0]).motivo,
              "No puedo clipear eso: la repetición instantánea está apagada");
    EXPECT_EQ(std::get<obs::vigia::ClipFallido>(w.banco.publicados[1]).motivo,
              "OBS dijo que sí, pero no apareció ningún archivo");
}

TEST(Vigia, ResumenAlTerminarElDirecto) {
    // Sound scores its decibels over 12 and chat its figure over 3. Both together give 3, one more
    // than the sum 1 + 1, so a clip marked by both ranks above two equal single signals.
    EXPECT_EQ(obs::vigia::puntuacion(ClipGuardado{0, "", 12.0f, std::nullopt, 0}), 1.0f);
    EXPECT_EQ(obs::vigia::puntuacion(ClipGuardado{0, "", std::nullopt, 3.0f, 0}), 1.0f);
    EXPECT_EQ(obs::vigia::puntuacion(ClipGuardado{0, "", 12.0f, 3.0f, 0}), 3.0f);

    Vigilante w;
    w.obs(1'000, en_aire(false));  // no clips: nothing published
    EXPECT_TRUE(w.banco.publicados.empty());
    EXPECT_FALSE(w.v.en_directo());
    w.obs(2'000, en_aire(true));
    w.sonido(100'000, 24.0f);  // score 2
    w.sonido(150'000, 36.0f);  // score 3
    w.sonido(400'000, 12.0f);  // score 1
    w.obs(500'000, en_aire("no"));  // not a bool: nothing changes
    EXPECT_TRUE(w.v.en_directo());
    w.obs(500'000, en_aire(false));
    const auto fin = obs::vigia::evento_en_json(w.banco.publicados.back());
    // The clip at 100 s scores 2 and is left out, while the one at 400 s gets in with 1: it lies
    // 50 s from the better clip at 150 s. `total` still counts all three. `segundo` is 150, not
    // the 148 s since the stream came on at 2 s.
    EXPECT_EQ(fin.dump(),
              R"({"tipo":"directoTerminado","mejores":[{"segundo":150,"ruta":"/clips/2.mkv","sobreBaseDb":36.0,"chatX":null},)"
              R"({"segundo":400,"ruta":"/clips/3.mkv","sobreBaseDb":12.0,"chatX":null}],"total":3})");
    // The list is emptied with the summary, so the next stream does not count these clips again.
    EXPECT_TRUE(w.v.clips().empty());
}

TEST(Vigia, SoloCuentanLosEventosDeMedidoresYDeEmision) {
    // Starts off air, so accepting any of these messages as a stream start would show in
    // `en_directo`. The 5.0 compares equal to 5 in nlohmann::json, so the number's type has to be
    // checked too. The last two are not objects, and indexing them by key would throw.
    Vigilante w(false);
    for (json m : {json{{"op", 7}, {"d", {{"eventType", "StreamStateChanged"}, {"eventData", {{"outputActive", true}}}}}},
                   json{{"op", 5.0}, {"d", {{"eventType", "StreamStateChanged"}, {"eventData", {{"outputActive", true}}}}}},
                   evento("RecordStateChanged", {{"outputActive", true}}), json::array(), json("texto")}) {
        w.obs(1'000, m);
    }
    EXPECT_FALSE(w.v.en_directo());
    EXPECT_TRUE(w.banco.publicados.empty());
}

TEST(Vigia, AvisosYSondeosSoloEnDirecto) {
    Vigilante w(false);
    // Off air: a silent microphone for minutes warns of nothing and nothing is polled.
    for (std::uint64_t t = 0; t <= 180'000; t += 1'000) w.obs(t, medidor(0.0f));
    EXPECT_EQ(w.banco.sondeos, 0);
    EXPECT_TRUE(w.banco.publicados.empty());
    // On air: one poll per 10 s, dropped frames and the silence warned.
    w.obs(181'000, en_aire(true));
    w.banco.estado = json{{"outputSkippedFrames", 0}, {"outputTotalFrames", 1000}};
    w.obs(181'000, medidor(0.0f));
    // Against the status before it, 100 of 1000 new frames were skipped. Later polls see the same
    // counts again and so no new frames.
    w.banco.estado = json{{"outputSkippedFrames", 100}, {"outputTotalFrames", 2000}};
    for (std::uint64_t t = 182'000; t <= 260'000; t += 1'000) w.obs(t, medidor(0.0f));
    // Polls fall at 181 s, 191 s and so on up to 251 s, which makes eight by 260 s.
    EXPECT_EQ(w.banco.sondeos, 8);
    EXPECT_GE(w.banco.cuantos<obs::vigia::FramesPerdidos>(), 1u);
    // The 79 s on air pass the 60 s of silence that bring the warning, and it is not repeated
    // while the microphone stays silent.
    EXPECT_EQ(w.banco.cuantos<obs::vigia::MicroMudo>(), 1u);
    // The meters of another input, or none usable, change nothing.
    const auto antes = w.banco.publicados.size();
    w.obs(261'000, evento("InputVolumeMeters", {{"inputs", json::array({{{"inputName", "Mic/Aux"}, {"inputLevelsMul", json::array()}}})}}));
    EXPECT_EQ(w.banco.publicados.size(), antes);
}

TEST(Vigia, NivelYDecibelios) {
    EXPECT_EQ(obs::vigia::nivel_de(medidor(0.5f)["d"]["eventData"], "Mic/Aux"), 0.5f);
    // Input names are matched exactly, capitals included.
    EXPECT_FALSE(obs::vigia::nivel_de(medidor(0.5f)["d"]["eventData"], "mic/aux"));
    EXPECT_EQ(obs::vigia::a_decibelios(1.0f), 0.0f);
    EXPECT_EQ(obs::vigia::a_decibelios(0.0f), -100.0f);
    // The formula alone would give -180 dB; the floor holds at -100. Zero and infinity land on the
    // same floor, so no infinite level gets into the average.
    EXPECT_EQ(obs::vigia::a_decibelios(1e-9f), -100.0f);
    EXPECT_EQ(obs::vigia::a_decibelios(std::numeric_limits<float>::infinity()), -100.0f);
    EXPECT_NEAR(obs::vigia::a_decibelios(0.1f), -20.0f, 1e-4);
}

TEST(EventoAutoclip, FormaJsonYTextosDeLosAvisos) {
    using namespace obs::vigia;
    struct Caso {
        EventoAutoclip e;
        std::string json;
        std::string texto;  // the Telegram text, or empty
        std::string tipo;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The JSON keeps the figure and the text rounds it: 2.46 is shown as 2.5 %, -3.4 as -3 dB, and
    // 125 s as 2 whole minutes. Floats must be written in their short form, since 0.1f merely
    // widened to double would print as 0.10000000149011612.
    const std::vector<Caso> casos{
        {MicroMudo{59}, R"({"tipo":"microMudo","segundos":59})",
         "\U0001F507 Llevas 0 min en directo sin que tu micro suene.\nSi está silenciado en OBS, responde «sí» y le quito el silencio.",
         "micro_mudo"},
        {MicroMudo{125}, R"({"tipo":"microMudo","segundos":125})",
         "\U0001F507 Llevas 2 min en directo sin que tu micro suene.\nSi está silenciado en OBS, responde «sí» y le quito el silencio.",
         "micro_mudo"},
        {MicroSatura{-3.4f, "Mic «1»"}, R"({"tipo":"microSatura","db":-3.4,"entrada":"Mic «1»"})",
         "\U0001F399\uFE0F Tu micro «Mic «1»» está saturando (-3 dB): en el directo se oye roto.\nResponde «sí» y lo bajo 3 dB. Se puede deshacer.",
         "micro_satura"},
        {FramesPerdidos{2.46f}, R"({"tipo":"framesPerdidos","porcentaje":2.46})",
         "\U0001F4C9 Se están perdiendo frames (2.5 %): el directo va a tirones.\nResponde «sí» y bajo el bitrate un 20 %. Se puede deshacer.",
         "frames"},
        {Reforzado{0.1f}, R"({"tipo":"reforzado","chatX":0.1})", "", ""},
        {ChatCaido{"Twitch cerró la conexión"}, R"({"tipo":"chatCaido","motivo":"Twitch cerró la conexión"})", "", ""},
        {ChatConectado{"ana"}, R"({"tipo":"chatConectado","canal":"ana"})", "", ""},
        {ClipFallido{"x"}, R"({"tipo":"clipFallido","motivo":"x"})", "", ""},
        {Clip{std::nullopt, 7.3f, obs::acciones::recibo("obs.guardar_clip", "Clip", "en el búfer", "guardado en /a.mkv", true, "", true, 5)},
         R"({"tipo":"clip","sobreBaseDb":null,"chatX":7.3,"recibo":{"accion":"obs.guardar_clip","titulo":"Clip","antes":"en el búfer","despues":"guardado en /a.mkv","verificado":true,"respaldo":"","reversible":true,"cuando":5}})",
         "", ""},
        {Clip{std::numeric_limits<float>::infinity(), std::nullopt, {}}, "", "", ""},
        {ObsCaido{"OBS cerró la conexión"}, R"({"tipo":"obsCaido","motivo":"OBS cerró la conexión"})", "", ""},
        {ObsVuelto{}, R"({"tipo":"obsVuelto"})", "", ""},
    };
    EXPECT_EQ(evento_en_json(FramesPerdidos{nan}).dump(), R"({"tipo":"framesPerdidos","porcentaje":null})");
    for (const auto& c : casos) {
        const auto j = evento_en_json(c.e);
        // An empty `json` marks the clip with an infinite level. There the value itself is
        // checked, because nlohmann::json also prints a non-finite number as null, and the dump
        // could not tell the two apart.
        if (!c.json.empty()) EXPECT_EQ(j.dump(), c.json);
        else EXPECT_TRUE(j["sobreBaseDb"].is_null()) << j.dump();
        auto aviso = aviso_telegram(c.e);
        if (c.texto.empty()) {
            EXPECT_FALSE(aviso) << j.dump();
        } else {
            // Has to be an ASSERT: it leaves the test before the lines below read an empty
            // optional.
            ASSERT_TRUE(aviso);
            EXPECT_EQ(aviso->texto, c.texto);
            EXPECT_EQ(aviso->tipo, c.tipo);
        }
    }
}

}  // namespace unidad_obs_vigia_vigilar_test
