// The diagnosis: a pure function of the health figures. One row per
// threshold or wording rule.

#include <gtest/gtest.h>

#include "obs/chequeo.hpp"

namespace unidad_obs_diagnostico_test {

namespace {

using obs::Confianza;
using obs::Salud;
using obs::chequeo::diagnosticar;
using obs::chequeo::numero;

// Expected when the figures say OBS is not streaming and no output frames were counted. These
// texts are compared whole, so a change of wording in the diagnosis has to be repeated here.
const std::string SIN_EMISION =
    "No hay ninguna emisión en marcha, así que todavía no hay nada que medir. Ponte a emitir un par de minutos y vuelve "
    "a pedírmelo.";
const std::string TODO_BIEN =
    "Lo que puedo medir se ve bien: no veo fotogramas perdidos ni la máquina ahogada. Si aun así lo notas raro, "
    "cuéntame qué ves y lo miro.";
// UNA goes with exactly one hypothesis and VARIAS with two or more; with none, the summary is one
// of the two texts above.
const std::string UNA = "Esto es lo que veo, con lo que OBS me deja medir. Hay una causa probable: no es un veredicto, es por dónde empezaría.";
const std::string VARIAS = "Esto es lo que veo, con lo que OBS me deja medir. Hay varias causas posibles: no es un veredicto, es por dónde empezaría.";

// Titles of the hypotheses, lettered as in the row names below. A is judged on the output figures,
// B on render losses, C on encoder losses and D on CPU load alone.
const std::string A = "La emisión no está saliendo tan rápido como OBS la genera";
const std::string B = "La máquina no está dando abasto para componer la escena";
const std::string C = "El codificador no da abasto con lo que le pides";
const std::string D = "La CPU va muy cargada, aunque de momento no se pierde nada";

// A live stream with nothing wrong, to vary one figure at a time.
Salud en_vivo() {
    Salud s;
    s.fps = 60;
    s.cpu = 20;
    s.emitiendo = true;
    // With totals of 3600, 36 lost frames are exactly 1%, while 17 (0.47%) and 16 (0.44%) fall on
    // either side of the rounding to 0.5.
    s.totalSalida = 3600;
    s.totalRender = 3600;
    s.totalCodificacion = 3600;
    return s;
}

TEST(Diagnostico, UmbralesYOrden) {
    struct Caso {
        const char* nombre;
        Salud salud;
        std::vector<std::pair<std::string, Confianza>> hipotesis;
        std::string resumen;
    };
    // Each call starts from a new en_vivo(), so a change made for one row can't leak into the
    // next.
    auto con = [](auto cambiar) {
        Salud s = en_vivo();
        cambiar(s);
        return s;
    };
    // Rows come in pairs around a limit: 0.5% against 0.4%, congestion 0.3 against 0.29, CPU 80
    // against 79.9. A reads porcentajePerdidos as given, which is why some rows set it without a
    // lost count, while B works out its own share from lost and total frames and rounds it to one
    // decimal before comparing: 17 of 3600 is 0.47, so 0.5, and counts. The first row has a busy
    // CPU and every rendered frame lost, yet yields no hypothesis, because the lack of a stream is
    // decided first.
    const std::vector<Caso> casos = {
        {"sin emision ni fotogramas", [] { Salud s; s.grabando = true; s.cpu = 95; s.totalRender = 10; s.perdidosRender = 10; return s; }(), {}, SIN_EMISION},
        {"emitiendo sin fotogramas aun", con([](Salud& s) { s.totalSalida = 0; }), {}, TODO_BIEN},
        {"todo bien", en_vivo(), {}, TODO_BIEN},
        {"A: 0.5 redondeado (17 de 3600)", con([](Salud& s) { s.perdidosSalida = 17; s.porcentajePerdidos = 0.5; }),
         {{A, Confianza::media}}, UNA},
        {"A no: 0.4 (16 de 3600)", con([](Salud& s) { s.perdidosSalida = 16; s.porcentajePerdidos = 0.4; }), {}, TODO_BIEN},
        {"A alta con congestion 0.3", con([](Salud& s) { s.porcentajePerdidos = 1; s.congestion = 0.3; }), {{A, Confianza::alta}}, UNA},
        {"A media con congestion 0.29", con([](Salud& s) { s.porcentajePerdidos = 1; s.congestion = 0.29; }), {{A, Confianza::media}}, UNA},
        {"B: 17 de 3600 redondea a 0.5", con([](Salud& s) { s.perdidosRender = 17; }), {{B, Confianza::media}}, UNA},
        {"B no: 16 de 3600 es 0.4", con([](Salud& s) { s.perdidosRender = 16; }), {}, TODO_BIEN},
        {"B no con 0 perdidos", con([](Salud& s) { s.perdidosRender = 0; }), {}, TODO_BIEN},
        {"C con CPU 80 es alta", con([](Salud& s) { s.perdidosCodificacion = 100; s.cpu = 80; }), {{C, Confianza::alta}}, UNA},
        {"D con CPU 80 y nada perdido", con([](Salud& s) { s.cpu = 80; }), {{D, Confianza::baja}}, UNA},
        {"CPU 79.9 y nada perdido", con([](Salud& s) { s.cpu = 79.9; }), {}, TODO_BIEN},
        {"A media y B alta: B primero", con([](Salud& s) { s.porcentajePerdidos = 2; s.congestion = 0.1; s.perdidosRender = 100; s.cpu = 90; }),
         {{B, Confianza::alta}, {A, Confianza::media}}, VARIAS},
        {"empates conservan A, B, C", con([](Salud& s) { s.porcentajePerdidos = 2; s.perdidosRender = 100; s.perdidosCodificacion = 100; }),
         {{A, Confianza::media}, {B, Confianza::media}, {C, Confianza::media}}, VARIAS},
        {"D no acompana a otras", con([](Salud& s) { s.porcentajePerdidos = 2; s.cpu = 85; }), {{A, Confianza::media}}, UNA},
    };
    for (const auto& c : casos) {
        auto d = diagnosticar(c.salud);
        // Reduced to title and confidence, since the wording of each hypothesis has its own test
        // below. Comparing whole vectors also checks their number and order: higher confidence
        // first, ties in the order A, B, C.
        std::vector<std::pair<std::string, Confianza>> obtenidas;
        for (const auto& h : d.hipotesis) obtenidas.emplace_back(h.titulo, h.confianza);
        EXPECT_EQ(obtenidas, c.hipotesis) << c.nombre;
        EXPECT_EQ(d.resumen, c.resumen) << c.nombre;
    }
}

TEST(Diagnostico, LoMedido) {
    using M = std::vector<std::pair<std::string, std::string>>;
    // Not streaming and with no frames rendered, so the measured list holds just FPS and CPU; the
    // stream and render rows need something to report on.
    Salud parado;
    parado.fps = 59.94;
    parado.cpu = 7.5;
    EXPECT_EQ(diagnosticar(parado).medido, (M{{"Fotogramas por segundo", "59.94"}, {"CPU", "7.5%"}}));
    // A render total above zero is enough to add its row, even with no frame lost.
    parado.totalRender = 100;
    EXPECT_EQ(diagnosticar(parado).medido.back(), (std::pair<std::string, std::string>{"Fotogramas que OBS no llegó a dibujar", "0 de 100"}));

    Salud s = en_vivo();
    s.perdidosSalida = 17;
    s.porcentajePerdidos = 0.5;
    s.congestion = 0.07;
    s.perdidosRender = 2;
    // Streaming puts the output and congestion rows between CPU and render. The percentage shown
    // is the field's value. The encoder total is 3600 here, yet no encoder row is expected.
    EXPECT_EQ(diagnosticar(s).medido, (M{{"Fotogramas por segundo", "60"},
                                         {"CPU", "20%"},
                                         {"Fotogramas perdidos al emitir", "17 de 3600 (0.5%)"},
                                         {"Congestión de la emisión", "0.07"},
                                         {"Fotogramas que OBS no llegó a dibujar", "2 de 3600"}}));
}

TEST(Diagnostico, TextosDeCadaHipotesis) {
    // All three loss hypotheses are triggered at once, and they come out as A, B, C, so the
    // indexes 0, 1 and 2 below stand for them in that order.
    Salud s = en_vivo();
    s.cpu = 91.5;
    s.porcentajePerdidos = 2.5;
    s.perdidosSalida = 90;
    s.congestion = 0.45;
    // The percentages in the texts of B and C come from these counts: 36 of 3600 is 1% and 72 of
    // 3600 is 2%.
    s.perdidosRender = 36;
    s.perdidosCodificacion = 72;
    auto d = diagnosticar(s);
    // Must stop the test on a mismatch, because the lines below index the vector directly.
    ASSERT_EQ(d.hipotesis.size(), 3u);
    EXPECT_EQ(d.hipotesis[0].porque, "Se perdieron 90 de 3600 fotogramas al emitir (2.5%), con una congestión de 0.45.");
    EXPECT_EQ(d.hipotesis[0].siguiente, "Probar con un bitrate más bajo y volver a medir. david puede cambiarlo y deshacerlo después.");
    // A single lost frame changes the verb to the singular, "Se perdió 1". A copy is varied so
    // that s keeps the figures behind d.
    Salud uno = s;
    uno.perdidosSalida = 1;
    uno.totalSalida = 100;
    uno.porcentajePerdidos = 1;
    EXPECT_EQ(diagnosticar(uno).hipotesis[0].porque, "Se perdió 1 de 100 fotogramas al emitir (1%), con una congestión de 0.45.");
    EXPECT_EQ(d.hipotesis[1].porque, "OBS no llegó a dibujar 36 de 3600 fotogramas (1%), con la CPU al 91.5%.");
    EXPECT_EQ(d.hipotesis[1].siguiente, "Probar a bajar la resolución de salida o los FPS y volver a medir.");
    EXPECT_EQ(d.hipotesis[2].porque, "El codificador se saltó 72 de 3600 fotogramas (2%), con la CPU al 91.5%.");
    EXPECT_EQ(d.hipotesis[2].siguiente,
              "Probar a subir la prioridad de OBS (se puede ya, sin cortar) y, al acabar el directo, un preset más rápido o "
              "el codificador de la gráfica.");

    // Exactly 80 with nothing lost gives D alone, the one hypothesis here without a next step.
    Salud cpu = en_vivo();
    cpu.cpu = 80;
    auto solo_cpu = diagnosticar(cpu);
    EXPECT_EQ(solo_cpu.hipotesis.at(0).porque, "CPU al 80% mientras OBS trabaja.");
    EXPECT_FALSE(solo_cpu.hipotesis.at(0).siguiente.has_value());
    // The missing next step is written as null, not left out. Comparing the dumped string also
    // fixes the key order, which is not alphabetical. One literal uses the x delimiter because its
    // text contains a parenthesis followed by a quote, which would end a plain raw string early.
    EXPECT_EQ(obs::chequeo::escribir_diagnostico(solo_cpu).dump(),
              R"({"resumen":")" + UNA + R"(","hipotesis":[{"titulo":")" + D +
                  R"(","porque":"CPU al 80% mientras OBS trabaja.","confianza":"baja","siguiente":null}],)"
                  R"x("medido":[["Fotogramas por segundo","60"],["CPU","80%"],["Fotogramas perdidos al emitir","0 de 3600 (0%)"],)x"
                  R"(["Congestión de la emisión","0"],["Fotogramas que OBS no llegó a dibujar","0 de 3600"]]})");
}

TEST(Diagnostico, NumerosEnLosTextos) {
    // Whole numbers lose their decimals, negative zero loses its sign, and neither 1e21 nor 0.0001
    // may turn into exponent notation.
    const std::vector<std::pair<double, std::string>> casos = {
        {60.0, "60"}, {59.94, "59.94"}, {0.1, "0.1"}, {0, "0"}, {-0.0, "0"}, {1e21, "1000000000000000000000"}, {0.0001, "0.0001"}, {12.3, "12.3"},
    };
    for (const auto& [x, t] : casos) EXPECT_EQ(numero(x), t) << x;
}

}  // namespace

}  // namespace unidad_obs_diagnostico_test
