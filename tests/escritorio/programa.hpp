#pragma once
// The real program started by a test: its own home, data and runtime folders,
// its DevTools port opened through the environment, and the page reached over
// the DevTools protocol once the front end has drawn.

#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>

#include "cdp.hpp"
#include "soporte/puerto_muerto.hpp"

namespace prueba {

// What the web engine has said about its DevTools port so far.
enum class PuertoDevtools {
    Aun,      // nothing yet
    Abierto,  // it listens there: the port is this program's
    Ocupado,  // another program held it
};
// Read from the program's error output without taking it away.
PuertoDevtools puerto_devtools(QProcess& programa, int puerto);

class Programa {
public:
    ~Programa();
    // Starts the program with `extra` on top of its private environment and
    // waits for its page. False (with the reason in `fallo`) when it never came.
    // `archivos` are written into the private home before the start (path
    // relative to the home → contents): what other programs left there, such
    // as OBS's own settings. Without OBS settings among them, the program
    // finds ajustes_obs_sin_nadie(). `argumentos` go on its command line.
    // When another program takes the DevTools port first, the start is made
    // again, from a fresh home, on another port.
    bool arrancar(const QProcessEnvironment& extra, std::map<QString, QByteArray> archivos = {},
                  const QStringList& argumentos = {});
    QString fallo;

    // The environment the program runs with (a second start with it shares
    // its home) and its DevTools port, once started.
    const QProcessEnvironment& entorno() const { return entorno_; }
    int puerto() const { return puerto_; }

    QProcess& proceso() { return *proceso_; }
    ClienteCdp& cdp() { return *cdp_; }
    // Closes the DevTools session (the page is left alone, as a user's is).
    void soltar_cdp() { cdp_.reset(); }
    // A new DevTools session on the same page, after soltar_cdp. False when
    // the page no longer answers.
    bool volver_cdp();

    // Value of a page expression (promises awaited).
    nlohmann::json valor(const std::string& expresion);
    // {ok: value} or {error: rejection} of one bridge call.
    nlohmann::json llamada(const std::string& invocacion);
    // Console lines of the page received so far, as texts.
    QStringList consola() const;

private:
    PuertoDevtools arrancar_una_vez(const QProcessEnvironment& extra, std::map<QString, QByteArray> archivos,
                                    const QStringList& argumentos);

    std::unique_ptr<QTemporaryDir> casa_;
    QProcessEnvironment entorno_;
    int puerto_ = 0;
    std::unique_ptr<QProcess> proceso_;
    std::unique_ptr<ClienteCdp> cdp_;
    QString ws_;  // the page's DevTools address
};

int puerto_libre();

// Whether the process ended within `ms`, also when it had ended before the
// call (QProcess's own wait answers false then): a program told to quit may
// be gone before a busy test thread gets here.
inline bool termino(QProcess& p, int ms) { return p.state() == QProcess::NotRunning || p.waitForFinished(ms); }

// The system environment with the home, runtime, configuration and data
// folders moved into `casa` (its "run" folder made, private), the web
// engine's DevTools on `puerto` and the machine's processes those of the
// folder `casa`/procesos (made empty): what a started program sees in the
// tests, whatever else runs on the machine.
QProcessEnvironment entorno_privado(const QString& casa, int puerto);

// OBS's WebSocket settings, relative to the private home, and settings that
// name a loopback port held shut for the whole test program: with them the
// program's first try with nothing typed never reaches OBS's default port,
// where another OBS on the machine may listen.
inline const QString AJUSTES_OBS = "appdata/obs-studio/plugin_config/obs-websocket/config.json";
QByteArray ajustes_obs_sin_nadie();

// For Programa::arrancar's files: the harness's OBS among the processes the
// program sees.
inline const std::pair<const QString, QByteArray> OBS_EN_MARCHA{"procesos/1/comm", "obs\n"};

}  // namespace prueba
