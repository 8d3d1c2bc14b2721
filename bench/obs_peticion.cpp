// The client's cost per request against the real OBS: 1,000 sequential
// GetVersion through obs::protocolo::peticion, and the same loop on a bare
// QWebSocket (same connection set-up, no JSON handling, no time limits, no
// event ring), then the ratio. The aim is an overhead of at most 5 % (exits 1
// above it).
//
// Run by scripts/bench.sh (which starts the harness's OBS), or by hand with
// DAVID_OBS_PRUEBA pointing at a running harness. Flags:
//   --benchmark_filter=<text>  runs only when <text> is in "ObsPeticion"
//   --rondas=<n>               alternating rounds of each loop (default 7)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "obs/cliente.hpp"
#include "obs/json_rapido.hpp"
#include "obs/peticion.hpp"
#include "obs/protocolo.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace {

using nlohmann::json;
constexpr int N = 1000;      // requests of each kind per round
constexpr int TRAMO = 100;   // the two loops take turns every TRAMO requests

// Total microseconds for `n` requests.
QCoro::Task<double> tramo_cliente(obs::ClienteObs& c, int n) {
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        auto r = co_await obs::protocolo::peticion(c, "GetVersion");
        if (!r) {
            std::fprintf(stderr, "peticion falló: %s\n", r.error().mensaje.c_str());
            std::exit(1);
        }
    }
    co_return static_cast<double>(t.nsecsElapsed()) / 1000.0;
}

// Runs one stretch of the client's loop under a plain QEventLoop, as the bare
// loop runs, so that neither pays for the test helpers' loop.
double correr_tramo(obs::ClienteObs& c, int n) {
    QEventLoop bucle;
    double us = -1;
    auto tarea = [](obs::ClienteObs& c, int n, double* us, QEventLoop* bucle) -> QCoro::Task<void> {
        *us = co_await tramo_cliente(c, n);
        bucle->quit();
    }(c, n, &us, &bucle);
    if (us < 0) bucle.exec();
    return us;
}

// The bare socket: Hello, Identify, then request after request as fast as the
// answers come back.
class Desnudo {
public:
    bool conectar(const prueba::ObsReal& real) {
        QEventLoop bucle;
        std::vector<QString> llegados;
        auto c = QObject::connect(&ws_, &QWebSocket::textMessageReceived, &bucle, [&](const QString& t) {
            llegados.push_back(t);
            bucle.quit();
        });
        QTimer::singleShot(10000, &bucle, &QEventLoop::quit);
        ws_.open(QUrl(QString::fromStdString(real.url)));
        bucle.exec();
        if (llegados.empty()) return false;
        const json hello = json::parse(llegados[0].toStdString());
        std::optional<std::string> auth;
        if (auto reto = obs::protocolo::leer_autenticacion(hello.at("d").value("authentication", json()))) {
            auth = obs::protocolo::autenticacion(real.contrasena, reto->second, reto->first);
        }
        ws_.sendTextMessage(QString::fromStdString(obs::protocolo::escribir(obs::protocolo::identify(auth, std::nullopt))));
        bucle.exec();
        QObject::disconnect(c);
        return llegados.size() == 2 && json::parse(llegados[1].toStdString()).value("op", -1) == 2;
    }

    double tramo(int cuantas) {
        int n = 0;
        QEventLoop bucle;
        auto enviar = [&] {
            ws_.sendTextMessage(QStringLiteral(R"({"d":{"requestId":"b-%1","requestType":"GetVersion"},"op":6})").arg(++id_));
        };
        auto c = QObject::connect(&ws_, &QWebSocket::textMessageReceived, &bucle, [&](const QString&) {
            if (++n == cuantas) {
                bucle.quit();
            } else {
                enviar();
            }
        });
        QElapsedTimer t;
        t.start();
        enviar();
        bucle.exec();
        const double us = static_cast<double>(t.nsecsElapsed()) / 1000.0;
        QObject::disconnect(c);
        return us;
    }

private:
    QWebSocket ws_;
    std::uint64_t id_ = 0;
};

using prueba::mediana;

}  // namespace

int main(int argc, char** argv) {
    int rondas = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && std::string("ObsPeticion").find(argv[i] + 19) == std::string::npos) {
            return 0;
        }
        if (std::strncmp(argv[i], "--rondas=", 9) == 0) rondas = std::max(1, std::atoi(argv[i] + 9));
    }
    QCoreApplication app(argc, argv);
    const prueba::ObsReal real = prueba::obs_real();
    if (real.url.empty()) return 1;

    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena), std::chrono::seconds(30));
    if (!c) {
        std::fprintf(stderr, "no conecta: %s\n", c.error().mensaje.c_str());
        return 1;
    }
    Desnudo desnudo;
    if (!desnudo.conectar(real)) {
        std::fprintf(stderr, "el QWebSocket desnudo no conecta\n");
        return 1;
    }

    // Warm-up: OBS's caches, the allocator, the TCP windows.
    correr_tramo(*c, N);
    desnudo.tramo(N);

    // Each round: N requests of each loop, taking turns every TRAMO requests
    // so that bursts of load on the machine hit both alike.
    std::vector<double> cliente, base;
    for (int r = 0; r < rondas; ++r) {
        double tc = 0, tb = 0;
        for (int k = 0; k < N / TRAMO; ++k) {
            tc += correr_tramo(*c, TRAMO);
            tb += desnudo.tramo(TRAMO);
        }
        cliente.push_back(tc / N);
        base.push_back(tb / N);
    }
    const double mc = mediana(cliente), mb = mediana(base);
    const double nc = *std::min_element(cliente.begin(), cliente.end()), nb = *std::min_element(base.begin(), base.end());
    std::printf("ObsPeticion: %d GetVersion secuenciales por ronda, %d rondas alternas\n", N, rondas);
    std::printf("                             mediana      mejor ronda\n");
    std::printf("  obs::protocolo::peticion  %8.1f µs   %8.1f µs  por petición\n", mc, nc);
    std::printf("  QWebSocket desnudo        %8.1f µs   %8.1f µs  por petición\n", mb, nb);
    std::printf("  razón (mejores)  %.3f: sobrecoste %+.1f %%\n", nc / nb, (nc / nb - 1.0) * 100.0);

    // How much of the difference is reading the answer itself: GetVersion's
    // data is a few kilobytes of JSON that the bare loop never parses.
    auto v = prueba::correr(obs::protocolo::peticion(*c, "GetVersion"));
    json d = json::object();
    d["requestId"] = "david-1";
    d["requestStatus"] = {{"result", true}, {"code", 100}};
    d["responseData"] = *v;
    const std::string respuesta = obs::protocolo::escribir(json{{"op", 7}, {"d", d}});
    QElapsedTimer t;
    t.start();
    std::size_t n = 0;
    for (int i = 0; i < N; ++i) n += obs::protocolo::leer_json(respuesta)->size();
    const double parse = static_cast<double>(t.nsecsElapsed()) / 1000.0 / N;
    std::printf("  de ello, leer la respuesta (%zu bytes de JSON): %.1f µs por petición%s\n", respuesta.size(), parse,
                n == 0 ? "?" : "");
    obs::cliente::cerrar(std::move(*c));
    return prueba::veredicto_proporcion("ObsPeticion por petición", mc, mb, "QWebSocket desnudo", 1.05, "µs") ? 0 : 1;
}
