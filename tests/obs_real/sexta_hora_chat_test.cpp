// A streamer's sixth hour in the action chat, typed line by line against the
// harness's real OBS on its collection "Quinta" («Directo Principal» on air
// with «Micro Rode», «Música Lofi», the group «Redes» holding «Texto Redes»…),
// to which the test adds the game's sound and picture and two logos. Each
// line is asked through the chat's commands as the front end asks it, its
// card or answer checked, and the card's action run where one is offered,
// its effect read back from OBS:
//
//   - a complaint that nobody hears the streamer, the game or the music
//     names what OBS says of that sound and offers what mends it;
//   - the dead ends: a volume step in words, the words after a name, a source
//     inside a group by its words, the replay buffer, a short name, and of two
//     names the one not yet as asked.
//
// The seventh hour's lines follow on the same collection, with a game sound
// named in Japanese besides:
//
//   - the mic muted, the complaint typed in a hurry («nose me oye», «no se
//     me olle») gets the same mend as «no se me oye»; «baja ゲーム音» lowers
//     that source, «la música tapa mi voz» the music;
//   - «código» in a title, a chroma key, echo and a robotic voice say where
//     and how they are done, offering nothing else, and OBS keeps what they
//     did not touch;
//   - on the collection "Prueba", a scene only "Quinta" has is said to be
//     missing from this collection, the other one named.
//
// The eighth hour adds cameras that differ by an accent or a number and a
// scene «Juego»: the name as typed is the one changed, in the scene the card
// names; a complaint about the game's sound lowers it and leaves the scene
// on air; echo names the mic sent to the monitor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat/comandos.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace obs_real_sexta_hora_chat_test {

using Json = nlohmann::json;

namespace {

constexpr const char* PRINCIPAL = "Directo Principal";

class ChatSextaHora : public prueba::ComandosObsReal {
protected:
    void registrar() override { chat::registrar(tabla, estados); }

    void SetUp() override {
        ComandosObsReal::SetUp();
        if (HasFatalFailure()) return;
        cambiar_coleccion("Quinta", PRINCIPAL);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(d.crear_entrada(PRINCIPAL, "Audio del Juego", "pulse_output_capture", {{"device_id", "default"}}).ok());
        ASSERT_TRUE(d.crear_color(PRINCIPAL, "Captura del Juego").ok());
        ASSERT_TRUE(d.crear_color(PRINCIPAL, "Logo Twitch").ok());
        ASSERT_TRUE(d.crear_color(PRINCIPAL, "Logo Instagram").ok());
        como_al_empezar();
    }
    void TearDown() override {
        // What this test changed in the shared collection goes back, and what
        // it created goes while the collection is still the one on.
        como_al_empezar();
        d.deshacer();
        cambiar_coleccion("Prueba", "Escena");
        ComandosObsReal::TearDown();
    }

    // Every sound with sound and at 0 dB, heard in the stream, every item
    // shown, the main scene on air.
    void como_al_empezar() {
        for (const char* e : {"Micro Rode", "Música Lofi", "Audio del escritorio", "Audio del Juego"}) {
            d.exigir("SetInputMute", {{"inputName", e}, {"inputMuted", false}});
            d.exigir("SetInputVolume", {{"inputName", e}, {"inputVolumeDb", 0.0}});
            d.exigir("SetInputAudioMonitorType", {{"inputName", e}, {"monitorType", "OBS_MONITORING_TYPE_NONE"}});
        }
        for (const char* f : {"Redes", "Micro Rode", "Música Lofi", "Audio del Juego", "Logo Twitch", "Logo Instagram"})
            mostrar(PRINCIPAL, f, true);
        mostrar("Redes", "Texto Redes", true);
        d.exigir("SetCurrentProgramScene", {{"sceneName", PRINCIPAL}});
    }

public:
    // The table's lines set OBS up and read it back through these.
    using ComandosObsReal::d;
    using ComandosObsReal::id;

