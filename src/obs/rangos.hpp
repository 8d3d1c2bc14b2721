#pragma once
// The numbers a change request may carry to OBS, field by field: part of the
// last gate every request passes before it leaves for OBS, whatever brought
// it (a catalogue action, a plan step, a key, an undo; puerta_unica.hpp). OBS keeps many of them in
// narrower types than JSON: a frame rate of 4294967296 arrives as 0 and OBS
// divides by it, 2^63 arrives as a different rate. So a number outside its
// field's range, or with decimals where OBS wants a whole number, is never
// sent. The numbers inside source, filter and transition settings are held
// to their own ranges (reglas_ajustes.hpp); numbers in fields listed nowhere,
// and values that are not numbers, are left to OBS, which refuses a wrong
// type on its own. Profile parameters OBS offers from a list are held to it.

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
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
    // Nearest to zero a number may come, either side, where OBS keeps it in
    // a float and a tiny one turns into 0 (a scale of 1e-300 hides the source).
    double minimo_abs = 0;
};

// The frame rate that numerator over denominator gives, both bounds included.
inline constexpr double FPS_MINIMO = 10;
inline constexpr double FPS_MAXIMO = 240;
// The largest canvas and output side obs-websocket takes: above it OBS
// refuses in its own words, so david refuses first in the streamer's.
inline constexpr double LADO_MAXIMO = 4096;

// Whether `valor` is a number within [minimo, maximo] (whole where `entero`).
bool dentro_de(const nlohmann::json& valor, double minimo, double maximo, bool entero, double minimo_abs = 0);

// "<nombre> vale <valor> y tiene que ser un número entero entre <minimo> y
// <maximo>" (or "y tiene que estar entre" for a number that may have
// decimals): the one wording of a number out of its range.
std::string texto_fuera(std::string_view nombre, const nlohmann::json& valor, double minimo, double maximo,
                        bool entero, double minimo_abs = 0);

// A profile parameter that may be written: a whole number in [minimo,
// maximo], or, when `opciones` is not empty, one of its values ("|"-separated)
// exactly as OBS writes it.
struct ParametroPerfil {
    std::string_view categoria;
    std::string_view nombre;
    std::string_view palabras;  // the streamer's words for it
    double minimo = 0;
    double maximo = 0;
    std::string_view opciones;
    std::string_view tarjeta;  // its name on a plan's card ("Bitrate de vídeo")
    std::string_view unidad;   // what its numbers count, when they count something ("kbps")
};
// The one list of them: what a plan may read or set, and what any writer
// may send (SetProfileParameter for any other is refused before the wire).
std::span<const ParametroPerfil> parametros_perfil();
const ParametroPerfil* parametro_perfil(std::string_view categoria, std::string_view nombre);
// A plan's card for writing `despues` into the parameter: its name and both
// values in words ("Bitrate de vídeo: 6.000 → 1.000.000 kbps"); `antes`
// is what OBS held when the plan was made, when it was read.
std::string tarjeta_parametro(const ParametroPerfil& p, const std::optional<std::string>& antes, const std::string& despues);
// "SimpleOutput/VBitrate, SimpleOutput/ABitrate, …" in the list's order.
std::string parametros_perfil_en_texto();

// Nothing when every number of `datos` that the table covers is within its
// range (and whole where it must be); otherwise the first fault, in Spanish,
// naming the value in the streamer's words and its range.
std::optional<std::string> revisar(std::string_view peticion, const nlohmann::json& datos);

}  // namespace obs::rangos
