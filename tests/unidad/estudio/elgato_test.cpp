// Elgato lights: the address check and the unit conversions as tables, then
// the client against a fake light on loopback that keeps its state, and the
// two commands' argument checks.

#include <gtest/gtest.h>

#include "estudio/elgato/luces.hpp"
#include "fakes/estudio/luz_falsa.hpp"
#include "json/escritor.hpp"
#include "llamar.hpp"
#include "soporte/tarea.hpp"

namespace unidad_estudio_elgato_test {

namespace el = estudio::elgato;
using prueba::LuzFalsa;

namespace {

const std::string kNoLocal = " no es una dirección de tu red local: una luz Elgato tiene una como 192.168.x.x";

TEST(ElgatoDireccion, AceptaYNormaliza) {
    const std::pair<std::string, std::string> casos[] = {
        {"  http://192.168.1.50:9123/ \t", "192.168.1.50"},
        {"http://http://192.168.1.50", "192.168.1.50"},
        {"192.168.1.50:9123//", "192.168.1.50"},
        {"10.1.2.3", "10.1.2.3"},
        {"172.16.0.1", "172.16.0.1"},
        {"172.31.255.255", "172.31.255.255"},
        {"169.254.10.20", "169.254.10.20"},
        {"192.168.0.1", "192.168.0.1"},
        {"Luz-Estudio-1A2B.local", "luz-estudio-1a2b.local"},
        {std::string(74, 'a') + ".local", std::string(74, 'a') + ".local"},  // 80 bytes
    };
    for (const auto& [escrita, host] : casos) {
        auto r = el::direccion_luz(escrita);
        ASSERT_TRUE(r.ok()) << escrita << ": " << r.error();
        EXPECT_EQ(*r, host) << escrita;
    }
}

TEST(ElgatoDireccion, RechazaConSuTexto) {
    const std::string pide(el::PIDE_IP);
    const std::pair<std::string, std::string> casos[] = {
        {"192.168.1.50/:9123", pide},
        {"192.168.1.50:9123:9123", pide},
        {"HTTP://192.168.1.50", pide},
        {"https://192.168.1.50", pide},
        {"192.168.1.050", pide},
        {"", pide},
        {"   ", pide},
        {"http://", pide},
        {std::string(75, 'a') + ".local", pide},  // 81 bytes
        {"luz_estudio.local", pide},
        {"luz estudio.local", pide},
        {"luz.local.", pide},
        {"luz.local.com", pide},
        {"[::1]", pide},
        {"192.168.1.50/elgato", pide},
        {"192.168.1.50:80", pide},
        {"172.15.0.1", "172.15.0.1" + kNoLocal},
        {"172.32.0.1", "172.32.0.1" + kNoLocal},
        {"127.0.0.1", "127.0.0.1" + kNoLocal},
        {"100.64.0.1", "100.64.0.1" + kNoLocal},
        {"8.8.8.8", "8.8.8.8" + kNoLocal},
    };
    for (const auto& [escrita, texto] : casos) {
        auto r = el::direccion_luz(escrita);
        ASSERT_FALSE(r.ok()) << escrita;
        EXPECT_EQ(r.error(), texto) << escrita;
    }
}

TEST(ElgatoUnidades, DeLaLuzAlPrograma) {
    struct Caso { std::uint32_t temperatura; std::uint32_t kelvin; };
    // 0 is no temperature at all (a strip in colour mode), not the coldest white.
    for (auto c : {Caso{143, 7000}, Caso{100, 7000}, Caso{1, 7000}, Caso{0, 0}, Caso{344, 2900}, Caso{400, 2900},
                   Caso{200, 5000}, Caso{213, 4700}, Caso{212, 4700}})
        EXPECT_EQ(el::desde_api({1, 50, c.temperatura}).kelvin, c.kelvin) << c.temperatura;
    EXPECT_EQ(el::desde_api({1, 150, 200}).brillo, 100);
    // A strip's float brightness.
    struct Brillo { double api; std::uint8_t brillo; };
    for (auto b : {Brillo{82.0, 82}, Brillo{82.4, 82}, Brillo{82.5, 83}, Brillo{100.7, 100}, Brillo{-1.0, 0}})
        EXPECT_EQ(el::desde_api({1, b.api, 200}).brillo, b.brillo) << b.api;
    // The colour counts only where there is no temperature; out-of-range
    // colour values are brought into 0–360 and 0–100.
    struct Modo { std::optional<std::uint32_t> temperatura; std::optional<double> tono; std::optional<el::Color> color; };
    for (auto m : {Modo{0, 200.0, el::Color{200.0, 100.0}}, Modo{std::nullopt, 200.0, el::Color{200.0, 100.0}},
                   Modo{0, 400.0, el::Color{360.0, 100.0}}, Modo{200, 200.0, std::nullopt},
                   Modo{0, std::nullopt, std::nullopt}})
        EXPECT_EQ(el::desde_api({1, 50, m.temperatura, m.tono, 150.0}).color, m.color) << m.temperatura.value_or(9);
    EXPECT_FALSE(el::desde_api({2, 10, 200}).encendida);
    EXPECT_TRUE(el::desde_api({1, 10, 200}).encendida);
}

TEST(ElgatoUnidades, DelProgramaALaLuz) {
    struct Caso { std::uint32_t kelvin; std::uint32_t temperatura; };
    for (auto c : {Caso{4700, 212}, Caso{0, 344}, Caso{1, 344}, Caso{7000, 143}, Caso{10000, 143},
                   Caso{2900, 344}, Caso{2907, 343}})
        EXPECT_EQ(el::hacia_api({true, 50, c.kelvin}).temperature, c.temperatura) << c.kelvin;
    EXPECT_EQ(el::hacia_api({true, 255, 5000}).brightness, 100);
    EXPECT_EQ(el::hacia_api({false, 5, 5000}).on, 0);
}

TEST(ElgatoCliente, LeeYEscribeContraUnaLuzConEstado) {
    LuzFalsa luz;
    luz.luces = {{1, 150, 213}, {0, 10, 344}};
    auto leidas = prueba::correr(el::leer_en(luz.url()));
    ASSERT_TRUE(leidas.ok()) << leidas.error();
    EXPECT_EQ(json::compacto(el::luces_en_json(*leidas)),
              R"([{"encendida":true,"brillo":100,"kelvin":4700},{"encendida":false,"brillo":10,"kelvin":2900}])");

    // Writing what was read moves 213 to 212 (one step of the light's scale),
    // and the answer is what the light reports afterwards.
    auto puestas = prueba::correr(el::poner_en(luz.url(), el::Luz{false, 255, 0}));
    ASSERT_TRUE(puestas.ok()) << puestas.error();
    ASSERT_EQ(luz.pedidos().size(), 2u);
    const auto& put = luz.pedidos()[1];
    EXPECT_EQ(put.metodo, "PUT");
    EXPECT_EQ(put.cabeceras.at("content-type"), "application/json");
    EXPECT_EQ(put.cuerpo, R"({"numberOfLights":1,"lights":[{"on":0,"brightness":100,"temperature":344}]})");
    EXPECT_EQ(luz.luces[0].temperature, 344);
    EXPECT_EQ(json::compacto(el::luces_en_json(*puestas)),
              R"([{"encendida":false,"brillo":100,"kelvin":2900},{"encendida":false,"brillo":10,"kelvin":2900}])");
}

// A strip in colour mode, in both shapes its firmware answers, next to a Key
// Light: the strip reads with its colour and no temperature, and writing back
// what was read with another brightness keeps the colour (no temperature goes
// out, which would take the strip out of colour mode).
TEST(ElgatoCliente, TiraEnModoColor) {
    for (bool sin_temperatura : {false, true}) {
        LuzFalsa luz;
        prueba::LuzFalsaEstado tira;
        tira.tira = true;
        tira.brightness = 82.0;
        tira.hue = 200.0;
        tira.saturation = 99.5;
        tira.sin_temperatura = sin_temperatura;
        luz.luces = {tira};
        auto leidas = prueba::correr(el::leer_en(luz.url()));
        ASSERT_TRUE(leidas.ok()) << leidas.error();
        EXPECT_EQ(json::compacto(el::luces_en_json(*leidas)),
                  R"([{"encendida":true,"brillo":82,"kelvin":0,"color":{"tono":200.0,"saturacion":99.5}}])");

        el::Luz cambio = leidas->at(0);
        cambio.brillo = 30;
        auto puestas = prueba::correr(el::poner_en(luz.url(), cambio));
        ASSERT_TRUE(puestas.ok()) << puestas.error();
        EXPECT_EQ(luz.pedidos().back().cuerpo,
                  R"({"numberOfLights":1,"lights":[{"on":1,"brightness":30,"hue":200.0,"saturation":99.5}]})");
        ASSERT_EQ(puestas->size(), 1u);
        EXPECT_EQ(puestas->at(0), (el::Luz{true, 30, 0, el::Color{200.0, 99.5}}));
        EXPECT_TRUE(luz.luces[0].hue.has_value()) << "the strip left colour mode";
    }

    // The same strip told a temperature goes white, and reads as a light with one.
    LuzFalsa luz;
    luz.luces = {{1, 82.0, 0, 120.0, 50.0, true, false}};
    auto blanca = prueba::correr(el::poner_en(luz.url(), el::Luz{true, 82, 5000}));
    ASSERT_TRUE(blanca.ok()) << blanca.error();
    EXPECT_EQ(blanca->at(0), (el::Luz{true, 82, 5000}));
}

// Some Key Lights take 3 as their lowest brightness, others 0: the answer is
// what the light really took, not what was asked.
TEST(ElgatoCliente, BrilloMinimoDeLaLuz) {
    struct Caso { int piso; std::uint8_t pedido; std::uint8_t leido; };
    for (auto c : {Caso{3, 0, 3}, Caso{3, 2, 3}, Caso{3, 3, 3}, Caso{3, 4, 4}, Caso{0, 0, 0}, Caso{0, 1, 1}}) {
        LuzFalsa luz;
        luz.piso = c.piso;
        auto r = prueba::correr(el::poner_en(luz.url(), el::Luz{true, c.pedido, 5000}));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(r->at(0).brillo, c.leido) << c.piso << " " << int(c.pedido);
    }
}

TEST(ElgatoCliente, SinLucesEsUnaListaVacia) {
    LuzFalsa luz;
    luz.luces.clear();
    auto r = prueba::correr(el::leer_en(luz.url()));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->empty());
    auto w = prueba::correr(el::poner_en(luz.url(), el::Luz{true, 1, 5000}));
    ASSERT_TRUE(w.ok());
    EXPECT_TRUE(w->empty());
}

TEST(ElgatoCliente, EstadoDeErrorConCuerpoBuenoSeAcepta) {
    LuzFalsa luz;
    luz.estado_http = 500;
    auto r = prueba::correr(el::leer_en(luz.url()));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), 1u);
}

