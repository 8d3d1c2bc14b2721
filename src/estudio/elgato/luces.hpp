#pragma once
// Elgato lights over their own HTTP interface on the local network: the
// address check, one read, one write, and the conversions between the light's
// units (on 0/1, brightness %, temperature as 10^6/kelvin) and `Luz`.
// A light strip in colour mode has no temperature: it reports hue and
// saturation (floats, as its brightness) and temperature 0 or nothing; it is
// read with `kelvin` 0 and its colour, and written back without a temperature
// so that a change of brightness keeps the colour on air.
// Nothing lives between calls: each call makes its own client.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace json {
class Objeto;
}

namespace estudio::elgato {

// Hue 0–360 and saturation 0–100, as the strip reports them.
struct Color {
    static constexpr std::string_view nombre_json = "Color";
    double tono = 0;
    double saturacion = 0;
    bool operator==(const Color&) const = default;
};
void leer_json(json::Objeto& o, Color& c);

struct Luz {
    static constexpr std::string_view nombre_json = "Luz";
    bool encendida = false;
    std::uint8_t brillo = 0;
    std::uint32_t kelvin = 0;  // 0 when the light reports no temperature (a strip in colour mode)
    std::optional<Color> color;  // a strip in colour mode: written instead of the temperature
    bool operator==(const Luz&) const = default;
};
void leer_json(json::Objeto& o, Luz& l);

// One light in the light's own units.
// Key Lights answer integers; a strip answers its brightness as a float.
struct LuzApi {
    static constexpr std::string_view nombre_json = "LuzApi";
    std::uint8_t on = 0;
    double brightness = 0;
    std::optional<std::uint32_t> temperature;  // 0 or absent on a strip in colour mode
    std::optional<double> hue;
    std::optional<double> saturation;
};
void leer_json(json::Objeto& o, LuzApi& l);

struct LucesApi {
    static constexpr std::string_view nombre_json = "LucesApi";
    std::uint64_t numberOfLights = 0;
    std::vector<LuzApi> lights;
};
void leer_json(json::Objeto& o, LucesApi& l);

inline constexpr std::uint16_t kPuerto = 9123;
inline constexpr std::string_view kRuta = "/elgato/lights";

inline constexpr std::string_view PIDE_IP =
    "Escribe la IP de la luz (la ves en Elgato Control Center → ajustes de la luz), p. ej. 192.168.1.50";
inline constexpr std::string_view NO_CONTESTA = "La luz no contesta. ¿Está encendida y en la misma red que este PC?";
inline constexpr std::string_view RARO = "La luz contestó algo raro: ";
// Between what the streamer reads and the technical description of the failure.
inline constexpr std::string_view DETALLE = " Detalle técnico: ";

// The host behind an address as the streamer typed it, or the text that says
// what to type. Only private IPv4 ranges and ".local" names pass: the program
// must never be pointed at a host outside the streamer's own network.
lib::Resultado<std::string> direccion_luz(std::string_view escrita);

// "La luz no dijo cómo está": for callers that need at least one light.
std::string error_sin_estado();

Luz desde_api(const LuzApi& api);
LuzApi hacia_api(const Luz& luz);

// The read and the write; both answer the list the light reports.
QCoro::Task<lib::Resultado<std::vector<Luz>>> leer_luces(std::string direccion);
QCoro::Task<lib::Resultado<std::vector<Luz>>> poner_luces(std::string direccion, Luz luz);

// The request halves of both, on a whole address ("http://host:port/elgato/lights")
// that has already passed the check; the tests reach a light on loopback with them.
// `limite` is the light's 3 seconds everywhere but in tests of a stalled light.
QCoro::Task<lib::Resultado<std::vector<Luz>>> leer_en(std::string url,
                                                     std::chrono::milliseconds limite = std::chrono::seconds(3));
QCoro::Task<lib::Resultado<std::vector<Luz>>> poner_en(std::string url, Luz luz,
                                                      std::chrono::milliseconds limite = std::chrono::seconds(3));

// `Luz` list as the answers write it: [{"encendida":…,"brillo":…,"kelvin":…}],
// with "color":{"tono":…,"saturacion":…} after them for a strip in colour mode.
nlohmann::ordered_json luces_en_json(const std::vector<Luz>& luces);

}  // namespace estudio::elgato
