// What OBS will hold in memory, judged at the last gate on OBS's whole state
// as read and the whole batch: a step with no settings (a filter moved, the
// frame rate raised), a batch of delays, the replay buffer's bitrate, a
// snapshot put back. Each is refused with nothing sent to OBS; when the
// gate cannot read OBS's state it refuses rather than guess.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agente/plan/ejecutar.hpp"
#include "obs/canal.hpp"
#include "obs/memoria_obs.hpp"
#include "obs/puerta_unica.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_puerta_memoria_test {

using Json = nlohmann::json;

namespace {

std::vector<std::string> cambios(const prueba::ObsEnMemoria& obs) {
    std::vector<std::string> r;
    for (const auto& p : obs.recibidos)
        if (!p.tipo.starts_with("Get")) r.push_back(p.tipo);
    return r;
}

// The basic collection (its colour «Fondo» at 1920×1080), a colour source of
// 4096×4096 and one of 8192×8192, at `fps`.
void preparar(prueba::ObsEnMemoria& obs, int fps) {
    prueba::coleccion_basica(obs);
    obs.video["fpsNumerator"] = fps;
    for (auto [nombre, lado] : {std::pair{"Lienzo", 4096}, std::pair{"Grande", 8192}}) {
        prueba::EntradaM e{nombre, "color_source_v3", {{"width", lado}, {"height", lado}}};
        e.audio = false;
        obs.entradas.push_back(e);
    }
}

obs::Pedido filtro(const char* fuente, const char* nombre, const char* tipo, Json ajustes) {
    return obs::pedido("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", nombre}, {"filterKind", tipo},
                                              {"filterSettings", std::move(ajustes)}});
}

void va(prueba::ObsEnMemoria& obs, obs::Pedido p) {
    auto r = prueba::correr(obs.una(std::move(p)));
    EXPECT_TRUE(r.ok()) << r.error().mensaje;
}

std::string no_va(prueba::ObsEnMemoria& obs, std::vector<obs::Pedido> lote) {
    obs.recibidos.clear();
    auto r = prueba::correr(obs.lote(std::move(lote)));
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(cambios(obs).empty()) << ::testing::PrintToString(cambios(obs));
    if (r.ok()) return {};
    EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: ")) << r.error().mensaje;
    return r.error().mensaje;
}

// A render delay of 4 frames, then a scale to 8192×8192 behind it, then the
// scale moved in front: the move carries no settings, and is refused on what
// the delay would keep.
TEST(PuertaMemoria, MoverUnaEscalaDelanteDeUnRetrasoNoPasa) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 30);
    va(obs, filtro("Fondo", "Retraso", "gpu_delay", {{"delay_ms", 150}}));
    va(obs, filtro("Fondo", "Escala", "scale_filter", {{"resolution", "8192x8192"}}));
    const std::string m = no_va(obs, {obs::pedido("SetSourceFilterIndex",
                                                  {{"sourceName", "Fondo"}, {"filterName", "Escala"}, {"filterIndex", 0}})});
    EXPECT_NE(m.find("«Fondo» ocuparía unos 1280 MB"), std::string::npos) << m;
    EXPECT_EQ(obs.entrada("Fondo")->filtros[0].nombre, "Retraso");
}

// A delay judged at 10 frames a second (3 frames of 4096×4096), then 60 (18):
// refused, the rate stays.
TEST(PuertaMemoria, SubirLasImagenesPorSegundoTrasUnRetrasoNoPasa) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 10);
    va(obs, filtro("Lienzo", "Retraso", "gpu_delay", {{"delay_ms", 300}}));
    no_va(obs, {obs::pedido("SetVideoSettings", {{"fpsNumerator", 60}, {"fpsDenominator", 1}})});
    EXPECT_EQ(obs.video["fpsNumerator"], 10);
    va(obs, obs::pedido("SetVideoSettings", {{"fpsNumerator", 20}, {"fpsDenominator", 1}}));
}

// Two delays made in one batch on the largest source, each within what the
// source may hold alone: together past it, and the batch stays home.
TEST(PuertaMemoria, DosRetrasosEnUnLoteSeJuzganJuntos) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 60);
    const std::string m = no_va(obs, {filtro("Grande", "A", "gpu_delay", {{"delay_ms", 50}}),
                                      filtro("Grande", "B", "gpu_delay", {{"delay_ms", 50}})});
    EXPECT_NE(m.find("«Grande» ocuparía unos 1536 MB"), std::string::npos) << m;
    EXPECT_TRUE(obs.entrada("Grande")->filtros.empty());
}

