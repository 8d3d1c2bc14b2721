/*
 * Serves one HTTP request per connection and leaves the answer to the handler. Bytes gather in a
 * buffer owned by the connection's callbacks until the head and the announced body are complete;
 * then the request is logged, the handler runs, and its modo decides how much of the answer is
 * sent and whether the socket closes.
 */
#include "fakes/estudio/http_simple.hpp"

#include <QTcpSocket>

#include <algorithm>
#include <cctype>
#include <memory>

#include "soporte/tarea.hpp"
#include <stdexcept>

namespace prueba {

HttpSimple::HttpSimple(Manejador manejador) : manejador_(std::move(manejador)) {
    asegurar_aplicacion();
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    QObject::connect(&servidor_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* s = servidor_.nextPendingConnection()) atender(s);
    });
    // Port 0 lets the system pick a free port, which puerto() reads back, so several fakes can run
    // at once.
    if (!servidor_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("el servidor HTTP falso no escucha");
}

HttpSimple::~HttpSimple() = default;

void HttpSimple::atender(QTcpSocket* socket) {
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    auto hecho = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto leer = [this, socket, buffer, hecho] {
        // Bytes that arrive after the request was handled are ignored, which keeps it to one
        // request per connection.
        if (*hecho) return;
        buffer->append(socket->readAll());
        const auto fin = buffer->indexOf("\r\n\r\n");
        if (fin < 0) return;
        PedidoSimple pedido;
        const auto lineas = buffer->left(fin).split('\n');
        const auto primera = lineas.value(0).trimmed().split(' ');
        pedido.metodo = primera.value(0).toStdString();
        pedido.ruta = primera.value(1).toStdString();
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const auto linea = lineas[i].trimmed();
            const auto dos = linea.indexOf(':');
            if (dos <= 0) continue;
            std::string nombre = linea.left(dos).trimmed().toStdString();
            // Lower case makes the content-length lookup below work however the client writes the
            // name.
            std::transform(nombre.begin(), nombre.end(), nombre.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            pedido.cabeceras[nombre] = linea.mid(dos + 1).trimmed().toStdString();
        }
        std::size_t largo = 0;
        if (auto it = pedido.cabeceras.find("content-length"); it != pedido.cabeceras.end())
            largo = std::stoul(it->second);
        // The 4 is the blank line's \r\n\r\n. With the head ending at 100, a body of 20 needs 124
        // bytes in the buffer; until then the next readyRead tries again.
        if (static_cast<std::size_t>(buffer->size() - fin - 4) < largo) return;
        pedido.cuerpo = buffer->mid(fin + 4, static_cast<qsizetype>(largo)).toStdString();
        *hecho = true;
        pedidos_.push_back(pedido);
        const RespuestaSimple r = manejador_(pedido);
        if (r.modo == RespuestaSimple::Modo::Silencio) return;
        if (r.modo == RespuestaSimple::Modo::Cerrar) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray salida = "HTTP/1.1 " + QByteArray::number(r.estado) + " Respuesta\r\n";
        salida += "Content-Type: " + QByteArray::fromStdString(r.tipo) + "\r\n";
        // The full length is announced even when only half the body follows, so the client can
        // tell that the answer was cut.
        salida += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(r.cuerpo.size())) + "\r\n";
        salida += "Connection: close\r\n\r\n";
        if (r.modo == RespuestaSimple::Modo::CabezaYSilencio || r.modo == RespuestaSimple::Modo::MitadYCerrar) {
            salida += QByteArray::fromStdString(r.cuerpo.substr(0, r.cuerpo.size() / 2));
            socket->write(salida);
            if (r.modo == RespuestaSimple::Modo::MitadYCerrar) socket->disconnectFromHost();
            return;
        }
        salida += QByteArray::fromStdString(r.cuerpo);
        socket->write(salida);
        // Qt sends what is still waiting to be written before it closes.
        socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, leer);
    // Data may have come in before readyRead was connected, and no signal would repeat for it.
    if (socket->bytesAvailable() > 0) leer();
}

}  // namespace prueba
