// The action commands against the real OBS, through the command table as the
// front end calls them: scenes and sources, audio, recording, the virtual
// camera's refusal, and the live branches with OBS really streaming to the
// loopback ingest (the typed word, the on-air scene, the bitrate through the
// temporary profile).

#include <QCoroTask>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "lib/despacho.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_acciones_test {

using Json = nlohmann::json;

namespace {

class AccionesReales : public prueba::ComandosObsReal {
protected:
    void registrar() override {
        obs::acciones::registrar(tabla, estados);
    }
    void TearDown() override {
        // A test that started the stream through the action and failed half
        // way leaves it to be stopped here.
        if (d.exigir("GetStreamStatus").value("outputActive", false)) {
            EXPECT_TRUE(d.parar_emision().ok());
        }
        d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
        ComandosObsReal::TearDown();
    }

    static std::string texto(const lib::Respuesta& r) { return r.ok() ? r->dump() : r.error().get<std::string>(); }
    Json recibo(const std::string& comando, Json args = Json::object()) {
        auto r = llamar(comando, std::move(args));
        EXPECT_TRUE(r.ok()) << comando << ": " << texto(r);
        return r.ok() ? *r : Json::object();
    }
    std::filesystem::path carpeta() {
        auto c = obs::respaldo::carpeta_respaldos();
        EXPECT_TRUE(c.ok()) << c.error();
        return c.ok() ? *c : std::filesystem::path();
    }
    std::size_t lineas() { return obs::acciones::historial::leer(carpeta()).size(); }
    std::string al_aire() { return d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""); }
    bool hay_escena(const std::string& nombre) {
        const Json lista = d.exigir("GetSceneList");
        for (const auto& e : lista["scenes"])
            if (e.value("sceneName", "") == nombre) return true;
        return false;
    }
    std::string perfil() { return d.exigir("GetProfileList").value("currentProfileName", ""); }
};

}  // namespace

TEST_F(AccionesReales, EscenasYFuentes) {
    ASSERT_TRUE(d.crear_escena("AC Uno").ok());
    ASSERT_TRUE(d.crear_color("AC Uno", "AC Caja", 0xff2040c0u, 32, 18).ok());

    auto r = recibo("obs_cambiar_escena", {{"escena", "AC Uno"}});
    EXPECT_EQ(r["antes"], "Escena");
    EXPECT_EQ(r["despues"], "AC Uno");
    EXPECT_EQ(r["verificado"], true);
    EXPECT_TRUE(std::filesystem::exists(carpeta() / r["respaldo"].get<std::string>()));
    EXPECT_EQ(al_aire(), "AC Uno");

    // Refusals change nothing.
    EXPECT_EQ(texto(llamar("obs_cambiar_escena", {{"escena", "ac uno"}})).rfind(
                  "En OBS no hay ninguna escena que se llame «ac uno». Las que hay: ", 0),
              0u);
    EXPECT_EQ(texto(llamar("obs_ver_fuente", {{"fuente", "Nada"}, {"visible", false}})),
              "La escena «AC Uno» no tiene ninguna fuente llamada «Nada». Tiene: AC Caja");
    EXPECT_EQ(al_aire(), "AC Uno");

    auto v = recibo("obs_ver_fuente", {{"fuente", "AC Caja"}, {"visible", false}});
    EXPECT_EQ(v["titulo"], "AC Caja en «AC Uno»");
    EXPECT_EQ(v["despues"], "oculta");
    EXPECT_EQ(v["verificado"], true);

    auto m = recibo("obs_mover_fuente", {{"escena", "AC Uno"}, {"fuente", "AC Caja"}, {"x", 100}, {"y", 50.4}});
    EXPECT_EQ(m["antes"], "0, 0");
    EXPECT_EQ(m["despues"], "100, 50");
    EXPECT_EQ(m["verificado"], true);

    auto b = recibo("obs_borrar_fuente", {{"fuente", "AC Caja"}});
    EXPECT_EQ(b["despues"], "quitada");
    EXPECT_EQ(b["verificado"], true);

    // The scene on air asks first; another scene goes at once.
    ASSERT_TRUE(d.crear_escena("AC Dos").ok());
    EXPECT_EQ(texto(llamar("obs_borrar_escena", {{"escena", "AC Uno"}})),
              "«AC Uno» es la que está al aire: al borrarla, la pantalla se queda sin nada hasta que cambies de "
              "escena. Si aun así quieres hacerlo, confírmalo y david lo hace.");
    auto be = recibo("obs_borrar_escena", {{"escena", "AC Dos"}});
    EXPECT_EQ(be["antes"], "en la colección");
    EXPECT_EQ(be["despues"], "borrada");
    EXPECT_EQ(be["verificado"], true);
    EXPECT_FALSE(hay_escena("AC Dos"));
    EXPECT_EQ(lineas(), 5u);
}

