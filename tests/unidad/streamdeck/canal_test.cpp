// The channel over a real local pipe: a client of this user connects, sends
// lines and reads the replies, as the plugin does.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoroSignal>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "lib/panico.hpp"
#include "obs/parada.hpp"
#include "plataforma/servidor_tuberia.hpp"
#include "plataforma/tuberia_segura.hpp"
#include "soporte/tarea.hpp"
#include "streamdeck/canal.hpp"
#include "streamdeck/presencia.hpp"

namespace unidad_streamdeck_canal_test {

namespace {

using namespace streamdeck;
using nlohmann::json;
using std::chrono::milliseconds;

QCoro::Task<ResultadoTecla> ya(ResultadoTecla r) { co_return r; }

// A key's action that runs until the test lets it end (`soltar->start(0)`).
QCoro::Task<ResultadoTecla> retenida(std::shared_ptr<QTimer> soltar, ResultadoTecla r, std::function<void()> al_fin) {
    co_await qCoro(soltar.get(), &QTimer::timeout);
    al_fin();
    co_return r;
}

QCoro::Task<void> y_marcar(QCoro::Task<void> t, std::shared_ptr<bool> fin) {
    co_await std::move(t);
    *fin = true;
}

class Cliente {
public:
    explicit Cliente(const std::string& ruta) : s_(std::make_unique<QLocalSocket>()) {
        s_->connectToServer(QString::fromStdString(ruta));
        // The event loop runs meanwhile: a server whose backlog is full
        // (the flood below) accepts from this same thread.
        prueba::hasta([&] { return s_->state() != QLocalSocket::ConnectingState; });
        EXPECT_EQ(s_->state(), QLocalSocket::ConnectedState) << s_->errorString().toStdString();
    }
    void enviar(const std::string& texto) {
        s_->write(texto.data(), static_cast<qint64>(texto.size()));
        s_->flush();
    }
    // The next reply line, or nothing once the server closed the pipe.
    std::optional<json> leer() {
        prueba::hasta([&] {
            if (s_->bytesAvailable() > 0) buffer_ += s_->readAll().toStdString();
            return buffer_.find('\n') != std::string::npos || s_->state() != QLocalSocket::ConnectedState;
        });
        const auto lf = buffer_.find('\n');
        if (lf == std::string::npos) return std::nullopt;
        const std::string linea = buffer_.substr(0, lf);
        buffer_.erase(0, lf + 1);
        return json::parse(linea);
    }
    bool cerrado() {
        prueba::hasta([&] {
            if (s_->bytesAvailable() > 0) buffer_ += s_->readAll().toStdString();
            return s_->state() != QLocalSocket::ConnectedState;
        });
        return true;
    }
    bool abierto() const { return s_->state() == QLocalSocket::ConnectedState; }

private:
    std::unique_ptr<QLocalSocket> s_;
    std::string buffer_;
};

std::string pedido(std::uint64_t id, const std::string& token, const std::string& accion) {
    return json{{"id", id}, {"token", token}, {"accion", accion}}.dump() + "\n";
}

// A scene key named after its press: "E<id>".
std::string escena(std::uint64_t id, const std::string& token) {
    return json{{"id", id}, {"token", token}, {"accion", "escena"}, {"parametros", {{"escena", "E" + std::to_string(id)}}}}
               .dump() +
           "\n";
}

class CanalDeck : public ::testing::Test {
protected:
    std::string token = std::string(64, '7');
    std::vector<AccionDeck> vistas;
    ResultadoTecla resultado{true, "hecho", std::nullopt};
    // The channel's clock outlives the test: a connection cut at the end
    // still reads it as it winds down, after the fixture is gone.
    std::shared_ptr<std::chrono::steady_clock::time_point> reloj =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::time_point{} +
                                                                std::chrono::hours(5));
    std::chrono::steady_clock::time_point& ahora = *reloj;
    OpcionesCanal opciones;

