// The real program under Xvfb: one frameless window, the page policy in force,
// the bridge answering, a second start bringing the first forward and ending 0
// (a copy with folders of its own runs beside it), a taken DevTools port noticed,
// any route showing the app, and the window's own exit ending the program
// with 0 after telling the page once.

#include <gtest/gtest.h>
#include "soporte/rutas.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include "cdp.hpp"
#include "pagina.hpp"
#include "programa.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

QString salida_de(const QString& programa, const QStringList& args);

// Top-level X windows titled "david" that are shown (Qt keeps an unmapped
// client-leader window with the same name).
QStringList ventanas_david() {
    QProcess p;
    p.start("xwininfo", {"-root", "-children"});
    p.waitForFinished(60000);
    QStringList ids;
    const QRegularExpression linea(R"(^\s+(0x[0-9a-f]+) "david":)");
    for (const QString& l : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        auto m = linea.match(l);
        if (m.hasMatch() && salida_de("xwininfo", {"-id", m.captured(1)}).contains("IsViewable")) ids << m.captured(1);
    }
    return ids;
}

QString salida_de(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Escritorio : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        programa = new prueba::Programa();
        QProcessEnvironment extra;
        extra.insert("DAVID_CONSOLA", "1");
        // Arguments have no effect, browser switches included (the web engine
        // would take those after --webEngineArgs). The argument's port is
        // only looked at: the one the web engine opens is the environment's.
        puerto_de_argumento = prueba::puerto_libre();
        ASSERT_TRUE(programa->arrancar(extra, {},
                                       {"--argumento-que-no-cuenta", "--webEngineArgs",
                                        QStringLiteral("--remote-debugging-port=%1").arg(puerto_de_argumento),
                                        "--js-flags=--expose-externalize-string"}))
            << programa->fallo.toStdString();
        cdp = &programa->cdp();
        entorno = programa->entorno();
        puerto = programa->puerto();
        errores_al_cargar = QString::fromUtf8(programa->proceso().readAllStandardError());
    }

    static void TearDownTestSuite() {
        cdp = nullptr;
        delete programa;
        programa = nullptr;
    }

    // Value of a page expression (promises awaited).
    static json valor(const std::string& expresion) {
        auto r = cdp->evaluar(expresion);
        EXPECT_FALSE(r.contains("exceptionDetails")) << r.dump();
        return r.contains("result") ? r["result"].value("value", json()) : json();
    }

    // {ok: value} or {error: rejection} of one bridge call.
    static json llamada(const std::string& invocacion) {
        return valor("(" + invocacion + ").then(v => ({ok: v === undefined ? null : v}), e => ({error: e}))");
    }

    static inline QProcessEnvironment entorno;
    static inline int puerto = 0;
    static inline int puerto_de_argumento = 0;
    static inline prueba::Programa* programa = nullptr;
    static inline prueba::ClienteCdp* cdp = nullptr;
    static inline QString errores_al_cargar;
};

TEST_F(Escritorio, MuestraUnaSolaVentanaSinMarcoDe1300x900) {
    const QStringList ids = ventanas_david();
    ASSERT_EQ(ids.size(), 1) << ids.join(' ').toStdString();
    // Motif hints: flags, functions, decorations; decorations 0 means no native frame.
    const QString motif = salida_de("xprop", {"-id", ids[0], "_MOTIF_WM_HINTS"});
    const QStringList campos = motif.section('=', 1).split(',', Qt::SkipEmptyParts);
    ASSERT_GE(campos.size(), 3) << motif.toStdString();
    EXPECT_EQ(campos[2].trimmed().toUInt(nullptr, 16), 0u) << motif.toStdString();
    const QString info = salida_de("xwininfo", {"-id", ids[0]});
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Width:\s+1300\b)"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(R"(Height:\s+900\b)"))) << info.toStdString();

    EXPECT_EQ(llamada("__APPSHELL__.window.getCurrentWindow().isDecorated()"), json({{"ok", false}}));
    EXPECT_EQ(llamada("__APPSHELL__.invoke('plugin:window|get_all_windows')"), json({{"ok", {"main"}}}));
    EXPECT_EQ(valor("document.title"), "david");
}

