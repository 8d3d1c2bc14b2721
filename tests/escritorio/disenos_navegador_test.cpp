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

#include <memory>
#include <string>
#include <vector>

#include "estudio/disenos/pagina.hpp"
#include "estudio/disenos/tema.hpp"
#include "navegador.hpp"
#include "principal_navegador.hpp"

using namespace std::chrono_literals;
using Json = nlohmann::json;
namespace d = estudio::disenos;

namespace {

// How much faster the page's clocks run in the behaviour tests.
constexpr double kRapido = 20.0;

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

// The page, open and settled (its entry animations over), checked for what
// every page must hold: its size, no console error, no request, nothing outside.
void comprobar_pagina(prueba::Navegador& n, const QString& ruta, const d::InfoPieza& info, const std::string& donde,
                      const QString& fragmento = {}) {
    ASSERT_TRUE(n.abrir(ruta, fragmento)) << donde;
    prueba::dormir(1200ms);
    EXPECT_EQ(n.valor("[innerWidth, innerHeight]"), Json::array({info.ancho, info.alto})) << donde;
    EXPECT_EQ(n.valor("document.body.dataset.diseno"), std::string(info.id)) << donde;
    EXPECT_EQ(lineas_consola(n, 2), "") << donde;
    EXPECT_EQ(unir(n.peticiones()), "") << donde;
    const Json fuera = n.valor(kFuera);
    EXPECT_EQ(fuera, Json::array()) << donde << ": " << fuera.dump();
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
    for (d::Pieza p : d::kPiezas) {
        const auto& info = d::info_pieza(p);
        prueba::Navegador n(static_cast<int>(info.ancho), static_cast<int>(info.alto));
        comprobar_pagina(n, pagina(p, tema(), datos), info, tema().id + "/" + std::string(info.id));
        // Without its script the page already shows its texts in place.
        const QString previa = escribir_pagina(tema().id + "-previa-" + std::string(info.id), d::html_diseno(p, tema(), datos, false));
        comprobar_pagina(n, previa, info, tema().id + "/" + std::string(info.id) + " (vista previa)");
        EXPECT_EQ(n.valor("document.scripts.length"), 0);
    }
}

TEST_P(PorTema, TheClockTicksInRealTime) {
    auto datos = datos_normales();
    datos.minutos = 1;
    for (d::Pieza p : {d::Pieza::Empezamos, d::Pieza::Pausa}) {
        prueba::Navegador n(1920, 1080);
        ASSERT_TRUE(n.abrir(pagina(p, tema(), datos, "-reloj")));
        ASSERT_TRUE(n.hasta("/^0[01]:\\d\\d$/.test(document.querySelector('[data-reloj]').textContent)", 3s));
        const Json primero = n.valor("document.querySelector('[data-reloj]').textContent");
        EXPECT_TRUE(n.hasta("document.querySelector('[data-reloj]').textContent !== " + primero.dump(), 3s)) << primero;
        EXPECT_TRUE(n.hasta("/^00:5\\d$/.test(document.querySelector('[data-reloj]').textContent)", 3s));
        EXPECT_EQ(lineas_consola(n, 2), "");
    }
}

TEST_P(PorTema, ACountdownReachesZeroAndStops) {
    auto datos = datos_normales();
    datos.minutos = 1;
    prueba::Navegador n(1920, 1080, kRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Empezamos, tema(), datos, "-cero")));
    ASSERT_TRUE(n.hasta("document.querySelector('[data-reloj]').textContent === '¡Ya casi!'", 10s))
        << n.valor("document.querySelector('[data-reloj]').textContent");
    prueba::dormir(500ms);
    EXPECT_EQ(n.valor("document.querySelector('[data-reloj]').textContent"), "¡Ya casi!");
    EXPECT_EQ(lineas_consola(n, 2), "");

    // No minutes: no clock on screen.
    datos.minutos = 0;
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Pausa, tema(), datos, "-sin-reloj")));
    EXPECT_EQ(n.valor("getComputedStyle(document.querySelector('[data-reloj]')).display"), "none");
}