    struct Corrida {
        std::optional<obs::Parada> parada;
        std::shared_ptr<bool> fin = std::make_shared<bool>(false);
        std::shared_ptr<bool> abierto = std::make_shared<bool>(false);
    };

    void SetUp() override {
        prueba::asegurar_aplicacion();
        static std::atomic<int> n{0};
        opciones.nombre = "david-streamdeck-prueba-" + std::to_string(::getpid()) + "-" + std::to_string(n++);
        opciones.reloj = [reloj = reloj] { return *reloj; };
    }

    // Every channel a test started and stopped has ended before the next
    // test (or the process's exit) comes: its stop lands on the event loop.
    void TearDown() override {
        prueba::hasta([&] {
            soltar_todas();
            return en_marcha == 0;
        });
        for (const auto& fin : fines) prueba::hasta([&] { return *fin; });
    }
    std::vector<std::shared_ptr<bool>> fines;

    // With `retener`, each action runs until the test lets it end; how many
    // run at once is counted.
    bool retener = false;
    std::vector<std::shared_ptr<QTimer>> retenidas;
    std::size_t en_marcha = 0, maximo = 0;
    std::size_t soltadas = 0;
    // Lets every held action end, those started since the last call too.
    void soltar_todas() {
        for (; soltadas < retenidas.size(); ++soltadas) retenidas[soltadas]->start(0);
    }

    EjecutorDeck ejecutor() {
        return [this](AccionDeck a) {
            vistas.push_back(a);
            if (!retener) return ya(resultado);
            auto t = std::make_shared<QTimer>();
            t->setSingleShot(true);
            retenidas.push_back(t);
            maximo = std::max(maximo, ++en_marcha);
            return retenida(t, resultado, [this] { --en_marcha; });
        };
    }

    Corrida arrancar() {
        Corrida c;
        auto [parada, escucha] = obs::nueva_parada();
        auto e = std::make_shared<obs::Escucha>(std::move(escucha));
        SenalParada senal{[e] { return e->pedida(); }, [e](std::function<void()> f) { return e->al_parar(std::move(f)); }};
        auto op = opciones;
        auto abierto = c.abierto;
        op.al_abrir = [abierto](bool ok) { *abierto = ok; };
        c.parada.emplace(std::move(parada));
        fines.push_back(c.fin);
        lib::lanzar(y_marcar(servidor(std::make_shared<const std::string>(token), ejecutor(), senal, op), c.fin));
        return c;
    }

    std::string ruta() { return plataforma::ruta_servidor_tuberia(opciones.nombre).valor(); }
};

TEST_F(CanalDeck, AtiendeEnOrdenYNoDaEstadoSiFalla) {
    auto c = arrancar();
    ASSERT_TRUE(*c.abierto);
    Cliente cli(ruta());
    // Two requests in one write, then one that is not a request.
    cli.enviar(pedido(1, token, "clip") + pedido(2, token, "micro") + "hola\n");
    auto r1 = cli.leer(), r2 = cli.leer(), r3 = cli.leer();
    ASSERT_TRUE(r1 && r2 && r3);
    EXPECT_EQ(r1->dump(), R"({"id":1,"mensaje":"hecho","ok":true})");
    EXPECT_EQ((*r2)["id"], 2);
    EXPECT_EQ(*r3, (json{{"id", 0}, {"ok", false}, {"mensaje", textos::NO_ES_PEDIDO}}));
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[1].tipo, AccionDeck::Tipo::Micro);

    // A failed key carries no estado at all, even when the run gave one.
    resultado = {false, "sin OBS", nlohmann::ordered_json{{"x", 1}}};
    cli.enviar(pedido(9, token, "estado"));
    auto r4 = cli.leer();
    ASSERT_TRUE(r4);
    EXPECT_FALSE(r4->contains("estado"));
    EXPECT_EQ((*r4)["mensaje"], "sin OBS");
    EXPECT_TRUE(cli.abierto());
    obs::parar_tarea(*c.parada);
    prueba::hasta([&] { return *c.fin; });
}

