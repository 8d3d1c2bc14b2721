#pragma once
// A thread with its own event loop: the back-end thread, which owns every
// network object and runs every asynchronous command as a task, and the serial
// worker lane of the synchronous commands that may block.

#include <QObject>
#include <QThread>

#include <functional>

namespace lib {

class HiloFondo {
public:
    explicit HiloFondo(const char* nombre);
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
