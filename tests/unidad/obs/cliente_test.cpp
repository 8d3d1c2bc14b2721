// The obs-websocket client against the fake OBS: opening, handshake, requests,
// events, batches, time limits (on a manual clock) and the ways a connection
// ends.

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "obs/cliente.hpp"
#include "obs/flujo.hpp"
#include "obs/peticion.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/puerto_muerto.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_cliente_test {

namespace {

using nlohmann::json;
using obs::ClienteObs;
using obs::ErrorObs;
using obs::TipoErrorObs;
using prueba::ObsFalso;
using prueba::Respuesta;
namespace proto = obs::protocolo;
namespace textos = obs::textos;
using namespace std::chrono_literals;

// Connects and hands over a client that has finished the handshake. The failure is reported with
// ADD_FAILURE because the ASSERT macros only work in functions that return void. Tests about time
// limits pass a RelojFalso in place of the system clock.
ClienteObs conectado(const ObsFalso& f, std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema(),
                     std::optional<std::string> clave = std::nullopt) {
    auto r = prueba::correr(obs::cliente::conectar(f.url(), std::move(clave), std::move(reloj)));
    if (!r) ADD_FAILURE() << r.error().mensaje;
    return std::move(r).valor();
}

// The opposite of conectado: here connecting is the failure. In that case it returns a default
// error, so the caller's comparison can still run without asking a good result for its error.
ErrorObs error_al_conectar(const std::string& url, std::optional<std::string> clave = std::nullopt) {
    auto r = prueba::correr(obs::cliente::conectar(url, std::move(clave)));
    EXPECT_FALSE(r) << "se conectó";
    return r ? ErrorObs{} : r.error();
}

// A port held shut for the whole test program: a port found free and let go
// could be taken by another program before the connection tries it.
std::string puerto_cerrado() {
    // Static, so the port is taken on the first call and later calls give the same address.
    static const prueba::PuertoMuerto muerto;
    return muerto.url();
}

// ---- handshake --------------------------------------------------------------

TEST(ClienteObs, SaludoConYSinContrasena) {
    // Covers the handshake with and without a password, by what the client put in its Identify.
    ObsFalso abierto;
    auto c = conectado(abierto);
    EXPECT_EQ(c.version, "5.1.0");
    // The handshake takes no request number, so the first request of a connection will be number
    // 1.
    EXPECT_EQ(c.contador, 0u);
    // The comparison covers the whole message: without a password or a mask, the Identify carries
    // nothing but the protocol version.
    EXPECT_EQ(abierto.recibidos().at(0), (json{{"op", 1}, {"d", {{"rpcVersion", 1}}}}));

    ObsFalso con_clave({.contrasena = "supersecretpassword"});
    auto d = conectado(con_clave, plataforma::reloj_sistema(), "supersecretpassword");
    // In the obs-websocket protocol this value is worked out from the password together with the
    // salt and challenge of the Hello. It can be compared with a fixed text only as long as the
    // fake sends the same ones each time.
    EXPECT_EQ(con_clave.recibidos().at(0).at("d").at("authentication"), "1Ct943GAT+6YQUUX47Ia/ncufilbe6+oD6lY+5kaCu4=");
    // An ordinary connection leaves the field out instead of sending a mask of its own.
    EXPECT_FALSE(con_clave.recibidos().at(0).at("d").contains("eventSubscriptions"));
}

// Takes the two halves of conectar apart: abrir opens the connection, and identificarse is then
// called with an event mask, which conectar has no argument for.
TEST(ClienteObs, SesionPrivadaConMascaraDeEventos) {
    ObsFalso f;
    auto abierto = prueba::correr(obs::cliente::abrir(f.url()));
    ASSERT_TRUE(abierto);
    auto ok = prueba::correr(proto::identificarse(proto::EVENTOS_OUTPUTS | proto::EVENTOS_VOLUMEN, *abierto, std::nullopt));
    ASSERT_TRUE(ok) << ok.error().mensaje;
    // The two masks are joined bit by bit: 64 for outputs and 65536 for volume meters make 65600.
    EXPECT_EQ(f.recibidos().at(0).at("d").at("eventSubscriptions"), 65600);
    f.sesion()->evento("StreamStateChanged", {{"outputActive", true}});
    // With no request under way, the event comes straight out of recibir as a whole message, its
    // "op" and "d" included.
    auto m = prueba::correr(obs::cliente::recibir(*abierto, 5s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("d").at("eventType"), "StreamStateChanged");
}

// Goes through the ways a handshake can fail and checks the kind of error as well as the text. The
// kind matters because a wrong password should stop the retries, while a lost connection should
// not.
TEST(ClienteObs, FallosDelSaludo) {
    struct Caso {
        const char* nombre;
        ObsFalso::Opciones opciones;
        std::optional<std::string> clave;
        std::function<void(ObsFalso&)> preparar;
        TipoErrorObs tipo;
        std::string mensaje;  // exact, or a prefix when it ends in "…"
        // Set for failures that must come before the client has sent anything. The fake then has
        // to have received no message at all.
        bool sin_identify = false;
    };
    // Builds the setup for a case where the fake answers the Identify with the given message. Both
    // lambdas hold a copy of it, because they run long after this call has returned.
    auto identificado_con = [](json mensaje) {
        return [mensaje](ObsFalso& f) {
            f.al_identificarse = [mensaje](prueba::SesionFalsa& s, const json&) { s.enviar(mensaje); };
        };
    };
    // There are three outcomes. Clave is for a password that is missing or was refused with code
    // 4009. Conexion is for a cut or any other close during the Identify. Protocolo is for a
    // message of the wrong shape. An empty password is not the same as none: it is sent and
    // refused by OBS, while with none the client stops before its Identify.
    const std::vector<Caso> casos = {
        {"pide clave y no hay", {.contrasena = "k"}, std::nullopt, {}, TipoErrorObs::Clave, std::string(textos::SIN_CLAVE), true},
        {"clave equivocada", {.contrasena = "k"}, "otra", {}, TipoErrorObs::Clave,
         textos::clave_no_coincide("OBS cerró la conexión (código 4009)")},
        {"una clave vacia cuenta como dada", {.contrasena = "k"}, "", {}, TipoErrorObs::Clave,
         textos::clave_no_coincide("OBS cerró la conexión (código 4009)")},
        // Only OBS's own status for a failed login means a wrong password.
        {"socket cortado al identificarnos", {.contrasena = "k"}, "k",
         [](ObsFalso& f) { f.al_identificarse = [](prueba::SesionFalsa& s, const json&) { s.cortar(); }; },
         TipoErrorObs::Conexion, "La conexión con OBS se cortó mientras nos identificábamos; no es cosa de la contraseña…"},
        {"otro cierre al identificarnos", {.contrasena = "k"}, "k",
         [](ObsFalso& f) { f.al_identificarse = [](prueba::SesionFalsa& s, const json&) { s.cerrar(1001); }; },
         TipoErrorObs::Conexion, textos::cortada_al_identificarnos("OBS cerró la conexión (código 1001)")},
        {"primer mensaje sin op 0", {.hello_crudo = QByteArray(R"({"op":2,"d":{}})")}, std::nullopt, {}, TipoErrorObs::Protocolo,
         std::string(textos::NO_FUE_HELLO), true},
        {"hello sin d", {.hello_crudo = QByteArray(R"({"op":0})")}, std::nullopt, {}, TipoErrorObs::Protocolo,
         std::string(textos::NO_FUE_HELLO), true},
        {"hello que no es json", {.hello_crudo = QByteArray("hola")}, std::nullopt, {}, TipoErrorObs::Protocolo,
         "OBS mandó algo que no es JSON válido: …", true},
        {"identified con op 5", {}, std::nullopt, identificado_con({{"op", 5}, {"d", json::object()}}), TipoErrorObs::Protocolo,
         textos::op_inesperado("5")},
        {"identified sin op", {}, std::nullopt, identificado_con({{"d", json::object()}}), TipoErrorObs::Protocolo,
         textos::op_inesperado("?")},
        {"identified que no es objeto", {}, std::nullopt, identificado_con(json::array()), TipoErrorObs::Protocolo,
         textos::op_inesperado("?")},
        // OBS closing down (or half started) ends the session after the
        // Identify without the password's code: a link that comes back by
        // itself, not a wrong password that stops the retries.
        {"se cierra al identificarse sin ser la clave", {}, std::nullopt,
         [](ObsFalso& f) { f.al_identificarse = [](prueba::SesionFalsa& s, const json&) { s.cerrar(1001); }; },
         TipoErrorObs::Conexion, textos::cortada_al_identificarnos(textos::cerro_con_codigo(1001))},
        {"se corta al identificarse sin código", {}, std::nullopt,
         [](ObsFalso& f) { f.al_identificarse = [](prueba::SesionFalsa& s, const json&) { s.cerrar(std::nullopt); }; },
         TipoErrorObs::Conexion, "La conexión con OBS se cortó mientras nos identificábamos; no es cosa de la contraseña…"},
    };
    for (const auto& c : casos) {
        ObsFalso f(c.opciones);
        // Cases with no setup hold an empty std::function, and calling one throws, hence the
        // check. The hook has to be in place before the client connects.
        if (c.preparar) c.preparar(f);
        auto e = error_al_conectar(f.url(), c.clave);
        EXPECT_EQ(e.tipo, c.tipo) << c.nombre;
        if (c.mensaje.ends_with("…")) {
            // The closing "…" takes three bytes in UTF-8, so cutting three off the end leaves just
            // the prefix to compare.
            EXPECT_TRUE(e.mensaje.starts_with(c.mensaje.substr(0, c.mensaje.size() - 3))) << c.nombre << ": " << e.mensaje;
        } else {
            EXPECT_EQ(e.mensaje, c.mensaje) << c.nombre;
        }
        if (c.sin_identify) {
            EXPECT_TRUE(f.recibidos().empty()) << c.nombre << ": mandó un Identify";
        }
    }
}

// A password is used only when the Hello asks for one, so a user who keeps one stored can still
// connect to an OBS that does not need it.
TEST(ClienteObs, HelloSinAutenticacionIgnoraLaClaveYHelloRaroSeAcepta) {
    ObsFalso sin_auth;
    auto c = conectado(sin_auth, plataforma::reloj_sistema(), "sobra");
    EXPECT_FALSE(sin_auth.recibidos().at(0).at("d").contains("authentication"));

    // A "d" of the wrong type is accepted and leaves the version empty, while a Hello with no "d"
    // at all is refused in the table above.
    ObsFalso d_raro({.hello_d = json(5)});
    auto d = conectado(d_raro);
    EXPECT_EQ(d.version, "");

    // A version that is a number is not turned into text. It counts as unknown, and the connection
    // goes on.
    ObsFalso version_no_texto({.hello_d = json{{"obsWebSocketVersion", 5}}});
    EXPECT_EQ(conectado(version_no_texto).version, "");
}

// ---- opening ------------------------------------------------------------------

TEST(ClienteObs, DireccionesQueNoAbren) {
    ObsFalso rechaza({.apertura = ObsFalso::Opciones::Apertura::Rechazo});
    // A closed port, a scheme that is not a WebSocket's, a text that is no address and a server
    // that refuses the opening all give the same error, so the user reads one text for each of
    // them.
    for (const std::string& url : {puerto_cerrado(), std::string("http://127.0.0.1:1"), std::string("no es una url"), rechaza.url()}) {
        auto e = error_al_conectar(url);
        EXPECT_EQ(e, (ErrorObs{TipoErrorObs::NoEscucha, std::string(textos::NO_ESCUCHA)})) << url;
    }
}

// The server accepts the TCP connection but does not answer the WebSocket opening, so only the
// client's own limit can end the wait.
TEST(ClienteObs, LimitesDeApertura) {
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    ObsFalso mudo({.apertura = ObsFalso::Opciones::Apertura::Silencio});
    auto tarea = obs::cliente::conectar(mudo.url(), std::nullopt, reloj);
    // Both conditions are needed. If the clock moved before the alarm was set, the limit would be
    // counted from the later time, and the steps below would fall short of it.
    prueba::hasta([&] { return mudo.conexiones_tcp() == 1 && reloj->alarmas_pendientes() == 1; });
    // One millisecond before the limit the alarm still has to be pending, and the next step of 1
    // ms sets it off. Together they place the limit at exactly 4 s.
    reloj->avanzar(3999ms);
    prueba::vaciar_eventos();
    EXPECT_EQ(reloj->alarmas_pendientes(), 1u) << "gave up before 4 s";
    reloj->avanzar(1ms);
    auto r = prueba::correr(std::move(tarea));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (ErrorObs{TipoErrorObs::Tiempo, "OBS no respondió en 4s (" + mudo.url() + ")"}));
}

TEST(ClienteObs, LimitesDelSaludo) {
    // No Hello within 4 s of the opening; then no Identified within 4 s of
    // the Identify. Each wait arms one alarm: the opening's is the first.
    for (bool hello : {false, true}) {
        auto reloj = std::make_shared<plataforma::RelojFalso>();
        ObsFalso f({.enviar_hello = hello});
        // The Identify is received and left without an answer, so when a Hello was sent the client
        // is stuck waiting for Identified.
        f.al_identificarse = [](prueba::SesionFalsa&, const json&) {};
        auto tarea = obs::cliente::conectar(f.url(), std::nullopt, reloj);
        // The opening sets the first alarm, the wait for Hello the second and the wait for
        // Identified the third. Counting them tells which wait the client has reached.
        const std::size_t espera = hello ? 3 : 2;
        prueba::hasta([&] { return reloj->alarmas_creadas() == espera && reloj->alarmas_pendientes() == 1; });
        // The clock has not moved yet, so a full 4 s left shows that this wait has its own limit
        // and does not share what remained of an earlier one.
        EXPECT_EQ(reloj->falta_para_alarma(), std::chrono::milliseconds(4s));
        reloj->avanzar(4s);
        auto r = prueba::correr(std::move(tarea));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), (ErrorObs{TipoErrorObs::Tiempo, std::string(textos::DEJO_DE_CONTESTAR)})) << hello;
    }
}

