// The OBS link's commands on the shared connection of EstadoObs, against the
// fake OBS: connecting (and why it fails), state, disconnecting, the reads,
// and the lock that keeps commands from interleaving.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "fakes/obs_falso.hpp"
#include "lib/redactor.hpp"
#include "obs/comandos.hpp"
#include "obs/estado.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/puerto_muerto.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_comandos_test {

namespace {

using nlohmann::json;
using obs::AjustesServidorObs;
using obs::UltimaConexion;
using prueba::ObsFalso;
using prueba::Respuesta;
namespace cmd = obs::comandos;
using namespace std::chrono_literals;

// Commands that need a connection fail with this bare JSON string, while obs_conectar fails with
// an object of "tipo" and "mensaje"; the tests compare both forms whole, so a change of wording or
// of shape shows up here.
const std::string NO_CONECTADO = "david no está conectado a OBS todavía";
const std::string MODO_SEGURO =
    "OBS está abierto pero su servidor WebSocket no contesta. Si al abrirlo te preguntó por el «modo seguro», ciérralo y "
    "ábrelo eligiendo «modo normal»: en modo seguro el WebSocket va apagado. Si no, actívalo en Herramientas → "
    "Configuración del servidor WebSocket.";

// One test's world: a registry of states with a single EstadoObs in it, which the test also holds
// through the same shared pointer. Commands reach it through the registry, and the test looks at
// its locks and last connection directly.
struct Entorno {
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> obs = std::make_shared<obs::EstadoObs>();
    int listas_de_procesos = 0;
    std::vector<std::string> procesos;

    Entorno() {
        prueba::asegurar_aplicacion();
        estados.poner(obs);
        // The real process list is replaced, so results don't depend on what runs on the machine,
        // and each reading is counted. The lambda keeps `this`, so an Entorno must stay where it
        // was built while its EstadoObs can still call it.
        obs->lista_procesos = [this] {
            ++listas_de_procesos;
            return procesos;
        };
    }

    // Runs a command from start to finish and hands back its answer or error. Tests that need a
    // command left halfway call its function directly instead and pass the task to prueba::correr
    // later.
    lib::Respuesta llamar(lib::CuerpoAsincrono cuerpo, json args = json::object()) {
        return prueba::correr(cuerpo(lib::Llamada{"", std::move(args), &estados}));
    }
    // Reads the last good address under its own lock and returns a copy. The state goes in as a
    // parameter, not as a capture, because a coroutine keeps its parameters in its frame while
    // captures stay in the lambda object.
    std::optional<UltimaConexion> ultima() {
        return prueba::correr([](std::shared_ptr<obs::EstadoObs> e) -> QCoro::Task<std::optional<UltimaConexion>> {
            auto u = co_await e->ultima_conexion->tomar();
            co_return *u;
        }(obs));
    }
    // True when neither the connection nor the last address is locked. Tests ask this after
    // commands have ended, failed ones included: a lock left taken would make the next command
    // wait for ever.
    bool libre() const { return !obs->conexion->cerrojo().tomado() && !obs->ultima_conexion->cerrojo().tomado(); }
};

// Points APPDATA at a folder holding OBS's settings file, for one test.
class AjustesDeObs {
public:
    // The file sits at the path below APPDATA where the settings are looked for, and it is written
    // before the variable changes. The variable belongs to the whole process, so the object has to
    // live as long as the commands that read it.
    explicit AjustesDeObs(const json& config) {
        const QString carpeta = dir_.path() + "/obs-studio/plugin_config/obs-websocket";
        QDir().mkpath(carpeta);
        QFile f(carpeta + "/config.json");
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(config.dump()));
        // Copied into a string because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (const char* antes = std::getenv("APPDATA")) antes_ = antes;
        setenv("APPDATA", dir_.path().toLocal8Bit().constData(), 1);
    }
    // Puts back what was there, telling a variable that was unset from one that was empty. This
    // body runs before dir_ is destroyed, so APPDATA stops naming the folder before the folder is
    // deleted.
    ~AjustesDeObs() {
        if (antes_) {
            setenv("APPDATA", antes_->c_str(), 1);
        } else {
            unsetenv("APPDATA");
        }
    }

private:
    QTemporaryDir dir_;
    // Empty when APPDATA did not exist before the test.
    std::optional<std::string> antes_;
};

// Held shut for the whole test binary: nothing else on the machine answers there.
std::string puerto_cerrado(const char* host = "127.0.0.1") {
    // Built on the first call and kept, so every call speaks of the same closed port and only the
    // host asked for changes.
    static const prueba::PuertoMuerto muerto;
    return muerto.url(host);
}

