// The output recommendation's arithmetic over plain data (the ladder, the
// platform caps, the canvas's aspect and the texts), then the canvas read
// around it on the in-memory OBS.

#include <gtest/gtest.h>

#include "obs/ajuste/recomendacion.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_ajuste_recomendacion_test {

using namespace obs::ajuste;

namespace {

// These short aliases keep every case of the tables below on a single line, so the columns can be
// compared by eye.
constexpr auto TW = Plataforma::Twitch;
constexpr auto YT = Plataforma::Youtube;
constexpr auto KI = Plataforma::Kick;
constexpr auto FL = Prioridad::Fluidez;
constexpr auto NI = Prioridad::Nitidez;

// Builds the expected "not enough line" error. Both numbers come in as text because their format
// is part of what is checked: 0.2 must read "0.2", with no padding zeros, and a whole 1 must read
// "1".
std::string sin_calidad(const std::string& u, const std::string& b) {
    return "Con " + u + " Mbps de subida quedan " + b +
           " kbps para el vídeo: no alcanza para emitir con calidad. Prueba por cable en vez de wifi, o cierra lo "
           "que esté subiendo cosas.";
}

}  // namespace

// Every expected bitrate comes from one sum: 70 % of the upload in kbps, less 160 for audio, then
// the platform's cap. For 5 Mbps that is 3500 − 160 = 3340; for 12.5 on Kick it is 8750 − 160 =
// 8590, cut to 8000. The preference then decides which resolution is tried first: the same 5440
// kbps gives 720p60 for smoothness and 1080p30 for sharpness.
TEST(Recomendacion, LaEscaleraSegunSubidaPlataformaYPreferencia) {
    struct Caso {
        Plataforma plataforma;
        Prioridad prioridad;
        double subida;
        std::uint64_t lienzo_ancho, lienzo_alto;
        std::uint64_t ancho, alto, fps, kbps;
        // Three sentences are the base: the upload, the audio share and the result. The platform
        // cap adds one and a limiting canvas adds another, so Twitch at 10 Mbps expects 4 on a
        // 1920×1080 canvas and 5 on a 1366×768 one.
        std::size_t frases;
    };
    // The width comes from the chosen row and the height from the canvas's aspect, rounded to
    // even. A 2560×1080 canvas at 1920 wide gives 1920 × 1080 / 2560 = 810, and a 1920×1080 canvas
    // at 852 wide gives 479.25, which becomes 480.
    const std::vector<Caso> casos = {
        {TW, FL, 10, 1920, 1080, 1920, 1080, 60, 6000, 4},   // capped by Twitch
        {YT, FL, 5, 1920, 1080, 1280, 720, 30, 3340, 3},     // rows 0 and 2 need more
        {YT, FL, 8, 1920, 1080, 1280, 720, 60, 5440, 3},     // smoothness: 720p60 first
        {YT, NI, 8, 1920, 1080, 1920, 1080, 30, 5440, 3},    // sharpness: 1080p30 first
        {YT, NI, 100, 1280, 720, 1280, 720, 30, 12000, 5},   // 720p60 is not in that order; the canvas limits
        {YT, FL, 100, 1280, 720, 1280, 720, 60, 12000, 5},
        {KI, FL, 12.5, 2560, 1080, 1920, 810, 60, 8000, 4},  // a wide canvas keeps its aspect
        {KI, FL, 3, 1920, 1080, 852, 480, 30, 1940, 3},
        {TW, FL, 1.5, 1920, 1080, 640, 360, 30, 890, 3},
        {TW, NI, 10, 1366, 768, 1280, 720, 30, 6000, 5},     // height rounded to even: 719.6 → 720
    };
    for (const auto& c : casos) {
        auto r = calcular(c.plataforma, c.prioridad, c.subida, c.lienzo_ancho, c.lienzo_alto);
        // The error text is streamed only when the assertion fails, so it is not read on a good
        // result. A failure here also ends the test, leaving the later cases unrun.
        ASSERT_TRUE(r.ok()) << c.subida << ": " << r.error().mensaje;
        EXPECT_EQ(r->ancho, c.ancho) << c.subida;
        EXPECT_EQ(r->alto, c.alto) << c.subida;
        EXPECT_EQ(r->fps, c.fps) << c.subida;
        EXPECT_EQ(r->kbps, c.kbps) << c.subida;
        EXPECT_EQ(r->porque.size(), c.frases) << c.subida;
    }
}

