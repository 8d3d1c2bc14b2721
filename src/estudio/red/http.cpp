/*
 * Sends one HTTP request through Qt and tells two kinds of failure apart. No usable status gives
 * an empty optional; once there is a status it is returned, with either the body or the reason it
 * could not be read. The caller makes the client with `cliente_local` and must keep it alive until
 * `enviar_local` finishes.
 */
#include "estudio/red/http.hpp"

#include "lib/red.hpp"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace estudio::red {

ClienteLocal::ClienteLocal() = default;
ClienteLocal::~ClienteLocal() = default;

lib::Resultado<std::unique_ptr<ClienteLocal>> cliente_local(std::chrono::milliseconds limite) {
    auto cliente = std::make_unique<ClienteLocal>();
    cliente->red = std::make_unique<QNetworkAccessManager>();
    // Requests go straight to the host, whatever proxy the application has set, and a redirect
    // comes back as the answer instead of being followed elsewhere.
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
    // Disconnecting first keeps the signals that `abort` emits from reaching any handler;
    // `deleteLater` leaves the deletion to the event loop.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> dueno(respuesta, [](QNetworkReply* r) {
        r->disconnect();
        r->abort();
        r->deleteLater();
    });

    lib::CuerpoHttp leido = co_await lib::leer_respuesta(respuesta, kMaximoCuerpoLocal, cliente.limite);
    if (!leido.estado) co_return std::nullopt;
    RespuestaLocal salida;
    salida.estado = *leido.estado;
    const auto error = respuesta->error();
    // Qt also reports HTTP statuses such as 404 as errors, with codes above 200; those bodies are
    // still wanted. ProtocolFailure (399) is the exception.
    const bool de_red = error != QNetworkReply::NoError && (static_cast<int>(error) < 200 ||
                                                            error == QNetworkReply::ProtocolFailure);
    if (leido.grande) salida.cuerpo = lib::falla("error decoding response body: el cuerpo pasa de 1 MiB");
    else if (leido.vencido) salida.cuerpo = lib::falla("error decoding response body: operation timed out");
    else if (de_red)
        salida.cuerpo = lib::falla("error decoding response body: " + respuesta->errorString().toStdString());
    else salida.cuerpo = std::move(leido.cuerpo);
    co_return salida;
}

}  // namespace estudio::red
