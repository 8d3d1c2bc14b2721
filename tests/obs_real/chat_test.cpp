// The action chat against the real OBS, through its commands as the front end
// calls them: a scene change and a mute each leave a receipt and a history
// line and are undone from their snapshots; recording stops; the stream,
// really live on the loopback ingest, stops only with the typed word; and
// bad requests change nothing in OBS.

#include <QCoroTask>
#include <gtest/gtest.h>

#include <filesystem>

#include "chat/comandos.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_chat_test {

using Json = nlohmann::json;

namespace {

class ChatReal : public prueba::ComandosObsReal {
protected:
    void registrar() override {
        chat::registrar(tabla, estados);
    }
    void TearDown() override {
        d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
        ComandosObsReal::TearDown();
    }

    // Every chat command answers a value, never a refusal.
    Json llamar(const std::string& comando, Json args) {
        auto r = ComandosObsReal::llamar(comando, std::move(args));
        EXPECT_TRUE(r.ok()) << comando;
        return r.ok() ? *r : Json();
    }
    Json ejecutar(const std::string& accion, Json argumentos = Json::object(),
                  std::optional<std::string> confirmacion = std::nullopt) {
        Json args = {{"accion", accion}, {"argumentos", std::move(argumentos)}};
        if (confirmacion) args["confirmacion"] = *confirmacion;
        return llamar("david_ejecutar", std::move(args));
    }
    // The receipt of an answer that must be "hecho".
    Json hecho(const Json& r) {
        EXPECT_EQ(r.value("tipo", ""), "hecho") << r;
        return r.value("recibo", Json::object());
    }
    Json deshacer(const Json& recibo) {
        return llamar("david_deshacer", {{"archivo", recibo.value("respaldo", "")}, {"titulo", recibo.value("titulo", "")}});
    }
    std::filesystem::path carpeta() {
        auto c = obs::respaldo::carpeta_respaldos();
        EXPECT_TRUE(c.ok()) << c.error();
        return c.ok() ? *c : std::filesystem::path();
    }
    std::vector<std::string> historial() {
        std::vector<std::string> v;
        for (const auto& e : obs::acciones::historial::leer(carpeta())) v.push_back(e.accion);
        return v;
    }
    std::string al_aire() { return d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""); }
    bool silenciada(const std::string& entrada) {
        return d.exigir("GetInputMute", {{"inputName", entrada}}).value("inputMuted", false);
    }
    bool activa(const char* peticion) { return d.exigir(peticion).value("outputActive", false); }
    // What a refused request must leave as it was.
    Json estado_obs() {
        return {d.exigir("GetSceneList"), d.exigir("GetStreamStatus").value("outputActive", false),
                d.exigir("GetVideoSettings")};
    }
};

}  // namespace

TEST_F(ChatReal, EscenaYSilencioConSuReciboYSuDeshacer) {
    ASSERT_TRUE(d.crear_escena("CH Juego").ok());
    ASSERT_TRUE(d.crear_color("CH Juego", "CH Fondo", 0xff203040u, 32, 18).ok());
    ASSERT_TRUE(d.crear_entrada("CH Juego", "CH Micro", "pulse_input_capture", {{"device_id", "default"}}).ok());
    d.exigir("SetInputMute", {{"inputName", "CH Micro"}, {"inputMuted", false}});

    // «pon la escena CH Juego»
    const Json escena = hecho(ejecutar("obs.cambiar_escena", {{"escena", "CH Juego"}}));
    EXPECT_EQ(escena["antes"], "Escena");
    EXPECT_EQ(escena["verificado"], true);
    EXPECT_EQ(al_aire(), "CH Juego");
    ASSERT_TRUE(std::filesystem::exists(carpeta() / escena["respaldo"].get<std::string>()));

    // «silencia el micro»
    const Json silencio = hecho(ejecutar("audio.silenciar_fuente", {{"fuente", "CH Micro"}, {"silenciar", true}}));
    EXPECT_EQ(silencio["despues"], "silenciada");
    EXPECT_TRUE(silenciada("CH Micro"));
    EXPECT_EQ(historial(), (std::vector<std::string>{"audio.silenciar_fuente", "obs.cambiar_escena"}));

    // Undoing the mute brings the sound back and keeps the scene on air as
    // that snapshot recorded it.
    const Json d1 = deshacer(silencio);
    ASSERT_EQ(d1["tipo"], "hecho") << d1;
    EXPECT_EQ(d1["recibo"]["titulo"], "Deshecho: " + silencio["titulo"].get<std::string>());
    EXPECT_EQ(d1["informe"]["fallidos"], 0) << d1["informe"];
    EXPECT_EQ(d1["recibo"]["verificado"], true);
    // Its receipt says what changed, not how many requests the restore sent.
    EXPECT_EQ(d1["recibo"]["antes"], "");
    EXPECT_EQ(d1["recibo"]["despues"], "Sonido de «CH Micro»: silenciada → con sonido");
    EXPECT_FALSE(silenciada("CH Micro"));
    EXPECT_EQ(al_aire(), "CH Juego");

    // Undoing the scene change puts the first scene back on air at once:
    // the mute is back already, so the scene is all it changes.
    const Json d2 = deshacer(escena);
    ASSERT_EQ(d2["tipo"], "hecho") << d2;
    EXPECT_EQ(d2["informe"]["fallidos"], 0) << d2["informe"];
    EXPECT_EQ(al_aire(), "Escena");
    EXPECT_EQ(historial(), (std::vector<std::string>{"obs.restaurar", "obs.restaurar", "audio.silenciar_fuente",
                                                     "obs.cambiar_escena"}));
}

