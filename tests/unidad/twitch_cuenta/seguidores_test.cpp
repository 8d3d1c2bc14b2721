#include <gtest/gtest.h>

#include "fijacion.hpp"
#include "twitch_cuenta/eventsub.hpp"
#include "twitch_cuenta/seguidores.hpp"

namespace unidad_twitch_cuenta_seguidores_test {

namespace {

using namespace std::chrono_literals;
using namespace twitch_cuenta;
using prueba::RespuestaSimple;

TEST(EventSubMensajes, LoQueSeLeeDeCadaUno) {
    auto bienvenida = [](const char* k) {
        return eventsub::leer(std::string(R"({"metadata":{"message_id":"1","message_type":"session_welcome"},)") +
                              R"("payload":{"session":{"id":"S1","keepalive_timeout_seconds":)" + k + "}}}");
    };
    struct Caso {
        const char* k;
        std::chrono::milliseconds silencio;
    } casos[] = {{"10", 20s}, {"600", 610s}, {"null", 20s}, {"10.5", 20s}, {"-3", 20s}, {"\"10\"", 20s}};
    for (const auto& c : casos) {
        auto m = bienvenida(c.k);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->sesion, "S1");
        EXPECT_EQ(eventsub::silencio_tras_bienvenida(m->keepalive), c.silencio) << c.k;
    }
    auto seguidor = [](const char* evento) {
        return eventsub::leer(std::string(R"({"metadata":{"message_id":"2","message_type":"notification",)") +
                              R"("subscription_type":"channel.follow"},"payload":{"event":)" + evento + "}}");
    };
    EXPECT_EQ(seguidor(R"({"user_name":"Ana","user_login":"ana"})")->seguidor, "Ana");
    EXPECT_EQ(seguidor(R"({"user_login":"abc"})")->seguidor, "abc");
    EXPECT_EQ(seguidor(R"({"user_name":"","user_login":"abc"})")->seguidor, "");
    EXPECT_EQ(seguidor(R"({"user_name":5})")->seguidor, std::nullopt);
    auto otro = eventsub::leer(R"({"metadata":{"message_type":"notification","subscription_type":"channel.cheer"},)"
                               R"("payload":{"event":{"user_name":"Ana"}}})");
    EXPECT_EQ(otro->seguidor, std::nullopt);
    EXPECT_FALSE(eventsub::leer("no es json").has_value());
    auto r = eventsub::leer(R"({"metadata":{"message_type":"session_reconnect"},"payload":{"session":{"reconnect_url":7}}})");
    EXPECT_EQ(r->tipo, eventsub::Tipo::Reconexion);
    EXPECT_EQ(r->reconexion, std::nullopt);
    EXPECT_EQ(eventsub::cuerpo_suscripcion("1234", "AQoQ"),
              R"({"type":"channel.follow","version":"2","condition":{"broadcaster_user_id":"1234","moderator_user_id":"1234"},)"
              R"("transport":{"method":"websocket","session_id":"AQoQ"}})");
    std::vector<std::chrono::seconds> esperas;
    for (std::uint64_t i = 0; i < 5; ++i) esperas.push_back(eventsub::espera_tras_fallo(i));
    EXPECT_EQ(esperas, (std::vector<std::chrono::seconds>{5s, 15s, 60s, 60s, 60s}));
}

struct TwitchSeguidores : prueba::TwitchPrueba {
    TwitchSeguidores() { twitch.usar_reloj(r); }
    std::shared_ptr<plataforma::RelojFalso> r = std::make_shared<plataforma::RelojFalso>();
    std::vector<std::string> seguidores;
    std::vector<std::string> caidas;
    bool cerrada = false;
    bool terminado = false;
    std::optional<obs::Parada> parada;
    std::optional<QCoro::Task<void>> tarea;
    SesionTwitch sesion;

    static QCoro::Task<void> correr(QCoro::Task<void> t, bool* fin) {
        co_await std::move(t);
        *fin = true;
    }