// Pins the public face of the module: which commands exist and in what order, that each is
// asynchronous and has a body, which states it asks for and how its arguments are read. A new
// command has to be added to the list below.
TEST(ComandosObs, TablaDeComandos) {
    lib::Tabla t;
    lib::Estados e;
    cmd::registrar(t, e);
    std::vector<std::string> nombres;
    for (const auto& c : t.filas()) {
        nombres.push_back(c.nombre);
        EXPECT_EQ(c.clase, lib::Clase::Asincrona) << c.nombre;
        EXPECT_NE(c.asincrono, nullptr) << c.nombre;
        // obs_vivo is the one command that also needs EstadoVivo; the others work with the OBS
        // state alone.
        const std::vector<std::string> estados =
            c.nombre == "obs_vivo" ? std::vector<std::string>{"EstadoObs", "EstadoVivo"} : std::vector<std::string>{"EstadoObs"};
        EXPECT_EQ(c.estados, estados) << c.nombre;
    }
    EXPECT_EQ(nombres, (std::vector<std::string>{"obs_chequeo_previo", "obs_conectar", "obs_desconectar", "obs_diagnosticar",
                                                 "obs_enlace", "obs_estado", "obs_listar_escenas", "obs_listar_fuentes", "obs_salud", "obs_version",
                                                 "obs_vivo"}));
    const auto* conectar = t.buscar("obs_conectar");
    // An assertion that stops the test, because the next lines index into the vector and would
    // read past its end if an argument were missing.
    ASSERT_EQ(conectar->argumentos.size(), 2u);
    EXPECT_EQ(conectar->argumentos[0].clave, "url");
    // Both arguments may be left out, and other tests do call obs_conectar with neither; the scene
    // of obs_listar_fuentes is read as required text.
    EXPECT_EQ(conectar->argumentos[0].lector, lib::Lector::TextoOpcional);
    EXPECT_EQ(conectar->argumentos[1].clave, "contrasena");
    EXPECT_EQ(conectar->argumentos[1].lector, lib::Lector::TextoOpcional);
    const auto* fuentes = t.buscar("obs_listar_fuentes");
    ASSERT_EQ(fuentes->argumentos.size(), 1u);
    EXPECT_EQ(fuentes->argumentos[0].clave, "escena");
    EXPECT_EQ(fuentes->argumentos[0].lector, lib::Lector::Texto);
}

TEST(ComandosObs, SinConexion) {
    Entorno e;
    // All five have the same signature, so one loop covers them. obs_listar_fuentes is tried apart
    // because it needs its scene.
    for (auto cuerpo : {&cmd::obs_version, &cmd::obs_listar_escenas, &cmd::obs_salud, &cmd::obs_diagnosticar, &cmd::obs_chequeo_previo}) {
        auto r = e.llamar(cuerpo);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), json(NO_CONECTADO));
    }
    auto f = e.llamar(&cmd::obs_listar_fuentes, {{"escena", "A"}});
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error(), json(NO_CONECTADO));

    // Asking for the state is not an error without a connection: it answers with conectado false,
    // blank versions and the default address.
    EXPECT_EQ(*e.llamar(&cmd::obs_estado),
              (json{{"conectado", false}, {"versionObs", ""}, {"programa", ""}, {"url", "ws://127.0.0.1:4455"}}));
    // Disconnecting with nothing connected succeeds with null, and so does doing it again, so the
    // front end need not check first.
    EXPECT_EQ(*e.llamar(&cmd::obs_desconectar), json(nullptr));
    EXPECT_EQ(*e.llamar(&cmd::obs_desconectar), json(nullptr));
    EXPECT_TRUE(e.libre());
}

TEST(ComandosObs, DestinoDeLaConexion) {
    // Port 4456 differs from the default 4455, so the resulting address shows which source won.
    const AjustesServidorObs de_obs{4456, "k"};
    struct Caso {
        const char* nombre;
        std::optional<std::string> url, clave;
        std::optional<AjustesServidorObs> ajustes;
        cmd::Destino esperado;
        // Whether the settings must be consulted at all, which is checked apart from the result.
        bool lee_ajustes;
    };
    const std::vector<Caso> casos = {
        {"sin nada: los ajustes de OBS", {}, {}, de_obs, {"ws://127.0.0.1:4456", "k"}, true},
        {"la direccion por defecto escrita", "ws://127.0.0.1:4455", {}, de_obs, {"ws://127.0.0.1:4456", "k"}, true},
        {"clave vacia es ninguna", {}, "", de_obs, {"ws://127.0.0.1:4456", "k"}, true},
        {"ajustes sin clave", {}, {}, AjustesServidorObs{4460, std::nullopt}, {"ws://127.0.0.1:4460", std::nullopt}, true},
        {"servidor apagado en OBS", {}, {}, std::nullopt, {"ws://127.0.0.1:4455", std::nullopt}, true},
        {"con clave no se leen", {}, "mia", de_obs, {"ws://127.0.0.1:4455", "mia"}, false},
        {"otra direccion no se leen", "ws://127.0.0.1:5000", {}, de_obs, {"ws://127.0.0.1:5000", std::nullopt}, false},
        {"localhost es otra direccion", "ws://localhost:4455", {}, de_obs, {"ws://localhost:4455", std::nullopt}, false},
    };
    for (const auto& c : casos) {
        int lecturas = 0;
        // The settings come through a callback, so the test can count the readings. With the
        // password "mia" the settings offer 4456 and "k", yet the result must be port 4455 with
        // "mia" and zero readings; with no password and no address it is 4456 with "k" and one
        // reading.
        auto d = cmd::destino_de_conexion(c.url, c.clave, [&] {
            ++lecturas;
            return c.ajustes;
        });
        EXPECT_EQ(d, c.esperado) << c.nombre;
        EXPECT_EQ(lecturas, c.lee_ajustes ? 1 : 0) << c.nombre;
    }
}

