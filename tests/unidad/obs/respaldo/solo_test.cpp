// One setting put back alone: which setting a change touched, told from the
// snapshots before and after it, and the batch that puts it back and reads
// it back, on the in-memory OBS.

#include <gtest/gtest.h>

#include <functional>

#include "obs/respaldo/solo.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_respaldo_solo_test {

using obs::respaldo::Instantanea;

namespace {

// Music and a mic in the mixer; «Juego» with a facecam and a group «Redes»
// holding a text.
Instantanea base() {
    Instantanea i;
    i.escenaActual = "Juego";
    i.escenas = {{"Juego", {{1, "Cámara", true, std::array<double, 2>{100, 50}}, {2, "Redes", true, std::array<double, 2>{0, 0}}}}};
    i.grupos = {{"Redes", {{7, "Texto Redes", true, std::array<double, 2>{10, 20}}}}};
    obs::respaldo::Completo c;
    obs::respaldo::EntradaCompleta musica{"Música Lofi", "pulse_output_capture"};
    musica.audio = obs::respaldo::AudioCompleto{-20.0, false};
    obs::respaldo::EntradaCompleta micro{"Micrófono", "pulse_input_capture"};
    micro.audio = obs::respaldo::AudioCompleto{0.0, false};
    c.entradas = {musica, micro};
    i.completo = c;
    return i;
}

}  // namespace

TEST(AjusteSolo, ElAjusteQueTocoElCambio) {
    struct Caso {
        const char* nombre;
        std::string accion, titulo;
        std::function<void(Instantanea&)> despues;
        std::optional<std::string> que;  // que_es of the setting found, with the value it puts back
    };
    auto vol = [](Instantanea& i, int k, double db) { i.completo->entradas[k].audio->volumenDb = db; };
    const std::vector<Caso> casos = {
        {"volumen", "audio.ajustar_volumen", "Volumen de Música Lofi", [&](Instantanea& i) { vol(i, 0, -8); },
         "Volumen de «Música Lofi» = -20,0 dB"},
        {"un paso", "audio.ajustar_volumen", "Subo Música Lofi 3 dB", [&](Instantanea& i) { vol(i, 0, -17); },
         "Volumen de «Música Lofi» = -20,0 dB"},
        {"otro fader tocado a mano: el del título", "audio.ajustar_volumen", "Volumen de Música Lofi",
         [&](Instantanea& i) { vol(i, 0, -8), vol(i, 1, -3); }, "Volumen de «Música Lofi» = -20,0 dB"},
        {"dos y el título no elige", "audio.ajustar_volumen", "Volumen", [&](Instantanea& i) { vol(i, 0, -8), vol(i, 1, -3); },
         std::nullopt},
        {"menos de una décima no es un cambio", "audio.ajustar_volumen", "Volumen de Música Lofi",
         [&](Instantanea& i) { vol(i, 0, -20.01); }, std::nullopt},
        {"silencio", "audio.silenciar_fuente", "Sonido de Micrófono",
         [](Instantanea& i) { i.completo->entradas[1].audio->silenciada = true; }, "Sonido de «Micrófono» = con sonido"},
        {"el silencio no es el volumen", "audio.ajustar_volumen", "Volumen de Micrófono",
         [](Instantanea& i) { i.completo->entradas[1].audio->silenciada = true; }, std::nullopt},
        {"visibilidad", "obs.ver_fuente", "Cámara en «Juego»", [](Instantanea& i) { i.escenas[0].fuentes[0].visible = false; },
         "«Cámara» en «Juego» = visible"},
        {"visibilidad en un grupo", "obs.ver_fuente", "Texto Redes en «Redes»",
         [](Instantanea& i) { i.grupos[0].fuentes[0].visible = false; }, "«Texto Redes» en «Redes» = visible"},
        {"sitio", "obs.mover_fuente", "Posición de Cámara",
         [](Instantanea& i) { i.escenas[0].fuentes[0].posicion = std::array<double, 2>{40, 1000}; },
         "Sitio de «Cámara» en «Juego» = 100, 50"},
        // OBS refits the group around the moved text: both moved, and the
        // text's place means nothing without the group's.
        {"sitio dentro de un grupo", "obs.mover_fuente", "Posición de Texto Redes",
         [](Instantanea& i) {
             i.grupos[0].fuentes[0].posicion = std::array<double, 2>{0, 0};
             i.escenas[0].fuentes[1].posicion = std::array<double, 2>{10, 20};
         },
         std::nullopt},
        {"sitio dentro de un grupo, sin refit aún", "obs.mover_fuente", "Posición de Texto Redes",
         [](Instantanea& i) { i.grupos[0].fuentes[0].posicion = std::array<double, 2>{0, 0}; }, std::nullopt},
        {"otra acción", "obs.cambiar_escena", "Escena al aire", [](Instantanea& i) { i.escenaActual = "Charla"; }, std::nullopt},
        {"nada cambió", "audio.ajustar_volumen", "Volumen de Música Lofi", [](Instantanea&) {}, std::nullopt},
        {"la fuente ya no está", "audio.ajustar_volumen", "Volumen de Música Lofi",
         [](Instantanea& i) { i.completo->entradas.erase(i.completo->entradas.begin()); }, std::nullopt},
    };
    for (const auto& c : casos) {
        const Instantanea antes = base();
        Instantanea despues = base();
        c.despues(despues);
        const auto a = obs::respaldo::ajuste_de(c.accion, c.titulo, antes, despues);
        const auto visto = a ? std::optional(obs::respaldo::que_es(*a) + " = " + obs::respaldo::valor_de(*a)) : std::nullopt;
        EXPECT_EQ(visto, c.que) << c.nombre;
        // What it puts back is what the snapshot before recorded.
        if (a) {
            EXPECT_EQ(obs::respaldo::valor_en(*a, antes), obs::respaldo::valor_de(*a)) << c.nombre;
        }
    }
}

