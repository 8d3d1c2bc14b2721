// An undo takes back what its change did and nothing the streamer did in OBS
// since: on the OBS in memory, a change, then the streamer's own work (the
// scene on air, a rename, another file, a level), then what the undo would
// do, judged from the snapshots as the chat's undo judges it before its click.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat/deshacer.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_chat_deshacer_lo_suyo_test {

namespace {

using obs::respaldo::Instantanea;
using prueba::ObsEnMemoria;
using Json = nlohmann::json;
using Lineas = std::vector<std::string>;

Instantanea capturada(ObsEnMemoria& obs) {
    auto r = prueba::correr(obs::respaldo::capturar(obs, 1));
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : Instantanea{};
}

// The collection of the streamer's eighth hour: «Cámara 2» in «Juego», the
// music in both scenes at -8 dB, «Juego» on air.
void directo(ObsEnMemoria& obs) {
    prueba::coleccion_basica(obs);
    prueba::EntradaM camara{"Cámara 2", "color_source_v3", {{"color", 4278255360u}}};
    camara.audio = false;
    obs.entradas.push_back(camara);
    obs.entradas.push_back({"Música", "ffmpeg_source", {{"local_file", "/musica/lofi.mp3"}, {"looping", true}}});
    obs.entrada("Música")->volumen_db = -8;
    obs.escena("Juego")->items.push_back({4, "Cámara 2", true, false, {{"positionX", 0.0}, {"positionY", 0.0}}});
    obs.escena("Juego")->items.push_back({7, "Música", true, false, Json::object()});
    obs.escena("Charla")->items.push_back({8, "Música", true, false, Json::object()});
}

obs::acciones::historial::EntradaHistorial linea(std::string accion, std::string titulo, std::string despues) {
    obs::acciones::historial::EntradaHistorial e;
    e.accion = std::move(accion);
    e.titulo = std::move(titulo);
    e.despues = std::move(despues);
    e.respaldo = "obs-1.json";
    return e;
}

void renombrar(ObsEnMemoria& obs, const std::string& de, const std::string& a) {
    ASSERT_TRUE(prueba::correr(obs.una(obs::pedido("SetInputName", {{"inputName", de}, {"newInputName", a}}))).ok());
}

}  // namespace