TEST(ComandosObs, ConectarConLosAjustesDeObsYLeerElEstado) {
    // The fake demands a password and obs_conectar is called below with no arguments, so
    // connecting at all proves that both port and password came from the settings file.
    ObsFalso f({.contrasena = "secreta"});
    f.responder("GetVersion", {{"obsVersion", "29.0.2"}, {"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", 1}});
    AjustesDeObs ajustes({{"server_enabled", true}, {"server_port", f.puerto()}, {"auth_required", true}, {"server_password", "secreta"}});
    Entorno e;
    auto r = e.llamar(&cmd::obs_conectar);
    ASSERT_TRUE(r) << r.error();
    // The names cross over: versionObs carries the WebSocket server's version, 5.1.0, and programa
    // carries OBS's own, 29.0.2.
    EXPECT_EQ(*r, (json{{"conectado", true}, {"versionObs", "5.1.0"}, {"programa", "29.0.2"}, {"url", f.url()}}));
    // The password found in the settings is remembered along with the address, although the user
    // never typed it.
    EXPECT_EQ(e.ultima(), (UltimaConexion{f.url(), "secreta"}));

    // The state does not ask OBS and names the default address.
    const auto pedidos = f.pedidos().size();
    EXPECT_EQ(*e.llamar(&cmd::obs_estado), (json{{"conectado", true}, {"versionObs", "5.1.0"}, {"programa", ""}, {"url", "ws://127.0.0.1:4455"}}));
    // An equal count of requests before and after shows that obs_estado answered from memory.
    EXPECT_EQ(f.pedidos().size(), pedidos);

    // obs_version answers GetVersion's data unchanged.
    EXPECT_EQ(*e.llamar(&cmd::obs_version), (json{{"obsVersion", "29.0.2"}, {"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", 1}}));
    EXPECT_TRUE(e.libre());
}