TEST_F(Escritorio, LaPoliticaRigeDesdeLaCarga) {
    // Nothing the page loads breaks the policy.
    EXPECT_FALSE(errores_al_cargar.contains("Content Security Policy")) << errores_al_cargar.toStdString();
    EXPECT_FALSE(errores_al_cargar.contains("consola error")) << errores_al_cargar.toStdString();

    // The policy is the head's first element, with the script hashes.
    EXPECT_EQ(valor("document.head.firstElementChild.getAttribute('http-equiv')"), "Content-Security-Policy");
    const std::string politica = valor("document.head.firstElementChild.content").get<std::string>();
    EXPECT_NE(politica.find("script-src 'self' 'sha256-"), std::string::npos) << politica;
    EXPECT_NE(politica.find("object-src 'none'"), std::string::npos) << politica;

    // An inline script does not run; strings are not evaluated as code.
    EXPECT_EQ(valor("(() => { const s = document.createElement('script'); s.textContent = 'window.__corrio = 1';"
                    " document.head.appendChild(s); return window.__corrio === undefined; })()"),
              true);
    // (From a timer, so that the page runs it and not the DevTools evaluation.)
    EXPECT_EQ(valor("new Promise((r) => setTimeout(() => { try { eval('1 + 1'); r('corrio'); } catch (e) { r(e.name); } }))"),
              "EvalError");
    EXPECT_EQ(valor("new Promise((r) => setTimeout(() => { try { new Function('return 1')(); r('corrio'); }"
                    " catch (e) { r(e.name); } }))"),
              "EvalError");
    EXPECT_EQ(valor("new Promise((r) => { const b = document.createElement('button');"
                    " b.setAttribute('onclick', 'window.__pulsado = 1'); document.body.appendChild(b); b.click();"
                    " b.remove(); setTimeout(() => r(window.__pulsado === undefined)); })"),
              true);
    // Inline styles do apply.
    EXPECT_EQ(valor("(() => { const d = document.createElement('div'); d.style.cssText = 'width: 17px';"
                    " document.body.appendChild(d); const w = getComputedStyle(d).width; d.remove(); return w; })()"),
              "17px");
}

TEST_F(Escritorio, LosArgumentosNoCambianNada) {
    // One DevTools port, the environment's: the web engine's own words, not
    // a look at the argument's port, which another program may hold by now.
    EXPECT_EQ(errores_al_cargar.count("DevTools listening on"), 1) << errores_al_cargar.toStdString();
    EXPECT_TRUE(errores_al_cargar.contains(QStringLiteral("DevTools listening on ws://127.0.0.1:%1/").arg(puerto)))
        << "a DevTools port opened from the command line (" << puerto_de_argumento << "): " << errores_al_cargar.toStdString();
    // The program's own script-engine switch does reach the page: the
    // collector its door calls is there; the one on the command line is not.
    EXPECT_EQ(valor("typeof gc"), "function") << "the program's own script-engine switch did not reach the page";
    EXPECT_EQ(valor("typeof window.externalizeString"), "undefined") << "a script-engine switch reached the page";
    // The same switch through the web engine's own setting does show in the
    // page: its absence above is the argument dropped, not a switch this
    // engine lacks.
    prueba::Programa otro;
    QProcessEnvironment extra;
    extra.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--js-flags=--expose-externalize-string");
    ASSERT_TRUE(otro.arrancar(extra)) << otro.fallo.toStdString();
    EXPECT_EQ(otro.valor("typeof window.externalizeString"), "function");
    // A copy with folders of its own is no second start of this one: both run.
    EXPECT_EQ(programa->proceso().state(), QProcess::Running);
    EXPECT_EQ(llamada("__APPSHELL__.app.getVersion()"), json({{"ok", "0.3.7"}}));
}