// The banner's message texts seen over `cuanto` of the page's own time.
std::vector<std::string> mensajes_vistos(prueba::Navegador& n, std::chrono::milliseconds real) {
    std::vector<std::string> vistos;
    const auto fin = std::chrono::steady_clock::now() + real;
    while (std::chrono::steady_clock::now() < fin) {
        const Json t = n.valor("[...document.querySelectorAll('[data-mensajes] .mensaje')].map((m) => m.textContent).join('|')");
        if (t.is_string() && (vistos.empty() || vistos.back() != t.get<std::string>())) vistos.push_back(t.get<std::string>());
        prueba::dormir(15ms);
    }
    return vistos;
}

TEST_P(PorTema, TheBannerTurnsItsMessages) {
    auto datos = datos_normales();
    datos.mensajes = {"Uno", "Dos", "Tres"};
    prueba::Navegador n(1920, 1080, kRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Banner, tema(), datos, "-rota")));
    // 8 s per message on the page's clock: three turns in 1.2 s at this speed
    // (the old message leaves before the next one comes, so the box may be
    // seen empty or with the leaving one for a moment).
    std::vector<std::string> vistos;
    for (const auto& v : mensajes_vistos(n, 1500ms))
        if (v == "Uno" || v == "Dos" || v == "Tres") vistos.push_back(v);
    ASSERT_GE(vistos.size(), 4u) << unir(vistos);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(vistos[i], datos.mensajes[i % 3]) << unir(vistos);
    EXPECT_EQ(lineas_consola(n, 2), "");

    // One message stays still.
    datos.mensajes = {"Solo"};
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Banner, tema(), datos, "-quieto")));
    EXPECT_EQ(mensajes_vistos(n, 800ms), std::vector<std::string>{"Solo"});
}

const char* kAlerta = "(() => { const a = document.querySelector('[data-alerta]'); return {clases: a.className, tipo: a.dataset.tipo || '', "
                      "nivel: a.dataset.nivel || '', textos: ['icono', 'tipo', 'quien', 'detalle'].map((c) => a.querySelector('.' + c).textContent), "
                      "hijos: a.querySelectorAll('.quien *, .detalle *').length}; })()";

TEST_P(PorTema, AnAlertComesShowsAsTextAndLeaves) {
    prueba::Navegador n(1920, 1080, kRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), datos_normales(), "-alerta")));
    ASSERT_TRUE(n.hasta("document.querySelector('[data-alerta]').classList.contains('oculta')", 3s));
    // Anything but an object is ignored.
    n.valor("(window.dispatchEvent(new CustomEvent('david-alerta', {detail: 'raid'})), true)");
    prueba::dormir(200ms);
    EXPECT_EQ(n.valor("document.querySelector('[data-alerta]').classList.contains('oculta')"), true);

    n.valor("(window.dispatchEvent(new CustomEvent('david-alerta', {detail: {tipo: 'raid', quien: '<b>Ana</b>', "
            "detalle: '42 espectadores <img src=x>'}})), true)");
    ASSERT_TRUE(n.hasta("document.querySelector('[data-alerta]').classList.contains('entra')", 2s));
    const Json a = n.valor(kAlerta);
    EXPECT_EQ(a["tipo"], "raid");
    EXPECT_EQ(a["nivel"], "grande");
    EXPECT_EQ(a["textos"], Json::array({"⚑", "Raid", "<b>Ana</b>", "42 espectadores <img src=x>"}));
    EXPECT_EQ(a["hijos"], 0);
    // 6 s and 2 more for a big one, then 500 ms to leave: under a second here.
    EXPECT_TRUE(n.hasta("document.querySelector('[data-alerta]').classList.contains('oculta')", 3s)) << n.valor(kAlerta);
    EXPECT_EQ(lineas_consola(n, 2), "");
    EXPECT_EQ(unir(n.peticiones()), "");

    // An English page says its labels in English.
    auto ingles = datos_normales();
    ingles.ingles = true;
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), ingles, "-alerta-en")));
    n.valor("(window.dispatchEvent(new CustomEvent('david-alerta', {detail: {tipo: 'seguidor', quien: 'Ana'}})), true)");
    ASSERT_TRUE(n.hasta("document.querySelector('[data-alerta]').classList.contains('entra')", 2s));
    EXPECT_EQ(n.valor(kAlerta)["textos"], Json::array({"♥", "New follower", "Ana", ""}));

    // Still photo of one kind: filled, entered, no listener.
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), datos_normales(), "-alerta"), "quieto=raid"));
    ASSERT_TRUE(n.hasta("document.querySelector('[data-alerta]').classList.contains('entra')", 2s));
    EXPECT_EQ(n.valor(kAlerta)["textos"], Json::array({"⚑", "Raid", "EquipoFaro", "42 espectadores"}));
}

