/*
 * Starts the real program in a throwaway home and drives its page over DevTools. A start is tried
 * in a loop: each try makes a home, writes the files, picks a port, launches the process and
 * watches its error output for the engine's word on that port. Once the port is open, the page is
 * looked up, a session is connected and the front end is awaited. Expression values, bridge calls
 * and console lines then all go through that one session, so they need a successful start first.
 */
#include "programa.hpp"
#include "soporte/rutas.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>

#include <algorithm>

using namespace std::chrono_literals;
using nlohmann::json;

namespace prueba {

// Port 0 lets the system choose. The socket closes on return, so the number was free a moment ago
// but is not reserved.
int puerto_libre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// `casa` must already exist, since mkdir makes no parent folders. The insertions replace whatever
// the system environment held under the same names.
QProcessEnvironment entorno_privado(const QString& casa, int puerto) {
    QDir(casa).mkdir("run");
    QFile::setPermissions(casa + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(casa).mkdir("procesos");
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert("HOME", casa);
    entorno.insert("XDG_RUNTIME_DIR", casa + "/run");
    entorno.insert("XDG_CONFIG_HOME", casa + "/config");
    entorno.insert("XDG_DATA_HOME", casa + "/data");
    entorno.insert("APPDATA", casa + "/appdata");
    entorno.insert("QTWEBENGINE_REMOTE_DEBUGGING", QStringLiteral("127.0.0.1:%1").arg(puerto));
    entorno.insert("DAVID_PROCESOS", casa + "/procesos");
    return entorno;
}

QByteArray ajustes_obs_sin_nadie() {
    // Static, so the port stays held from the first call to the end of the test binary and every
    // start names the same one.
    static const PuertoMuerto muerto;
    return QByteArray(R"({"server_enabled":true,"server_port":)") + QByteArray::number(muerto.puerto()) + "}";
}

// The process is killed and waited for here, before the members go: the home folder is then
// removed with nobody writing in it.
Programa::~Programa() {
    cdp_.reset();
    if (proceso_ && proceso_->state() == QProcess::Running) {
        proceso_->kill();
        proceso_->waitForFinished(60000);
    }
}

namespace {

// How many starts in a row may find the DevTools port taken before the test
// gives up: each try picks another free port, so only a machine that keeps
// taking them fails.
constexpr int kIntentos = 5;

}  // namespace

PuertoDevtools puerto_devtools(QProcess& programa, int puerto) {
    // Peeked, not read: the test may read the whole error output later.
    const auto canal = programa.readChannel();
    // bytesAvailable and peek act on the current read channel, so it is switched to the error
    // output and put back afterwards.
    programa.setReadChannel(QProcess::StandardError);
    const QString dicho = QString::fromUtf8(programa.peek(programa.bytesAvailable()));
    programa.setReadChannel(canal);
    // The lookahead refuses a longer number: port 922 must not match a line that says 9222.
    const QRegularExpression abierto(QStringLiteral("Remote debugging server started successfully\\..* http://127\\.0\\.0\\.1:%1(?!\\d)").arg(puerto));
    if (dicho.contains(abierto)) return PuertoDevtools::Abierto;
    if (dicho.contains("Cannot start http server for devtools")) return PuertoDevtools::Ocupado;
    return PuertoDevtools::Aun;
}

bool Programa::arrancar(const QProcessEnvironment& extra, std::map<QString, QByteArray> archivos,
                        const QStringList& argumentos) {
    // The web engine takes no port 0, so a free port is picked and may be
    // taken by another program before the engine binds it: then the engine
    // says so and the whole start (home included, so the program's first
    // start stays its first) is made again on another port.
    for (int intento = 1;; ++intento) {
        // `archivos` is passed by copy, so every try starts from the same files. A break here only
        // leaves the switch; the one after it leaves the loop.
        switch (arrancar_una_vez(extra, archivos, argumentos)) {
        case PuertoDevtools::Abierto:
            break;
        case PuertoDevtools::Ocupado:
            // Here continue belongs to the for loop: tries 1 to 4 go round again and the fifth
            // gives up.
            if (intento < kIntentos) continue;
            return fallo = QStringLiteral("another program took the DevTools port %1 times in a row").arg(kIntentos), false;
        case PuertoDevtools::Aun:
            return false;
        }
        break;
    }

    QString ws;
    esperar(
        [&] {
            // The wait also ends when the process dies, so an empty `ws` is what tells failure.
            // Entries lacking a type or url are passed over by the default values.
            for (const auto& t : objetivos(puerto_)) {
                if (t.value("type", "") == "page" && t.value("url", "").starts_with("app://david/")) {
                    ws = QString::fromStdString(t["webSocketDebuggerUrl"].get<std::string>());
                    return true;
                }
            }
            return proceso_->state() != QProcess::Running;
        },
        90s);
    if (ws.isEmpty()) return fallo = "the page never showed up: " + QString::fromUtf8(proceso_->readAllStandardError()), false;
    ws_ = ws;
    cdp_ = std::make_unique<ClienteCdp>();
    if (!cdp_->conectar(ws, 60s)) return fallo = "no DevTools connection", false;
    // Without Runtime.enable the page sends no console events, and consola() would have nothing to
    // list.
    if (!cdp_->llamar("Runtime.enable", json::object())) return fallo = "Runtime.enable unanswered", false;
    const bool lista = esperar(
        [this] {
            auto r = cdp_->evaluar("document.readyState === 'complete' && !!window.__APPSHELL__ && "
                                   "!!document.querySelector('.barra')");
            // An evaluation without a result counts as not ready yet, and the wait goes on.
            return r.contains("result") && r["result"].value("value", false);
        },
        30s);
    if (!lista) return fallo = "the front end never drew", false;
    return true;
}

PuertoDevtools Programa::arrancar_una_vez(const QProcessEnvironment& extra, std::map<QString, QByteArray> archivos,
                                          const QStringList& argumentos) {
    // Order matters: session closed, old process dead, and only then the new home, because
    // replacing `casa_` deletes the previous folder.
    cdp_.reset();
    if (proceso_ && proceso_->state() != QProcess::NotRunning) {
        proceso_->kill();
        proceso_->waitForFinished(60000);
    }
    proceso_.reset();
    casa_ = std::make_unique<QTemporaryDir>();
    if (!casa_->isValid()) return fallo = "no temporary folder", PuertoDevtools::Aun;
    const QString casa = casa_->path();
    // Without OBS settings of the test's own, the program's first try with
    // nothing typed goes to OBS's default address, where another OBS on the
    // machine may listen: the settings name a port this object holds shut.
    const bool ajustes_propios = std::any_of(archivos.begin(), archivos.end(),
                                             [](const auto& a) { return a.first.startsWith("appdata/obs-studio/"); });
    if (!ajustes_propios) archivos[AJUSTES_OBS] = ajustes_obs_sin_nadie();
    for (const auto& [relativa, contenido] : archivos) {
        const QString ruta = casa + "/" + relativa;
        QDir().mkpath(QFileInfo(ruta).path());
        QFile f(ruta);
        // A short write is a failure too. Each file closes at the end of its turn, so all contents
        // are on disk before the program starts.
        if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size())
            return fallo = "could not write " + ruta, PuertoDevtools::Aun;
    }
    puerto_ = puerto_libre();
    entorno_ = entorno_privado(casa, puerto_);
    // `extra` goes last and wins over the private values. `puerto_` does not follow it, so a
    // DevTools address set there would leave the checks below looking at the wrong port.
    for (const QString& k : extra.keys()) entorno_.insert(k, extra.value(k));

    proceso_ = std::make_unique<QProcess>();
    proceso_->setProcessEnvironment(entorno_);
    proceso_->start(QString::fromUtf8(prueba::ruta_programa()), argumentos);
    if (!proceso_->waitForStarted(60000)) return fallo = "did not start", PuertoDevtools::Aun;
    // Stays Aun when the process ends or the time runs out without a word about the port; the
    // caller does not retry that case.
    PuertoDevtools dicho = PuertoDevtools::Aun;
    esperar(
        [&] {
            dicho = puerto_devtools(*proceso_, puerto_);
            return dicho != PuertoDevtools::Aun || proceso_->state() != QProcess::Running;
        },
        90s);
    if (dicho == PuertoDevtools::Aun)
        fallo = "the web engine never opened its DevTools port: " + QString::fromUtf8(proceso_->readAllStandardError());
    return dicho;
}

bool Programa::volver_cdp() {
    // Uses the page address kept by arrancar, and drops the current session if there is one.
    cdp_ = std::make_unique<ClienteCdp>();
    return cdp_->conectar(ws_, 10s);
}

json Programa::valor(const std::string& expresion) {
    auto r = cdp_->evaluar(expresion);
    // A page exception comes back as {"fallo": reply}. An undefined result has no value field and
    // becomes null.
    if (!r.contains("result") || r.contains("exceptionDetails")) return json{{"fallo", r}};
    return r["result"].value("value", json());
}

json Programa::llamada(const std::string& invocacion) {
    // `invocacion` must yield a promise. Both outcomes are turned into a normal value, so a
    // rejection arrives as {error: ...} and not as a page exception; undefined becomes null
    // because JSON would drop the key.
    return valor("(" + invocacion + ").then(v => ({ok: v === undefined ? null : v}), e => ({error: e}))");
}

QStringList Programa::consola() const {
    QStringList lineas;
    if (!cdp_) return lineas;
    for (const auto& e : cdp_->eventos()) {
        if (e.value("method", "") != "Runtime.consoleAPICalled") continue;
        // Only text arguments are kept, one entry each: console.log("a", 3, "b") adds "a" and "b".
        for (const auto& a : e["params"]["args"])
            if (a.contains("value") && a["value"].is_string()) lineas << QString::fromStdString(a["value"].get<std::string>());
    }
    return lineas;
}

}  // namespace prueba