// Undoing an older change says which later ones go back with it and waits
// for the click; the undo itself can be undone from the snapshot of the
// present it wrote first; its result names what really differed.
TEST_F(ChatReal, DeshacerAlgoAntiguoAvisaYSuDeshacerSePuedeDeshacer) {
    ASSERT_TRUE(d.crear_escena("CH Charla").ok());
    ASSERT_TRUE(d.crear_color("CH Charla", "CH Tapiz", 0xff405060u, 32, 18).ok());
    ASSERT_TRUE(d.crear_escena("CH Juego").ok());
    ASSERT_TRUE(d.crear_entrada("CH Juego", "CH Micro", "pulse_input_capture", {{"device_id", "default"}}).ok());
    d.exigir("SetInputMute", {{"inputName", "CH Micro"}, {"inputMuted", false}});
    auto hay_escena = [&](const std::string& nombre) {
        const Json lista = d.exigir("GetSceneList");
        for (const auto& e : lista.value("scenes", Json::array()))
            if (e.value("sceneName", "") == nombre) return true;
        return false;
    };

    const Json borrar = hecho(ejecutar("obs.borrar_escena", {{"escena", "CH Charla"}}, ""));
    EXPECT_EQ(borrar["titulo"], "Borrar la escena «CH Charla»");
    ASSERT_FALSE(hay_escena("CH Charla"));
    const Json silencio = hecho(ejecutar("audio.silenciar_fuente", {{"fuente", "CH Micro"}, {"silenciar", true}}));
    ASSERT_TRUE(silenciada("CH Micro"));

    // The history names each change's snapshot: the snapshot list says what
    // each one came before.
    const auto lineas = obs::acciones::historial::leer(carpeta());
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_EQ(lineas[1].respaldo, borrar["respaldo"]);
    EXPECT_EQ(lineas[1].titulo, "Borrar la escena «CH Charla»");

    // Undo the deletion: the answer lists the mute and nothing changes.
    const Json aviso = deshacer(borrar);
    ASSERT_EQ(aviso["tipo"], "confirmar") << aviso;
    ASSERT_EQ(aviso["posteriores"].size(), 1u);
    EXPECT_EQ(aviso["posteriores"][0]["titulo"], silencio["titulo"]);
    EXPECT_FALSE(hay_escena("CH Charla"));
    EXPECT_TRUE(silenciada("CH Micro"));
    EXPECT_EQ(obs::acciones::historial::leer(carpeta()).size(), 2u);

    // Confirmed: the scene is back, and the mute went back with it.
    const Json hecho_ = llamar("david_deshacer", {{"archivo", borrar["respaldo"]},
                                                  {"titulo", borrar["titulo"]}, {"confirmado", true}});
    ASSERT_EQ(hecho_["tipo"], "hecho") << hecho_;
    EXPECT_EQ(hecho_["informe"]["fallidos"], 0) << hecho_["informe"];
    EXPECT_TRUE(hay_escena("CH Charla"));
    EXPECT_FALSE(silenciada("CH Micro"));
    EXPECT_EQ(hecho_["informe"]["diferencias"],
              Json::array({"Vuelve la escena «CH Charla»", "Vuelve la fuente «CH Tapiz»",
                           "Sonido de «CH Micro»: silenciada → con sonido"}))
        << hecho_["informe"]["diferencias"];

    // The snapshot of the present exists and undoes the undo: the mute comes back.
    const Json recibo = hecho_["recibo"];
    const std::string previo = hecho_["informe"]["respaldoPrevio"];
    ASSERT_TRUE(std::filesystem::exists(carpeta() / previo)) << previo;
    EXPECT_EQ(recibo["respaldo"], previo);
    EXPECT_EQ(recibo["reversible"], true);
    // The line says only «Deshecho: …»: before its click, undoing it names
    // what it brings back, read from OBS.
    const Json antes = deshacer(recibo);
    ASSERT_EQ(antes["tipo"], "confirmar") << antes;
    EXPECT_EQ(antes["posteriores"], Json::array());
    EXPECT_EQ(antes["diferencias"], Json::array({"Sonido de «CH Micro»: con sonido → silenciada"})) << antes;
    EXPECT_FALSE(silenciada("CH Micro"));
    const Json otra = llamar("david_deshacer", {{"archivo", recibo["respaldo"]}, {"confirmado", true}});
    ASSERT_EQ(otra["tipo"], "hecho") << otra;
    EXPECT_TRUE(silenciada("CH Micro"));
    EXPECT_EQ(otra["informe"]["diferencias"], Json::array({"Sonido de «CH Micro»: con sonido → silenciada"}))
        << otra["informe"]["diferencias"];
}

