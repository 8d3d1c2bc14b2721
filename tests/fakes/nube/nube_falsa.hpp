#pragma once
// A scriptable HTTPS server on loopback that stands in for the maker's cloud
// API. Its certificate comes from a certificate authority made when the fake
// starts; `confiar()` adds that authority to the process's default TLS roots
// so the program's own client accepts it, and nothing else changes.
//
// Answers are scripted per method and path: status, body, headers, a delay
// before the head, a stall (head and part of the body, then silence), a half
// body followed by a close, silence before any head. Every request is logged
// with its headers and body. It speaks HTTP/1.1 itself, one request per
// connection.

#include <QByteArray>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QSslSocket;

namespace prueba {

struct PedidoHttp {
    std::string metodo;
    std::string ruta;
    std::map<std::string, std::string> cabeceras;  // names in lower case
    std::string cuerpo;
};

struct GuionHttp {
    enum class Corte {
        Ninguno,
        SinCabecera,  // never answers
        Estancar,     // head and half the body, then silence
        MitadYCerrar  // head and half the body, then the connection closes
    };
    int estado = 200;
    std::string cuerpo;
    std::vector<std::pair<std::string, std::string>> cabeceras{{"Content-Type", "application/json"}};
    std::chrono::milliseconds demora{0};
    Corte corte = Corte::Ninguno;

    static GuionHttp json(int estado, std::string cuerpo) {
        GuionHttp g;
        g.estado = estado;
        g.cuerpo = std::move(cuerpo);
        return g;
    }
};

// A certificate authority and a certificate for 127.0.0.1 signed by it.
struct CertificadosPrueba {
    QSslCertificate autoridad;
    QSslCertificate servidor;
    QSslKey clave;
};
CertificadosPrueba crear_certificados();

class NubeFalsa : public QObject {
public:
    NubeFalsa();
    ~NubeFalsa() override;

    // "https://127.0.0.1:<port>".
    std::string base() const;
    quint16 puerto() const;

    // Makes the program's client trust this fake's authority.
    void confiar() const;

    // The answer for every request to `metodo` `ruta` (query included) until
    // scripted again. Unscripted paths answer 404 with an empty body.
    void guion(const std::string& metodo, const std::string& ruta, GuionHttp guion);

    const std::vector<PedidoHttp>& pedidos() const { return pedidos_; }
    std::vector<PedidoHttp> pedidos_a(const std::string& ruta) const;
    void olvidar() { pedidos_.clear(); }

private:
    void atender(QSslSocket* socket);
    void responder(QSslSocket* socket, const PedidoHttp& pedido);

    CertificadosPrueba certificados_;
    QSslServer servidor_;
    std::map<std::pair<std::string, std::string>, GuionHttp> guiones_;
    std::vector<PedidoHttp> pedidos_;
};

}  // namespace prueba
