#include "chat_twitch/detector_chat.hpp"

#include <gtest/gtest.h>

namespace unidad_chat_twitch_detector_chat_test {

using chat_twitch::DetectorChat;

TEST(DetectorChat, PalabrasQueCuentanDoble) {
    for (const char* si : {"jajajaja", "JAJA que risa", "jsjsjs", "eso fue LOL", "xD", "W", "a\u3000KEKW"})
        EXPECT_TRUE(chat_twitch::mensaje_con_hype(si)) << si;
    for (const char* no : {"Jaj", "lol", "pog", "xd", "", "WW", "hola"})
        EXPECT_FALSE(chat_twitch::mensaje_con_hype(no)) << no;
}

TEST(DetectorChat, CalentamientoPersonasYUmbralMinimo) {
    DetectorChat d;
    // A flood during the warm-up: nothing.
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(d.mensaje(static_cast<std::uint64_t>(i) * 100, "p" + std::to_string(i % 5), "hola"));
    // After a quiet minute the usual rate is 0 and the threshold 6.
    const std::uint64_t t = 120'000;
    EXPECT_FALSE(d.mensaje(t, "ana", "hola"));
    EXPECT_FALSE(d.mensaje(t + 10, "ana", "jajaja"));
    EXPECT_FALSE(d.mensaje(t + 20, "ana", "LOL")) << "one sender never triggers";
    auto v = d.mensaje(t + 30, "bea", "hola");
    EXPECT_FALSE(v) << "two senders";
    v = d.mensaje(t + 40, "carla", "hola");
    ASSERT_TRUE(v) << "7 points from three people";
    EXPECT_FLOAT_EQ(*v, 7.0f);
    EXPECT_FALSE(d.mensaje(t + 50, "dani", "hola")) << "not re-armed yet";
}

TEST(DetectorChat, LaTasaHabitualEsLaMedianaSuperiorDelHistorial) {
    chat_twitch::AjustesChat sin_calentar;
    sin_calentar.calentamiento_ms = 0;
    DetectorChat d(sin_calentar);
    const char* nombres[] = {"a", "b", "c"};
    // Buckets of 1, 4, 2 and 8 messages: sorted [1, 2, 4, 8], the upper middle
    // one is 4, so the threshold is 12.
    std::uint64_t cubo = 0;
    for (int n : {1, 4, 2, 8}) {
        for (int i = 0; i < n; ++i) d.mensaje(cubo * 5000 + static_cast<std::uint64_t>(i), nombres[i % 3], "hola");
        ++cubo;
    }
    std::optional<float> v;
    int mensajes = 0;
    while (!v && mensajes < 20) {
        v = d.mensaje(cubo * 5000 + 100 + static_cast<std::uint64_t>(mensajes), nombres[mensajes % 3], "hola");
        ++mensajes;
    }
    ASSERT_TRUE(v);
    EXPECT_EQ(mensajes, 12);
    EXPECT_FLOAT_EQ(*v, 3.0f);
}

TEST(DetectorChat, UnSilencioLargoDejaElHistorialEnCeros) {
    chat_twitch::AjustesChat sin_calentar;
    sin_calentar.calentamiento_ms = 0;
    DetectorChat d(sin_calentar);
    const char* nombres[] = {"a", "b", "c"};
    // A busy chat (20 a bucket) makes the threshold 60; after eleven minutes
    // of silence the history is all zeros and six messages trigger again.
    for (std::uint64_t cubo = 0; cubo < 130; ++cubo)
        for (int i = 0; i < 20; ++i) d.mensaje(cubo * 5000 + static_cast<std::uint64_t>(i) * 200, nombres[i % 3], "hola");
    const std::uint64_t t = 130 * 5000 + 660'000;
    std::optional<float> v;
    int mensajes = 0;
    while (!v && mensajes < 10) {
        v = d.mensaje(t + static_cast<std::uint64_t>(mensajes), nombres[mensajes % 3], "hola");
        ++mensajes;
    }
    ASSERT_TRUE(v);
    EXPECT_EQ(mensajes, 6);
}

}  // namespace unidad_chat_twitch_detector_chat_test
