// Snapshots against the real OBS: a collection built here (scenes, a nested
// scene, colour, image, text and PulseAudio inputs, filters, audio settings,
// transforms, locks) is captured, then broken (scenes and inputs deleted,
// transforms, volumes and filters changed), restored, and captured again to
// compare with the snapshot. The video step is also run while OBS really
// records and really streams to the loopback ingest.

#include <QCoroTask>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "obs/cliente.hpp"
#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_respaldo_test {

using namespace obs::respaldo;
using obs::Canal;
using obs::Contestado;
using obs::Pedido;
using obs::pedido;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(2));
}

obs::ClienteObs conectar() {
    prueba::asegurar_aplicacion();
    auto real = prueba::obs_real();
    auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
    if (!c.ok()) {
        ADD_FAILURE() << c.error().mensaje;
        std::abort();
    }
    return std::move(c).valor();
}

Instantanea capturar_ya(obs::ClienteObs& cliente) {
    auto r = esperar(capturar(cliente, 1740746414));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().mensaje);
    return r.ok() ? std::move(r).valor() : Instantanea{};
}

// A restore writes the snapshot of the present first: into a folder of the
// test's own, never the user's.
ResultadoRestauracion restaurar_ya(obs::ClienteObs& cliente, const Instantanea& i) {
    const auto carpeta = std::filesystem::temp_directory_path() / ("restaurar-obs-" + std::to_string(::getpid()));
    auto canal = obs::canal_de(cliente);
    auto r = esperar(restaurar(i, *canal, carpeta));
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    if (r.ok()) {
        EXPECT_TRUE(leer_instantanea(carpeta / r->respaldoPrevio).ok()) << r->respaldoPrevio;
    }
    std::filesystem::remove_all(carpeta);
    return r.ok() ? std::move(r).valor() : ResultadoRestauracion{};
}

std::string fallidos(const ResultadoRestauracion& r) {
    std::string s;
    for (const auto& p : r.pasos)
        if (!p.ok) s += p.que + ": " + p.detalle.value_or("") + "\n";
    return s;
}

const PasoRestauracion* paso(const ResultadoRestauracion& r, const std::string& que) {
    for (const auto& p : r.pasos)
        if (p.que == que) return &p;
    return nullptr;
}

template <class T>
const T* por_nombre(const std::vector<T>& v, const std::string& nombre) {
    for (const auto& x : v)
        if (x.nombre == nombre) return &x;
    return nullptr;
}

const char* const ESCENAS[] = {"R Principal", "R Juego", "R Anidada"};
const char* const ENTRADAS[] = {"R Fondo", "R Imagen", "R Texto", "R Micro", "R Marco"};

