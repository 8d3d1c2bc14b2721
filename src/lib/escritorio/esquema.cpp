/*
 * Serves the web view's requests for the program's own scheme out of a table of embedded files.
 * The scheme is registered first; from then on the handler checks the host and method of a
 * request, looks up its path and replies with the content and its type, or fails the job.
 */
#include "lib/escritorio/esquema.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "lib/escritorio/aplicacion.hpp"

namespace lib {

void registrar_esquema() {
    QWebEngineUrlScheme esquema(ESQUEMA);
    esquema.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Secure like https (module scripts, crypto, notifications) and CORS-enabled
    // for the entry module's crossorigin load; no access to local files.
    esquema.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(esquema);
}

ManejadorEsquema::ManejadorEsquema(contexto::TablaArchivos tabla, QObject* padre)
    : QWebEngineUrlSchemeHandler(padre), tabla_(tabla) {}

void ManejadorEsquema::requestStarted(QWebEngineUrlRequestJob* trabajo) {
    const QUrl url = trabajo->requestUrl();
    if (url.host() != QLatin1String(HOST) || (trabajo->requestMethod() != "GET" && trabajo->requestMethod() != "HEAD")) {
        trabajo->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // The path stays percent-encoded here, so an escaped slash (%2F) is not mistaken for a
    // separator before the lookup.
    auto servido = contexto::servir(tabla_, url.path(QUrl::FullyEncoded).toStdString());
    if (!servido) {
        trabajo->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The job reads from the buffer after this method returns; as a child of the job, it is freed
    // together with it.
    auto* cuerpo = new QBuffer(trabajo);
    cuerpo->setData(QByteArray::fromStdString(servido->cuerpo));
    QByteArray mime = QByteArray::fromStdString(servido->mime);
    // Text types name their encoding so that the engine need not guess it; image/png, for one,
    // passes unchanged.
    if (mime.startsWith("text/") || mime == "image/svg+xml" || mime == "application/json") mime += ";charset=utf-8";
    trabajo->reply(mime, cuerpo);
}

}  // namespace lib