// ---- requests -----------------------------------------------------------------

TEST(ClienteObs, IdentificadoresYDatosDeLaPeticion) {
    // Follows the request numbers and the data through two requests on one connection, and then
    // through a second connection.
    ObsFalso f;
    f.responder("GetVersion", {{"obsVersion", "29.0.2"}});
    // Sends the request's own data back, so the answer shows what left the client.
    f.al_pedir("GetSceneItemList", [](prueba::SesionFalsa&, const prueba::Pedido& p) { return Respuesta::ok(*p.datos); });
    auto c = conectado(f);
    auto v = prueba::correr(proto::peticion(c, "GetVersion"));
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (json{{"obsVersion", "29.0.2"}}));
    auto eco = prueba::correr(proto::peticion(c, "GetSceneItemList", json{{"sceneName", "Juego"}}));
    EXPECT_EQ(*eco, (json{{"sceneName", "Juego"}})) << "requestData goes out as given";
    // Position 0 of the received messages is the Identify, so the first request is at 1. It has no
    // "requestData" key, because no data was given.
    EXPECT_EQ(f.recibidos().at(1), (json{{"op", 6}, {"d", {{"requestId", "david-1"}, {"requestType", "GetVersion"}}}}));
    // pedidos holds only requests, without the Identify, so position 1 is the second request.
    EXPECT_EQ(f.pedidos().at(1).id, "david-2");
    EXPECT_EQ(c.contador, 2u);

    // A new connection counts again from 1.
    auto otra = conectado(f);
    ASSERT_TRUE(prueba::correr(proto::peticion(otra, "GetVersion")));
    EXPECT_EQ(f.pedidos().back().id, "david-1");
}

