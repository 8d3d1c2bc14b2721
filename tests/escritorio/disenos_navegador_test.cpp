// Every stock page of every theme in a real web engine, opened from its file
// as OBS opens a local browser source: no console error, no request, every
// piece inside its own size, and the behaviour running (the clock ticks, a
// countdown reaches zero, the banner turns, an alert comes and goes). Then
// the same pages with hostile texts in every field: shown as text, cut, and
// the page and its behaviour unharmed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/tema.hpp"
#include "navegador.hpp"
#include "principal_navegador.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace d = estudio::disenos;

namespace {

// How much faster the page's clocks run in the behaviour tests; the second
// for the tests that only watch the page's own clock go by (every change is
// recorded by the page itself, so none is missed however fast it runs).
constexpr double kRapido = 20.0;
constexpr double kMuyRapido = 100.0;
// How long a wait for the page may take before the test gives it up: only a
// page that never gets there reaches it, however busy the machine.
constexpr auto kPerro = std::chrono::seconds(60);

std::unique_ptr<QTemporaryDir> carpeta;

QString escribir_pagina(const std::string& nombre, const std::string& html) {
    const QString ruta = carpeta->filePath(QString::fromStdString(nombre) + ".html");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(html.data(), static_cast<qint64>(html.size()));
    return ruta;
}

QString pagina(d::Pieza p, const d::Tema& t, const d::Datos& datos, const std::string& extra = "") {
    return escribir_pagina(t.id + "-" + std::string(d::id_pieza(p)) + extra, d::html_diseno(p, t, datos, true));
}

d::Datos datos_normales() {
    d::Datos x;
    x.nombre = "Luna Peque";
    x.minutos = 5;
    x.redes = {"@lunapeque", "twitch.tv/lunapeque", "YouTube: Luna"};
    x.mensajes = {"¡Gracias por estar aquí!", "Sígueme para no perderte nada"};
    return x;
}

std::string lineas_consola(const prueba::Navegador& n, int nivel_minimo) {
    std::string out;
    for (const auto& l : n.consola())
        if (l.nivel >= nivel_minimo) out += "  [" + std::to_string(l.nivel) + "] " + l.texto + " (línea " + std::to_string(l.linea) + ")\n";
    return out;
}

std::string unir(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += "  " + s + "\n";
    return out;
}

std::vector<std::string> textos(const Json& j) {
    std::vector<std::string> out;
    if (j.is_array())
        for (const auto& x : j) out.push_back(x.is_string() ? x.get<std::string>() : x.dump());
    return out;
}

// Starts recording in the page every value `expresion` (a text) takes, in
// window[`nombre`], from now on: the page itself notes each change of its
// document, so none is missed, however short.
// With `condicion`, only the values taken while it holds.
std::string grabar(const std::string& nombre, const std::string& expresion, const std::string& condicion = "true") {
    return "(() => { const v = window." + nombre + " = []; const mira = () => { let t; try { if ((" + condicion +
           ") !== true) return; t = (" + expresion + "); } catch (e) { return; } if (!v.length || v[v.length - 1] !== t) v.push(t); };"
           " new MutationObserver(mira).observe(document.documentElement, {subtree: true, childList: true,"
           " characterData: true, attributes: true}); mira(); return true; })()";
}

const char* kMensajes = "[...document.querySelectorAll('[data-mensajes] .mensaje')].map((m) => m.textContent).join('|')";
const char* kReloj = "document.querySelector('[data-reloj]').textContent";

// Every element that is drawn outside the page's own size (the moving
// background, 20 % larger than the page by design, aside).
const char* kFuera = R"((() => {
  const W = innerWidth, H = innerHeight, fuera = [];
  const nombre = (el) => el.tagName.toLowerCase() + (el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : '');
  for (const el of document.body.querySelectorAll('*')) {
    if (el.matches('script, style') || el.closest('.fondo-vivo, .rejilla')) continue;
    const cs = getComputedStyle(el);
    if (cs.display === 'none' || cs.visibility === 'hidden') continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) continue;
    if (r.left < -1 || r.top < -1 || r.right > W + 1 || r.bottom > H + 1)
      fuera.push(nombre(el) + ' [' + [r.left, r.top, r.right, r.bottom].map(Math.round).join(', ') + ']');
  }
  return fuera;
})())";