// A DevTools port another program took before the web engine could bind it
// shows in the engine's own words, so a test's start tries another port
// instead of reaching whatever listens there.
TEST_F(Escritorio, UnPuertoDeDevtoolsTomadoSeNotaYNoEsNuestro) {
    QTcpServer ajeno;
    ASSERT_TRUE(ajeno.listen(QHostAddress::LocalHost, 0));
    QTemporaryDir casa;
    const QString ajustes = casa.path() + "/" + prueba::AJUSTES_OBS;
    QDir().mkpath(QFileInfo(ajustes).path());
    QFile f(ajustes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(prueba::ajustes_obs_sin_nadie()) > 0);
    f.close();
    QProcess p;
    p.setProcessEnvironment(prueba::entorno_privado(casa.path(), ajeno.serverPort()));
    p.start(QString::fromUtf8(prueba::ruta_programa()), {});
    ASSERT_TRUE(p.waitForStarted(60000));
    auto dicho = prueba::PuertoDevtools::Aun;
    prueba::esperar(
        [&] {
            dicho = prueba::puerto_devtools(p, ajeno.serverPort());
            return dicho != prueba::PuertoDevtools::Aun || p.state() != QProcess::Running;
        },
        90s);
    EXPECT_EQ(dicho, prueba::PuertoDevtools::Ocupado) << p.readAllStandardError().toStdString();
    p.kill();
    p.waitForFinished(60000);
}

TEST_F(Escritorio, ElPuenteContestaYComprueba) {
    const json hwid = llamada("__APPSHELL__.invoke('get_hwid')");
    ASSERT_TRUE(hwid.contains("ok")) << hwid.dump();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromStdString(hwid["ok"].get<std::string>())).hasMatch());
    EXPECT_EQ(llamada("__APPSHELL__.invoke('get_device_hash')"), hwid);

    EXPECT_EQ(llamada("__APPSHELL__.invoke('Get_hwid')"), json({{"error", "Command Get_hwid not found"}}));
    EXPECT_EQ(llamada("__APPSHELL__.invoke('plugin:window|set_size', {label: 'main'})"),
              json({{"error", "Command plugin:window|set_size not allowed by ACL"}}));
    EXPECT_EQ(llamada("__APPSHELL__.invoke('plugin:notification|notify', {})"),
              json({{"error", "Command plugin:notification|notify not allowed by ACL"}}));
    EXPECT_EQ(llamada("__APPSHELL__.opener.openUrl('file:///etc/passwd')"),
              json({{"error", "Not allowed to open url file:///etc/passwd"}}));
    EXPECT_EQ(llamada("__APPSHELL__.app.getVersion()"), json({{"ok", "0.3.7"}}));
    // A record's answer reaches the page in the record's key order, not sorted.
    EXPECT_EQ(valor("__APPSHELL__.invoke('ia_estado').then((r) => Object.keys(r).join(','))"),
              "motor,modelo,origen,clave");

    // An event goes out and comes back to a listener.
    EXPECT_EQ(valor("new Promise(async (listo) => { const quitar = await __APPSHELL__.listen('prueba-eco', (e) => {"
                    " quitar(); listo(e.payload); }); await __APPSHELL__.emit('prueba-eco', {a: 1}); })"),
              json({{"a", 1}}));
}