TEST(ClienteObs, FormasDeLaRespuesta) {
    // Known reads carry each shape: the last gate sends no name it does not know.
    ObsFalso f;
    // The four requests stand for four shapes: success without data, refusal with a comment,
    // refusal without one, and a status with a negative code.
    f.al_pedir("GetStudioModeEnabled", [](auto&, auto&) { return Respuesta::ok_sin_datos(); });
    f.rechazar("GetSceneItemLocked", 600, "No source was found by the name of `X`.");
    f.al_pedir("GetSourceActive", [](auto&, auto&) { return Respuesta::rechazo(702, std::nullopt); });
    f.al_pedir("GetMediaInputStatus", [](auto&, auto&) { return Respuesta::con_estado({{"result", false}, {"code", -3}, {"comment", "x"}}); });
    auto c = conectado(f);
    // A success without data is still a success, and its value is JSON null.
    EXPECT_EQ(*prueba::correr(proto::peticion(c, "GetStudioModeEnabled")), json(nullptr));
    struct Caso {
        const char* tipo;
        std::string mensaje;
    } casos[] = {
        {"GetSceneItemLocked", "OBS rechazó la petición (código 600): No source was found by the name of `X`."},
        {"GetSourceActive", "OBS rechazó la petición (código 702): sin detalle"},
        {"GetMediaInputStatus", "OBS rechazó la petición (código 0): x"},
    };
    // Whatever is missing or unusable in the status is filled in: a lost comment reads "sin
    // detalle", and the code -3 is shown as 0.
    for (const auto& caso : casos) {
        auto r = prueba::correr(proto::peticion(c, caso.tipo));
        ASSERT_FALSE(r) << caso.tipo;
        EXPECT_EQ(r.error(), (ErrorObs{TipoErrorObs::Rechazada, caso.mensaje}));
    }
}