// The reply repeats the address it connected to, and the page shows it: a
// password typed into the address stays hidden there.
TEST(ComandosObs, LaDireccionDeLaRespuestaNoLlevaLaContrasena) {
    ObsFalso f;
    f.responder("GetVersion", {{"obsVersion", "29.0.2"}, {"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", 1}});
    std::string url = f.url();
    url.insert(url.find("://") + 3, "ana:Murcielago5511@");
    Entorno e;
    auto r = e.llamar(&cmd::obs_conectar, {{"url", url}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at("url"), lib::direccion_para_mostrar(url));
    // Searches the whole reply, not just the url field, so the password can't slip out through
    // another one.
    EXPECT_EQ(r->dump().find("Murcielago5511"), std::string::npos) << r->dump();
    EXPECT_TRUE(e.libre());
}

// OBS refusing GetVersion is not a failed connection: the session is already open, so the command
// succeeds with programa blank and the address is still remembered.
TEST(ComandosObs, GetVersionRechazadoConectaIgual) {
    ObsFalso f;
    f.rechazar("GetVersion", 500, "no");
    Entorno e;
    auto r = e.llamar(&cmd::obs_conectar, {{"url", f.url()}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at("programa"), "");
    EXPECT_EQ(r->at("conectado"), true);
    EXPECT_EQ(e.ultima(), (UltimaConexion{f.url(), std::nullopt}));
}

// Each way of failing to connect, with its kind, its message and how often the process list is
// read. Every case must also leave nothing behind: no last address, no connection, no lock.
TEST(ComandosObs, FallosAlConectar) {
    ObsFalso con_clave({.contrasena = "k"});
    // A server has to open with Hello, which is op 0 in the obs-websocket protocol. This one opens
    // with op 3, so the failure is of kind "otro" and not about the password or the port.
    ObsFalso raro({.hello_crudo = QByteArray(R"({"op":3,"d":{}})")});
    struct Caso {
        const char* nombre;
        std::string url;
        std::optional<std::string> clave;
        std::vector<std::string> procesos;
        json esperado;
        int listas;
    };
    const std::string cerrado = puerto_cerrado();
    const std::string no_escucha = std::string(obs::textos::NO_ESCUCHA);
    const std::vector<Caso> casos = {
        {"clave equivocada", con_clave.url(), "otra", {}, {{"tipo", "clave"}, {"mensaje", obs::textos::clave_no_coincide("OBS cerró la conexión (código 4009)")}}, 0},
        {"falta la clave", con_clave.url(), std::nullopt, {}, {{"tipo", "clave"}, {"mensaje", obs::textos::SIN_CLAVE}}, 0},
        {"protocolo es otro", raro.url(), std::nullopt, {}, {{"tipo", "otro"}, {"mensaje", obs::textos::NO_FUE_HELLO}}, 0},
        {"puerto cerrado sin OBS", cerrado, std::nullopt, {"bash", "obs-ffmpeg-mux"}, {{"tipo", "no_escucha"}, {"mensaje", no_escucha}}, 1},
        // An OBS process, but no address of the streamer's own OBS answers:
        // nothing says that OBS is theirs.
        {"puerto cerrado con un OBS abierto", cerrado, std::nullopt, {"bash", "obs"}, {{"tipo", "no_escucha"}, {"mensaje", no_escucha}}, 1},
        {"obs64.exe tambien cuenta", cerrado, std::nullopt, {"OBS64.exe"}, {{"tipo", "no_escucha"}, {"mensaje", no_escucha}}, 1},
        {"sin 127.0.0.1 no se miran procesos", puerto_cerrado("localhost"), std::nullopt, {"obs"}, {{"tipo", "no_escucha"}, {"mensaje", no_escucha}}, 0},
    };
    // No settings file with a server in it: only what each case sets up.
    const AjustesDeObs sin_servidor(json{{"server_enabled", false}});
    for (const auto& c : casos) {
        // A fresh state for each case, so the count of readings and the last address start from
        // nothing.
        Entorno e;
        e.procesos = c.procesos;
        json args = {{"url", c.url}};
        // With no password the key is left out altogether, which is how "falta la clave" differs
        // from a wrong password.
        if (c.clave) args["contrasena"] = *c.clave;
        auto r = e.llamar(&cmd::obs_conectar, args);
        ASSERT_FALSE(r) << c.nombre;
        EXPECT_EQ(r.error(), c.esperado) << c.nombre;
        EXPECT_EQ(e.listas_de_procesos, c.listas) << c.nombre;
        EXPECT_FALSE(e.ultima()) << c.nombre;
        EXPECT_EQ(e.llamar(&cmd::obs_estado)->at("conectado"), false) << c.nombre;
        EXPECT_TRUE(e.libre()) << c.nombre;
    }
}

// With an OBS running and nothing answering: on the port OBS's settings file
// names, its server is off (safe mode); where one of the streamer's own OBS's
// addresses answers, the address typed is wrong, told with where it is;
// knowing neither, nothing is claimed.
TEST(ComandosObs, ObsAbiertoSinRespuestaSoloConLoQueSeSabeDeSuObs) {
    const AjustesServidorObs en_4460{4460, std::nullopt};
    // The closing slash does not get in the way: port 4460 is still recognised as the one in the
    // settings.
    EXPECT_EQ(cmd::mensaje_obs_abierto_sin_respuesta("ws://127.0.0.1:4460/", en_4460, std::nullopt), MODO_SEGURO);
    EXPECT_EQ(cmd::mensaje_obs_abierto_sin_respuesta("ws://127.0.0.1:4455", AjustesServidorObs{4455, std::nullopt},
                                                     std::nullopt),
              MODO_SEGURO);
    // The typed port 4456 is not the 4460 of the settings and another address does answer, so the
    // message names both: the one that failed and the one to try.
    EXPECT_EQ(cmd::mensaje_obs_abierto_sin_respuesta("ws://127.0.0.1:4456", en_4460, "ws://127.0.0.1:4460"),
              "OBS está abierto, pero en ws://127.0.0.1:4456 no contesta nadie: esa dirección no es la de su servidor "
              "WebSocket. OBS contesta en ws://127.0.0.1:4460: prueba con esa dirección.");
    // A typed address with a password: said with the password hidden.
    EXPECT_EQ(cmd::mensaje_obs_abierto_sin_respuesta("ws://ana:Murcielago5511@127.0.0.1:1", en_4460,
                                                     "ws://127.0.0.1:4460"),
              "OBS está abierto, pero en ws://ana:[oculto]@127.0.0.1:1 no contesta nadie: esa dirección no es la de su "
              "servidor WebSocket. OBS contesta en ws://127.0.0.1:4460: prueba con esa dirección.");
    // Typed port 4455 with no settings, or with settings that name 4460, and no address known to
    // answer: the result is empty, and the caller is left with its plain message.
    for (const auto& ajustes : {std::optional<AjustesServidorObs>{}, std::optional<AjustesServidorObs>{en_4460}})
        EXPECT_EQ(cmd::mensaje_obs_abierto_sin_respuesta("ws://127.0.0.1:4455", ajustes, std::nullopt), std::nullopt);
    // An address without a port, or with a broken one, is never OBS's.
    for (const char* url : {"ws://127.0.0.1", "ws://127.0.0.1:44x55", "ws://127.0.0.1:99999"})
        EXPECT_NE(cmd::mensaje_obs_abierto_sin_respuesta(url, std::nullopt, "ws://127.0.0.1:4460"), MODO_SEGURO) << url;

    // What is known of its addresses: the last that worked, the kept one and
    // its settings' port, each once, on this PC only, never the one that failed.
    using obs::comandos::Destino;
    // The last connection and the kept one are the same address and password, so they give one
    // entry; the settings add 4460 without a password. The order of the sources is kept.
    EXPECT_EQ(cmd::direcciones_de_su_obs("ws://127.0.0.1:4455", UltimaConexion{"ws://127.0.0.1:4470", "k"},
                                         Destino{"ws://127.0.0.1:4470", "k"}, en_4460),
              (std::vector<Destino>{{"ws://127.0.0.1:4470", "k"}, {"ws://127.0.0.1:4460", std::nullopt}}));
    EXPECT_EQ(cmd::direcciones_de_su_obs("ws://127.0.0.1:4455", UltimaConexion{"ws://127.0.0.1:4455", std::nullopt},
                                         Destino{"ws://192.168.1.5:4455", std::nullopt}, AjustesServidorObs{4455, {}}),
              std::vector<Destino>{});
}

// The issue's hour: OBS closed while another program named obs runs. Only
// while the streamer's OBS answers at the address that worked is a wrong
// address called one.
TEST(ComandosObs, OtraDireccionSoloSiSuObsContestaEnLaQueFunciono) {
    const std::string cerrado = puerto_cerrado();
    const std::string no_escucha = std::string(obs::textos::NO_ESCUCHA);
    // A second closed port, different from `cerrado`. If the settings named the very port typed
    // below, the answer would be the safe-mode message and not the one under test.
    const prueba::PuertoMuerto muerto_ajustes;
    const AjustesDeObs ajustes(json{{"server_enabled", true}, {"server_port", muerto_ajustes.puerto()}});
    Entorno e;
    // A process that counts as OBS has to be there, since without one the message about an open
    // OBS is not considered.
    e.procesos = {"obs"};
    // Held in an optional so that the test can shut this OBS down halfway with reset().
    std::optional<ObsFalso> suyo(std::in_place);
    suyo->responder("GetVersion", {{"obsVersion", "29.0.2"}});
    // This success is what records the address that is tried later, when the wrong one gets no
    // answer.
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", suyo->url()}}));
    // Copied now, because the address is still needed after the fake is gone.
    const std::string url_suya = suyo->url();
    auto r = e.llamar(&cmd::obs_conectar, {{"url", cerrado}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().at("mensaje"), "OBS está abierto, pero en " + cerrado + " no contesta nadie: esa dirección no es "
                                       "la de su servidor WebSocket. OBS contesta en " + url_suya +
                                       ": prueba con esa dirección.");
    // Its OBS closed: the other obs process says nothing about it.
    suyo.reset();
    // Both the wrong address and the one that used to work must now give the plain failure. The
    // process list still shows obs, but neither the last address nor the settings' port answers.
    for (const std::string& url : {cerrado, url_suya}) {
        auto otra = e.llamar(&cmd::obs_conectar, {{"url", url}});
        ASSERT_FALSE(otra) << url;
        EXPECT_EQ(otra.error(), (json{{"tipo", "no_escucha"}, {"mensaje", no_escucha}})) << url;
    }
    EXPECT_TRUE(e.libre());
}

TEST(ComandosObs, ConectarSinRespuestaEsTiempo) {
    // It accepts the connection and then says nothing, so only the time limit can end the attempt.
    ObsFalso mudo({.apertura = ObsFalso::Opciones::Apertura::Silencio});
    Entorno e;
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    // The fake clock must be in place before the command starts, because the limit is set on
    // whichever clock the state holds by then.
    e.obs->reloj = reloj;
    auto tarea = cmd::obs_conectar(lib::Llamada{"obs_conectar", {{"url", mudo.url()}}, &e.estados});
    // Waits until the command has set its alarm. Moving the clock earlier would have the 4 seconds
    // counted from the later time, and the alarm would never go off.
    prueba::hasta([&] { return reloj->alarmas_pendientes() == 1; });
    // Exactly the limit named in the message, so the test takes no real seconds.
    reloj->avanzar(4s);
    auto r = prueba::correr(std::move(tarea));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), (json{{"tipo", "tiempo"}, {"mensaje", "OBS no respondió en 4s (" + mudo.url() + ")"}}));
}

// The new connection replaces the old one only once it works. After the failed attempt the last
// address keeps its password, and obs_version still gets its answer from the first OBS.
TEST(ComandosObs, UnFalloAlConectarNoTocaLaConexionGuardada) {
    ObsFalso f;
    f.responder("GetVersion", {{"obsVersion", "29"}});
    Entorno e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", f.url()}, {"contrasena", "clave-de-prueba-1"}}));
    auto r = e.llamar(&cmd::obs_conectar, {{"url", puerto_cerrado()}});
    ASSERT_FALSE(r);
    EXPECT_EQ(e.ultima(), (UltimaConexion{f.url(), "clave-de-prueba-1"}));
    EXPECT_EQ(*e.llamar(&cmd::obs_version), (json{{"obsVersion", "29"}}));
}

TEST(ComandosObs, LaContrasenaEnUsoNoLlegaANingunRegistro) {
    ObsFalso f;
    f.responder("GetVersion", {{"obsVersion", "29"}});
    Entorno e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", f.url()}, {"contrasena", "Gato Azul 77"}}));
    // Connecting is enough to have the password hidden from then on, spaces included; the test
    // never registers it itself.
    EXPECT_EQ(lib::redactar("OBS rechazó Gato Azul 77 de nuevo"), "OBS rechazó [oculto] de nuevo");
    // A password that turned out wrong is still the user's secret.
    ASSERT_FALSE(e.llamar(&cmd::obs_conectar, {{"url", puerto_cerrado()}, {"contrasena", "otra-clave-9"}}));
    EXPECT_EQ(lib::redactar("{\"dato\":\"otra-clave-9\"}"), "{\"dato\":\"[oculto]\"}");
    // However many passwords are tried after it, the one of the live
    // connection is not forgotten.
    for (int i = 0; i < 20; ++i) lib::recordar_secreto("probada-" + std::to_string(i));
    EXPECT_EQ(lib::redactar("OBS rechazó Gato Azul 77 de nuevo"), "OBS rechazó [oculto] de nuevo");
}

TEST(ComandosObs, ReconectarSustituyeSinCierreYDesconectarCierra) {
    ObsFalso a, b;
    // An empty reply to GetVersion is enough to connect.
    a.responder("GetVersion", json::object());
    b.responder("GetVersion", {{"de", "b"}});
    Entorno e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", a.url()}}));
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", b.url()}}));
    // The old socket goes down through the event loop, so the test waits for it instead of looking
    // at once.
    prueba::hasta([&] { return !a.sesion()->abierta(); });
    EXPECT_TRUE(a.sesion()->cierres_recibidos().empty()) << "the replaced connection is dropped, not closed";
    EXPECT_EQ(*e.llamar(&cmd::obs_version), (json{{"de", "b"}}));
    // Request numbers belong to each connection: the one sent to the first OBS does not move the
    // second one's count, which goes from david-1 to david-2.
    EXPECT_EQ(b.pedidos().back().id, "david-2") << "GetVersion of obs_conectar was david-1";

    EXPECT_EQ(*e.llamar(&cmd::obs_desconectar), json(nullptr));
    // Here a close frame must arrive, unlike with the replaced connection above.
    prueba::hasta([&] { return !b.sesion()->cierres_recibidos().empty(); });
    EXPECT_EQ(e.llamar(&cmd::obs_version).error(), json(NO_CONECTADO));
    EXPECT_EQ(e.ultima(), (UltimaConexion{b.url(), std::nullopt})) << "the last good address stays";
}

// The page's quiet retry may still be on its way when the streamer connects
// elsewhere or stops: what it opens late is closed, never put in place of the
// newer connection, nor kept after the disconnect.
TEST(ComandosObs, UnIntentoViejoQueConectaTardeNoPisaAlMasNuevo) {
    for (const bool desconectar : {false, true}) {
        SCOPED_TRACE(desconectar ? "then a disconnect" : "then a newer connect");
        ObsFalso viejo, nuevo;
        // Counts the GetVersion requests that reach the old OBS; only the first goes unanswered.
        int versiones = 0;
        // Its first answer (the one obs_conectar waits for) is held back.
        viejo.al_pedir("GetVersion", [&](auto&, const prueba::Pedido&) {
            return ++versiones == 1 ? Respuesta::nada() : Respuesta::ok({{"de", "viejo"}});
        });
        nuevo.responder("GetVersion", {{"de", "nuevo"}});
        Entorno e;
        // Started but not waited for: a QCoro task runs at once up to its first real wait, and
        // goes on whenever events are processed.
        auto tarde = cmd::obs_conectar(lib::Llamada{"obs_conectar", {{"url", viejo.url()}}, &e.estados});
        // Once the request has arrived, the old attempt is past its handshake and is waiting only
        // for the version, the latest point at which it can be overtaken.
        prueba::hasta([&] { return versiones == 1; });
        if (desconectar) {
            ASSERT_EQ(*e.llamar(&cmd::obs_desconectar), json(nullptr));
        } else {
            ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", nuevo.url()}}));
        }
        // The late answer is sent by hand, using the stored request so that it matches. It is a
        // good answer: the attempt must fail for being old, not because OBS refused.
        viejo.sesion()->responder(viejo.pedidos().back(), Respuesta::ok({{"de", "viejo"}}));
        EXPECT_FALSE(prueba::correr(std::move(tarde)));
        if (desconectar) {
            EXPECT_EQ(e.llamar(&cmd::obs_version).error(), json(NO_CONECTADO));
            // The overtaken attempt must not record its address either, or a later reconnection
            // would go back to it.
            EXPECT_EQ(e.ultima(), std::nullopt);
        } else {
            EXPECT_EQ(*e.llamar(&cmd::obs_version), (json{{"de", "nuevo"}}));
            EXPECT_EQ(e.ultima(), (UltimaConexion{nuevo.url(), std::nullopt}));
        }
        EXPECT_TRUE(e.libre());
        // Its socket has to be closed as well; otherwise OBS would keep a client that no one uses.
        prueba::hasta([&] { return !viejo.sesion()->abierta(); });
    }
}

// Every read command, with the answers the front end gets.
struct ObsCompleto {
    ObsFalso f;
    ObsCompleto() {
        f.responder("GetVersion", json::object());
        f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"},
                                     {"scenes", json::array({{{"sceneName", "Inicio"}, {"sceneIndex", 0}}, {{"sceneName", "Juego"}, {"sceneIndex", 1}}})}});
        // Answers by scene, to cover the three outcomes: "Juego" has one source, "Inicio" exists
        // but is empty, and any other name is refused with code 600.
        f.al_pedir("GetSceneItemList", [](auto&, const prueba::Pedido& p) {
            if (p.datos->at("sceneName") == "Juego")
                return Respuesta::ok({{"sceneItems", json::array({{{"sourceName", "Cam"}, {"sceneItemId", 2}, {"inputKind", "v4l2_input"}, {"sceneItemEnabled", true}}})}});
            if (p.datos->at("sceneName") == "Inicio") return Respuesta::ok({{"sceneItems", json::array()}});
            return Respuesta::rechazo(600, "No source was found by the name of `" + p.datos->at("sceneName").get<std::string>() + "`.");
        });
        // 5.04 and 200.4 are not round on purpose: the health reply must turn them into 5.0 and
        // 200.0.
        f.responder("GetStats", {{"activeFps", 30}, {"cpuUsage", 5.04}, {"memoryUsage", 200.4}, {"renderSkippedFrames", 0}, {"renderTotalFrames", 100}});
        f.responder("GetStreamStatus", {{"outputActive", false}});
        f.responder("GetRecordStatus", {{"outputActive", true}});
        // No inputs at all, so the check before going live finds no microphone and cannot say it
        // is ready.
        f.responder("GetInputList", {{"inputs", json::array()}});
        f.responder("GetReplayBufferStatus", {{"outputActive", false}});
        f.responder("GetProfileList", {{"currentProfileName", "Directo"}});
        f.responder("GetStreamServiceSettings",
                    {{"streamServiceType", "rtmp_custom"}, {"streamServiceSettings", {{"server", "rtmp://127.0.0.1/live"}}}});
    }
};

