#include "lib/escritorio/instancia.hpp"

#include <QLocalSocket>
#include <QLockFile>

#include <cstdio>

#include "plataforma/datos.hpp"
#include "plataforma/rutas.hpp"

namespace lib {

Instancia::Instancia(QObject* padre) : QObject(padre) {
    connect(&servidor_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = servidor_.nextPendingConnection()) {
            // Whatever the second copy sends (its arguments) is not read.
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromServer();
            if (al_segundo_) al_segundo_();
        }
    });
}

Instancia::~Instancia() { liberar(); }

bool Instancia::adquirir(std::function<void()> al_segundo) {
    // The user's own runtime folder, or the data folder under the home folder
    // when the session has none: never the shared temporary folder, where
    // another user could make the folder first and answer in our place.
    auto carpeta = plataforma::carpeta_ejecucion();
    if (!carpeta.ok()) {
        // No safe place for the door: run anyway, without it.
        std::fputs(("david: no se pudo preparar la instancia única: " + carpeta.error() + "\n").c_str(), stderr);
        return true;
    }
    const QString dir = QString::fromStdString(plataforma::texto(*carpeta));
    const QString ruta = dir + "/david-instancia";
    // The lock makes "is anyone there? then I listen" one step for two starts at once.
    QLockFile cerrojo(dir + "/david-instancia.lock");
    cerrojo.setStaleLockTime(0);
    if (!cerrojo.tryLock(10000)) return false;

    QLocalSocket sonda;
    sonda.connectToServer(ruta);
    if (sonda.waitForConnected(1000)) {
        sonda.write("mostrar\n");
        sonda.waitForBytesWritten(1000);
        sonda.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket file left by a copy that crashed is removed.
    QLocalServer::removeServer(ruta);
    servidor_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!servidor_.listen(ruta)) return true;  // run anyway, just without the door
    al_segundo_ = std::move(al_segundo);
    return true;
}

void Instancia::liberar() {
    if (servidor_.isListening()) servidor_.close();
}

}  // namespace lib
