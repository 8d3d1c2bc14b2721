#pragma once
// Real web views off the program: a page opened from a local file as OBS's
// browser source opens it, every request it makes and every console line it
// writes recorded, script evaluated in it. Needs a QApplication (Widgets) and
// a display (Xvfb in the tests).
//
// Every view of a test program shares one off-the-record profile, and one
// view can serve many pages (`ajustar`). Waits are on the page's own events:
// a condition is watched inside the page, and the page reports back through
// its console the moment it holds.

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

// The acceleration that stops the page's clocks: they move, and the page's
// timers fire, only by `pasar` and `tarde`.
constexpr double kRelojParado = 0.0;

class Navegador {
public:
    // A view of `ancho` × `alto` CSS pixels. `aceleracion` > 1 makes the
    // page's clocks and timers run that many times faster (installed before
    // any script of the page runs), so that minutes of behaviour take seconds;
    // `kRelojParado` stops them.
    Navegador(int ancho, int alto, double aceleracion = 1.0);
    ~Navegador();
    // The same for the pages opened from now on, so one view serves many
    // pages (a new view costs the engine a new process).
    void ajustar(int ancho, int alto, double aceleracion = 1.0);

    // Opens the file (with `fragmento` after "#" when given) and waits for
    // the load; false when it did not load. The console and the requests
    // start empty for each page.
    bool abrir(const QString& ruta, const QString& fragmento = {},
               std::chrono::milliseconds limite = std::chrono::seconds(60));

    // The value of a JavaScript expression, through JSON.stringify; null
    // when it threw or gave nothing JSON can hold.
    nlohmann::json valor(const std::string& expresion, std::chrono::milliseconds limite = std::chrono::seconds(60));
    // The value a promise made by `expresion` settles to (through JSON);
    // null when it rejects or does not settle in time.
    nlohmann::json promesa(const std::string& expresion, std::chrono::milliseconds limite = std::chrono::seconds(60));
    // Waits until the expression is true, checked by the page itself on
    // every turn of its own event loop.
    bool hasta(const std::string& expresion, std::chrono::milliseconds limite);
    // The value of `expresion` at the moment `condicion` first holds, read
    // in the same turn of the page's loop (so a state the page leaves again
    // quickly is still seen); null when the condition never holds in time.
    nlohmann::json cuando(const std::string& condicion, const std::string& expresion, std::chrono::milliseconds limite);
    // Waits until the page's fonts are in and the animations running now
    // that end (entrances, not the endless ones) have ended.
    bool asentada(std::chrono::milliseconds limite = std::chrono::seconds(60));
    // Lets `ms` go by on the page's own clock (faster than the wall clock
    // when the view was made with an acceleration; with the clock stopped,
    // every timer due in them fires at its own time, in order).
    bool pasar(std::chrono::milliseconds ms, std::chrono::milliseconds limite = std::chrono::seconds(60));
    // With the clock stopped: moves it on by `ms` and fires none of the
    // page's timers, as a busy machine holds them up; the ones due meanwhile
    // fire late, at the next `pasar`.
    bool tarde(std::chrono::milliseconds ms);

    const std::vector<LineaConsola>& consola() const;
    // Every request other than the page's own file.
    std::vector<std::string> peticiones() const;
    QUrl url() const { return url_; }
    QWebEngineView& vista();

private:
    void empezar(const QString& ruta, const QString& fragmento);
    bool cargada(std::chrono::milliseconds limite = std::chrono::seconds(60));

    struct Impl;
    std::unique_ptr<Impl> d_;
    QUrl url_;
};

// The profile every view shares; `cerrar_motor` drops it once the tests are
// done (before the application goes).
QWebEngineProfile& perfil_comun();
void cerrar_motor();

// Runs the event loop for `ms`.
void dormir(std::chrono::milliseconds ms);

}  // namespace prueba