TEST(ComandosObs, LecturasConConexion) {
    ObsCompleto o;
    Entorno e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", o.f.url()}}));

    // The reply puts index 1 before index 0, the reverse of what the fake sends, and marks as
    // current the scene whose name matches currentProgramSceneName.
    EXPECT_EQ(*e.llamar(&cmd::obs_listar_escenas),
              (json{{"escenas", json::array({{{"nombre", "Juego"}, {"indice", 1}, {"actual", true}}, {{"nombre", "Inicio"}, {"indice", 0}, {"actual", false}}})},
                    {"actual", "Juego"}}));
    EXPECT_EQ(*e.llamar(&cmd::obs_listar_fuentes, {{"escena", "Juego"}}),
              (json::array({{{"nombre", "Cam"}, {"id", 2}, {"visible", true}, {"tipo", "v4l2_input"}}})));
    // An empty scene is a success with an empty list; only an unknown one is an error, and that
    // error carries OBS's code and its text.
    EXPECT_EQ(*e.llamar(&cmd::obs_listar_fuentes, {{"escena", "Inicio"}}), json::array());
    EXPECT_EQ(e.llamar(&cmd::obs_listar_fuentes, {{"escena", "Nada"}}).error(),
              json("OBS rechazó la petición (código 600): No source was found by the name of `Nada`."));

    auto salud = *e.llamar(&cmd::obs_salud);
    EXPECT_EQ(salud.at("cpu"), 5.0);
    EXPECT_EQ(salud.at("memoriaMb"), 200.0);
    EXPECT_EQ(salud.at("grabando"), true);
    // The exact number of fields, so that one added or lost doesn't go unnoticed by whoever reads
    // the reply.
    EXPECT_EQ(salud.size(), 13u);

    auto d = *e.llamar(&cmd::obs_diagnosticar);
    EXPECT_EQ(d.at("hipotesis"), json::array());
    EXPECT_EQ(d.at("medido").size(), 3u);

    auto c = *e.llamar(&cmd::obs_chequeo_previo);
    EXPECT_EQ(c.at("listo"), false) << "no microphone";
    EXPECT_EQ(c.at("puntos").size(), 5u);
    EXPECT_TRUE(e.libre());
}