// The collection of these tests, built with the test client (which removes
// it again when it goes away).
void construir(prueba::ObsDirecto& d) {
    for (const char* e : ESCENAS) ASSERT_TRUE(d.crear_escena(e).ok()) << e;
    ASSERT_TRUE(d.crear_color("R Principal", "R Fondo", 0xff203040u, 320, 180).ok());
    ASSERT_TRUE(d.crear_entrada("R Principal", "R Imagen", "image_source", {{"file", "/nonexistent/logo.png"}, {"unload", true}}).ok());
    ASSERT_TRUE(d.crear_entrada("R Juego", "R Texto", "text_ft2_source_v2", {{"text", "Hola «david»"}, {"color1", 4294901760u}}).ok());
    ASSERT_TRUE(d.crear_entrada("R Juego", "R Micro", "pulse_input_capture", {{"device_id", "default"}}).ok());
    ASSERT_TRUE(d.crear_color("R Anidada", "R Marco", 0xff00ff00u, 32, 32).ok());
    // The nested scene in two scenes, the colour shown twice in one.
    d.exigir("CreateSceneItem", {{"sceneName", "R Principal"}, {"sourceName", "R Anidada"}});
    d.exigir("CreateSceneItem", {{"sceneName", "R Juego"}, {"sourceName", "R Anidada"}});
    d.exigir("CreateSceneItem", {{"sceneName", "R Juego"}, {"sourceName", "R Fondo"}});
    auto id = [&](const char* escena, const char* fuente) {
        return d.exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}}).value("sceneItemId", -1);
    };
    d.exigir("SetSceneItemTransform", {{"sceneName", "R Principal"},
                                       {"sceneItemId", id("R Principal", "R Imagen")},
                                       {"sceneItemTransform", {{"positionX", 40.5}, {"positionY", 12.0}, {"rotation", 30.0},
                                                               {"scaleX", 0.5}, {"scaleY", 0.75}, {"cropLeft", 3}}}});
    d.exigir("SetSceneItemTransform", {{"sceneName", "R Principal"},
                                       {"sceneItemId", id("R Principal", "R Anidada")},
                                       {"sceneItemTransform", {{"positionX", 200.0}, {"positionY", 100.0},
                                                               {"boundsType", "OBS_BOUNDS_SCALE_INNER"},
                                                               {"boundsWidth", 64.0}, {"boundsHeight", 36.0}}}});
    d.exigir("SetSceneItemLocked", {{"sceneName", "R Principal"}, {"sceneItemId", id("R Principal", "R Fondo")}, {"sceneItemLocked", true}});
    d.exigir("SetSceneItemEnabled", {{"sceneName", "R Juego"}, {"sceneItemId", id("R Juego", "R Texto")}, {"sceneItemEnabled", false}});
    // Audio filters (cheap) and one video filter.
    d.exigir("CreateSourceFilter", {{"sourceName", "R Micro"}, {"filterName", "Ganancia"}, {"filterKind", "gain_filter"}, {"filterSettings", {{"db", 6.5}}}});
    d.exigir("CreateSourceFilter", {{"sourceName", "R Micro"}, {"filterName", "Puerta"}, {"filterKind", "noise_gate_filter"},
                                    {"filterSettings", {{"open_threshold", -30.0}}}});
    d.exigir("SetSourceFilterEnabled", {{"sourceName", "R Micro"}, {"filterName", "Puerta"}, {"filterEnabled", false}});
    d.exigir("CreateSourceFilter", {{"sourceName", "R Imagen"}, {"filterName", "Opacidad"}, {"filterKind", "color_filter_v2"},
                                    {"filterSettings", {{"opacity", 0.5}}}});
    d.exigir("SetInputVolume", {{"inputName", "R Micro"}, {"inputVolumeDb", -12.5}});
    d.exigir("SetInputMute", {{"inputName", "R Micro"}, {"inputMuted", true}});
    d.exigir("SetInputAudioBalance", {{"inputName", "R Micro"}, {"inputAudioBalance", 0.25}});
    d.exigir("SetInputAudioSyncOffset", {{"inputName", "R Micro"}, {"inputAudioSyncOffset", 120}});
    d.exigir("SetInputAudioMonitorType", {{"inputName", "R Micro"}, {"monitorType", "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT"}});
    d.exigir("SetInputAudioTracks", {{"inputName", "R Micro"}, {"inputAudioTracks", {{"2", false}, {"5", true}}}});
    d.exigir("SetCurrentProgramScene", {{"sceneName", "R Principal"}});
}

// What the snapshot says about the scenes of these tests only, as JSON so a
// difference reads well. Sizes that OBS computes from the source (a text is
// measured when it first renders) are left out, as the restore leaves them.
Json escenas_de_prueba(const Completo& c) {
    Json v = Json::array();
    for (const char* n : ESCENAS) {
        const EscenaCompleta* e = por_nombre(c.escenas, n);
        if (!e) continue;
        Json el = Json::array();
        for (const auto& x : e->elementos)
            el.push_back({{"fuente", x.fuente}, {"t", obs::completo::transformacion_aplicable(x.transformacion)}, {"visible", x.visible}, {"bloqueado", x.bloqueado}});
        v.push_back({{"nombre", e->nombre}, {"elementos", el}});
    }
    return v;
}

// Deletes a source the way OBS's own window does: its items first, then the
// source. (OBS 29 finishes a bare RemoveInput or RemoveScene only when every
// scene showing the source ticks, and a scene off air does not: until then
// it keeps listing the source.)
void borrar(prueba::ObsDirecto& d, const std::string& nombre, bool es_escena) {
    for (const char* e : ESCENAS) {
        auto items = d.pedir("GetSceneItemList", {{"sceneName", e}});
        if (!items.ok() || !items->ok) continue;
        for (const auto& it : items->datos["sceneItems"])
            if (it["sourceName"] == nombre)
                d.exigir("RemoveSceneItem", {{"sceneName", e}, {"sceneItemId", it["sceneItemId"]}});
    }
    if (es_escena) d.exigir("RemoveScene", {{"sceneName", nombre}});
    else (void)d.pedir("RemoveInput", {{"inputName", nombre}});  // gone already when no scene held it
}

// Removes what a restore recreated outside the test client's bookkeeping.
// OBS finishes a removal at its next frames: wait until it lists none of them.
void limpiar(prueba::ObsDirecto& d) {
    for (const char* e : ENTRADAS) (void)d.pedir("RemoveInput", {{"inputName", e}});
    for (const char* e : ESCENAS) (void)d.pedir("RemoveScene", {{"sceneName", e}});
    auto ninguna = [](const Json& lista, const char* clave, const auto& nombres) {
        for (const auto& x : lista)
            for (const char* n : nombres)
                if (x.value(clave, "") == n) return false;
        return true;
    };
    auto r = d.esperar("GetSceneList", nullptr, [&](const Json& j) { return ninguna(j["scenes"], "sceneName", ESCENAS); });
    EXPECT_TRUE(r.ok());
    auto e = d.esperar("GetInputList", nullptr, [&](const Json& j) { return ninguna(j["inputs"], "inputName", ENTRADAS); });
    EXPECT_TRUE(e.ok());
}

}  // namespace

