// The desktop program's cost on a streamer's PC against a bare web engine
// window (suelo_ventana_vacia: same application attributes, profile, window
// size and page settings, an empty page):
//
// 1. start-up: from the process start to an interactive page (david: its page
//    answers over DevTools with the front end drawn, as the desktop tests see
//    it; the floor: its "listo" line once the empty page is loaded);
// 2. idle memory: after 10 s at rest, the PSS of the whole process tree (the
//    program and every descendant: web engine browser, renderer, GPU and
//    zygote processes), summed from /proc/<pid>/smaps_rollup; median of a few
//    samples. The per-process breakdown of both is printed so the difference
//    can be read.
//
// Each program starts with a private home and data folders, and both get the
// same DevTools port setting (the test harness needs it for david; the floor
// gets it too so the engine does the same work in both). Rounds alternate the
// two to spread the machine's load. Aim for both: at most 1.1× the floor.
//
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_memoria

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cdp.hpp"
#include "procesos.hpp"
#include "programa.hpp"
#include "soporte/medida.hpp"

using namespace std::chrono_literals;

namespace {

constexpr int RONDAS = 3;
constexpr auto REPOSO = 10s;
constexpr int MUESTRAS = 5;
constexpr double OBJETIVO = 1.1;

void pausa(std::chrono::milliseconds t) {
    QEventLoop bucle;
    QTimer::singleShot(t, &bucle, &QEventLoop::quit);
    bucle.exec();
}

// After the rest, the median total of a few samples a second apart; the
// breakdown kept is the sample nearest that median.
double memoria_en_reposo(int pid, std::vector<prueba::Proceso>& desglose) {
    pausa(REPOSO);
    std::vector<std::vector<prueba::Proceso>> muestras;
    std::vector<double> totales;
    for (int i = 0; i < MUESTRAS; ++i) {
        if (i) pausa(1s);
        muestras.push_back(prueba::arbol_procesos(pid));
        totales.push_back(prueba::total_procesos(muestras.back()));
    }
    const double m = prueba::mediana(totales);
    for (std::size_t i = 0; i < totales.size(); ++i)
        if (totales[i] == m) desglose = muestras[i];
    return m;
}

struct Medida {
    double arranque_ms = 0;
    double memoria_mb = 0;
    std::vector<prueba::Proceso> desglose;
};

bool medir_suelo(const QString& ejecutable, Medida& m) {
    QTemporaryDir casa;
    QProcess p;
    p.setProcessEnvironment(prueba::entorno_privado(casa.path(), prueba::puerto_libre()));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto t0 = prueba::RelojMedida::now();
    p.start(ejecutable, {});
    QByteArray salida;
    const bool listo = prueba::esperar(
        [&] {
            p.waitForReadyRead(5);
            salida += p.readAllStandardOutput();
            return salida.contains("listo\n") || p.state() != QProcess::Running;
        },
        60s);
    m.arranque_ms = prueba::ms_desde(t0);
    if (!listo || !salida.contains("listo\n")) {
        std::fprintf(stderr, "la ventana vacía no llegó a cargar\n");
        return false;
    }
    m.memoria_mb = memoria_en_reposo(static_cast<int>(p.processId()), m.desglose);
    p.kill();
    p.waitForFinished(10000);
    return true;
}

bool medir_david(Medida& m) {
    prueba::Programa programa;
    const auto t0 = prueba::RelojMedida::now();
    if (!programa.arrancar({})) {
        std::fprintf(stderr, "david no llegó a su página: %s\n", qUtf8Printable(programa.fallo));
        return false;
    }
    m.arranque_ms = prueba::ms_desde(t0);
    // At rest means no DevTools session held open (it keeps the console's
    // objects alive in the page); the floor never has one.
    programa.soltar_cdp();
    m.memoria_mb = memoria_en_reposo(static_cast<int>(programa.proceso().processId()), m.desglose);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString suelo = QCoreApplication::applicationDirPath() + "/suelo_ventana_vacia";
    std::vector<Medida> de_suelo, de_david;
    for (int r = 0; r < RONDAS; ++r) {
        Medida s, d;
        if (!medir_suelo(suelo, s) || !medir_david(d)) return 1;
        std::printf("ronda %d: arranque %s ms / %s ms, memoria %s MB / %s MB (ventana vacía / david)\n", r + 1,
                    prueba::num(s.arranque_ms, 0).c_str(), prueba::num(d.arranque_ms, 0).c_str(),
                    prueba::num(s.memoria_mb, 1).c_str(), prueba::num(d.memoria_mb, 1).c_str());
        std::fflush(stdout);
        de_suelo.push_back(std::move(s));
        de_david.push_back(std::move(d));
    }
    auto medianas = [](const std::vector<Medida>& ms, double Medida::*campo) {
        std::vector<double> v;
        for (const auto& m : ms) v.push_back(m.*campo);
        return prueba::mediana(v);
    };
    for (std::size_t r = 0; r < de_suelo.size(); ++r) {
        std::printf("ronda %zu\n", r + 1);
        prueba::imprimir_procesos("ventana vacía", de_suelo[r].desglose);
        prueba::imprimir_procesos("david", de_david[r].desglose);
    }
    const bool arranque = prueba::veredicto_proporcion(
        "arranque hasta la página interactiva", medianas(de_david, &Medida::arranque_ms),
        medianas(de_suelo, &Medida::arranque_ms), "ventana vacía del mismo motor", OBJETIVO);
    // PSS splits the libraries' pages among every process mapping them, other
    // programs' too, so it moves with what else runs (the anonymous column
    // does not): each round's pair is measured close together and the verdict
    // takes the round of median ratio.
    std::vector<std::pair<double, std::size_t>> proporciones;
    for (std::size_t r = 0; r < de_suelo.size(); ++r)
        proporciones.push_back({de_david[r].memoria_mb / de_suelo[r].memoria_mb, r});
    std::sort(proporciones.begin(), proporciones.end());
    const std::size_t central = proporciones[proporciones.size() / 2].second;
    const bool memoria = prueba::veredicto_proporcion(
        "memoria en reposo (PSS del árbol de procesos)", de_david[central].memoria_mb, de_suelo[central].memoria_mb,
        "ventana vacía del mismo motor, misma ronda", OBJETIVO, "MB");
    return arranque && memoria ? 0 : 1;
}