TEST_F(AccionesReales, Audio) {
    ASSERT_TRUE(d.crear_escena("AC Audio").ok());
    ASSERT_TRUE(d.crear_entrada("AC Audio", "AC Micro", "pulse_input_capture", {{"device_id", "default"}}).ok());
    ASSERT_TRUE(d.crear_color("AC Audio", "AC Imagen", 0xff000000u, 16, 16).ok());

    auto v = recibo("obs_ajustar_volumen", {{"fuente", "ac micro"}, {"db", -12.5}});
    EXPECT_EQ(v["titulo"], "Volumen de AC Micro");
    EXPECT_EQ(v["despues"], "-12,5 dB");
    EXPECT_EQ(v["verificado"], true);
    EXPECT_EQ(texto(llamar("obs_ajustar_volumen", {{"fuente", "AC Micro"}, {"db", 0.5}})).rfind("0,5 dB no es", 0), 0u);
    EXPECT_EQ(texto(llamar("obs_ajustar_volumen", {{"fuente", "AC Imagen"}, {"db", -3}})).rfind(
                  "No sé a qué fuente del mezclador te refieres con «AC Imagen». Las que tienen sonido: ", 0),
              0u);

    auto s = recibo("obs_silenciar_fuente", {{"fuente", "AC Micro"}, {"silenciar", true}});
    EXPECT_EQ(s["despues"], "silenciada");
    EXPECT_EQ(texto(llamar("obs_silenciar_fuente", {{"fuente", "AC Micro"}, {"silenciar", true}})),
              "«AC Micro» ya está silenciada");

    auto a = recibo("audio_volumen", {{"entrada", "AC Micro"}, {"db", 40}});
    EXPECT_NEAR(a["despuesDb"].get<double>(), 26.0, 0.05);
    EXPECT_EQ(texto(llamar("audio_volumen", {{"entrada", "AC Nada"}, {"db", -3}})),
              "En OBS no hay ninguna entrada de audio que se llame «AC Nada»");
    d.exigir("CreateSourceFilter", {{"sourceName", "AC Micro"}, {"filterName", "Ganancia"}, {"filterKind", "gain_filter"}});
    const Json lista = recibo("audio_listar");
    bool visto = false;
    for (const auto& e : lista) {
        EXPECT_NE(e["nombre"], "AC Imagen");
        if (e["nombre"] == "AC Micro") {
            visto = true;
            EXPECT_EQ(e["tipo"], "pulse_input_capture");
            EXPECT_EQ(e["silenciada"], true);
            EXPECT_EQ(e["filtros"], Json::array({"Ganancia"}));
        }
    }
    EXPECT_TRUE(visto);
}

