/*
 * Decides whether an address belongs to an alert widget of one of two services, and masks
 * addresses for display. revisar_direccion narrows it step by step: scheme, path characters, host,
 * path prefix and finally whether a widget code follows; the first step that fails gives the
 * Spanish reason. direccion_enmascarada does not depend on that check and takes any text.
 */
#include "obs/alertas/externa.hpp"

#include "json/variantes.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/utf8.hpp"

namespace obs::alertas {

namespace {

constexpr std::string_view HTTPS = "https://";

bool caracter_de_ruta(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("/_-.?=&%").find(static_cast<char>(c)) != std::string_view::npos;
}

bool empieza(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

}  // namespace

std::string_view nombre_proveedor(ProveedorAlertas p) {
    return p == ProveedorAlertas::Streamlabs ? "Streamlabs" : "StreamElements";
}

lib::Resultado<ProveedorAlertas> revisar_direccion(std::string_view direccion) {
    const std::string_view d = lib::utf8::recortar(direccion);
    if (!empieza(d, HTTPS)) return lib::falla("La dirección tiene que empezar por https://");
    const std::string_view tras = d.substr(HTTPS.size());
    const auto barra = tras.find('/');
    std::string host = lib::ascii::minusculas(tras.substr(0, barra));
    if (empieza(host, "www.")) host.erase(0, 4);
    const std::string ruta = barra == std::string_view::npos ? std::string("/") : std::string(tras.substr(barra));
    for (unsigned char c : ruta)
        if (!caracter_de_ruta(c)) return lib::falla("La dirección tiene caracteres que no son de una URL de alertas");
    ProveedorAlertas proveedor;
    if (host == HOST_STREAMLABS) proveedor = ProveedorAlertas::Streamlabs;
    else if (host == HOST_STREAMELEMENTS) proveedor = ProveedorAlertas::StreamElements;
    else return lib::falla("Sólo se pueden conectar alertas de Streamlabs o StreamElements");
    const bool de_alertas = proveedor == ProveedorAlertas::Streamlabs
                                ? empieza(ruta, "/alert-box/") || empieza(ruta, "/widgets/")
                                : empieza(ruta, "/overlay/");
    if (!de_alertas)
        return lib::falla(
            "Esa dirección es del servicio, pero no de un widget de alertas. Cópiala de «Alert box» (Streamlabs) o "
            "«My overlays» (StreamElements).");
    std::string_view sin_barras = ruta;
    while (!sin_barras.empty() && sin_barras.back() == '/') sin_barras.remove_suffix(1);
    // A code needs a second '/' once the trailing ones are gone: "/alert-box/abc" has two and
    // passes, while "/alert-box/" shrinks to "/alert-box", has one and is refused.
    std::size_t barras = 0;
    for (char c : sin_barras) barras += c == '/';
    if (barras < 2) return lib::falla("A esa dirección le falta el código del widget: cópiala entera");
    return proveedor;
}

std::string direccion_enmascarada(std::string_view direccion) {
    const std::string_view d = lib::utf8::recortar(direccion);
    const auto inicio = d.find(HTTPS);
    const std::string_view tras = inicio == std::string_view::npos ? d : d.substr(inicio + HTTPS.size());
    const auto barra = tras.find('/');
    // Without a '/' nothing separates host from code, so the whole text is hidden.
    if (barra == std::string_view::npos) return "••••";
    return std::string(tras.substr(0, barra)) + "/••••";
}

}  // namespace obs::alertas