TEST(Recomendacion, LasFrasesDicenLasCuentas) {
    auto r = calcular(TW, FL, 10, 1920, 1080);
    ASSERT_TRUE(r.ok());
    // The whole list is compared, so the order of the sentences counts as well as their words:
    // upload, audio, cap, result.
    EXPECT_EQ(r->porque, (std::vector<std::string>{
                             "Tu subida es de 10 Mbps; david usa el 70 % (7000 kbps), como el asistente de OBS, para "
                             "que una bajada de la línea no corte el directo.",
                             "Quitando 160 kbps de audio quedan 6840 kbps para el vídeo.",
                             "Twitch no aprovecha más de 6000 kbps: mandar más sólo gasta línea.",
                             "Con 6000 kbps lo que mejor se ve es 1920×1080 a 60 fps (pediste fluidez: los fps van "
                             "primero).",
                         }));
    // A fractional upload keeps its decimal in the text. The first 28 bytes are enough to show it,
    // and they are all ASCII, so the cut cannot split an accented character.
    auto y = calcular(YT, NI, 12.5, 1920, 1080);
    ASSERT_TRUE(y.ok());
    EXPECT_EQ(y->porque.front().substr(0, 28), "Tu subida es de 12.5 Mbps; d");
    EXPECT_EQ(y->porque.back(),
              "Con 8590 kbps lo que mejor se ve es 1920×1080 a 60 fps (pediste nitidez: la resolución va primero).");
    // A canvas smaller than what the line allows says so.
    auto l = calcular(YT, NI, 100, 1280, 720);
    // The canvas sentence comes after the result, which is why it is read from the back of the
    // list.
    ASSERT_TRUE(l.ok());
    EXPECT_EQ(l->porque.back(),
              "El límite aquí lo pone tu lienzo, no tu conexión: OBS dibuja a 1280×720 y de ahí no sale una imagen "
              "mayor, aunque tu línea daría para 1920×1080 a 60 fps. Si quieres más, sube la resolución base en "
              "Ajustes → Vídeo.");
    auto k = calcular(KI, FL, 100, 1920, 1080);
    ASSERT_TRUE(k.ok());
    // Index 2 is the cap sentence, after the upload and audio ones; 100 Mbps leaves 69840 kbps,
    // far over Kick's 8000.
    EXPECT_EQ(k->porque[2], "Kick no aprovecha más de 8000 kbps: mandar más sólo gasta línea.");

    // Comparing the dumped text rather than parsed values also fixes the order of the keys.
    EXPECT_EQ(recomendacion_en_json(*r).dump(),
              R"({"ancho":1920,"alto":1080,"fps":60,"kbps":6000,"porque":)" +
                  nlohmann::json(r->porque).dump() + "}");
}

TEST(Recomendacion, LoQueNoAlcanzaOFalta) {
    struct Caso {
        double subida;
        // Optional because OBS may not say its canvas; a side given as 0 must end in the same
        // error as a missing one.
        std::optional<std::uint64_t> ancho, alto;
        std::string mensaje;
    };
    const std::string sin_subida(SIN_SUBIDA), sin_lienzo(SIN_LIENZO);
    // The order of the checks shows where two faults meet: a bad upload wins over a missing
    // canvas, and a short line wins over a narrow canvas. With 0.2 Mbps the share is 140 kbps,
    // less than the 160 for audio, so the text must say 0 and not a negative or wrapped number.
    // NaN needs its own case because it compares false with everything, so a plain "zero or less"
    // test would let it through.
    const std::vector<Caso> casos = {
        {1, 1920, 1080, sin_calidad("1", "540")},
        {0.2, 1920, 1080, sin_calidad("0.2", "0")},
        // Narrower than every row: the canvas is the limit, not the line.
        {100, 600, 400,
         "Tu conexión daría para 1920×1080 a 60 fps, pero el lienzo de OBS es de 600×400: el límite lo pone el "
         "lienzo, no tu conexión. Sube la resolución base en Ajustes → Vídeo (y recoloca tus escenas) y te "
         "recomiendo de nuevo."},
        {1, 600, 400, sin_calidad("1", "540")},  // both short: the line is told first
        {0, 1920, 1080, sin_subida},
        {-3, 1920, 1080, sin_subida},
        {std::numeric_limits<double>::quiet_NaN(), 1920, 1080, sin_subida},
        {std::numeric_limits<double>::infinity(), 1920, 1080, sin_subida},
        {0, std::nullopt, 1080, sin_subida},  // the upload is judged before the canvas
        {10, std::nullopt, 1080, sin_lienzo},
        {10, 1920, 0, sin_lienzo},
    };
    for (const auto& c : casos) {
        auto r = calcular(TW, FL, c.subida, c.ancho, c.alto);
        ASSERT_FALSE(r.ok()) << c.subida;
        EXPECT_EQ(r.error().tipo, obs::TipoErrorObs::Rechazada);
        EXPECT_EQ(r.error().mensaje, c.mensaje) << c.subida;
    }
    // An absurd upload saturates instead of overflowing.
    auto enorme = calcular(YT, FL, 1e300, 1920, 1080);
    ASSERT_TRUE(enorme.ok());
    // Converting a double beyond the integer's range is undefined behaviour, so the limit has to
    // apply before the conversion; what comes out is YouTube's cap.
    EXPECT_EQ(enorme->kbps, 12000u);
}

TEST(Recomendacion, LeeElLienzoDeObs) {
    prueba::ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    // Set after the basic collection so that nothing it loads can replace this canvas. At 8 Mbps
    // with sharpness first, 2560×1440 comes down to the 1920×1080 row.
    obs.video["baseWidth"] = 2560;
    obs.video["baseHeight"] = 1440;
    auto r = prueba::correr(recomendar(obs, YT, NI, 8));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->ancho, 1920u);
    EXPECT_EQ(r->alto, 1080u);
    // A canvas written as a float, or missing, counts as not said.
    obs.video["baseWidth"] = 2560.0;
    auto f = prueba::correr(recomendar(obs, YT, NI, 8));
    EXPECT_EQ(f.error().mensaje, SIN_LIENZO);
    // The hook refuses a request by returning a text and lets it pass with nullopt. The width is
    // still the float from the step above, so getting OBS's own message instead of SIN_LIENZO
    // shows that a refused read is reported as such.
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetVideoSettings") return "sin vídeo";
        return std::nullopt;
    };
    auto e = prueba::correr(recomendar(obs, YT, NI, 8));
    EXPECT_EQ(e.error().mensaje, "OBS rechazó la petición (código 600): sin vídeo");
}

}  // namespace unidad_obs_ajuste_recomendacion_test
