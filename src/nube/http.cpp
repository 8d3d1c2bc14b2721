/*
 * Builds requests for the cloud API, sends them and turns the answers into a status plus JSON. A
 * caller gets a client from cliente_http and a request from nueva_peticion, adds the token with
 * con_token if the call needs one, and awaits enviar. Failures come at two levels: no result when
 * no answer head was received, and a result with a null value when the body could not be used. For
 * an error status, texto_de_error makes the sentence for the user.
 */
#include "nube/http.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslSocket>
#include <QUrl>

#include <array>
#include <utility>

#include "json/analizador.hpp"
#include "lib/base/utf8.hpp"
#include "lib/red.hpp"
#include "lib/redactor.hpp"

namespace nube {

// The constructor, destructor and move are defined here because the header only forward-declares
// QNetworkAccessManager, and unique_ptr needs the full type to delete it.
ClienteHttp::ClienteHttp() = default;
ClienteHttp::~ClienteHttp() = default;
ClienteHttp::ClienteHttp(ClienteHttp&&) noexcept = default;

lib::Resultado<std::unique_ptr<ClienteHttp>> cliente_http() {
    // Asked before a client exists, so a missing TLS library gives one clear text instead of a
    // failure in each request.
    if (!QSslSocket::supportsSsl()) return lib::falla("No hay TLS para conectar con la nube de david");
    auto cliente = std::make_unique<ClienteHttp>();
    cliente->red = std::make_unique<QNetworkAccessManager>();
    // Covers requests that carry no policy of their own; nueva_peticion sets the same one on each
    // request it makes.
    cliente->red->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return cliente;
}

QNetworkRequest nueva_peticion(std::string_view url) {
    // In strict mode a malformed address gives an invalid QUrl instead of a repaired one, and
    // enviar refuses it before sending.
    QNetworkRequest peticion(QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())),
                                  QUrl::StrictMode));
    peticion.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kAgenteUsuario));
    // A redirect to another scheme, host or port is refused: the bearer
    // token must never reach another server.
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // HTTP/1.1 only: Qt cannot mark a header as never-indexed, and over HTTP/2
    // the bearer token would sit in the connection's header-compression table.
    peticion.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return peticion;
}

void con_token(QNetworkRequest& peticion, std::string_view token) {
    // Registered before the token is written into the request, where it stands in clear text.
    lib::recordar_secreto(token);
    peticion.setRawHeader("Authorization",
                          QByteArray("Bearer ") + QByteArray(token.data(), static_cast<qsizetype>(token.size())));
}

// cliente is held by reference across the co_await, so the caller must keep it alive until the
// task ends: its manager owns the running reply. peticion and cuerpo are taken by value and live
// in the coroutine frame.
QCoro::Task<std::optional<RespuestaHttp>> enviar(ClienteHttp& cliente, QNetworkRequest peticion,
                                                 std::optional<std::string> cuerpo) {
    if (!peticion.url().isValid()) co_return std::nullopt;
    QNetworkReply* respuesta = nullptr;
    // The presence of a body decides the method, not its length: an empty string is still sent as
    // a POST.
    if (cuerpo) {
        peticion.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        respuesta = cliente.red->post(peticion, QByteArray::fromStdString(*cuerpo));
    } else {
        respuesta = cliente.red->get(peticion);
    }
    // The reply is released on every way out of the coroutine. deleteLater waits for the event
    // loop, since deleting a reply inside one of its own signals is not allowed; disconnecting
    // first keeps late signals from reaching anyone.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> dueno(respuesta, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });

    // The limit covers the whole exchange, body included: a server that
    // stalls or sends half a body is cut off when it runs out.
    lib::CuerpoHttp leido = co_await lib::leer_respuesta(respuesta, kMaximoCuerpo, cliente.limite);
    if (!leido.estado) co_return std::nullopt;  // no answer head: nothing was heard
    RespuestaHttp salida;
    salida.estado = *leido.estado;
    // A body that is too large, out of time or cut off is not parsed, but the status is kept. A
    // 500 with half a body still reaches texto_de_error as a 500.
    const bool legible = !leido.grande && !leido.vencido && !lib::cuerpo_cortado(static_cast<int>(respuesta->error()));
    if (legible) {
        auto valor = json::interpretar(leido.cuerpo);
        if (valor) {
            // Without this step valor keeps its default, null; es_json tells that apart from a
            // body that is the JSON value null.
            salida.valor = std::move(valor).valor();
            salida.es_json = true;
        }
    }
    co_return salida;
}

std::string estado_con_frase(int estado) {
    // The phrases end up in text the user reads, through texto_de_error, so a change of wording
    // here shows there.
    static const std::pair<int, const char*> kFrases[] = {
        {100, "Continue"}, {101, "Switching Protocols"}, {102, "Processing"}, {103, "Early Hints"},
        {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {203, "Non-Authoritative Information"},
        {204, "No Content"}, {205, "Reset Content"}, {206, "Partial Content"}, {207, "Multi-Status"},
        {208, "Already Reported"}, {226, "IM Used"}, {300, "Multiple Choices"}, {301, "Moved Permanently"},
        {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
        {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Timeout"},
        {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"},
        {413, "Payload Too Large"}, {414, "URI Too Long"}, {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"}, {417, "Expectation Failed"}, {418, "I'm a teapot"},
        {421, "Misdirected Request"}, {422, "Unprocessable Entity"}, {423, "Locked"}, {424, "Failed Dependency"},
        {425, "Too Early"}, {426, "Upgrade Required"}, {428, "Precondition Required"}, {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {504, "Gateway Timeout"}, {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"}, {507, "Insufficient Storage"}, {508, "Loop Detected"},
        {510, "Not Extended"}, {511, "Network Authentication Required"},
    };
    for (const auto& [codigo, frase] : kFrases)
        if (codigo == estado) return std::to_string(estado) + " " + frase;
    return std::to_string(estado) + " <unknown status code>";
}

// Each level is checked for its type before going deeper, so an answer of another shape, such as
// {"error": "x"}, falls through to the status sentence instead of throwing.
std::string texto_de_error(const nlohmann::json& valor, int estado, std::string_view antes,
                           std::string_view despues) {
    if (valor.is_object()) {
        auto error = valor.find("error");
        if (error != valor.end() && error->is_object()) {
            auto mensaje = error->find("message");
            if (mensaje != error->end() && mensaje->is_string()) {
                auto texto = lib::utf8::primeros(mensaje->get_ref<const std::string&>(), 200);
                // An empty message would leave the user with a blank error, so it falls through as
                // well.
                if (!texto.empty()) return std::string(texto);
            }
        }
    }
    // With the texts peticion passes, a 404 reads "El servidor de david devolvió un error (404 Not
    // Found).".
    return std::string(antes) + estado_con_frase(estado) + std::string(despues);
}

}  // namespace nube
