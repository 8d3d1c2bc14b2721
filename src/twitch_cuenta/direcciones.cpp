/*
 * Supplies the base addresses of Twitch's services and decides whether an address received from
 * outside may be used. Both checks parse the text with the same strict reader and compare the
 * parsed scheme, host and port rather than the raw string. In builds with the test switch, a
 * replacement set kept behind a mutex takes priority over the built-in constants.
 */
#include "twitch_cuenta/direcciones.hpp"

#include <QHostAddress>
#include <QString>
#include <QUrl>

#include <mutex>

namespace twitch_cuenta {

namespace {

QUrl url_de(std::string_view texto) {
    return QUrl(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QUrl::StrictMode);
}

bool sin_credenciales(const QUrl& u) { return u.userName().isEmpty() && u.password().isEmpty(); }

#ifdef DAVID_DIRECCIONES_PRUEBA
// Held around each access to bases_pruebas; direcciones returns a copy, so callers need no lock
// afterwards.
std::mutex& mutex_bases() {
    static std::mutex m;
    return m;
}
std::optional<BasesTwitch>& bases_pruebas() {
    static std::optional<BasesTwitch> b;
    return b;
}
bool en_loopback(const std::string& texto) {
    const QUrl u = url_de(texto);
    const QHostAddress ip(u.host());
    return u.isValid() && sin_credenciales(u) && !ip.isNull() && ip.isLoopback();
}
#endif

}  // namespace

BasesTwitch direcciones() {
#ifdef DAVID_DIRECCIONES_PRUEBA
    {
        std::lock_guard g(mutex_bases());
        if (bases_pruebas()) return *bases_pruebas();
    }
#endif
    return {std::string(kOauth), std::string(kApi), std::string(kEventsub), std::string(kChat)};
}

bool es_direccion_de_twitch(std::string_view texto) {
    const QUrl u = url_de(texto);
    if (!u.isValid() || u.scheme() != QStringLiteral("https") || !sin_credenciales(u)) return false;
    // port() is -1 when the address names none, which for https means 443.
    if (u.port() != -1 && u.port() != 443) return false;
    const QString host = u.host().toLower();
    return host == QStringLiteral("twitch.tv") || host.endsWith(QStringLiteral(".twitch.tv"));
}

bool es_direccion_eventsub(std::string_view texto, const BasesTwitch& bases) {
    const QUrl u = url_de(texto);
    const QUrl base = url_de(bases.eventsub);
    if (!u.isValid() || !base.isValid() || !sin_credenciales(u)) return false;
    const int defecto = base.scheme() == QStringLiteral("wss") ? 443 : 80;
    if (u.scheme() != base.scheme() || u.port(defecto) != base.port(defecto)) return false;
    const QString host = u.host().toLower();
    const QString propio = base.host().toLower();
    // Twitch moves a session to a cell of the same service:
    // wss://cell-a.eventsub.wss.twitch.tv/ws?… beside eventsub.wss.twitch.tv.
    return host == propio || host.endsWith(QStringLiteral(".") + propio);
}

#ifdef DAVID_DIRECCIONES_PRUEBA
bool fijar_direcciones_pruebas(std::optional<BasesTwitch> bases) {
    if (bases && !(en_loopback(bases->oauth) && en_loopback(bases->api) && en_loopback(bases->eventsub) &&
                   en_loopback(bases->chat)))
        return false;
    std::lock_guard g(mutex_bases());
    bases_pruebas() = std::move(bases);
    return true;
}
#endif

}  // namespace twitch_cuenta