TEST_F(AccionesReales, GrabacionYCamaraVirtual) {
    // Each receipt waits for OBS to report the output started or stopped.
    auto g = recibo("obs_iniciar_grabacion");
    EXPECT_EQ(g["antes"], "parada");
    // It names the profile OBS records with, read from OBS.
    EXPECT_EQ(g["despues"], "grabando, con el perfil «" + perfil() + "» de OBS");
    EXPECT_EQ(g["verificado"], true);
    EXPECT_EQ(texto(llamar("obs_cambiar_salida", {{"ancho", 160}, {"alto", 90}, {"fps", 10}})),
              "Estás grabando: OBS no deja cambiar la resolución ni los FPS con una salida activa. Se cambia al acabar");
    auto p = recibo("obs_detener_grabacion");
    EXPECT_EQ(p["despues"].get<std::string>().rfind("guardada en ", 0), 0u) << p;
    EXPECT_EQ(p["verificado"], true);
    EXPECT_FALSE(d.exigir("GetRecordStatus").value("outputActive", true));

    // With nothing active the size changes, within the canvas only.
    const Json video = d.exigir("GetVideoSettings");
    auto s = recibo("obs_cambiar_salida", {{"ancho", 160}, {"alto", 90}, {"fps", 10}});
    EXPECT_EQ(s["despues"], "160×90 a 10 fps");
    EXPECT_EQ(s["verificado"], true);
    EXPECT_EQ(texto(llamar("obs_cambiar_salida", {{"ancho", 321}, {"alto", 180}, {"fps", 10}})).rfind(
                  "No se puede sacar 321×180 de un lienzo de 320×180.", 0),
              0u);
    d.exigir("SetVideoSettings", video);

    // No v4l2loopback here: OBS has no virtual camera to start. The action
    // says so and what to do instead of OBS's «not available» (or, should
    // OBS take the request, answers a receipt not verified), and the camera
    // stays off.
    auto estado_camara = d.pedir("GetVirtualCamStatus");
    ASSERT_TRUE(estado_camara.ok());
    auto c = llamar("obs_camara_virtual", {{"encender", true}});
    if (!estado_camara->ok) {
        ASSERT_EQ(estado_camara->codigo, 604) << estado_camara->comentario;
        EXPECT_EQ(texto(c).rfind("Este OBS no tiene cámara virtual, así que no hay ninguna que encender ni apagar.", 0), 0u)
            << texto(c);
    } else if (c.ok()) {
        EXPECT_EQ(c->at("verificado"), false) << texto(c);
    }
    EXPECT_EQ(lineas(), c.ok() ? 4u : 3u);
}

