// Stream Deck key presses against the real OBS.
//
// 1. What the channel adds to a key: the same "estado" key (two OBS reads)
//    pressed over the local pipe (line written → reply read) and run directly
//    through the key executor on the same connection; the difference is the
//    channel's own cost (pipe, line rules, token, rate window, executor
//    dispatch, the OBS lock). Aim: at most 2 ms; the direct run is the floor.
// 2. A burst of 160 presses: as many connections as the channel holds (16),
//    each writing 10 requests at once (the most one connection may send
//    within a second: 8 run, the other 2 wait their turn); every reply must
//    come back, in order on its connection, and ok. In order because these
//    are OBS keys, which start in the order pressed and run one after
//    another on the one OBS connection; a light or clip key, which does not
//    wait for the scene keys, may be answered before a key pressed earlier.
// New connections are opened at the pace the channel allows one process
// (streamdeck::FrenoAperturas), each showing the token with one press,
// outside what is measured.
// Exits 1 when either misses its aim.
//
// Run by scripts/bench.sh (which starts the harness's OBS), or by hand with
// DAVID_OBS_PRUEBA pointing at a running harness. Flags:
//   --benchmark_filter=<text>  runs only when <text> is in "StreamDeck"
//   --rondas=<n>               presses measured of each kind (default 200)

#include <QLocalSocket>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "lib/estados.hpp"
#include "obs/cliente.hpp"
#include "obs/deck/deck.hpp"
#include "obs/estado.hpp"
#include "plataforma/servidor_tuberia.hpp"
#include "streamdeck/canal.hpp"
#include "soporte/datos_aislados.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace {

using nlohmann::json;

struct Conexion {
    std::unique_ptr<QLocalSocket> s = std::make_unique<QLocalSocket>();
    std::string buffer;
    bool abrir(const std::string& ruta) {
        // Past the first ones, one new connection per allowance: a process
        // that opens faster has the rest closed at once.
        static std::size_t abiertas = 0;
        if (++abiertas > streamdeck::APERTURAS_SEGUIDAS) {
            const auto hasta = std::chrono::steady_clock::now() + streamdeck::APERTURA_CADA +
                               std::chrono::milliseconds(20);
            prueba::hasta([&] { return std::chrono::steady_clock::now() >= hasta; });
        }
        s->connectToServer(QString::fromStdString(ruta));
        return s->waitForConnected(2000);
    }
    void enviar(const std::string& t) {
        s->write(t.data(), static_cast<qint64>(t.size()));
        s->flush();
    }
    // Replies read so far, as lines.
    std::vector<json> leer_hasta(std::size_t n) {
        std::vector<json> r;
        prueba::hasta(
            [&] {
                if (s->bytesAvailable() > 0) buffer += s->readAll().toStdString();
                std::size_t lf;
                while ((lf = buffer.find('\n')) != std::string::npos) {
                    r.push_back(json::parse(buffer.substr(0, lf)));
                    buffer.erase(0, lf + 1);
                }
                return r.size() >= n || s->state() != QLocalSocket::ConnectedState;
            },
            std::chrono::seconds(120));
        return r;
    }
};

