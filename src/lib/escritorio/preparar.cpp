// The setup hook: runs once on the main thread when the event loop is ready and
// the main window exists. Short work only; anything long runs as a task.
//
// Its steps, in order: the language; the tray menu and icon (fatal when they
// cannot be built); the main window forward; the launch on-top pulse; the
// launch tasks of other parts; start with the system (fatal only when the
// configuration folder cannot be found); the window in its saved mode.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

#include "agente/proveedor/ajustes.hpp"
#include "crecer/tarea_inicio.hpp"
#include "estudio/captura/escritorio/ventanas_foto.hpp"
#include "estudio/a_medida/puerta.hpp"
#include "estudio/captura/prueba_fotos.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/ajustes_deck.hpp"
#include "lib/bandeja.hpp"
#include "lib/colocacion.hpp"
#include "lib/despacho.hpp"
#include "lib/errores.hpp"
#include "lib/escritorio/aplicacion.hpp"
#include "lib/escritorio/colocable.hpp"
#include "lib/escritorio/iconos.hpp"
#include "lib/escritorio/ventana.hpp"
#include "lib/idioma.hpp"
#include "lib/inicio_windows.hpp"
#include "lib/panico.hpp"
#include "lib/url_base_api.hpp"
#include "lib/ventana_modo.hpp"
#include "nube/alta.hpp"
#include "obs/deck/deck.hpp"
#include "shell_commands/salida.hpp"
#include "telegram/comandos.hpp"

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

// Whether the cloud API's base address is usable: it decides if the
// start-with-the-system preference is applied at launch and whether the cloud
// tasks start.
bool base_api_usable() { return url_base_api().ok(); }

// The device sign-up at launch, once; its failure is dropped: every cloud call
// tries again through the same lock.
QCoro::Task<void> alta_al_arrancar() { (void)co_await nube::asegurar_alta(); }

// The icon in the notification area and its two-item menu, texts fixed now.
// Qt's tray and menu calls report no errors of their own, so what can fail is
// the result not being what was asked for; that stops the program, as a
// program without its tray menu cannot be ended by the user.
Resultado<void> crear_bandeja(Aplicacion& app, bool ingles) {
    const TextosBandeja textos = textos_bandeja(ingles);
    auto* menu = new QMenu();
    QObject::connect(app.app, &QObject::destroyed, menu, &QObject::deleteLater);
    const std::pair<std::string_view, const std::string*> items[] = {{kIdAbrir, &textos.abrir}, {kIdSalir, &textos.salir}};
    for (const auto& [id, texto] : items) {
        QAction* a = menu->addAction(QString::fromStdString(*texto));
        if (!a) return falla("no se pudo crear la opción «" + *texto + "» del menú de la bandeja");
        const std::string clave(id);
        a->setObjectName(QString::fromStdString(clave));
        QObject::connect(a, &QAction::triggered, a, [clave] { hacer(accion_menu(clave)); });
    }
    if (menu->actions().size() != 2) return falla("no se pudo llenar el menú de la bandeja");

    // The application's image; a tray that cannot draw it shows the icon empty.
    auto* bandeja = new QSystemTrayIcon(icono_de(*app.contexto), app.app);
    bandeja->setObjectName(QString::fromUtf8(kIdIconoBandeja.data(), kIdIconoBandeja.size()));
    bandeja->setContextMenu(menu);
    if (bandeja->contextMenu() != menu) return falla("no se pudo crear el icono de la bandeja");
    QObject::connect(bandeja, &QSystemTrayIcon::activated, bandeja, [](QSystemTrayIcon::ActivationReason r) {
        // Qt reports the left button coming up as Trigger; the right one opens
        // the menu (Context) and shows nothing.
        switch (r) {
            case QSystemTrayIcon::Trigger: hacer(accion_icono(EventoIcono::Clic, BotonRaton::Izquierdo, true)); break;
            case QSystemTrayIcon::DoubleClick: hacer(accion_icono(EventoIcono::DobleClic, BotonRaton::Izquierdo, true)); break;
            case QSystemTrayIcon::MiddleClick: hacer(accion_icono(EventoIcono::Clic, BotonRaton::Medio, true)); break;
            case QSystemTrayIcon::Context: hacer(accion_icono(EventoIcono::Clic, BotonRaton::Derecho, true)); break;
            default: break;
        }
    });
    // A desktop without a notification area (no status-notifier host, no
    // system tray) still runs the program: it is not an error of ours, and the
    // window works. Closing it then hides it until a second start brings it
    // back. Said once on the standard error stream.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fputs("david: no hay área de notificación: el icono de la bandeja no se verá\n", stderr);
    bandeja->show();
    return {};
}

}  // namespace