TEST_F(Escritorio, LaPaginaSoloVeNuestroPuente) {
    // The web channel lives in the door's world: the page has no raw channel
    // object, no channel class and no bridge object of its own.
    EXPECT_EQ(valor("typeof window.qt"), "undefined");
    EXPECT_EQ(valor("typeof QWebChannel"), "undefined");
    // The door hands its port out once, before the page runs: asking again gets nothing.
    EXPECT_EQ(valor("new Promise((r) => { let dado = false;"
                    " window.addEventListener('appshell-puerta', () => { dado = true; });"
                    " window.dispatchEvent(new Event('appshell-hola')); setTimeout(() => r(dado), 200); })"),
              false);

    // A payload nested past the JSON layer's limit is refused before anything walks it.
    const json hondo = llamada("(() => { let p = 0; for (let i = 0; i < 200; i++) p = [p];"
                               " return __APPSHELL__.emit('prueba-honda', p); })()");
    ASSERT_TRUE(hondo.contains("error")) << hondo.dump();
    EXPECT_TRUE(hondo["error"].get<std::string>().starts_with(
        "invalid args for command `plugin:event|emit`: recursion limit exceeded"))
        << hondo.dump();
    EXPECT_EQ(llamada("__APPSHELL__.app.getVersion()"), json({{"ok", "0.3.7"}})) << "still alive";
}

TEST_F(Escritorio, LasVentanasQuePideLaPaginaNoQuedanVivas) {
    const auto paginas = [] {
        int n = 0;
        for (const auto& t : prueba::objetivos(puerto)) n += t.value("type", "") == "page";
        return n;
    };
    const int antes = paginas();
    valor("for (let i = 0; i < 30; i++) window.open('about:blank'); true");
    EXPECT_TRUE(prueba::esperar([&] { return paginas() == antes; }, 60s)) << paginas() << " pages left";
}

TEST_F(Escritorio, LaVistaNoSaleDeNuestroOrigen) {
    // Neither a link elsewhere nor a file (as a dropped file would be) becomes the page.
    for (const char* destino : {"https://example.invalid/", "file:///etc/hostname"}) {
        valor(std::string("location.href = '") + destino + "'; true");
        valor("new Promise((r) => setTimeout(r, 500))");
        EXPECT_EQ(valor("location.origin + location.pathname"), "app://david/index.html") << destino;
    }
    // A route that names no file gets the page too.
    const auto pedir = [](const std::string& ruta, const std::string& respuesta) {
        return valor("new Promise((r) => { const x = new XMLHttpRequest(); x.open('GET', '" + ruta +
                     "'); x.onload = () => r(" + respuesta + "); x.onerror = () => r('error'); x.send(); })");
    };
    EXPECT_EQ(pedir("./alguna/ruta", "x.responseText.includes('<div id=\"root\">')"), true);
    EXPECT_EQ(pedir("./favicon.svg", "x.getResponseHeader('content-type')"), "image/svg+xml; charset=utf-8");
}

TEST_F(Escritorio, UnaRutaProfundaMuestraLaAplicacion) {
    // Any route gets the page; its files resolve from the root, so the app
    // draws and the bridge answers there as on index.html.
    valor("location.href = 'app://david/alguna/ruta/profunda?x=1'; true");
    EXPECT_TRUE(prueba::esperar(
        [] {
            auto r = cdp->evaluar("location.pathname === '/alguna/ruta/profunda' && document.readyState === 'complete' && "
                                  "!!document.querySelector('.barra .marca img') && "
                                  "document.querySelector('.barra .marca img').naturalWidth > 0 && "
                                  "getComputedStyle(document.querySelector('.barra')).height === '36px'");
            return r.contains("result") && r["result"].value("value", false);
        },
        20s))
        << valor("document.documentElement.outerHTML.slice(0, 600)").dump();
    EXPECT_EQ(llamada("__APPSHELL__.invoke('ventana_modo')"), json({{"ok", "ancha"}}));
    // Back where the other tests expect the page.
    valor("location.href = 'app://david/index.html'; true");
    ASSERT_TRUE(prueba::esperar(
        [] {
            auto r = cdp->evaluar("location.pathname === '/index.html' && document.readyState === 'complete' && "
                                  "!!window.__APPSHELL__ && !!document.querySelector('.barra')");
            return r.contains("result") && r["result"].value("value", false);
        },
        20s));
}

