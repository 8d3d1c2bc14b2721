/*
 * Picks typed values out of JSON answers and numbers out of text, giving an empty optional, an
 * empty span or a default where the input does not fit. The JSON readers look a member up through
 * `miembro` and then test its type before taking it, so nlohmann's type errors are not raised. The
 * text readers share `strtoll_de`, which reports both the value and how many characters it used;
 * `resolucion` needs that count to find its separator. Out-of-range numbers are refused by
 * `entero` but held at the nearest end by `como_entero` and the text readers.
 */
#include "obs/leer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace obs::leer {

const Json& datos(const ResultadoObs<Json>& contestado) {
    // A static null outlives the call, so a failed request still yields a valid reference, on
    // which `miembro` finds nothing.
    static const Json nulo;
    return contestado.ok() ? contestado.valor() : nulo;
}

// The pointer leads into `objeto` and is good only while that value lives unchanged. A member that
// is present but null gives a non-null pointer; the callers' type tests sort it out.
const Json* miembro(const Json& objeto, const char* clave) {
    if (!objeto.is_object()) return nullptr;
    auto it = objeto.find(clave);
    return it == objeto.end() ? nullptr : &*it;
}

std::optional<std::string> texto(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> booleano(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// Integers are accepted too; beyond 2^53 the conversion to double may lose their last digits.
std::optional<double> numero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::uint64_t> entero_positivo(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    // A value built in code from a signed int is stored as signed even when it is not negative, so
    // 5 may arrive here. The unsigned test has to come first: is_number_integer is true for
    // unsigned values as well, and 2^63 read as signed would turn negative.
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::uint64_t> entero_positivo(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    return v ? entero_positivo(*v) : std::nullopt;
}

std::optional<std::int64_t> entero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        // Refused rather than wrapped: an id of 2^63 would otherwise become a negative one.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::int64_t> como_entero(const Json& v) {
    constexpr auto MAYOR = std::numeric_limits<std::int64_t>::max();
    constexpr auto MENOR = std::numeric_limits<std::int64_t>::min();
    if (v.is_number_unsigned()) return static_cast<std::int64_t>(std::min<std::uint64_t>(v.get<std::uint64_t>(), MAYOR));
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        // OBS casts the double to long long, which means nothing outside the
        // range: held at its ends there, so that a count never comes out small.
        const double x = std::trunc(v.get<double>());
        // NaN fails both comparisons below and would reach the cast, whose result is then
        // undefined.
        if (std::isnan(x)) return std::nullopt;
        // The bounds are not symmetrical. The largest int64 has no exact double and would round up
        // to 2^63, so 2^63 itself is already too big; -2^63 is exact and still fits.
        if (x >= 9223372036854775808.0) return MAYOR;
        if (x < -9223372036854775808.0) return MENOR;
        return static_cast<std::int64_t>(x);
    }
    return std::nullopt;
}

std::optional<std::int64_t> como_entero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    return v ? como_entero(*v) : std::nullopt;
}

bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

namespace {

int cifra(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') d = c - 'A' + 10;
    // Letters count up to 35 and the base cuts them off: 'f' is 15 and passes in base 16, 'g' is
    // 16 and does not. In base 10 an 'x' is refused, which is what ends the first number of
    // "1920x1080".
    return d < base ? d : -1;
}

// strtoll's reading from the start of `t`: blanks, a sign, digits of `base`
// (and, in base 16, an optional "0x"). How many characters it took (0: no
// number) and the value, held at the 64-bit range's ends.
std::pair<std::size_t, std::int64_t> strtoll_de(std::string_view t, int base) {
    std::size_t i = 0;
    while (i < t.size() && blanco(t[i])) ++i;
    bool menos = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) menos = t[i++] == '-';
    // The prefix is taken only when a hexadecimal digit follows; otherwise "0xg" is the number 0,
    // ending at the 'x'.
    if (base == 16 && i + 2 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') && cifra(t[i + 2], 16) >= 0)
        i += 2;
    const std::size_t primera = i;
    // 2^63, the magnitude of the lowest int64 and one more than the highest.
    constexpr std::uint64_t TOPE = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t n = 0;
    bool desborda = false;
    for (int d; i < t.size() && (d = cifra(t[i], base)) >= 0; ++i) {
        // Tested before multiplying, so `n` cannot wrap. With n at 922337203685477580 in base 10,
        // a digit 8 reaches 2^63 exactly and is taken, a 9 overflows. The loop runs on after an
        // overflow so that the count still covers the whole number.
        if (n > (TOPE - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) desborda = true;
        else n = n * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    }
    // Blanks or a sign with no digit after them count as nothing taken.
    if (i == primera) return {0, 0};
    if (!menos && (desborda || n == TOPE)) return {i, std::numeric_limits<std::int64_t>::max()};
    if (menos && desborda) return {i, std::numeric_limits<std::int64_t>::min()};
    // Negated while unsigned, so that 2^63 becomes the lowest int64 without signed overflow.
    return {i, menos ? static_cast<std::int64_t>(0 - n) : static_cast<std::int64_t>(n)};
}

}  // namespace

std::int64_t entero_de_texto(std::string_view t) {
    // "0x1F" gives 31, but " 0x1F" and "0X1F" are read as decimal and stop after the zero, giving
    // 0.
    if (t.size() >= 2 && t[0] == '0' && t[1] == 'x') return strtoll_de(t.substr(2), 16).second;
    return strtoll_de(t, 10).second;
}

bool si_de_texto(std::string_view t) {
    constexpr std::string_view SI = "true";
    // The sizes are compared first because std::equal would read past the end of SI on a longer
    // text.
    const bool es_true = t.size() == SI.size() && std::equal(t.begin(), t.end(), SI.begin(), [](char a, char b) {
                             return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
                         });
    return es_true || entero_de_texto(t) != 0;
}

std::optional<Resolucion> resolucion(std::string_view t) {
    // One "%d": strtol's reading, held to the 32-bit range.
    auto uno = [](std::string_view s, std::int64_t& n) {
        auto [largo, v] = strtoll_de(s, 10);
        n = std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        return largo;
    };
    auto limpio = [](std::string_view s) {
        while (!s.empty() && blanco(s.front())) s.remove_prefix(1);
        return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Both separators start again from the beginning: "16:9" fails the 'x' round at its third
    // character and is read in the ':' round as a proportion.
    for (char sep : {'x', ':'}) {
        Resolucion r;
        const std::size_t a = uno(t, r.ancho);
        if (a == 0 || a >= t.size() || t[a] != sep) continue;
        const std::size_t b = uno(t.substr(a + 1), r.alto);
        if (b == 0) continue;
        r.proporcion = sep == ':';
        // For "1920x1080" the lengths are 4 + 1 + 4 = 9, the whole text. "1920x1080p" still gives
        // a size, but not a clean one.
        r.limpia = a + 1 + b == t.size() && limpio(t.substr(0, a)) && limpio(t.substr(a + 1));
        return r;
    }
    return std::nullopt;
}

std::span<const Json> lista(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_array()) return {};
    // The span looks straight into the array inside `objeto` and must not outlive it or a change
    // to it.
    const auto& arr = v->get_ref<const Json::array_t&>();
    return {arr.data(), arr.size()};
}

}  // namespace obs::leer
