// The alerts chat reader against a fake Twitch chat on loopback.

#include "chat_twitch/lector.hpp"

#include <gtest/gtest.h>

#include "chat_twitch/cola_chat.hpp"
#include "chat_twitch/registro.hpp"
#include "fakes/twitch/chat_falso.hpp"
#include "lib/panico.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/tarea.hpp"

namespace unidad_chat_twitch_lector_test {

namespace {

using namespace std::chrono_literals;
using obs::alertas::Alerta;
using obs::alertas::TipoAlerta;

struct Lectura {
    std::vector<obs::alertas::EventoAlerta> eventos;
    obs::alertas::ColaNueva cola = obs::alertas::nueva_cola();
    bool terminado = false;

    chat_twitch::AjustesLector ajustes(const std::string& url) {
        chat_twitch::AjustesLector a;
        a.url = url;
        a.limite_conexion = 2s;
        a.esperas = {30ms, 60ms, 90ms};
        a.revision = 20ms;
        a.informar = [this](obs::alertas::EventoAlerta e) { eventos.push_back(std::move(e)); };
        return a;
    }
    // Settings on a fake clock of the test's, whose waits are those Twitch's
    // reader uses (5, 15, 60 s).
    chat_twitch::AjustesLector ajustes_con(const std::string& url, std::shared_ptr<plataforma::Reloj> reloj) {
        auto a = ajustes(url);
        a.reloj = std::move(reloj);
        a.esperas = {5s, 15s, 60s};
        return a;
    }
    // The reader ends once its queue closes; it looks at it on its own clock.
    void terminar(plataforma::RelojFalso& reloj) {
        cola.receptor.cerrar();
        reloj.avanzar(1s);
        prueba::hasta([&] { return terminado; });
    }
    void arrancar(const std::string& url, chat_twitch::AjustesLector a) {
        lib::lanzar([](Lectura* l, obs::alertas::EmisorAlertas e, chat_twitch::AjustesLector aj) -> QCoro::Task<void> {
            auto leyendo = chat_twitch::leer_chat_alertas("ana", std::move(e), std::move(aj));
            co_await std::move(leyendo);
            l->terminado = true;
        }(this, std::move(cola.chat), std::move(a)));
        (void)url;
    }
    // Started on the fake clock `r`; answers the first connection once
    // Twitch confirmed its channel.
    prueba::ConexionFalsa& unida(prueba::ChatFalso& chat, std::shared_ptr<plataforma::RelojFalso> r) {
        arrancar(chat.url(), ajustes_con(chat.url(), std::move(r)));
        prueba::hasta([&] { return cuantos<obs::alertas::Conectado>() == 1; });
        return *chat.servidor.conexiones().at(0);
    }
    template <class T>
    std::size_t cuantos() const {
        std::size_t n = 0;
        for (const auto& e : eventos) n += std::holds_alternative<T>(e);
        return n;
    }
};

const std::string SUB =
    "@display-name=Ana;id=m1;login=ana;msg-id=sub;msg-param-sub-plan=Prime :tmi.twitch.tv USERNOTICE #ana";

}  // namespace

TEST(LectorChat, EntraContestaPingsYPasaLasAlertas) {
    prueba::asegurar_aplicacion();
    chat_twitch::vaciar_registro();
    prueba::ChatFalso chat;
    Lectura l;
    l.arrancar(chat.url(), l.ajustes(chat.url()));
    prueba::hasta([&] { return l.cuantos<obs::alertas::Conectado>() == 1; });
    auto& c = chat.servidor.ultima();
    ASSERT_GE(c.recibidos().size(), 3u);
    EXPECT_EQ(c.recibidos()[0], "CAP REQ :twitch.tv/tags twitch.tv/commands");
    EXPECT_EQ(c.recibidos()[1].substr(0, 14), "NICK justinfan");
    const int n = std::stoi(c.recibidos()[1].substr(14));
    EXPECT_GE(n, 10000);
    EXPECT_LE(n, 99999);
    EXPECT_EQ(c.recibidos()[2], "JOIN #ana");

    chat.enviar({"PING :abc", SUB, "@id=m2 :viewer!viewer@viewer.tmi.twitch.tv PRIVMSG #ana :hola :)"});
    prueba::hasta([&] { return c.recibidos().size() == 4; });
    EXPECT_EQ(c.recibidos()[3], "PONG :abc");
    prueba::hasta([&] { return l.cola.receptor.pendientes() == 1; });
    EXPECT_EQ(*l.cola.receptor.tomar(), (Alerta{TipoAlerta::Sub, "Ana", "Prime"}));
    auto historia = chat_twitch::ultimos_mensajes(0);
    ASSERT_TRUE(historia);
    EXPECT_NE(historia->find("hola :)"), std::string::npos);

    // A full queue drops alerts and the reader still answers PINGs.
    for (int i = 0; i < 70; ++i)
        chat.enviar({"@display-name=x;id=b" + std::to_string(i) + ";bits=5 :x!x@x PRIVMSG #ana :cheer5"});
    chat.enviar({"PING :tarde"});
    prueba::hasta([&] { return c.recibidos().size() == 5; });
    EXPECT_EQ(c.recibidos()[4], "PONG :tarde");
    EXPECT_EQ(l.cola.receptor.pendientes(), 64u);

    // The consumer goes: a close frame and the end, with no loss reported.
    l.cola.receptor.cerrar();
    prueba::hasta([&] { return l.terminado; });
    EXPECT_EQ(l.cuantos<obs::alertas::Caido>(), 0u);
    prueba::hasta([&] { return !c.abierta(); });
}

TEST(LectorChat, SinContestacionNoCuentaComoConectadoYUnCorteEsperaYVuelve) {
    prueba::asegurar_aplicacion();
    prueba::ChatFalso chat({.contestar_entrada = false});
    Lectura l;
    l.arrancar(chat.url(), l.ajustes(chat.url()));
    prueba::hasta([&] { return chat.servidor.conexiones().size() == 1 && chat.servidor.ultima().recibidos().size() == 3; });
    prueba::vaciar_eventos();
    EXPECT_EQ(l.cuantos<obs::alertas::Conectado>(), 0u);
    chat.servidor.ultima().cortar();
    prueba::hasta([&] { return chat.servidor.conexiones().size() == 2; });
    ASSERT_EQ(l.cuantos<obs::alertas::Caido>(), 1u);
    EXPECT_EQ(std::get<obs::alertas::Caido>(l.eventos[0]).motivo, "Twitch cerró la conexión");
    l.cola.receptor.cerrar();
    prueba::hasta([&] { return l.terminado; });
}

TEST(LectorChat, UnInicioRechazadoSeDice) {
    prueba::asegurar_aplicacion();
    prueba::ChatFalso chat({.rechazar_entrada = true});
    Lectura l;
    l.arrancar(chat.url(), l.ajustes(chat.url()));
    prueba::hasta([&] { return l.cuantos<obs::alertas::Caido>() >= 1; });
    EXPECT_EQ(std::get<obs::alertas::Caido>(l.eventos[0]).motivo, chat_twitch::LOGIN_RECHAZADO);
    EXPECT_EQ(l.cuantos<obs::alertas::Conectado>(), 0u);
    l.cola.receptor.cerrar();
    prueba::hasta([&] { return l.terminado; });
}

// RECONNECT: the new connection opens at once, the old one stays until the
// new one has joined, and a message both deliver counts once.
TEST(LectorChat, ReconnectAbreLaNuevaEnseguidaSinPerderNiRepetir) {
    prueba::asegurar_aplicacion();
    prueba::ChatFalso chat;
    Lectura l;
    l.arrancar(chat.url(), l.ajustes(chat.url()));
    prueba::hasta([&] { return l.cuantos<obs::alertas::Conectado>() == 1; });
    auto& vieja = *chat.servidor.conexiones().at(0);
    chat.enviar_a(vieja, {":tmi.twitch.tv RECONNECT"});
    prueba::hasta([&] { return chat.unidas() == 2; });
    auto& nueva = *chat.servidor.conexiones().at(1);
    // The same notice on both, then one only the old one carries.
    chat.enviar_a(vieja, {SUB});
    chat.enviar_a(nueva, {SUB});
    prueba::hasta([&] { return !vieja.abierta(); });
    chat.enviar_a(nueva, {"@display-name=Equipo;id=m9;msg-id=raid;msg-param-viewerCount=3 :tmi.twitch.tv USERNOTICE #ana"});
    prueba::hasta([&] { return l.cola.receptor.pendientes() == 2; });
    prueba::vaciar_eventos();
    EXPECT_EQ(l.cola.receptor.pendientes(), 2u);
    EXPECT_EQ(l.cola.receptor.tomar()->tipo, TipoAlerta::Sub);
    EXPECT_EQ(l.cola.receptor.tomar()->tipo, TipoAlerta::Raid);
    EXPECT_EQ(l.cuantos<obs::alertas::Caido>(), 0u);
    l.cola.receptor.cerrar();
    prueba::hasta([&] { return l.terminado; });
}

// While the new connection of a RECONNECT is still opening (its upgrade not
// answered), the old one is read on: its alert is offered and its PING is
// answered at once, on a clock that does not move. Once the new one opens,
// it logs in, joins and takes over.
TEST(LectorChat, ReconnectSigueLeyendoLaViejaMientrasAbreLaNueva) {
    prueba::asegurar_aplicacion();
    auto r = std::make_shared<plataforma::RelojFalso>();
    prueba::ChatFalso chat;
    Lectura l;
    auto& vieja = l.unida(chat, r);
    chat.servidor.pausar();
    chat.enviar_a(vieja, {":tmi.twitch.tv RECONNECT"});
    chat.enviar_a(vieja, {SUB, "PING :sigo"});
    prueba::hasta([&] { return l.cola.receptor.pendientes() == 1 && vieja.recibidos().back() == "PONG :sigo"; });
    EXPECT_EQ(chat.servidor.conexiones().size(), 1u);
    chat.servidor.reanudar();
    prueba::hasta([&] { return chat.unidas() == 2 && !vieja.abierta(); });
    EXPECT_EQ(chat.servidor.ultima().recibidos().size(), 3u);
    EXPECT_EQ(l.cuantos<obs::alertas::Caido>(), 0u);
    l.terminar(*r);
}

// The autoclip chat reader: its messages (sender's login and text) reach the
// watcher's queue, a full queue drops and goes on, no alerts are made, and
// the reader ends once the watcher closes its queue.
TEST(LectorChatAutoclip, PasaLosMensajesAlVigilanteYAcabaConSuCola) {
    prueba::asegurar_aplicacion();
    chat_twitch::vaciar_registro();
    prueba::ChatFalso chat;
    auto cola = chat_twitch::nueva_cola_chat(3);
    std::vector<obs::alertas::EventoAlerta> eventos;
    chat_twitch::AjustesLector a;
    a.url = chat.url();
    a.limite_conexion = 2s;
    a.esperas = {30ms, 60ms, 90ms};
    a.revision = 20ms;
    a.informar = [&](obs::alertas::EventoAlerta e) { eventos.push_back(std::move(e)); };
    bool terminado = false;
    lib::lanzar([](bool* fin, chat_twitch::EmisorChat e, chat_twitch::AjustesLector aj) -> QCoro::Task<void> {
        co_await chat_twitch::leer_chat_autoclip("ana", std::move(e), std::move(aj));
        *fin = true;
    }(&terminado, std::move(cola.emisor), std::move(a)));
    prueba::hasta([&] { return !eventos.empty(); });
    EXPECT_TRUE(std::holds_alternative<obs::alertas::Conectado>(eventos[0]));

    chat.enviar({SUB, "@id=m2;display-name=Vi :viewer!viewer@viewer.tmi.twitch.tv PRIVMSG #ana :JAJAJA :D",
                 "@id=m3 :otra!otra@otra.tmi.twitch.tv PRIVMSG #ana :", "@id=m4 :b!b@b PRIVMSG #ana :uno",
                 "@id=m5 :c!c@c PRIVMSG #ana :dos (no cabe)"});
    prueba::hasta([&] { return cola.receptor.pendientes() == 3; });
    auto m = cola.receptor.tomar();
    EXPECT_EQ(m->usuario, "viewer");
    EXPECT_EQ(m->texto, "JAJAJA :D");
    EXPECT_EQ(cola.receptor.tomar()->usuario, "otra");
    EXPECT_EQ(cola.receptor.tomar()->texto, "uno");
    EXPECT_FALSE(cola.receptor.tomar());
    EXPECT_EQ(eventos.size(), 1u);

    cola.receptor.cerrar();
    chat.enviar({"PING :x"});
    prueba::hasta([&] { return terminado; });
}

// Twitch accepts a JOIN to a channel silently and keeps the socket alive with
// its PINGs: a JOIN it never confirms ends the connection after the limit,
// with the reason, and so does its NOTICE for a suspended channel.
TEST(LectorChat, UnJoinSinRespuestaOUnCanalSuspendidoSeDicen) {
    prueba::asegurar_aplicacion();
    struct Caso {
        bool suspendido;
        std::string motivo;
    } casos[] = {{false, chat_twitch::sin_entrada("ana", 15s)}, {true, chat_twitch::canal_suspendido("ana")}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.motivo);
        auto r = std::make_shared<plataforma::RelojFalso>();
        prueba::ChatFalso chat;
        (c.suspendido ? chat.suspendidos : chat.mudos).insert("ana");
        chat.pings(r, 4s);
        Lectura l;
        auto a = l.ajustes_con(chat.url(), r);
        a.limite_entrada = 15s;
        a.silencio = 10s;
        l.arrancar(chat.url(), a);
        prueba::hasta([&] { return chat.servidor.conexiones().size() == 1 && chat.servidor.ultima().recibidos().size() == 3; });
        auto pongs = [&] {
            int n = 0;
            for (const auto* x : chat.servidor.conexiones())
                for (const auto& linea : x->recibidos()) n += linea.rfind("PONG", 0) == 0;
            return n;
        };
        for (int i = 0; i < 8 && l.cuantos<obs::alertas::Caido>() == 0; ++i) {
            r->avanzar(2s);
            // Each PING reaches the reader before the clock moves on.
            prueba::hasta([&] { return pongs() >= chat.pings_enviados() || l.cuantos<obs::alertas::Caido>() > 0; });
        }
        // (A suspended channel answers each new attempt at once: more may follow.)
        ASSERT_GE(l.cuantos<obs::alertas::Caido>(), 1u);
        EXPECT_EQ(std::get<obs::alertas::Caido>(l.eventos[0]).motivo, c.motivo);
        EXPECT_EQ(l.cuantos<obs::alertas::Conectado>(), 0u);
        // Twitch's PINGs kept the connection alive meanwhile: its silence
        // limit (10 s) never ended it.
        if (!c.suspendido) {
            EXPECT_GE(chat.pings_enviados(), 3);
        }
        l.terminar(*r);
    }
}