// Elements a page may hold that a streamer's text must never become.
const char* kIntrusos = "[...document.querySelectorAll('img, iframe, object, embed, svg, video, audio, a, b:not(.firma > b), strong:not(.firma > strong), i:not(.puntos > i), link, meta[http-equiv]')].map((e) => e.outerHTML.slice(0, 80))";

// One page to check: its file, the design it holds and how to name it.
struct Caso {
    QString ruta;
    const d::InfoPieza* info;
    std::string donde;
};

// The one view of the run, made once (a new view costs the engine a new
// process) and gone before the engine; each test sizes it for its page.
// Pages opened side by side in several views were slower, not faster: on a
// machine without a graphics card every extra view that paints costs the
// software renderer as much as the page itself.
std::unique_ptr<prueba::Navegador> la_vista;

struct SinVista : ::testing::Environment {
    void TearDown() override { la_vista.reset(); }
};
const auto* const sin_vista = ::testing::AddGlobalTestEnvironment(new SinVista);

prueba::Navegador& vista(int ancho, int alto, double aceleracion = 1.0) {
    if (!la_vista) la_vista = std::make_unique<prueba::Navegador>(ancho, alto, aceleracion);
    la_vista->ajustar(ancho, alto, aceleracion);
    return *la_vista;
}

// Each page opened and, once settled (its fonts in, its entrance animations
// over, waited for as the page's own events), checked for what every page
// must hold: its size, no console error, no request, nothing outside; then
// `ademas` checks more on it.
using Ademas = std::function<void(std::size_t, prueba::Navegador&)>;

void abrir_y_comprobar(const std::vector<Caso>& casos, double aceleracion, const Ademas& ademas) {
    for (std::size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        prueba::Navegador& n = vista(static_cast<int>(c.info->ancho), static_cast<int>(c.info->alto), aceleracion);
        ASSERT_TRUE(n.abrir(c.ruta)) << c.donde;
        EXPECT_TRUE(n.asentada()) << c.donde;
        EXPECT_EQ(n.valor("[innerWidth, innerHeight]"), Json::array({c.info->ancho, c.info->alto})) << c.donde;
        EXPECT_EQ(n.valor("document.body.dataset.diseno"), std::string(c.info->id)) << c.donde;
        EXPECT_EQ(lineas_consola(n, 2), "") << c.donde;
        EXPECT_EQ(unir(n.peticiones()), "") << c.donde;
        const Json fuera = n.valor(kFuera);
        EXPECT_EQ(fuera, Json::array()) << c.donde << ": " << fuera.dump();
        ademas(i, n);
    }
}

class PorTema : public ::testing::TestWithParam<int> {
protected:
    const d::Tema& tema() const { return d::temas_stock()[static_cast<std::size_t>(GetParam())]; }
};

std::string nombre_tema(const ::testing::TestParamInfo<int>& i) {
    return d::temas_stock()[static_cast<std::size_t>(i.param)].id;
}

TEST_P(PorTema, EveryPieceLoadsCleanAndFitsItsSize) {
    const auto datos = datos_normales();
    std::vector<Caso> casos;
    for (d::Pieza p : d::kPiezas) {
        const auto& info = d::info_pieza(p);
        const std::string donde = tema().id + "/" + std::string(info.id);
        casos.push_back({pagina(p, tema(), datos), &info, donde});
        // Without its script the page already shows its texts in place.
        casos.push_back({escribir_pagina(tema().id + "-previa-" + std::string(info.id), d::html_diseno(p, tema(), datos, false)),
                         &info, donde + " (vista previa)"});
    }
    abrir_y_comprobar(casos, 1.0, [&](std::size_t i, prueba::Navegador& n) {
        if (i % 2 == 1) {
            EXPECT_EQ(n.valor("document.scripts.length"), 0) << casos[i].donde;
        }
        // At rest nothing animates: a CSS animation that never ends keeps
        // the engine drawing every frame.
        EXPECT_EQ(n.valor("document.getAnimations().map((a) => a.animationName || String(a.id))"), Json::array())
            << casos[i].donde;
    });
}