// The replay buffer on in the profile: its bitrate is judged by what the
// buffer would keep, and starting it at a bitrate already written too.
TEST(PuertaMemoria, LaRepeticionNoGuardaMasDeSuPresupuesto) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 30);
    obs.perfil["SimpleOutput/RecRB"] = "true";
    obs.perfil["SimpleOutput/RecRBTime"] = "20";
    auto bitrate = [](const char* kbps) {
        return obs::pedido("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                   {"parameterName", "VBitrate"}, {"parameterValue", kbps}});
    };
    const std::string m = no_va(obs, {bitrate("1000000")});
    EXPECT_NE(m.find("el bitrate de vídeo puede llegar a 234.115 kbps"), std::string::npos) << m;
    EXPECT_EQ(obs.perfil["SimpleOutput/VBitrate"], "2500");
    va(obs, bitrate("6000"));
    va(obs, obs::pedido("StartReplayBuffer"));
    // Written while off in the profile, then started.
    obs.repeticion = false;
    obs.perfil["SimpleOutput/RecRB"] = "false";
    va(obs, bitrate("1000000"));
    no_va(obs, {obs::pedido("StartReplayBuffer")});
    EXPECT_EQ(obs.repeticion, false);
}

// When the gate cannot read what OBS holds, a step that may make it hold more
// is refused; one that cannot is not held back.
TEST(PuertaMemoria, SinLeerAOBSNoDejaPasarLoQuePuedeCrecer) {
    prueba::asegurar_aplicacion();
    for (const char* falla : {"GetSourceFilterList", "GetVideoSettings", "GetSceneItemList", "GetProfileParameter"}) {
        SCOPED_TRACE(falla);
        prueba::ObsEnMemoria obs;
        preparar(obs, 10);
        obs.rechazar = [falla](const obs::Pedido& p) -> std::optional<std::string> {
            if (p.tipo == falla) return std::string("no");
            return std::nullopt;
        };
        const std::string m = no_va(obs, {obs::pedido("SetVideoSettings", {{"fpsNumerator", 20}, {"fpsDenominator", 1}})});
        EXPECT_NE(m.find("no pude leer"), std::string::npos) << m;
        va(obs, obs::pedido("SetInputVolume", {{"inputName", "Micro"}, {"inputVolumeDb", -3.0}}));
    }
}

// What the gate says of each request of a batch: nothing when it may go (to
// OBS, which may still refuse it), its refusal otherwise.
std::vector<std::string> veredictos(prueba::ObsEnMemoria& obs, std::vector<obs::Pedido> lote) {
    std::vector<std::string> r;
    for (const auto& c : prueba::correr(obs::lote_por_pedido(obs, std::move(lote))))
        r.push_back(!c.ok() && obs::puerta_unica::rechazo_de_la_puerta(c.error()) ? c.error().mensaje : "");
    return r;
}

// Each request of `lote` goes (`dicho` empty) or stays home with a refusal
// that opens with `dicho`, and then OBS never saw a request of its kind.
void dice_de_cada_uno(prueba::ObsEnMemoria& obs, const std::vector<obs::Pedido>& lote,
                      const std::vector<std::string>& dicho) {
    const auto r = veredictos(obs, lote);
    ASSERT_EQ(r.size(), dicho.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(lote[i].tipo);
        if (dicho[i].empty()) {
            EXPECT_EQ(r[i], "");
            continue;
        }
        EXPECT_TRUE(r[i].starts_with("No lo mando a OBS: " + dicho[i])) << r[i];
        EXPECT_EQ(obs.cuantos(lote[i].tipo), 0);
    }
}

