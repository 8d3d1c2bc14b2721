// How much of one core a design page's behaviour script takes while it waits,
// measured by the web engine itself (DevTools Performance.getMetrics: the
// main thread's TaskDuration and the script's ScriptDuration) over a minute,
// and printed against the floor of 1 % of one core.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/navegador/bench_disenos_inactivo [segundos] [tema] [pieza…|todas]
//
// Defaults: 60 s, lima, the three pieces with behaviour (empezamos with a
// 180-minute countdown, banner turning ten messages, alertas waiting).

#include <QApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "cdp.hpp"
#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/tema.hpp"
#include "navegador.hpp"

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

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const int puerto = puerto_libre();
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray("127.0.0.1:") + QByteArray::number(puerto));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    int segundos = 60;
    std::string tema_id = "lima";
    std::vector<d::Pieza> piezas = {d::Pieza::Empezamos, d::Pieza::Banner, d::Pieza::Alertas};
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

    QTemporaryDir carpeta;
    std::printf("%-10s %8s %10s %10s %12s  (%d s, theme %s)\n", "piece", "script%", "task%", "layout%", "task/floor", segundos,
                tema_id.c_str());
    int peor = 0;
    for (d::Pieza p : piezas) {
        const auto& info = d::info_pieza(p);
        const QString ruta = carpeta.filePath(QString::fromUtf8(info.id.data(), static_cast<int>(info.id.size())) + ".html");
        QFile f(ruta);
        const std::string html = d::html_diseno(p, *tema, datos, true);
        if (!f.open(QIODevice::WriteOnly) || f.write(html.data(), static_cast<qint64>(html.size())) < 0) return 3;
        f.close();

        prueba::Navegador n(static_cast<int>(info.ancho), static_cast<int>(info.alto));
        if (!n.abrir(ruta)) {
            std::fprintf(stderr, "%s: did not load\n", ruta.toStdString().c_str());
            return 3;
        }
        std::string ws;
        for (const auto& o : prueba::objetivos(puerto))
            if (o.value("url", "") == n.url().toString().toStdString()) ws = o.value("webSocketDebuggerUrl", "");
        prueba::ClienteCdp cdp;
        if (ws.empty() || !cdp.conectar(QString::fromStdString(ws), std::chrono::seconds(5))) {
            std::fprintf(stderr, "%s: no DevTools target\n", ruta.toStdString().c_str());
            return 3;
        }
        cdp.llamar("Performance.enable", {{"timeDomain", "threadTicks"}});
        prueba::dormir(std::chrono::seconds(2));  // entry animations over
        const auto visible = n.valor("document.visibilityState");
        const auto m0 = cdp.llamar("Performance.getMetrics", nlohmann::json::object());
        prueba::dormir(std::chrono::seconds(segundos));
        const auto m1 = cdp.llamar("Performance.getMetrics", nlohmann::json::object());
        if (!m0 || !m1) return 4;
        const auto pct = [&](const char* nombre) { return 100.0 * (metrica(*m1, nombre) - metrica(*m0, nombre)) / segundos; };
        const double tarea = pct("TaskDuration");
        std::printf("%-10s %8s %10s %10s %12s%s\n", std::string(info.id).c_str(), con_punto(pct("ScriptDuration"), 3).c_str(),
                    con_punto(tarea, 3).c_str(), con_punto(pct("LayoutDuration"), 3).c_str(), con_punto(tarea / 1.0, 2).c_str(),
                    visible == "visible" ? "" : "  (page not visible: timers may be throttled)");
        if (tarea > 1.0) peor = 1;
        std::fflush(stdout);
    }
    return peor;
}