std::string linea(std::uint64_t id, const std::string& token) {
    return json{{"id", id}, {"token", token}, {"accion", "estado"}}.dump() + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    int rondas = 200;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr("StreamDeck", argv[i] + 19)) return 0;
        if (std::strncmp(argv[i], "--rondas=", 9) == 0) rondas = std::atoi(argv[i] + 9);
    }
    prueba::DatosAislados datos;
    prueba::asegurar_aplicacion();
    const prueba::ObsReal real = prueba::obs_real();
    auto obs_estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena), std::chrono::seconds(30));
    if (!c) {
        std::fprintf(stderr, "no conecta con OBS: %s\n", c.error().mensaje.c_str());
        return 1;
    }
    (**obs_estado->conexion->intentar()).emplace(std::move(c).valor());

    auto deck = std::make_shared<obs::deck::EstadoDeck>();
    deck->nombre_tuberia = "david-streamdeck-bench-" + std::to_string(::getpid());
    if (!prueba::correr(obs::deck::deck_encender(obs_estado->conexion, deck)).ok()) {
        std::fprintf(stderr, "el canal no se abrió\n");
        return 1;
    }
    const std::string token = prueba::correr(obs::deck::deck_ver_token(deck)).valor()["token"];
    const std::string ruta = plataforma::ruta_servidor_tuberia(deck->nombre_tuberia).valor();

    // 1. Press over the channel against the direct run, alternating.
    std::vector<double> canal, directo;
    std::unique_ptr<Conexion> cli;
    for (int i = 0; i < rondas; ++i) {
        if (i % 10 == 0) {  // a fresh connection every 10: the rate window is per connection
            cli = std::make_unique<Conexion>();
            if (!cli->abrir(ruta)) return 1;
        }
        auto t0 = prueba::RelojMedida::now();
        cli->enviar(linea(static_cast<std::uint64_t>(i + 1), token));
        auto r = cli->leer_hasta(1);
        canal.push_back(prueba::ms_desde(t0));
        if (r.empty() || r[0]["ok"] != true) {
            std::fprintf(stderr, "la tecla falló: %s\n", r.empty() ? "sin respuesta" : r[0].dump().c_str());
            return 1;
        }
        t0 = prueba::RelojMedida::now();
        auto d = prueba::correr(obs::deck::ejecutar_deck(obs_estado->conexion,
                                                        {streamdeck::AccionDeck::Tipo::Estado, {}}, deck->luz));
        directo.push_back(prueba::ms_desde(t0));
        if (!d.ok) return 1;
    }
    const double mc = prueba::mediana(canal), md = prueba::mediana(directo);
    const bool tecla = prueba::veredicto_limite("StreamDeck coste del canal por tecla", mc - md, md,
                                                "la misma tecla ejecutada directamente", 2.0);

    // 2. 160 presses at once on the channel's 16 connections.
    cli.reset();
    prueba::vaciar_eventos();  // the server sees the last one of part 1 go
    std::vector<std::unique_ptr<Conexion>> todas;
    for (std::size_t k = 0; k < streamdeck::MAXIMO_CONEXIONES; ++k) {
        todas.push_back(std::make_unique<Conexion>());
        if (!todas.back()->abrir(ruta)) {
            std::fprintf(stderr, "la conexión %zu no se abrió\n", k);
            return 1;
        }
        // One press shows the token at once: a connection that has not
        // shown it may not stay silent while the others open.
        todas.back()->enviar(linea(1000 + k, token));
        auto p = todas.back()->leer_hasta(1);
        if (p.empty() || p[0]["ok"] != true) {
            std::fprintf(stderr, "la conexión %zu no mostró el token\n", k);
            return 1;
        }
    }
    // That press out of every connection's one-second window.
    const auto libre = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    prueba::hasta([&] { return std::chrono::steady_clock::now() >= libre; });
    const auto t0 = prueba::RelojMedida::now();
    for (auto& k : todas) {
        std::string lote;
        for (int i = 1; i <= 10; ++i) lote += linea(static_cast<std::uint64_t>(i), token);
        k->enviar(lote);
    }
    int perdidas = 0, desordenadas = 0, fallidas = 0;
    for (auto& k : todas) {
        auto r = k->leer_hasta(10);
        perdidas += 10 - static_cast<int>(r.size());
        for (std::size_t i = 0; i < r.size(); ++i) {
            if (r[i]["id"] != i + 1) ++desordenadas;
            if (r[i]["ok"] != true) ++fallidas;
        }
    }
    const double total = prueba::ms_desde(t0);
    const double teclas = 10.0 * static_cast<double>(todas.size());
    std::printf("StreamDeck ráfaga de %s: %s ms en total (%s ms por tecla), perdidas %d, fuera de orden %d, fallidas %d\n",
                prueba::num(teclas, 0).c_str(), prueba::num(total, 1).c_str(), prueba::num(total / teclas, 3).c_str(),
                perdidas, desordenadas, fallidas);
    const bool rafaga = prueba::veredicto_limite("StreamDeck ráfaga: perdidas + fuera de orden + fallidas",
                                                 perdidas + desordenadas + fallidas, -1, "", 0.0, "teclas");
    prueba::correr(deck->ranura.apagar());
    prueba::vaciar_eventos();
    return tecla && rafaga ? 0 : 1;
}
