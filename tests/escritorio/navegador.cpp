#include "navegador.hpp"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <map>
#include <memory>
#include <mutex>

namespace prueba {

namespace {

// What a page writes to its console to answer the test; never recorded as
// one of the page's own lines.
const QString kMarca = QStringLiteral("@@david-prueba ");

class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        std::lock_guard<std::mutex> l(m);
        urls.push_back(info.requestUrl());
    }
    mutable std::mutex m;
    std::vector<QUrl> urls;
};

// The answers the page has given, by question, and the loop waiting for one.
struct Buzon {
    std::map<int, std::string> respuestas;
    QEventLoop* bucle = nullptr;
};

class Pagina : public QWebEnginePage {
public:
    Pagina(QWebEngineProfile* perfil, std::vector<LineaConsola>* consola, Buzon* buzon)
        : QWebEnginePage(perfil), consola_(consola), buzon_(buzon) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel nivel, const QString& mensaje, int linea,
                                  const QString&) override {
        if (mensaje.startsWith(kMarca)) {
            const QString resto = mensaje.mid(kMarca.size());
            const qsizetype espacio = resto.indexOf(QLatin1Char(' '));
            bool ok = false;
            const int id = resto.left(espacio).toInt(&ok);
            if (ok && espacio > 0) {
                buzon_->respuestas[id] = resto.mid(espacio + 1).toStdString();
                if (buzon_->bucle) buzon_->bucle->quit();
                return;
            }
        }
        consola_->push_back({static_cast<int>(nivel), mensaje.toStdString(), linea});
    }

private:
    std::vector<LineaConsola>* consola_;
    Buzon* buzon_;
};

// The page's clocks (Date, performance.now) and timers run `K` times faster.
QString guion_acelerar(double k) {
    return QStringLiteral(R"((() => {
  const K = %1;
  const rn = Date.now.bind(Date), pn = performance.now.bind(performance);
  const r0 = rn(), p0 = pn();
  const ahora = () => r0 + (rn() - r0) * K;
  const D = Date;
  class Acelerada extends D {
    constructor(...a) { if (a.length === 0) super(ahora()); else super(...a); }
    static now() { return ahora(); }
  }
  window.Date = Acelerada;
  performance.now = () => p0 + (pn() - p0) * K;
  const st = window.setTimeout.bind(window), si = window.setInterval.bind(window);
  window.setTimeout = (f, ms, ...a) => st(f, (Number(ms) || 0) / K, ...a);
  window.setInterval = (f, ms, ...a) => si(f, (Number(ms) || 0) / K, ...a);
})();)")
        .arg(k);
}

// The page's clocks stand still: Date and performance.now move, and the
// page's timers fire, only when the test lets time go by
// (`window.__davidAvanzar`), each timer at its own due time, in due order, in
// a task of its own (so what it changes is seen, by the page's observers, at
// that moment of the page's clock). `window.__davidTarde` moves the clock on
// and fires nothing, as a busy machine does: the timers due meanwhile fire
// late, at the next `__davidAvanzar`. However slow the machine, the page sees
// the same times.
QString guion_reloj_parado() {
    return QStringLiteral(R"((() => {
  const st = window.setTimeout.bind(window), rn = Date.now.bind(Date), pn = performance.now.bind(performance);
  const r0 = rn(), p0 = pn();
  let ahora = r0, orden = 0, siguiente = 1;
  const D = Date;
  class Parada extends D {
    constructor(...a) { if (a.length === 0) super(ahora); else super(...a); }
    static now() { return ahora; }
  }
  window.Date = Parada;
  performance.now = () => p0 + (ahora - r0);
  const cola = new Map();
  const poner = (f, ms, a, cada) => {
    const id = siguiente++, paso = Math.max(0, Number(ms) || 0);
    cola.set(id, { f, a, cada: cada ? Math.max(1, paso) : 0, cuando: ahora + paso, orden: orden++ });
    return id;
  };
  window.setTimeout = (f, ms, ...a) => poner(f, ms, a, false);
  window.setInterval = (f, ms, ...a) => poner(f, ms, a, true);
  window.clearTimeout = window.clearInterval = (id) => { cola.delete(id); };
  // The test's own waits keep the real timer.
  window.__davidTemporizador = st;
  window.__davidTarde = (ms) => { ahora += Math.max(0, Number(ms) || 0); return true; };
  window.__davidAvanzar = async (ms) => {
    const fin = ahora + Math.max(0, Number(ms) || 0);
    for (;;) {
      let id = 0, t = null;
      for (const [i, x] of cola)
        if (x.cuando <= fin && (!t || x.cuando < t.cuando || (x.cuando === t.cuando && x.orden < t.orden))) { id = i; t = x; }
      if (!t) break;
      ahora = Math.max(ahora, t.cuando);
      if (t.cada) { t.cuando = ahora + t.cada; t.orden = orden++; } else cola.delete(id);
      try { if (typeof t.f === 'function') t.f(...t.a); } catch (e) { st(() => { throw e; }); }
      await new Promise((r) => st(r, 0));
    }
    ahora = Math.max(ahora, fin);
    return true;
  };
})();)");
}

