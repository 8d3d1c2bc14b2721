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
                 fuente("Vídeo", "ffmpeg_source", 3840, 2160)};
    return e;
}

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
         {3}, "OBS ocuparía unos 3245 MB, y no le dejo pasar de 3072 MB"},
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
