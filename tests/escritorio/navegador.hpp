#pragma once
// One real web view off the program: a page opened from a local file as OBS's
// browser source opens it, every request it makes and every console line it
// writes recorded, script evaluated in it. Needs a QApplication (Widgets) and
// a display (Xvfb in the tests).

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QWebEngineProfile;
class QWebEngineView;

namespace prueba {

struct LineaConsola {
    int nivel = 0;  // 0 info, 1 warning, 2 error (QWebEnginePage's levels)
    std::string texto;
    int linea = 0;
};

class Navegador {
public:
    // A view of `ancho` × `alto` CSS pixels. `aceleracion` > 1 makes the
    // page's clocks and timers run that many times faster (installed before
    // any script of the page runs), so that minutes of behaviour take seconds.
    Navegador(int ancho, int alto, double aceleracion = 1.0);
    ~Navegador();

    // Opens the file (with `fragmento` after "#" when given) and waits for
    // the load; false when it did not load. The console and the requests
    // start empty for each page.
    bool abrir(const QString& ruta, const QString& fragmento = {},
               std::chrono::milliseconds limite = std::chrono::seconds(20));
    // The value of a JavaScript expression, through JSON.stringify; null
    // when it threw or gave nothing JSON can hold.
    nlohmann::json valor(const std::string& expresion, std::chrono::milliseconds limite = std::chrono::seconds(10));
    // Waits (running the event loop) until the expression is true.
    bool hasta(const std::string& expresion, std::chrono::milliseconds limite);

    const std::vector<LineaConsola>& consola() const;
    // Every request other than the page's own file.
    std::vector<std::string> peticiones() const;
    QUrl url() const { return url_; }
    QWebEngineView& vista();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QUrl url_;
};

// Runs the event loop for `ms`.
void dormir(std::chrono::milliseconds ms);

}  // namespace prueba