TEST_F(Escritorio, ColocarLaVentanaMueveLaVentanaReal) {
    for (const char* modo : {"acoplada", "ancha"}) {
        SCOPED_TRACE(modo);
        const json r = llamada(std::string("__APPSHELL__.invoke('ventana_acoplar', {modo: '") + modo + "'})");
        ASSERT_TRUE(r.contains("ok")) << r.dump();
        const json& c = r["ok"];
        const auto geometria = [&] {
            const QStringList ids = ventanas_david();
            return ids.size() == 1 ? salida_de("xwininfo", {"-id", ids[0]}) : QString();
        };
        const auto coincide = [&](const QString& info) {
            return info.contains(QRegularExpression(QStringLiteral(R"(Absolute upper-left X:\s+%1\b)").arg(c["x"].get<int>()))) &&
                   info.contains(QRegularExpression(QStringLiteral(R"(Absolute upper-left Y:\s+%1\b)").arg(c["y"].get<int>()))) &&
                   info.contains(QRegularExpression(QStringLiteral(R"(Width:\s+%1\b)").arg(c["ancho"].get<int>()))) &&
                   info.contains(QRegularExpression(QStringLiteral(R"(Height:\s+%1\b)").arg(c["alto"].get<int>())));
        };
        EXPECT_TRUE(prueba::esperar([&] { return coincide(geometria()); }, 60s)) << c.dump() << "\n" << geometria().toStdString();
        EXPECT_EQ(llamada("__APPSHELL__.invoke('ventana_modo')"), json({{"ok", modo}}));
    }
}