TEST_F(CanalDeck, LineaDeLargoLimite) {
    auto c = arrancar();
    Cliente cli(ruta());
    std::string base = R"({"id":4,"token":")" + token + R"(","accion":"clip"})";
    cli.enviar(base + std::string(4095 - base.size(), ' ') + "\n");  // 4096 bytes with the LF
    auto r = cli.leer();
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["ok"], true);
    cli.enviar(base + std::string(4096 - base.size(), ' ') + "\n");  // 4097
    r = cli.leer();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, (json{{"id", 0}, {"ok", false}, {"mensaje", textos::DEMASIADO_LARGO}}));
    EXPECT_TRUE(cli.cerrado());
    obs::parar_tarea(*c.parada);
}

// A wrong token brakes its own connection only: another process's guesses
// (three on one connection, then one more on the next) never keep a client
// that shows the right token out.
TEST_F(CanalDeck, UnTokenMaloFrenaSoloASuConexion) {
    auto c = arrancar();
    {
        Cliente x(ruta());
        // Wrong, (braked), right after the wait, wrong, wrong: the third wrong
        // one closes the connection.
        x.enviar(pedido(1, "malo", "clip"));
        EXPECT_EQ((*x.leer())["mensaje"], textos::TOKEN_MALO);
        x.enviar(pedido(2, token, "clip"));
        EXPECT_EQ((*x.leer())["mensaje"], textos::FRENO) << "braked: not even compared";
        ahora += milliseconds(1001);
        x.enviar(pedido(3, token, "clip"));
        EXPECT_EQ((*x.leer())["ok"], true);
        x.enviar(json{{"id", 4}, {"accion", "clip"}}.dump() + "\n");  // no token is a wrong one
        EXPECT_EQ((*x.leer())["mensaje"], textos::TOKEN_MALO);
        ahora += milliseconds(2001);
        x.enviar(pedido(5, "malo", "clip"));
        EXPECT_EQ((*x.leer())["id"], 5);
        EXPECT_TRUE(x.cerrado());
    }
    Cliente y(ruta());
    y.enviar(pedido(6, "m", "clip"));
    EXPECT_EQ((*y.leer())["mensaje"], textos::TOKEN_MALO);
    y.enviar(pedido(7, token, "clip"));
    EXPECT_EQ((*y.leer())["mensaje"], textos::FRENO);
    Cliente plugin(ruta());
    plugin.enviar(pedido(8, token, "clip"));
    EXPECT_EQ((*plugin.leer())["ok"], true) << "another connection with the right token is served at once";
    ahora += milliseconds(1001);
    y.enviar(pedido(9, token, "clip"));
    EXPECT_EQ((*y.leer())["ok"], true);
    obs::parar_tarea(*c.parada);
}

// Half-open connections (the greeting begun and never ended, or nothing at
// all) are dropped after the line's time; a connection that showed the token
// may wait between presses as long as it likes.
TEST_F(CanalDeck, ConexionesAMedias) {
    // Long enough for a whole line to be read on a loaded machine: the
    // half-open ones wait all of it, whatever the load.
    opciones.plazo_linea = std::chrono::seconds(3);
    auto c = arrancar();
    Cliente plugin(ruta());
    plugin.enviar(pedido(1, token, "clip"));
    ASSERT_EQ((*plugin.leer())["ok"], true);
    Cliente muda(ruta());
    Cliente media(ruta());
    media.enviar(R"({"id":1,"token":")");
    Cliente saludo(ruta());
    saludo.enviar(json{{"id", 1}, {"accion", "saludo"}, {"reto", std::string(64, 'c')}}.dump() + "\n");
    EXPECT_EQ((*saludo.leer())["ok"], true);
    EXPECT_TRUE(muda.cerrado());
    EXPECT_TRUE(media.cerrado());
    EXPECT_TRUE(saludo.cerrado()) << "a greeting alone does not keep a connection";
    EXPECT_TRUE(plugin.abierto());
    // A line the plugin begins must end in time too.
    plugin.enviar(R"({"id":2,)");
    EXPECT_TRUE(plugin.cerrado());
    obs::parar_tarea(*c.parada);
}