    // OBS as each line of a table expects it before it is typed.
    virtual void al_empezar() { como_al_empezar(); }

    void mostrar(const std::string& escena, const std::string& fuente, bool visible) {
        d.exigir("SetSceneItemEnabled",
                 {{"sceneName", escena}, {"sceneItemId", id(escena, fuente)}, {"sceneItemEnabled", visible}});
    }
    bool se_ve(const std::string& escena, const std::string& fuente) {
        return d.exigir("GetSceneItemEnabled", {{"sceneName", escena}, {"sceneItemId", id(escena, fuente)}})
            .value("sceneItemEnabled", false);
    }
    double volumen(const std::string& entrada) {
        return d.exigir("GetInputVolume", {{"inputName", entrada}}).value("inputVolumeDb", 99.0);
    }
    bool silenciada(const std::string& entrada) {
        return d.exigir("GetInputMute", {{"inputName", entrada}}).value("inputMuted", true);
    }

    Json llamar(const std::string& comando, Json args) {
        auto r = ComandosObsReal::llamar(comando, std::move(args));
        EXPECT_TRUE(r.ok()) << comando;
        return r.ok() ? *r : Json();
    }
};

struct Linea {
    const char* que;  // what OBS holds when it is typed
    std::function<void(ChatSextaHora&)> preparar;
    const char* mensaje;
    // A plan: its action and arguments, run and `comprobar` read back. A
    // refusal (no action): `dice` in its text, and `ofrece` exactly its offers.
    const char* accion;
    Json argumentos;
    std::string dice;
    std::function<void(ChatSextaHora&, const Json& hecho)> comprobar;
    // The offers exactly; none: any, but never about the picture or the encoder.
    std::optional<std::vector<std::string>> ofrece;
};

// Each line typed with OBS as it says, its card run and read back, or its
// refusal held to what it says and offers.
void recorrer(ChatSextaHora& t, const std::vector<Linea>& lineas) {
    for (const auto& l : lineas) {
        SCOPED_TRACE(std::string(l.que) + ": " + l.mensaje);
        t.al_empezar();
        if (l.preparar) l.preparar(t);
        const Json r = t.llamar("david_decidir", {{"mensaje", l.mensaje}});
        if (!l.accion) {
            ASSERT_EQ(r.value("tipo", ""), "negativa") << r;
            EXPECT_NE(r.value("mensaje", "").find(l.dice), std::string::npos) << r;
            std::vector<std::string> ofrece;
            for (const auto& a : r.value("enCambio", Json::array())) ofrece.push_back(a.value("accion", ""));
            for (const char* nunca : {"obs.diagnosticar", "obs.cambiar_salida", "obs.cambiar_bitrate"})
                EXPECT_EQ(std::find(ofrece.begin(), ofrece.end(), nunca), ofrece.end()) << r;
            if (l.ofrece) {
                EXPECT_EQ(ofrece, *l.ofrece) << r;
            }
            continue;
        }
        ASSERT_EQ(r.value("tipo", ""), "plan") << r;
        EXPECT_EQ(r.value("accion", ""), l.accion) << r;
        EXPECT_EQ(r.value("argumentos", Json()), l.argumentos) << r;
        EXPECT_NE(r.value("razon", "").find(l.dice), std::string::npos) << r;
        const Json hecho =
            t.llamar("david_ejecutar", {{"accion", r.value("accion", "")}, {"argumentos", r.value("argumentos", Json::object())}});
        ASSERT_EQ(hecho.value("tipo", ""), "hecho") << hecho;
        if (l.comprobar) l.comprobar(t, hecho);
    }
}

}  // namespace