TEST_P(PorTema, TheBackgroundDriftsOnTheBeat) {
    // Thirteen seconds of the page's clock, stopped but for the test: half of
    // the way. The page notes each step of the blobs with its own time and
    // where both blobs stand after it. Seven seconds in, its timers fire
    // 1.72 s late, as on a busy machine.
    prueba::Navegador& n = vista(1920, 1080, prueba::kRelojParado);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Final, tema(), datos_normales(), "-deriva")));
    ASSERT_TRUE(n.asentada());
    const Json inicio = n.valor(
        "(() => { const v = window.__pasos = []; const m = [...document.querySelectorAll('.fondo-vivo > div')];"
        " const donde = (e) => (/translate\\((-?\\d+)px, (-?\\d+)px\\)/.exec(e.style.transform) || [0, 0, 0]).slice(1).map(Number);"
        " new MutationObserver(() => v.push({t: Date.now(), manchas: m.map(donde)}))"
        ".observe(document.querySelector('.fondo-vivo'), {subtree: true, attributes: true}); return Date.now(); })()");
    ASSERT_TRUE(inicio.is_number()) << inicio;
    ASSERT_TRUE(n.pasar(6s));
    ASSERT_TRUE(n.tarde(1720ms));
    ASSERT_TRUE(n.pasar(13s - 7720ms));
    const Json pasos = n.valor("window.__pasos");
    ASSERT_TRUE(pasos.is_array()) << pasos;
    if (n.valor("getComputedStyle(document.querySelector('.fondo-vivo')).display") == "none") {
        // A theme without the background keeps no timer moving it.
        EXPECT_EQ(pasos, Json::array());
    } else {
        // Steps only on the beat (whole seconds of the page's clock since it
        // started, the late beat as soon as it could), one at a time (a timer
        // of each blob would make two steps at one time). Each step draws a
        // frame, so none moves the blobs by less than 8 pixels; none jumps
        // further than the path goes in a beat at its fastest (13 pixels a
        // second), so the drift looks as smooth as one step a second.
        const std::vector<double> latidos{1000, 2000, 3000, 4000, 5000, 6000, 7720, 8000, 9000, 10000, 11000, 12000, 13000};
        ASSERT_GE(pasos.size(), 5u) << pasos;
        EXPECT_LT(pasos.size(), latidos.size()) << pasos;
        double antes_t = 0;
        std::vector<std::pair<double, double>> antes{{0, 0}, {0, 0}};
        for (const auto& p : pasos) {
            const double t = p["t"].get<double>() - inicio.get<double>();
            EXPECT_NE(std::find(latidos.begin(), latidos.end(), t), latidos.end()) << t << " " << pasos;
            EXPECT_GT(t, antes_t) << pasos;
            ASSERT_TRUE(p["manchas"].is_array() && p["manchas"].size() == 2) << pasos;
            double mayor = 0;
            for (std::size_t i = 0; i < 2; ++i) {
                const double x = p["manchas"][i][0].get<double>(), y = p["manchas"][i][1].get<double>();
                const double salto = std::max(std::abs(x - antes[i].first), std::abs(y - antes[i].second));
                EXPECT_LE(salto, 14.0 * std::max(1.0, (t - antes_t) / 1000.0)) << t << " " << pasos;
                mayor = std::max(mayor, salto);
                antes[i] = {x, y};
            }
            EXPECT_GE(mayor, 8.0) << t << " " << pasos;
            antes_t = t;
        }
        for (const auto& [x, y] : antes) EXPECT_GT(std::hypot(x, y), 40.0) << pasos;
    }
    EXPECT_EQ(n.valor("document.getAnimations().length"), 0);
    EXPECT_EQ(lineas_consola(n, 2), "");
}

TEST_P(PorTema, TheClockTicksInRealTime) {
    auto datos = datos_normales();
    datos.minutos = 1;
    // On the page's clock, stopped but for the test: one second of it takes
    // one second off the clock shown, each on its own second.
    for (d::Pieza p : {d::Pieza::Empezamos, d::Pieza::Pausa}) {
        prueba::Navegador& n = vista(1920, 1080, prueba::kRelojParado);
        ASSERT_TRUE(n.abrir(pagina(p, tema(), datos, "-reloj")));
        n.valor(grabar("__relojes", kReloj));
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(n.pasar(1s));
        EXPECT_EQ(textos(n.valor("window.__relojes")), (std::vector<std::string>{"01:00", "00:59", "00:58", "00:57"}))
            << d::id_pieza(p);
        EXPECT_EQ(lineas_consola(n, 2), "");
    }
}