// At most `maximo_conexiones` at once: a newcomer takes the place of the
// oldest connection that has not shown the token, and is turned away when
// every open one has.
TEST_F(CanalDeck, TopeDeConexiones) {
    opciones.maximo_conexiones = 3;
    opciones.plazo_linea = std::chrono::minutes(5);
    auto c = arrancar();
    Cliente a(ruta());
    a.enviar(pedido(1, token, "clip"));
    ASSERT_EQ((*a.leer())["ok"], true);
    Cliente b(ruta()), d(ruta());
    d.enviar(pedido(1, token, "clip"));
    ASSERT_EQ((*d.leer())["ok"], true);
    Cliente e(ruta());  // a, b, d open: b is the oldest without the token
    EXPECT_TRUE(b.cerrado());
    e.enviar(pedido(1, token, "clip"));
    ASSERT_EQ((*e.leer())["ok"], true);
    Cliente f(ruta());  // a, d, e all showed the token
    EXPECT_TRUE(f.cerrado());
    EXPECT_TRUE(a.abierto() && d.abierto() && e.abierto());
    obs::parar_tarea(*c.parada);
}

// A same-user process churning connections (thousands a second, none ever
// sending a thing) while the plugin connects, greets and shows the token,
// press after press: every press is served. The flood is slowed to what one
// process may open and makes room out of its own connections.
TEST_F(CanalDeck, UnaAvalanchaDeConexionesNoDejaFueraAlPlugin) {
    auto c = arrancar();
    const std::string camino = ruta();
    int aviso[2];
    ASSERT_EQ(::pipe(aviso), 0);
    const pid_t hijo = ::fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
        // Only plain system calls in the child.
        ::close(aviso[0]);
        sockaddr_un dir{};
        dir.sun_family = AF_UNIX;
        std::memcpy(dir.sun_path, camino.c_str(), std::min(camino.size(), sizeof dir.sun_path - 1));
        int abiertas[32];
        for (int& f : abiertas) f = -1;
        // Never blocked on a full backlog: it comes back a moment later,
        // leaving the plugin's connect a chance to be queued at all.
        // One byte to the test for each hundred connections made.
        for (unsigned n = 0, hechas = 0;; ++n) {
            int& f = abiertas[n % 32];
            if (f >= 0) ::close(f);
            f = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (f < 0 || ::connect(f, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) != 0) {
                ::usleep(200);
                continue;
            }
            if (++hechas % 100 == 0) (void)!::write(aviso[1], "x", 1);
        }
    }
    ::close(aviso[1]);
    struct Fin {
        pid_t p;
        ~Fin() {
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
    } fin{hijo};
    // Waits, serving, until the flood made `cientos` hundred more
    // connections: with a backlog far smaller than that, most of them have
    // been taken by the channel by then.
    ::fcntl(aviso[0], F_SETFL, O_NONBLOCK);
    const auto avalancha = [&](int cientos) {
        prueba::hasta([&] {
            char x[8];
            const auto n = ::read(aviso[0], x, std::min<std::size_t>(sizeof x, static_cast<std::size_t>(cientos)));
            if (n > 0) cientos -= static_cast<int>(n);
            return cientos <= 0;
        });
    };
    avalancha(5);
    int servidas = 0;
    for (std::uint64_t tecla = 1; tecla <= 20; ++tecla) {
        ahora += milliseconds(500);  // a press each half second, as a streamer might
        Cliente plugin(camino);
        plugin.enviar(json{{"id", 1}, {"accion", "saludo"}, {"reto", std::string(64, 'c')}}.dump() + "\n");
        auto saludo = plugin.leer();
        if (!saludo || (*saludo)["ok"] != true) continue;
        // Between the greeting and the token, far more new connections than
        // the channel has room for.
        avalancha(2);
        plugin.enviar(pedido(2, token, "clip"));
        auto r = plugin.leer();
        servidas += r && (*r)["ok"] == true;
    }
    EXPECT_EQ(servidas, 20);
    ::close(aviso[0]);
    obs::parar_tarea(*c.parada);
}