TEST(ElgatoCliente, RespuestasMalas) {
    LuzFalsa luz;
    const std::string raro(el::RARO);
    luz.humor = LuzFalsa::Humor::Html;
    auto html = prueba::correr(el::leer_en(luz.url()));
    ASSERT_FALSE(html.ok());
    EXPECT_TRUE(html.error().starts_with(raro)) << html.error();

    luz.humor = LuzFalsa::Humor::Basura;
    const std::pair<std::string, std::string> casos[] = {
        {R"({"lights":[]})", "missing field `numberOfLights`"},
        {R"({"numberOfLights":1,"lights":[{"on":1,"temperature":200}]})", "missing field `brightness`"},
        {R"({"numberOfLights":1,"lights":[{"on":1,"brightness":"3","temperature":200}]})", "invalid type"},
        {R"({"numberOfLights":1,"lights":[{"on":1,"brightness":3,"temperature":-1}]})", "invalid value"},
        {R"({"numberOfLights":1,"lights":[{"on":-1,"brightness":3,"temperature":200}]})", "invalid value"},
        {R"({"numberOfLights":1,"lights":[]} x)", "trailing characters"},
    };
    for (const auto& [cuerpo, trozo] : casos) {
        luz.basura = cuerpo;
        auto r = prueba::correr(el::leer_en(luz.url()));
        ASSERT_FALSE(r.ok()) << cuerpo;
        // A sentence the streamer can act on first, the reader's words only after it.
        EXPECT_TRUE(r.error().starts_with(raro + "no parece una luz Elgato, ¿es esa su dirección?" + std::string(el::DETALLE)))
            << r.error();
        EXPECT_NE(r.error().find(trozo), std::string::npos) << r.error();
    }

    // A head and no body at all: the light did not answer, whatever the status.
    for (const char* vacio : {"", " \r\n"}) {
        luz.basura = vacio;
        auto r = prueba::correr(el::leer_en(luz.url()));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), el::NO_CONTESTA);
    }
}