// A switch of profile or scene collection in a batch: OBS then holds what
// the new one holds, which the gate cannot read before the switch. What may
// make OBS hold more behind it stays home, saying what to do; what cannot
// goes, and so does what comes before it. A profile switch hands a running
// replay buffer the new profile's bitrate: refused while the buffer runs,
// also when the same batch starts it.
TEST(PuertaMemoria, UnCambioDePerfilOColeccionNoSeJuzgaConLoDeAntes) {
    prueba::asegurar_aplicacion();
    const auto coleccion = obs::pedido("SetCurrentSceneCollection", {{"sceneCollectionName", "Quinta"}});
    const auto perfil = obs::pedido("SetCurrentProfile", {{"profileName", "Rápido"}});
    const auto crece = filtro("Fondo", "Recorte", "crop_filter", {{"left", 10}});
    const auto volumen = obs::pedido("SetInputVolume", {{"inputName", "Micro"}, {"inputVolumeDb", -3.0}});
    const std::string TRAS_COLECCION = "esto va junto a un cambio de colección de escenas";
    const std::string TRAS_PERFIL = "esto va junto a un cambio de perfil";
    const std::string EN_MARCHA = "la repetición está en marcha, y al cambiar de perfil";
    struct Caso {
        const char* que;
        bool repeticion_en_marcha;
        std::vector<obs::Pedido> lote;
        std::vector<std::string> dicho;  // per request: part of its refusal, empty when it goes
    };
    const std::vector<Caso> casos = {
        {"un filtro tras cambiar de colección", false, {coleccion, crece}, {"", TRAS_COLECCION}},
        {"los ajustes de un filtro y el tamaño de una fuente de color en una colección nueva", false,
         {obs::pedido("CreateSceneCollection", {{"sceneCollectionName", "Nueva"}}),
          obs::pedido("SetSourceFilterSettings",
                      {{"sourceName", "Logo"}, {"filterName", "Brillo"}, {"filterSettings", {{"brightness", 0.5}}}}),
          obs::pedido("SetInputSettings", {{"inputName", "Lienzo"}, {"inputSettings", {{"width", 64}}}})},
         {"", TRAS_COLECCION, TRAS_COLECCION}},
        {"las imágenes por segundo tras cambiar de perfil", false,
         {perfil, obs::pedido("SetVideoSettings", {{"fpsNumerator", 20}, {"fpsDenominator", 1}})}, {"", TRAS_PERFIL}},
        {"el bitrate de un perfil nuevo", false,
         {obs::pedido("CreateProfile", {{"profileName", "Nuevo"}}),
          obs::pedido("SetProfileParameter",
                      {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "3000"}})},
         {"", TRAS_PERFIL}},
        {"la repetición puesta en marcha tras cambiar de perfil", false, {perfil, obs::pedido("StartReplayBuffer")},
         {"", TRAS_PERFIL}},
        {"lo que no hace crecer la memoria tras los dos cambios", false, {coleccion, perfil, volumen}, {"", "", ""}},
        {"lo de antes del cambio, juzgado como siempre", false, {crece, coleccion}, {"", ""}},
        {"cambiar de perfil con la repetición en marcha", true, {perfil}, {EN_MARCHA}},
        {"crear un perfil con la repetición en marcha", true, {obs::pedido("CreateProfile", {{"profileName", "Nuevo"}})},
         {EN_MARCHA}},
        {"la repetición puesta en marcha y luego el perfil", false, {obs::pedido("StartReplayBuffer"), perfil},
         {"", EN_MARCHA}},
        {"la repetición detenida y luego el perfil", true, {obs::pedido("StopReplayBuffer"), perfil}, {"", ""}},
        {"cambiar de colección con la repetición en marcha", true, {coleccion}, {""}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        prueba::ObsEnMemoria obs;
        preparar(obs, 10);
        obs.perfil["SimpleOutput/RecRB"] = "true";
        obs.repeticion = c.repeticion_en_marcha;
        // Requests this OBS does not play: answered as refused by OBS.
        obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
            if (p.tipo.find("SceneCollection") != std::string::npos || p.tipo == "StopReplayBuffer") return "no";
            return std::nullopt;
        };
        dice_de_cada_uno(obs, c.lote, c.dicho);
    }
}