// The fifth hour's sequence: the facecam moved, the bitrate to 4500, the
// interview on air, the bitrate to 6000, the music muted. Undoing the move
// names the four after it and every difference; once it is done, the music's
// line says which undo took it back, and its own undo is refused without
// touching OBS: before, it put the interview back on air.
TEST_F(ChatReal, LoQueUnDeshacerYaDevolvioNoSeVuelveADeshacer) {
    ASSERT_TRUE(d.crear_escena("Directo Principal").ok());
    ASSERT_TRUE(d.crear_color("Directo Principal", "Cámara Facecam", 0xff3050a0u, 64, 36).ok());
    ASSERT_TRUE(d.crear_entrada("Directo Principal", "Música Lofi", "pulse_output_capture", {{"device_id", "default"}}).ok());
    ASSERT_TRUE(d.crear_escena("Entrevista").ok());
    d.exigir("SetInputMute", {{"inputName", "Música Lofi"}, {"inputMuted", false}});
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Directo Principal"}});
    const auto bitrate = [&] {
        return d.exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}})
            .value("parameterValue", "");
    };
    const auto facecam = [&] {
        const Json id = d.exigir("GetSceneItemId", {{"sceneName", "Directo Principal"}, {"sourceName", "Cámara Facecam"}});
        const Json t = d.exigir("GetSceneItemTransform", {{"sceneName", "Directo Principal"}, {"sceneItemId", id["sceneItemId"]}});
        return std::pair{t["sceneItemTransform"].value("positionX", -1.0), t["sceneItemTransform"].value("positionY", -1.0)};
    };
    const std::string bitrate_inicial = bitrate();
    const auto esquina = facecam();

    const Json mover = hecho(ejecutar("obs.mover_fuente", {{"fuente", "Cámara Facecam"}, {"posicion", "arriba_derecha"}}));
    ASSERT_NE(facecam(), esquina);
    (void)hecho(ejecutar("obs.cambiar_bitrate", {{"kbps", 4500}}, ""));
    (void)hecho(ejecutar("obs.cambiar_escena", {{"escena", "Entrevista"}}));
    (void)hecho(ejecutar("obs.cambiar_bitrate", {{"kbps", 6000}}, ""));
    const Json musica = hecho(ejecutar("audio.silenciar_fuente", {{"fuente", "Música Lofi"}, {"silenciar", true}}));
    ASSERT_EQ(al_aire(), "Entrevista");
    ASSERT_EQ(bitrate(), "6000");

    // «Deshacer» on the move: the four after it, and what OBS will really change.
    const Json aviso = deshacer(mover);
    ASSERT_EQ(aviso["tipo"], "confirmar") << aviso;
    EXPECT_EQ(aviso["posteriores"].size(), 4u) << aviso;
    const Json diferencias = aviso["diferencias"];
    for (const std::string& x : std::vector<std::string>{"«Cámara Facecam» en «Directo Principal» vuelve a su sitio y tamaño",
                                 "Sonido de «Música Lofi»: silenciada → con sonido",
                                 "Bitrate: 6000 kbps → " + bitrate_inicial + " kbps",
                                 "Escena al aire: «Entrevista» → «Directo Principal»"})
        EXPECT_NE(std::find(diferencias.begin(), diferencias.end(), Json(x)), diferencias.end()) << x << "\n" << diferencias;
    EXPECT_EQ(al_aire(), "Entrevista") << "only told";
    // «Deshacer también esos»
    const Json hecho_ = llamar("david_deshacer", {{"archivo", mover["respaldo"]}, {"titulo", mover["titulo"]}, {"confirmado", true}});
    ASSERT_EQ(hecho_["tipo"], "hecho") << hecho_;
    EXPECT_EQ(hecho_["recibo"]["titulo"], "Deshecho: Posición de Cámara Facecam");
    EXPECT_EQ(al_aire(), "Directo Principal");
    EXPECT_EQ(bitrate(), bitrate_inicial);
    EXPECT_FALSE(silenciada("Música Lofi"));
    EXPECT_EQ(facecam(), esquina);

    // «Lo que ha cambiado david»: the five lines say which undo took them back.
    const Json lista = obs::acciones::historial::listar(carpeta(), std::nullopt);
    ASSERT_EQ(lista.size(), 6u) << lista;
    EXPECT_FALSE(lista[0].contains("deshechoCon"));
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_EQ(lista[i]["deshechoCon"]["titulo"], "Deshecho: Posición de Cámara Facecam") << lista[i];

    // «Deshacer» on the music, from its receipt still in the chat: refused,
    // and OBS keeps the scene on air, the bitrate and the facecam.
    const Json otra = deshacer(musica);
    ASSERT_EQ(otra["tipo"], "fallo") << otra;
    EXPECT_EQ(otra["motivo"], "Este cambio ya está deshecho con «Deshecho: Posición de Cámara Facecam»: no queda nada "
                              "suyo por deshacer, así que no toco OBS.");
    EXPECT_EQ(al_aire(), "Directo Principal");
    EXPECT_EQ(bitrate(), bitrate_inicial);
    EXPECT_EQ(facecam(), esquina);
    EXPECT_EQ(obs::acciones::historial::leer(carpeta()).size(), 6u);
    d.exigir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"},
                                     {"parameterValue", bitrate_inicial}});
}