TEST_F(Escritorio, UnSegundoArranqueTraeAlPrimeroYTerminaConCero) {
    // Closing only hides the window; the program goes on.
    EXPECT_EQ(llamada("__APPSHELL__.window.getCurrentWindow().close()"), json({{"ok", nullptr}}));
    EXPECT_TRUE(prueba::esperar([] { return ventanas_david().isEmpty(); }, 60s));
    EXPECT_EQ(programa->proceso().state(), QProcess::Running);

    QProcess segundo;
    segundo.setProcessEnvironment(entorno);
    segundo.start(QString::fromUtf8(prueba::ruta_programa()), {"--otra-cosa"});
    ASSERT_TRUE(segundo.waitForFinished(60000));
    EXPECT_EQ(segundo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(segundo.exitCode(), 0);
    EXPECT_EQ(programa->proceso().state(), QProcess::Running);
    // The running copy came forward; the second one showed nothing.
    EXPECT_TRUE(prueba::esperar([] { return ventanas_david().size() == 1; }, 60s));
    EXPECT_EQ(llamada("__APPSHELL__.window.getCurrentWindow().isVisible()"), json({{"ok", true}}));
}

// The designs tab in the real program: every theme drawn in a frame that runs
// nothing and cannot reach the page (its own opaque origin, so no bridge),
// a write that puts the seven pages on disk, and its way back.
TEST_F(Escritorio, LosDisenosSeVenEnMarcosAparteYSeEscriben) {
    ASSERT_TRUE(pg::usar(valor, pg::todos(".pestana") + ".filter((x) => x.firstChild.textContent === 'Diseños')", "x.click();"));
    ASSERT_TRUE(prueba::esperar(
        [] { return valor("[...document.querySelectorAll('.rejilla-temas iframe')].filter((f) => f.srcdoc.includes('data-diseno')).length") == 5; },
        20s))
        << valor("document.querySelector('.disenos') ? document.querySelector('.disenos').innerText : ''");
    EXPECT_EQ(valor("[...document.querySelectorAll('.rejilla-temas iframe')].every((f) => f.getAttribute('sandbox') === ''"
                    " && f.contentDocument === null && !f.srcdoc.includes('<script'))"),
              true);
    // Drawn small inside their cards.
    EXPECT_EQ(valor("[...document.querySelectorAll('.rejilla-temas iframe')].every((f) => { const r = f.getBoundingClientRect();"
                    " const c = f.closest('.marco-previa').getBoundingClientRect();"
                    " return r.width > 100 && r.width <= c.width + 0.5 && r.height <= c.height + 0.5; })"),
              true);

    // A picture of the tab for the eye (build/capturas/disenos.png).
    const auto captura = cdp->llamar("Page.captureScreenshot", {{"format", "png"}});
    if (captura && captura->contains("result")) {
        QDir().mkpath(QString::fromUtf8(prueba::ruta_capturas()));
        QFile f(QString::fromUtf8(prueba::ruta_capturas()) + "/disenos.png");
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::fromBase64(QByteArray::fromStdString((*captura)["result"].value("data", ""))));
    }

    const auto escribir = [](const std::string& tema) {
        return pg::usar(valor, pg::con_texto(".rejilla-temas button", "Escribir con " + tema), "x.click();");
    };
    ASSERT_TRUE(escribir("Neón"));
    ASSERT_TRUE(prueba::esperar([] { return valor("document.querySelectorAll('.escritos .ruta').length") == 7; }, 60s))
        << valor("document.querySelector('.disenos').innerText");
    const json rutas = valor("[...document.querySelectorAll('.escritos .ruta')].map((r) => r.textContent)");
    for (const auto& r : rutas) EXPECT_TRUE(QFile::exists(QString::fromStdString(r.get<std::string>()))) << r;
    EXPECT_NE(rutas[0].get<std::string>().find("/neon/empezamos.html"), std::string::npos) << rutas;

    // A second theme, then back to the first.
    ASSERT_TRUE(escribir("Lima"));
    ASSERT_TRUE(prueba::esperar([] { return valor("(document.querySelector('.escritos h2') || {}).textContent || ''") == "Diseños «Lima» escritos"; }, 60s));
    ASSERT_TRUE(pg::usar(valor, pg::todos(".escritos button") + ".filter((x) => x.textContent.startsWith('Deshacer'))",
                         "x.click();"));
    ASSERT_TRUE(prueba::esperar([] { return valor("!!document.querySelector('.escritos .hecho')") == true; }, 60s));
    EXPECT_EQ(llamada("__APPSHELL__.invoke('estudio_ultimo').then((u) => u.tema)"), json({{"ok", "neon"}}));
}

// Last: ends the program. The window's own bar has the way out (there may be
// no notification area): the same exit as the tray's, one notice, code 0.
TEST_F(Escritorio, LaSalidaDeLaBarraAvisaUnaVezYTerminaConCero) {
    ASSERT_TRUE(cdp->llamar("Runtime.enable", json::object()));
    EXPECT_EQ(llamada("__APPSHELL__.listen('appshell-exiting', (e) => console.log('saliendo:' + JSON.stringify(e.payload)))"
                      ".then(() => { const b = document.querySelector('.barra button[aria-label=\"Salir de david\"]');"
                      " b.click(); b.click(); return b.title; })"),
              json({{"ok", "Salir de david"}}));
    // The page's notice comes over the DevTools socket, which is only read
    // while events are processed: keep reading until the program is gone,
    // then a little longer for what it sent just before.
    ASSERT_TRUE(prueba::esperar([&] { return programa->proceso().state() == QProcess::NotRunning; }, 60s));
    prueba::esperar([] { return false; }, 500ms);
    EXPECT_EQ(programa->proceso().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programa->proceso().exitCode(), 0);
    int avisos = 0;
    for (const auto& e : cdp->eventos()) {
        if (e.value("method", "") != "Runtime.consoleAPICalled") continue;
        for (const auto& a : e["params"]["args"]) avisos += a.value("value", json()) == "saliendo:null" ? 1 : 0;
    }
    EXPECT_EQ(avisos, 1);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
