// How much of one core a design page takes while it sits idle: the CPU time
// of the whole web-engine process tree (this process, which holds the browser
// side and compositing, and every child: renderer, GPU, zygote) over the
// measured time, from /proc, beside the page's own main-thread task time
// that the web engine reports (DevTools Performance.getMetrics).
//
// The floor is a blank page in the same view at rest; the aim is at most 5 %
// of one core above it for every page. Under Xvfb the engine renders in
// software, so every frame the page asks for is drawn by the processor: the
// pessimistic case (a streamer's PC composites on the graphics card). Here
// each frame of a full stock page costs some tens of milliseconds whatever
// changed in it, so what counts is how many frames a page asks for: one a
// second for the beat of the clock and the dots, one every second or few
// for the drift, and the banner's turn of its messages (a slide of under a
// second each 8 s) counts in full. Two reference lines, without a verdict,
// help read the rest: the smallest change once a second (what one frame a
// second costs here, whatever the page) and the banner with one message,
// which never turns. On a busy machine the figures are upper bounds.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_disenos_inactivo [segundos] [tema] [pieza…|todas]
//
// Defaults: 30 s, lima, every piece. Each page ends in a VEREDICTO line and
// the program exits 1 when a page misses the aim.
// In place of the theme, a page file (…/x.html) is measured alone, to try a
// change of the style sheet first; DAVID_BENCH_EXPRESION=<script expression>
// then prints its value four times, 0.7 s apart (is the animation moving?).
// DAVID_BENCH_CARPETA=<folder> writes the theme's pages there and keeps them;
// DAVID_BENCH_FOTO=<file.png> saves what the single page shows once at rest
// (to compare a change that should look the same).

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cdp.hpp"
#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/tema.hpp"
#include "navegador.hpp"
#include "soporte/medida.hpp"

namespace d = estudio::disenos;

namespace {

int puerto_libre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

double metrica(const nlohmann::json& r, const std::string& nombre) {
    if (!r.contains("result") || !r["result"].contains("metrics")) return -1;
    for (const auto& m : r["result"]["metrics"])
        if (m.value("name", "") == nombre) return m.value("value", -1.0);
    return -1;
}

std::string con_punto(double v, int decimales) {
    char b[64];
    auto [p, ec] = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimales);
    return ec == std::errc() ? std::string(b, p) : "?";
}

// CPU seconds (user + system) of this process and all its descendants, from
// /proc/<pid>/stat; children that ended are counted through their parent's
// cutime/cstime only once waited for, so the tree is read live.
double cpu_del_arbol() {
    const long hz = sysconf(_SC_CLK_TCK);
    std::map<int, int> padre;
    std::map<int, double> cpu;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string nombre = e.path().filename().string();
        int pid = 0;
        if (std::from_chars(nombre.data(), nombre.data() + nombre.size(), pid).ec != std::errc()) continue;
        std::ifstream f(e.path() / "stat");
        std::string linea;
        if (!std::getline(f, linea)) continue;
        const auto cierre = linea.rfind(')');
        if (cierre == std::string::npos) continue;
        std::istringstream resto(linea.substr(cierre + 2));
        std::string campo;
        std::vector<std::string> c;
        while (resto >> campo) c.push_back(campo);
        if (c.size() < 13) continue;
        // After the command: state(0) ppid(1) … utime(11) stime(12).
        padre[pid] = std::stoi(c[1]);
        cpu[pid] = (std::stod(c[11]) + std::stod(c[12])) / static_cast<double>(hz);
    }
    const int yo = static_cast<int>(getpid());
    double total = 0;
    for (const auto& [pid, segundos] : cpu) {
        for (int p = pid, pasos = 0; p > 1 && pasos < 64; p = padre.count(p) ? padre[p] : 0, ++pasos)
            if (p == yo) {
                total += segundos;
                break;
            }
    }
    return total;
}

struct Medida {
    double arbol = 0;  // % of one core, whole tree
    double tarea = 0;  // % of one core, the page's main-thread tasks
    bool visible = true;
};