// A profile switch with nothing else that may make OBS hold more reads only
// whether the replay buffer runs: refused when it runs or when that cannot
// be read; a profile without a replay buffer (OBS refuses the read) has none
// running.
TEST(PuertaMemoria, UnCambioDePerfilSoloLeeSiLaRepeticionEstaEnMarcha) {
    prueba::asegurar_aplicacion();
    using Leido = obs::ResultadoObs<Json>;
    struct Caso {
        const char* que;
        std::optional<Leido> estado;  // nothing: the read's batch fails whole
        std::string dicho;            // part of the refusal, empty when it goes
    };
    const std::vector<Caso> casos = {
        {"en marcha", Leido(Json{{"outputActive", true}}), "la repetición está en marcha"},
        {"parada", Leido(Json{{"outputActive", false}}), ""},
        {"sin repetición en el perfil", Leido(obs::error_obs(obs::TipoErrorObs::Rechazada, "604")), ""},
        {"sin poder leerla", Leido(obs::error_obs(obs::TipoErrorObs::Tiempo, "OBS dejó de contestar")),
         "no pude leer si la repetición está en marcha"},
        {"sin poder leer nada", std::nullopt, "no pude leer si la repetición está en marcha"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        std::vector<std::string> leidas;
        obs::puerta_unica::Leer leer = [&](obs::puerta_unica::Pedidos l) -> QCoro::Task<obs::puerta_unica::Leidos> {
            for (const auto& p : l) leidas.push_back(p.tipo);
            if (!c.estado) co_return obs::error_obs(obs::TipoErrorObs::Tiempo, "OBS dejó de contestar");
            co_return std::vector<Leido>(l.size(), *c.estado);
        };
        const auto v = prueba::correr(obs::puerta_unica::juzgar(
            {obs::pedido("SetCurrentProfile", {{"profileName", "Rápido"}}),
             obs::pedido("SetInputVolume", {{"inputName", "Micro"}, {"inputVolumeDb", -3.0}})},
            leer));
        EXPECT_EQ(leidas, std::vector<std::string>{"GetReplayBufferStatus"});
        ASSERT_EQ(v.size(), 2u);
        EXPECT_FALSE(v[1].has_value());
        if (c.dicho.empty()) {
            EXPECT_FALSE(v[0].has_value()) << v[0]->mensaje;
            continue;
        }
        ASSERT_TRUE(v[0].has_value());
        EXPECT_TRUE(v[0]->mensaje.starts_with("No lo mando a OBS: " + c.dicho)) << v[0]->mensaje;
    }
}

// A plan's steps go out one batch each, each judged on a read of its own:
// a delay made after a step that switched to a profile of 60 frames a second
// is judged at 60 (18 frames of 4096×4096), not at the old 10 (3 frames).
TEST(PuertaMemoria, UnPasoTrasUnCambioDePerfilSeJuzgaConElPerfilNuevo) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 10);
    obs.tras_pedido = [&obs](const obs::Pedido& p) {
        if (p.tipo == "SetCurrentProfile") obs.video["fpsNumerator"] = 60;
    };
    const auto cambio = prueba::correr(agente::plan::paso_obs_en(obs, "SetCurrentProfile", {{"profileName", "Rápido"}}));
    ASSERT_TRUE(cambio.ok) << cambio.detalle;
    const auto retraso = prueba::correr(agente::plan::paso_obs_en(
        obs, "CreateSourceFilter",
        {{"sourceName", "Lienzo"}, {"filterName", "Retraso"}, {"filterKind", "gpu_delay"}, {"filterSettings", {{"delay_ms", 300}}}}));
    EXPECT_FALSE(retraso.ok);
    EXPECT_NE(retraso.detalle.find("1152 MB"), std::string::npos) << retraso.detalle;
    EXPECT_TRUE(obs.entrada("Lienzo")->filtros.empty());
}

// An OBS at 30 frames a second with a render delay behind what keeps it
// small: «Grande» (8192×8192) scaled to 640×360 before a 500 ms delay; the
// picture «Foto» (1920×1080 as OBS draws it) before one; the clip «Clip»
// (1280×720) behind a 200 ms video delay.
void con_retrasos(prueba::ObsEnMemoria& obs) {
    preparar(obs, 30);
    obs.entrada("Grande")->filtros = {{"Escala", "scale_filter", {{"resolution", "640x360"}}, true},
                                      {"Retraso", "gpu_delay", {{"delay_ms", 500}}, true}};
    prueba::EntradaM foto{"Foto", "image_source", {{"file", "/tmp/foto.png"}}};
    foto.audio = false;
    foto.filtros = {{"Retraso", "gpu_delay", {{"delay_ms", 500}}, true}};
    prueba::EntradaM clip{"Clip", "ffmpeg_source", {{"local_file", "/tmp/clip.mp4"}, {"looping", false}}};
    clip.filtros = {{"Sincro", "async_delay_filter", {{"delay_ms", 200}}, true}};
    obs.entradas.push_back(foto);
    obs.entradas.push_back(clip);
    for (auto& e : obs.escenas)
        if (e.nombre == "Juego") {
            e.items.push_back({7, "Foto", true, false, {{"sourceWidth", 1920}, {"sourceHeight", 1080}}});
            e.items.push_back({8, "Clip", true, false, {{"sourceWidth", 1280}, {"sourceHeight", 720}}});
        }
}

