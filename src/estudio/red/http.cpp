#include "estudio/red/http.hpp"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace estudio::red {

ClienteLocal::ClienteLocal() = default;
ClienteLocal::~ClienteLocal() = default;

lib::Resultado<std::unique_ptr<ClienteLocal>> cliente_local(std::chrono::milliseconds limite) {
    auto cliente = std::make_unique<ClienteLocal>();
    cliente->red = std::make_unique<QNetworkAccessManager>();
    cliente->red->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    cliente->red->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    cliente->limite = limite;
    return cliente;
}

QCoro::Task<std::optional<RespuestaLocal>> enviar_local(ClienteLocal& cliente, std::string metodo, std::string url,
                                                        std::optional<std::string> cuerpo) {
    QUrl direccion(QString::fromStdString(url), QUrl::StrictMode);
    if (!direccion.isValid()) co_return std::nullopt;
    QNetworkRequest peticion(direccion);
    peticion.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (cuerpo) peticion.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply* respuesta = cliente.red->sendCustomRequest(
        peticion, QByteArray::fromStdString(metodo), cuerpo ? QByteArray::fromStdString(*cuerpo) : QByteArray());
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> dueno(respuesta, [](QNetworkReply* r) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    });

    struct Estado {
        std::string leido;
        bool grande = false;
        bool vencido = false;
    };
    auto estado = std::make_shared<Estado>();
    QObject::connect(respuesta, &QNetworkReply::readyRead, respuesta, [respuesta, estado] {
        if (estado->grande) return;
        const QByteArray trozo = respuesta->readAll();
        if (estado->leido.size() + static_cast<std::size_t>(trozo.size()) > kMaximoCuerpoLocal) {
            estado->grande = true;
            estado->leido.clear();
            QMetaObject::invokeMethod(respuesta, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        estado->leido.append(trozo.constData(), static_cast<std::size_t>(trozo.size()));
    });
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, respuesta, [respuesta, estado] {
        estado->vencido = true;
        respuesta->abort();
    });
    reloj.start(cliente.limite);
    if (!respuesta->isFinished()) co_await qCoro(respuesta, &QNetworkReply::finished);
    reloj.stop();

    const QVariant codigo = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!codigo.isValid()) co_return std::nullopt;
    RespuestaLocal salida;
    salida.estado = codigo.toInt();
    if (!estado->grande) {
        const QByteArray resto = respuesta->readAll();
        if (estado->leido.size() + static_cast<std::size_t>(resto.size()) > kMaximoCuerpoLocal) estado->grande = true;
        else estado->leido.append(resto.constData(), static_cast<std::size_t>(resto.size()));
    }
    const auto error = respuesta->error();
    const bool de_red = error != QNetworkReply::NoError && (static_cast<int>(error) < 200 ||
                                                            error == QNetworkReply::ProtocolFailure);
    if (estado->grande) salida.cuerpo = lib::falla("error decoding response body: el cuerpo pasa de 1 MiB");
    else if (estado->vencido) salida.cuerpo = lib::falla("error decoding response body: operation timed out");
    else if (de_red)
        salida.cuerpo = lib::falla("error decoding response body: " + respuesta->errorString().toStdString());
    else salida.cuerpo = std::move(estado->leido);
    co_return salida;
}

}  // namespace estudio::red