TEST_F(ChatSextaHora, CadaLineaTieneSuTarjetaORespuestaHonrada) {
    const Json micro_con_sonido = {{"fuente", "Micro Rode"}, {"silenciar", false}};
    const std::vector<Linea> lineas = {
        // 1. A sound nobody hears: what OBS says of it, and what mends it.
        {"el micro silenciado", [](auto& t) { t.d.exigir("SetInputMute", {{"inputName", "Micro Rode"}, {"inputMuted", true}}); },
         "no se me oye!! q pasa", "audio.silenciar_fuente", micro_con_sonido, "«Micro Rode» está silenciada en OBS",
         [](auto& t, const Json&) { EXPECT_FALSE(t.silenciada("Micro Rode")); }},
        {"el micro a −∞",
         [](auto& t) { t.d.exigir("SetInputVolume", {{"inputName", "Micro Rode"}, {"inputVolumeMul", 0.0}}); },
         "no se me escucha nada", "audio.ajustar_volumen", {{"fuente", "Micro Rode"}, {"db", -10.0}}, "(−∞)",
         [](auto& t, const Json&) { EXPECT_NEAR(t.volumen("Micro Rode"), -10.0, 0.05); }},
        {"la música a -45 dB",
         [](auto& t) { t.d.exigir("SetInputVolume", {{"inputName", "Música Lofi"}, {"inputVolumeDb", -45.0}}); },
         "no suena la música", "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"db", -10.0}}, "a -45,0 dB",
         [](auto& t, const Json&) { EXPECT_NEAR(t.volumen("Música Lofi"), -10.0, 0.05); }},
        {"el juego oculto en la escena",
         [](auto& t) { t.mostrar(PRINCIPAL, "Audio del Juego", false); }, "no se oye el juego", "obs.ver_fuente",
         {{"fuente", "Audio del Juego"}, {"visible", true}, {"escena", PRINCIPAL}}, "oculta en la escena al aire",
         [](auto& t, const Json&) { EXPECT_TRUE(t.se_ve(PRINCIPAL, "Audio del Juego")); }},
        {"el micro solo al monitor",
         [](auto& t) {
             t.d.exigir("SetInputAudioMonitorType",
                        {{"inputName", "Micro Rode"}, {"monitorType", "OBS_MONITORING_TYPE_MONITOR_ONLY"}});
         },
         "nadie me oye", nullptr, nullptr, "«Solo monitorización (salida silenciada)»", nullptr, std::vector<std::string>{}},
        {"otra escena al aire, sin la música",
         [](auto& t) { t.d.exigir("SetCurrentProgramScene", {{"sceneName", "Entrevista"}}); }, "no suena la musica",
         nullptr, nullptr, "«Música Lofi» no está en la escena al aire «Entrevista»", nullptr, std::vector<std::string>{}},
        // All fine: said so; offered what it offered before, never the
        // diagnosis of dropped frames nor the resolution.
        {"todo bien", nullptr, "no se me oye!! q pasa", nullptr, nullptr,
         "En OBS «Micro Rode» suena: tiene sonido, está a 0,0 dB, sale en el directo y está en la escena al aire "
         "«Directo Principal».",
         nullptr, std::nullopt},
        // 2. The dead ends.
        {"el juego a -18 dB",
         [](auto& t) { t.d.exigir("SetInputVolume", {{"inputName", "Audio del Juego"}, {"inputVolumeDb", -18.0}}); },
         "el juego no se oye casi, subelo", "audio.ajustar_volumen", {{"fuente", "Audio del Juego"}, {"paso", 3.0}}, "",
         [](auto& t, const Json&) { EXPECT_NEAR(t.volumen("Audio del Juego"), -15.0, 0.05); }},
        {"la música a -9 dB",
         [](auto& t) { t.d.exigir("SetInputVolume", {{"inputName", "Música Lofi"}, {"inputVolumeDb", -9.0}}); },
         "sube la musica q es la ultima cancion", "audio.ajustar_volumen", {{"fuente", "Música Lofi"}, {"paso", 3.0}}, "",
         [](auto& t, const Json&) { EXPECT_NEAR(t.volumen("Música Lofi"), -6.0, 0.05); }},
        {"el texto dentro de «Redes»", nullptr, "pon el texto de las redes a la derecha del todo", "obs.mover_fuente",
         {{"fuente", "Texto Redes"}, {"posicion", "derecha"}, {"escena", PRINCIPAL}}, "",
         // Put back where the collection has it, for the tests after this one.
         [](auto& t, const Json& hecho) {
             const Json deshecho = t.llamar("david_deshacer", {{"archivo", hecho["recibo"]["respaldo"]},
                                                              {"titulo", hecho["recibo"]["titulo"]},
                                                              {"confirmado", true}});
             EXPECT_EQ(deshecho.value("tipo", ""), "hecho") << deshecho;
         }},
        {"la repetición", nullptr, "apaga el replay", nullptr, nullptr,
         "Apagar la repetición instantánea no está entre lo que sé hacer. En OBS se apaga con el botón «Detener el "
         "Búfer de Repetición», en el panel «Controles».",
         nullptr, std::vector<std::string>{}},
        {"dos logos", nullptr, "oculta el logo de insta", "obs.ver_fuente",
         {{"fuente", "Logo Instagram"}, {"visible", false}, {"escena", PRINCIPAL}}, "",
         [](auto& t, const Json&) {
             EXPECT_FALSE(t.se_ve(PRINCIPAL, "Logo Instagram"));
             EXPECT_TRUE(t.se_ve(PRINCIPAL, "Logo Twitch"));
         }},
        {"el texto oculto en el grupo visible", [](auto& t) { t.mostrar("Redes", "Texto Redes", false); },
         "vuelve a enseñar las redes", "obs.ver_fuente",
         {{"fuente", "Texto Redes"}, {"visible", true}, {"escena", PRINCIPAL}}, "",
         [](auto& t, const Json&) { EXPECT_TRUE(t.se_ve("Redes", "Texto Redes")); }},
        {"un nombre que OBS no tiene", nullptr, "sube el volumen del ventilador", nullptr, nullptr,
         "En OBS no hay ninguna fuente que se llame «ventilador».", nullptr, std::nullopt},
    };
    recorrer(*this, lineas);
}