TEST(ComandosObs, TrasUnFalloElCerrojoQuedaLibreYElSiguienteFunciona) {
    ObsCompleto o;
    int veces = 0;
    // The first GetStats gets text that isn't JSON, the second a close with code 4011, and from
    // the third on a normal, empty answer. The commands below rely on that order, so another one
    // that asks for GetStats in between would shift the cases.
    o.f.al_pedir("GetStats", [&](prueba::SesionFalsa& s, auto&) {
        ++veces;
        if (veces == 1) s.enviar_texto("no es json");
        if (veces == 2) s.cerrar(4011, "bye");
        return veces <= 2 ? Respuesta::nada() : Respuesta::ok(json::object());
    });
    Entorno e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", o.f.url()}}));

    auto mal_formado = e.llamar(&cmd::obs_salud);
    ASSERT_FALSE(mal_formado);
    // Only the beginning is compared, since the rest of the message depends on what went wrong
    // while parsing.
    EXPECT_TRUE(mal_formado.error().get<std::string>().starts_with("OBS mandó algo que no es JSON válido: "));
    EXPECT_TRUE(e.libre());
    EXPECT_TRUE(e.llamar(&cmd::obs_listar_escenas)) << "same connection, next command works";

    // This command also asks for GetStats, which makes it the second one and brings the close.
    auto cerrado = e.llamar(&cmd::obs_diagnosticar);
    EXPECT_EQ(cerrado.error(), json("OBS cerró la conexión (código 4011)"));
    EXPECT_TRUE(e.libre());
    // A closed connection stays stored and keeps failing, without waiting...
    EXPECT_EQ(e.llamar(&cmd::obs_estado)->at("conectado"), true);
    // The error now comes from trying to send on a closed socket, no longer from the close itself.
    EXPECT_EQ(e.llamar(&cmd::obs_version).error(), json("No se pudo enviar a OBS: la conexión no está abierta"));
    // ...until the front end connects again.
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", o.f.url()}}));
    // The third GetStats: an answer with no fields in it still gives a health report.
    EXPECT_TRUE(e.llamar(&cmd::obs_salud));
}