// What names no size and still makes OBS hold more: a downscale taken away
// or switched off before a render delay, the delay moved before it, another
// picture on a source with a delay (drawn at any size until OBS has loaded
// it). Each refused with nothing sent. The same requests where
// nothing stands behind them go.
TEST(PuertaMemoria, LoQueNoNombraTamanoYHaceCrecerSeJuzga) {
    prueba::asegurar_aplicacion();
    struct Caso {
        const char* que;
        obs::Pedido pedido;
        const char* dicho;  // part of the refusal; empty when it goes
    };
    auto de = [](const char* fuente, const char* filtro) { return Json{{"sourceName", fuente}, {"filterName", filtro}}; };
    auto con = [](Json d, const char* clave, Json v) {
        d[clave] = std::move(v);
        return d;
    };
    const std::vector<Caso> casos = {
        {"la escala quitada delante de un retraso", obs::pedido("RemoveSourceFilter", de("Grande", "Escala")),
         "«Grande» ocuparía unos 3840 MB"},
        {"la escala apagada delante de un retraso",
         obs::pedido("SetSourceFilterEnabled", con(de("Grande", "Escala"), "filterEnabled", false)),
         "«Grande» ocuparía unos 4096 MB"},
        {"el retraso movido delante de la escala",
         obs::pedido("SetSourceFilterIndex", con(de("Grande", "Retraso"), "filterIndex", 0)),
         "«Grande» ocuparía unos 4096 MB"},
        {"otra imagen delante de un retraso",
         obs::pedido("SetInputSettings", {{"inputName", "Foto"}, {"inputSettings", {{"file", "/tmp/enorme.png"}}}}),
         "«Foto» ocuparía unos 3840 MB"},
        // What a streamer does every day.
        {"un filtro quitado donde nada va detrás", obs::pedido("RemoveSourceFilter", de("Logo", "Brillo")), ""},
        {"el retraso mismo quitado", obs::pedido("RemoveSourceFilter", de("Grande", "Retraso")), ""},
        {"otra imagen donde no hay retraso",
         obs::pedido("SetInputSettings", {{"inputName", "Logo"}, {"inputSettings", {{"file", "/tmp/otro.png"}}}}), ""},
        {"la misma imagen, como la pone un respaldo",
         obs::pedido("SetInputSettings",
                     {{"inputName", "Foto"}, {"inputSettings", {{"file", "/tmp/foto.png"}}}, {"overlay", false}}),
         ""},
        {"el vídeo en bucle", obs::pedido("SetInputSettings", {{"inputName", "Clip"}, {"inputSettings", {{"looping", true}}}}),
         ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        prueba::ObsEnMemoria obs;
        con_retrasos(obs);
        if (*c.dicho == '\0') {
            va(obs, c.pedido);
            EXPECT_EQ(obs.cuantos(c.pedido.tipo), 1);
            continue;
        }
        const std::string m = no_va(obs, {c.pedido});
        EXPECT_NE(m.find(c.dicho), std::string::npos) << m;
    }
}

// A profile's file as OBS writes it: [General] Name, [Video] and the simple
// output's bitrate and replay buffer.
std::string basic_ini(const std::string& nombre, const std::string& video, const std::string& salida) {
    return "\xEF\xBB\xBF[General]\r\nName=" + nombre + "\r\n\r\n[Video]\r\n" + video + "\r\n[SimpleOutput]\r\n" + salida +
           "\r\n";
}

// A switch of profile read from the profile's own file: judged on its frame
// rate, canvas and replay buffer over every source OBS holds, alone or with
// what follows it in the batch. A switch to an ordinary profile goes, and so
// does one with the replay buffer running at a streamer's bitrate.
TEST(PuertaMemoria, UnCambioDePerfilSePesaConSuArchivo) {
    prueba::asegurar_aplicacion();
    const std::map<std::string, std::string> perfiles = {
        {"Rápido", basic_ini("Rápido", "BaseCX=3840\nBaseCY=2160\nOutputCX=3840\nOutputCY=2160\nFPSType=1\nFPSInt=120", "")},
        {"Directo", basic_ini("Directo", "BaseCX=1920\nBaseCY=1080\nOutputCX=1280\nOutputCY=720\nFPSType=0\nFPSCommon=60",
                              "VBitrate=6000\nRecRB=true\nRecRBTime=30")},
        {"Derroche", basic_ini("Derroche", "FPSType=2\nFPSNum=30000\nFPSDen=1001", "VBitrate=1000000\nRecRB=true")},
    };
    auto perfil = [](const char* n) { return obs::pedido("SetCurrentProfile", {{"profileName", n}}); };
    struct Caso {
        const char* que;
        bool repeticion_en_marcha;
        std::vector<obs::Pedido> lote;
        std::vector<std::string> dicho;  // per request: part of its refusal, empty when it goes
    };
    const std::vector<Caso> casos = {
        {"a 120 imágenes por segundo con un retraso", false, {perfil("Rápido")},
         {"con el perfil «Rápido», de lienzo 3840×2160 a 120 imágenes por segundo, «Lienzo» ocuparía unos 1536 MB"}},
        {"a uno de 1080p60", false, {perfil("Directo")}, {""}},
        {"a uno de 1080p60 con la repetición en marcha", true, {perfil("Directo")}, {""}},
        {"a un bitrate que la repetición no guarda", true, {perfil("Derroche")},
         {"con el perfil «Derroche», de lienzo 1920×1080 a 29,97 imágenes por segundo, la repetición guardaría"}},
        {"un retraso tras el cambio, a sus imágenes por segundo", false,
         {perfil("Directo"), filtro("Grande", "Retraso", "gpu_delay", {{"delay_ms", 100}})}, {"", "«Grande» ocuparía unos 1536 MB"}},
        {"un perfil que no está en este PC, con la repetición en marcha", true, {perfil("Otro")},
         {"la repetición está en marcha, y al cambiar de perfil"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        prueba::ObsEnMemoria obs;
        preparar(obs, 10);
        obs.entrada("Lienzo")->filtros = {{"Retraso", "gpu_delay", {{"delay_ms", 200}}, true}};
        obs.perfiles_en_disco = perfiles;
        obs.repeticion = c.repeticion_en_marcha;
        dice_de_cada_uno(obs, c.lote, c.dicho);
    }
}

// A streamer's OBS at 1920×1080 and 60 frames a second: a 1080p camera and
// twelve 64×64 pictures with a colour filter each, their sizes only in what
// OBS reports for their scene items, sent as floats as OBS 29 sends them.
void preparar_directo(prueba::ObsEnMemoria& obs) {
    obs.video = {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1920}, {"outputHeight", 1080},
                 {"fpsNumerator", 60}, {"fpsDenominator", 1}};
    prueba::EscenaM directo{"Directo", {}};
    prueba::EntradaM camara{"Cámara", "v4l2_input", {{"device_id", "/dev/video0"}}};
    camara.audio = false;
    obs.entradas.push_back(camara);
    directo.items.push_back({1, "Cámara", true, false, {{"sourceWidth", 1920.0}, {"sourceHeight", 1080.0}}});
    for (int i = 0; i < 12; ++i) {
        prueba::EntradaM imagen{"Imagen " + std::to_string(i), "image_source", {{"file", "/tmp/emote.png"}}};
        imagen.audio = false;
        imagen.filtros = {{"Color", "color_filter_v2", {{"brightness", 0.1}}, true}};
        obs.entradas.push_back(imagen);
        directo.items.push_back({i + 2, imagen.nombre, true, false, {{"sourceWidth", 64.0}, {"sourceHeight", 64.0}}});
    }
    obs.escenas = {directo};
    obs.al_aire = "Directo";
}

// The video delay that puts the camera in sync with the voice, a render
// delay up to the table's longest, one more filter on a picture: each goes,
// counted at the size OBS reports.
TEST(PuertaMemoria, LoDeCadaDiaPasaConLosTamanosQueMandaOBS) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar_directo(obs);
    va(obs, filtro("Cámara", "Sincronía", "async_delay_filter", {{"delay_ms", 200}}));
    va(obs, filtro("Cámara", "Retraso", "gpu_delay", {{"delay_ms", 100}}));
    va(obs, obs::pedido("SetSourceFilterSettings",
                        {{"sourceName", "Cámara"}, {"filterName", "Retraso"}, {"filterSettings", {{"delay_ms", 500}}}}));
    va(obs, filtro("Cámara", "Recorte", "crop_filter", {{"left", 100}, {"right", 100}}));
    va(obs, filtro("Imagen 0", "Más color", "color_filter_v2", {{"contrast", 0.2}}));
    EXPECT_EQ(obs.entrada("Cámara")->filtros.size(), 3u);
    EXPECT_EQ(obs.entrada("Imagen 0")->filtros.size(), 2u);
}

// A clip behind its 1 s video delay (60 frames at 60 a second) swapped for
// another: weighed whatever else the batch reads, on the new file's header
// where OBS runs on this PC. Another 1080p clip goes; an 8K one (60 frames
// of 50 MB) and one whose size cannot be read (counted at the largest) stay
// home with their reasons, and so does a new camera device behind a delay.
// A new microphone changes no picture and goes. (The clips are YUV4MPEG2
// streams under an .mp4 name, which FFmpeg plays by their content.)
TEST(PuertaMemoria, UnClipOUnaCamaraCambiadosTrasSuRetrasoSeMiden) {
    prueba::asegurar_aplicacion();
    struct Caso {
        const char* que;
        const char* fuente;
        Json ajustes;
        std::vector<const char*> dicho;  // parts of the refusal; none when it goes
        bool en_este_pc = true;
    };
    const std::vector<Caso> casos = {
        {"otro clip de 1080p", "Clip", {{"local_file", "/tmp/otro1080.mp4"}}, {}},
        {"un clip de 4K, que cabe", "Clip", {{"local_file", "/tmp/clip4k.mp4"}}, {}},
        {"un clip de 8K", "Clip", {{"local_file", "/tmp/clip8k.mp4"}},
         {"«Clip» ocuparía unos 2847 MB", "En «Clip» caben hasta unos 350 ms de retraso de vídeo"}},
        {"un clip que no se puede leer", "Clip", {{"local_file", "/tmp/no_esta.mp4"}},
         {"«Clip» ocuparía unos", "No sé de qué tamaño es su imagen", "8192×8192"}},
        {"el mismo clip de 1080p con OBS en otro equipo", "Clip", {{"local_file", "/tmp/otro1080.mp4"}},
         {"No sé de qué tamaño es su imagen"}, false},
        {"otra cámara tras su retraso", "Cámara", {{"device_id", "/dev/video2"}}, {"«Cámara» ocuparía unos"}},
        {"otro micrófono", "Micro", {{"device_id", "usb"}}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        prueba::ObsEnMemoria obs;
        preparar_directo(obs);
        obs.listas["device_id"] = {"default", "usb", "/dev/video0", "/dev/video2"};
        obs.entrada("Cámara")->filtros = {{"Sincronía", "async_delay_filter", {{"delay_ms", 200}}, true}};
        prueba::EntradaM clip{"Clip", "ffmpeg_source", {{"local_file", "/tmp/uno1080.mp4"}}};
        clip.filtros = {{"Sincronía", "async_delay_filter", {{"delay_ms", 1000}}, true}};
        obs.entradas.push_back(clip);
        obs.entradas.push_back({"Micro", "pulse_input_capture", {{"device_id", "default"}}});
        obs.escenas[0].items.push_back({40, "Clip", true, false, {{"sourceWidth", 1920.0}, {"sourceHeight", 1080.0}}});
        if (c.en_este_pc)
            obs.archivos_en_disco = {{"/tmp/uno1080.mp4", "YUV4MPEG2 W1920 H1080 F60:1 Ip C420jpeg\n"},
                                     {"/tmp/otro1080.mp4", "YUV4MPEG2 W1920 H1080 F60:1 Ip C420jpeg\n"},
                                     {"/tmp/clip4k.mp4", "YUV4MPEG2 W3840 H2160 F60:1 Ip C420jpeg\n"},
                                     {"/tmp/clip8k.mp4", "YUV4MPEG2 W7680 H4320 F60:1 Ip C420jpeg\n"}};
        const auto pedido = obs::pedido("SetInputSettings", {{"inputName", c.fuente}, {"inputSettings", c.ajustes}});
        if (c.dicho.empty()) {
            va(obs, pedido);
            EXPECT_EQ(obs.cuantos("SetInputSettings"), 1);
            continue;
        }
        const std::string m = no_va(obs, {pedido});
        for (const char* d : c.dicho) EXPECT_NE(m.find(d), std::string::npos) << d << "\n" << m;
    }
}

// A camera that stands only inside a group is counted at the size OBS
// reports for it there: the ordinary video delay on it goes; a crop that
// makes it larger before a render delay, inside the group, does not.
TEST(PuertaMemoria, LoQueEstaEnUnGrupoSeCuentaComoLoDibujaOBS) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar_directo(obs);
    auto& items = obs.escenas[0].items;
    std::erase_if(items, [](const prueba::ItemM& i) { return i.fuente == "Cámara"; });
    items.push_back({50, "Grupo", true, false, {{"sourceWidth", 1920.0}, {"sourceHeight", 1080.0}}});
    obs.grupos.push_back({"Grupo", {{51, "Cámara", true, false, {{"sourceWidth", 1920.0}, {"sourceHeight", 1080.0}}}}});
    va(obs, filtro("Cámara", "Sincronía", "async_delay_filter", {{"delay_ms", 200}}));
    const auto r = veredictos(obs, {filtro("Cámara", "Recorte", "crop_filter", {{"right", -8192}, {"bottom", -8192}}),
                                    filtro("Cámara", "Retraso", "gpu_delay", {{"delay_ms", 500}})});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "");
    EXPECT_TRUE(r[1].starts_with("No lo mando a OBS: «Cámara» ocuparía unos")) << r[1];
}