// The sixth hour: the music down to -20 dB, then muted, then «vuelve a la
// charla». Undoing either music change offers «Deshacer solo esto» first,
// which puts back that one setting, read back from OBS, and leaves the scene
// on air and the other change as they are; its receipt says what changed.
TEST_F(ChatReal, DeshacerSoloEstoDevuelveSuAjusteYDejaLaEscenaAlAire) {
    ASSERT_TRUE(d.crear_escena("CH Principal").ok());
    ASSERT_TRUE(d.crear_escena("CH Tranquila").ok());
    ASSERT_TRUE(d.crear_entrada("CH Principal", "CH Música", "pulse_output_capture", {{"device_id", "default"}}).ok());
    d.exigir("SetInputMute", {{"inputName", "CH Música"}, {"inputMuted", false}});
    d.exigir("SetInputVolume", {{"inputName", "CH Música"}, {"inputVolumeDb", -8.0}});
    d.exigir("SetCurrentProgramScene", {{"sceneName", "CH Principal"}});
    const auto volumen = [&] { return d.exigir("GetInputVolume", {{"inputName", "CH Música"}}).value("inputVolumeDb", 0.0); };

    const Json bajar = hecho(ejecutar("audio.ajustar_volumen", {{"fuente", "CH Música"}, {"db", -20}}));
    const Json mutear = hecho(ejecutar("audio.silenciar_fuente", {{"fuente", "CH Música"}, {"silenciar", true}}));
    (void)hecho(ejecutar("obs.cambiar_escena", {{"escena", "CH Tranquila"}}));
    ASSERT_NEAR(volumen(), -20.0, 0.05);
    ASSERT_TRUE(silenciada("CH Música"));

    struct Caso {
        const Json* recibo;
        std::string solo;          // what «Deshacer solo esto» offers
        std::string antes, despues;  // its receipt
    };
    const std::vector<Caso> casos = {
        {&mutear, "Sonido de «CH Música»: silenciada → con sonido", "Sonido de «CH Música»: silenciada", "con sonido"},
        {&bajar, "Volumen de «CH Música»: -20,0 dB → -8,0 dB", "Volumen de «CH Música»: -20,0 dB", "-8,0 dB"},
    };
    for (const auto& c : casos) {
        const Json& r = *c.recibo;
        const Json aviso = deshacer(r);
        ASSERT_EQ(aviso["tipo"], "confirmar") << aviso;
        EXPECT_EQ(aviso.value("soloEsto", ""), c.solo) << aviso;
        const Json dif = aviso["diferencias"];
        EXPECT_NE(std::find(dif.begin(), dif.end(), Json("Escena al aire: «CH Tranquila» → «CH Principal»")), dif.end())
            << "the whole return still says it: " << dif;

        const Json solo = llamar("david_deshacer", {{"archivo", r["respaldo"]}, {"titulo", r["titulo"]}, {"soloEsto", true}});
        ASSERT_EQ(solo["tipo"], "hecho") << solo;
        EXPECT_EQ(solo["recibo"]["titulo"], "Deshecho solo esto: " + r["titulo"].get<std::string>());
        EXPECT_EQ(solo["recibo"]["antes"], c.antes) << solo;
        EXPECT_EQ(solo["recibo"]["despues"], c.despues) << solo;
        EXPECT_EQ(solo["recibo"]["verificado"], true);
        EXPECT_EQ(solo["informe"]["diferencias"], Json::array({c.solo})) << solo;
        EXPECT_EQ(solo["informe"]["pasos"].size(), 1u) << solo;
        // Read back from OBS: the scene on air stays.
        EXPECT_EQ(al_aire(), "CH Tranquila");
        // Undone once: a second time is refused, naming this undo.
        const Json otra = llamar("david_deshacer", {{"archivo", r["respaldo"]}, {"titulo", r["titulo"]}, {"soloEsto", true}});
        EXPECT_EQ(otra["tipo"], "fallo") << otra;
    }
    EXPECT_FALSE(silenciada("CH Música"));
    EXPECT_NEAR(volumen(), -8.0, 0.05);
    EXPECT_EQ(al_aire(), "CH Tranquila");

    // The history marks the two music lines, and only them.
    const Json lista = obs::acciones::historial::listar(carpeta(), std::nullopt);
    ASSERT_EQ(lista.size(), 5u) << lista;
    EXPECT_FALSE(lista[2].contains("deshechoCon")) << "the scene change stands: " << lista[2];
    EXPECT_EQ(lista[3]["deshechoCon"]["titulo"], "Deshecho solo esto: " + mutear["titulo"].get<std::string>()) << lista;
    EXPECT_EQ(lista[4]["deshechoCon"]["titulo"], "Deshecho solo esto: " + bajar["titulo"].get<std::string>()) << lista;

    // A step whose setting a later step touched again cannot go back alone:
    // only the whole return is offered, and a click for it alone is refused.
    const Json primero = hecho(ejecutar("audio.ajustar_volumen", {{"fuente", "CH Música"}, {"db", -12}}));
    (void)hecho(ejecutar("audio.ajustar_volumen", {{"fuente", "CH Música"}, {"db", -4}}));
    const Json aviso = deshacer(primero);
    ASSERT_EQ(aviso["tipo"], "confirmar") << aviso;
    EXPECT_FALSE(aviso.contains("soloEsto")) << aviso;
    const Json solo = llamar("david_deshacer", {{"archivo", primero["respaldo"]}, {"soloEsto", true}});
    EXPECT_EQ(solo["tipo"], "fallo") << solo;
    EXPECT_NEAR(volumen(), -4.0, 0.05);
}