std::unique_ptr<QWebEngineProfile>& perfil_guardado() {
    static std::unique_ptr<QWebEngineProfile> p;
    return p;
}

// A page-side loop that settles with the value of `valor` once `condicion`
// holds, or with null once the test gave question `id` up. It looks again on
// the real timer when the page's clock stands still.
std::string vigilar(int id, const std::string& condicion, const std::string& valor) {
    const std::string n = std::to_string(id);
    return "new Promise((listo) => { const mira = () => { let si = false; try { si = (" + condicion +
           ") === true; } catch (e) {} if (si) return listo((" + valor +
           ")); if ((window.__davidParar || {})[" + n + "]) return listo(null); (window.__davidTemporizador || setTimeout)(mira, 4); }; mira(); })";
}

}  // namespace

struct Navegador::Impl {
    std::vector<LineaConsola> consola;
    Buzon buzon;
    Interceptor interceptor;
    std::unique_ptr<Pagina> pagina;
    std::unique_ptr<QWebEngineView> vista;
    bool cargando = false;
    bool bien = false;
    int siguiente = 0;

    // Runs the event loop until `listo` holds or `limite` passes.
    template <class F>
    bool esperar(F listo, std::chrono::milliseconds limite) {
        if (listo()) return true;
        QEventLoop bucle;
        QTimer reloj;
        reloj.setSingleShot(true);
        QObject::connect(&reloj, &QTimer::timeout, &bucle, &QEventLoop::quit);
        reloj.start(limite);
        buzon.bucle = &bucle;
        while (!listo() && reloj.isActive()) bucle.exec();
        buzon.bucle = nullptr;
        return listo();
    }
};

QWebEngineProfile& perfil_comun() {
    auto& p = perfil_guardado();
    if (!p) p = std::make_unique<QWebEngineProfile>();  // off the record: nothing kept on disk
    return *p;
}

void cerrar_motor() { perfil_guardado().reset(); }

Navegador::Navegador(int ancho, int alto, double aceleracion) : d_(std::make_unique<Impl>()) {
    d_->pagina = std::make_unique<Pagina>(&perfil_comun(), &d_->consola, &d_->buzon);
    d_->pagina->setUrlRequestInterceptor(&d_->interceptor);
    // As OBS's browser source: local files, no icon fetched for the tab.
    auto* s = d_->pagina->settings();
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    QObject::connect(d_->pagina.get(), &QWebEnginePage::loadFinished, d_->pagina.get(), [d = d_.get()](bool ok) {
        if (!d->cargando) return;
        d->cargando = false;
        d->bien = ok;
        if (d->buzon.bucle) d->buzon.bucle->quit();
    });
    d_->vista = std::make_unique<QWebEngineView>();
    d_->vista->setPage(d_->pagina.get());
    d_->vista->setAttribute(Qt::WA_DontShowOnScreen, true);
    ajustar(ancho, alto, aceleracion);
    d_->vista->show();
}

void Navegador::ajustar(int ancho, int alto, double aceleracion) {
    d_->vista->resize(ancho, alto);
    auto& guiones = d_->pagina->scripts();
    for (const QWebEngineScript& g : guiones.find(QStringLiteral("acelerar"))) guiones.remove(g);
    if (aceleracion > 1.0 || aceleracion == kRelojParado) {
        QWebEngineScript guion;
        guion.setName(QStringLiteral("acelerar"));
        guion.setInjectionPoint(QWebEngineScript::DocumentCreation);
        guion.setWorldId(QWebEngineScript::MainWorld);
        guion.setRunsOnSubFrames(false);
        guion.setSourceCode(aceleracion == kRelojParado ? guion_reloj_parado() : guion_acelerar(aceleracion));
        guiones.insert(guion);
    }
}

Navegador::~Navegador() {
    // The view goes before the page, the page before its interceptor.
    d_->vista.reset();
    d_->pagina.reset();
}