TEST(ComandosObs, UnComandoEsperaAQueTermineElQueTieneLaConexion) {
    ObsCompleto o;
    std::optional<prueba::Pedido> retenido;
    // Keeps the request and sends nothing, so obs_salud stays stopped with the connection in its
    // hands until the test answers.
    o.f.al_pedir("GetStats", [&](auto&, const prueba::Pedido& p) {
        retenido = p;
        return Respuesta::nada();
    });
    Entorno e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", o.f.url()}}));
    const auto antes = o.f.pedidos().size();

    auto salud = cmd::obs_salud(lib::Llamada{"obs_salud", json::object(), &e.estados});
    // Started while obs_salud is still waiting, so it has to queue for the lock.
    auto version = cmd::obs_version(lib::Llamada{"obs_version", json::object(), &e.estados});
    prueba::hasta([&] { return retenido.has_value(); });
    // Gives a GetVersion sent too early the chance to arrive; without this the count below could
    // be right merely because nothing had been processed yet.
    prueba::vaciar_eventos();
    EXPECT_EQ(o.f.pedidos().size(), antes + 1) << "obs_version went ahead while obs_salud held the connection";

    o.f.sesion()->responder(*retenido, Respuesta::ok(json::object()));
    EXPECT_TRUE(prueba::correr(std::move(salud)));
    EXPECT_TRUE(prueba::correr(std::move(version)));
    // The order shows that the lock covers the whole command and not each request: the three of
    // obs_salud go out together, and GetVersion comes only afterwards. The first GetVersion
    // belongs to obs_conectar.
    EXPECT_EQ(o.f.tipos_pedidos(), (std::vector<std::string>{"GetVersion", "GetStats", "GetStreamStatus", "GetRecordStatus", "GetVersion"}));
}