// The set and its read-back go in one serial batch; what OBS reads back is
// what the receipt says, not what was asked.
TEST(AjusteSolo, SePoneYSeLeeEnUnLote) {
    prueba::ObsEnMemoria m;
    prueba::ItemM camara{1, "Cámara"};
    camara.transformacion = {{"positionX", 40.0}, {"positionY", 1000.0}};
    m.escenas = {{"Juego", {camara}}};
    m.entradas = {{"Música Lofi", "pulse_output_capture"}};
    m.entradas[0].volumen_db = -8;

    obs::respaldo::AjusteSolo v{.ajuste = obs::respaldo::Ajuste::volumen, .fuente = "Música Lofi", .db = -20};
    auto r = prueba::correr(obs::respaldo::devolver_solo(m, v));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(*r, "-20,0 dB");
    EXPECT_EQ(m.tipos(), (std::vector<std::string>{"SetInputVolume", "GetInputVolume"}));
    EXPECT_EQ(m.lotes, 1);

    obs::respaldo::AjusteSolo s{.ajuste = obs::respaldo::Ajuste::sitio, .fuente = "Cámara", .escena = "Juego", .id = 1};
    s.posicion = {100, 50};
    auto p = prueba::correr(obs::respaldo::devolver_solo(m, s));
    ASSERT_TRUE(p.ok()) << p.error().mensaje;
    EXPECT_EQ(*p, "100, 50");

    // A source the streamer renamed since goes back by the name OBS gives it
    // now, and is said by it.
    obs::respaldo::AjusteSolo renombrada{
        .ajuste = obs::respaldo::Ajuste::volumen, .fuente = "Música", .en_obs = "Música Lofi", .db = -6};
    auto rn = prueba::correr(obs::respaldo::devolver_solo(m, renombrada));
    ASSERT_TRUE(rn.ok()) << rn.error().mensaje;
    EXPECT_EQ(m.entradas[0].volumen_db, -6);
    EXPECT_EQ(obs::respaldo::que_es(renombrada), "Volumen de «Música Lofi»");

    // An OBS that refuses: its word, nothing claimed.
    m.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "SetInputMute") return "No source was found by the name of `Música Lofi`.";
        return std::nullopt;
    };
    obs::respaldo::AjusteSolo sil{.ajuste = obs::respaldo::Ajuste::silencio, .fuente = "Música Lofi"};
    EXPECT_FALSE(prueba::correr(obs::respaldo::devolver_solo(m, sil)).ok());
}

}  // namespace unidad_obs_respaldo_solo_test
