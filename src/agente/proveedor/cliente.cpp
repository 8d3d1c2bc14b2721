#include "agente/proveedor/cliente.hpp"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QCoroSignal>

#include <memory>
#include <optional>
#include <utility>

#include "agente/proveedor/peticion.hpp"
#include "nube/http.hpp"
#include "plataforma/reloj.hpp"

namespace agente::proveedor {

QNetworkAccessManager& cliente() {
    // Kept until exit on purpose: the pooled connections serve every request
    // of the process, and nothing may tear it down under a running request.
    static QNetworkAccessManager* compartido = [] {
        auto* red = new QNetworkAccessManager();
        red->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        return red;
    }();
    return *compartido;
}

QNetworkRequest peticion_http(const Proveedor& ajustes) {
    QNetworkRequest peticion = nube::nueva_peticion(ajustes.base + "/messages");
    peticion.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    nube::con_token(peticion, ajustes.clave);
    peticion.setAttribute(QNetworkRequest::ConnectionCacheExpiryTimeoutSecondsAttribute,
                          static_cast<int>(kInactivo.count()));
    return peticion;
}

namespace {

struct Intercambio {
    LectorFlujo lector;
    std::optional<std::string> error;  // from the stream itself; ends the reading
    bool cabeceras = false;
    int estado = 0;
    std::string cuerpo_error;
    bool cuerpo_error_grande = false;
    bool vencido = false;
    bool callada = false;
    std::unique_ptr<plataforma::Alarma> total;
    std::unique_ptr<plataforma::Alarma> silencio;
};

// The client's text of a network failure, without the address: the base may
// hold what the user should not see in a message, and it says nothing to them.
std::string describir(QNetworkReply& r, const Proveedor& ajustes) {
    QString texto = r.errorString();
    texto.remove(r.url().toString());
    texto.remove(QString::fromStdString(ajustes.base));
    const QString host = r.url().host();
    if (!host.isEmpty()) texto.remove(host);
    texto = texto.simplified();
    if (texto.isEmpty()) texto = QStringLiteral("fallo de red");
    return texto.toStdString();
}

void abortar_luego(QPointer<QNetworkReply> r) {
    // Queued: an alarm may fire inside the clock's own call.
    if (r) QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
}

void armar_silencio(const std::shared_ptr<Intercambio>& e, QPointer<QNetworkReply> r) {
    auto& reloj = plataforma::reloj();
    std::weak_ptr<Intercambio> debil = e;
    e->silencio = reloj.alarma(reloj.monotono() + kSilencio, [debil, r] {
        auto e = debil.lock();
        if (!e || e->vencido || e->callada) return;
        e->callada = true;
        abortar_luego(r);
    });
}

bool exito(int estado) { return estado >= 200 && estado <= 299; }

void al_leer(const std::shared_ptr<Intercambio>& e, QNetworkReply* r) {
    if (!e->cabeceras) {
        const QVariant codigo = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!codigo.isValid()) return;
        e->cabeceras = true;
        e->estado = codigo.toInt();
    }
    if (!r->isOpen()) return;  // aborted: nothing more to read
    const QByteArray trozo = r->readAll();
    if (e->error || e->vencido || e->callada) return;
    if (!exito(e->estado)) {
        if (e->cuerpo_error_grande) return;
        if (e->cuerpo_error.size() + static_cast<std::size_t>(trozo.size()) > kMaximoCuerpoError) {
            e->cuerpo_error_grande = true;
            e->cuerpo_error.clear();
            abortar_luego(r);
            return;
        }
        e->cuerpo_error.append(trozo.constData(), static_cast<std::size_t>(trozo.size()));
        return;
    }
    if (!trozo.isEmpty()) {
        e->error = e->lector.anadir(std::string_view(trozo.constData(), static_cast<std::size_t>(trozo.size())));
        if (e->error) {
            abortar_luego(r);
            return;
        }
    }
    armar_silencio(e, r);
}

}  // namespace