// While a request waits, messages that are not its answer have to be skipped without ending the
// wait.
TEST(ClienteObs, RespuestasAjenasYMensajesRarosSeSaltan) {
    ObsFalso f;
    f.al_pedir("GetVersion", [](prueba::SesionFalsa& s, const prueba::Pedido& p) {
        // Six messages come before the real answer: another request's id, the right id without a
        // status, no id at all, an unknown op, no op, and one that is not an object. The first
        // carries the value 1, so taking it by mistake would show up as 1 instead of 2.
        s.enviar({{"op", 7}, {"d", {{"requestId", "david-99"}, {"requestStatus", {{"result", true}}}, {"responseData", 1}}}});
        s.enviar({{"op", 7}, {"d", {{"requestId", p.id}}}});  // no requestStatus
        s.enviar({{"op", 7}, {"d", json::object()}});
        s.enviar({{"op", 9}, {"d", {{"requestId", p.id}}}});
        s.enviar({{"d", 1}});
        s.enviar(json::array({1, 2}));
        return Respuesta::ok(2);
    });
    auto c = conectado(f);
    EXPECT_EQ(*prueba::correr(proto::peticion(c, "GetVersion")), json(2));
}

// Events that arrive while a request waits are kept in a ring of limited size, so a flood of them
// cannot grow without end.
TEST(ClienteObs, EventosDuranteUnaPeticionVanAlAnillo) {
    ObsFalso f;
    f.al_pedir("GetVersion", [](prueba::SesionFalsa& s, const prueba::Pedido&) {
        // Sends 513 events numbered 0 to 512, one more than the ring holds. Event 0 has to go,
        // which leaves 1 at the front and 512 at the back.
        for (int i = 0; i < 513; ++i) s.evento("InputVolumeMeters", {{"n", i}});
        return Respuesta::ok(json::object());
    });
    auto c = conectado(f);
    ASSERT_TRUE(prueba::correr(proto::peticion(c, "GetVersion")));
    ASSERT_EQ(c.eventos().size(), ClienteObs::MAX_EVENTOS);
    EXPECT_EQ(c.eventos().front().at("d").at("eventData").at("n"), 1) << "the first one was dropped";
    EXPECT_EQ(c.eventos().back().at("op"), 5);
    EXPECT_EQ(c.eventos().back().at("d").at("eventData").at("n"), 512);

    // Kept events are not handed out again by a later receive.
    f.sesion()->evento("Despues");
    auto m = prueba::correr(obs::cliente::recibir(c, 5s));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("d").at("eventType"), "Despues");
}