// After a RECONNECT the old connection is read until the new one has joined;
// a new one that never joins is let go and the old one goes on.
TEST(LectorChat, TrasUnReconnectLaViejaSigueHastaQueLaNuevaEntra) {
    prueba::asegurar_aplicacion();
    auto r = std::make_shared<plataforma::RelojFalso>();
    prueba::ChatFalso chat;
    Lectura l;
    auto& vieja = l.unida(chat, r);
    chat.mudos.insert("ana");
    chat.enviar_a(vieja, {":tmi.twitch.tv RECONNECT"});
    prueba::hasta([&] { return chat.servidor.conexiones().size() == 2 && chat.servidor.ultima().recibidos().size() == 3; });
    chat.enviar_a(vieja, {SUB});
    prueba::hasta([&] { return l.cola.receptor.pendientes() == 1; });
    r->avanzar(16s);
    prueba::hasta([&] { return !chat.servidor.conexiones().at(1)->abierta(); });
    EXPECT_TRUE(vieja.abierta());
    chat.enviar_a(vieja, {"@display-name=Equipo;id=m9;msg-id=raid;msg-param-viewerCount=3 :tmi.twitch.tv USERNOTICE #ana"});
    prueba::hasta([&] { return l.cola.receptor.pendientes() == 2; });
    EXPECT_EQ(l.cuantos<obs::alertas::Caido>(), 0u);
    l.terminar(*r);
}

// The waits after lost connections grow 5, 15, 60 s, and a connection that
// held a good while starts them again from 5 s.
TEST(LectorChat, LasEsperasVuelvenAEmpezarTrasUnaRachaSana) {
    prueba::asegurar_aplicacion();
    auto r = std::make_shared<plataforma::RelojFalso>();
    prueba::ChatFalso chat;
    Lectura l;
    l.arrancar(chat.url(), l.ajustes_con(chat.url(), r));
    std::vector<std::chrono::milliseconds> esperas;
    for (int n = 1; n <= 4; ++n) {
        prueba::hasta([&] { return chat.unidas() == n; });
        prueba::vaciar_eventos();
        if (n == 4) r->avanzar(5min);
        const auto antes = r->esperado();
        chat.servidor.ultima().cortar();
        prueba::hasta([&] { return chat.servidor.conexiones().size() == static_cast<std::size_t>(n + 1); });
        esperas.push_back(r->esperado() - antes);
    }
    EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{5s, 15s, 60s, 5s}));
    l.terminar(*r);
}

}  // namespace unidad_chat_twitch_lector_test