TEST_P(PorTema, ARainOfAlertsKeepsThePageWhole) {
    // At the usual speed-up each alert stays a few hundred milliseconds, long
    // enough for the poll below to see it also on a busy two-core machine.
    prueba::Navegador n(1920, 1080, kRapido);
    ASSERT_TRUE(n.abrir(pagina(d::Pieza::Alertas, tema(), datos_normales(), "-lluvia")));
    n.valor("(() => { for (let i = 0; i < 200; i++) window.dispatchEvent(new CustomEvent('david-alerta', "
            "{detail: {tipo: i % 2 ? 'regalo' : 'desconocido', quien: 'u' + i, detalle: ''}})); return true; })()");
    ASSERT_TRUE(n.hasta("document.querySelector('[data-alerta]').classList.contains('entra')", 2s));
    // The first shows (unless a slow poll comes after it has gone); of the
    // rest only the newest 30 wait.
    const Json primera = n.valor("document.querySelector('[data-alerta] .quien').textContent");
    ASSERT_TRUE(primera.is_string());
    const int numero_primera = std::stoi(primera.get<std::string>().substr(1));
    EXPECT_TRUE(numero_primera == 0 || numero_primera >= 170) << primera;
    std::vector<std::string> quienes;
    const auto fin = std::chrono::steady_clock::now() + 40s;
    while (std::chrono::steady_clock::now() < fin && (quienes.empty() || quienes.back() != "u199")) {
        const Json q = n.valor("document.querySelector('[data-alerta] .quien').textContent");
        if (q.is_string() && (quienes.empty() || quienes.back() != q.get<std::string>())) quienes.push_back(q.get<std::string>());
        prueba::dormir(10ms);
    }
    ASSERT_FALSE(quienes.empty());
    EXPECT_EQ(quienes.back(), "u199");
    ASSERT_GE(quienes.size(), 2u);
    // Only the newest 30 waited: after the first, every alert seen is one of
    // u170…u199, in order. (A loaded machine may poll past one or two of them
    // while the page runs fast, so the seen list need not hold all 30.)
    int anterior = 169;
    for (std::size_t i = 1; i < quienes.size(); ++i) {
        const int n = std::stoi(quienes[i].substr(1));
        EXPECT_GT(n, anterior) << unir(quienes);
        anterior = n;
    }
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
    for (const auto& [que, datos] : casos) {
        for (d::Pieza p : d::kPiezas) {
            const auto& info = d::info_pieza(p);
            const std::string donde = tema().id + "/" + std::string(info.id) + " con " + que;
            prueba::Navegador n(static_cast<int>(info.ancho), static_cast<int>(info.alto), kRapido);
            const QString ruta = pagina(p, tema(), datos, "-hostil");
            comprobar_pagina(n, ruta, info, donde);
            // The page's own two scripts, nothing the texts made.
            EXPECT_EQ(n.valor("document.scripts.length"), 2) << donde;
            EXPECT_EQ(n.valor(kIntrusos), Json::array()) << donde;
            EXPECT_EQ(n.valor("document.getElementById('david-config') !== null && typeof JSON.parse(document.getElementById('david-config').textContent) === 'object'"),
                      true)
                << donde;
            switch (p) {
                case d::Pieza::Empezamos:
                    // Cut to 180 minutes, and still counting.
                    EXPECT_TRUE(n.hasta("/^1[78]\\d:\\d\\d$/.test(document.querySelector('[data-reloj]').textContent)", 3s)) << donde;
                    break;
                case d::Pieza::Banner: {
                    std::vector<std::string> distintos;
                    for (const auto& v : mensajes_vistos(n, 1200ms))
                        if (!v.empty() && v.find('|') == std::string::npos) distintos.push_back(v);
                    EXPECT_GE(distintos.size(), 2u) << donde;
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
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Temas, PorTema, ::testing::Range(0, 5), nombre_tema);

}  // namespace

int main(int argc, char** argv) { return prueba::correr_pruebas_navegador(argc, argv, carpeta); }
