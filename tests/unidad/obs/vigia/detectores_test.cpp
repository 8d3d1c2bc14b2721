#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "obs/vigia/avisos_directo.hpp"
#include "obs/vigia/detector_sonido.hpp"

namespace unidad_obs_vigia_detectores_test {

using obs::vigia::AjustesVigia;
using obs::vigia::AvisosDirecto;
using obs::vigia::DetectorSonido;
using obs::vigia::Sensibilidad;

namespace {

// Feeds `n` samples of `db`, `paso` ms apart from `desde`; the first trigger.
std::optional<std::pair<std::uint64_t, float>> serie(DetectorSonido& d, std::uint64_t desde, std::uint64_t paso, int n,
                                                     float db) {
    for (int i = 0; i < n; ++i) {
        const std::uint64_t t = desde + paso * static_cast<std::uint64_t>(i);
        if (auto v = d.muestra(t, db)) return std::pair{t, *v};
    }
    return std::nullopt;
}

}  // namespace

TEST(DetectorSonido, CalienteSegunSuPesoYSoloTrasLaPrimeraMuestra) {
    struct Caso {
        const char* nombre;
        std::uint64_t paso;
        int calientes;
        bool dispara;
    };
    // Normal sensitivity: a quiet room at -50 dB, then a shout at -20 dB.
    for (const Caso c : {Caso{"doce a 50 ms", 50, 12, true}, Caso{"once a 50 ms", 50, 11, false},
                         Caso{"seis a 250 ms pesan 100 cada una", 250, 6, true},
                         Caso{"cinco a 250 ms", 250, 5, false}}) {
        SCOPED_TRACE(c.nombre);
        DetectorSonido d(AjustesVigia::de(Sensibilidad::Normal));
        EXPECT_FALSE(d.muestra(0, 0.0f)) << "the first sample only sets the average";
        DetectorSonido e(AjustesVigia::de(Sensibilidad::Normal));
        ASSERT_FALSE(serie(e, 0, 50, 10, -50.0f));
        // The first hot sample weighs the time since the last cold one (50 ms),
        // so it is the first of the run.
        auto disparo = serie(e, 450 + c.paso, c.paso, c.calientes, -20.0f);
        EXPECT_EQ(disparo.has_value(), c.dispara);
        if (disparo) {
            EXPECT_FLOAT_EQ(disparo->second, 30.0f);
        }
    }
}

TEST(DetectorSonido, BordesDelUmbralYMuestrasConLaMismaHora) {
    DetectorSonido d(AjustesVigia::de(Sensibilidad::Normal));
    d.muestra(0, -36.0f);
    // Exactly at the floor and exactly the margin above the average: hot.
    // Same-time samples weigh 1 ms each; 600 of them make a moment.
    std::optional<float> v;
    for (int i = 0; i < 600 && !v; ++i) v = d.muestra(0, -24.0f);
    ASSERT_TRUE(v);
    EXPECT_FLOAT_EQ(*v, 12.0f);
}

TEST(DetectorSonido, PausaEntreClipsRearmeYTopePorHora) {
    DetectorSonido d(AjustesVigia::de(Sensibilidad::Normal));
    d.muestra(0, -50.0f);
    ASSERT_TRUE(serie(d, 50, 50, 12, -20.0f));
    // Shouting on without a pause: no second trigger, since hot samples never
    // let the window empty and it does not re-arm.
    EXPECT_FALSE(serie(d, 650, 50, 2000, -20.0f));

    // Twenty moments an hour at most. Each round: 40 s of quiet (pulls the
    // average back and re-arms), then a shout of 12 samples.
    DetectorSonido h(AjustesVigia::de(Sensibilidad::Normal));
    h.muestra(0, -50.0f);
    std::uint64_t t = 0;
    std::vector<std::uint64_t> disparos;
    while (t < 3'600'000 + 200'000) {
        for (int i = 0; i < 40; ++i) h.muestra(t += 1000, -50.0f);
        for (int i = 0; i < 12; ++i)
            if (h.muestra(t += 50, -20.0f)) disparos.push_back(t);
    }
    ASSERT_GT(disparos.size(), 20u);
    // The 21st comes only once the first is an hour old.
    EXPECT_GE(disparos[20] - disparos[0], 3'600'000u);
    EXPECT_LT(disparos[19] - disparos[0], 3'600'000u);
}

TEST(DetectorSonido, LaMediaNoSigueAlGritoEnSusPrimerosCincoSegundos) {
    // A shout at -20 dB from a -50 dB room: its trigger measures against
    // the room, and the average stays there for 5 s.
    DetectorSonido d(AjustesVigia::de(Sensibilidad::Normal));
    d.muestra(0, -50.0f);
    std::uint64_t t = 0;
    std::optional<float> primero;
    while (t < 4900) {
        auto v = d.muestra(t += 100, -20.0f);
        if (v && !primero) primero = v;
    }
    ASSERT_TRUE(primero);
    EXPECT_FLOAT_EQ(*primero, 30.0f);
    // Past the freeze the average climbs: a -20 dB sample 10 s on is no
    // longer 12 dB above it, so the stretch goes cold.
    for (int i = 0; i < 100; ++i) d.muestra(t += 100, -20.0f);
    EXPECT_FALSE(serie(d, t + 30'000, 50, 12, -20.0f)) << "the average has caught up with the level";
}

TEST(AvisosDirecto, SilencioSaturacionYFrames) {
    AvisosDirecto a;
    EXPECT_FALSE(a.muestra(0, -60.0f, "Mic").mudo) << "-60 dB is not silent";
    EXPECT_FALSE(a.muestra(1000, -100.0f, "Mic").mudo);
    EXPECT_FALSE(a.muestra(60'999, -100.0f, "Mic").mudo);
    auto mudo = a.muestra(61'000, -100.0f, "Mic").mudo;
    ASSERT_TRUE(mudo);
    EXPECT_EQ(mudo->segundos, 60u);
    EXPECT_FALSE(a.muestra(62'000, -100.0f, "Mic").mudo) << "warned once";
    a.sin_directo();
    EXPECT_FALSE(a.muestra(200'000, -100.0f, "Mic").mudo);
    EXPECT_FALSE(a.muestra(261'000, -100.0f, "Mic").mudo) << "still warned until the mic is heard";

    struct Caso {
        int muestras, fuertes;
        bool avisa;
    };
    for (const Caso c : {Caso{30, 12, true}, Caso{30, 11, false}, Caso{29, 29, false}}) {
        AvisosDirecto s;
        std::optional<obs::vigia::MicroSatura> aviso;
        for (int i = 0; i < c.muestras; ++i) {
            const float db = i < c.fuertes ? (i % 2 ? -3.0f : -4.0f) : -9.0f;
            if (auto r = s.muestra(static_cast<std::uint64_t>(i) * 50, db, "Mic").satura) aviso = r;
        }
        EXPECT_EQ(aviso.has_value(), c.avisa) << c.muestras << "/" << c.fuertes;
        if (aviso) {
            EXPECT_EQ(*aviso, (obs::vigia::MicroSatura{-3.5f, "Mic"}));
        }
    }

    AvisosDirecto f;
    EXPECT_FALSE(f.frames(0, 1000)) << "the first poll only sets the counts";
    EXPECT_FALSE(f.frames(0, 1059)) << "59 new frames are not tested";
    EXPECT_EQ(f.frames(2, 1119), obs::vigia::FramesPerdidos{3.3f});
    EXPECT_EQ(f.frames(4, 1219), obs::vigia::FramesPerdidos{2.0f});
    EXPECT_FALSE(f.frames(5, 1279));
    EXPECT_FALSE(f.frames(0, 10)) << "counts that go down count as nothing new";
    EXPECT_EQ(f.frames(2, 70), obs::vigia::FramesPerdidos{3.3f});
    f.sin_frames();
    EXPECT_FALSE(f.frames(100, 100000));
}

}  // namespace unidad_obs_vigia_detectores_test
