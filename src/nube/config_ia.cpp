/*
 * Chooses the address and credential for the model proxy and drops the device token once it is
 * refused. config_ia prefers the environment pair and falls back to the built-in base with the
 * token from leer_token; it does not sign the device up. The flag it sets in Proveedor is what
 * later lets olvidar_token_tras_401 act.
 */
#include "nube/config_ia.hpp"

#include <QHostAddress>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "lib/url_base_api.hpp"
#include "nube/alta.hpp"
#include "plataforma/entorno.hpp"

namespace nube {

bool url_ia_aceptable(std::string_view texto) {
    QUrl url(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return false;
    if (url.scheme() == QStringLiteral("https")) return true;
    if (url.scheme() != QStringLiteral("http")) return false;
    if (url.host() == QStringLiteral("localhost")) return true;
    QHostAddress direccion;
    // setAddress parses literal addresses and looks up no names, so a host name other than
    // localhost fails even if it resolves to this machine.
    return direccion.setAddress(url.host()) && direccion.isLoopback();
}

std::optional<Proveedor> config_ia() {
    auto url = plataforma::entorno::leer("DAVID_NUBE_URL");
    auto sesion = plataforma::entorno::leer("DAVID_NUBE_SESION");
    if (url && sesion && !url->empty() && !sesion->empty() && url_ia_aceptable(*url))
        return Proveedor{*url, *sesion, false};

    auto base = lib::url_base_api();
    if (!base) return std::nullopt;
    auto token = leer_token();
    if (!token) return std::nullopt;
    // kRutaIa starts with a slash, so those at the end of the base are removed first.
    std::string direccion = *base;
    while (!direccion.empty() && direccion.back() == '/') direccion.pop_back();
    return Proveedor{direccion + std::string(kRutaIa), *token, true};
}

bool olvidar_token_tras_401(const Proveedor& proveedor) {
    if (!proveedor.token_del_dispositivo) return false;
    // Only if beta.json still holds the token that was refused: a sign-up that
    // stored a new one meanwhile keeps it.
    if (leer_token() != proveedor.credencial) return false;
    // With an error_code, remove reports failure by returning false instead of throwing; a file
    // already gone gives false too.
    std::error_code ec;
    return std::filesystem::remove(ruta_beta(), ec);
}

}  // namespace nube
