#pragma once
// The numbers a change request may carry to OBS, field by field, and the one
// check every request passes before it leaves for OBS, whatever brought it (a
// catalogue action, a plan step, a key, an undo). OBS keeps many of them in
// narrower types than JSON: a frame rate of 4294967296 arrives as 0 and OBS
// divides by it, 2^63 arrives as a different rate. So a number outside its
// field's range, or with decimals where OBS wants a whole number, is never
// sent. Numbers in fields not listed here, and values that are not numbers,
// are left to OBS, which refuses a wrong type on its own.

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace obs::rangos {

struct Limite {
    std::string_view peticion;
    std::string_view campo;   // a member of the request's data; "a.b" for b inside a
    std::string_view nombre;  // what the streamer calls it
    double minimo;
    double maximo;
    bool entero;
};

// The frame rate that numerator over denominator gives, both bounds included.
inline constexpr double FPS_MINIMO = 10;
inline constexpr double FPS_MAXIMO = 240;

extern const std::array<Limite, 27> LIMITES;

// Profile parameters are texts holding numbers: the same check on the number
// the text holds.
struct LimiteParametro {
    std::string_view categoria;
    std::string_view nombre_parametro;
    std::string_view nombre;
    double minimo;
    double maximo;
};
extern const std::array<LimiteParametro, 4> LIMITES_PARAMETRO;

// Nothing when every number of `datos` that the table covers is within its
// range (and whole where it must be); otherwise the first fault, in Spanish,
// naming the value in the streamer's words and its range.
std::optional<std::string> revisar(std::string_view peticion, const nlohmann::json& datos);

}  // namespace obs::rangos
