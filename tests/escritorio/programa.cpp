#include "programa.hpp"
#include "soporte/rutas.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <algorithm>

using namespace std::chrono_literals;
using nlohmann::json;

namespace prueba {

int puerto_libre() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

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
    static const PuertoMuerto muerto;
    return QByteArray(R"({"server_enabled":true,"server_port":)") + QByteArray::number(muerto.puerto()) + "}";
}

Programa::~Programa() {
    cdp_.reset();
    if (proceso_ && proceso_->state() == QProcess::Running) {
        proceso_->kill();
        proceso_->waitForFinished(60000);
    }
}

bool Programa::arrancar(const QProcessEnvironment& extra, std::map<QString, QByteArray> archivos) {
    casa_ = std::make_unique<QTemporaryDir>();
    if (!casa_->isValid()) return fallo = "no temporary folder", false;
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
        if (!f.open(QIODevice::WriteOnly) || f.write(contenido) != contenido.size()) return fallo = "could not write " + ruta, false;
    }
    const int puerto = puerto_libre();
    QProcessEnvironment entorno = entorno_privado(casa, puerto);
    for (const QString& k : extra.keys()) entorno.insert(k, extra.value(k));

    proceso_ = std::make_unique<QProcess>();
    proceso_->setProcessEnvironment(entorno);
    proceso_->start(QString::fromUtf8(prueba::ruta_programa()), {});
    if (!proceso_->waitForStarted(60000)) return fallo = "did not start", false;

    QString ws;
    esperar(
        [&] {
            for (const auto& t : objetivos(puerto)) {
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
    if (!cdp_->llamar("Runtime.enable", json::object())) return fallo = "Runtime.enable unanswered", false;
    const bool lista = esperar(
        [this] {
            auto r = cdp_->evaluar("document.readyState === 'complete' && !!window.__APPSHELL__ && "
                                   "!!document.querySelector('.barra')");
            return r.contains("result") && r["result"].value("value", false);
        },
        30s);
    if (!lista) return fallo = "the front end never drew", false;
    return true;
}

bool Programa::volver_cdp() {
    cdp_ = std::make_unique<ClienteCdp>();
    return cdp_->conectar(ws_, 10s);
}

json Programa::valor(const std::string& expresion) {
    auto r = cdp_->evaluar(expresion);
    if (!r.contains("result") || r.contains("exceptionDetails")) return json{{"fallo", r}};
    return r["result"].value("value", json());
}

json Programa::llamada(const std::string& invocacion) {
    return valor("(" + invocacion + ").then(v => ({ok: v === undefined ? null : v}), e => ({error: e}))");
}

QStringList Programa::consola() const {
    QStringList lineas;
    if (!cdp_) return lineas;
    for (const auto& e : cdp_->eventos()) {
        if (e.value("method", "") != "Runtime.consoleAPICalled") continue;
        for (const auto& a : e["params"]["args"])
            if (a.contains("value") && a["value"].is_string()) lineas << QString::fromStdString(a["value"].get<std::string>());
    }
    return lineas;
}

}  // namespace prueba