// The eighth hour: «oculta la cámara 2», then the streamer puts «CH Juego»
// on air in OBS. «Deshacer» on that line sends nothing: its card names the
// scene on air apart, as the streamer's own since, and offers the camera
// alone first; «Deshaz lo último» asks the same. «Deshacer solo esto» brings
// the camera back and leaves the scene the streamer chose on air; the whole
// return stays theirs to choose.
TEST_F(ChatReal, DeshacerNoDevuelveLaEscenaQuePusoElStreamer) {
    ASSERT_TRUE(d.crear_escena("CH Directo").ok());
    ASSERT_TRUE(d.crear_escena("CH Juego").ok());
    ASSERT_TRUE(d.crear_color("CH Directo", "CH Cámara 2", 0xff3050a0u, 32, 18).ok());
    d.exigir("SetCurrentProgramScene", {{"sceneName", "CH Directo"}});
    const auto visible = [&] {
        const Json id = d.exigir("GetSceneItemId", {{"sceneName", "CH Directo"}, {"sourceName", "CH Cámara 2"}});
        return d.exigir("GetSceneItemEnabled", {{"sceneName", "CH Directo"}, {"sceneItemId", id["sceneItemId"]}})
            .value("sceneItemEnabled", true);
    };

    const Json ocultar =
        hecho(ejecutar("obs.ver_fuente", {{"fuente", "CH Cámara 2"}, {"escena", "CH Directo"}, {"visible", false}}));
    ASSERT_FALSE(visible());
    d.exigir("SetCurrentProgramScene", {{"sceneName", "CH Juego"}});
    const auto lineas = obs::acciones::historial::leer(carpeta()).size();

    const Json aviso = deshacer(ocultar);
    ASSERT_EQ(aviso["tipo"], "confirmar") << aviso;
    EXPECT_EQ(aviso.value("tuyos", Json::array()), Json::array({"Escena al aire: «CH Juego» → «CH Directo»"})) << aviso;
    EXPECT_EQ(aviso.value("soloEsto", ""), "«CH Cámara 2» en «CH Directo»: oculta → visible") << aviso;
    EXPECT_EQ(al_aire(), "CH Juego") << "the first click sends nothing";
    EXPECT_FALSE(visible());
    EXPECT_EQ(obs::acciones::historial::leer(carpeta()).size(), lineas);

    // «Deshaz lo último» asks the same question for the same file, and its
    // «Deshacer solo esto» is the receipt's.
    const Json tarjeta = llamar("david_decidir", {{"mensaje", "deshaz lo último"}});
    ASSERT_EQ(tarjeta.value("accion", ""), "obs.restaurar") << tarjeta;
    const Json deshace = tarjeta.value("deshace", Json::object());
    EXPECT_EQ(deshace.value("archivo", ""), ocultar["respaldo"]) << tarjeta;
    EXPECT_EQ(deshace.value("pregunta", Json()), aviso) << tarjeta;
    EXPECT_EQ(obs::acciones::historial::leer(carpeta()).size(), lineas);

    const Json solo = llamar("david_deshacer", {{"archivo", deshace.value("archivo", "")},
                                                {"titulo", deshace.value("titulo", "")},
                                                {"soloEsto", true}});
    ASSERT_EQ(solo["tipo"], "hecho") << solo;
    EXPECT_EQ(solo["recibo"]["titulo"], "Deshecho solo esto: " + ocultar["titulo"].get<std::string>()) << solo;
    EXPECT_EQ(solo["recibo"]["verificado"], true);
    EXPECT_TRUE(visible());
    EXPECT_EQ(al_aire(), "CH Juego");
}