// The limit of a request runs from the last message received, not from the moment it was sent.
// Control and binary frames do not count as messages.
TEST(ClienteObs, CadaMensajeRenuevaLaEsperaPeroPingsYBinariosNo) {
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    ObsFalso f;
    f.al_pedir("GetStats", [](auto&, auto&) { return Respuesta::nada(); });
    auto c = conectado(f, reloj);
    // The request starts here but is not waited for, so the test can move the clock while it is
    // pending.
    auto tarea = proto::peticion(c, "GetStats");
    prueba::hasta([&] { return f.pedidos().size() == 1; });

    // Events 9 s apart keep it waiting well past 10 s.
    for (int i = 1; i <= 3; ++i) {
        reloj->avanzar(9s);
        f.sesion()->evento("Tic");
        // Each event has to reach the client before the clock moves again. Otherwise two steps of
        // 9 s could fall within one limit and end the request early.
        prueba::hasta([&] { return c.eventos().size() == static_cast<std::size_t>(i); });
    }
    // Pings, pongs and binary frames are not messages: the 10 s run on.
    reloj->avanzar(9s);
    f.sesion()->ping();
    f.sesion()->pong();
    f.sesion()->enviar_binario("\x01\x02");
    // The client's pong shows that the ping was handled. Emptying the event queue afterwards gives
    // the binary frame its turn as well.
    prueba::hasta([&] { return f.sesion()->pongs_recibidos() == 1; });
    prueba::vaciar_eventos();
    // 9 s and 1 s make 10 s since the last event. The request ends here only if none of the three
    // frames renewed the wait.
    reloj->avanzar(1s);
    auto r = prueba::correr(std::move(tarea));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (ErrorObs{TipoErrorObs::Tiempo, std::string(textos::DEJO_DE_CONTESTAR)}));
}

