// What OBS holds in memory, against the harness's real OBS through the
// program's own connection and its last gate: a scale then a render delay on
// a scene and on a source, a scale moved in front of a delay, the frame rate
// raised after a delay, the video delay at its longest, three delays in one
// batch, the replay buffer's bitrate one past its bound, a profile switch
// with the replay buffer running, a delay on a source that stands only inside
// a group. Each refused step
// leaves OBS as it was (read back by the test's own client); what the gate
// lets through OBS takes, and lives: it answers afterwards, and its memory,
// read from its process, grew by less than the budget of OBS as a whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/memoria_obs.hpp"
#include "soporte/canal_real.hpp"
#include "soporte/coleccion_obs.hpp"
#include "soporte/medios_prueba.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/poner_variable.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_memoria_obs_test {

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;


struct Puerta {
    prueba::ObsReal real = prueba::obs_real();
    prueba::ObsDirecto directo;
    prueba::CanalReal programa;
    std::unique_ptr<obs::Canal>& canal = programa.canal;

    Puerta() {
        prueba::asegurar_aplicacion();
        EXPECT_TRUE(directo.conectar(real).ok());
        programa.conectar(real);
    }
    obs::ResultadoObs<json> una(obs::Pedido p) { return prueba::correr(canal->una(std::move(p)), 60s); }
    void va(obs::Pedido p) {
        const std::string t = p.tipo;
        auto r = una(std::move(p));
        EXPECT_TRUE(r.ok()) << t << ": " << r.error().mensaje;
    }
    // Refused at the gate, in the streamer's words.
    void no_va(std::vector<obs::Pedido> lote, std::string_view palabras) {
        auto r = prueba::correr(canal->lote(std::move(lote)), 60s);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: ")) << r.error().mensaje;
        EXPECT_NE(r.error().mensaje.find(palabras), std::string::npos) << r.error().mensaje;
    }
    std::vector<std::string> filtros(const std::string& fuente) {
        std::vector<std::string> r;
        for (const auto& f : directo.exigir("GetSourceFilterList", {{"sourceName", fuente}}).value("filters", json::array()))
            r.push_back(f.value("filterName", ""));
        return r;
    }
};

obs::Pedido filtro(const std::string& fuente, const char* nombre, const char* tipo, json ajustes) {
    return obs::pedido("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", nombre}, {"filterKind", tipo},
                                              {"filterSettings", std::move(ajustes)}});
}

