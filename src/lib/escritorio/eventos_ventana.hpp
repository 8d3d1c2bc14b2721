#pragma once
// Window events of every window of the program, watched from one place: a
// request to close a window only hides it (the program lives on in the tray
// and ends through the exit routine), and a change of screen or scale gives
// the main window its icons again.

#include <QObject>

#include <functional>

class QWidget;

namespace lib {

class EventosVentana : public QObject {
    Q_OBJECT
public:
    // `al_cambiar_escala` runs for the window whose screen or scale changed;
    // it decides itself whether that window is one it cares about.
    explicit EventosVentana(std::function<void(QWidget*)> al_cambiar_escala, QObject* padre = nullptr);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    std::function<void(QWidget*)> al_cambiar_escala_;
};

// Installs the watcher on the application: every window, present or future.
void vigilar_ventanas(std::function<void(QWidget*)> al_cambiar_escala);

}  // namespace lib