// Each row: the chat's change, then the streamer's work in OBS. The undo's
// card lists every difference; those not the change's own apart («tuyos»,
// which stop the undo for a click); «Deshacer solo esto» when the change's
// own setting can go back alone, by the name OBS gives its source now.
TEST(DeshacerLoSuyo, LoQueHizoElStreamerDesdeEntoncesSeEnseñaYNoEsDelCambio) {
    struct Caso {
        const char* nombre;
        std::function<obs::acciones::historial::EntradaHistorial(ObsEnMemoria&)> cambio;
        std::function<void(ObsEnMemoria&)> streamer;
        Lineas tuyos;
        std::optional<std::string> solo;
        Lineas sin;  // never on the list
    };
    const auto ocultar = [](ObsEnMemoria& o) {
        o.escena("Juego")->items[3].visible = false;
        return linea("obs.ver_fuente", "Cámara 2 en «Juego»", "oculta");
    };
    const auto bajar = [](ObsEnMemoria& o) {
        o.entrada("Música")->volumen_db = -20;
        return linea("audio.ajustar_volumen", "Volumen de Música", "-20,0 dB");
    };
    const std::vector<Caso> casos = {
        {"oculta la cámara 2, y nada más", ocultar, [](ObsEnMemoria&) {}, {}, "«Cámara 2» en «Juego»: oculta → visible", {}},
        {"oculta la cámara 2, y «Charla» al aire", ocultar, [](ObsEnMemoria& o) { o.al_aire = "Charla"; },
         {"Escena al aire: «Charla» → «Juego»"}, "«Cámara 2» en «Juego»: oculta → visible", {}},
        {"baja la música, y la renombra", bajar, [](ObsEnMemoria& o) { renombrar(o, "Música", "Música Lofi"); },
         {"«Música Lofi» vuelve a llamarse «Música»"}, "Volumen de «Música Lofi»: -20,0 dB → -8,0 dB", {}},
        {"baja la música, y la renombra y le cambia el archivo", bajar,
         [](ObsEnMemoria& o) {
             renombrar(o, "Música", "Música Lofi");
             o.entrada("Música Lofi")->ajustes["local_file"] = "/musica/otra.mp3";
         },
         {"«Música Lofi» vuelve a llamarse «Música»", "Ajustes de «Música»"},
         "Volumen de «Música Lofi»: -20,0 dB → -8,0 dB",
         {"Vuelve la fuente «Música»"}},
        {"baja la música, y el streamer la pone a -15", bajar,
         [](ObsEnMemoria& o) { o.entrada("Música")->volumen_db = -15; },
         {"Volumen de «Música»: -15,0 dB → -8,0 dB"}, std::nullopt, {}},
        {"cambia de escena, y el micro silenciado a mano",
         [](ObsEnMemoria& o) {
             o.al_aire = "Charla";
             return linea("obs.cambiar_escena", "Escena al aire", "Charla");
         },
         [](ObsEnMemoria& o) { o.entrada("Micro")->silenciada = true; },
         {"Sonido de «Micro»: silenciada → con sonido"}, std::nullopt, {}},
        {"cambia de escena, y el streamer vuelve a otra",
         [](ObsEnMemoria& o) {
             o.al_aire = "Charla";
             return linea("obs.cambiar_escena", "Escena al aire", "Charla");
         },
         [](ObsEnMemoria& o) {
             o.escenas.push_back({"Pausa", {}});
             o.al_aire = "Pausa";
         },
         {"Escena al aire: «Pausa» → «Juego»"}, std::nullopt, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObsEnMemoria obs;
        directo(obs);
        const Instantanea antes = capturada(obs);
        const auto l = c.cambio(obs);
        c.streamer(obs);
        const Instantanea ahora = capturada(obs);
        const chat::Previa p = chat::juzgar_deshacer(l, antes, std::nullopt, false, ahora);
        EXPECT_EQ(p.tuyos, c.tuyos) << testing::PrintToString(p.diferencias);
        EXPECT_EQ(p.mas, !c.tuyos.empty());
        EXPECT_EQ(p.solo, c.solo);
        for (const auto& t : c.tuyos)
            EXPECT_NE(std::find(p.diferencias.begin(), p.diferencias.end(), t), p.diferencias.end()) << t;
        for (const auto& s : c.sin)
            EXPECT_EQ(std::find(p.diferencias.begin(), p.diferencias.end(), s), p.diferencias.end()) << s;
    }
}

// The change's own part is judged by what the history knows: with a
// snapshot taken after it, what differs from it is later work; an undo's
// line has nothing to keep apart; a file no line names is all its own.
TEST(DeshacerLoSuyo, ConElRespaldoDeDespuesYSinLinea) {
    ObsEnMemoria obs;
    directo(obs);
    const Instantanea antes = capturada(obs);
    obs.entrada("Música")->volumen_db = -20;
    const Instantanea despues = capturada(obs);
    obs.al_aire = "Charla";
    const Instantanea ahora = capturada(obs);
    const auto l = linea("audio.ajustar_volumen", "Volumen de Música", "-20,0 dB");

    const auto con_despues = chat::juzgar_deshacer(l, antes, despues, true, ahora);
    EXPECT_EQ(con_despues.tuyos, Lineas{"Escena al aire: «Charla» → «Juego»"});
    EXPECT_EQ(con_despues.solo, "Volumen de «Música»: -20,0 dB → -8,0 dB");

    const auto sin_linea = chat::juzgar_deshacer(std::nullopt, antes, std::nullopt, false, ahora);
    EXPECT_TRUE(sin_linea.tuyos.empty());
    EXPECT_FALSE(sin_linea.mas);

    const auto de_deshacer = chat::juzgar_deshacer(linea("obs.restaurar", "Deshecho: x", ""), antes, std::nullopt, false, ahora);
    EXPECT_TRUE(de_deshacer.tuyos.empty());
    EXPECT_TRUE(de_deshacer.mas) << "its card still lists what it brings back";
    EXPECT_FALSE(de_deshacer.solo);
}

// The card's answer keeps its keys in order and adds «tuyos» only when there
// is something of the streamer's to keep apart.
TEST(DeshacerLoSuyo, LaTarjetaLosNombraAparte) {
    const auto sin = chat::confirmar_en_json({}, {"a"});
    EXPECT_FALSE(sin.contains("tuyos"));
    const auto con = chat::confirmar_en_json({}, {"a", "b"}, false, std::string("a"), {"b"});
    EXPECT_EQ(con.dump(),
              R"({"tipo":"confirmar","aviso":"Deshacer esto devuelve OBS entero a como estaba antes de este cambio, y eso )"
              R"(cambia más cosas de las que dice esta línea:","posteriores":[],"diferencias":["a","b"],"soloEsto":"a",)"
              R"("tuyos":["b"]})");
}

}  // namespace unidad_chat_deshacer_lo_suyo_test