// After a timeout the answer may still arrive, while a later request of the same type is waiting.
// The id has to tell the two apart.
TEST(ClienteObs, UnaRespuestaTardiaNoConfundeALaSiguiente) {
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    ObsFalso f;
    std::vector<prueba::Pedido> retenidos;
    // Keeps each request without answering it, so the test can reply later and in the order it
    // chooses.
    f.al_pedir("GetStats", [&](auto&, const prueba::Pedido& p) {
        retenidos.push_back(p);
        return Respuesta::nada();
    });
    auto c = conectado(f, reloj);
    auto primera = proto::peticion(c, "GetStats");
    prueba::hasta([&] { return retenidos.size() == 1; });
    reloj->avanzar(10s);
    // The first request ends by its limit, but its id stays with the held copy.
    ASSERT_FALSE(prueba::correr(std::move(primera)));

    auto segunda = proto::peticion(c, "GetStats");
    prueba::hasta([&] { return retenidos.size() == 2; });
    // The old answer goes out first and is a valid success for the same type. Only its id keeps it
    // from being taken as the result of the second request.
    f.sesion()->responder(retenidos[0], Respuesta::ok("vieja"));
    f.sesion()->responder(retenidos[1], Respuesta::ok("nueva"));
    auto r = prueba::correr(std::move(segunda));
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, json("nueva"));
}

// A limit of 0 gives a timeout straight away, even though an event has already been sent.
TEST(ClienteObs, RecibirConLimiteCeroFallaEnSeguida) {
    ObsFalso f;
    auto c = conectado(f);
    f.sesion()->evento("YaEnCola");
    prueba::hasta([&] { return f.sesion() != nullptr; });
    auto r = prueba::correr(obs::cliente::recibir(c, 0ms));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().mensaje, textos::DEJO_DE_CONTESTAR);
}

// ---- how a connection ends ------------------------------------------------

TEST(ClienteObs, FinalesDeLaConexionDuranteUnaPeticion) {
    // Each case ends the connection from inside the handler, so the client is waiting for an
    // answer when it happens.
    struct Caso {
        const char* nombre;
        std::function<void(prueba::SesionFalsa&)> hacer;
        ErrorObs esperado;
    };
    // With a status the text carries its code, and a cut without a close frame gives the text
    // without any code.
    const std::vector<Caso> casos = {
        {"cierre con codigo", [](auto& s) { s.cerrar(4011, "Shutting down"); },
         {TipoErrorObs::Conexion, "OBS cerró la conexión (código 4011)"}},
        {"corte sin cierre", [](auto& s) { s.cortar(); }, {TipoErrorObs::Conexion, "OBS cerró la conexión"}},
        // Qt's client reports a close frame without a status as status 1000.
        {"cierre sin codigo", [](auto& s) { s.cerrar(std::nullopt); },
         {TipoErrorObs::Conexion, "OBS cerró la conexión (código 1000)"}},
    };
    for (const auto& caso : casos) {
        ObsFalso f;
        f.al_pedir("GetStats", [&](prueba::SesionFalsa& s, auto&) {
            // The session ends first, and nada then leaves the request unanswered, so the end of
            // the connection is the only thing that can finish it.
            caso.hacer(s);
            return Respuesta::nada();
        });
        auto c = conectado(f);
        auto r = prueba::correr(proto::peticion(c, "GetStats"));
        ASSERT_FALSE(r) << caso.nombre;
        EXPECT_EQ(r.error(), caso.esperado) << caso.nombre;
        // The end stays: the next request fails the same way instead of
        // waiting (a wait would end as a timeout, not as the connection's end).
        auto otra = prueba::correr(proto::peticion(c, "GetStats"), 60s);
        ASSERT_FALSE(otra) << caso.nombre;
        EXPECT_EQ(otra.error().tipo, TipoErrorObs::Conexion) << caso.nombre;
    }
}

// A broken message ends the request that was waiting, but not the connection: the next request on
// the same client gets its answer.
TEST(ClienteObs, JsonMalFormadoNoRompeLaConexion) {
    ObsFalso f;
    int veces = 0;
    f.al_pedir("GetVersion", [&](prueba::SesionFalsa& s, auto&) {
        // Only the first call sends the cut-off text, and the second answers properly.
        if (++veces == 1) {
            s.enviar_texto("{\"op\":7,");
            return Respuesta::nada();
        }
        return Respuesta::ok("bien");
    });
    auto c = conectado(f);
    auto r = prueba::correr(proto::peticion(c, "GetVersion"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrorObs::Protocolo);
    EXPECT_TRUE(r.error().mensaje.starts_with("OBS mandó algo que no es JSON válido: ")) << r.error().mensaje;
    EXPECT_EQ(*prueba::correr(proto::peticion(c, "GetVersion")), json("bien"));
}

TEST(ClienteObs, AnidamientoDesmedidoSeRechazaSinCaerse) {
    ObsFalso f;
    f.al_pedir("GetVersion", [](prueba::SesionFalsa& s, auto&) {
        // The brackets match, so this is valid JSON 100000 levels deep, and the refusal has to
        // come from its depth and not from its syntax. Handling it with one nested call per level
        // could use up the stack.
        s.enviar_texto(QByteArray(100000, '[') + QByteArray(100000, ']'));
        return Respuesta::ok(1);
    });
    auto c = conectado(f);
    auto r = prueba::correr(proto::peticion(c, "GetVersion"));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrorObs::Protocolo);
}