TEST_F(AccionesReales, EnDirecto) {
    auto real = prueba::obs_real();
    ASSERT_TRUE(d.crear_escena("AC Vivo").ok());
    ASSERT_TRUE(d.crear_color("AC Vivo", "AC Fondo", 0xff102030u, 32, 18).ok());
    d.exigir("SetCurrentProgramScene", {{"sceneName", "AC Vivo"}});
    const std::string bitrate = d.exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                                 {"parameterName", "VBitrate"}})
                                    .value("parameterValue", "300");
    ASSERT_TRUE(d.emitir_a(real.rtmp, "acciones").ok());
    // Going live through the action: the receipt waits until OBS says the
    // stream is up.
    auto inicio = recibo("obs_iniciar_emision");
    EXPECT_EQ(inicio["antes"], "parada");
    EXPECT_EQ(inicio["despues"], "al aire, con el perfil «" + perfil() + "» de OBS");
    EXPECT_EQ(inicio["verificado"], true);
    ASSERT_TRUE(d.exigir("GetStreamStatus").value("outputActive", false));

    const std::string palabra =
        "Esto CORTA tu directo y los espectadores lo ven caerse. No se deshace con ningún respaldo. Si estás "
        "seguro, escribe «terminar».";
    EXPECT_EQ(texto(llamar("obs_detener_emision")), palabra);
    EXPECT_EQ(texto(llamar("obs_detener_emision", {{"confirmacion", "terminar."}})), palabra);
    EXPECT_TRUE(d.exigir("GetStreamStatus").value("outputActive", false));

    EXPECT_EQ(texto(llamar("obs_borrar_escena", {{"escena", "AC Vivo"}, {"confirmado", true}})),
              "«AC Vivo» está al aire y estás EN DIRECTO. Cambia de escena antes: david no borra la escena que está "
              "saliendo.");
    EXPECT_EQ(texto(llamar("obs_borrar_fuente", {{"fuente", "AC Fondo"}})).rfind("Estás EN DIRECTO y «AC Vivo»", 0), 0u);
    EXPECT_TRUE(hay_escena("AC Vivo"));

    const std::string usuario = perfil();
    auto b = recibo("obs_cambiar_bitrate", {{"kbps", 800}, {"confirmado", true}});
    EXPECT_EQ(b["despues"], "800 kbps (aplicado al directo, sin cortarlo)");
    EXPECT_EQ(b["verificado"], true);
    EXPECT_EQ(perfil(), usuario);
    EXPECT_EQ(d.exigir("GetProfileList")["profiles"].dump().find("david-puente"), std::string::npos);
    EXPECT_TRUE(d.exigir("GetStreamStatus").value("outputActive", false));

    // A leftover temporary profile from an interrupted run is cleared too.
    d.exigir("CreateProfile", {{"profileName", "david-puente"}});
    d.exigir("SetCurrentProfile", {{"profileName", usuario}});
    ASSERT_TRUE(d.esperar("GetProfileList", nullptr, [&](const Json& j) { return j.value("currentProfileName", "") == usuario; }).ok());
    auto b2 = recibo("obs_cambiar_bitrate", {{"kbps", 900}});
    EXPECT_EQ(b2["despues"], "900 kbps (aplicado al directo, sin cortarlo)");
    EXPECT_EQ(perfil(), usuario);
    EXPECT_EQ(d.exigir("GetProfileList")["profiles"].dump().find("david-puente"), std::string::npos);

    auto fin = recibo("obs_detener_emision", {{"confirmacion", " Terminar "}});
    EXPECT_EQ(fin["antes"], "al aire");
    EXPECT_EQ(fin["despues"], "parada");
    EXPECT_EQ(fin["verificado"], true);
    EXPECT_EQ(fin["reversible"], false);
    EXPECT_FALSE(d.exigir("GetStreamStatus").value("outputActive", true));
    EXPECT_EQ(texto(llamar("obs_detener_emision", {{"confirmacion", "terminar"}})), "No hay ninguna emisión al aire");
    d.exigir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"},
                                     {"parameterValue", bitrate}});
}

// The output recommendation on the real canvas: a canvas narrower than every
// row is refused as the limit it is, without touching anything; on a
// 1280×720 canvas the recommendation says the canvas limits it and is
// applied as two receipts and two history lines.
TEST_F(AccionesReales, Recomendacion) {
    const Json bien = {{"plataforma", "youtube"}, {"subidaMbps", 100}, {"prioridad", "nitidez"}};
    Json aplicar = bien;
    aplicar["confirmado"] = true;
    const Json video = d.exigir("GetVideoSettings");
    const std::string lienzo_pequeno = "Tu conexión daría para 1920×1080 a 60 fps, pero el lienzo de OBS es de " +
                                       std::to_string(video.value("baseWidth", 0)) + "×" +
                                       std::to_string(video.value("baseHeight", 0)) +
                                       ": el límite lo pone el lienzo, no tu conexión. Sube la resolución base en "
                                       "Ajustes → Vídeo (y recoloca tus escenas) y te recomiendo de nuevo.";
    EXPECT_EQ(texto(llamar("obs_recomendar", bien)), lienzo_pequeno);
    EXPECT_EQ(texto(llamar("obs_aplicar_recomendacion", aplicar)), lienzo_pequeno);
    EXPECT_EQ(lineas(), 0u);

    const Json bitrate =
        d.exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}});
    Json lienzo = video;
    lienzo["baseWidth"] = 1280;
    lienzo["baseHeight"] = 720;
    d.exigir("SetVideoSettings", lienzo);

    auto r = recibo("obs_recomendar", bien);
    EXPECT_EQ(r["ancho"], 1280);
    EXPECT_EQ(r["alto"], 720);
    EXPECT_EQ(r["fps"], 30);
    EXPECT_EQ(r["kbps"], 12000);
    EXPECT_EQ(r["porque"].back().get<std::string>().rfind("El límite aquí lo pone tu lienzo, no tu conexión", 0), 0u)
        << r["porque"];
    auto a = recibo("obs_aplicar_recomendacion", aplicar);
    ASSERT_EQ(a["recibos"].size(), 2u) << a;
    EXPECT_EQ(a["recibos"][0]["despues"], "1280×720 a 30 fps");
    EXPECT_EQ(a["recibos"][0]["verificado"], true);
    EXPECT_EQ(a["recibos"][1]["accion"], "obs.cambiar_bitrate");
    EXPECT_EQ(a["recibos"][1]["verificado"], true) << a;
    EXPECT_TRUE(a["avisos"].empty()) << a;
    EXPECT_EQ(lineas(), 2u);

    d.exigir("SetVideoSettings", video);
    d.exigir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                     {"parameterName", "VBitrate"},
                                     {"parameterValue", bitrate.value("parameterValue", "300")}});
}

