#include "lib/escritorio/instancia.hpp"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace lib {
namespace {

QString carpeta_privada() {
    // $XDG_RUNTIME_DIR is the user's own 0700 folder; Qt falls back to a private
    // one of its own when it is unset. Another user cannot reach the socket there.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath() + "/david-" + QString::number(getuid());
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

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
    const QString dir = carpeta_privada();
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