    void arrancar(std::optional<SesionTwitch> s = std::nullopt) {
        sesion = s ? *s : twitch.sesion_valida();
        guardar(sesion);
        SalidaSeguidores salida{
            [this](const std::string& q) {
                seguidores.push_back(q);
                return true;
            },
            [this] { return cerrada; },
            [this](const std::string& m) { caidas.push_back(m); },
        };
        auto [p, e] = obs::nueva_parada();
        parada.emplace(std::move(p));
        tarea.emplace(correr(escuchar_seguidores_con(salida, twitch.bases(), sesion, std::move(e), r), &terminado));
    }
    std::size_t suscripciones_pedidas() const { return twitch.pedidos("/helix/eventsub/subscriptions").size(); }
    // A new listener after the last one ended (a table's next row), once
    // subscribed; the subscription requests made before it.
    std::size_t otra_vez() {
        caidas.clear();
        terminado = false;
        tarea.reset();
        const auto antes = suscripciones_pedidas();
        arrancar();
        hasta_suscrito(antes + 1);
        return antes;
    }
    void hasta_suscrito(std::size_t n = 1) {
        prueba::hasta([&] { return suscripciones_pedidas() >= n && twitch.suscripciones(twitch.sesion_abierta()) == 1; });
        prueba::vaciar_eventos();
    }
    ~TwitchSeguidores() override {
        if (parada) obs::parar_tarea(*parada);
        if (tarea) prueba::hasta([&] { return terminado; });
    }
};

TEST_F(TwitchSeguidores, SeSuscribeComoPideTwitchYCadaSeguidorEsUnaAlerta) {
    arrancar();
    hasta_suscrito();
    const auto p = twitch.pedidos("/helix/eventsub/subscriptions").at(0);
    EXPECT_EQ(p.cabeceras.at("authorization"), "Bearer " + sesion.tokens.access_token);
    EXPECT_EQ(p.cabeceras.at("client-id"), twitch.client_id);
    EXPECT_EQ(p.cabeceras.at("content-type"), "application/json");
    EXPECT_EQ(p.cuerpo, eventsub::cuerpo_suscripcion(twitch.user_id, twitch.sesion_abierta()));

    twitch.seguidor("Ana", "ana", "m-repetido");
    twitch.seguidor("Ana", "ana", "m-repetido");  // sent again: once only
    twitch.seguidor_crudo({{"user_login", "abc"}});
    twitch.enviar_crudo("esto no es json");
    twitch.enviar_crudo(R"({"metadata":{"message_id":"x","message_type":"notification","subscription_type":"channel.cheer"},)"
                        R"("payload":{"event":{"user_name":"Bits"}}})");
    twitch.seguidor("林", "lin");
    prueba::hasta([&] { return seguidores.size() == 3; });
    prueba::vaciar_eventos();
    EXPECT_EQ(seguidores, (std::vector<std::string>{"Ana", "abc", "林"}));
    EXPECT_TRUE(caidas.empty());
}

// The keepalive promise: messages (keepalives too) feed the watch, pings do
// not; 20 s of silence after a 10 s promise ends the attempt, and the next one
// comes 5 s later with a new subscription.
TEST_F(TwitchSeguidores, SilencioConPingsEsSilencio) {
    arrancar();
    hasta_suscrito();
    auto* primera = twitch.conexion_de(twitch.sesion_abierta());
    r->avanzar(19s);
    twitch.mandar_keepalive();
    prueba::hasta([&] { return r->alarmas_pendientes() > 0 && r->falta_para_alarma() == 20s; });
    for (int i = 1; i <= 3; ++i) {
        primera->ping();
        prueba::hasta([&] { return primera->pongs() == i; });
        r->avanzar(6s);
        prueba::vaciar_eventos();
    }
    EXPECT_TRUE(caidas.empty());
    r->avanzar(2s);
    prueba::hasta([&] { return !caidas.empty(); });
    EXPECT_EQ(caidas, (std::vector<std::string>{"seguidores: EventSub dejó de responder"}));
    EXPECT_EQ(r->falta_para_alarma(), 5s);
    r->avanzar(5s);
    hasta_suscrito(2);
    EXPECT_EQ(twitch.eventsub().conexiones().size(), 2u);
}

// On a reconnect request the old socket stays until the new welcome (what it
// delivers meanwhile counts), only Twitch's own EventSub host is followed, and
// the subscription moves with the session: no new request.
TEST_F(TwitchSeguidores, ReconexionSinPerderNiRepetir) {
    arrancar();
    hasta_suscrito();
    twitch.reconectar_a("wss://ejemplo.com/ws");
    twitch.reconectar_a("ws://127.0.0.2:1/ws");
    twitch.seguidor("Uno", "uno");
    prueba::hasta([&] { return seguidores.size() == 1; });
    EXPECT_EQ(twitch.eventsub().conexiones().size(), 1u);

    auto* vieja = twitch.conexion_de(twitch.sesion_abierta());
    twitch.reconectar();
    twitch.seguidor("Dos", "dos");  // still on the old socket
    prueba::hasta([&] { return vieja->cierre_del_cliente().has_value(); });
    EXPECT_EQ(*vieja->cierre_del_cliente(), 1000);
    twitch.seguidor("Tres", "tres");
    prueba::hasta([&] { return seguidores.size() == 3; });
    EXPECT_EQ(seguidores, (std::vector<std::string>{"Uno", "Dos", "Tres"}));
    EXPECT_EQ(suscripciones_pedidas(), 1u);
    EXPECT_TRUE(caidas.empty());
    EXPECT_NE(twitch.eventsub().ultima().ruta().find("reconnect="), std::string::npos);
}

// Twitch keeps the socket open after a revocation, but asking again would be
// refused the same way: the listener says why and stops, whatever the status.
TEST_F(TwitchSeguidores, UnaRevocacionParaYDicePorQue) {
    for (const char* estado : {"authorization_revoked", "user_removed", "version_removed"}) {
        SCOPED_TRACE(estado);
        const auto antes = otra_vez();
        twitch.revocar(estado);
        prueba::hasta([&] { return terminado; });
        EXPECT_EQ(caidas, (std::vector<std::string>{kPrefijoCaido + std::string(eventsub::texto_revocacion(estado))}));
        r->avanzar(120s);
        prueba::vaciar_eventos();
        EXPECT_EQ(suscripciones_pedidas(), antes + 1);
    }
}

// The streamer disconnects the app at Twitch: the revocation comes, and the
// listener stops instead of renewing a grant that is gone every minute.
TEST_F(TwitchSeguidores, LaAppDesconectadaEnTwitchLoPara) {
    arrancar();
    hasta_suscrito();
    twitch.desconectar_app();
    prueba::hasta([&] { return terminado; });
    EXPECT_EQ(caidas.size(), 1u);
    EXPECT_TRUE(twitch.pedidos("/oauth2/token").empty());
}

// Twitch's own closes, each said in its own words: the transient ones are
// tried again after the wait, a refused reconnect (4007) stops.
TEST_F(TwitchSeguidores, CadaCierreDeTwitchConSuMotivo) {
    struct Caso {
        std::uint16_t codigo;
        bool para;
    } casos[] = {{4000, false}, {4001, false}, {4002, false}, {4005, false}, {4006, false}, {4007, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        const auto antes = otra_vez();
        twitch.cerrar_sesion(c.codigo);
        prueba::hasta([&] { return !caidas.empty(); });
        EXPECT_EQ(caidas[0], kPrefijoCaido + std::string(eventsub::cierre(c.codigo)->texto));
        if (c.para) {
            prueba::hasta([&] { return terminado; });
            r->avanzar(120s);
            prueba::vaciar_eventos();
            EXPECT_EQ(suscripciones_pedidas(), antes + 1);
            continue;
        }
        EXPECT_EQ(r->falta_para_alarma(), 5s);
        r->avanzar(5s);
        hasta_suscrito(antes + 2);
        obs::parar_tarea(*parada);
        prueba::hasta([&] { return terminado; });
    }
}

// Twitch closes a session with no subscription once the keepalive window
// after its welcome has passed (4003). A slow Helix let that happen: the
// listener starts a new session at once, token checked first, and subscribes.
TEST_F(TwitchSeguidores, UnaSesionSinUsoSeRehaceEnseguida) {
    twitch.antes_de_helix = [this] { r->avanzar(10s); };
    arrancar();
    prueba::hasta([&] { return !caidas.empty(); });
    EXPECT_EQ(caidas[0], kPrefijoCaido + std::string(eventsub::cierre(4003)->texto));
    hasta_suscrito(2);  // no wait on the clock
    EXPECT_EQ(twitch.eventsub().conexiones().size(), 2u);
    // A second one in a row waits, so a Helix that is always late does not
    // make a tight loop.
    twitch.antes_de_helix = [this] { r->avanzar(10s); };
    twitch.cerrar_sesion(4003);
    prueba::hasta([&] { return caidas.size() == 2; });
    prueba::hasta([&] { return suscripciones_pedidas() == 3 && caidas.size() == 3; });
    prueba::vaciar_eventos();
    EXPECT_EQ(r->falta_para_alarma(), 5s);
}

// A reconnect request to an address that is not Twitch's is not followed;
// Twitch then closes the old socket 30 s on (4004), and the listener starts a
// new session at once.
TEST_F(TwitchSeguidores, UnaReconexionNoSeguidaATiempoSeRehaceEnseguida) {
    twitch.keepalive = 60;
    arrancar();
    hasta_suscrito();
    twitch.reconectar_a("wss://ejemplo.com/ws");
    prueba::vaciar_eventos();
    r->avanzar(30s);
    prueba::hasta([&] { return !caidas.empty(); });
    EXPECT_EQ(caidas[0], kPrefijoCaido + std::string(eventsub::cierre(4004)->texto));
    hasta_suscrito(2);
}

// While the new connection of a reconnect opens and until its welcome, the
// old one is read: what it delivers meanwhile arrives at once, and a new
// connection that never opens leaves the old one working.
TEST_F(TwitchSeguidores, LaViejaSeLeeHastaLaBienvenidaDeLaNueva) {
    twitch.keepalive = 60;
    arrancar();
    hasta_suscrito();
    twitch.eventsub().pausar();
    twitch.reconectar();
    prueba::vaciar_eventos();
    twitch.seguidor("Durante", "durante");
    prueba::hasta([&] { return seguidores.size() == 1; });
    r->avanzar(29s);
    twitch.seguidor("Tarde", "tarde");
    prueba::hasta([&] { return seguidores.size() == 2; });
    EXPECT_TRUE(caidas.empty());
    twitch.eventsub().reanudar();
}

// The waits grow 5, 15, 60 s over failures in a row, and a session that
// held a good while starts them again from 5 s.
TEST_F(TwitchSeguidores, LasEsperasVuelvenAEmpezarTrasUnaRachaSana) {
    twitch.keepalive = 600;
    arrancar();
    std::vector<std::chrono::milliseconds> esperas;
    for (std::size_t n = 1; n <= 4; ++n) {
        hasta_suscrito(n);
        // The listener has its answer and reads again (its silence watch is armed).
        prueba::hasta([&] { return r->alarmas_pendientes() > 0; });
        if (n == 4) r->avanzar(eventsub::kRachaSana);
        twitch.cerrar_sesion(4000);
        prueba::hasta([&] { return caidas.size() == n; });
        prueba::vaciar_eventos();
        esperas.push_back(*r->falta_para_alarma());
        r->avanzar(*r->falta_para_alarma());
    }
    EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{5s, 15s, 60s, 5s}));
}