// Frame rates past OBS's 32 bits (2^32 arrives as 0 and OBS divides by it;
// 2^63 arrived as another rate) are refused before anything is sent: OBS
// still answers, its video settings untouched, and no history line is written.
TEST_F(AccionesReales, FotogramasQueObsNoPuedeGuardarNoSeMandan) {
    const Json video = d.exigir("GetVideoSettings");
    for (const std::uint64_t fps : {4294967296ull, 9223372036854775808ull}) {
        auto r = llamar("obs_cambiar_salida", {{"ancho", 320}, {"alto", 180}, {"fps", fps}, {"confirmado", true}});
        ASSERT_FALSE(r.ok()) << fps;
        EXPECT_EQ(texto(r), "No lo cambio: el numerador de los fotogramas por segundo vale " + std::to_string(fps) +
                                " y tiene que ser un número entero entre 1 y 4294967295");
    }
    EXPECT_EQ(d.exigir("GetVideoSettings"), video);
    EXPECT_EQ(lineas(), 0u);
}

// A fresh profile has no replay buffer: both actions are refused with where
// to enable it. The harness's profile has a 10 s replay buffer writing into
// its recordings folder, not running at first: saving is refused until it is
// turned on, then a real clip file appears and the receipt names it.
TEST_F(AccionesReales, Clips) {
    // A new profile has the replay buffer switched off: both actions say
    // where to enable it.
    const std::string usuario = perfil();
    d.exigir("CreateProfile", {{"profileName", "AC Sin búfer"}});
    ASSERT_TRUE(d.esperar("GetProfileList", nullptr, [](const Json& j) { return j.value("currentProfileName", "") == "AC Sin búfer"; }).ok());
    for (const char* accion : {"obs_guardar_clip", "obs_activar_clips"})
        EXPECT_EQ(texto(llamar(accion)).rfind("La repetición instantánea está deshabilitada en los ajustes de OBS "
                                              "(«Habilitar búfer de repetición», en Ajustes → Salida).", 0),
                  0u)
            << accion << ": " << texto(llamar(accion));
    d.exigir("SetCurrentProfile", {{"profileName", usuario}});
    ASSERT_TRUE(d.esperar("GetProfileList", nullptr, [&](const Json& j) { return j.value("currentProfileName", "") == usuario; }).ok());
    d.exigir("RemoveProfile", {{"profileName", "AC Sin búfer"}});

    (void)d.pedir("StopReplayBuffer");
    ASSERT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());
    EXPECT_EQ(texto(llamar("obs_guardar_clip")).rfind("No puedo clipear eso: la repetición instantánea está apagada", 0),
              0u);
    EXPECT_EQ(lineas(), 0u);

    // OBS reports the buffer running only a moment after the start: the
    // receipt reads it back once OBS says so.
    auto a = recibo("obs_activar_clips");
    EXPECT_EQ(a["antes"], "apagada");
    EXPECT_EQ(a["despues"], "encendida");
    EXPECT_EQ(a["verificado"], true);
    EXPECT_TRUE(d.exigir("GetReplayBufferStatus").value("outputActive", false));
    EXPECT_EQ(texto(llamar("obs_activar_clips")),
              "La repetición instantánea ya está encendida: cuando pase algo, dime «clipea eso»");

    // A couple of seconds of frames in the buffer, so there is something to save.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    auto c = recibo("obs_guardar_clip");
    const std::string despues = c.value("despues", "");
    ASSERT_EQ(despues.rfind("guardado en ", 0), 0u) << c;
    EXPECT_EQ(c["verificado"], true);
    const std::filesystem::path ruta = despues.substr(std::string("guardado en ").size());
    EXPECT_EQ(ruta.parent_path(), std::filesystem::path(prueba::obs_real().grabaciones));
    EXPECT_TRUE(std::filesystem::exists(ruta)) << ruta;
    EXPECT_EQ(lineas(), 2u);

    d.exigir("StopReplayBuffer");
    ASSERT_TRUE(d.esperar("GetReplayBufferStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());
}

// The four real filter kinds on a microphone input, listed and taken off
// again; OBS 29's websocket cannot list filter kinds, so every one is tried.
TEST_F(AccionesReales, CadenaDelMicro) {
    ASSERT_TRUE(d.crear_escena("AC Cadena").ok());
    ASSERT_TRUE(d.crear_entrada("AC Cadena", "AC Mic", "pulse_input_capture", {{"device_id", "default"}}).ok());
    d.exigir("CreateSourceFilter", {{"sourceName", "AC Mic"}, {"filterName", "Ganancia"}, {"filterKind", "gain_filter"}});

    auto p = recibo("audio_preparar_micro", {{"entrada", "AC Mic"}, {"perfil", "radio"}});
    EXPECT_EQ(p["filtrosCreados"], Json::array({"david · Supresión de ruido", "david · Puerta de ruido",
                                                "david · Compresor", "david · Limitador"}));
    EXPECT_EQ(p["omitidos"], Json::array());
    EXPECT_EQ(p["verificado"], true);
    const std::string archivo = p.value("archivo", "");
    const Json filtros = d.exigir("GetSourceFilterList", {{"sourceName", "AC Mic"}});
    ASSERT_EQ(filtros["filters"].size(), 5u) << filtros;
    EXPECT_EQ(filtros["filters"][1]["filterKind"], "noise_suppress_filter_v2");
    EXPECT_EQ(filtros["filters"][3]["filterKind"], "compressor_filter");
    EXPECT_EQ(filtros["filters"][3]["filterSettings"]["ratio"], 6.0);
    EXPECT_EQ(filtros["filters"][4]["filterKind"], "limiter_filter");

    EXPECT_EQ(texto(llamar("audio_preparar_micro", {{"entrada", "AC Mic"}, {"perfil", "limpio"}})).rfind(
                  "«AC Mic» ya tiene la cadena de david (david · Supresión de ruido, ", 0),
              0u);
    auto lista = recibo("audio_cadenas");
    ASSERT_EQ(lista.size(), 1u);
    EXPECT_EQ(lista[0], p);

    EXPECT_EQ(recibo("audio_quitar_cadena", {{"archivo", archivo}}), Json::array());
    const Json quedan = d.exigir("GetSourceFilterList", {{"sourceName", "AC Mic"}});
    ASSERT_EQ(quedan["filters"].size(), 1u) << quedan;
    EXPECT_EQ(quedan["filters"][0]["filterName"], "Ganancia");
    EXPECT_EQ(recibo("audio_cadenas"), Json::array());
    EXPECT_EQ(lineas(), 0u);
}

}  // namespace obs_real_acciones_test