void dormir(std::chrono::milliseconds ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

void Navegador::empezar(const QString& ruta, const QString& fragmento) {
    QUrl nueva = QUrl::fromLocalFile(ruta);
    if (!fragmento.isEmpty()) nueva.setFragment(fragmento);
    // The same file again is a new document, not a jump inside the old one.
    if (!url_.isEmpty() && url_.adjusted(QUrl::RemoveFragment) == nueva.adjusted(QUrl::RemoveFragment)) {
        d_->cargando = true;
        d_->pagina->load(QUrl(QStringLiteral("about:blank")));
        cargada();
    }
    url_ = nueva;
    d_->consola.clear();
    {
        std::lock_guard<std::mutex> l(d_->interceptor.m);
        d_->interceptor.urls.clear();
    }
    d_->cargando = true;
    d_->bien = false;
    d_->pagina->load(url_);
}

bool Navegador::cargada(std::chrono::milliseconds limite) {
    d_->esperar([this] { return !d_->cargando; }, limite);
    return !d_->cargando && d_->bien;
}

bool Navegador::abrir(const QString& ruta, const QString& fragmento, std::chrono::milliseconds limite) {
    empezar(ruta, fragmento);
    return cargada(limite);
}

nlohmann::json Navegador::valor(const std::string& expresion, std::chrono::milliseconds limite) {
    const QString js = QStringLiteral("(() => { try { return JSON.stringify((%1)); } catch (e) { return null; } })()")
                           .arg(QString::fromStdString(expresion));
    // The answer may come after the time limit, when this call has returned:
    // it lands in state shared with the callback, never on a gone stack.
    struct Espera {
        bool listo = false;
        QVariant resultado;
        Buzon* buzon = nullptr;
    };
    auto espera = std::make_shared<Espera>();
    espera->buzon = &d_->buzon;
    d_->pagina->runJavaScript(js, [espera](const QVariant& v) {
        espera->resultado = v;
        espera->listo = true;
        if (espera->buzon && espera->buzon->bucle) espera->buzon->bucle->quit();
    });
    d_->esperar([&] { return espera->listo; }, limite);
    espera->buzon = nullptr;
    if (!espera->listo || !espera->resultado.canConvert<QString>()) return nullptr;
    const std::string texto = espera->resultado.toString().toStdString();
    auto v = nlohmann::json::parse(texto, nullptr, false);
    return v.is_discarded() ? nlohmann::json(nullptr) : v;
}

nlohmann::json Navegador::promesa(const std::string& expresion, std::chrono::milliseconds limite) {
    const int id = ++d_->siguiente;
    const std::string js = "(() => { const log = console.log.bind(console), id = " + std::to_string(id) +
                           "; const di = (v) => { let t; try { t = JSON.stringify(v); } catch (e) {}"
                           " log('" + kMarca.toStdString() + "' + id + ' ' + (t === undefined ? 'null' : t)); };"
                           " Promise.resolve().then(() => (" + expresion + ")).then(di, () => di(null)); return true; })()";
    d_->pagina->runJavaScript(QString::fromStdString(js));
    auto& respuestas = d_->buzon.respuestas;
    if (!d_->esperar([&] { return respuestas.count(id) > 0; }, limite)) {
        // Whatever still watches for this question stops.
        d_->pagina->runJavaScript(QStringLiteral("(window.__davidParar = window.__davidParar || {})[%1] = true").arg(id));
        return nullptr;
    }
    const std::string texto = respuestas[id];
    respuestas.erase(id);
    auto v = nlohmann::json::parse(texto, nullptr, false);
    return v.is_discarded() ? nlohmann::json(nullptr) : v;
}

nlohmann::json Navegador::cuando(const std::string& condicion, const std::string& expresion,
                                 std::chrono::milliseconds limite) {
    // The next question's number is the one `promesa` gives it.
    return promesa(vigilar(d_->siguiente + 1, condicion, expresion), limite);
}

bool Navegador::hasta(const std::string& expresion, std::chrono::milliseconds limite) {
    return cuando(expresion, "true", limite) == true;
}

bool Navegador::asentada(std::chrono::milliseconds limite) {
    return promesa("document.fonts.ready.then(() => Promise.all(document.getAnimations().filter((a) => {"
                   " const t = a.effect && a.effect.getComputedTiming(); return t && isFinite(t.endTime); })"
                   ".map((a) => a.finished.catch(() => null)))).then(() => true)",
                   limite) == true;
}

bool Navegador::pasar(std::chrono::milliseconds ms, std::chrono::milliseconds limite) {
    const std::string n = std::to_string(ms.count());
    return promesa("window.__davidAvanzar ? window.__davidAvanzar(" + n + ") : new Promise((r) => setTimeout(() => r(true), " + n +
                       "))",
                   limite) == true;
}

bool Navegador::tarde(std::chrono::milliseconds ms) {
    return valor("window.__davidTarde(" + std::to_string(ms.count()) + ")") == true;
}

const std::vector<LineaConsola>& Navegador::consola() const { return d_->consola; }

std::vector<std::string> Navegador::peticiones() const {
    std::lock_guard<std::mutex> l(d_->interceptor.m);
    std::vector<std::string> out;
    for (const QUrl& u : d_->interceptor.urls)
        if (u.adjusted(QUrl::RemoveFragment) != url_.adjusted(QUrl::RemoveFragment)) out.push_back(u.toString().toStdString());
    return out;
}

QWebEngineView& Navegador::vista() { return *d_->vista; }

}  // namespace prueba