TEST(RespaldoObs, CapturaRompeRestauraYCompara) {
    prueba::ObsDirecto d;
    ASSERT_TRUE(d.conectar(prueba::obs_real()).ok());
    limpiar(d);
    construir(d);
    obs::ClienteObs cliente = conectar();

    const Instantanea antes = capturar_ya(cliente);
    ASSERT_TRUE(antes.completo);
    EXPECT_EQ(antes.escenaActual, "R Principal");
    EXPECT_EQ(antes.versionObs, "5.1.0");
    // Through the file and back, as the command does it.
    const auto carpeta = std::filesystem::temp_directory_path() / ("respaldo-obs-" + std::to_string(::getpid()));
    auto ruta = guardar(antes, carpeta);
    ASSERT_TRUE(ruta.ok()) << ruta.error();
    auto leida = leer_instantanea(*ruta);
    std::filesystem::remove_all(carpeta);
    ASSERT_TRUE(leida.ok()) << leida.error();
    const Completo& c = *leida->completo;
    const EntradaCompleta* micro = por_nombre(c.entradas, "R Micro");
    ASSERT_TRUE(micro && micro->audio);
    EXPECT_EQ(micro->audio->volumenDb, -12.5);
    EXPECT_TRUE(micro->audio->silenciada);
    EXPECT_EQ(micro->audio->desfaseMs, 120);
    ASSERT_EQ(micro->filtros.size(), 2u);
    EXPECT_FALSE(micro->filtros[1].activado);
    const EscenaCompleta* principal = por_nombre(c.escenas, "R Principal");
    ASSERT_TRUE(principal);
    ASSERT_EQ(principal->elementos.size(), 3u);
    EXPECT_TRUE(principal->elementos[0].bloqueado);  // R Fondo, at the bottom

    // Break it.
    borrar(d, "R Anidada", true);
    borrar(d, "R Imagen", false);
    // "R Marco" was shown only inside "R Anidada": it goes with it. OBS ends
    // a removal at its next frames, later still on a busy machine; a streamer
    // never restores within those milliseconds, so wait as they would.
    for (const char* n : {"R Anidada", "R Imagen", "R Marco"}) ASSERT_TRUE(d.esperar_ausente(n).ok()) << n;
    EXPECT_FALSE(d.pedir("GetInputSettings", {{"inputName", "R Marco"}})->ok);
    auto id = [&](const char* escena, const char* fuente) {
        return d.exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}}).value("sceneItemId", -1);
    };
    d.exigir("SetSceneItemTransform", {{"sceneName", "R Juego"}, {"sceneItemId", id("R Juego", "R Micro")},
                                       {"sceneItemTransform", {{"positionX", 77.0}, {"scaleX", 2.0}}}});
    d.exigir("SetSceneItemLocked", {{"sceneName", "R Principal"}, {"sceneItemId", id("R Principal", "R Fondo")}, {"sceneItemLocked", false}});
    d.exigir("SetSceneItemIndex", {{"sceneName", "R Juego"}, {"sceneItemId", id("R Juego", "R Texto")}, {"sceneItemIndex", 0}});
    d.exigir("SetInputVolume", {{"inputName", "R Micro"}, {"inputVolumeDb", -40.0}});
    d.exigir("SetInputMute", {{"inputName", "R Micro"}, {"inputMuted", false}});
    d.exigir("SetInputSettings", {{"inputName", "R Texto"}, {"inputSettings", {{"text", "otro"}, {"outline", true}}}});
    d.exigir("RemoveSourceFilter", {{"sourceName", "R Micro"}, {"filterName", "Ganancia"}});
    d.exigir("SetSourceFilterSettings", {{"sourceName", "R Micro"}, {"filterName", "Puerta"}, {"filterSettings", {{"open_threshold", -10.0}}}});
    d.exigir("SetCurrentProgramScene", {{"sceneName", "R Juego"}});

    auto r = restaurar_ya(cliente, *leida);
    EXPECT_EQ(r.fallidos, 0u) << fallidos(r);
    EXPECT_NE(paso(r, "Volver a crear la escena «R Anidada»"), nullptr);
    EXPECT_NE(paso(r, "Volver a crear «R Imagen» en «R Principal»"), nullptr);
    EXPECT_NE(paso(r, "Volver a crear «R Marco» en «R Anidada»"), nullptr);
    EXPECT_NE(paso(r, "Filtro «Ganancia» de «R Micro»"), nullptr);
    // What really differed, as the streamer reads it.
    EXPECT_EQ(r.diferencias, (std::vector<std::string>{
                                 "Vuelve la escena «R Anidada»",
                                 "Vuelve la fuente «R Marco»",
                                 "Vuelve la fuente «R Imagen»",
                                 "«R Micro» en «R Juego» vuelve a su sitio y tamaño",
                                 "«R Anidada» vuelve a «R Juego»",
                                 "«R Fondo» en «R Principal»: bloqueada",
                                 "«R Imagen» vuelve a «R Principal»",
                                 "«R Anidada» vuelve a «R Principal»",
                                 "Vuelve el filtro «Ganancia» de «R Micro»",
                                 "Ajustes del filtro «Puerta» de «R Micro»",
                                 "Volumen de «R Micro»: -40,0 dB → -12,5 dB",
                                 "Sonido de «R Micro»: con sonido → silenciada",
                                 "Ajustes de «R Texto»",
                                 "Escena al aire: «R Juego» → «R Principal»",
                             }));

    const Instantanea despues = capturar_ya(cliente);
    EXPECT_EQ(despues.escenaActual, "R Principal");
    EXPECT_EQ(escenas_de_prueba(*despues.completo), escenas_de_prueba(c));
    for (const char* n : ENTRADAS) {
        const EntradaCompleta* a = por_nombre(c.entradas, n);
        const EntradaCompleta* b = por_nombre(despues.completo->entradas, n);
        ASSERT_TRUE(a && b) << n;
        EXPECT_EQ(b->ajustes, a->ajustes) << n;
        EXPECT_EQ(b->audio, a->audio) << n;
        EXPECT_EQ(b->filtros, a->filtros) << n;
    }

    // A second restore of an unchanged OBS adds nothing: no extra nested items.
    auto otra = restaurar_ya(cliente, *leida);
    EXPECT_EQ(otra.fallidos, 0u) << fallidos(otra);
    EXPECT_EQ(otra.diferencias, std::vector<std::string>{}) << otra.diferencias.front();
    const Instantanea tras_otra = capturar_ya(cliente);
    EXPECT_EQ(escenas_de_prueba(*tras_otra.completo), escenas_de_prueba(c));

    obs::cliente::cerrar(std::move(cliente));
    limpiar(d);
}