// Helix answering 401: the token is renewed (and stored at once) and the
// request goes again.
TEST_F(TwitchSeguidores, Helix401RenuevaElToken) {
    auto s = twitch.sesion_valida();
    twitch.caducar(s.tokens.access_token);
    arrancar(s);
    hasta_suscrito(2);
    EXPECT_TRUE(caidas.empty());
    auto g = guardada();
    ASSERT_TRUE(g.has_value());
    EXPECT_NE(g->tokens, s.tokens);
    EXPECT_EQ(twitch.pedidos("/helix/eventsub/subscriptions").back().cabeceras.at("authorization"),
              "Bearer " + g->tokens.access_token);
}

TEST_F(TwitchSeguidores, RechazosYEsperasCrecientes) {
    const RespuestaSimple prohibido{403, R"({"error":"Forbidden","status":403,"message":"no"})"};
    const RespuestaSimple ya_existe{409, R"({"error":"Conflict","status":409,"message":"subscription already exists"})"};
    twitch.guion_helix = {prohibido, prohibido, prohibido, prohibido, ya_existe};
    arrancar();
    std::vector<std::chrono::milliseconds> esperas;
    for (std::size_t n = 1; n <= 4; ++n) {
        prueba::hasta([&] { return caidas.size() == n; });
        prueba::vaciar_eventos();
        esperas.push_back(*r->falta_para_alarma());
        r->avanzar(*r->falta_para_alarma());
    }
    EXPECT_EQ(caidas[0], "seguidores: Twitch no dejó escuchar seguidores (403 Forbidden)");
    EXPECT_EQ(esperas, (std::vector<std::chrono::milliseconds>{5s, 15s, 60s, 60s}));
    // A 409: this session has the subscription already. No failure.
    prueba::hasta([&] { return suscripciones_pedidas() == 5; });
    twitch.mandar_keepalive();
    prueba::vaciar_eventos();
    EXPECT_EQ(caidas.size(), 4u);
}

