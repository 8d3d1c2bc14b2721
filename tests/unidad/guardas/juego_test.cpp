// The protected-game guard: its tables, the names as compared, the order that
// decides, the 3-second cache and the refusal texts.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "guardas/juego.hpp"
#include "plataforma/reloj.hpp"

namespace unidad_guardas_juego_test {

namespace {

using guardas::JuegoDetectado;
using Nombres = std::vector<std::string>;

TEST(GuardaJuego, TablasEnSuOrden) {
    ASSERT_EQ(guardas::kJuegos.size(), 29u);
    ASSERT_EQ(guardas::kAntitrampas.size(), 9u);
    EXPECT_EQ(guardas::kJuegos.front().proceso, "valorant-win64-shipping");
    EXPECT_EQ(guardas::kJuegos[6].proceso, "league of legends");
    EXPECT_EQ(guardas::kJuegos[14].proceso, "javaw");
    EXPECT_EQ(guardas::kJuegos[14].nombre, "Minecraft");
    EXPECT_EQ(guardas::kJuegos.back().proceso, "deltaforceclient-win64-shipping");
    EXPECT_EQ(guardas::kJuegos.back().nombre, "Delta Force");
    EXPECT_EQ(guardas::kAntitrampas.front().nombre, "Vanguard (Valorant)");
    EXPECT_EQ(guardas::kAntitrampas[5].proceso, "start_protected_game");
    EXPECT_EQ(guardas::kAntitrampas.back().nombre, "Ricochet (Call of Duty)");
    // Every row is already in the compared form, or it could never match.
    for (const auto* tabla : {&guardas::kJuegos, &guardas::kAntitrampas})
        for (const auto& fila : *tabla) EXPECT_EQ(guardas::nombre_comparable(fila.proceso), fila.proceso);
}

TEST(GuardaJuego, NombreComparable) {
    struct Caso {
        const char* entrada;
        const char* esperado;
    };
    const Caso casos[] = {
        {"VALORANT-Win64-Shipping.exe", "valorant-win64-shipping"},
        {"vgc.exe.exe", "vgc"},
        {"  cs2.EXE \t", "cs2"},
        {"League of Legends.exe", "league of legends"},
        {"exe.exe", "exe"},
        {".exe", ""},
        {"ÉLDENRING.exe", "éldenring"},  // full Unicode lower case, not ASCII only
        {"cs2.exe ", "cs2"},
        {"cs2 .exe", "cs2 "},  // trimming happens before the ending is removed
    };
    for (const auto& c : casos) EXPECT_EQ(guardas::nombre_comparable(c.entrada), c.esperado) << c.entrada;
}

TEST(GuardaJuego, DecideElOrdenDeLasTablas) {
    struct Caso {
        const char* que;
        Nombres procesos;
        std::optional<JuegoDetectado> esperado;
    };
    const Caso casos[] = {
        {"mayúsculas y .exe", {"explorer.exe", "VALORANT-Win64-Shipping.exe"}, JuegoDetectado{"Valorant", false}},
        {".exe repetido", {"vgc.exe.exe"}, JuegoDetectado{"Vanguard (Valorant)", true}},
        {"juego antes que antitrampas", {"vgc.exe", "valorant.exe"}, JuegoDetectado{"Valorant", false}},
        {"orden de la tabla, no de la lista", {"cs2.exe", "valorant.exe"}, JuegoDetectado{"Valorant", false}},
        {"vgc con cs2", {"vgc.exe", "cs2.exe"}, JuegoDetectado{"Counter-Strike 2", false}},
        {"nombre con espacios", {"league of legends.exe"}, JuegoDetectado{"League of Legends", false}},
        {"solo antitrampas", {"svchost.exe", "EasyAntiCheat.exe"}, JuegoDetectado{"Easy Anti-Cheat", true}},
        {"nunca por prefijo", {"cs2launcher.exe", "xvalorant.exe", "vgc2.exe"}, std::nullopt},
        {"nada conocido", {"obs64.exe", "explorer.exe"}, std::nullopt},
        {"lista vacía", {}, std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(guardas::detectar(c.procesos), c.esperado) << c.que;
}

TEST(GuardaJuego, LeeLaSalidaDeTasklist) {
    const std::string salida =
        "\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
        "\"obs64.exe\",\"4242\",\"Console\",\"1\",\"312.004 K\"\r\n"
        "\n"
        "sin comillas\r\n"
        "\"cs2.exe\n"                      // one quote: the rest of the line
        "x,\"league of legends.exe\",\"7\"\n"  // after the first quote
        "\"mal\xff.exe\",\"1\"";           // not UTF-8, no final line feed
    EXPECT_EQ(guardas::leer_tasklist(salida),
              (Nombres{"System Idle Process", "obs64.exe", "cs2.exe", "league of legends.exe", "mal\xEF\xBF\xBD.exe"}));
    EXPECT_TRUE(guardas::leer_tasklist("").empty());
}

// A cache whose clock and process list the test moves by hand.
struct Banco {
    plataforma::RelojFalso reloj;
    guardas::CacheJuego cache;
    std::optional<Nombres> procesos = Nombres{};
    int listados = 0;
    Banco() {
        cache.reloj = &reloj;
        cache.listar = [this] {
            ++listados;
            return procesos;
        };
    }
};

TEST(GuardaJuego, LaCacheDuraTresSegundos) {
    Banco b;
    b.procesos = Nombres{"valorant.exe"};
    EXPECT_EQ(guardas::juego_protegido(b.cache), (JuegoDetectado{"Valorant", false}));
    b.procesos = Nombres{};  // the game closes
    b.reloj.avanzar(std::chrono::seconds(1));
    EXPECT_EQ(guardas::juego_protegido(b.cache), (JuegoDetectado{"Valorant", false}));
    b.reloj.avanzar(std::chrono::milliseconds(1999));
    EXPECT_TRUE(guardas::juego_protegido(b.cache).has_value());
    EXPECT_EQ(b.listados, 1);
    b.reloj.avanzar(std::chrono::milliseconds(1));  // 3 s: listed again
    EXPECT_EQ(guardas::juego_protegido(b.cache), std::nullopt);
    EXPECT_EQ(b.listados, 2);
    // Nothing found is remembered too.
    b.procesos = Nombres{"cs2.exe"};
    b.reloj.avanzar(std::chrono::seconds(2));
    EXPECT_EQ(guardas::juego_protegido(b.cache), std::nullopt);
    EXPECT_EQ(b.listados, 2);
}

TEST(GuardaJuego, SinListaNoHayJuegoPeroLaAccionQueLoExigeSeNiega) {
    Banco b;
    b.procesos = std::nullopt;
    // The plain read: nothing running.
    EXPECT_EQ(guardas::juego_protegido(b.cache), std::nullopt);
    // An action that needs the game closed does not go ahead blind, also from
    // the cached answer.
    const auto v = guardas::juego_o_ciego(b.cache);
    EXPECT_TRUE(v.ciego);
    EXPECT_FALSE(v.juego);
    EXPECT_EQ(b.listados, 1);
    EXPECT_EQ(guardas::negativa_de(v, "Ajustes de la gráfica"),
              "No pude ver qué programas tienes abiertos, así que no voy a tocar «Ajustes de la gráfica»: si hubiera "
              "un juego con antitrampas en marcha, podría costarte la cuenta. Vuelve a pedírmelo en unos segundos; "
              "mientras tanto sí puedo arreglarte cosas de OBS y mirar cómo va la emisión.");
    // Once the list reads again, the blind answer is gone.
    b.procesos = Nombres{"explorer.exe"};
    b.reloj.avanzar(std::chrono::seconds(3));
    const auto despues = guardas::juego_o_ciego(b.cache);
    EXPECT_FALSE(despues.ciego);
    EXPECT_EQ(guardas::negativa_de(despues, "x"), std::nullopt);
}

TEST(GuardaJuego, CachesIndependientes) {
    Banco chat, agente;
    chat.procesos = agente.procesos = Nombres{"r5apex.exe"};
    EXPECT_TRUE(guardas::juego_protegido(chat.cache));
    EXPECT_TRUE(guardas::juego_protegido(agente.cache));
    EXPECT_EQ(chat.listados, 1);
    EXPECT_EQ(agente.listados, 1);
}

TEST(GuardaJuego, Negativas) {
    EXPECT_EQ(guardas::negativa({"Valorant", false}, "Modo juego"),
              "Tienes Valorant abierto, así que no voy a tocar «Modo juego». Con una partida abierta no toco nada del "
              "juego ni de la gráfica: es lo que podría costarte la cuenta. Cierra el juego y lo hago en un segundo. "
              "Mientras tanto sí puedo arreglarte cosas de OBS y mirar cómo va la emisión.");
    EXPECT_EQ(guardas::negativa({"BattlEye", true}, "Plan de energía"),
              "Veo BattlEye en marcha, así que no voy a tocar «Plan de energía». Con una partida abierta no toco nada "
              "del juego ni de la gráfica: es lo que podría costarte la cuenta. Cierra el juego y lo hago en un "
              "segundo. Mientras tanto sí puedo arreglarte cosas de OBS y mirar cómo va la emisión.");
    EXPECT_EQ(guardas::negativa_de({JuegoDetectado{"BattlEye", true}, false}, "Plan de energía"),
              guardas::negativa({"BattlEye", true}, "Plan de energía"));
}

}  // namespace

}  // namespace unidad_guardas_juego_test