namespace {

constexpr const char* JUEGO_JAPONES = "ゲーム音";

// The seventh hour: the same collection with a game sound named in Japanese.
class ChatSeptimaHora : public ChatSextaHora {
protected:
    void SetUp() override {
        ChatSextaHora::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(
            d.crear_entrada(PRINCIPAL, JUEGO_JAPONES, "pulse_output_capture", {{"device_id", "default"}}).ok());
    }

public:
    void al_empezar() override {
        como_al_empezar();
        d.exigir("SetInputVolume", {{"inputName", JUEGO_JAPONES}, {"inputVolumeDb", 0.0}});
    }
};

}  // namespace

TEST_F(ChatSeptimaHora, LasPrisasYLosNombresLleganASuArreglo) {
    const auto micro_silenciado = [](ChatSextaHora& t) {
        t.d.exigir("SetInputMute", {{"inputName", "Micro Rode"}, {"inputMuted", true}});
    };
    const auto con_sonido = [](ChatSextaHora& t, const Json&) { EXPECT_FALSE(t.silenciada("Micro Rode")); };
    const Json micro_con_sonido = {{"fuente", "Micro Rode"}, {"silenciar", false}};
    const std::vector<Linea> lineas = {
        // Typed in a hurry, with the mic muted: the mend of «no se me oye».
        {"el micro silenciado", micro_silenciado, "nose me oye", "audio.silenciar_fuente", micro_con_sonido,
         "«Micro Rode» está silenciada en OBS", con_sonido},
        {"el micro silenciado", micro_silenciado, "no se me olle", "audio.silenciar_fuente", micro_con_sonido,
         "«Micro Rode» está silenciada en OBS", con_sonido},
        // A name in another script is still the volume's.
        {"todo a 0 dB", nullptr, "baja ゲーム音", "audio.ajustar_volumen", {{"fuente", JUEGO_JAPONES}, {"paso", -3.0}},
         "", [](ChatSextaHora& t, const Json&) {
             EXPECT_NEAR(t.volumen(JUEGO_JAPONES), -3.0, 0.05);
             EXPECT_NEAR(t.volumen("Audio del Juego"), 0.0, 0.05);
         }},
        // What covers the voice goes down.
        {"todo a 0 dB", nullptr, "la música tapa mi voz", "audio.ajustar_volumen",
         {{"fuente", "Música Lofi"}, {"paso", -6.0}}, "", [](ChatSextaHora& t, const Json&) {
             EXPECT_NEAR(t.volumen("Música Lofi"), -6.0, 0.05);
             EXPECT_NEAR(t.volumen("Micro Rode"), 0.0, 0.05);
         }},
        // Done elsewhere: said where and how, nothing else offered.
        {"todo bien", nullptr, "pon el codigo del sorteo en el titulo", nullptr, nullptr, "en la casilla «Texto»",
         nullptr, std::vector<std::string>{}},
        {"todo bien", nullptr, "ponle una clave de croma a la camara", nullptr, nullptr, "«Clave de croma»", nullptr,
         std::vector<std::string>{}},
        {"todo bien", nullptr, "se oye eco", nullptr, nullptr, "«Monitorización desactivada»", nullptr,
         std::vector<std::string>{"audio.silenciar_fuente"}},
        {"todo bien", nullptr, "suena robotico el micro", nullptr, nullptr, "«Frecuencia de muestreo»", nullptr,
         std::vector<std::string>{}},
    };
    const Json filtros = d.exigir("GetSourceFilterList", {{"sourceName", "Cámara Facecam"}});
    recorrer(*this, lineas);
    // The refusals touched nothing.
    EXPECT_EQ(d.exigir("GetSourceFilterList", {{"sourceName", "Cámara Facecam"}}), filtros);
    EXPECT_EQ(d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""), PRINCIPAL);
}