QCoro::Task<lib::Resultado<RespuestaModelo>> pedir_flujo(Proveedor ajustes, nlohmann::json cuerpo) {
    QNetworkRequest peticion = peticion_http(ajustes);
    if (!peticion.url().isValid() || peticion.url().isRelative())
        co_return lib::falla(std::string(kSinConexion) + "la dirección del servicio no es válida");

    QNetworkReply* respuesta = cliente().post(peticion, QByteArray::fromStdString(texto_cuerpo(cuerpo)));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> dueno(respuesta, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });
    // Bounded: the reader below empties it at every chunk.
    respuesta->setReadBufferSize(1 << 20);
    QPointer<QNetworkReply> r = respuesta;

    auto e = std::make_shared<Intercambio>();
    auto& reloj = plataforma::reloj();
    {
        std::weak_ptr<Intercambio> debil = e;
        e->total = reloj.alarma(reloj.monotono() + ajustes.limite_tiempo, [debil, r] {
            auto e = debil.lock();
            if (!e || e->vencido || e->callada) return;
            e->vencido = true;
            abortar_luego(r);
        });
    }
    QObject::connect(respuesta, &QNetworkReply::metaDataChanged, respuesta, [e, respuesta] {
        if (e->cabeceras) return;
        const QVariant codigo = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!codigo.isValid()) return;
        e->cabeceras = true;
        e->estado = codigo.toInt();
        // The silence limit runs from the head for the first chunk.
        if (exito(e->estado)) armar_silencio(e, respuesta);
    });
    QObject::connect(respuesta, &QNetworkReply::readyRead, respuesta, [e, respuesta] { al_leer(e, respuesta); });

    if (!respuesta->isFinished()) co_await qCoro(respuesta, &QNetworkReply::finished);
    al_leer(e, respuesta);  // what is left in the buffer
    e->total.reset();
    e->silencio.reset();

    if (e->error) co_return lib::falla(std::move(*e->error));
    if (e->callada) co_return lib::falla(kCallada);
    if (e->vencido) co_return lib::falla(kTardo);
    if (!e->cabeceras) co_return lib::falla(std::string(kSinConexion) + describir(*respuesta, ajustes));
    if (!exito(e->estado)) {
        const bool entero = !e->cuerpo_error_grande && respuesta->error() != QNetworkReply::OperationCanceledError;
        const QByteArray reintentar = respuesta->rawHeader("retry-after");
        co_return lib::falla(error_http(ajustes, e->estado, entero ? e->cuerpo_error : std::string(),
                                        std::string_view(reintentar.constData(), static_cast<std::size_t>(reintentar.size()))));
    }
    const auto fallo = respuesta->error();
    // Errors from 200 up are HTTP statuses; below are the network's own.
    if (fallo != QNetworkReply::NoError && static_cast<int>(fallo) < 200)
        co_return lib::falla(std::string(kCortada) + describir(*respuesta, ajustes));
    if (fallo == QNetworkReply::ProtocolFailure || fallo == QNetworkReply::ProtocolUnknownError)
        co_return lib::falla(std::string(kCortada) + describir(*respuesta, ajustes));
    const bool con_largo = respuesta->header(QNetworkRequest::ContentLengthHeader).isValid();
    const bool cerrado = e->lector.estado().cerrado;
    auto resultado = e->lector.acabar();
    // The HTTP stack takes a chunked body that the server's close cuts short
    // for a whole one. The stream's own closing event tells them apart: a
    // reply without it, and without a length to check, was cut.
    if (resultado.ok() && !cerrado && !con_largo) co_return lib::falla(std::string(kCortada) + kSinCierre);
    co_return resultado;
}

QCoro::Task<lib::Resultado<RespuestaModelo>> pedir_agente(Proveedor ajustes, std::vector<nlohmann::json> mensajes,
                                                          bool herramientas_permitidas) {
    auto cuerpo = cuerpo_agente(ajustes, mensajes, herramientas_permitidas);
    co_return co_await pedir_flujo(std::move(ajustes), std::move(cuerpo));
}

QCoro::Task<lib::Resultado<RespuestaModelo>> pedir_disenador(Proveedor ajustes,
                                                             std::vector<nlohmann::json> mensajes) {
    auto cuerpo = cuerpo_disenador(ajustes, mensajes);
    co_return co_await pedir_flujo(std::move(ajustes), std::move(cuerpo));
}

}  // namespace agente::proveedor
