/*
 * Plays the desktop panel over a private D-Bus session, through blocking calls to the program's
 * tray icon. Starting it launches the daemon, connects and claims the watcher's name; this must
 * succeed first, because the other operations use the connection unchecked. The program then
 * registers its icon with the watcher, and the lookup by process id yields the service name that
 * every later call takes. Reading the menu gives the item ids that a menu click needs.
 */
#include "bandeja.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusVariant>

#include "cdp.hpp"

namespace prueba {
namespace {

const QString kItem = "org.kde.StatusNotifierItem";

// (ia{sv}av): id, properties, children as variants of the same shape.
ItemMenu leer_item(const QDBusArgument& arg, QList<ItemMenu>* hijos) {
    ItemMenu item;
    QVariantMap propiedades;
    // A QDBusArgument is read as a stream, so the reads must follow the signature's order.
    arg.beginStructure();
    arg >> item.id >> propiedades;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant v;
        arg >> v;
        // The nested call gets no list, so only direct children are kept and deeper levels are
        // dropped.
        if (hijos) hijos->append(leer_item(v.variant().value<QDBusArgument>(), nullptr));
    }
    arg.endArray();
    arg.endStructure();
    item.etiqueta = propiedades.value("label").toString();
    return item;
}

}  // namespace

Bandeja::~Bandeja() {
    // Qt keeps connections by name; without this, a later Bandeja would be handed the old one.
    if (bus_) QDBusConnection::disconnectFromBus(bus_->name());
    if (demonio_.state() != QProcess::NotRunning) {
        demonio_.kill();
        demonio_.waitForFinished(5000);
    }
}

bool Bandeja::arrancar() {
    demonio_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!demonio_.waitForStarted(60000)) return false;
    // Also ends if the daemon dies; an empty address is then refused below.
    if (!esperar([this] { return demonio_.canReadLine() || demonio_.state() != QProcess::Running; },
                 std::chrono::seconds(60)))
        return false;
    direccion_ = QString::fromUtf8(demonio_.readLine()).trimmed();
    if (direccion_.isEmpty()) return false;
    bus_ = QDBusConnection::connectToBus(direccion_, "prueba-bandeja");
    if (!bus_->isConnected()) return false;
    // The object is exported before the name is claimed, so a program that sees the name finds the
    // watcher ready.
    return bus_->registerObject("/StatusNotifierWatcher", &vigia_,
                                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                    QDBusConnection::ExportAllSignals) &&
           bus_->registerService("org.kde.StatusNotifierWatcher");
}

std::optional<QString> Bandeja::icono_de(qint64 pid, std::chrono::milliseconds limite) {
    std::optional<QString> encontrado;
    esperar(
        [&] {
            // The bus tells which process owns each name; on a timeout the result stays empty.
            for (const QString& s : vigia_.registrados()) {
                const auto dueno = bus_->interface()->servicePid(s);
                if (dueno.isValid() && dueno.value() == pid) encontrado = s;
            }
            return encontrado.has_value();
        },
        limite);
    return encontrado;
}

QDBusMessage Bandeja::llamar(const QString& servicio, const QString& ruta, const QString& interfaz,
                             const QString& metodo, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(servicio, ruta, interfaz, metodo);
    m.setArguments(args);
    return bus_->call(m, QDBus::Block, 10000);
}

QVariant Bandeja::propiedad(const QString& servicio, const QString& nombre) {
    const QDBusMessage r =
        llamar(servicio, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get", {kItem, nombre});
    // Get wraps its value in a variant. Errors give an invalid QVariant, which menu() turns into
    // an empty path.
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
    return r.arguments().at(0).value<QDBusVariant>().variant();
}

QList<ItemMenu> Bandeja::menu(const QString& servicio) {
    const QString ruta = propiedad(servicio, "Menu").value<QDBusObjectPath>().path();
    if (ruta.isEmpty()) return {};
    // Asks from the root (0) to any depth (-1), labels only. The reply is a revision and then the
    // layout, hence argument 1 below.
    const QDBusMessage r = llamar(servicio, ruta, "com.canonical.dbusmenu", "GetLayout",
                                  {0, -1, QStringList{"label"}});
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() < 2) return {};
    QList<ItemMenu> items;
    leer_item(r.arguments().at(1).value<QDBusArgument>(), &items);
    return items;
}

bool Bandeja::clic_menu(const QString& servicio, int id) {
    const QString ruta = propiedad(servicio, "Menu").value<QDBusObjectPath>().path();
    // The argument types must match the protocol's int, string, variant and unsigned timestamp,
    // hence QDBusVariant and 0u.
    const QDBusMessage r = llamar(servicio, ruta, "com.canonical.dbusmenu", "Event",
                                  {id, QString("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    return r.type() == QDBusMessage::ReplyMessage;
}

bool Bandeja::clic_icono(const QString& servicio, const QString& metodo) {
    return llamar(servicio, "/StatusNotifierItem", kItem, metodo, {10, 10}).type() == QDBusMessage::ReplyMessage;
}

}  // namespace prueba