// The same pictures, their size read as OBS sends it: a crop past their edge
// then a render delay behind it (30 frames of 8256×8256, 8060 MB with the
// crop's own texture): the delay is refused, the crop alone goes.
TEST(PuertaMemoria, UnRecorteQueAgrandaDelanteDeUnRetrasoNoPasa) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar_directo(obs);
    const auto r = veredictos(obs, {filtro("Imagen 3", "Recorte", "crop_filter", {{"right", -8192}, {"bottom", -8192}}),
                                    filtro("Imagen 3", "Retraso", "gpu_delay", {{"delay_ms", 500}})});
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "");
    EXPECT_TRUE(r[1].starts_with("No lo mando a OBS: «Imagen 3» ocuparía unos 8060 MB")) << r[1];
    ASSERT_NE(obs.entrada("Imagen 3"), nullptr);
    std::vector<std::string> hechos;
    for (const auto& f : obs.entrada("Imagen 3")->filtros) hechos.push_back(f.nombre);
    EXPECT_EQ(hechos, (std::vector<std::string>{"Color", "Recorte"}));
}

// When OBS does not answer, the refusal says what could not be read and
// OBS's own words each in its place.
TEST(PuertaMemoria, SinRespuestaDiceQueNoPudoLeerYPorQue) {
    prueba::asegurar_aplicacion();
    obs::puerta_unica::Leer leer = [](obs::puerta_unica::Pedidos) -> QCoro::Task<obs::puerta_unica::Leidos> {
        co_return obs::error_obs(obs::TipoErrorObs::Tiempo, "OBS dejó de contestar");
    };
    const auto v = prueba::correr(obs::puerta_unica::juzgar(
        {obs::pedido("SetVideoSettings", {{"fpsNumerator", 20}, {"fpsDenominator", 1}})}, leer));
    ASSERT_EQ(v.size(), 1u);
    ASSERT_TRUE(v[0].has_value());
    EXPECT_EQ(v[0]->mensaje,
              "No lo mando a OBS: no pude leer los ajustes de vídeo, las fuentes y las escenas en OBS (OBS dejó de "
              "contestar), y sin eso no sé cuánta memoria le haría ocupar este cambio");
}