// One process's new connections: eight at once, then one each half second
// on the channel's clock; a clock read back gives nothing.
TEST(FrenoAperturas, OchoSeguidasYLuegoUnaCadaMedioSegundo) {
    FrenoAperturas f;
    const auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(f.admitir(t)) << i;
    EXPECT_FALSE(f.admitir(t));
    EXPECT_FALSE(f.admitir(t + milliseconds(499)));
    EXPECT_TRUE(f.admitir(t + milliseconds(500)));
    EXPECT_FALSE(f.admitir(t + milliseconds(999)));
    EXPECT_FALSE(f.admitir(t - std::chrono::seconds(10)));
    EXPECT_TRUE(f.admitir(t + milliseconds(1000)));
    EXPECT_FALSE(f.entera(t + milliseconds(1000)));
    EXPECT_TRUE(f.entera(t + std::chrono::seconds(10)));
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(f.admitir(t + std::chrono::seconds(10))) << i;
    EXPECT_FALSE(f.admitir(t + std::chrono::seconds(10)));
}

TEST_F(CanalDeck, DiezPorSegundoPorConexion) {
    auto c = arrancar();
    Cliente a(ruta()), b(ruta());
    a.enviar(pedido(100, "malo", "clip"));  // a wrong token is not counted
    EXPECT_EQ((*a.leer())["mensaje"], textos::TOKEN_MALO);
    ahora += milliseconds(1001);  // its brake is over
    std::string lote;
    for (int i = 1; i <= 9; ++i) lote += pedido(i, token, "clip");
    lote += pedido(10, token, "nada");  // a refused action still counts
    lote += pedido(11, token, "clip");
    a.enviar(lote);
    for (int i = 0; i < 10; ++i) a.leer();
    auto onceava = a.leer();
    EXPECT_EQ((*onceava)["id"], 11);
    EXPECT_EQ((*onceava)["mensaje"], textos::DEMASIADO_RAPIDO);
    // Another connection has its own window.
    b.enviar(pedido(1, token, "clip"));
    EXPECT_EQ((*b.leer())["ok"], true);
    ahora += milliseconds(1001);
    a.enviar(pedido(12, token, "clip"));
    EXPECT_EQ((*a.leer())["ok"], true);
    obs::parar_tarea(*c.parada);
}

// Past the actions one connection runs at once, a press waits its turn: a
// burst is neither refused nor lost, and its keys start in the order pressed.
TEST_F(CanalDeck, OchoALaVezYLasDemasEsperanSuTurnoEnOrden) {
    auto c = arrancar();
    Cliente cli(ruta());
    retener = true;
    std::string lote;
    for (std::uint64_t i = 1; i <= 10; ++i) lote += escena(i, token);
    // A line answered at once behind them: once its reply is in, the ten
    // presses were read.
    cli.enviar(lote + "hola\n");
    auto primera = cli.leer();
    ASSERT_TRUE(primera);
    EXPECT_EQ(*primera, (json{{"id", 0}, {"ok", false}, {"mensaje", textos::NO_ES_PEDIDO}})) << "a press was refused";
    EXPECT_EQ(vistas.size(), ACCIONES_EN_CURSO);
    for (std::uint64_t i = 1; i <= 10; ++i) {
        ASSERT_GE(retenidas.size(), i);
        retenidas[i - 1]->start(0);
        auto r = cli.leer();
        ASSERT_TRUE(r);
        EXPECT_EQ((*r)["id"], i);
        EXPECT_EQ((*r)["ok"], true);
        EXPECT_EQ(vistas.size(), std::min<std::size_t>(10, i + ACCIONES_EN_CURSO)) << "after press " << i << " ended";
    }
    EXPECT_EQ(maximo, ACCIONES_EN_CURSO);
    ASSERT_EQ(vistas.size(), 10u);
    for (std::size_t i = 0; i < vistas.size(); ++i) EXPECT_EQ(vistas[i].escena, "E" + std::to_string(i + 1));
    obs::parar_tarea(*c.parada);
}

