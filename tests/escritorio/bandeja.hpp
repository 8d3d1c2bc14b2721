#pragma once
// A notification-area host for the tests: a private session bus (its own
// dbus-daemon) on which the test owns the status-notifier watcher, so that Qt
// in the program publishes its tray icon there exactly as it does on a
// desktop. The test then reads the icon's menu (com.canonical.dbusmenu) and
// clicks it like a panel would.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace prueba {

// The watcher a desktop panel runs: it records which icons registered.
class Vigia : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registrado)
    Q_PROPERTY(int ProtocolVersion READ version_protocolo)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registrados)

public:
    bool host_registrado() const { return true; }
    int version_protocolo() const { return 0; }
    QStringList registrados() const { return registrados_; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& servicio) { registrados_ << servicio; }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& servicio);
    void StatusNotifierItemUnregistered(const QString& servicio);
    void StatusNotifierHostRegistered();

private:
    QStringList registrados_;
};

// One item of a tray menu as the menu protocol shows it.
struct ItemMenu {
    int id = 0;
    QString etiqueta;
};

class Bandeja {
public:
    ~Bandeja();
    // Starts the bus and takes the watcher's name on it.
    bool arrancar();
    // For the program's environment (DBUS_SESSION_BUS_ADDRESS).
    QString direccion() const { return direccion_; }

    // The service of the icon that the process `pid` registered, once it has.
    std::optional<QString> icono_de(qint64 pid, std::chrono::milliseconds limite);
    QVariant propiedad(const QString& servicio, const QString& nombre);
    // The top-level items of the icon's menu, in order.
    QList<ItemMenu> menu(const QString& servicio);
    // A click on a menu item; on the icon with the left (Activate), right
    // (ContextMenu) or middle (SecondaryActivate) button. Each waits for the
    // program's reply, so its handler has run when it returns.
    bool clic_menu(const QString& servicio, int id);
    bool clic_icono(const QString& servicio, const QString& metodo);

private:
    QDBusMessage llamar(const QString& servicio, const QString& ruta, const QString& interfaz, const QString& metodo,
                        const QVariantList& args);

    QProcess demonio_;
    QString direccion_;
    std::optional<QDBusConnection> bus_;
    Vigia vigia_;
};

}  // namespace prueba
