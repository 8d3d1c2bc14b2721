// The design photo against its floor, and a seven-piece review's time.
//
// 1. One photo of a kit page (the capture the design job uses: its own
//    off-screen view, sized to the design, readiness checks, JPEG) against a
//    bare off-screen view that loads the same page at the same size and grabs
//    it once its fonts are in and two frames are painted. Prints the medians
//    and the ratio (aim: at most 1.3).
// 2. What the model's look at seven pieces costs in wall time, split into the
//    checks of the kit, the photo copies and the seven captures, and the model
//    request with the seven photos (the fake model on loopback, so this is the
//    program's share: sending the photos and reading the answer).
//
// Needs a display: xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/bench_foto

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/generar.hpp"
#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "estudio/a_medida/trabajo.hpp"
#include "estudio/captura/captura.hpp"
#include "estudio/captura/escritorio/ventanas_foto.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "lib/base/numeros.hpp"
#include "soporte/medida.hpp"
#include "soporte/poner_variable.hpp"
#include "soporte/tarea.hpp"

namespace am = estudio::a_medida;
namespace cap = estudio::captura;

namespace {

am::Kit kit() {
    am::Kit k;
    k.json.nombre = "LaLoba";
    k.json.fuentes = {"teko", "russo"};
    k.json.extra["LOGO"] = R"(<svg viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#f0c"/></svg>)";
    k.estilo = ".titulo{position:absolute;left:200px;top:400px;font-family:'Teko';font-size:160px;color:#fff;"
               "text-shadow:0 0 20px #f0c}.sub{font-family:'Russo One';font-size:60px;color:#0cf}";
    k.piezas = {{"empezamos", R"(<div class="titulo">EMPEZAMOS YA</div><div class="sub">{{LOGO}}</div><div data-reloj>05:00</div>)"},
                {"pausa", R"(<div class="titulo">Vuelvo</div><div data-reloj>05:00</div>)"},
                {"final", R"(<div class="titulo">Gracias</div>)"},
                {"charla", R"(<div class="titulo">Charla</div>)"},
                {"banner", R"(<div data-mensajes><div class="mensaje">Hola</div></div>)"},
                {"marco", R"(<div class="sub">{{LOGO}}</div>)"},
                {"alertas", R"(<div data-alerta><span class="tipo"></span><span class="quien"></span><span class="detalle"></span></div>)"}};
    return k;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string ms(double x) { return lib::con_decimales(x, 1) + " ms"; }

// The floor: a bare view, sized and zoomed, the page loaded, ready, grabbed.
double suelo(const QString& ruta) {
    QElapsedTimer t;
    t.start();
    auto* perfil = new QWebEngineProfile();
    auto* pagina = new QWebEnginePage(perfil);
    auto* vista = new QWebEngineView();
    vista->setPage(pagina);
    vista->setAttribute(Qt::WA_DontShowOnScreen, true);
    vista->setFixedSize(960, 540);
    pagina->setZoomFactor(0.5);
    vista->show();
    QEventLoop bucle;
    QObject::connect(pagina, &QWebEnginePage::loadFinished, &bucle, &QEventLoop::quit);
    pagina->load(QUrl::fromLocalFile(ruta));
    bucle.exec();
    bool listo = false;
    std::function<void()> mirar = [&] {
        pagina->runJavaScript(
            QStringLiteral("(() => { const w = window; if (w.__b === undefined) { w.__b = false; document.fonts.ready.then("
                           "() => requestAnimationFrame(() => requestAnimationFrame(() => { w.__b = true; }))); } return w.__b; })()"),
            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                if (v.toBool()) {
                    listo = true;
                    bucle.quit();
                } else {
                    QTimer::singleShot(10, mirar);
                }
            });
    };
    mirar();
    if (!listo) bucle.exec();
    QEventLoop una;
    QTimer::singleShot(0, &una, &QEventLoop::quit);
    una.exec();
    const QImage img = vista->grab().toImage();
    const double r = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (img.isNull()) std::fputs("the floor grabbed nothing\n", stderr);
    delete vista;
    delete pagina;
    delete perfil;
    return r;
}