TEST(RespaldoObs, VideoNoSeTocaConUnaSalidaActiva) {
    auto real = prueba::obs_real();
    prueba::ObsDirecto d;
    ASSERT_TRUE(d.conectar(real).ok());
    obs::ClienteObs cliente = conectar();
    Instantanea i = capturar_ya(cliente);
    i.completo.reset();
    i.escenas.clear();
    i.perfil.clear();
    i.escenaActual.clear();
    const Json video = d.exigir("GetVideoSettings");
    i.video.anchoSalida = 160;
    i.video.altoSalida = 90;

    // Recording.
    d.exigir("StartRecord");
    ASSERT_TRUE(d.esperar("GetRecordStatus", nullptr, [](const Json& j) { return j.value("outputActive", false); }).ok());
    auto grabando = restaurar_ya(cliente, i);
    d.exigir("StopRecord");
    ASSERT_TRUE(d.esperar("GetRecordStatus", nullptr, [](const Json& j) { return !j.value("outputActive", true); }).ok());
    ASSERT_EQ(grabando.pasos.size(), 1u);
    EXPECT_EQ(grabando.pasos[0], (PasoRestauracion{"Resolución y fotogramas", false, "estás grabando: se devuelve al acabar"}));

    // Streaming to the loopback ingest.
    ASSERT_TRUE(d.emitir_a(real.rtmp, "respaldo").ok());
    ASSERT_TRUE(d.empezar_emision().ok());
    auto emitiendo = restaurar_ya(cliente, i);
    ASSERT_TRUE(d.parar_emision().ok());
    ASSERT_EQ(emitiendo.pasos.size(), 1u);
    EXPECT_EQ(emitiendo.pasos[0], (PasoRestauracion{"Resolución y fotogramas", false, "estás emitiendo: se devuelve al acabar"}));
    EXPECT_EQ(d.exigir("GetVideoSettings"), video);

    // With nothing active the settings change, and a second restore finds them so.
    auto libre = restaurar_ya(cliente, i);
    ASSERT_EQ(libre.pasos.size(), 1u);
    EXPECT_TRUE(libre.pasos[0].ok) << libre.pasos[0].detalle.value_or("");
    EXPECT_EQ(d.exigir("GetVideoSettings").value("outputWidth", 0), 160);
    auto igual = restaurar_ya(cliente, i);
    EXPECT_EQ(igual.pasos[0].detalle, "ya estaban así");
    d.exigir("SetVideoSettings", video);
    obs::cliente::cerrar(std::move(cliente));
}

}  // namespace obs_real_respaldo_test
