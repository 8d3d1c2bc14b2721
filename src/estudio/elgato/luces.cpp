/*
 * Reads and sets Elgato lights over HTTP on the local network, translating between the device's
 * fields and the units used by the rest of the program. A typed address is first reduced to a bare
 * host and checked, then a URL is built from it and handed to the functions that send the request.
 * Reading and setting share one interpreter for the answer, so both return the lights as the
 * device reports them. Failures travel as texts for the streamer, with technical detail at the
 * end.
 */
#include "estudio/elgato/luces.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <optional>

#include "estudio/red/http.hpp"
#include "json/lector.hpp"
#include "lib/base/utf8.hpp"

namespace estudio::elgato {

namespace {

// Limits in the device's own temperature scale, which runs opposite to kelvin (1000000 divided by
// the value). Through desde_api, 143 reads as 7000 K and 344 as 2900 K.
constexpr std::uint32_t kTempMin = 143;
constexpr std::uint32_t kTempMax = 344;
constexpr std::size_t kLargoNombre = 80;

// Four decimal parts 0..255, no leading zero in a part of several digits.
std::optional<std::array<unsigned, 4>> ipv4(std::string_view t) {
    std::array<unsigned, 4> partes{};
    std::size_t i = 0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            if (i >= t.size() || t[i] != '.') return std::nullopt;
            ++i;
        }
        std::size_t inicio = i;
        unsigned valor = 0;
        // Stopping at three digits keeps the value at 999 or less. A fourth digit stays unread and
        // fails the check for a dot or, in the last part, the check for the end of the text.
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - inicio < 3) {
            valor = valor * 10 + static_cast<unsigned>(t[i] - '0');
            ++i;
        }
        const std::size_t largo = i - inicio;
        // "0" is a valid part but "010" is not, since some address readers take a leading zero as
        // octal and would reach another host.
        if (largo == 0 || valor > 255 || (largo > 1 && t[inicio] == '0')) return std::nullopt;
        partes[static_cast<std::size_t>(k)] = valor;
    }
    if (i != t.size()) return std::nullopt;
    return partes;
}

bool privada(const std::array<unsigned, 4>& p) {
    return p[0] == 10 || (p[0] == 172 && p[1] >= 16 && p[1] <= 31) || (p[0] == 192 && p[1] == 168) ||
           (p[0] == 169 && p[1] == 254);
}

// The reader's own description (English) goes last, after a sentence the
// streamer can act on; the page shows it only on request.
std::string texto_raro(const std::string& descripcion) {
    return std::string(RARO) + "no parece una luz Elgato, ¿es esa su dirección?" + std::string(DETALLE) + descripcion;
}

std::uint32_t en_rango(std::uint32_t t) { return std::clamp(t, kTempMin, kTempMax); }
// NaN (the comparisons all fail) becomes the low end.
double acotar(double v, double alto) { return v > 0 ? std::min(v, alto) : 0.0; }
double en_grados(double v) { return acotar(v, 360.0); }
double en_cien(double v) { return acotar(v, 100.0); }

// The checks run from the outside in: no response, a failed body, an empty body, then JSON of the
// wrong shape. Each must pass before the next can look at the content. A valid answer with an
// empty `lights` list succeeds with no lights.
lib::Resultado<std::vector<Luz>> interpretar(const std::optional<red::RespuestaLocal>& r) {
    if (!r) return lib::falla(std::string(NO_CONTESTA));
    if (!r->cuerpo.ok()) return lib::falla(texto_raro(r->cuerpo.error()));
    // A head with nothing after it is no answer at all, not a broken one.
    if (lib::utf8::recortar(*r->cuerpo).empty()) return lib::falla(std::string(NO_CONTESTA));
    auto api = json::leer<LucesApi>(*r->cuerpo);
    if (!api) return lib::falla(texto_raro(api.error()));
    std::vector<Luz> luces;
    for (const auto& l : api->lights) luces.push_back(desde_api(l));
    return luces;
}

std::string url_de(const std::string& host) {
    return "http://" + host + ":" + std::to_string(kPuerto) + std::string(kRuta);
}

}  // namespace

void leer_json(json::Objeto& o, Color& c) {
    o.requerido("tono", c.tono);
    o.requerido("saturacion", c.saturacion);
}

void leer_json(json::Objeto& o, Luz& l) {
    o.requerido("encendida", l.encendida);
    o.requerido("brillo", l.brillo);
    o.requerido("kelvin", l.kelvin);
    o.opcional("color", l.color);
}

// The last three are optional because desde_api tells the modes apart by which fields are present.
void leer_json(json::Objeto& o, LuzApi& l) {
    o.requerido("on", l.on);
    o.requerido("brightness", l.brightness);
    o.opcional("temperature", l.temperature);
    o.opcional("hue", l.hue);
    o.opcional("saturation", l.saturation);
}

void leer_json(json::Objeto& o, LucesApi& l) {
    o.requerido("numberOfLights", l.numberOfLights);
    o.requerido("lights", l.lights);
}