class PuertaMemoriaRespaldo : public unidad::CarpetaTemporal {};

// A snapshot without this program's tag, confirmed, whose «Fondo» holds a
// scale to 8192×8192 and a delay behind it (each fine alone), and six new
// colour sources: the delay is not made, nor more than four of the sources.
TEST_F(PuertaMemoriaRespaldo, UnRespaldoPlantadoNoLlenaLaMemoria) {
    prueba::asegurar_aplicacion();
    prueba::ObsEnMemoria obs;
    preparar(obs, 30);
    auto capturada = prueba::correr(obs::respaldo::capturar(obs, 1));
    ASSERT_TRUE(capturada.ok());
    obs::respaldo::Instantanea plantada = *capturada;
    ASSERT_FALSE(plantada.procedencia.firmada);
    for (auto& e : plantada.completo->entradas)
        if (e.nombre == "Fondo") {
            e.filtros.push_back({"Escala", "scale_filter", {{"resolution", "8192x8192"}}, true});
            e.filtros.push_back({"Retraso", "gpu_delay", {{"delay_ms", 500}}, true});
        }
    for (int i = 0; i < 6; ++i) {
        auto copia = plantada.completo->entradas.front();
        for (const auto& e : plantada.completo->entradas)
            if (e.nombre == "Fondo") copia = e;
        copia.nombre = "Color " + std::to_string(i);
        copia.filtros.clear();
        plantada.completo->entradas.push_back(copia);
    }
    obs.recibidos.clear();
    auto r = prueba::correr(obs::respaldo::restaurar(plantada, obs, dir / "previos"));
    ASSERT_TRUE(r.ok()) << r.error();
    for (const auto& f : obs.entrada("Fondo")->filtros) EXPECT_NE(f.tipo, "gpu_delay");
    int nuevas = 0;
    for (int i = 0; i < 6; ++i) nuevas += obs.entrada("Color " + std::to_string(i)) ? 1 : 0;
    EXPECT_LE(nuevas, 4);
}

}  // namespace

}  // namespace unidad_obs_puerta_memoria_test
