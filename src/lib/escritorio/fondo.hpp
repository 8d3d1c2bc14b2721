#pragma once
// The back-end thread: one thread with its own event loop that owns every
// network object and runs every asynchronous command as a task.

#include <QObject>
#include <QThread>

#include <functional>

namespace lib {

class HiloFondo {
public:
    HiloFondo();
    ~HiloFondo();
    // Posts work to the thread's event loop; callable from any thread.
    void ejecutar(std::function<void()> trabajo);
    // Ends the loop and waits for the thread (at most `ms`).
    void detener(unsigned long ms);

private:
    QThread hilo_;
    QObject* ancla_;
};

}  // namespace lib
