/*
 * Runs a loopback HTTPS server with a fresh certificate chain and replies from a table of scripts
 * keyed by method and path. The constructor makes the certificates, sets up TLS and starts
 * listening; confiar() must run before the client opens its connections, because it changes the
 * process-wide default that new sockets copy. Each accepted socket goes to atender, which gathers
 * bytes until one whole request is in, logs it in pedidos_ and hands it to responder. responder
 * looks up the script and writes the answer, whole, halved or not at all, after any delay.
 */
#include "fakes/nube/nube_falsa.hpp"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

namespace prueba {

namespace {

using Clave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificado = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns a failed OpenSSL or Qt step into an exception, so the fake's constructor throws instead of
// listening with a broken certificate.
void exigir(bool bien, const char* que) {
    if (!bien) throw std::runtime_error(std::string("certificados de prueba: ") + que);
}

// The context lets OpenSSL work out values such as "hash" and "keyid:always" from the subject's
// and issuer's certificates. X509_add_ext stores a copy, so the local extension is freed here.
void extension(X509* x, X509* emisor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emisor, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    exigir(ext != nullptr, "extensión");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null `emisor` makes a self-signed certificate: it names itself as issuer, and the caller
// passes its own key as `clave_emisor`. Otherwise the issuer must already be complete, because its
// name and key identifier are copied from it.
Certificado hacer(EVP_PKEY* sujeto, const char* nombre, X509* emisor, EVP_PKEY* clave_emisor, bool autoridad) {
    Certificado x(X509_new(), &X509_free);
    // X.509 numbers versions from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(x.get(), 2);
    unsigned char serie[8];
    RAND_bytes(serie, sizeof serie);
    // Clearing the top bit keeps the 8-byte serial from needing a ninth byte, since ASN.1 integers
    // are signed.
    serie[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serie, sizeof serie, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(x.get()));
    BN_free(bn);
    // Valid from one hour ago, which tolerates small clock differences, until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x.get()), 24 * 3600);
    X509_set_pubkey(x.get(), sujeto);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(nombre), -1, -1, 0);
    X509* firmante = emisor ? emisor : x.get();
    X509_set_issuer_name(x.get(), X509_get_subject_name(firmante));
    // The "hash" is taken from the subject's public key, so X509_set_pubkey has to come first.
    extension(x.get(), firmante, NID_subject_key_identifier, "hash");
    if (autoridad) {
        extension(x.get(), firmante, NID_basic_constraints, "critical,CA:TRUE");
        extension(x.get(), firmante, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        extension(x.get(), firmante, NID_authority_key_identifier, "keyid:always");
        extension(x.get(), firmante, NID_basic_constraints, "critical,CA:FALSE");
        extension(x.get(), firmante, NID_key_usage, "critical,digitalSignature");
        extension(x.get(), firmante, NID_ext_key_usage, "serverAuth");
        // Clients that connect by address match it against this IP entry, not against the common
        // name.
        extension(x.get(), firmante, NID_subject_alt_name, "IP:127.0.0.1");
    }
    // The signature covers everything set above, so it comes last; a later change would invalidate
    // it.
    exigir(X509_sign(x.get(), clave_emisor, EVP_sha256()) > 0, "firma");
    return x;
}

QByteArray pem(X509* x) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    char* datos = nullptr;
    long n = BIO_get_mem_data(bio, &datos);
    // `datos` points into the BIO's own memory, so the bytes are copied out before the BIO is
    // freed.
    QByteArray salida(datos, n);
    BIO_free(bio);
    return salida;
}

QByteArray pem(EVP_PKEY* k) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    char* datos = nullptr;
    long n = BIO_get_mem_data(bio, &datos);
    QByteArray salida(datos, n);
    BIO_free(bio);
    return salida;
}

std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

// The authority is made first because its key signs the server certificate. The results pass
// through PEM text to become Qt objects, and the last check catches a conversion that came out
// null. The authority's key isn't kept.
CertificadosPrueba crear_certificados() {
    Clave clave_ca(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Clave clave_servidor(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    exigir(clave_ca && clave_servidor, "claves");
    auto ca = hacer(clave_ca.get(), "Autoridad de prueba de david", nullptr, clave_ca.get(), true);
    auto servidor = hacer(clave_servidor.get(), "127.0.0.1", ca.get(), clave_ca.get(), false);
    CertificadosPrueba c;
    c.autoridad = QSslCertificate(pem(ca.get()), QSsl::Pem);
    c.servidor = QSslCertificate(pem(servidor.get()), QSsl::Pem);
    c.clave = QSslKey(pem(clave_servidor.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    exigir(!c.autoridad.isNull() && !c.servidor.isNull() && !c.clave.isNull(), "formato PEM");
    return c;
}

NubeFalsa::NubeFalsa() : certificados_(crear_certificados()) {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(certificados_.servidor);
    conf.setPrivateKey(certificados_.clave);
    // The server asks the client for no certificate. Offering only HTTP/1.1 in the next line keeps
    // a client from negotiating HTTP/2, which the parser in atender can't read.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    conf.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    servidor_.setSslConfiguration(conf);
    QObject::connect(&servidor_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* s = servidor_.nextPendingConnection()) atender(static_cast<QSslSocket*>(s));
    });
    // Port 0 lets the system pick a free port, so several fakes can run at once; puerto() reports
    // the one chosen.
    if (!servidor_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("la nube falsa no escucha");
}

NubeFalsa::~NubeFalsa() = default;

quint16 NubeFalsa::puerto() const { return servidor_.serverPort(); }

std::string NubeFalsa::base() const { return "https://127.0.0.1:" + std::to_string(puerto()); }

void NubeFalsa::confiar() const {
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    auto raices = conf.caCertificates();
    // Calling this twice adds the authority only once.
    if (!raices.contains(certificados_.autoridad)) {
        raices.append(certificados_.autoridad);
        conf.setCaCertificates(raices);
        QSslConfiguration::setDefaultConfiguration(conf);
    }
}

void NubeFalsa::guion(const std::string& metodo, const std::string& ruta, GuionHttp guion) {
    guiones_[{metodo, ruta}] = std::move(guion);
}

std::vector<PedidoHttp> NubeFalsa::pedidos_a(const std::string& ruta) const {
    std::vector<PedidoHttp> salida;
    for (const auto& p : pedidos_)
        if (p.ruta == ruta) salida.push_back(p);
    return salida;
}

// The buffer and the done flag are shared pointers because the read handler outlives this call and
// keeps them between reads.
void NubeFalsa::atender(QSslSocket* socket) {
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto hecho = std::make_shared<bool>(false);
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    auto leer = [this, socket, buffer, hecho] {
        // Bytes that arrive after the first complete request are ignored, so one connection logs
        // and answers one request.
        if (*hecho) return;
        buffer->append(socket->readAll());
        const auto fin = buffer->indexOf("\r\n\r\n");
        if (fin < 0) return;
        PedidoHttp pedido;
        // Splitting on "\n" leaves a "\r" that trimmed() removes. "GET /a?b=1 HTTP/1.1" gives the
        // method "GET" and the path "/a?b=1".
        const auto lineas = buffer->left(fin).split('\n');
        const auto primera = lineas.value(0).trimmed().split(' ');
        pedido.metodo = primera.value(0).toStdString();
        pedido.ruta = primera.value(1).toStdString();
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const auto linea = lineas[i].trimmed();
            const auto dos = linea.indexOf(':');
            if (dos <= 0) continue;
            pedido.cabeceras[minusculas(linea.left(dos).trimmed().toStdString())] = linea.mid(dos + 1).trimmed().toStdString();
        }
        std::size_t largo = 0;
        if (auto it = pedido.cabeceras.find("content-length"); it != pedido.cabeceras.end())
            largo = std::stoul(it->second);
        const auto disponible = static_cast<std::size_t>(buffer->size() - fin - 4);
        // With the head ending at byte 100 and 110 bytes buffered, 6 belong to the body; a
        // Content-Length of 10 waits for the next read, which parses the head again.
        if (disponible < largo) return;
        pedido.cuerpo = buffer->mid(fin + 4, static_cast<qsizetype>(largo)).toStdString();
        *hecho = true;
        pedidos_.push_back(pedido);
        responder(socket, pedido);
    };
    QObject::connect(socket, &QSslSocket::readyRead, socket, leer);
    // Data may have come in before readyRead was connected, and no new signal would announce it.
    if (socket->bytesAvailable() > 0) leer();
}

void NubeFalsa::responder(QSslSocket* socket, const PedidoHttp& pedido) {
    GuionHttp guion;
    guion.estado = 404;
    guion.cabeceras.clear();
    // The match is exact, query string included; without one, the bare 404 set up above is sent.
    if (auto it = guiones_.find({pedido.metodo, pedido.ruta}); it != guiones_.end()) guion = it->second;
    if (guion.corte == GuionHttp::Corte::SinCabecera) return;
    auto escribir = [socket, guion] {
        QByteArray salida = "HTTP/1.1 " + QByteArray::number(guion.estado) + " Respuesta\r\n";
        for (const auto& [nombre, valor] : guion.cabeceras)
            salida += QByteArray::fromStdString(nombre) + ": " + QByteArray::fromStdString(valor) + "\r\n";
        salida += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(guion.cuerpo.size())) + "\r\n";
        salida += "Connection: close\r\n\r\n";
        if (guion.corte == GuionHttp::Corte::Ninguno) {
            salida += QByteArray::fromStdString(guion.cuerpo);
            socket->write(salida);
            socket->disconnectFromHost();
            return;
        }
        // Content-Length still announces the full size, so the client can tell that the body is
        // incomplete: of 7 bytes it gets 3.
        salida += QByteArray::fromStdString(guion.cuerpo.substr(0, guion.cuerpo.size() / 2));
        socket->write(salida);
        socket->flush();
        if (guion.corte == GuionHttp::Corte::MitadYCerrar) socket->disconnectFromHost();
    };
    // The socket is the timer's context, so a delayed answer is dropped if the socket has been
    // destroyed by then.
    if (guion.demora.count() > 0) QTimer::singleShot(guion.demora, socket, escribir);
    else escribir();
}

}  // namespace prueba
