#include "navegador.hpp"

#include <QElapsedTimer>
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

#include <memory>
#include <mutex>

namespace prueba {

namespace {

class Interceptor : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        std::lock_guard<std::mutex> l(m);
        urls.push_back(info.requestUrl());
    }
    mutable std::mutex m;
    std::vector<QUrl> urls;
};

class Pagina : public QWebEnginePage {
public:
    Pagina(QWebEngineProfile* perfil, std::vector<LineaConsola>* consola) : QWebEnginePage(perfil), consola_(consola) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel nivel, const QString& mensaje, int linea,
                                  const QString&) override {
        consola_->push_back({static_cast<int>(nivel), mensaje.toStdString(), linea});
    }

private:
    std::vector<LineaConsola>* consola_;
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

}  // namespace

struct Navegador::Impl {
    std::vector<LineaConsola> consola;
    Interceptor interceptor;
    std::unique_ptr<QWebEngineProfile> perfil;
    std::unique_ptr<Pagina> pagina;
    std::unique_ptr<QWebEngineView> vista;
};

Navegador::Navegador(int ancho, int alto, double aceleracion) : d_(std::make_unique<Impl>()) {
    d_->perfil = std::make_unique<QWebEngineProfile>();  // off the record: nothing kept on disk
    d_->perfil->setUrlRequestInterceptor(&d_->interceptor);
    d_->pagina = std::make_unique<Pagina>(d_->perfil.get(), &d_->consola);
    // As OBS's browser source: local files, no icon fetched for the tab.
    auto* s = d_->pagina->settings();
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    if (aceleracion > 1.0) {
        QWebEngineScript guion;
        guion.setName(QStringLiteral("acelerar"));
        guion.setInjectionPoint(QWebEngineScript::DocumentCreation);
        guion.setWorldId(QWebEngineScript::MainWorld);
        guion.setRunsOnSubFrames(false);
        guion.setSourceCode(guion_acelerar(aceleracion));
        d_->pagina->scripts().insert(guion);
    }
    d_->vista = std::make_unique<QWebEngineView>();
    d_->vista->setPage(d_->pagina.get());
    d_->vista->setAttribute(Qt::WA_DontShowOnScreen, true);
    d_->vista->resize(ancho, alto);
    d_->vista->show();
}

Navegador::~Navegador() {
    // The view goes before the page, the page before its profile.
    d_->vista.reset();
    d_->pagina.reset();
    d_->perfil.reset();
}

void dormir(std::chrono::milliseconds ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

namespace {

bool cargar(QWebEnginePage& pagina, const QUrl& url, std::chrono::milliseconds limite) {
    bool listo = false, bien = false;
    QEventLoop bucle;
    auto c = QObject::connect(&pagina, &QWebEnginePage::loadFinished, [&](bool ok) {
        listo = true;
        bien = ok;
        bucle.quit();
    });
    QTimer::singleShot(limite, &bucle, &QEventLoop::quit);
    pagina.load(url);
    if (!listo) bucle.exec();
    QObject::disconnect(c);
    return listo && bien;
}

}  // namespace

bool Navegador::abrir(const QString& ruta, const QString& fragmento, std::chrono::milliseconds limite) {
    QUrl nueva = QUrl::fromLocalFile(ruta);
    if (!fragmento.isEmpty()) nueva.setFragment(fragmento);
    // The same file again is a new document, not a jump inside the old one.
    if (!url_.isEmpty() && url_.adjusted(QUrl::RemoveFragment) == nueva.adjusted(QUrl::RemoveFragment))
        cargar(*d_->pagina, QUrl(QStringLiteral("about:blank")), limite);
    url_ = nueva;
    d_->consola.clear();
    {
        std::lock_guard<std::mutex> l(d_->interceptor.m);
        d_->interceptor.urls.clear();
    }
    return cargar(*d_->pagina, url_, limite);
}

nlohmann::json Navegador::valor(const std::string& expresion, std::chrono::milliseconds limite) {
    const QString js = QStringLiteral("(() => { try { return JSON.stringify((%1)); } catch (e) { return null; } })()")
                           .arg(QString::fromStdString(expresion));
    // The answer may come after the time limit, when this call has returned:
    // it lands in state shared with the callback, never on a gone stack.
    struct Espera {
        bool listo = false;
        QVariant resultado;
        QEventLoop* bucle = nullptr;
    };
    auto espera = std::make_shared<Espera>();
    QEventLoop bucle;
    espera->bucle = &bucle;
    d_->pagina->runJavaScript(js, [espera](const QVariant& v) {
        espera->resultado = v;
        espera->listo = true;
        if (espera->bucle) espera->bucle->quit();
    });
    QTimer::singleShot(limite, &bucle, &QEventLoop::quit);
    if (!espera->listo) bucle.exec();
    espera->bucle = nullptr;
    if (!espera->listo || !espera->resultado.canConvert<QString>()) return nullptr;
    const std::string texto = espera->resultado.toString().toStdString();
    auto v = nlohmann::json::parse(texto, nullptr, false);
    return v.is_discarded() ? nlohmann::json(nullptr) : v;
}

bool Navegador::hasta(const std::string& expresion, std::chrono::milliseconds limite) {
    QElapsedTimer reloj;
    reloj.start();
    for (;;) {
        if (valor(expresion) == true) return true;
        if (reloj.elapsed() > limite.count()) return false;
        dormir(std::chrono::milliseconds(30));
    }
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