TEST_P(PorTema, ACountdownReachesZeroAndStops) {
    auto datos = datos_normales();
    datos.minutos = 1;
    prueba::Navegador& n = vista(1920, 1080, kMuyRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Empezamos, tema(), datos, "-cero")));
    ASSERT_TRUE(n.hasta(std::string(kReloj) + " === '¡Ya casi!'", kPerro)) << n.valor(kReloj);
    // Five more seconds of the page's clock: the text stays.
    n.valor(grabar("__cero", kReloj));
    ASSERT_TRUE(n.pasar(5s));
    EXPECT_EQ(textos(n.valor("window.__cero")), std::vector<std::string>{"¡Ya casi!"});
    EXPECT_EQ(lineas_consola(n, 2), "");

    // No minutes: no clock on screen.
    datos.minutos = 0;
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Pausa, tema(), datos, "-sin-reloj")));
    EXPECT_EQ(n.valor("getComputedStyle(document.querySelector('[data-reloj]')).display"), "none");
}

// The texts of `vistos` that are one of `mensajes`, in order.
std::vector<std::string> solo(const Json& vistos, const std::vector<std::string>& mensajes) {
    std::vector<std::string> out;
    for (const auto& v : textos(vistos))
        if (std::find(mensajes.begin(), mensajes.end(), v) != mensajes.end()) out.push_back(v);
    return out;
}

TEST_P(PorTema, TheBannerTurnsItsMessages) {
    auto datos = datos_normales();
    datos.mensajes = {"Uno", "Dos", "Tres"};
    prueba::Navegador& n = vista(1920, 1080, kRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Banner, tema(), datos, "-rota")));
    // 8 s per message on the page's clock. The old message leaves before the
    // next one comes, so the box may be seen empty or with the leaving one
    // for a moment: only whole messages count.
    n.valor(grabar("__vistos", kMensajes));
    ASSERT_TRUE(n.hasta("window.__vistos.filter((v) => ['Uno', 'Dos', 'Tres'].includes(v)).length >= 5", kPerro))
        << unir(textos(n.valor("window.__vistos")));
    // Each message after the one before it, round and round (the first seen
    // may already be a later one on a slow machine).
    const auto vistos = solo(n.valor("window.__vistos"), datos.mensajes);
    const auto primero = std::find(datos.mensajes.begin(), datos.mensajes.end(), vistos[0]) - datos.mensajes.begin();
    for (std::size_t i = 0; i < vistos.size(); ++i)
        EXPECT_EQ(vistos[i], datos.mensajes[(static_cast<std::size_t>(primero) + i) % 3]) << unir(vistos);
    EXPECT_EQ(lineas_consola(n, 2), "");

    // One message stays still: three of its turns on the page's clock.
    datos.mensajes = {"Solo"};
    prueba::Navegador& quieto = vista(1920, 1080, kMuyRapido);
    ASSERT_TRUE(quieto.abrir(pagina(d::Pieza::Banner, tema(), datos, "-quieto")));
    quieto.valor(grabar("__vistos", kMensajes));
    ASSERT_TRUE(quieto.pasar(24s));
    EXPECT_EQ(textos(quieto.valor("window.__vistos")), std::vector<std::string>{"Solo"});
}

const char* kAlerta = "(() => { const a = document.querySelector('[data-alerta]'); return {clases: a.className, tipo: a.dataset.tipo || '', "
                      "nivel: a.dataset.nivel || '', textos: ['icono', 'tipo', 'quien', 'detalle'].map((c) => a.querySelector('.' + c).textContent), "
                      "hijos: a.querySelectorAll('.quien *, .detalle *').length}; })()";
const char* kOculta = "document.querySelector('[data-alerta]').classList.contains('oculta')";
const char* kEntra = "document.querySelector('[data-alerta]').classList.contains('entra')";

