#include "lib/red.hpp"

#include <QCoroSignal>
#include <QNetworkReply>
#include <QTimer>

#include <openssl/crypto.h>

#include <memory>

namespace lib {

QCoro::Task<CuerpoHttp> leer_respuesta(QNetworkReply* respuesta, std::size_t maximo,
                                       std::chrono::milliseconds limite) {
    auto salida = std::make_shared<CuerpoHttp>();
    QObject::connect(respuesta, &QNetworkReply::readyRead, respuesta, [respuesta, salida, maximo] {
        if (salida->grande) return;
        const QByteArray trozo = respuesta->readAll();
        if (salida->cuerpo.size() + static_cast<std::size_t>(trozo.size()) > maximo) {
            salida->grande = true;
            salida->cuerpo.clear();
            QMetaObject::invokeMethod(respuesta, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        salida->cuerpo.append(trozo.constData(), static_cast<std::size_t>(trozo.size()));
    });
    QTimer reloj;
    reloj.setSingleShot(true);
    QObject::connect(&reloj, &QTimer::timeout, respuesta, [respuesta, salida] {
        salida->vencido = true;
        respuesta->abort();
    });
    reloj.start(limite);
    if (!respuesta->isFinished()) co_await qCoro(respuesta, &QNetworkReply::finished);
    reloj.stop();

    const QVariant codigo = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (codigo.isValid()) salida->estado = codigo.toInt();
    if (!salida->grande) {
        const QByteArray resto = respuesta->readAll();
        if (salida->cuerpo.size() + static_cast<std::size_t>(resto.size()) > maximo) {
            salida->grande = true;
            salida->cuerpo.clear();
        } else {
            salida->cuerpo.append(resto.constData(), static_cast<std::size_t>(resto.size()));
        }
    }
    co_return std::move(*salida);
}

bool cuerpo_cortado(int error) {
    const auto e = static_cast<QNetworkReply::NetworkError>(error);
    if (e == QNetworkReply::NoError) return false;
    // Not ProtocolInvalidOperationError: Qt gives it for every 400 Bad
    // Request, whose body came whole (Twitch's sign-in answers "still
    // waiting" that way).
    return error < 200 || e == QNetworkReply::ProtocolFailure || e == QNetworkReply::ProtocolUnknownError;
}

void tls_sin_limpieza_al_salir() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

}  // namespace lib
