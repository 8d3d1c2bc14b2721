/*
 * Sends HTTP requests through a Cliente that holds the network manager, the time limit and the
 * body size cap. The address is checked before sending, the reply is read under both limits, and
 * the outcome is a status with its body or one Fallo. The caller must keep the Cliente alive until
 * the task from enviar ends, as it is held by reference.
 */
#include "lib/http.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QUrl>

#include "lib/red.hpp"
#include "lib/redactor.hpp"

namespace lib::http {

Cliente::Cliente() = default;
Cliente::~Cliente() = default;
Cliente::Cliente(Cliente&&) noexcept = default;

std::unique_ptr<Cliente> cliente(std::chrono::milliseconds limite, std::size_t maximo) {
    // Without TLS support the result is null, so callers must check it before using enviar.
    if (!QSslSocket::supportsSsl()) return nullptr;
    auto c = std::make_unique<Cliente>();
    c->red = std::make_unique<QNetworkAccessManager>();
    c->red->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    c->limite = limite;
    c->maximo = maximo;
    return c;
}

std::string formulario(const std::vector<std::pair<std::string, std::string>>& campos) {
    std::string salida;
    for (const auto& [nombre, valor] : campos) {
        // Pairs {a, "x y"} and {b, "1&2"} give a=x%20y&b=1%262: an ampersand inside a value cannot
        // split the field.
        if (!salida.empty()) salida += '&';
        salida += QUrl::toPercentEncoding(QString::fromStdString(nombre)).toStdString();
        salida += '=';
        salida += QUrl::toPercentEncoding(QString::fromStdString(valor)).toStdString();
    }
    return salida;
}

bool direccion_permitida(std::string_view texto) {
    const QUrl url(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QUrl::StrictMode);
    // An address carrying a user name is refused even over https.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
#ifdef DAVID_DIRECCIONES_PRUEBA
    if (url.scheme() == QLatin1String("http")) {
        const QString host = url.host();
        return host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
               host == QLatin1String("localhost");
    }
#endif
    return false;
}

QCoro::Task<Resultado> enviar(Cliente& cliente, Peticion p, std::vector<std::string> secretos) {
    for (const auto& s : secretos) lib::recordar_secreto(s);
    if (!direccion_permitida(p.url)) co_return Fallo::DireccionInvalida;
    QNetworkRequest peticion(QUrl(QString::fromStdString(p.url), QUrl::StrictMode));
    peticion.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("david/" DAVID_VERSION));
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    peticion.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Applied after the User-Agent, so a caller's header of that name replaces it; with a body,
    // the Content-Type set below wins over one given here.
    for (const auto& [nombre, valor] : p.cabeceras)
        peticion.setRawHeader(QByteArray::fromStdString(nombre), QByteArray::fromStdString(valor));
    QByteArray cuerpo;
    if (p.cuerpo) {
        peticion.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray::fromStdString(p.tipo));
        cuerpo = QByteArray::fromStdString(*p.cuerpo);
    }
    QNetworkReply* respuesta =
        cliente.red->sendCustomRequest(peticion, QByteArray::fromStdString(p.metodo), cuerpo);
    // Runs on every exit from here on. Deletion waits for the event loop, because the reply may
    // still be emitting when the coroutine resumes.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> dueno(respuesta, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    CuerpoHttp leido = co_await lib::leer_respuesta(respuesta, cliente.maximo, cliente.limite);
    // Time is tested first, so an expired request reports Vencido even if a status had already
    // arrived.
    if (leido.vencido) co_return Fallo::Vencido;
    if (!leido.estado) co_return Fallo::SinRespuesta;
    if (leido.grande) co_return Fallo::Grande;
    if (lib::cuerpo_cortado(static_cast<int>(respuesta->error()))) co_return Fallo::Cortado;
    co_return Respuesta{*leido.estado, std::move(leido.cuerpo)};
}

}  // namespace lib::http
