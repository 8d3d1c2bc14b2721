// Kit pages in a real web engine, opened from their files as OBS opens a
// local browser source: the page's own behaviour script runs under the
// page's content policy, the embedded fonts load, nothing is fetched, and
// markup that tries to load or run anything else is stopped by the policy.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <memory>
#include <string>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "navegador.hpp"
#include "principal_navegador.hpp"

using namespace std::chrono_literals;
namespace am = estudio::a_medida;
namespace d = estudio::disenos;

namespace {

std::unique_ptr<QTemporaryDir> carpeta;

QString escribir(const std::string& nombre, const std::string& html) {
    const QString ruta = carpeta->filePath(QString::fromStdString(nombre) + ".html");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(html.data(), static_cast<qint64>(html.size()));
    return ruta;
}

am::Kit kit() {
    am::Kit k;
    k.json.nombre = "LunaPeque";
    k.json.fuentes = {"teko", "mrdafoe"};
    k.json.extra = {{"LOGO", "<svg viewBox=\"0 0 10 10\" width=\"80\" height=\"80\"><circle cx=\"5\" cy=\"5\" r=\"4\" "
                             "fill=\"#f0f\"/></svg>"}};
    k.estilo = "h1{font-family:'Teko';font-size:120px;color:#fff}.firma{font-family:'Mr Dafoe';font-size:60px}"
               "body{background:#123}";
    k.piezas = {{"pausa", "<div>{{LOGO}}<h1>Vuelvo enseguida</h1><p class=\"firma\">{{NOMBRE}}</p>"
                          "<span data-reloj>05:00</span></div>"}};
    return k;
}

std::string errores(const prueba::Navegador& n) {
    std::string out;
    for (const auto& l : n.consola())
        if (l.nivel >= 2) out += "  " + l.texto + "\n";
    return out;
}

TEST(KitNavegador, LaPaginaFuncionaConSuPolitica) {
    const am::Kit k = kit();
    ASSERT_EQ(am::comprobar_pieza(k, {d::Pieza::Pausa}), am::Hallazgos{});
    d::Datos datos;
    datos.titulo = "Vuelvo en nada";
    const auto ruta = escribir("pausa", am::html_pieza(d::Pieza::Pausa, k, datos));
    prueba::Navegador n(1920, 1080);
    ASSERT_TRUE(n.abrir(ruta));
    // The behaviour script ran: it put the title and started the countdown.
    EXPECT_TRUE(n.hasta("document.querySelector('h1').textContent === 'Vuelvo en nada'", 60s));
    EXPECT_TRUE(n.hasta("/^0[45]:[0-5][0-9]$/.test(document.querySelector('[data-reloj]').textContent)", 60s));
    // The embedded fonts are there and used.
    EXPECT_TRUE(n.hasta("document.fonts.status === 'loaded'", 60s));
    EXPECT_EQ(n.valor("document.fonts.check(\"120px 'Teko'\") && document.fonts.check(\"60px 'Mr Dafoe'\")"), true);
    EXPECT_EQ(n.valor("[...document.fonts].filter(f => f.status === 'loaded').map(f => f.family).sort().join()"),
              "Mr Dafoe,Teko");
    EXPECT_EQ(errores(n), "");
    EXPECT_TRUE(n.peticiones().empty());
}

TEST(KitNavegador, LaPoliticaParaLoQueSeColeEnLaPagina) {
    // A page whose markup did get past every check would still be held by
    // the policy: a remote image, a fetch, a style sheet, an inline handler
    // and a script element added later all stay without effect.
    am::Kit k = kit();
    const auto ruta = escribir("capas", am::html_pieza(d::Pieza::Pausa, k, d::Datos{}));
    prueba::Navegador n(1920, 1080);
    ASSERT_TRUE(n.abrir(ruta));
    ASSERT_TRUE(n.hasta("document.fonts.status === 'loaded'", 60s));
    n.valor(R"((() => {
      window.bloqueos = [];
      document.addEventListener('securitypolicyviolation', e => window.bloqueos.push(e.violatedDirective));
      document.body.insertAdjacentHTML('beforeend',
        '<img src="http://127.0.0.1:9/a.png"><img src="x" onerror="window.corrio = 1">' +
        '<link rel="stylesheet" href="http://127.0.0.1:9/b.css">' +
        '<div style="background:url(http://127.0.0.1:9/c.png);width:10px;height:10px"></div>');
      const s = document.createElement('script');
      s.textContent = 'window.corrio = 2';
      document.body.appendChild(s);
      fetch('http://127.0.0.1:9/d').catch(() => { window.fetchFallo = true; });
      return true;
    })())");
    EXPECT_TRUE(n.hasta("window.fetchFallo === true && window.bloqueos.length >= 5", 60s))
        << n.valor("window.bloqueos").dump();
    prueba::dormir(300ms);
    EXPECT_EQ(n.valor("window.corrio === undefined"), true);
    const auto bloqueos = n.valor("window.bloqueos.join(' ')").get<std::string>();
    for (const char* directiva : {"img-src", "script-src", "style-src", "connect-src"})
        EXPECT_NE(bloqueos.find(directiva), std::string::npos) << directiva << " en «" << bloqueos << "»";
    EXPECT_TRUE(n.peticiones().empty()) << n.peticiones().front();
}

}  // namespace

int main(int argc, char** argv) { return prueba::correr_pruebas_navegador(argc, argv, carpeta); }