TEST_F(ChatSeptimaHora, UnaEscenaDeOtraColeccionSeDiceDeEsta) {
    cambiar_coleccion("Prueba", "Escena");
    ASSERT_FALSE(HasFatalFailure());
    const Json r = llamar("david_decidir", {{"mensaje", "pon la entrevista"}});
    // Back before anything is judged: the fixture puts the collection right.
    cambiar_coleccion("Quinta", PRINCIPAL);
    ASSERT_EQ(r.value("tipo", ""), "negativa") << r;
    const std::string dice = r.value("mensaje", "");
    EXPECT_NE(dice.find("En OBS no hay ninguna escena «entrevista» en esta colección de escenas, «Prueba»."),
              std::string::npos)
        << r;
    EXPECT_NE(dice.find("«Quinta»"), std::string::npos) << r;
    EXPECT_NE(dice.find("«Colección de escenas»"), std::string::npos) << r;
    EXPECT_EQ(r.value("enCambio", Json::array()), (Json{{{"accion", "obs.listar_escenas"}, {"titulo", "Ver las escenas"}}}));
}


namespace {

// The eighth hour: the same collection with cameras that differ by an accent
// or a number («Cámara» and «Cámara 2» in the main scene, «Camara» alone in
// «Charla») and a scene «Juego».
class ChatOctavaHora : public ChatSextaHora {
protected:
    void SetUp() override {
        ChatSextaHora::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(d.crear_escena("Charla").ok());
        ASSERT_TRUE(d.crear_escena("Juego").ok());
        ASSERT_TRUE(d.crear_color(PRINCIPAL, "Cámara").ok());
        ASSERT_TRUE(d.crear_color(PRINCIPAL, "Cámara 2").ok());
        ASSERT_TRUE(d.crear_color("Charla", "Camara").ok());
    }

public:
    void al_empezar() override {
        como_al_empezar();
        mostrar(PRINCIPAL, "Cámara", true);
        mostrar("Charla", "Camara", true);
        d.exigir("SetSceneItemTransform", {{"sceneName", PRINCIPAL},
                                           {"sceneItemId", id(PRINCIPAL, "Cámara 2")},
                                           {"sceneItemTransform", {{"positionX", 100.0}, {"positionY", 100.0}}}});
    }
};

}  // namespace

