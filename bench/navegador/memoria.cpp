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
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/bench_memoria

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cdp.hpp"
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

struct Proceso {
    int pid = 0;
    std::string clase;  // "navegador", or the web engine's --type=
    double pss_mb = 0;
    double privada_mb = 0;  // pages no other process maps (USS)
    double anonima_mb = 0;  // anonymous pages (heaps, stacks, the engine's buffers): no library sharing moves it
};

QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int padre_de(int pid) {
    const QByteArray stat = leer(QStringLiteral("/proc/%1/stat").arg(pid));
    const int cierre = stat.lastIndexOf(')');
    if (cierre < 0) return -1;
    const QList<QByteArray> campos = stat.mid(cierre + 2).split(' ');
    return campos.size() > 1 ? campos[1].toInt() : -1;
}

// PSS, private (Private_Clean + Private_Dirty) and anonymous memory of one process.
Proceso proceso(int pid, std::string clase) {
    double pss = 0, privada = 0, anonima = 0;
    for (const QByteArray& linea : leer(QStringLiteral("/proc/%1/smaps_rollup").arg(pid)).split('\n')) {
        const int dos_puntos = linea.indexOf(':');
        if (dos_puntos < 0) continue;
        const QByteArray clave = linea.left(dos_puntos);
        const double kb = linea.mid(dos_puntos + 1).trimmed().split(' ').value(0).toDouble();
        if (clave == "Pss") pss += kb;
        else if (clave == "Private_Clean" || clave == "Private_Dirty") privada += kb;
        else if (clave == "Anonymous") anonima += kb;
    }
    return {pid, std::move(clase), pss / 1024.0, privada / 1024.0, anonima / 1024.0};
}

std::string clase_de(int pid) {
    const QList<QByteArray> args = leer(QStringLiteral("/proc/%1/cmdline").arg(pid)).split('\0');
    for (const QByteArray& a : args)
        if (a.startsWith("--type=")) {
            std::string c = a.mid(7).toStdString();
            for (const QByteArray& b : args)
                if (b.startsWith("--utility-sub-type=")) c += " " + b.mid(19).toStdString();
            return c;
        }
    return "navegador " + QFileInfo(QString::fromUtf8(args.value(0))).fileName().toStdString();
}

// The process and every descendant, each with its PSS.
std::vector<Proceso> arbol(int raiz) {
    std::map<int, int> padres;
    for (const QString& e : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int pid = e.toInt(&ok);
        if (ok) padres[pid] = padre_de(pid);
    }
    std::vector<Proceso> todos{proceso(raiz, clase_de(raiz))};
    for (std::size_t i = 0; i < todos.size(); ++i)
        for (const auto& [pid, padre] : padres)
            if (padre == todos[i].pid) {
                // A zygote's children keep its command line: they are the renderers.
                std::string clase = clase_de(pid);
                if (clase == "zygote" && todos[i].clase == "zygote") clase = "renderer (hijo del zygote)";
                todos.push_back(proceso(pid, std::move(clase)));
            }
    return todos;
}

double total(const std::vector<Proceso>& ps, double Proceso::*campo = &Proceso::pss_mb) {
    double t = 0;
    for (const auto& p : ps) t += p.*campo;
    return t;
}

// After the rest, the median total of a few samples a second apart; the
// breakdown kept is the sample nearest that median.
double memoria_en_reposo(int pid, std::vector<Proceso>& desglose) {
    pausa(REPOSO);
    std::vector<std::vector<Proceso>> muestras;
    std::vector<double> totales;
    for (int i = 0; i < MUESTRAS; ++i) {
        if (i) pausa(1s);
        muestras.push_back(arbol(pid));
        totales.push_back(total(muestras.back()));
    }
    const double m = prueba::mediana(totales);
    for (std::size_t i = 0; i < totales.size(); ++i)
        if (totales[i] == m) desglose = muestras[i];
    return m;
}

void imprimir(const char* quien, const std::vector<Proceso>& ps) {
    std::printf("%s, por proceso (MB: PSS, privada, anónima):\n", quien);
    for (const auto& p : ps)
        std::printf("  %7s %7s %7s  %-28s %d\n", prueba::num(p.pss_mb, 1).c_str(), prueba::num(p.privada_mb, 1).c_str(),
                    prueba::num(p.anonima_mb, 1).c_str(), p.clase.c_str(), p.pid);
    std::printf("  %7s %7s %7s  total\n", prueba::num(total(ps), 1).c_str(),
                prueba::num(total(ps, &Proceso::privada_mb), 1).c_str(),
                prueba::num(total(ps, &Proceso::anonima_mb), 1).c_str());
}

struct Medida {
    double arranque_ms = 0;
    double memoria_mb = 0;
    std::vector<Proceso> desglose;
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
        imprimir("ventana vacía", de_suelo[r].desglose);
        imprimir("david", de_david[r].desglose);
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