// Closing on purpose sends a close frame, while merely dropping the client ends the connection
// without one. The fake tells them apart by the close frames it received.
TEST(ClienteObs, CerrarMandaUnCierreYSoltarNo) {
    ObsFalso f;
    {
        auto c = conectado(f);
        // The client is moved in, so it is used up here and cannot send anything afterwards.
        obs::cliente::cerrar(std::move(c));
    }
    prueba::hasta([&] { return !f.sesion()->cierres_recibidos().empty(); });
    {
        auto c = conectado(f);  // discarded at the end of this scope
    }
    // Waits for the session to end before looking at the frames. Checking earlier would pass even
    // if a close frame were still on its way.
    prueba::hasta([&] { return !f.sesion()->abierta(); });
    EXPECT_TRUE(f.sesion()->cierres_recibidos().empty());
}

TEST(ClienteObs, EnviarSobreUnaConexionCerrada) {
    ObsFalso f;
    auto c = conectado(f);
    f.sesion()->cortar();
    // The cut reaches the client only once its events have been handled, so the test keeps asking
    // the stream until something comes out. Sending before that could still find the connection
    // open.
    prueba::hasta([&] { return c.flujo().sacar().has_value(); });
    // enviar gives its result directly, with no task to run, so a failed send is known at once and
    // not through a timeout.
    auto r = obs::cliente::enviar(c, proto::request("x", "GetVersion", std::nullopt));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().tipo, TipoErrorObs::Conexion);
    EXPECT_TRUE(r.error().mensaje.starts_with("No se pudo enviar a OBS: "));
}

// ---- batches ----------------------------------------------------------------

TEST(ClienteObs, LoteDevuelveCadaResultadoEnOrden) {
    // One batch mixes a success, a refusal, a request left without an answer and a success with an
    // event in between. Each result has to stay at the place of its request.
    ObsFalso f;
    f.responder("GetSceneList", {{"scenes", json::array()}});
    f.rechazar("GetInputMute", 600, "No source");
    f.al_pedir("GetStats", [](prueba::SesionFalsa& s, auto&) {
        s.evento("EnMedio");
        return Respuesta::ok({{"activeFps", 60}});
    });
    // Left without an answer inside the batch. Its place gets a Protocolo error, and the result of
    // GetStats must not move up into it.
    f.al_pedir("GetRecordDirectory", [](auto&, auto&) { return Respuesta::nada(); });
    auto c = conectado(f);
    auto r = prueba::correr(proto::lote(c, {{"GetSceneList", std::nullopt},
                                            {"GetInputMute", json{{"inputName", "Mic"}}},
                                            {"GetRecordDirectory", std::nullopt},
                                            {"GetStats", std::nullopt}}));
    ASSERT_TRUE(r) << r.error().mensaje;
    // A fatal check, because the positions 0 to 3 are read right after it.
    ASSERT_EQ(r->size(), 4u);
    EXPECT_EQ(*(*r)[0], (json{{"scenes", json::array()}}));
    EXPECT_EQ((*r)[1].error(), (ErrorObs{TipoErrorObs::Rechazada, "OBS rechazó la petición (código 600): No source"}));
    EXPECT_EQ((*r)[2].error().tipo, TipoErrorObs::Protocolo);
    EXPECT_EQ(*(*r)[3], (json{{"activeFps", 60}}));
    // The event sent during the batch goes into the ring, as it does during a single request.
    EXPECT_EQ(c.eventos().size(), 1u);
    ASSERT_EQ(f.lotes().size(), 1u);
    // The batch went out as one message with one id. The fake still lists its four requests one by
    // one, in the order they were given.
    EXPECT_EQ(f.lotes()[0].at("d").at("requestId"), "david-1");
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"GetSceneList", "GetInputMute", "GetRecordDirectory", "GetStats"}));
    EXPECT_EQ(f.pedidos().at(1).datos, (json{{"inputName", "Mic"}}));

    // A batch takes one id of the connection's count, like a request.
    f.responder("GetVersion", json::object());
    ASSERT_TRUE(prueba::correr(proto::peticion(c, "GetVersion")));
    EXPECT_EQ(f.pedidos().back().id, "david-2");
}