TEST_F(TwitchSeguidores, ParadaOColaCerradaTerminanSinAviso) {
    arrancar();
    hasta_suscrito();
    auto* c = twitch.conexion_de(twitch.sesion_abierta());
    obs::parar_tarea(*parada);
    prueba::hasta([&] { return terminado; });
    prueba::hasta([&] { return c->cierre_del_cliente().has_value(); });
    EXPECT_TRUE(caidas.empty());

    tarea.reset();
    terminado = false;
    arrancar();
    hasta_suscrito(2);
    cerrada = true;
    twitch.mandar_keepalive();
    prueba::hasta([&] { return terminado; });
    EXPECT_TRUE(caidas.empty());
}

TEST_F(TwitchSeguidores, UnaDesconexionDeLaCuentaLoTermina) {
    arrancar();
    hasta_suscrito();
    nueva_generacion();  // what twitch_desconectar does under the session lock
    twitch.mandar_keepalive();
    prueba::hasta([&] { return terminado; });
    EXPECT_EQ(caidas, (std::vector<std::string>{"seguidores: se desconectó la cuenta de Twitch."}));
}

// Twitch asks for a check of the token every hour; a refused one is renewed.
TEST_F(TwitchSeguidores, ValidaCadaHora) {
    twitch.keepalive = 600;
    arrancar();
    hasta_suscrito();
    const auto validaciones = twitch.pedidos("/oauth2/validate").size();
    twitch.caducar(sesion.tokens.access_token);
    for (int i = 0; i < 6; ++i) {
        r->avanzar(599s);
        twitch.mandar_keepalive();
        // The keepalive was read: the next wake-up is its new silence limit,
        // or the hourly check when that comes first.
        const std::chrono::milliseconds esperada = std::min<std::chrono::milliseconds>(610s, 3600s - 599s * (i + 1));
        prueba::hasta([&] { return r->falta_para_alarma() == esperada; });
    }
    EXPECT_EQ(twitch.pedidos("/oauth2/validate").size(), validaciones);
    r->avanzar(6s);
    prueba::hasta([&] { return guardada() && guardada()->tokens != sesion.tokens; });
    EXPECT_TRUE(caidas.empty());
}

}  // namespace


}  // namespace unidad_twitch_cuenta_seguidores_test