double nuestra(const std::string& url) {
    QElapsedTimer t;
    t.start();
    auto r = prueba::correr(cap::foto_de_pieza({url, 1920, 1080, 0.5, false}), std::chrono::seconds(60));
    const double x = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!r.ok()) std::fprintf(stderr, "photo failed: %s\n", r.error().c_str());
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    cap::escritorio::instalar(&app);
    QTemporaryDir dir;
    const std::string carpeta = QDir(dir.path()).filePath(QStringLiteral("copias")).toStdString();
    const am::Kit k = kit();
    auto copias = am::copias_para_fotos(carpeta, k, {});
    if (!copias.ok()) return 1;
    const std::filesystem::path empezamos = (*copias)[0].second;
    const std::string url = *cap::url_de_archivo(empezamos);

    // 1. One photo against the floor, alternated, after one of each to warm up.
    suelo(QString::fromStdString(empezamos.string()));
    nuestra(url);
    constexpr int kRondas = 15;
    std::vector<double> s, n;
    for (int i = 0; i < kRondas; ++i) {
        s.push_back(suelo(QString::fromStdString(empezamos.string())));
        n.push_back(nuestra(url));
    }
    const double ms_suelo = mediana(s), ms_nuestra = mediana(n);
    std::printf("one photo (1920x1080 at 0.5, median of %d):\n  bare view, load + ready + grab: %s\n"
                "  design photo (view, readiness, JPEG): %s\n  ratio: %s (aim <= 1.3)\n",
                kRondas, ms(ms_suelo).c_str(), ms(ms_nuestra).c_str(), lib::con_decimales(ms_nuestra / ms_suelo, 2).c_str());

    // 2. A seven-piece review.
    QElapsedTimer total;
    total.start();
    QElapsedTimer t;
    t.start();
    const auto hallazgos = am::comprobar_kit_entero(k);
    const double ms_checks = static_cast<double>(t.nsecsElapsed()) / 1e6;

    t.restart();
    auto todas = am::copias_para_fotos(carpeta, k, {});
    if (!todas.ok()) return 1;
    int fallidas = 0;
    nlohmann::json bloques = nlohmann::json::array({{{"type", "text"}, {"text", "[Kit ya hecho]\n" + am::texto_kit(k)}}});
    for (const auto& [pieza, ruta] : *todas) {
        const am::AjusteFoto a = am::ajuste_foto(pieza);
        auto foto = prueba::correr(cap::foto_de_pieza({*cap::url_de_archivo(ruta, a.fragmento), a.ancho, a.alto, a.escala, false}),
                                   std::chrono::seconds(60));
        if (!foto.ok()) {
            std::printf("la foto de %s falló: %s\n", a.leyenda.c_str(), foto.error().c_str());
            ++fallidas;
            continue;
        }
        bloques.push_back({{"type", "text"}, {"text", "[" + a.leyenda + "]"}});
        bloques.push_back({{"type", "image"}, {"source", {{"type", "base64"}, {"media_type", "image/jpeg"},
                           {"data", QByteArray::fromStdString(*foto).toBase64().toStdString()}}}});
    }
    bloques.push_back({{"type", "text"}, {"text", am::textos::kGuia}});
    const double ms_fotos = static_cast<double>(t.nsecsElapsed()) / 1e6;

    prueba::ModeloFalso modelo;
    modelo.guion(prueba::GuionModelo::flujo(prueba::respuesta_texto("claude-haiku-5-5", "Todo bien.", 30000, 200)));
    prueba::poner_variable("DAVID_NUBE_URL", modelo.base());
    prueba::poner_variable("DAVID_NUBE_SESION", "banco");
    auto ajustes = am::ajustes_diseno(*agente::proveedor::config(), std::nullopt, std::nullopt, "banco");
    t.restart();
    am::ParteGeneracion parte{bloques, am::sistema_disenador(), {}, "ojos", &am::comprobar_kit_entero, k};
    auto r = prueba::correr(am::generar(std::move(parte), ajustes, std::make_shared<am::UsoDiseno>()), std::chrono::seconds(60));
    const double ms_modelo = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const double ms_total = static_cast<double>(total.nsecsElapsed()) / 1e6;
    std::printf("seven-piece review (fake model on loopback), %zu findings, look %s:\n  wall: %s\n"
                "  checks: %s\n  photo copies + 7 captures: %s\n  model request with 7 photos (%zu bytes sent): %s\n",
                hallazgos.size(), r.ok() ? "passed" : r.error().c_str(), ms(ms_total).c_str(), ms(ms_checks).c_str(),
                ms(ms_fotos).c_str(), modelo.pedidos().empty() ? 0 : modelo.pedidos().back().cuerpo.size(),
                ms(ms_modelo).c_str());
    // The review is a reference beside the verdict; one that could not take
    // its photos or reach the model measured nothing.
    const bool cumple = prueba::veredicto_proporcion("una foto de diseño (vista, lista, JPEG)", ms_nuestra, ms_suelo,
                                                     "vista desnuda: carga, lista y captura", 1.3);
    if (fallidas > 0 || !r.ok()) {
        std::printf("la revisión de siete piezas no midió lo que nombra (%d fotos fallidas%s)\n", fallidas,
                    r.ok() ? "" : ", el modelo no contestó");
        return 1;
    }
    return cumple ? 0 : 1;
}
