#pragma once
// Reading OBS's answers leniently. OBS's answers are data from another
// program: a member may be missing, null or of another type in an odd build or
// a plugin's answer, and a read that meets one of those only leaves that value
// out. Every reader of answers (the link's reads, the snapshot, the restore)
// goes through these, so the rule lives in one place.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "obs/error.hpp"

namespace obs::leer {

using Json = nlohmann::json;

// The answer's data when the request succeeded; null otherwise.
const Json& datos(const ResultadoObs<Json>& contestado);

// A member of an answer object, or nothing when the answer is not an object or lacks it.
const Json* miembro(const Json& objeto, const char* clave);
std::optional<std::string> texto(const Json& objeto, const char* clave);
std::optional<bool> booleano(const Json& objeto, const char* clave);
std::optional<double> numero(const Json& objeto, const char* clave);
// Written as an integer >= 0 that fits 64 bits (1920.0 and -1 do not count).
std::optional<std::uint64_t> entero_positivo(const Json& valor);
std::optional<std::uint64_t> entero_positivo(const Json& objeto, const char* clave);
// Written as an integer that fits the signed 64-bit range (ids, counters:
// 5.0 is not one).
std::optional<std::int64_t> entero(const Json& objeto, const char* clave);
// A number as OBS reads it into a whole-number setting or size
// (obs_data_get_int): an integer as it is, one written with decimals cut
// toward zero (OBS 29 sends a source's width as 64.0; 2.9 is 2, -2.9 is -2);
// beyond the signed 64-bit range, its nearest end. Nothing for what is not a
// number (NaN included). The table and the memory model both read numbers
// through it, so what a setting is judged at is what it costs.
std::optional<std::int64_t> como_entero(const Json& valor);
std::optional<std::int64_t> como_entero(const Json& objeto, const char* clave);

// ---- Numbers OBS reads out of text ---------------------------------------------------
//
// The blanks OBS's C library skips before a number (isspace in the C locale):
// space, tab, line feed, vertical tab, form feed, carriage return.
bool blanco(char c);

// A profile value as OBS reads it as a number (config_get_int): "0x" at the
// very start and hexadecimal digits, or else blanks, a sign and decimal
// digits, up to the first other character; 0 when there are no digits; the
// nearest end of the 64-bit range when too large.
std::int64_t entero_de_texto(std::string_view texto);
// A profile value as OBS reads it as yes or no (config_get_bool): "true" in
// any case, or a number (as above) other than 0.
bool si_de_texto(std::string_view texto);

// A size written as text, read as OBS's scale filter reads it: sscanf with
// "%dx%d", or else "%d:%d" (a proportion). Each number after any blanks, with
// an optional sign; the separator right after the first number; anything
// after the second number ignored. Nothing when OBS reads no two numbers
// (its words «None», the canvas's, any other text).
struct Resolucion {
    std::int64_t ancho = 0, alto = 0;  // past the 32-bit range: the range's end
    bool proporcion = false;
    // Nothing but blanks before it, up to five digits a side, no sign and
    // nothing after: what a careful writer writes, and the table takes.
    bool limpia = false;
};
std::optional<Resolucion> resolucion(std::string_view texto);
// The elements of an array member (none when missing or not an array).
std::span<const Json> lista(const Json& objeto, const char* clave);

}  // namespace obs::leer
