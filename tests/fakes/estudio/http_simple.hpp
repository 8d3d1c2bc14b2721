#pragma once
// A plain HTTP/1.1 server on loopback for the fakes of studio devices: one
// request per connection, answered by a handler the fake gives. An answer may
// be withheld (silence before any head) or cut after its head (stall).

#include <QObject>
#include <QTcpServer>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QTcpSocket;

namespace prueba {

struct PedidoSimple {
    std::string metodo;
    std::string ruta;
    std::map<std::string, std::string> cabeceras;  // names in lower case
    std::string cuerpo;
};

struct RespuestaSimple {
    enum class Modo { Normal, Silencio, CabezaYSilencio, MitadYCerrar, Cerrar };
    int estado = 200;
    std::string cuerpo;
    std::string tipo = "application/json";
    Modo modo = Modo::Normal;
};

class HttpSimple : public QObject {
public:
    using Manejador = std::function<RespuestaSimple(const PedidoSimple&)>;
    explicit HttpSimple(Manejador manejador);
    ~HttpSimple() override;

    quint16 puerto() const { return servidor_.serverPort(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(puerto()); }
    const std::vector<PedidoSimple>& pedidos() const { return pedidos_; }

private:
    void atender(QTcpSocket* socket);
    QTcpServer servidor_;
    Manejador manejador_;
    std::vector<PedidoSimple> pedidos_;
};

}  // namespace prueba