Resultado<void> preparar(Aplicacion& app) {
    // 1. The language, once: the tray texts stay as they are for this run.
    const bool ingles = idioma_ingles();

    // 2. The tray, with the application's image also as the default window icon.
    app.app->setWindowIcon(icono_de(*app.contexto));
    if (auto bandeja = crear_bandeja(app, ingles); !bandeja) return bandeja;

    // 3. The main window forward.
    mostrar_ventana(app);

    // 4. On top for a moment at launch, so the window is seen over what was
    // there. The pulse leaves a docked window on top: that is its mode.
    if (app.ventana && app.colocable) {
        (void)app.colocable->fijar_siempre_encima(true);
        QTimer::singleShot(kPulsoEncima, app.ventana, [] {
            if (aplicacion().colocable) terminar_pulso_encima(*aplicacion().colocable);
        });
    }

    // The design photos' windows, made on this thread from now on; then the
    // photo test, when a developer asks for it.
    estudio::captura::escritorio::instalar(app.app);
    if (auto carpeta = estudio::captura::carpeta_prueba_fotos())
        en_fondo([c = *carpeta] { lanzar(estudio::captura::prueba_fotos(c)); });

    // 5. Launch tasks of other parts, each detached on the back-end thread:
    // the device sign-up, always, then the start-up cloud task when the cloud
    // can be reached at all (it waits for the same sign-up lock, so the two
    // never sign up twice).
    const bool con_crecer = agente::proveedor::nube_ia_disponible();
    en_fondo([con_crecer] {
        lanzar(alta_al_arrancar());
        if (con_crecer) lanzar(crecer::tarea_inicio());
    });

    // 6. Start with the system, applied again from the stored preference.
    if (auto inicio = aplicar_preferencia_al_arrancar(base_api_usable()); !inicio) return inicio;

    // 7. The window in its saved mode.
    if (app.ventana && app.colocable) {
        auto ruta = ruta_ventana();
        const ModoVentana modo = ruta ? leer_modo_ventana(*ruta) : ModoVentana::Ancha;
        auto colocada = colocar_ventana(*app.colocable, modo);
        if (!colocada) std::fputs(linea_fallo_colocacion(modo, colocada.error()).c_str(), stderr);
    }

    // The made-to-measure kit's pages stay where OBS reads them only beside a
    // saved kit that passes today's checks (an older david's may not).
    en_fondo([] {
        auto r = estudio::a_medida::revisar_kit_al_arrancar(estudio::disenos::carpeta_disenos());
        if (!r) escribir_error(ORIGEN_NUCLEO, "no pude quitar las páginas del kit que no pasa las comprobaciones: " + r.error());
    });

    // 8. The remote controls left on start here, Telegram first; each only
    // spawns its task, and a failure is only printed on standard error.
    if (app.estados) {
        en_fondo([estados = app.estados] { telegram::arrancar_al_inicio(*estados); });
    }
    // Stream Deck: the channel opens again when the streamer left it on; a
    // failure is only printed to the standard error stream.
    if (leer_ajustes_deck(ruta_ajustes_deck()).encendido && app.estados) {
        auto deck = app.estados->de<obs::deck::EstadoDeck>();
        auto estado_obs = app.estados->de<obs::EstadoObs>();
        if (deck && estado_obs) {
            auto conexion = estado_obs->conexion;
            en_fondo([deck, conexion] { lanzar(obs::deck::arrancar_puente_deck(conexion, deck)); });
        }
    }
    return {};
}

}  // namespace lib
