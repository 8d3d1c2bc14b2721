// The setup hook: runs once on the main thread when the event loop is ready and
// the main window exists. Short work only; anything long runs as a task.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

#include "lib/bandeja.hpp"
#include "lib/colocacion.hpp"
#include "lib/escritorio/aplicacion.hpp"
#include "lib/escritorio/colocable.hpp"
#include "lib/escritorio/ventana.hpp"
#include "lib/idioma.hpp"
#include "lib/ventana_modo.hpp"
#include "shell_commands/salida.hpp"

namespace lib {
namespace {

QIcon icono_de(const Contexto& c) {
    const QImage imagen(c.icono.data(), 16, 16, 16 * 4, QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(imagen.copy()));
}

void hacer(AccionBandeja accion) {
    switch (accion) {
        case AccionBandeja::MostrarVentana: mostrar_ventana(aplicacion()); break;
        case AccionBandeja::Salir: shell_commands::request_exit(); break;
        case AccionBandeja::Nada: break;
    }
}

// The icon in the notification area and its two-item menu, texts fixed now.
void crear_bandeja(Aplicacion& app, bool ingles) {
    const TextosBandeja textos = textos_bandeja(ingles);
    auto* menu = new QMenu();
    QObject::connect(app.app, &QObject::destroyed, menu, &QObject::deleteLater);
    const std::pair<std::string_view, const std::string*> items[] = {{kIdAbrir, &textos.abrir}, {kIdSalir, &textos.salir}};
    for (const auto& [id, texto] : items) {
        QAction* a = menu->addAction(QString::fromStdString(*texto));
        const std::string clave(id);
        QObject::connect(a, &QAction::triggered, a, [clave] { hacer(accion_menu(clave)); });
    }
    auto* bandeja = new QSystemTrayIcon(icono_de(*app.contexto), app.app);
    bandeja->setObjectName(QString::fromUtf8(kIdIconoBandeja.data(), kIdIconoBandeja.size()));
    bandeja->setContextMenu(menu);
    QObject::connect(bandeja, &QSystemTrayIcon::activated, bandeja, [](QSystemTrayIcon::ActivationReason r) {
        // Qt reports the left button coming up as Trigger; the right one opens the menu.
        switch (r) {
            case QSystemTrayIcon::Trigger: hacer(accion_icono(EventoIcono::Clic, BotonRaton::Izquierdo, true)); break;
            case QSystemTrayIcon::DoubleClick: hacer(accion_icono(EventoIcono::DobleClic, BotonRaton::Izquierdo, true)); break;
            case QSystemTrayIcon::MiddleClick: hacer(accion_icono(EventoIcono::Clic, BotonRaton::Medio, true)); break;
            default: break;
        }
    });
    // A desktop without a notification area still runs the program; closing the
    // window then hides it until the next start brings it back.
    bandeja->show();
}

}  // namespace

void preparar(Aplicacion& app) {
    const bool ingles = idioma_ingles();
    crear_bandeja(app, ingles);
    app.app->setWindowIcon(icono_de(*app.contexto));
    mostrar_ventana(app);

    if (!app.ventana || !app.colocable) return;
    VentanaColocable& colocable = *app.colocable;
    // On top for a moment at launch, so the window is seen over what was there.
    (void)colocable.fijar_siempre_encima(true);
    QTimer::singleShot(kPulsoEncima, app.ventana, [] { terminar_pulso_encima(*aplicacion().colocable); });

    // The window in its saved mode.
    {
        const ModoVentana modo = leer_modo_ventana(ruta_ventana());
        auto colocada = colocar_ventana(colocable, modo);
        if (!colocada) std::fputs(linea_fallo_colocacion(modo, colocada.error()).c_str(), stderr);
    }
    // Launch tasks of other parts (sign-up, growth, remote controls, start with
    // the system once the cloud address exists) join here as they land.
}

}  // namespace lib