// At most ACCIONES_EN_ESPERA presses wait; one more is refused at once. The
// presses still waiting when their connection closes never run.
TEST_F(CanalDeck, LaEsperaTieneTopeYSeVaConSuConexion) {
    prueba::hasta([] { return !plugin_conectado().has_value(); });
    auto c = arrancar();
    retener = true;
    {
        Cliente cli(ruta());
        std::string lote;
        for (std::uint64_t i = 1; i <= 10; ++i) lote += escena(i, token);
        cli.enviar(lote + "hola\n");
        ASSERT_TRUE(cli.leer());
        ahora += milliseconds(1001);  // a new second for the rate window
        lote.clear();
        for (std::uint64_t i = 11; i <= 20; ++i) lote += escena(i, token);
        cli.enviar(lote);
        for (std::uint64_t id : {19, 20}) {
            auto r = cli.leer();
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, (json{{"id", id}, {"ok", false}, {"mensaje", textos::DEMASIADO_RAPIDO}}));
        }
        EXPECT_EQ(vistas.size(), ACCIONES_EN_CURSO);
    }
    // The server saw it go.
    prueba::hasta([] { return !plugin_conectado().has_value(); });
    soltar_todas();
    // A waiting press that started would be held in turn: it is seen at once.
    prueba::hasta([&] { return en_marcha == 0 || vistas.size() > ACCIONES_EN_CURSO; });
    prueba::vaciar_eventos();
    EXPECT_EQ(vistas.size(), ACCIONES_EN_CURSO) << "a press waiting on a closed connection ran";
    obs::parar_tarea(*c.parada);
}

TEST_F(CanalDeck, ElServidorPruebaQueTieneElToken) {
    auto c = arrancar();
    Cliente cli(ruta());
    const std::string reto(64, 'c');
    cli.enviar(json{{"id", 1}, {"accion", "saludo"}, {"reto", reto}}.dump() + "\n" +
               json{{"id", 2}, {"accion", "saludo"}, {"reto", "corto"}}.dump() + "\n");
    auto r = cli.leer();
    EXPECT_EQ((*r)["estado"]["prueba"], prueba_servidor(token, reto));
    EXPECT_EQ((*cli.leer())["mensaje"], textos::RETO_MALO);
    EXPECT_TRUE(vistas.empty());
    obs::parar_tarea(*c.parada);
}