TEST_P(PorTema, AnAlertComesShowsAsTextAndLeaves) {
    prueba::Navegador& n = vista(1920, 1080, prueba::kRelojParado);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), datos_normales(), "-alerta")));
    ASSERT_TRUE(n.hasta(kOculta, kPerro));
    // Anything but an object is ignored: a moment of the page's clock later
    // nothing shows.
    n.valor("(window.dispatchEvent(new CustomEvent('david-alerta', {detail: 'raid'})), true)");
    ASSERT_TRUE(n.pasar(1s));
    EXPECT_EQ(n.valor(kOculta), true);

    // Read by the page the moment it enters (it stays under half a second).
    n.valor(grabar("__alertas", kAlerta, kEntra));
    n.valor("(window.dispatchEvent(new CustomEvent('david-alerta', {detail: {tipo: 'raid', quien: '<b>Ana</b>', "
            "detalle: '42 espectadores <img src=x>'}})), true)");
    ASSERT_TRUE(n.hasta("window.__alertas.length > 0", kPerro)) << n.valor(kAlerta);
    const Json a = n.valor("window.__alertas[0]");
    EXPECT_EQ(a["tipo"], "raid");
    EXPECT_EQ(a["nivel"], "grande");
    EXPECT_EQ(a["textos"], Json::array({"⚑", "Raid", "<b>Ana</b>", "42 espectadores <img src=x>"}));
    EXPECT_EQ(a["hijos"], 0);
    // 6 s and 2 more for a big one, then 500 ms to leave, on the page's clock.
    ASSERT_TRUE(n.pasar(7999ms));
    EXPECT_EQ(n.valor(kEntra), true);
    ASSERT_TRUE(n.pasar(1ms));
    EXPECT_EQ(n.valor(kEntra), false);
    EXPECT_EQ(n.valor(kOculta), false);
    ASSERT_TRUE(n.pasar(499ms));
    EXPECT_EQ(n.valor(kOculta), false);
    ASSERT_TRUE(n.pasar(1ms));
    EXPECT_EQ(n.valor(kOculta), true) << n.valor(kAlerta);
    EXPECT_EQ(lineas_consola(n, 2), "");
    EXPECT_EQ(unir(n.peticiones()), "");

    // An English page says its labels in English.
    auto ingles = datos_normales();
    ingles.ingles = true;
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), ingles, "-alerta-en")));
    n.valor(grabar("__alertas", kAlerta, kEntra));
    n.valor("(window.dispatchEvent(new CustomEvent('david-alerta', {detail: {tipo: 'seguidor', quien: 'Ana'}})), true)");
    ASSERT_TRUE(n.hasta("window.__alertas.length > 0", kPerro)) << n.valor(kAlerta);
    EXPECT_EQ(n.valor("window.__alertas[0]")["textos"], Json::array({"♥", "New follower", "Ana", ""}));

    // Still photo of one kind: filled, entered, no listener.
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), datos_normales(), "-alerta"), "quieto=raid"));
    EXPECT_EQ(n.cuando(kEntra, kAlerta, kPerro)["textos"], Json::array({"⚑", "Raid", "EquipoFaro", "42 espectadores"}));
}

TEST_P(PorTema, ARainOfAlertsKeepsThePageWhole) {
    // The page notes every name it shows, so it may run as fast as it likes.
    prueba::Navegador& n = vista(1920, 1080, kMuyRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), datos_normales(), "-lluvia")));
    n.valor(grabar("__quienes", "document.querySelector('[data-alerta] .quien').textContent"));
    n.valor("(() => { for (let i = 0; i < 200; i++) window.dispatchEvent(new CustomEvent('david-alerta', "
            "{detail: {tipo: i % 2 ? 'regalo' : 'desconocido', quien: 'u' + i, detalle: ''}})); return true; })()");
    EXPECT_TRUE(n.hasta("window.__quienes[window.__quienes.length - 1] === 'u199'", kPerro));
    // The first shows at once; of the rest only the newest 30 waited, and
    // they come in order.
    std::vector<std::string> esperados{"u0"};
    for (int i = 170; i < 200; ++i) esperados.push_back("u" + std::to_string(i));
    // (The first value noted is the box before the rain.)
    std::vector<std::string> quienes = textos(n.valor("window.__quienes"));
    if (!quienes.empty()) quienes.erase(quienes.begin());
    EXPECT_EQ(quienes, esperados) << unir(quienes);
    EXPECT_EQ(lineas_consola(n, 2), "");
}

// ---- Hostile texts ------------------------------------------------------------

struct Hostil {
    const char* que;
    std::string texto;
};