TEST(ElgatoCliente, SilencioYCuerpoCortado) {
    LuzFalsa luz;
    luz.humor = LuzFalsa::Humor::Silencio;
    auto mudo = prueba::correr(el::leer_en(luz.url(), std::chrono::milliseconds(300)));
    ASSERT_FALSE(mudo.ok());
    EXPECT_EQ(mudo.error(), el::NO_CONTESTA);

    // A head and half a body: the light answered, but not something readable.
    luz.humor = LuzFalsa::Humor::Estancada;
    auto cortada = prueba::correr(el::poner_en(luz.url(), el::Luz{true, 5, 5000}, std::chrono::milliseconds(300)));
    ASSERT_FALSE(cortada.ok());
    EXPECT_TRUE(cortada.error().starts_with(el::RARO)) << cortada.error();
}

TEST(ElgatoCliente, NadieEscuchando) {
    quint16 puerto = 0;
    {
        LuzFalsa cerrada;
        puerto = static_cast<quint16>(std::stoi(cerrada.url().substr(17)));
    }
    auto r = prueba::correr(el::leer_en("http://127.0.0.1:" + std::to_string(puerto) + "/elgato/lights"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), el::NO_CONTESTA);
}

TEST(ElgatoComandos, ArgumentosYDireccion) {
    unidad::ComandosEstudio c;
    auto mala = c.llamar("elgato_leer", {{"direccion", "8.8.8.8"}});
    EXPECT_EQ(c.texto(mala), "8.8.8.8" + kNoLocal);

    auto fraccion = c.llamar("elgato_poner", {{"direccion", "192.168.1.50"},
                                              {"luz", {{"encendida", true}, {"brillo", 2.5}, {"kelvin", 5000}}}});
    EXPECT_EQ(c.texto(fraccion),
              "invalid args `luz` for command `elgato_poner`: invalid type: floating point `2.5`, expected u8");
    auto uno = c.llamar("elgato_poner", {{"direccion", "192.168.1.50"},
                                         {"luz", {{"encendida", 1}, {"brillo", 2}, {"kelvin", 5000}}}});
    EXPECT_EQ(c.texto(uno),
              "invalid args `luz` for command `elgato_poner`: invalid type: integer `1`, expected a boolean");
    auto sin = c.llamar("elgato_poner", {{"direccion", "192.168.1.50"}, {"luz", {{"encendida", true}}}});
    EXPECT_EQ(c.texto(sin), "invalid args `luz` for command `elgato_poner`: missing field `brillo`");
    // An extra member passes the reader; the address then decides.
    auto extra = c.llamar("elgato_poner", {{"direccion", "1.1.1.1"},
                                           {"luz", {{"encendida", true}, {"brillo", 2}, {"kelvin", 5000}, {"hue", 3}}}});
    EXPECT_EQ(c.texto(extra), "1.1.1.1" + kNoLocal);
}

}  // namespace

}  // namespace unidad_estudio_elgato_test
