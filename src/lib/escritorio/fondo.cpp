/*
 * Runs posted functions one after another on a thread of its own: ancla_ lives on that thread, so
 * a call queued to it executes there.
 */
#include "lib/escritorio/fondo.hpp"

#include <QMetaObject>

#include "lib/base/pila_senales.hpp"

namespace lib {

HiloFondo::HiloFondo(const char* nombre) : ancla_(new QObject) {
    hilo_.setObjectName(nombre);
    ancla_->moveToThread(&hilo_);
    // The anchor belongs to the new thread, so it is deleted there as the thread finishes.
    QObject::connect(&hilo_, &QThread::finished, ancla_, &QObject::deleteLater);
    // Emitted on the new thread before its event loop runs anything.
    QObject::connect(&hilo_, &QThread::started, [] { preparar_pila_senales(); });
    hilo_.start();
}

HiloFondo::~HiloFondo() { detener(2000); }

void HiloFondo::ejecutar(std::function<void()> trabajo) {
    QMetaObject::invokeMethod(ancla_, std::move(trabajo), Qt::QueuedConnection);
}

void HiloFondo::detener(unsigned long ms) {
    if (!hilo_.isRunning()) return;
    hilo_.quit();
    hilo_.wait(ms);
}

}  // namespace lib
