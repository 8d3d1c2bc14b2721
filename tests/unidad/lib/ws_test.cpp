#include "lib/ws.hpp"

#include <gtest/gtest.h>

#include "fakes/ws_falso.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/puerto_muerto.hpp"
#include "soporte/tarea.hpp"

namespace unidad_lib_ws_test {

namespace {

using namespace std::chrono_literals;
using lib::ws::ConexionWs;
using lib::ws::FalloWs;

struct WsCliente : ::testing::Test {
    void SetUp() override { prueba::asegurar_aplicacion(); }
    std::shared_ptr<plataforma::RelojFalso> reloj = std::make_shared<plataforma::RelojFalso>();
    prueba::ServidorWs servidor;

    ConexionWs abrir(lib::ws::OpcionesWs o = {}) {
        auto c = prueba::correr(lib::ws::conectar(servidor.url("/ws"), o, reloj));
        EXPECT_TRUE(c.ok());
        return std::move(c).valor();
    }
};

TEST(WsDireccion, SoloWssYEnPruebasWsALoopback) {
    struct Caso {
        const char* url;
        bool vale;
    } casos[] = {
        {"wss://eventsub.wss.twitch.tv/ws", true},
        {"wss://irc-ws.chat.twitch.tv:443", true},
        {"ws://127.0.0.1:9/ws", true},
        {"ws://[::1]:9/ws", true},
        {"ws://localhost:9/ws", false},  // a name may resolve anywhere
        {"ws://127.0.0.1.ejemplo.com/ws", false},
        {"ws://irc-ws.chat.twitch.tv:80", false},
        {"https://eventsub.wss.twitch.tv/ws", false},
        {"wss://usuario:clave@eventsub.wss.twitch.tv/ws", false},
        {"wss:///ws", false},
        {"", false},
    };
    for (const auto& c : casos) EXPECT_EQ(lib::ws::direccion_permitida(c.url), c.vale) << c.url;
    auto r = prueba::correr(lib::ws::conectar("ws://192.0.2.1/ws"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().tipo, FalloWs::Direccion);
}

TEST_F(WsCliente, MensajesEnOrdenYLoQueEnvia) {
    servidor.al_abrir = [](prueba::ConexionFalsa& c) {
        c.enviar("uno");
        c.enviar("dos", 20ms);
        c.enviar_binario("tres");
    };
    auto c = abrir();
    EXPECT_EQ(servidor.ultima().ruta(), "/ws");
    for (const char* esperado : {"uno", "dos", "tres"}) {
        auto m = prueba::correr(c.recibir(10s));
        ASSERT_TRUE(m.ok());
        EXPECT_EQ(*m, esperado);
    }
    ASSERT_TRUE(c.enviar("¡hola, ñandú!").ok());
    prueba::hasta([&] { return servidor.ultima().recibidos().size() == 1; });
    EXPECT_EQ(servidor.ultima().recibidos()[0], "¡hola, ñandú!");
}

TEST_F(WsCliente, CierreDelOtroLadoConSuCodigoYLoEnColaAntes) {
    servidor.al_abrir = [](prueba::ConexionFalsa& c) {
        c.enviar("último");
        c.cerrar(4003, "Connection unused");
    };
    auto c = abrir();
    auto m = prueba::correr(c.recibir(10s));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(*m, "último");
    for (int i = 0; i < 2; ++i) {  // the end stays
        auto fin = prueba::correr(c.recibir(10s));
        ASSERT_FALSE(fin.ok());
        EXPECT_EQ(fin.error().tipo, FalloWs::Cerrada);
        EXPECT_EQ(fin.error().codigo, std::optional<std::uint16_t>(4003));
    }
    EXPECT_FALSE(c.enviar("x").ok());
}

TEST_F(WsCliente, CorteSinTramaDeCierre) {
    auto c = abrir();
    servidor.ultima().cortar();
    auto fin = prueba::correr(c.recibir(10s));
    ASSERT_FALSE(fin.ok());
    EXPECT_EQ(fin.error().tipo, FalloWs::Cerrada);
    EXPECT_FALSE(fin.error().codigo.has_value());
}

TEST_F(WsCliente, LosPingNoCuentanComoTraficoYLosMensajesSi) {
    auto c = abrir({.silencio = 10s});
    auto& lado = servidor.ultima();
    // A message after 6 s moves the limit on.
    reloj->avanzar(6s);
    lado.enviar("keepalive");
    auto m = prueba::correr(c.recibir(30s));
    ASSERT_TRUE(m.ok());
    // Pings keep coming, answered, while the peer sends no message.
    std::optional<lib::ws::ResultadoWs<std::string>> fin;
    auto lector = [](ConexionWs& c, auto* fin) -> QCoro::Task<void> { fin->emplace(co_await c.recibir(60s)); };
    auto tarea = lector(c, &fin);
    for (int i = 1; i <= 3; ++i) {
        lado.ping();
        prueba::hasta([&] { return lado.pongs() == i; });
        reloj->avanzar(3s);
        prueba::vaciar_eventos();
        EXPECT_FALSE(fin.has_value()) << "ping " << i;
    }
    reloj->avanzar(1s + 1ms);  // 10 s after the last message
    prueba::hasta([&] { return fin.has_value(); });
    ASSERT_FALSE(fin->ok());
    EXPECT_EQ(fin->error().tipo, FalloWs::Silencio);
    EXPECT_TRUE(c.terminada().has_value());
}

TEST_F(WsCliente, SuPropioLimiteDejaLaConexionViva) {
    auto c = abrir();
    std::optional<lib::ws::ResultadoWs<std::string>> r;
    auto lector = [](ConexionWs& c, auto* r) -> QCoro::Task<void> { r->emplace(co_await c.recibir(5s)); };
    auto tarea = lector(c, &r);
    reloj->avanzar(5s);
    prueba::hasta([&] { return r.has_value(); });
    EXPECT_EQ(r->error().tipo, FalloWs::Tiempo);
    EXPECT_FALSE(c.terminada().has_value());
    servidor.ultima().enviar("sigue");
    auto m = prueba::correr(c.recibir(5s));
    ASSERT_TRUE(m.ok());
}

TEST_F(WsCliente, AperturaSinRespuestaTieneLimite) {
    servidor.pausar();
    std::optional<lib::ws::ResultadoWs<ConexionWs>> r;
    auto abrir = [](std::string url, auto reloj, auto* r) -> QCoro::Task<void> {
        r->emplace(co_await lib::ws::conectar(url, {.limite_conexion = 4s}, reloj));
    };
    auto tarea = abrir(servidor.url("/ws"), reloj, &r);
    prueba::vaciar_eventos();
    EXPECT_FALSE(r.has_value());
    reloj->avanzar(4s);
    prueba::hasta([&] { return r.has_value(); });
    ASSERT_FALSE(r->ok());
    EXPECT_EQ(r->error().tipo, FalloWs::Tiempo);
}

TEST_F(WsCliente, PuertoCerrado) {
    // Held shut for the test: a port found free and let go could be taken meanwhile.
    const prueba::PuertoMuerto cerrado;
    ASSERT_NE(cerrado.puerto(), 0);
    auto r = prueba::correr(lib::ws::conectar(cerrado.url() + "/", {}, reloj));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().tipo, FalloWs::NoConecta);
}

TEST_F(WsCliente, ColaAcotadaDescartaLoMasViejoYLoCuenta) {
    servidor.al_abrir = [](prueba::ConexionFalsa& c) {
        for (int i = 1; i <= 5; ++i) c.enviar("m" + std::to_string(i));
        c.enviar("fin");
    };
    auto c = abrir({.max_cola = 3});
    prueba::hasta([&] { return c.descartados() == 3; });
    std::vector<std::string> leidos;
    for (int i = 0; i < 3; ++i) leidos.push_back(*prueba::correr(c.recibir(60s)));
    EXPECT_EQ(leidos, (std::vector<std::string>{"m4", "m5", "fin"}));
}

TEST_F(WsCliente, CerrarDespiertaAlLectorYMandaSuCodigo) {
    auto c = abrir();
    std::optional<lib::ws::ResultadoWs<std::string>> r;
    auto lector = [](ConexionWs& c, auto* r) -> QCoro::Task<void> { r->emplace(co_await c.recibir(60s)); };
    auto tarea = lector(c, &r);
    prueba::vaciar_eventos();
    c.cerrar(1000);
    EXPECT_FALSE(r.has_value());  // woken from the loop, not from inside cerrar
    prueba::hasta([&] { return r.has_value(); });
    EXPECT_EQ(r->error().tipo, FalloWs::Propia);
    prueba::hasta([&] { return servidor.ultima().cierre_del_cliente().has_value(); });
    EXPECT_EQ(*servidor.ultima().cierre_del_cliente(), 1000);
}

}  // namespace

}  // namespace unidad_lib_ws_test