std::string repetir(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<Hostil> hostiles() {
    return {
        {"markup", "<img src=\"http://127.0.0.1:9/x.png\" onerror=\"console.error('inyectado')\"><b>negrita</b>"},
        {"script", "</script><script>console.error('inyectado')</script><!--"},
        {"placeholders", "{{JS}} {{REDES}} {{CONFIG}} {{NOMBRE}} ${x} \\u003c"},
        // A family, a flag and a thumb with a skin tone: several code points drawn as one each.
        {"emoji", repetir("\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 \xf0\x9f\x87\xaa\xf0\x9f\x87\xb8 "
                          "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd ",
                          20)},
        {"combining", repetir("Z\xcc\xa4\xcd\x94\xcd\xa7\xcc\x91\xcc\x93" "a\xcc\x88\xcd\x96\xcc\xadl\xcd\xae\xcc\x92", 20)},
        {"rtl", repetir("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xe2\x80\xae" "abc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ", 12)},
        {"long word", repetir("W", 300)},
        {"controls", "a\x01\x1b[31m\x7f\xc2\x85" "b\r\n\tc"},
    };
}

d::Datos datos_hostiles(const std::string& t) {
    d::Datos x;
    x.nombre = t;
    x.titulo = t;
    x.subtitulo = t + t;
    x.minutos = 500;
    for (int i = 0; i < 8; ++i) x.redes.push_back(std::to_string(i) + t);
    for (int i = 0; i < 12; ++i) x.mensajes.push_back(std::to_string(i) + t);
    return x;
}

// Every field exactly at its limit, in wide letters with spaces.
d::Datos datos_al_limite() {
    const auto ancho = [](std::size_t n) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i) t += (i % 6 == 5) ? ' ' : 'M';
        t.back() = 'M';
        return t;
    };
    d::Datos x;
    x.nombre = ancho(d::kLimiteNombre);
    x.titulo = ancho(d::kLimiteTitulo);
    x.subtitulo = ancho(d::kLimiteSubtitulo);
    x.minutos = d::kLimiteMinutos;
    for (std::size_t i = 0; i < d::kLimiteRedes; ++i) x.redes.push_back(std::to_string(i) + ancho(d::kLimiteRed - 1));
    for (std::size_t i = 0; i < d::kLimiteMensajes; ++i) x.mensajes.push_back(std::to_string(i) + ancho(d::kLimiteMensaje - 1));
    return x;
}

TEST_P(PorTema, HostileTextsStayTextAndBreakNothing) {
    std::vector<std::pair<std::string, d::Datos>> casos;
    for (const Hostil& h : hostiles()) casos.emplace_back(h.que, datos_hostiles(h.texto));
    casos.emplace_back("every field at its limit", datos_al_limite());
    for (std::size_t k = 0; k < casos.size(); ++k) {
        const auto& [que, datos] = casos[k];
        std::vector<Caso> paginas;
        for (d::Pieza p : d::kPiezas) {
            const auto& info = d::info_pieza(p);
            paginas.push_back({pagina(p, tema(), datos, "-hostil-" + std::to_string(k)), &info,
                               tema().id + "/" + std::string(info.id) + " con " + que});
        }
        // The page's clock stands still but for the test, so the countdown
        // is read exactly.
        abrir_y_comprobar(paginas, prueba::kRelojParado, [&](std::size_t i, prueba::Navegador& n) {
            const std::string& donde = paginas[i].donde;
            // The page's own two scripts, nothing the texts made.
            EXPECT_EQ(n.valor("document.scripts.length"), 2) << donde;
            EXPECT_EQ(n.valor(kIntrusos), Json::array()) << donde;
            EXPECT_EQ(n.valor("document.getElementById('david-config') !== null && typeof JSON.parse(document.getElementById('david-config').textContent) === 'object'"),
                      true)
                << donde;
            switch (d::kPiezas[i]) {
                case d::Pieza::Empezamos:
                    // Cut to 180 minutes, and still counting.
                    EXPECT_EQ(n.valor(kReloj), Json("180:00")) << donde;
                    EXPECT_TRUE(n.pasar(1s)) << donde;
                    EXPECT_EQ(n.valor(kReloj), Json("179:59")) << donde;
                    break;
                case d::Pieza::Banner: {
                    // It turns to another whole message.
                    n.valor(grabar("__vistos", kMensajes));
                    EXPECT_TRUE(n.pasar(20s)) << donde;
                    EXPECT_GE(n.valor("new Set(window.__vistos.filter((v) => v !== '' && !v.includes('|'))).size"), 2)
                        << donde << "\n" << unir(textos(n.valor("window.__vistos")));
                    break;
                }
                case d::Pieza::Marco: {
                    // The name as text: no more than 40 characters of it.
                    const Json t = n.valor("[...document.querySelector('.marco .nombre').textContent].length");
                    EXPECT_TRUE(t.is_number() && t.get<int>() <= 40) << donde << ": " << t;
                    break;
                }
                default:
                    break;
            }
            EXPECT_EQ(lineas_consola(n, 2), "") << donde;
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Temas, PorTema, ::testing::Range(0, 5), nombre_tema);

}  // namespace

int main(int argc, char** argv) { return prueba::correr_pruebas_navegador(argc, argv, carpeta); }