TEST(MemoriaObsReal, LoQueLlenariaLaMemoriaDeObsSeQuedaEnLaPuerta) {
    Puerta p;
    ASSERT_TRUE(p.canal);
    const std::uint64_t antes = prueba::memoria_obs();
    ASSERT_GT(antes, 0u) << "no pude leer la memoria del OBS del arnés";
    const json video = p.directo.exigir("GetVideoSettings");
    ASSERT_EQ(video.value("fpsNumerator", 0) / std::max(video.value("fpsDenominator", 1), 1), 10) << video;
    ASSERT_TRUE(p.directo.crear_escena("Memoria").ok());
    ASSERT_TRUE(p.directo.crear_color("Memoria", "Memoria cámara", 0xff3060c0u, 1920, 1080).ok());
    ASSERT_TRUE(p.directo.crear_color("Memoria", "Memoria lienzo", 0xff60c030u, 4096, 4096).ok());

    // A scale to the largest size, then a delay behind it: on the scene, and
    // on a source.
    for (const std::string fuente : {"Memoria", "Memoria cámara"}) {
        SCOPED_TRACE(fuente);
        p.va(filtro(fuente, "Escala", "scale_filter", {{"resolution", "8192x8192"}}));
        p.no_va({filtro(fuente, "Retraso", "gpu_delay", {{"delay_ms", 500}})}, "«" + fuente + "»");
        EXPECT_EQ(p.filtros(fuente), std::vector<std::string>{"Escala"});
        p.va(obs::pedido("RemoveSourceFilter", {{"sourceName", fuente}, {"filterName", "Escala"}}));
    }
    // The delay first (4 frames of 1920×1080), the scale behind it: then the
    // scale moved in front.
    p.va(filtro("Memoria cámara", "Retraso", "gpu_delay", {{"delay_ms", 400}}));
    p.va(filtro("Memoria cámara", "Escala", "scale_filter", {{"resolution", "8192x8192"}}));
    p.no_va({obs::pedido("SetSourceFilterIndex",
                         {{"sourceName", "Memoria cámara"}, {"filterName", "Escala"}, {"filterIndex", 0}})},
            "«Memoria cámara» ocuparía unos 1280 MB");
    EXPECT_EQ(p.filtros("Memoria cámara"), (std::vector<std::string>{"Retraso", "Escala"}));
    // A delay of 4096×4096 at 10 frames a second (3 frames, 192 MB), then 60.
    p.va(filtro("Memoria lienzo", "Retraso", "gpu_delay", {{"delay_ms", 300}}));
    p.no_va({obs::pedido("SetVideoSettings", {{"fpsNumerator", 60}, {"fpsDenominator", 1}})},
            "«Memoria lienzo» ocuparía unos 1152 MB");
    EXPECT_EQ(p.directo.exigir("GetVideoSettings").value("fpsNumerator", 0), video.value("fpsNumerator", 0));
    // The video delay at its longest on the largest source: its frames at
    // 60 a second, counted before any filter.
    p.no_va({filtro("Memoria lienzo", "Vídeo", "async_delay_filter", {{"delay_ms", 20000}})}, "«Memoria lienzo» ocuparía");
    EXPECT_EQ(p.filtros("Memoria lienzo"), std::vector<std::string>{"Retraso"});
    // Three delays in one batch behind a scale of the scene to 4200×4200
    // (5 frames of 67 MB each): the batch stays home whole.
    p.va(filtro("Memoria", "Escala", "scale_filter", {{"resolution", "4200x4200"}}));
    p.no_va({filtro("Memoria", "Retraso 1", "gpu_delay", {{"delay_ms", 500}}),
             filtro("Memoria", "Retraso 2", "gpu_delay", {{"delay_ms", 500}}),
             filtro("Memoria", "Retraso 3", "gpu_delay", {{"delay_ms", 500}})},
            "«Memoria» ocuparía unos 1076 MB");
    EXPECT_EQ(p.filtros("Memoria"), std::vector<std::string>{"Escala"});

    // What went through, on air and drawn for a while: OBS answers, and
    // holds less than the budget of OBS as a whole more than before.
    const std::string al_aire = p.directo.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
    p.directo.exigir("SetCurrentProgramScene", {{"sceneName", "Memoria"}});
    auto dibujado = p.directo.lote({{"Sleep", {{"sleepMillis", 2000}}}, {"GetVersion", nullptr}});
    ASSERT_TRUE(dibujado.ok()) << dibujado.error();
    ASSERT_EQ(dibujado->size(), 2u);
    EXPECT_TRUE((*dibujado)[1].ok) << "OBS no contestó tras dibujar lo que pasó la puerta";
    const std::uint64_t despues = prueba::memoria_obs();
    p.directo.exigir("SetCurrentProgramScene", {{"sceneName", al_aire}});
    std::cout << "[ memoria de OBS ] " << antes / obs::memoria::MiB << " MB antes, " << despues / obs::memoria::MiB
              << " MB con lo que pasó la puerta\n";
    EXPECT_LT(despues, antes + obs::memoria::PRESUPUESTO_OBS);
    p.directo.deshacer();
}

// A clip behind a 5 s video delay, swapped through the program for another
// clip: weighed on the new file's header, read on this PC, at the clip's own
// frame rate and layout (10 frames a second, 4:2:0). Another 1080p clip goes
// (50 frames of 3 MB); an 8K one (50 frames of 50 MB) stays home, saying how
// much delay fits, and OBS keeps the clip it had. The 8K file is only its
// header: the gate must refuse it before OBS opens it.
TEST(MemoriaObsReal, UnClipCambiadoTrasSuRetrasoSeMideEnSuArchivo) {
    Puerta p;
    ASSERT_TRUE(p.canal);
    const std::string carpeta = prueba::carpeta_del_arnes() + "/medios-memoria";
    std::filesystem::create_directories(carpeta);
    const std::string uno = carpeta + "/uno.mp4", otro = carpeta + "/otro.mp4", ocho_k = carpeta + "/ocho_k.mp4";
    ASSERT_TRUE(prueba::escribir_archivo(uno, prueba::clip_y4m(1920, 1080, 2)));
    ASSERT_TRUE(prueba::escribir_archivo(otro, prueba::clip_y4m(1920, 1080, 2)));
    ASSERT_TRUE(prueba::escribir_archivo(ocho_k, "YUV4MPEG2 W7680 H4320 F10:1 Ip A1:1 C420jpeg\n"));
    const std::string clip = "Memoria clip";
    ASSERT_TRUE(p.directo.crear_escena("Memoria clips").ok());
    const auto creada = p.directo.crear_entrada("Memoria clips", clip, "ffmpeg_source",
                                                {{"is_local_file", true}, {"local_file", uno}, {"looping", true}});
    ASSERT_TRUE(creada.ok()) << creada.error();
    auto archivo = [&] {
        return p.directo.exigir("GetInputSettings", {{"inputName", clip}})["inputSettings"].value("local_file", "");
    };
    p.va(filtro(clip, "Sincronía", "async_delay_filter", {{"delay_ms", 5000}}));
    p.va(obs::pedido("SetInputSettings", {{"inputName", clip}, {"inputSettings", {{"local_file", otro}}}}));
    EXPECT_EQ(archivo(), otro);
    p.no_va({obs::pedido("SetInputSettings", {{"inputName", clip}, {"inputSettings", {{"local_file", ocho_k}}}})},
            "En «Memoria clip» caben hasta unos 2 s de retraso de vídeo");
    EXPECT_EQ(archivo(), otro);
    const auto version = p.directo.pedir("GetVersion");
    ASSERT_TRUE(version.ok());
    EXPECT_TRUE(version->ok) << "OBS no contestó tras el cambio de clip";
    p.directo.deshacer();
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
}

