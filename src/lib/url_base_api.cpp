/*
 * Picks the API's base address and lets it out only after checking it. The built-in text, or in
 * some builds a replacement set at run time, goes through the same check on each call, so a
 * replacement that breaks the rules gives an error, not an address.
 */
#include "lib/url_base_api.hpp"

#include <QString>
#include <QUrl>

#include <mutex>

namespace lib {

Resultado<std::string> validar_url_base(std::string_view texto) {
    QUrl url(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return falla(kConfiguracionRequerida);
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    constexpr std::string_view kInvalido = ".invalid";
    // The length test and suffix test work on the encoded host: "api.invalid" has 11 characters
    // against 8 and ends in the suffix, so it is refused.
    if (url.scheme() != QStringLiteral("https") || !url.userName().isEmpty() || !url.password().isEmpty() ||
        host.empty() || (host.size() >= kInvalido.size() && host.ends_with(kInvalido)))
        return falla(kConfiguracionHttps);
    return std::string(texto);
}

std::string_view url_base_integrada() {
#ifdef DAVID_NUBE_BASE_PRUEBA
    return DAVID_NUBE_BASE_PRUEBA;
#else
    return kUrlBaseApi;
#endif
}

#ifdef DAVID_NUBE_BASE_CAMBIABLE
namespace {
std::mutex& mutex_base() {
    static std::mutex m;
    return m;
}
std::optional<std::string>& base_pruebas() {
    static std::optional<std::string> b;
    return b;
}
}  // namespace

void fijar_url_base_api_pruebas(std::optional<std::string> url) {
    std::lock_guard bloqueo(mutex_base());
    base_pruebas() = std::move(url);
}

Resultado<std::string> url_base_api() {
    // Copied under the lock because the check below reads through a view, which must not point at
    // a string another thread may be replacing.
    std::optional<std::string> base;
    {
        std::lock_guard bloqueo(mutex_base());
        base = base_pruebas();
    }
    return validar_url_base(base ? std::string_view(*base) : url_base_integrada());
}
#else
Resultado<std::string> url_base_api() { return validar_url_base(url_base_integrada()); }
#endif

}  // namespace lib
