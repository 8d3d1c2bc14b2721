/*
 * Reduces loose input for account requests to fixed, bounded values, and vets the authorisation
 * address in the cloud's answer. For that answer, direccion_de_respuesta pulls out the text and
 * revisar_url either refuses it with one of two messages or returns it rewritten. No function
 * keeps state, so they can be called in any order.
 */
#include "cuenta/cuenta.hpp"

#include <QString>
#include <QUrl>

#include "lib/base/utf8.hpp"

namespace cuenta {

namespace {

constexpr const char* kHostDiscord = "discord.com";
constexpr const char* kHostTwitch = "id.twitch.tv";

}  // namespace

std::string proveedor_normalizado(std::string_view proveedor) {
    return proveedor == "twitch" ? "twitch" : "discord";
}

std::string idioma_normalizado(const std::optional<std::string>& idioma) {
    if (idioma && (*idioma == "en" || *idioma == "pt")) return *idioma;
    return "es";
}

std::optional<std::string> canal_normalizado(const std::optional<std::string>& canal) {
    if (!canal) return std::nullopt;
    const QString limpio = QString::fromStdString(*canal).trimmed();
    if (limpio.isEmpty()) return std::nullopt;
    // Trimming comes before the cut, so leading blanks do not use up the 80 characters.
    return std::string(lib::utf8::primeros(limpio.toStdString(), 80));
}

bool id_servidor_valido(std::string_view id) {
    // The loop below finds nothing to refuse in an empty id, so emptiness has to be tested here.
    if (id.empty() || id.size() > 25) return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

lib::Resultado<std::string> revisar_url(std::string_view texto, bool solo_discord) {
    QUrl url(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QUrl::StrictMode);
    // An address without a scheme, such as "discord.com/oauth2/authorize", parses as relative and
    // gets kDireccionRara, not kDireccionAjena.
    if (texto.empty() || !url.isValid() || url.isRelative()) return lib::falla(kDireccionRara);
    const QString host = url.host();  // lower case, as the parser writes it
    const bool host_bueno = host == QLatin1String(kHostDiscord) || (!solo_discord && host == QLatin1String(kHostTwitch));
    if (!host_bueno || url.scheme() != QLatin1String("https") ||
        url.path(QUrl::FullyEncoded) != QLatin1String("/oauth2/authorize"))
        return lib::falla(kDireccionAjena);
    if (url.port() == 443) url.setPort(-1);  // the default port is not written, as browsers do
    return url.toString(QUrl::FullyEncoded).toStdString();
}

lib::Resultado<std::string> direccion_de_respuesta(const nlohmann::json& respuesta, bool solo_discord) {
    // Stays empty when the answer is no object or `url` is absent or not a string; revisar_url
    // then refuses it with kDireccionRara.
    std::string url;
    if (respuesta.is_object()) {
        auto it = respuesta.find("url");
        if (it != respuesta.end() && it->is_string()) url = it->get<std::string>();
    }
    return revisar_url(url, solo_discord);
}

}  // namespace cuenta