// The harness's profile keeps 10 s of replay: the highest video bitrate whose
// 10 s and two keyframe intervals fit in the buffer's budget goes, one more
// does not; the profile keeps
// its bitrate afterwards.
TEST(MemoriaObsReal, ElBitrateDeLaRepeticionSeJuzgaPorLoQueGuarda) {
    Puerta p;
    ASSERT_TRUE(p.canal);
    auto leer = [&](const char* cat, const char* nombre) {
        return p.directo.exigir("GetProfileParameter", {{"parameterCategory", cat}, {"parameterName", nombre}})
            .value("parameterValue", "");
    };
    ASSERT_EQ(leer("SimpleOutput", "RecRB"), "true");
    const std::string segundos = leer("SimpleOutput", "RecRBTime");
    const std::string audio = leer("SimpleOutput", "ABitrate");
    const std::string antes = leer("SimpleOutput", "VBitrate");
    obs::memoria::Repeticion perfil;
    perfil.habilitada = true;
    perfil.segundos = std::stoll(segundos);
    perfil.kbps_audio = std::stoll(audio);
    const json video = p.directo.exigir("GetVideoSettings");
    const std::int64_t tope = obs::memoria::kbps_de_video_maximo(perfil, video.value("fpsNumerator", 0),
                                                                 video.value("fpsDenominator", 0));
    auto bitrate = [](std::int64_t kbps) {
        return obs::pedido("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                   {"parameterName", "VBitrate"}, {"parameterValue", std::to_string(kbps)}});
    };
    p.no_va({bitrate(tope + 1)}, "el bitrate de vídeo puede llegar a " + obs::memoria::con_puntos(tope) + " kbps");
    EXPECT_EQ(leer("SimpleOutput", "VBitrate"), antes);
    p.va(bitrate(tope));
    EXPECT_EQ(leer("SimpleOutput", "VBitrate"), std::to_string(tope));
    p.directo.exigir("SetProfileParameter",
                     {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", antes}});
}

// OBS 29 takes a profile switch with the replay buffer running, and hands
// the running buffer the new profile's bitrate, which no read tells before
// the switch: the gate keeps the switch home while the buffer runs (a new
// profile too), and lets it go once the buffer is stopped.
TEST(MemoriaObsReal, UnCambioDePerfilConLaRepeticionEnMarchaSeQuedaEnLaPuerta) {
    Puerta p;
    ASSERT_TRUE(p.canal);
    auto& d = p.directo;
    const std::string usuario = d.exigir("GetProfileList").value("currentProfileName", "");
    ASSERT_FALSE(usuario.empty());
    const std::string otro = "Memoria otro";
    auto en = [&](const std::string& perfil) {
        return d.esperar("GetProfileList", nullptr, [&](const json& j) { return j.value("currentProfileName", "") == perfil; })
            .ok();
    };
    auto repeticion = [&](bool activa) {
        return d.esperar("GetReplayBufferStatus", nullptr, [&](const json& j) { return j.value("outputActive", !activa) == activa; })
            .ok();
    };
    struct Recoger {
        prueba::ObsDirecto& d;
        std::string usuario, otro;
        ~Recoger() {
            (void)d.pedir("StopReplayBuffer");
            (void)d.pedir("SetCurrentProfile", {{"profileName", usuario}});
            (void)d.esperar("GetProfileList", nullptr, [&](const json& j) { return j.value("currentProfileName", "") == usuario; });
            for (const char* n : {"Memoria otro", "Memoria nuevo"}) (void)d.pedir("RemoveProfile", {{"profileName", n}});
        }
    } recoger{d, usuario, otro};
    d.exigir("CreateProfile", {{"profileName", otro}});
    ASSERT_TRUE(en(otro));
    d.exigir("SetCurrentProfile", {{"profileName", usuario}});
    ASSERT_TRUE(en(usuario));
    d.exigir("StartReplayBuffer");
    ASSERT_TRUE(repeticion(true));

    p.no_va({obs::pedido("SetCurrentProfile", {{"profileName", otro}})}, "la repetición está en marcha");
    p.no_va({obs::pedido("CreateProfile", {{"profileName", "Memoria nuevo"}})}, "la repetición está en marcha");
    const json perfiles = d.exigir("GetProfileList");
    EXPECT_EQ(perfiles.value("currentProfileName", ""), usuario);
    EXPECT_EQ(perfiles["profiles"].dump().find("Memoria nuevo"), std::string::npos) << perfiles;

    // What the gate keeps home, OBS itself takes, the buffer still running.
    d.exigir("SetCurrentProfile", {{"profileName", otro}});
    EXPECT_TRUE(en(otro));
    EXPECT_TRUE(d.exigir("GetReplayBufferStatus").value("outputActive", false));
    d.exigir("SetCurrentProfile", {{"profileName", usuario}});
    ASSERT_TRUE(en(usuario));

    d.exigir("StopReplayBuffer");
    ASSERT_TRUE(repeticion(false));
    p.va(obs::pedido("SetCurrentProfile", {{"profileName", otro}}));
    EXPECT_TRUE(en(otro));
}

// A switch of profile is weighed on the profile's own file, read from
// OBS's folder on this PC: a scene with a 500 ms render delay, harmless at
// the harness's 320×180 and 10 frames a second, would keep 60 frames of
// 3840×2160 (1898 MB) under a profile of 3840×2160 at 120: that switch stays
// home and OBS keeps its profile. A profile of 1920×1080 at 60 (30 frames,
// 237 MB) goes; OBS takes it and answers. Both profiles are made by OBS,
// their canvas and frame rate then written into their files.
TEST(MemoriaObsReal, UnCambioDePerfilSePesaConElArchivoDelPerfil) {
    Puerta p;
    ASSERT_TRUE(p.canal);
    auto& d = p.directo;
    const std::string usuario = d.exigir("GetProfileList").value("currentProfileName", "");
    ASSERT_FALSE(usuario.empty());
    auto en = [&](const std::string& perfil) {
        return d.esperar("GetProfileList", nullptr, [&](const json& j) { return j.value("currentProfileName", "") == perfil; })
            .ok();
    };
    // The gate looks for OBS's folder where the program does: here, the
    // harness's HOME.
    struct Recoger {
        prueba::ObsDirecto& d;
        std::string usuario;
        std::optional<std::string> casa = prueba::leer_variable("HOME"), appdata = prueba::leer_variable("APPDATA");
        ~Recoger() {
            (void)d.pedir("SetCurrentProfile", {{"profileName", usuario}});
            (void)d.esperar("GetProfileList", nullptr, [&](const json& j) { return j.value("currentProfileName", "") == usuario; });
            for (const char* n : {"Memoria 4K", "Memoria 1080p60"}) (void)d.pedir("RemoveProfile", {{"profileName", n}});
            prueba::poner_variable("HOME", casa);
            prueba::poner_variable("APPDATA", appdata);
        }
    } recoger{d, usuario};
    prueba::poner_variable("HOME", prueba::carpeta_del_arnes() + "/home");
    prueba::poner_variable("APPDATA", std::nullopt);
    const std::filesystem::path perfiles =
        std::filesystem::path(prueba::carpeta_del_arnes()) / "home" / ".config" / "obs-studio" / "basic" / "profiles";
    // Made by OBS, left, and its [Video] written over.
    auto crear = [&](const std::string& nombre, const std::string& video) {
        d.exigir("CreateProfile", {{"profileName", nombre}});
        ASSERT_TRUE(en(nombre));
        d.exigir("SetCurrentProfile", {{"profileName", usuario}});
        ASSERT_TRUE(en(usuario));
        bool escrito = false;
        for (const auto& e : std::filesystem::directory_iterator(perfiles)) {
            std::ifstream leer(e.path() / "basic.ini");
            std::string linea, fuera, seccion;
            bool suyo = false;
            while (std::getline(leer, linea)) {
                if (linea.starts_with("[")) seccion = linea;
                suyo = suyo || linea == "Name=" + nombre;
                if (seccion != "[Video]") fuera += linea + "\n";
            }
            if (!suyo) continue;
            std::ofstream(e.path() / "basic.ini") << fuera << "\n[Video]\n" << video;
            escrito = true;
        }
        ASSERT_TRUE(escrito) << nombre;
    };
    crear("Memoria 4K", "BaseCX=3840\nBaseCY=2160\nOutputCX=3840\nOutputCY=2160\nFPSType=1\nFPSInt=120\n");
    crear("Memoria 1080p60", "BaseCX=1920\nBaseCY=1080\nOutputCX=1920\nOutputCY=1080\nFPSType=0\nFPSCommon=60\n");
    ASSERT_EQ(d.exigir("GetVideoSettings").value("baseWidth", 0), 320);
    ASSERT_TRUE(d.crear_escena("Memoria perfil").ok());
    p.va(filtro("Memoria perfil", "Retraso", "gpu_delay", {{"delay_ms", 500}}));

    p.no_va({obs::pedido("SetCurrentProfile", {{"profileName", "Memoria 4K"}})},
            "con el perfil «Memoria 4K», de lienzo 3840×2160 a 120 imágenes por segundo, «Memoria perfil» ocuparía unos "
            "1898 MB");
    EXPECT_EQ(d.exigir("GetProfileList").value("currentProfileName", ""), usuario);
    EXPECT_EQ(d.exigir("GetVideoSettings").value("baseWidth", 0), 320);

    p.va(obs::pedido("SetCurrentProfile", {{"profileName", "Memoria 1080p60"}}));
    EXPECT_TRUE(en("Memoria 1080p60"));
    EXPECT_EQ(d.exigir("GetVideoSettings").value("baseWidth", 0), 1920);
    d.exigir("SetCurrentProfile", {{"profileName", usuario}});
    EXPECT_TRUE(en(usuario));
    p.directo.deshacer();
}

// A source that stands only inside a group, in a scene off the air (the
// harness's "Grupos": «Otra G» is a text, whose size only OBS tells, inside
// «Caja G»), is counted at the size OBS reports for it there. A render delay
// of 500 ms on it goes (5 small frames; counted at the largest size, they
// would not fit), and OBS shows it; a crop past its edge followed by a
// second delay of 500 ms stays home, saying how much it would hold, and OBS
// keeps the filters it had.
TEST(MemoriaObsReal, LoQueEstaSoloEnUnGrupoSeCuentaComoLoDibujaOBS) {
    Puerta p;
    ASSERT_TRUE(p.canal);
    const prueba::EnColeccion grupos(p.directo, "Grupos", "Fuera G");
    ASSERT_TRUE(grupos.listo());
    const std::string fuente = "Otra G";
    // The text's size, once OBS has laid it out.
    json transformada;
    (void)p.directo.esperar("GetGroupSceneItemList", {{"sceneName", "Caja G"}}, [&](const json& r) {
        for (const auto& i : r.value("sceneItems", json::array()))
            if (i.value("sourceName", "") == fuente) transformada = i.value("sceneItemTransform", json::object());
        return transformada.value("sourceWidth", 0.0) > 0;
    });
    const double ancho = transformada.value("sourceWidth", 0.0), alto = transformada.value("sourceHeight", 0.0);
    ASSERT_GT(ancho * alto, 0.0) << "OBS reports no size for «Otra G»: " << transformada;
    ASSERT_LT(ancho * alto, 1e6) << transformada;
    ASSERT_TRUE(p.filtros(fuente).empty());

    p.va(filtro(fuente, "Retraso", "gpu_delay", {{"delay_ms", 500}}));
    EXPECT_EQ(p.filtros(fuente), std::vector<std::string>{"Retraso"});
    auto r = prueba::correr(p.canal->lote({filtro(fuente, "Recorte", "crop_filter", {{"right", -8192}, {"bottom", -8192}}),
                                           filtro(fuente, "Otro retraso", "gpu_delay", {{"delay_ms", 500}})}),
                            60s);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: «Otra G» ocuparía unos ")) << r.error().mensaje;
    EXPECT_EQ(r.error().mensaje.find("No sé de qué tamaño"), std::string::npos) << r.error().mensaje;
    EXPECT_EQ(p.filtros(fuente), std::vector<std::string>{"Retraso"});
}

}  // namespace

}  // namespace obs_real_memoria_obs_test