// With nothing to ask, the batch succeeds with an empty list and sends no message, so there is no
// answer to wait for.
TEST(ClienteObs, LoteVacioNoMandaNada) {
    ObsFalso f;
    auto c = conectado(f);
    auto r = prueba::correr(proto::lote(c, {}));
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->empty());
    EXPECT_EQ(f.recibidos().size(), 1u);  // the Identify only
}

}  // namespace

// ---- waiting for an event ---------------------------------------------------

TEST(ClienteObs, EsperarEventoDesdeUnaMarcaConSuLimite) {
    // The wait is tried in three situations: the event is already in the ring, it comes later
    // among others, and it does not come before the limit.
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    ObsFalso f;
    f.responder("GetStats", json::object());
    auto c = conectado(f, reloj);
    // The empty default means an event without a state simply does not match, instead of throwing.
    auto arrancada = [](const json& d) { return d.value("outputState", "") == "OBS_WEBSOCKET_OUTPUT_STARTED"; };
    auto con_estado = [](const char* estado) { return json{{"outputActive", true}, {"outputState", estado}}; };

    // An event from before the mark never answers; one after it that came
    // while a request waited answers at once.
    f.sesion()->evento("StreamStateChanged", con_estado("OBS_WEBSOCKET_OUTPUT_STARTED"));
    // The event was sent before this answer, so once the request is done the event is in the ring.
    // The request serves only to bring it in.
    ASSERT_TRUE(prueba::correr(proto::peticion(c, "GetStats")));
    // The mark is the number of events kept so far, here 1. A wait from it looks only at what
    // comes after, so an old start is not mistaken for a new one.
    const auto marca = c.eventos_guardados();
    EXPECT_EQ(marca, 1u);
    f.sesion()->evento("StreamStateChanged", con_estado("OBS_WEBSOCKET_OUTPUT_STARTED"));
    ASSERT_TRUE(prueba::correr(proto::peticion(c, "GetStats")));
    EXPECT_TRUE(prueba::correr(proto::esperar_evento(c, marca, "StreamStateChanged", arrancada, 10s)));

    // Other events and other states go into the ring and the wait goes on.
    const auto marca2 = c.eventos_guardados();
    // The outer optional says whether the wait has ended, and the inner one whether it found an
    // event. A single one could not tell "still waiting" from "ended with nothing".
    std::optional<std::optional<json>> llegado;
    // recoger runs the wait without blocking the test and puts its result in llegado when it ends.
    auto espera = prueba::detalle::recoger(proto::esperar_evento(c, marca2, "StreamStateChanged", arrancada, 10s),
                                           &llegado);
    // The first event has the right state but the wrong type, and the second the right type but a
    // state that does not match yet. Neither may end the wait.
    f.sesion()->evento("RecordStateChanged", con_estado("OBS_WEBSOCKET_OUTPUT_STARTED"));
    f.sesion()->evento("StreamStateChanged", con_estado("OBS_WEBSOCKET_OUTPUT_STARTING"));
    // Waiting until both are kept makes the next check mean something: they have been seen and
    // passed over, not just delayed.
    prueba::hasta([&] { return c.eventos_guardados() == marca2 + 2; });
    EXPECT_FALSE(llegado);
    f.sesion()->evento("StreamStateChanged", con_estado("OBS_WEBSOCKET_OUTPUT_STARTED"));
    prueba::hasta([&] { return llegado.has_value(); });
    ASSERT_TRUE(*llegado);
    // The result is the event's own data, without the message around it.
    EXPECT_EQ((**llegado)["outputState"], "OBS_WEBSOCKET_OUTPUT_STARTED");

    // Nothing comes: the wait ends at its limit on the connection's clock.
    std::optional<std::optional<json>> nada;
    auto sin = prueba::detalle::recoger(
        proto::esperar_evento(c, c.eventos_guardados(), "StreamStateChanged", arrancada, 10s), &nada);
    // As with the opening, 9999 ms must not end the wait and 1 ms more must. The limit runs on the
    // client's clock, so no real time passes.
    reloj->avanzar(9999ms);
    prueba::vaciar_eventos();
    EXPECT_FALSE(nada);
    reloj->avanzar(1ms);
    prueba::hasta([&] { return nada.has_value(); });
    // The wait has ended and the inner optional is empty: reaching the limit gives no event, not
    // an error.
    EXPECT_FALSE(*nada);
}

}  // namespace unidad_obs_cliente_test
