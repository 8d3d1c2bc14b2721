#include "lib/escritorio/eventos_ventana.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace lib {
namespace {

// The program's own windows (the main window, the developer tools): not
// menus, tooltips or other popups, whose closing is how they go away and
// which may be deleted on close.
bool es_ventana(const QWidget* w) { return w->isWindow() && w->windowType() == Qt::Window; }

}  // namespace

EventosVentana::EventosVentana(std::function<void(QWidget*)> al_cambiar_escala, QObject* padre)
    : QObject(padre), al_cambiar_escala_(std::move(al_cambiar_escala)) {}

bool EventosVentana::eventFilter(QObject* objeto, QEvent* evento) {
    if (!objeto->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(objeto);
    switch (evento->type()) {
        case QEvent::Close:
            if (!es_ventana(w)) return false;
            // The close is cancelled whoever asked for it (the user, the window
            // manager, the page); the window is only hidden.
            evento->ignore();
            w->hide();
            return true;
        case QEvent::ScreenChangeInternal:
            // Qt tells a window this way that its screen, and so its scale, changed.
            if (es_ventana(w) && al_cambiar_escala_) al_cambiar_escala_(w);
            return false;
        default:
            return false;
    }
}

void vigilar_ventanas(std::function<void(QWidget*)> al_cambiar_escala) {
    auto* app = QCoreApplication::instance();
    app->installEventFilter(new EventosVentana(std::move(al_cambiar_escala), app));
}

}  // namespace lib