// Only a connection that showed the right token counts as the plugin, once,
// while it is open; a greeting or a wrong token does not, and a stop cuts
// them all.
TEST_F(CanalDeck, ElPluginCuentaMientrasSigueAbiertaUnaConexionQueMostroElToken) {
    // An earlier test of the same process stopped its channel: its cut
    // connections stop counting as they wind down on the event loop.
    prueba::hasta([] { return !plugin_conectado().has_value(); });
    auto c = arrancar();
    EXPECT_FALSE(plugin_conectado().has_value());
    {
        Cliente extrano(ruta());
        extrano.enviar(json{{"id", 1}, {"accion", "saludo"}, {"reto", std::string(64, 'c')}}.dump() + "\n" +
                       pedido(2, std::string(64, '8'), "clip"));
        ASSERT_TRUE(extrano.leer() && extrano.leer());
        EXPECT_FALSE(plugin_conectado().has_value());
        Cliente uno(ruta()), dos(ruta());
        for (std::uint64_t id : {3, 4}) {
            uno.enviar(pedido(id, token, "clip"));
            ASSERT_TRUE(uno.leer());
        }
        ASSERT_TRUE(plugin_conectado().has_value());
        EXPECT_EQ(plugin_conectado()->conexiones, 1u);
        dos.enviar(pedido(5, token, "micro"));
        ASSERT_TRUE(dos.leer());
        EXPECT_EQ(plugin_conectado()->conexiones, 2u);
    }
    prueba::hasta([] { return !plugin_conectado().has_value(); });
    Cliente tres(ruta());
    tres.enviar(pedido(6, token, "clip"));
    ASSERT_TRUE(tres.leer());
    EXPECT_TRUE(plugin_conectado().has_value());
    obs::parar_tarea(*c.parada);
    prueba::hasta([] { return !plugin_conectado().has_value(); });
    EXPECT_TRUE(tres.cerrado());
}

TEST_F(CanalDeck, ParadaCortaLasConexionesYLiberaElNombre) {
    auto c = arrancar();
    Cliente a(ruta()), b(ruta());
    a.enviar(pedido(1, token, "clip"));
    ASSERT_TRUE(a.leer());
    obs::parar_tarea(*c.parada);
    prueba::hasta([&] { return *c.fin; });
    EXPECT_TRUE(a.cerrado());
    EXPECT_TRUE(b.cerrado());
    // The name is free again at once.
    auto otra = arrancar();
    EXPECT_TRUE(*otra.abierto);
    obs::parar_tarea(*otra.parada);
}

TEST_F(CanalDeck, NombreOcupadoTerminaEnSeguida) {
    auto primera = arrancar();
    ASSERT_TRUE(*primera.abierto);
    auto segunda = arrancar();
    EXPECT_FALSE(*segunda.abierto);
    prueba::hasta([&] { return *segunda.fin; });
    // The first one still serves.
    Cliente cli(ruta());
    cli.enviar(pedido(1, token, "clip"));
    EXPECT_EQ((*cli.leer())["ok"], true);
    obs::parar_tarea(*primera.parada);
}

// The client's user is told only once its first bytes are in (as Windows
// allows it only after a read), and its process is the one that connected.
TEST(PuertaTuberia, ElUsuarioDelClienteSeDiceTrasSusPrimerosBytes) {
    prueba::asegurar_aplicacion();
    const std::string nombre = "david-puerta-prueba-" + std::to_string(::getpid());
    auto abierto = plataforma::abrir_servidor_tuberia(nombre);
    ASSERT_TRUE(abierto.ok()) << abierto.error().texto;
    auto servidor = std::move(abierto).valor();
    std::unique_ptr<QLocalSocket> llegado;
    servidor->escuchar([&](std::unique_ptr<QLocalSocket> s) { llegado = std::move(s); }, [] {});
    QLocalSocket cliente;
    cliente.connectToServer(QString::fromStdString(servidor->ruta()));
    ASSERT_TRUE(cliente.waitForConnected(2000));
    prueba::hasta([&] { return llegado != nullptr; });
    EXPECT_FALSE(plataforma::cliente_tuberia_es_del_usuario(*llegado));
    EXPECT_EQ(plataforma::proceso_del_cliente(*llegado), static_cast<std::uint64_t>(::getpid()));
    cliente.write("{}\n");
    cliente.flush();
    prueba::hasta([&] { return llegado->bytesAvailable() > 0; });
    EXPECT_TRUE(plataforma::cliente_tuberia_es_del_usuario(*llegado));
    servidor->cerrar();
}

TEST(PuertaTuberia, ElParDeUnSocketPropioEsDelUsuario) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(plataforma::par_es_del_usuario(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(plataforma::par_es_del_usuario(-1));
}

}  // namespace

}  // namespace unidad_streamdeck_canal_test
