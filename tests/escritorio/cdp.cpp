/*
 * Drives a page over the DevTools protocol from a single thread: requests go out on the socket,
 * and the message handler files what comes back, answers by id and the rest as events. Nothing
 * blocks outright, since each wait spins a nested event loop in which the handler runs.
 */
#include "cdp.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace prueba {

bool esperar(const std::function<bool()>& listo, std::chrono::milliseconds limite) {
    QElapsedTimer reloj;
    reloj.start();
    while (!listo()) {
        // Checked after the condition, so even a zero limit tests it once; a 60 ms limit may
        // overrun by a 20 ms turn or more.
        if (reloj.elapsed() > limite.count()) return false;
        QEventLoop bucle;
        QTimer::singleShot(20, &bucle, &QEventLoop::quit);
        bucle.exec();
    }
    return true;
}

nlohmann::json objetivos(int puerto) {
    QNetworkAccessManager red;
    QNetworkRequest pedido(QUrl(QStringLiteral("http://127.0.0.1:%1/json").arg(puerto)));
    // Shorter than the wait below, so a stalled transfer is aborted and counts as finished before
    // the wait gives up.
    pedido.setTransferTimeout(50000);
    QNetworkReply* r = red.get(pedido);
    esperar([r] { return r->isFinished(); }, std::chrono::seconds(60));
    nlohmann::json v = nlohmann::json::parse(r->readAll().toStdString(), nullptr, false);
    r->deleteLater();
    return v.is_discarded() ? nlohmann::json::array() : v;
}

bool ClienteCdp::conectar(const QString& url_ws, std::chrono::milliseconds limite) {
    QObject::connect(&ws_, &QWebSocket::textMessageReceived, [this](const QString& texto) {
        auto m = nlohmann::json::parse(texto.toStdString(), nullptr, false);
        if (m.is_discarded()) return;
        if (m.contains("id")) respuestas_[m["id"].get<int>()] = m;
        else eventos_.push_back(m);
    });
    ws_.open(QUrl(url_ws));
    return esperar([this] { return ws_.state() == QAbstractSocket::ConnectedState; }, limite);
}

std::optional<nlohmann::json> ClienteCdp::llamar(const std::string& metodo, nlohmann::json params,
                                                 std::chrono::milliseconds limite) {
    const int id = siguiente_++;
    ws_.sendTextMessage(QString::fromStdString(nlohmann::json{{"id", id}, {"method", metodo}, {"params", params}}.dump()));
    if (!esperar([&] { return respuestas_.count(id) > 0; }, limite)) return std::nullopt;
    auto r = respuestas_[id];
    // Taken out once read, so the map doesn't grow with each answered call.
    respuestas_.erase(id);
    return r;
}

nlohmann::json ClienteCdp::evaluar(const std::string& expresion, std::chrono::milliseconds limite) {
    auto r = llamar("Runtime.evaluate",
                    {{"expression", expresion}, {"awaitPromise", true}, {"returnByValue", true}}, limite);
    // Callers can get three shapes: this timeout marker, the whole message when it has no result,
    // or the result object.
    if (!r) return {{"timeout", true}};
    if (!r->contains("result")) return *r;
    return (*r)["result"];
}

}  // namespace prueba