TEST_F(ChatReal, DeshazLoUltimoNombraCadaDiferenciaAntesDeSuClic) {
    ASSERT_TRUE(d.crear_escena("CH Directo").ok());
    ASSERT_TRUE(d.crear_escena("CH Charla").ok());
    ASSERT_TRUE(d.crear_entrada("CH Directo", "CH Lofi", "pulse_output_capture", {{"device_id", "default"}}).ok());
    d.exigir("SetInputMute", {{"inputName", "CH Lofi"}, {"inputMuted", false}});
    d.exigir("SetCurrentProgramScene", {{"sceneName", "CH Directo"}});
    const auto decidir = [&](const std::string& mensaje) { return llamar("david_decidir", {{"mensaje", mensaje}}); };

    // «mutea la musica», then the streamer switches scene in OBS itself:
    // undoing the mute now puts the snapshot back, scene on air included.
    (void)hecho(ejecutar("audio.silenciar_fuente", {{"fuente", "CH Lofi"}, {"silenciar", true}}));
    d.exigir("SetCurrentProgramScene", {{"sceneName", "CH Charla"}});
    const Json tarjeta = decidir("deshaz lo último");
    ASSERT_EQ(tarjeta.value("accion", ""), "obs.restaurar") << tarjeta;
    EXPECT_EQ(tarjeta["deshace"]["titulo"], "Sonido de CH Lofi") << tarjeta;
    const Json diferencias = tarjeta["deshace"]["diferencias"];
    for (const std::string& x : std::vector<std::string>{"Sonido de «CH Lofi»: silenciada → con sonido",
                                                         "Escena al aire: «CH Charla» → «CH Directo»"})
        EXPECT_NE(std::find(diferencias.begin(), diferencias.end(), Json(x)), diferencias.end()) << x << "\n" << tarjeta;
    EXPECT_EQ(al_aire(), "CH Charla") << "the card only tells";
    EXPECT_TRUE(silenciada("CH Lofi"));
    // The click does what the card listed.
    EXPECT_EQ(hecho(ejecutar("obs.restaurar"))["titulo"], "Deshecho: Sonido de CH Lofi");
    EXPECT_FALSE(silenciada("CH Lofi"));
    EXPECT_EQ(al_aire(), "CH Directo");

    // A change the streamer already took back in OBS: the card says so, and
    // a click sent all the same touches nothing and writes no line.
    (void)hecho(ejecutar("audio.silenciar_fuente", {{"fuente", "CH Lofi"}, {"silenciar", true}}));
    d.exigir("SetInputMute", {{"inputName", "CH Lofi"}, {"inputMuted", false}});
    const std::string nada =
        "OBS ya está como estaba antes de «Sonido de CH Lofi»: deshacerlo no cambiaría nada, así que no toco OBS.";
    const Json negativa = decidir("deshaz lo último");
    EXPECT_EQ(negativa.value("tipo", ""), "negativa") << negativa;
    EXPECT_EQ(negativa.value("mensaje", ""), nada) << negativa;
    const auto lineas = obs::acciones::historial::leer(carpeta()).size();
    const auto archivos = std::distance(std::filesystem::directory_iterator(carpeta()), {});
    EXPECT_EQ(ejecutar("obs.restaurar"), (Json{{"tipo", "fallo"}, {"motivo", nada}}));
    EXPECT_EQ(obs::acciones::historial::leer(carpeta()).size(), lineas);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta()), {}), archivos) << "no snapshot taken";
    EXPECT_FALSE(silenciada("CH Lofi"));
}