// Opens `ruta` in a fresh view, lets its entry animations end, and measures
// it at rest for `segundos`.
std::optional<Medida> medir(const QString& ruta, int ancho, int alto, int puerto, int segundos, const QString& foto = {}) {
    prueba::Navegador n(ancho, alto);
    if (!n.abrir(ruta)) {
        std::fprintf(stderr, "%s: did not load\n", ruta.toStdString().c_str());
        return std::nullopt;
    }
    std::string ws;
    for (const auto& o : prueba::objetivos(puerto))
        if (o.value("url", "") == n.url().toString().toStdString()) ws = o.value("webSocketDebuggerUrl", "");
    prueba::ClienteCdp cdp;
    if (ws.empty() || !cdp.conectar(QString::fromStdString(ws), std::chrono::seconds(5))) {
        std::fprintf(stderr, "%s: no DevTools target\n", ruta.toStdString().c_str());
        return std::nullopt;
    }
    cdp.llamar("Performance.enable", {{"timeDomain", "threadTicks"}});
    prueba::dormir(std::chrono::seconds(3));  // entry animations over
    if (!foto.isEmpty()) {
        const auto r = cdp.llamar("Page.captureScreenshot", {{"format", "png"}});
        QFile f(foto);
        if (!r || !r->contains("result") || !f.open(QIODevice::WriteOnly) ||
            f.write(QByteArray::fromBase64(QByteArray::fromStdString((*r)["result"].value("data", "")))) <= 0)
            std::fprintf(stderr, "%s: no photo\n", foto.toStdString().c_str());
    }
    Medida m;
    m.visible = n.valor("document.visibilityState") == "visible";
    const auto m0 = cdp.llamar("Performance.getMetrics", nlohmann::json::object());
    const double c0 = cpu_del_arbol();
    const auto t0 = std::chrono::steady_clock::now();
    prueba::dormir(std::chrono::seconds(segundos));
    const double c1 = cpu_del_arbol();
    const double pasados = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto m1 = cdp.llamar("Performance.getMetrics", nlohmann::json::object());
    if (!m0 || !m1) return std::nullopt;
    m.arbol = 100.0 * (c1 - c0) / pasados;
    m.tarea = 100.0 * (metrica(*m1, "TaskDuration") - metrica(*m0, "TaskDuration")) / pasados;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const int puerto = puerto_libre();
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + QByteArray::number(puerto));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    int segundos = 30;
    std::string tema_id = "lima";
    std::vector<d::Pieza> piezas(d::kPiezas.begin(), d::kPiezas.end());
    if (argc > 1) {
        std::string_view a(argv[1]);
        std::from_chars(a.data(), a.data() + a.size(), segundos);
    }
    if (argc > 2) tema_id = argv[2];
    if (argc > 3) {
        piezas.clear();
        for (int i = 3; i < argc; ++i) {
            if (std::string_view(argv[i]) == "todas") {
                piezas.assign(d::kPiezas.begin(), d::kPiezas.end());
                break;
            }
            auto p = d::leer_pieza(argv[i]);
            if (!p) {
                std::fprintf(stderr, "%s\n", p.error().c_str());
                return 2;
            }
            piezas.push_back(*p);
        }
    }
    // A page file of one's own instead of a theme: measured alone (to try a
    // change of the style sheet before making it).
    if (tema_id.ends_with(".html")) {
        if (const char* expr = std::getenv("DAVID_BENCH_EXPRESION")) {
            prueba::Navegador n(1920, 1080);
            if (!n.abrir(QString::fromStdString(tema_id))) return 3;
            for (int i = 0; i < 4; ++i) {
                std::printf("%s\n", n.valor(expr).dump().c_str());
                prueba::dormir(std::chrono::milliseconds(700));
            }
        }
        const auto m = medir(QString::fromStdString(tema_id), 1920, 1080, puerto, segundos,
                             QString::fromLocal8Bit(qgetenv("DAVID_BENCH_FOTO")));
        if (!m) return 3;
        std::printf("%s: %s %% de un núcleo (árbol), %s %% (tarea)\n", tema_id.c_str(), con_punto(m->arbol, 2).c_str(),
                    con_punto(m->tarea, 2).c_str());
        return 0;
    }
    const auto tema = d::tema_por_id(tema_id);
    if (!tema) {
        std::fprintf(stderr, "no such stock theme: %s\n", tema_id.c_str());
        return 2;
    }

    d::Datos datos;
    datos.nombre = "Luna Peque";
    datos.minutos = 180;
    datos.redes = {"@lunapeque", "twitch.tv/lunapeque"};
    for (int i = 1; i <= 10; ++i) datos.mensajes.push_back("Mensaje número " + std::to_string(i) + " del banner");

    QTemporaryDir temporal;
    const char* propia = std::getenv("DAVID_BENCH_CARPETA");
    const QDir carpeta(propia && *propia ? QString::fromLocal8Bit(propia) : temporal.path());
    if (!carpeta.exists() && !QDir().mkpath(carpeta.path())) return 3;
    constexpr double kObjetivo = 5.0;  // points of one core above the floor
    const QString blanca = carpeta.filePath("blanca.html");
    {
        QFile f(blanca);
        if (!f.open(QIODevice::WriteOnly) || f.write("<!doctype html><html><body></body></html>") < 0) return 3;
    }
    const auto suelo = medir(blanca, 1920, 1080, puerto, segundos);
    if (!suelo) return 3;
    std::printf("suelo: página en blanco en reposo, %s %% de un núcleo (todo el árbol del motor web, %d s, tema %s;\n"
                "       Xvfb sin gráfica: el motor pinta por procesador, el caso pesimista)\n",
                con_punto(suelo->arbol, 2).c_str(), segundos, tema_id.c_str());
    std::printf("%-10s %9s %9s %11s\n", "pieza", "árbol%", "tarea%", "sobre suelo");
    std::fflush(stdout);
    std::vector<std::pair<std::string, double>> resultados;
    for (d::Pieza p : piezas) {
        const auto& info = d::info_pieza(p);
        const QString ruta = carpeta.filePath(QString::fromUtf8(info.id.data(), static_cast<int>(info.id.size())) + ".html");
        QFile f(ruta);
        const std::string html = d::html_diseno(p, *tema, datos, true);
        if (!f.open(QIODevice::WriteOnly) || f.write(html.data(), static_cast<qint64>(html.size())) < 0) return 3;
        f.close();
        const auto m = medir(ruta, static_cast<int>(info.ancho), static_cast<int>(info.alto), puerto, segundos);
        if (!m) return 3;
        const double encima = m->arbol - suelo->arbol;
        std::printf("%-10s %9s %9s %11s%s\n", std::string(info.id).c_str(), con_punto(m->arbol, 2).c_str(),
                    con_punto(m->tarea, 2).c_str(), con_punto(encima, 2).c_str(),
                    m->visible ? "" : "  (página no visible: sus relojes pueden ir frenados)");
        resultados.emplace_back(std::string(info.id), m->arbol);
        std::fflush(stdout);
    }
    // Two figures beside the verdicts, to read them by: what the engine takes
    // for the smallest change once a second (one beat's frame and nothing
    // else: the least a page with a ticking clock can cost), and the banner
    // with one message, which never turns (the rest of the banner's figure is
    // its turn every 8 s).
    const QString latido = carpeta.filePath("latido.html");
    {
        QFile f(latido);
        if (!f.open(QIODevice::WriteOnly) ||
            f.write("<!doctype html><html><body><i id=\"p\" style=\"display:block;width:10px;height:10px\"></i><script>"
                    "var n=0;setInterval(function(){document.getElementById('p').style.background=n++%2?'#111':'#222';},1000);"
                    "</script></body></html>") < 0)
            return 3;
    }
    if (const auto m = medir(latido, 1920, 1080, puerto, segundos))
        std::printf("referencia: un cambio de 10 px cada segundo, %s %% de un núcleo\n", con_punto(m->arbol, 2).c_str());
    if (std::find(piezas.begin(), piezas.end(), d::Pieza::Banner) != piezas.end()) {
        auto uno = datos;
        uno.mensajes.resize(1);
        const QString ruta = carpeta.filePath("banner-quieto.html");
        QFile f(ruta);
        const std::string html = d::html_diseno(d::Pieza::Banner, *tema, uno, true);
        if (!f.open(QIODevice::WriteOnly) || f.write(html.data(), static_cast<qint64>(html.size())) < 0) return 3;
        f.close();
        if (const auto m = medir(ruta, 1920, 1080, puerto, segundos))
            std::printf("referencia: banner con un solo mensaje (sin giro), %s %% de un núcleo\n",
                        con_punto(m->arbol, 2).c_str());
    }
    std::fflush(stdout);
    // The aim is absolute: the blank page's figure and five points of a core.
    int peor = 0;
    for (const auto& [id, arbol] : resultados)
        if (!prueba::veredicto_limite("diseño " + id + " (" + tema_id + ") en reposo", arbol, suelo->arbol,
                                      "página en blanco", suelo->arbol + kObjetivo, "% de un núcleo"))
            peor = 1;
    return peor;
}
