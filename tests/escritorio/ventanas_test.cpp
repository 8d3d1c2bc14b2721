// Every window of the program is hidden, never closed, when a close is asked
// for, whoever asks; popups still close (and go away) as they should.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "lib/escritorio/eventos_ventana.hpp"

namespace {

TEST(EventosVentana, CerrarCualquierVentanaSoloLaEsconde) {
    QWidget principal;
    principal.setObjectName("main");
    auto* borrable = new QWidget();  // a window that would be deleted on close
    borrable->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> vigilada(borrable);
    for (QWidget* w : {&principal, borrable}) {
        w->show();
        EXPECT_FALSE(w->close());  // the close is refused…
        EXPECT_TRUE(w->isHidden());  // …and the window hidden
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(vigilada.isNull());
    delete borrable;

    // A menu is no window of ours: it closes and is deleted as asked.
    auto* menu = new QMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMenu> m(menu);
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(menu->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m.isNull());
}

}  // namespace

int main(int argc, char** argv) {
    // No display is needed to watch events.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    lib::vigilar_ventanas({});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