lib::Resultado<std::string> direccion_luz(std::string_view escrita) {
    std::string_view t = lib::utf8::recortar(escrita);
    while (t.starts_with("http://")) t.remove_prefix(7);
    while (t.ends_with('/')) t.remove_suffix(1);
    if (t.ends_with(":9123")) t.remove_suffix(5);
    // Text shaped like an IPv4 address is settled inside this block, so a public one gets its own
    // message and never reaches the name rules.
    if (auto ip = ipv4(t)) {
        std::string texto = std::to_string((*ip)[0]) + "." + std::to_string((*ip)[1]) + "." +
                            std::to_string((*ip)[2]) + "." + std::to_string((*ip)[3]);
        if (privada(*ip)) return texto;
        return lib::falla(texto + " no es una dirección de tu red local: una luz Elgato tiene una como 192.168.x.x");
    }
    std::string nombre(t);
    // Lowering comes before the checks because they accept only lower case: "Luz.LOCAL" passes as
    // "luz.local". The permitted characters leave out ":", "/" and "@", so the name can only act
    // as the host in url_de.
    for (char& c : nombre)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const bool caracteres = std::all_of(nombre.begin(), nombre.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
    if (caracteres && nombre.ends_with(".local") && nombre.size() <= kLargoNombre) return nombre;
    return lib::falla(std::string(PIDE_IP));
}

std::string error_sin_estado() { return "La luz no dijo cómo está"; }

Luz desde_api(const LuzApi& api) {
    Luz l;
    l.encendida = api.on == 1;
    // A strip's float is rounded; a NaN or a negative reads as 0.
    l.brillo = static_cast<std::uint8_t>(std::lround(api.brightness >= 0 ? std::min(api.brightness, 100.0) : 0.0));
    // A missing temperature and a reported 0 are treated alike, which also keeps zero out of the
    // division below. When a temperature is present, hue and saturation are ignored.
    const std::uint32_t t = api.temperature.value_or(0);
    if (t == 0) {
        // No temperature: a strip in colour mode (or a light that did not say).
        if (api.hue && api.saturation) l.color = Color{en_grados(*api.hue), en_cien(*api.saturation)};
        return l;
    }
    // Adding 25 and dropping the remainder rounds to the nearest 50 K, which hides the loss of the
    // integer divisions. 4000 K is sent as 250 and comes back as 4000 + 25 = 4025, then 4000.
    const std::uint32_t x = 1000000u / en_rango(t) + 25u;
    l.kelvin = x - x % 50u;
    return l;
}

LuzApi hacia_api(const Luz& luz) {
    LuzApi a;
    a.on = luz.encendida ? 1 : 0;
    a.brightness = std::min<std::uint8_t>(luz.brillo, 100);
    if (luz.color) {
        a.hue = en_grados(luz.color->tono);
        a.saturation = en_cien(luz.color->saturacion);
    } else {
        // The minimum of 1 prevents a division by zero: 0 K gives 1000000, clamped to 344. At the
        // other end 7000 K gives 142 and is raised to 143.
        a.temperature = en_rango(1000000u / std::max<std::uint32_t>(luz.kelvin, 1u));
    }
    return a;
}

// The URL is taken by value so that the coroutine owns it while suspended; a reference could
// outlive the caller's string. The client is a local for the same reason and lives until the
// answer arrives.
QCoro::Task<lib::Resultado<std::vector<Luz>>> leer_en(std::string url, std::chrono::milliseconds limite) {
    auto cliente = red::cliente_local(limite);
    if (!cliente) co_return lib::falla(cliente.error());
    std::string metodo = "GET";
    std::optional<std::string> sin_cuerpo;
    auto r = co_await red::enviar_local(**cliente, std::move(metodo), std::move(url), std::move(sin_cuerpo));
    co_return interpretar(r);
}

QCoro::Task<lib::Resultado<std::vector<Luz>>> poner_en(std::string url, Luz luz, std::chrono::milliseconds limite) {
    const LuzApi api = hacia_api(luz);
    auto cliente = red::cliente_local(limite);
    if (!cliente) co_return lib::falla(cliente.error());
    // Never a temperature beside a colour: a strip would leave colour mode.
    nlohmann::ordered_json una{{"on", api.on}, {"brightness", static_cast<int>(api.brightness)}};
    if (api.temperature) una["temperature"] = *api.temperature;
    if (api.hue) una["hue"] = *api.hue;
    if (api.saturation) una["saturation"] = *api.saturation;
    // One entry is sent. A white light at 40 % and 4000 K goes out as on 1, brightness 40,
    // temperature 250.
    std::string cuerpo = nlohmann::ordered_json{{"numberOfLights", 1}, {"lights", nlohmann::ordered_json::array({una})}}.dump();
    std::string metodo = "PUT";
    std::optional<std::string> con_cuerpo = std::move(cuerpo);
    auto r = co_await red::enviar_local(**cliente, std::move(metodo), std::move(url), std::move(con_cuerpo));
    co_return interpretar(r);
}

QCoro::Task<lib::Resultado<std::vector<Luz>>> leer_luces(std::string direccion) {
    auto host = direccion_luz(direccion);
    // A refused address ends here, before any request is made, with the text from direccion_luz as
    // the error.
    if (!host) co_return lib::falla(host.error());
    std::string url = url_de(*host);
    co_return co_await leer_en(std::move(url));
}

QCoro::Task<lib::Resultado<std::vector<Luz>>> poner_luces(std::string direccion, Luz luz) {
    auto host = direccion_luz(direccion);
    if (!host) co_return lib::falla(host.error());
    std::string url = url_de(*host);
    co_return co_await poner_en(std::move(url), luz);
}

nlohmann::ordered_json luces_en_json(const std::vector<Luz>& luces) {
    auto lista = nlohmann::ordered_json::array();
    for (const auto& l : luces) {
        nlohmann::ordered_json una{{"encendida", l.encendida}, {"brillo", l.brillo}, {"kelvin", l.kelvin}};
        // The key is left out when there is no colour, matching the optional `color` in leer_json
        // for Luz, so this output can be read back.
        if (l.color) una["color"] = {{"tono", l.color->tono}, {"saturacion", l.color->saturacion}};
        lista.push_back(std::move(una));
    }
    return lista;
}

}  // namespace estudio::elgato