// Each line acts on what it names, in the scene its card says, and a
// complaint that names the game's scene never puts it on air.
TEST_F(ChatOctavaHora, SoloCambiaLoNombradoDondeLaTarjetaDice) {
    const auto en_charla = [](ChatSextaHora& t) { t.d.exigir("SetCurrentProgramScene", {{"sceneName", "Charla"}}); };
    const auto al_aire = [](ChatSextaHora& t) {
        return t.d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
    };
    const std::vector<Linea> lineas = {
        {"«Charla» al aire", en_charla, "oculta la Camara", "obs.ver_fuente",
         {{"fuente", "Camara"}, {"visible", false}, {"escena", "Charla"}}, "Oculto «Camara» en «Charla».",
         [](ChatSextaHora& t, const Json&) {
             EXPECT_FALSE(t.se_ve("Charla", "Camara"));
             EXPECT_TRUE(t.se_ve(PRINCIPAL, "Cámara"));
         }},
        {"«Charla» al aire", en_charla, "oculta la cámara", "obs.ver_fuente",
         {{"fuente", "Cámara"}, {"visible", false}, {"escena", PRINCIPAL}}, "Oculto «Cámara» en «Directo Principal».",
         [](ChatSextaHora& t, const Json&) {
             EXPECT_FALSE(t.se_ve(PRINCIPAL, "Cámara"));
             EXPECT_TRUE(t.se_ve("Charla", "Camara"));
         }},
        {"todo a 0 dB", nullptr, "pon la cámara 2 arriba a la izquierda", "obs.mover_fuente",
         {{"fuente", "Cámara 2"}, {"posicion", "arriba_izquierda"}, {"escena", PRINCIPAL}},
         "Muevo «Cámara 2» de «Directo Principal» arriba a la izquierda.",
         [](ChatSextaHora& t, const Json&) {
             const Json sitio = t.d.exigir("GetSceneItemTransform",
                                           {{"sceneName", PRINCIPAL}, {"sceneItemId", t.id(PRINCIPAL, "Cámara 2")}});
             EXPECT_NE(sitio["sceneItemTransform"].value("positionX", 100.0), 100.0) << sitio;
         }},
        {"todo a 0 dB", nullptr, "el audio del juego esta re fuerte", "audio.ajustar_volumen",
         {{"fuente", "Audio del Juego"}, {"paso", -3.0}}, "",
         [al_aire](ChatSextaHora& t, const Json&) {
             EXPECT_NEAR(t.volumen("Audio del Juego"), -3.0, 0.05);
             EXPECT_EQ(al_aire(t), PRINCIPAL);
         }},
        {"todo a 0 dB", nullptr, "el juego no me deja oirme", "audio.ajustar_volumen",
         {{"fuente", "Audio del Juego"}, {"paso", -6.0}}, "",
         [al_aire](ChatSextaHora& t, const Json&) {
             EXPECT_NEAR(t.volumen("Audio del Juego"), -6.0, 0.05);
             EXPECT_EQ(al_aire(t), PRINCIPAL);
         }},
        {"el micro en «Monitorización y salida»",
         [](ChatSextaHora& t) {
             t.d.exigir("SetInputAudioMonitorType",
                        {{"inputName", "Micro Rode"}, {"monitorType", "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT"}});
         },
         "tengo eco", nullptr, nullptr, "«Micro Rode» está en «Monitorización y salida» en OBS", nullptr,
         std::vector<std::string>{}},
        {"todo a 0 dB", nullptr, "pon la scene de juego", "obs.cambiar_escena", {{"escena", "Juego"}},
         "«Juego»", [al_aire](ChatSextaHora& t, const Json&) { EXPECT_EQ(al_aire(t), "Juego"); }},
    };
    recorrer(*this, lineas);
}

}  // namespace obs_real_sexta_hora_chat_test