TEST_F(ChatReal, GrabacionYDirectoQueSoloSeCortaConLaPalabra) {
    // Every start and stop answers once OBS says the output got there.
    EXPECT_EQ(hecho(ejecutar("obs.iniciar_grabacion"))["verificado"], true);
    ASSERT_TRUE(d.esperar("GetRecordStatus", nullptr, [](const Json& j) { return j.value("outputActive", false); }).ok());
    // «para la grabación»
    const Json para = hecho(ejecutar("obs.detener_grabacion"));
    EXPECT_EQ(para["despues"].get<std::string>().rfind("guardada en ", 0), 0u) << para;
    EXPECT_EQ(para["verificado"], true);
    ASSERT_TRUE(d.esperar("GetRecordStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());

    auto real = prueba::obs_real();
    ASSERT_TRUE(d.emitir_a(real.rtmp, "chat").ok());
    ASSERT_TRUE(d.empezar_emision().ok());
    // «corta el directo»: without the word, and with a wrong one, nothing happens.
    const Json falta = ejecutar("obs.detener_emision");
    EXPECT_EQ(falta["tipo"], "faltaPalabra") << falta;
    EXPECT_EQ(falta["aviso"],
              "«Terminar la emisión» no se deshace con ningún respaldo. Escribe «terminar» si estás seguro.");
    EXPECT_EQ(ejecutar("obs.detener_emision", Json::object(), std::string("terminar."))["tipo"], "faltaPalabra");
    EXPECT_TRUE(activa("GetStreamStatus"));

    // The word as a phone keyboard leaves it, with a non-breaking space: the
    // chat and the action read it by one rule, so the stream stops.
    const Json fin = hecho(ejecutar("obs.detener_emision", Json::object(), std::string(" Terminar\u00a0")));
    EXPECT_EQ(fin["antes"], "al aire");
    EXPECT_EQ(fin["despues"], "parada");
    EXPECT_EQ(fin["verificado"], true);
    EXPECT_EQ(fin["reversible"], false);
    ASSERT_TRUE(d.esperar("GetStreamStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());
    EXPECT_EQ(historial(), (std::vector<std::string>{"obs.detener_emision", "obs.detener_grabacion",
                                                     "obs.iniciar_grabacion"}));
    // Stopping an output leaves nothing to restore from.
    EXPECT_EQ(deshacer(fin), (Json{{"tipo", "fallo"}, {"motivo", "Ese respaldo no es válido."}}));
}

TEST_F(ChatReal, LoQueNoValeNoCambiaNadaYRestaurarSinNombreVuelveAlUltimo) {
    ASSERT_TRUE(d.crear_escena("CH Otra").ok());
    ASSERT_TRUE(d.crear_color("CH Otra", "CH Caja", 0xff102030u, 16, 16).ok());
    // A real snapshot of this OBS, also under a name that is not the program's.
    const Json r = llamar("david_leer", {{"accion", "obs.respaldar"}, {"argumentos", Json::object()}});
    ASSERT_EQ(r["tipo"], "respaldo") << r;
    std::filesystem::copy_file(carpeta() / r["resumen"]["archivo"].get<std::string>(), carpeta() / "otro.json");

    const Json antes = estado_obs();
    const auto archivos = std::distance(std::filesystem::directory_iterator(carpeta()), {});
    const Json fallos[] = {
        ejecutar("obs.cambiar_la_vida", {{"escena", "CH Otra"}}),
        ejecutar("obs.cambiar_bitrate", {{"kbps", 10}}),
        ejecutar("obs.cambiar_salida", {{"ancho", 100}, {"alto", 720}, {"fps", 30}}),
        llamar("david_deshacer", {{"archivo", "../respaldos/" + r["resumen"]["archivo"].get<std::string>()}}),
        llamar("david_deshacer", {{"archivo", "otro.json"}}),
        llamar("david_deshacer", {{"archivo", "historial.jsonl"}}),
        llamar("david_deshacer", {{"archivo", "micro-1.txt"}}),
    };
    const std::string motivos[] = {
        "Eso no está en lo que sé hacer. Dime qué está roto y elijo de lo que tengo probado.",
        "10 está fuera de lo que admite el bitrate: tiene que estar entre 500 y 50000.",
        "100 está fuera de lo que admite el ancho: tiene que estar entre 320 y 4096.",
        "Ese respaldo no es válido.",
        "No encuentro ese respaldo. Puede que se haya borrado.",
        "No encuentro ese respaldo. Puede que se haya borrado.",
        "No encuentro ese respaldo. Puede que se haya borrado.",
    };
    for (std::size_t i = 0; i < std::size(fallos); ++i)
        EXPECT_EQ(fallos[i], (Json{{"tipo", "fallo"}, {"motivo", motivos[i]}})) << i;
    EXPECT_EQ(ejecutar("obs.detener_emision")["tipo"], "faltaPalabra");
    EXPECT_EQ(estado_obs(), antes);
    EXPECT_TRUE(historial().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(carpeta()), {}), archivos);

    // A change, then obs.restaurar with a blank name: the last change is
    // undone by the snapshot it wrote, and puts the first scene back.
    const Json cambio = hecho(ejecutar("obs.cambiar_escena", {{"escena", "CH Otra"}}));
    EXPECT_EQ(al_aire(), "CH Otra");
    const Json vuelta = hecho(ejecutar("obs.restaurar", {{"archivo", "  "}}));
    EXPECT_EQ(vuelta["titulo"], "Deshecho: " + cambio["titulo"].get<std::string>());
    EXPECT_EQ(al_aire(), "Escena");
    EXPECT_EQ(historial(), (std::vector<std::string>{"obs.restaurar", "obs.cambiar_escena"}));
}

// «arregla mi micro» and its undo: the chain goes on with a receipt and a
// history line; the undo removes exactly david's filters, keeps the user's,
// and marks the receipt so a second undo says it is gone.
TEST_F(ChatReal, CadenaDelMicroYSuDeshacer) {
    ASSERT_TRUE(d.crear_escena("CH Cadena").ok());
    ASSERT_TRUE(d.crear_entrada("CH Cadena", "CH Mic", "pulse_input_capture", {{"device_id", "default"}}).ok());
    d.exigir("CreateSourceFilter", {{"sourceName", "CH Mic"}, {"filterName", "Ganancia"}, {"filterKind", "gain_filter"}});

    const Json r = hecho(ejecutar("audio.preparar_micro", {{"perfil", "radio"}, {"entrada", " CH Mic "}}));
    EXPECT_EQ(r["titulo"], "Filtros del micro «CH Mic»");
    EXPECT_EQ(r["verificado"], true);
    const std::string archivo = r["respaldo"];
    EXPECT_EQ(archivo.rfind("micro-", 0), 0u) << archivo;
    EXPECT_EQ(d.exigir("GetSourceFilterList", {{"sourceName", "CH Mic"}})["filters"].size(), 5u);
    EXPECT_EQ(historial(), std::vector<std::string>{"audio.preparar_micro"});

    const Json u = deshacer(r);
    ASSERT_EQ(u["tipo"], "hecho") << u;
    EXPECT_EQ(u["informe"]["aplicados"], 4);
    EXPECT_EQ(u["informe"]["fallidos"], 0);
    EXPECT_EQ(u["informe"]["pasos"][0]["que"], "Quitar «david · Supresión de ruido» de «CH Mic»");
    EXPECT_EQ(u["recibo"]["antes"], "4 filtros de david en «CH Mic»");
    EXPECT_EQ(u["recibo"]["despues"], "sin la cadena de david");
    const Json quedan = d.exigir("GetSourceFilterList", {{"sourceName", "CH Mic"}});
    ASSERT_EQ(quedan["filters"].size(), 1u) << quedan;
    EXPECT_EQ(quedan["filters"][0]["filterName"], "Ganancia");

    EXPECT_EQ(deshacer(r), (Json{{"tipo", "fallo"}, {"motivo", "Esa cadena del micro ya no está puesta (o ya la quité)."}}));
    EXPECT_EQ(historial(), std::vector<std::string>{"audio.preparar_micro"});
}

}  // namespace obs_real_chat_test
