#pragma once
// One running copy per user: the first start listens on a local socket in the
// user's private runtime folder; a later start only knocks there and ends.

#include <QLocalServer>
#include <QObject>

#include <functional>

namespace lib {

class Instancia : public QObject {
    Q_OBJECT
public:
    explicit Instancia(QObject* padre = nullptr);
    ~Instancia() override;

    // True: this is the first copy and now listens; `al_segundo` runs on the
    // main thread at every later start. False: another copy runs and has been
    // told to come forward.
    bool adquirir(std::function<void()> al_segundo);

    // Stops listening (before a restart, so the new copy becomes the first).
    void liberar();

private:
    QLocalServer servidor_;
    std::function<void()> al_segundo_;
};

}  // namespace lib