namespace unidad_chat_deshacer_lo_suyo_test {

// «Deshaz lo último» asks what a receipt's undo asks for the same file: with
// the streamer's own changes since, the card carries the question (the
// change alone first when it can go back alone, else only the whole return);
// with none, no question, and its click goes ahead.
TEST(DeshacerLoSuyo, DeshazLoUltimoPreguntaLoMismoQueSuRecibo) {
    struct Caso {
        const char* nombre;
        std::function<void(ObsEnMemoria&)> cambio;
        std::function<void(ObsEnMemoria&)> streamer;
        bool pregunta;
        std::optional<std::string> solo;
    };
    const auto bajar = [](ObsEnMemoria& o) { o.entrada("Música")->volumen_db = -20; };
    const std::vector<Caso> casos = {
        {"y nada más", bajar, [](ObsEnMemoria&) {}, false, std::nullopt},
        {"y «Charla» al aire", bajar, [](ObsEnMemoria& o) { o.al_aire = "Charla"; }, true,
         "Volumen de «Música»: -20,0 dB → -8,0 dB"},
        {"y el streamer la pone a -15", bajar, [](ObsEnMemoria& o) { o.entrada("Música")->volumen_db = -15; }, true,
         std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObsEnMemoria obs;
        directo(obs);
        const Instantanea antes = capturada(obs);
        c.cambio(obs);
        auto l = linea("audio.ajustar_volumen", "Volumen de Música", "-20,0 dB");
        c.streamer(obs);
        chat::UltimoPorDeshacer u{l, chat::juzgar_deshacer(l, antes, std::nullopt, false, capturada(obs))};
        const auto j = u.en_json();
        EXPECT_EQ(j.value("archivo", ""), "obs-1.json");
        ASSERT_EQ(j.contains("pregunta"), c.pregunta) << j.dump(1);
        if (!c.pregunta) continue;
        const auto& p = j["pregunta"];
        EXPECT_EQ(p, chat::confirmar_en_json(u.previa.posteriores, u.previa.diferencias, false, u.previa.solo,
                                             u.previa.tuyos));
        EXPECT_EQ(p.value("tipo", ""), "confirmar");
        EXPECT_EQ(p.contains("soloEsto"), c.solo.has_value()) << p.dump(1);
        if (c.solo) {
            EXPECT_EQ(p.value("soloEsto", ""), *c.solo);
        }
        EXPECT_EQ(p.value("tuyos", nlohmann::ordered_json::array()), j["tuyos"]);
    }
}

}  // namespace unidad_chat_deshacer_lo_suyo_test
