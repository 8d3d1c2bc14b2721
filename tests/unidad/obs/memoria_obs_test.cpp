// What OBS holds in memory, judged on the whole state a sequence of requests
// leaves: each sequence is played step by step over one OBS, as the last gate
// plays a batch, and the first step that passes a budget is the one refused
// (every later step judged on the state without it).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obs/memoria_obs.hpp"

namespace unidad_obs_memoria_obs_test {

using Json = nlohmann::json;
namespace m = obs::memoria;

namespace {

constexpr std::uint64_t MiB = m::MiB;

// An OBS at 1920×1080 and `fps`: the scene «Escena», a 1080p camera (its size
// as the scenes show it), a colour source «Color» of 4096×4096, two colour
// sources of 8192×8192 and a 4K video.
m::Estado obs_de(std::int64_t fps) {
    m::Estado e;
    e.fps_num = fps;
    e.lienzo_ancho = e.salida_ancho = 1920;
    e.lienzo_alto = e.salida_alto = 1080;
    e.defectos = {{"gpu_delay", {{"delay_ms", 0}}}, {"async_delay_filter", {{"delay_ms", 0}}}};
    m::Fuente escena;
    escena.nombre = "Escena";
    escena.escena = true;
    auto fuente = [](const char* n, const char* tipo, std::uint64_t w, std::uint64_t h) {
        m::Fuente f;
        f.nombre = n;
        f.tipo = tipo;
        f.ancho = w;
        f.alto = h;
        return f;
    };
    e.fuentes = {escena,
                 fuente("Cámara", "v4l2_input", 1920, 1080),
                 fuente("Color", "color_source_v3", 4096, 4096),
                 fuente("Grande", "color_source_v3", 8192, 8192),
                 fuente("Otra grande", "color_source_v3", 8192, 8192),
                 fuente("Vídeo", "ffmpeg_source", 3840, 2160),
                 fuente("Pequeña", "image_source", 320, 180)};
    return e;
}

m::Estado con_recorte_y_retraso() {
    m::Estado e = obs_de(60);
    for (auto& f : e.fuentes)
        if (f.nombre == "Pequeña")
            f.filtros = {{"Recorte", "crop_filter", {{"left", 0}}, true}, {"Retraso", "gpu_delay", {{"delay_ms", 500}}, true}};
    return e;
}

m::Estado con_cinco_filtros() {
    m::Estado e = obs_de(30);
    for (auto& f : e.fuentes)
        if (f.nombre == "Grande")
            for (const char* n : {"1", "2", "3", "4", "5"}) f.filtros.push_back({n, "color_filter_v2", Json::object(), true});
    return e;
}

// A 320×180 source «Pequeña» with a crop that cuts nothing and a render
// delay of 500 ms behind it, at 60 frames a second.
m::Estado con_recorte_y_retraso();
// The 8192×8192 source «Grande» with five picture filters, past its budget.
m::Estado con_cinco_filtros();

struct Paso {
    std::string tipo;
    Json datos;
};

Paso filtro(const char* fuente, const char* nombre, const char* tipo, Json ajustes = Json::object()) {
    return {"CreateSourceFilter",
            {{"sourceName", fuente}, {"filterName", nombre}, {"filterKind", tipo}, {"filterSettings", std::move(ajustes)}}};
}
Paso escala(const char* fuente, const char* resolucion) {
    return filtro(fuente, "Escala", "scale_filter", {{"resolution", resolucion}});
}
Paso retraso(const char* fuente, const char* nombre, int ms) { return filtro(fuente, nombre, "gpu_delay", {{"delay_ms", ms}}); }
Paso cambiar(const char* fuente, const char* nombre, Json ajustes) {
    return {"SetSourceFilterSettings", {{"sourceName", fuente}, {"filterName", nombre}, {"filterSettings", std::move(ajustes)}}};
}
Paso parametro(const char* categoria, const char* nombre, const char* valor) {
    return {"SetProfileParameter", {{"parameterCategory", categoria}, {"parameterName", nombre}, {"parameterValue", valor}}};
}

// Plays the steps as the gate does; the index of each refused one, and its words.
std::vector<std::pair<std::size_t, std::string>> jugar(m::Estado e, const std::vector<Paso>& pasos) {
    std::vector<std::pair<std::size_t, std::string>> r;
    for (std::size_t i = 0; i < pasos.size(); ++i) {
        m::Estado despues = e;
        m::aplicar(despues, pasos[i].tipo, pasos[i].datos);
        if (auto motivo = m::juzgar(e, despues)) {
            r.emplace_back(i, *motivo);
            continue;
        }
        e = std::move(despues);
    }
    return r;
}

struct Secuencia {
    const char* que;
    m::Estado obs;
    std::vector<Paso> pasos;
    std::vector<std::size_t> rechazados;
    const char* palabras = "";  // what the first refusal says
};

std::vector<Secuencia> secuencias() {
    m::Estado conRepeticion = obs_de(30);
    conRepeticion.repeticion.habilitada = true;
    conRepeticion.repeticion.kbps_video = 6000;
    conRepeticion.repeticion.segundos = 20;
    m::Estado enMarcha = conRepeticion;
    enMarcha.repeticion.activa = true;
    m::Estado apagada = obs_de(30);  // the profile has it off
    m::Estado avanzado = conRepeticion;
    avanzado.repeticion.modo = "Advanced";
    avanzado.repeticion.habilitada_avanzado = true;
    // 1 GiB over 20 s and two keyframe intervals of 250 frames at 30 a
    // second (36.666 s): 234,275 kbps, the 160 of the audio included.
    const std::int64_t tope = m::kbps_de_video_maximo(conRepeticion.repeticion, 30, 1);
    EXPECT_EQ(tope, 234115);
    const std::string en_el_tope = std::to_string(tope), pasado = std::to_string(tope + 1);
    return {
        {"una escala a 8192×8192 y después un retraso, en una escena", obs_de(30),
         {escala("Escena", "8192x8192"), retraso("Escena", "Retraso", 500)}, {1}, "«Escena» ocuparía unos 4096 MB"},
        {"lo mismo en una cámara", obs_de(30), {escala("Cámara", "8192x8192"), retraso("Cámara", "Retraso", 500)}, {1}},
        {"el retraso delante de la escala cabe", obs_de(30),
         {retraso("Cámara", "Retraso", 500), escala("Cámara", "8192x8192")}, {}},
        {"y mover la escala delante del retraso no", obs_de(30),
         {retraso("Cámara", "Retraso", 500), escala("Cámara", "8192x8192"),
          {"SetSourceFilterIndex", {{"sourceName", "Cámara"}, {"filterName", "Escala"}, {"filterIndex", 0}}}},
         {2}},
        {"una escala apagada delante del retraso, encendida después", obs_de(30),
         {escala("Cámara", "8192x8192"),
          {"SetSourceFilterEnabled", {{"sourceName", "Cámara"}, {"filterName", "Escala"}, {"filterEnabled", false}}},
          retraso("Cámara", "Retraso", 500),
          {"SetSourceFilterEnabled", {{"sourceName", "Cámara"}, {"filterName", "Escala"}, {"filterEnabled", true}}}},
         {3}},
        {"una escala a proporción que agranda lo que tiene delante", obs_de(30),
         {escala("Cámara", "100:1"), retraso("Cámara", "Retraso", 500)}, {1}},
        {"un retraso juzgado a 10 imágenes por segundo, y después 60", obs_de(10),
         {retraso("Color", "Retraso", 500),
          {"SetVideoSettings", {{"fpsNumerator", 60}, {"fpsDenominator", 1}}}},
         {1}, "«Color» ocuparía unos 1920 MB"},
        {"el lienzo agrandado tras un retraso en la escena", obs_de(10),
         {retraso("Escena", "Retraso", 500), {"SetVideoSettings", {{"baseWidth", 4096}, {"baseHeight", 4096}}},
          {"SetVideoSettings", {{"fpsNumerator", 60}, {"fpsDenominator", 1}}}},
         {2}},
        {"cuatro retrasos nuevos en una fuente, de una vez", obs_de(60),
         {retraso("Grande", "A", 50), retraso("Grande", "B", 50), retraso("Grande", "C", 50), retraso("Grande", "D", 50)},
         {1, 2, 3}},
        {"un retraso en cada una de las fuentes grandes, en el color y en la cámara: OBS entero", obs_de(60),
         {retraso("Grande", "A", 83), retraso("Otra grande", "A", 83), retraso("Color", "A", 250),
          filtro("Cámara", "Retraso", "async_delay_filter", {{"delay_ms", 500}})},
         {3}, "OBS ocuparía unos 3126 MB, y no le dejo pasar de 3072 MB"},
        {"dos retrasos subidos de una vez", obs_de(60),
         {retraso("Grande", "A", 33), retraso("Grande", "B", 33), cambiar("Grande", "A", {{"delay_ms", 66}}),
          cambiar("Grande", "B", {{"delay_ms", 66}})},
         {3}},
        {"un retraso a la de fábrica de OBS, subido", obs_de(60),
         {filtro("Grande", "A", "gpu_delay"), cambiar("Grande", "A", {{"delay_ms", 500}})}, {1}},
        {"el retraso de vídeo en la fuente de 4K", obs_de(30),
         {filtro("Vídeo", "Retraso", "async_delay_filter", {{"delay_ms", 20000}})}, {0}},
        {"el retraso de vídeo corto en la cámara cabe", obs_de(30),
         {filtro("Cámara", "Retraso", "async_delay_filter", {{"delay_ms", 500}})}, {}},
        {"un filtro de color de más en la fuente más grande", obs_de(30),
         {filtro("Grande", "1", "color_filter_v2"), filtro("Grande", "2", "color_filter_v2"),
          filtro("Grande", "3", "color_filter_v2"), filtro("Grande", "4", "color_filter_v2"),
          filtro("Grande", "5", "color_filter_v2"), filtro("Micro", "Ganancia", "gain_filter")},
         {4}},
        {"la repetición al bitrate más alto que cabe, y uno más", conRepeticion,
         {parametro("SimpleOutput", "VBitrate", en_el_tope.c_str()), parametro("SimpleOutput", "VBitrate", pasado.c_str())},
         {1}, "la repetición guardaría en la memoria de OBS unos 1024 MB"},
        {"la repetición de 6 horas al bitrate del perfil", conRepeticion,
         {parametro("SimpleOutput", "RecRBTime", "21600")}, {0}},
        {"el bitrate del perfil con la repetición apagada, y luego encenderla", apagada,
         {parametro("SimpleOutput", "VBitrate", "1000000"), {"StartReplayBuffer", Json::object()},
          parametro("SimpleOutput", "RecRB", "true")},
         {1, 2}},
        {"con la repetición en marcha, a una calidad de grabación OBS pone su tope", enMarcha,
         {parametro("SimpleOutput", "RecQuality", "HQ"), parametro("SimpleOutput", "VBitrate", "1000000"),
          parametro("SimpleOutput", "RecQuality", "Stream")},
         {2}},
        {"el modo avanzado: sólo su tope la limita", avanzado,
         {parametro("AdvOut", "RecRBSize", "900"), parametro("AdvOut", "RecRBSize", "0")}, {1},
         "sin límite de tamaño"},
        // What a streamer does every day, on a 1080p camera at 60 frames a
        // second: the video delay that puts the camera in sync with the voice,
        // the render delay up to the table's longest.
        {"un retraso de vídeo de 200 ms en la cámara de 1080p a 60", obs_de(60),
         {filtro("Cámara", "Sincronía", "async_delay_filter", {{"delay_ms", 200}})}, {}},
        {"un retraso de vídeo de 2 s en la misma cámara", obs_de(60),
         {filtro("Cámara", "Sincronía", "async_delay_filter", {{"delay_ms", 2000}})}, {}},
        // The table's bound on the same camera: 1,200 frames of 4:2:2 at
        // 1080p are 4.7 GB; the refusal says what fits (258 frames, 4.3 s).
        {"el tope de la tabla en la misma cámara", obs_de(60),
         {filtro("Cámara", "Sincronía", "async_delay_filter", {{"delay_ms", 20000}})}, {0},
         "En «Cámara» caben hasta unos 4 s de retraso de vídeo"},
        {"un retraso de imagen de 100 ms, y otro hasta el tope de la tabla", obs_de(60),
         {retraso("Cámara", "Retraso", 100), cambiar("Cámara", "Retraso", {{"delay_ms", 500.0}})}, {}},
        // A crop past the picture's edge makes it larger, as OBS draws it:
        // 320×180 cut by -8192 is 8512×8372, 30 frames of which are 8 GB.
        {"un recorte negativo y un retraso detrás", obs_de(60),
         {filtro("Pequeña", "Recorte", "crop_filter", {{"right", -8192.0}, {"bottom", -8192}}),
          retraso("Pequeña", "Retraso", 500)},
         {1}, "«Pequeña» ocuparía unos"},
        {"un recorte de tamaño fijo mayor que la fuente y un retraso detrás", obs_de(60),
         {filtro("Pequeña", "Recorte", "crop_filter", {{"relative", false}, {"cx", 8192}, {"cy", 8192}}),
          retraso("Pequeña", "Retraso", 500)},
         {1}},
        {"un recorte negativo en una fuente hecha en el mismo lote", obs_de(60),
         {{"CreateInput", {{"inputName", "Nueva"}, {"inputKind", "color_source_v3"},
                           {"inputSettings", {{"width", 320}, {"height", 180}}}}},
          filtro("Nueva", "Recorte", "crop_filter", {{"right", -8192}, {"bottom", -8192}}), retraso("Nueva", "Retraso", 500)},
         {2}},
        {"una escala con un espacio delante y un retraso detrás", obs_de(30),
         {escala("Cámara", " 8192x8192"), retraso("Cámara", "Retraso", 500)}, {1}},
        {"una escala con un tabulador y un salto de línea delante", obs_de(30),
         {escala("Cámara", "\t\n8192x8192"), retraso("Cámara", "Retraso", 500)}, {1}},
        {"un retraso escrito con decimales cuenta lo mismo", obs_de(60), {retraso("Grande", "A", 0),
          cambiar("Grande", "A", {{"delay_ms", 500.0}})}, {1}},
        // What an undo or a restore puts back is counted the same way.
        {"deshacer que devuelve un recorte negativo delante de un retraso que ya estaba", con_recorte_y_retraso(),
         {cambiar("Pequeña", "Recorte", {{"right", -8192}, {"bottom", -8192}})}, {0}},
        {"un respaldo plantado con el recorte negativo", obs_de(60),
         {filtro("Pequeña", "Recorte", "crop_filter", {{"relative", true}, {"right", -8192}, {"bottom", -8192}}),
          filtro("Pequeña", "Retraso", "gpu_delay", {{"delay_ms", 500}})},
         {1}},
        {"un respaldo plantado con la escala « 8192x8192»", obs_de(60),
         {filtro("Pequeña", "Escala", "scale_filter", {{"resolution", " 8192x8192"}, {"sampling", "bicubic"}}),
          filtro("Pequeña", "Retraso", "gpu_delay", {{"delay_ms", 500}})},
         {1}},
        // A source past its budget already: a change that leaves it no
        // larger goes, one that makes it larger does not.
        {"una fuente que ya pasaba de su presupuesto", con_cinco_filtros(),
         {cambiar("Grande", "1", {{"brightness", 0.5}}), {"RemoveSourceFilter", {{"sourceName", "Grande"}, {"filterName", "5"}}},
          filtro("Grande", "6", "color_filter_v2")},
         {2}},
        {"quitar y volver a poner lo que ya había no se rechaza", obs_de(60),
         {retraso("Grande", "A", 66), {"RemoveSourceFilter", {{"sourceName", "Grande"}, {"filterName", "A"}}},
          retraso("Grande", "A", 66)},
         {}},
    };
}

TEST(MemoriaObs, CadaSecuenciaSeRechazaDondePasaDeSuPresupuesto) {
    for (const auto& s : secuencias()) {
        SCOPED_TRACE(s.que);
        const auto r = jugar(s.obs, s.pasos);
        std::vector<std::size_t> indices;
        for (const auto& [i, motivo] : r) indices.push_back(i);
        EXPECT_EQ(indices, s.rechazados) << (r.empty() ? "" : r[0].second);
        if (*s.palabras && !r.empty()) {
            EXPECT_NE(r[0].second.find(s.palabras), std::string::npos) << r[0].second;
        }
    }
}

// What is counted, in bytes: a scene at the canvas's size, a delay of what
// stands before it, a filter switched off still holding its texture, a sound
// device nothing, a source whose size is not known the largest.
TEST(MemoriaObs, LoQueCuentaCadaFuente) {
    m::Estado e = obs_de(30);
    const std::uint64_t hd = 1920ull * 1080 * 4, mayor = 8192ull * 8192 * 4;
    m::Fuente escena = e.fuentes[0];
    escena.filtros = {{"Retraso", "gpu_delay", {{"delay_ms", 100}}, true}};
    EXPECT_EQ(m::memoria_de(escena, e), 3 * hd);
    escena.filtros.insert(escena.filtros.begin(), {"Escala", "scale_filter", {{"resolution", "8192x8192"}}, false});
    EXPECT_EQ(m::memoria_de(escena, e), mayor + 3 * hd);
    escena.filtros[0].activo = true;
    EXPECT_EQ(m::memoria_de(escena, e), mayor + 3 * mayor);
    m::Fuente sin_tamano;
    sin_tamano.nombre = "Imagen";
    sin_tamano.filtros = {{"Color", "color_filter_v2", Json::object(), true}, {"Ganancia", "gain_filter", Json::object(), true}};
    EXPECT_EQ(m::memoria_de(sin_tamano, e), mayor);
    // A delay whose default OBS did not give: the table's longest.
    e.defectos.clear();
    m::Fuente camara = e.fuentes[1];
    camara.filtros = {{"Retraso", "gpu_delay", Json::object(), true}};
    EXPECT_EQ(m::memoria_de(camara, e), 15 * hd);
    // The video delay keeps the frames as the camera sends them (4:2:2, 2
    // bytes a pixel), and at 30 frames a second is counted at 60: a camera
    // may run faster than OBS.
    camara.filtros = {{"Sincronía", "async_delay_filter", {{"delay_ms", 500}}, true}};
    EXPECT_EQ(m::memoria_de(camara, e), 30 * hd / 2);
    e.fps_num = 120;
    EXPECT_EQ(m::memoria_de(camara, e), 60 * hd / 2);
    // A camera set to send RGB: 4 bytes a pixel.
    camara.medios_bytes = 8;
    EXPECT_EQ(m::memoria_de(camara, e), 60 * hd);
    // A clip whose file tells its own rate and layout (10 frames a second,
    // 4:2:0): 5 frames of 1.5 bytes a pixel.
    m::Fuente clip = camara;
    clip.tipo = "ffmpeg_source";
    clip.medios_bytes = 3;
    clip.fps_num = 10;
    clip.fps_den = 1;
    EXPECT_EQ(m::memoria_de(clip, e), 5 * hd * 3 / 8);
    // One whose file tells nothing: OBS's own BGRA, 4 bytes.
    clip.medios_bytes = 0;
    clip.fps_num = clip.fps_den = 0;
    EXPECT_EQ(m::memoria_de(clip, e), 60 * hd);
}

// What a write that swaps a source's picture, clip or device makes it draw,
// by the source's kind: the size of the new file as its header gives it (a
// slideshow: the largest of its pictures, or the size it sets), a camera's
// set resolution; nothing known (the largest) where that cannot be told; a
// sound device or a page's file no picture change at all.
TEST(MemoriaObs, LoQueSeCambiaEnUnaFuenteSeMidePorSuClase) {
    m::Estado e = obs_de(60);
    e.archivos = {{"/v/clip1080.mp4", {1920, 1080, 3, 0, 0}},
                  {"/v/clip8k.y4m", {7680, 4320, 3, 60, 1}},
                  {"/v/a.png", {1280, 720}},
                  {"/v/b.png", {800, 1000}}};
    struct Caso {
        const char* que;
        const char* tipo;
        Json antes;  // the settings OBS holds
        Json dados;
        std::optional<m::Tamano> queda;  // nothing: not known, counted at the largest
        std::uint32_t medios = 0;
    };
    const Json diapositivas = {{"files", Json::array({{{"value", "/v/a.png"}}, {{"value", "/v/b.png"}}})}};
    const std::vector<Caso> casos = {
        {"otro clip de 1080p", "ffmpeg_source", {{"local_file", "/v/viejo.mp4"}}, {{"local_file", "/v/clip1080.mp4"}},
         m::Tamano{1920, 1080}, 3},
        {"un clip de 8K", "ffmpeg_source", {{"local_file", "/v/viejo.mp4"}}, {{"local_file", "/v/clip8k.y4m"}},
         m::Tamano{7680, 4320}, 3},
        {"un clip que no se pudo medir", "ffmpeg_source", Json::object(), {{"local_file", "/v/otro.mkv"}}, std::nullopt},
        {"una dirección en lugar de un archivo", "ffmpeg_source", {{"local_file", "/v/clip1080.mp4"}},
         {{"is_local_file", false}, {"input", "rtmp://servidor/vivo"}}, std::nullopt},
        {"otra imagen medida", "image_source", {{"file", "/v/viejo.png"}}, {{"file", "/v/a.png"}}, m::Tamano{1280, 720}},
        {"un pase de diapositivas: la mayor de sus imágenes", "slideshow", Json::object(), diapositivas,
         m::Tamano{1280, 1000}},
        {"un pase de diapositivas con su tamaño", "slideshow", diapositivas, {{"use_custom_size", "640x360"}},
         m::Tamano{640, 360}},
        {"un pase de diapositivas con una proporción", "slideshow", diapositivas, {{"use_custom_size", "16:9"}},
         m::Tamano{1777, 1000}},
        {"un pase de diapositivas con una carpeta", "slideshow", Json::object(),
         {{"files", Json::array({{{"value", "/v/a.png"}}, {{"value", "/v/carpeta"}}})}}, std::nullopt},
        {"otra cámara", "v4l2_input", {{"device_id", "/dev/video0"}}, {{"device_id", "/dev/video2"}}, std::nullopt},
        {"una cámara a una resolución dada", "dshow_input", Json::object(),
         {{"video_device_id", "Cámara USB"}, {"res_type", 1}, {"resolution", "1280x720"}, {"frame_interval", 333333}},
         m::Tamano{1280, 720}},
        {"otro micrófono", "pulse_input_capture", Json::object(), {{"device_id", "alsa_input.usb"}}, m::Tamano{0, 0}},
        {"otro archivo en una página", "browser_source", {{"width", 800}, {"height", 600}},
         {{"local_file", "/v/pagina.html"}}, m::Tamano{800, 600}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        m::Estado s = e;
        m::Fuente f;
        f.nombre = "Fuente";
        f.tipo = c.tipo;
        f.ancho = 320;
        f.alto = 240;
        if (std::string_view(c.tipo) == "browser_source") f.ancho = 800, f.alto = 600;
        f.ajustes = c.antes;
        s.fuentes.push_back(f);
        const Json datos = {{"inputName", "Fuente"}, {"inputSettings", c.dados}};
        EXPECT_TRUE(m::puede_crecer("SetInputSettings", datos));
        m::aplicar(s, "SetInputSettings", datos);
        const m::Fuente& g = s.fuentes.back();
        ASSERT_EQ(g.ancho.has_value(), c.queda.has_value());
        if (!c.queda) continue;
        EXPECT_EQ(*g.ancho, c.queda->ancho);
        EXPECT_EQ(*g.alto, c.queda->alto);
        EXPECT_EQ(g.medios_bytes, c.medios);
    }
    // What changes nothing a picture is drawn from is not weighed.
    EXPECT_FALSE(m::puede_crecer("SetInputSettings", {{"inputName", "Clip"}, {"inputSettings", {{"looping", true}}}}));
}

// The size each filter hands on, by OBS's own rules (obs-filters: crop,
// scroll, scale), each setting read as OBS reads it. The real-OBS test holds
// these against what OBS reports.
TEST(MemoriaObs, CadaFiltroDaElTamanoQueDibujaOBS) {
    m::Estado e = obs_de(30);
    e.defectos.push_back({"scale_filter", {{"resolution", "Ninguna"}, {"sampling", "bicubic"}}});
    struct Caso {
        const char* que;
        const char* tipo;
        Json ajustes;
        m::Tamano entra, sale;
    };
    const m::Tamano chica{320, 180};
    const Caso casos[] = {
        {"un recorte", "crop_filter", {{"left", 10}, {"right", 20}, {"top", 5}}, chica, {290, 175}},
        {"un recorte negativo", "crop_filter", {{"right", -8192.0}, {"bottom", -8192}}, chica, {8512, 8372}},
        {"un recorte negativo con otro lado recortado", "crop_filter", {{"left", 20}, {"right", -100}}, chica, {400, 180}},
        {"un recorte de todo", "crop_filter", {{"left", 400}, {"top", 90}, {"bottom", 90}}, chica, {0, 0}},
        {"un recorte de tamaño fijo mayor", "crop_filter", {{"relative", false}, {"cx", 8192}, {"cy", 8192}}, chica,
         {8192, 8192}},
        {"un recorte de tamaño fijo menor", "crop_filter", {{"relative", false}, {"left", 10}, {"cx", 100}, {"cy", 50}},
         chica, {100, 50}},
        {"un recorte de tamaño fijo que se sale", "crop_filter", {{"relative", false}, {"left", 300}, {"cx", 100}, {"cy", 180}},
         chica, {100, 180}},
        {"un recorte relativo escrito como texto, que OBS lee como no", "crop_filter",
         {{"relative", "true"}, {"cx", 640}, {"cy", 360}}, chica, {640, 360}},
        {"un desplazamiento sin límites", "scroll_filter", {{"speed_x", 10.0}}, chica, chica},
        {"un desplazamiento limitado", "scroll_filter", {{"limit_cx", true}, {"cx", 5000.0}, {"limit_cy", true}}, chica,
         {5000, 100}},
        {"una escala", "scale_filter", {{"resolution", "1280x720"}}, chica, {1280, 720}},
        {"una escala con un espacio delante", "scale_filter", {{"resolution", " 8192x8192"}}, chica, {8192, 8192}},
        {"una escala con blancos antes de cada número", "scale_filter", {{"resolution", "\t\n8192x\r4096"}}, chica,
         {8192, 4096}},
        {"una escala a una proporción más ancha", "scale_filter", {{"resolution", "16:9"}}, {320, 240}, {426, 240}},
        {"una escala a una proporción más alta", "scale_filter", {{"resolution", "4:3"}}, chica, {320, 240}},
        {"una escala a la proporción que ya tiene", "scale_filter", {{"resolution", "16:9"}}, chica, chica},
        {"una escala a «ninguna», la de fábrica", "scale_filter", Json::object(), chica, chica},
        {"una escala a otra palabra, la del lienzo entre ellas", "scale_filter", {{"resolution", "Lienzo base"}}, chica,
         {1920, 1080}},
        {"una escala de algo sin tamaño", "scale_filter", {{"resolution", "1280x720"}}, {0, 0}, {0, 0}},
        {"un filtro de color", "color_filter_v2", {{"brightness", 0.5}}, chica, chica},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const m::Tamano t = m::salida_de({"F", c.tipo, c.ajustes, true}, c.entra, e);
        EXPECT_EQ(t.ancho, c.sale.ancho);
        EXPECT_EQ(t.alto, c.sale.alto);
    }
    // Switched off, a filter hands on what it gets.
    m::Fuente f;
    f.ancho = 320;
    f.alto = 180;
    f.filtros = {{"Recorte", "crop_filter", {{"right", -8192}}, false}, {"Escala", "scale_filter", {{"resolution", "640x360"}}, true}};
    EXPECT_EQ(m::tamano_dibujado(f, e), (m::Tamano{640, 360}));
    f.filtros[1].activo = false;
    EXPECT_EQ(m::tamano_dibujado(f, e), chica);
    f.filtros[0].activo = true;
    EXPECT_EQ(m::tamano_dibujado(f, e), (m::Tamano{8512, 180}));
}

// A source's own size, worked back from the size OBS reports it drawn at:
// through the filters that can be undone; the largest on a side a filter
// hides.
TEST(MemoriaObs, ElTamanoPropioSeSacaDeLoQueOBSDibuja) {
    const m::Estado e = obs_de(30);
    struct Caso {
        const char* que;
        std::vector<m::Filtro> filtros;
        m::Tamano visto;
        std::optional<m::Tamano> suyo;
    };
    const std::uint64_t L = 8192;
    const std::vector<Caso> casos = {
        {"sin filtros", {}, {64, 64}, m::Tamano{64, 64}},
        {"con filtros que no cambian el tamaño", {{"Color", "color_filter_v2", Json::object(), true}}, {1920, 1080},
         m::Tamano{1920, 1080}},
        {"con un recorte", {{"Recorte", "crop_filter", {{"left", 10}, {"right", 20.0}, {"top", 5}}, true}}, {290, 175},
         m::Tamano{320, 180}},
        {"con un recorte negativo", {{"Recorte", "crop_filter", {{"left", 20}, {"right", -100}}, true}}, {400, 180},
         m::Tamano{320, 180}},
        {"con un recorte que lo corta todo", {{"Recorte", "crop_filter", {{"left", 8192}}, true}}, {1, 180},
         m::Tamano{8193, 180}},
        {"con un recorte de tamaño fijo", {{"Recorte", "crop_filter", {{"relative", false}, {"cx", 100}, {"cy", 100}}, true}},
         {100, 100}, m::Tamano{L, L}},
        {"con un desplazamiento limitado a lo ancho", {{"Desplazamiento", "scroll_filter", {{"limit_cx", true}}, true}},
         {100, 180}, m::Tamano{L, 180}},
        {"con una escala", {{"Escala", "scale_filter", {{"resolution", "640x360"}}, true}}, {640, 360}, m::Tamano{L, L}},
        {"con una escala apagada", {{"Escala", "scale_filter", {{"resolution", "640x360"}}, false}}, {320, 180},
         m::Tamano{320, 180}},
        {"un clip que no se está reproduciendo", {}, {0, 0}, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        m::Fuente f;
        f.nombre = "Imagen";
        f.tipo = "image_source";
        f.filtros = c.filtros;
        const auto suyo = m::propio_desde(f, e, c.visto);
        ASSERT_EQ(suyo.has_value(), c.suyo.has_value());
        if (!suyo) continue;
        EXPECT_EQ(suyo->ancho, c.suyo->ancho);
        EXPECT_EQ(suyo->alto, c.suyo->alto);
        // Drawn again from it, what OBS reported, where it could be told.
        if (c.suyo->ancho != L && c.suyo->alto != L) {
            f.ancho = suyo->ancho;
            f.alto = suyo->alto;
            EXPECT_EQ(m::tamano_dibujado(f, e), c.visto);
        }
    }
}

// A profile's values read as OBS reads them: the replay buffer on with
// "TRUE" or "1", a bitrate with blanks before it or in hexadecimal.
TEST(MemoriaObs, ElPerfilSeLeeComoLoLeeOBS) {
    m::Repeticion r;
    m::leer_parametro(r, "SimpleOutput", "RecRB", "TRUE");
    EXPECT_TRUE(r.habilitada);
    m::leer_parametro(r, "SimpleOutput", "RecRB", "0");
    EXPECT_FALSE(r.habilitada);
    m::leer_parametro(r, "SimpleOutput", "RecRB", "2");
    EXPECT_TRUE(r.habilitada);
    m::leer_parametro(r, "SimpleOutput", "VBitrate", " 100000");
    EXPECT_EQ(r.kbps_video, 100000);
    m::leer_parametro(r, "SimpleOutput", "VBitrate", "0x186A0");
    EXPECT_EQ(r.kbps_video, 100000);
    m::leer_parametro(r, "SimpleOutput", "RecRBTime", "60 segundos");
    EXPECT_EQ(r.segundos, 60);
    m::leer_parametro(r, "Output", "Mode", "advanced");
    EXPECT_EQ(r.modo, "Advanced");
}

TEST(MemoriaObs, LosNumerosSeEscribenConPuntos) {
    EXPECT_EQ(m::con_puntos(1000000), "1.000.000");
    EXPECT_EQ(m::con_puntos(6000), "6000");
    EXPECT_EQ(m::con_puntos(21600), "21.600");
    EXPECT_EQ(m::con_puntos(999), "999");
    EXPECT_EQ(m::con_puntos(-15000), "-15.000");
}

}  // namespace

}  // namespace unidad_obs_memoria_obs_test