// The front end asks this every second to learn that OBS went away: it costs
// no request and never waits behind a command that holds the connection.
TEST(ComandosObs, ElEnlaceDiceSiElSocketSigueVivoSinPreguntarAObs) {
    ObsCompleto o;
    std::optional<prueba::Pedido> retenido;
    o.f.al_pedir("GetStats", [&](auto&, const prueba::Pedido& p) {
        retenido = p;
        return Respuesta::nada();
    });
    Entorno e;
    auto enlace = [&] { return *e.llamar(&cmd::obs_enlace); };
    EXPECT_EQ(enlace(), (json{{"enlace", "ninguno"}, {"motivo", ""}}));
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", o.f.url()}}));
    const auto pedidos = o.f.pedidos().size();
    EXPECT_EQ(enlace(), (json{{"enlace", "abierto"}, {"motivo", ""}}));

    auto salud = cmd::obs_salud(lib::Llamada{"obs_salud", json::object(), &e.estados});
    prueba::hasta([&] { return retenido.has_value(); });
    // With the connection held by obs_salud, the answer comes at once as "en_uso" instead of
    // queueing behind it.
    EXPECT_EQ(enlace(), (json{{"enlace", "en_uso"}, {"motivo", ""}}));
    o.f.sesion()->responder(*retenido, Respuesta::ok(json::object()));
    EXPECT_TRUE(prueba::correr(std::move(salud)));
    EXPECT_EQ(o.f.pedidos().size(), pedidos + 3) << "only obs_salud's three requests reached OBS";

    struct Caso {
        const char* que;
        // How OBS goes away in each case: with a close frame, whose code appears in the reason, or
        // with the socket cut, which leaves no code to tell.
        std::function<void(prueba::SesionFalsa&)> irse;
        const char* motivo;
    };
    const Caso casos[] = {
        {"close frame", [](prueba::SesionFalsa& s) { s.cerrar(1001); }, "OBS cerró la conexión (código 1001)"},
        {"killed: the socket just drops", [](prueba::SesionFalsa& s) { s.cortar(); }, "OBS cerró la conexión"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // Connects anew on each turn, because the previous case left the stored connection closed.
        ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", o.f.url()}}));
        EXPECT_EQ(enlace().at("enlace"), "abierto");
        c.irse(*o.f.sesion());
        // The loss is noticed only when the socket's events are processed, so the test asks again
        // until the answer changes.
        prueba::hasta([&] { return enlace().at("enlace") == "cerrado"; });
        EXPECT_EQ(enlace(), (json{{"enlace", "cerrado"}, {"motivo", c.motivo}}));
        // The other commands keep their answers: still "connected", failing on use.
        EXPECT_EQ(e.llamar(&cmd::obs_estado)->at("conectado"), true);
        EXPECT_EQ(e.llamar(&cmd::obs_version).error(), json("No se pudo enviar a OBS: la conexión no está abierta"));
    }
    // Disconnecting also works on a connection that is already closed, and takes the link from
    // "cerrado" back to "ninguno" with no reason left over.
    EXPECT_EQ(*e.llamar(&cmd::obs_desconectar), json(nullptr));
    EXPECT_EQ(enlace(), (json{{"enlace", "ninguno"}, {"motivo", ""}}));
    EXPECT_TRUE(e.libre());
}

}  // namespace

}  // namespace unidad_obs_comandos_test
