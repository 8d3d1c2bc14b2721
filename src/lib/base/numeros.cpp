/*
 * Turns doubles into text and back with std::to_chars and std::from_chars, which take no notice of
 * the locale, and puts decimal commas into text for a Spanish reader. con_decimales and
 * decimal_corto write a point; con_coma picks one of the two and swaps the point, and en_db adds
 * the unit. coma_decimal and coma_en_db work on finished text instead: they read the input and
 * overwrite single bytes in a copy of the same length, so one index serves both.
 */
#include "lib/base/numeros.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace lib {

namespace {

std::string no_finito(double x) {
    if (std::isnan(x)) return "NaN";
    return x > 0 ? "inf" : "-inf";
}

bool digito(char c) { return c >= '0' && c <= '9'; }

// The decimal exponent of the text's first significant digit, its 'e' part
// included; nothing when every digit is zero. Only for a text from_chars
// read whole, so the shape is known.
std::optional<long> lugar_del_primer_digito(std::string_view s) {
    // "1250e300" has four whole digits, so place 3, and 303 with its exponent; "0.00125" has two
    // zeros after the point, so place -3.
    std::size_t k = s.starts_with('-') ? 1 : 0;
    std::optional<long> lugar;
    long enteros = 0;
    for (; k < s.size() && digito(s[k]); ++k) {
        // Leading zeros don't count, but zeros after the first other digit do: "0020" has two
        // whole digits.
        if (s[k] != '0' || enteros > 0) ++enteros;
    }
    if (enteros > 0) lugar = enteros - 1;
    if (k < s.size() && s[k] == '.') {
        ++k;
        long ceros = 0;
        for (; k < s.size() && digito(s[k]); ++k) {
            if (lugar) continue;
            if (s[k] == '0') ++ceros;
            else lugar = -(ceros + 1);
        }
    }
    if (!lugar) return std::nullopt;
    long exponente = 0;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        ++k;
        bool negativo = false;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) negativo = s[k++] == '-';
        // Digits past this bound are read but not added, so the exponent stays below a million and
        // a long can't overflow, however many digits the text has.
        for (; k < s.size() && digito(s[k]); ++k)
            if (exponente < 100000) exponente = exponente * 10 + (s[k] - '0');
        if (negativo) exponente = -exponente;
    }
    return *lugar + exponente;
}

}  // namespace

// A negative `decimales` counts as 0.
std::string con_decimales(double x, int decimales) {
    if (!std::isfinite(x)) return no_finito(x);
    std::array<char, 400> buf{};
    auto [fin, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                                   decimales < 0 ? 0 : decimales);
    if (ec != std::errc()) return no_finito(x);
    return std::string(buf.data(), fin);
}

std::string decimal_corto(double x) {
    if (!std::isfinite(x)) return no_finito(x);
    if (x == 0) return "0";  // also -0
    // Fixed form spells out every zero: 5e-324 takes 326 characters, the largest doubles 309
    // digits.
    std::array<char, 400> buf{};
    auto [fin, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed);
    if (ec != std::errc()) return no_finito(x);
    return std::string(buf.data(), fin);
}

std::string con_coma(double x, std::optional<int> decimales) {
    std::string t = decimales ? con_decimales(x, *decimales) : decimal_corto(x);
    if (!std::isfinite(x)) return t;
    // A small negative can round to zero: -0.04 with one decimal comes as "-0.0" and leaves as
    // "0,0". The test is on the text, since x itself is not zero there.
    if (t.find_first_not_of("-0.") == std::string::npos && t.starts_with('-')) t.erase(0, 1);
    if (const auto punto = t.find('.'); punto != std::string::npos) t[punto] = ',';
    return t;
}

std::string en_db(double db, std::optional<int> decimales) { return con_coma(db, decimales) + " dB"; }

std::optional<double> leer_decimal(std::string_view texto) {
    const char* fin = texto.data() + texto.size();
    double x = 0;
    auto [p, ec] = std::from_chars(texto.data(), fin, x);
    // from_chars stops at the first character it can't use, so stopping short of the end means
    // something was left over. An empty text would pass that test and needs its own.
    if (p != fin || texto.empty()) return std::nullopt;
    // from_chars gives this same code for both ends of the range and leaves x untouched, so the
    // place of the first digit decides: "1e400" has place 400 and gives nothing, "-1e-400" has
    // place -400 and gives -0.0.
    if (ec == std::errc::result_out_of_range) {
        // Too small rounds to zero; too large has no double.
        const auto lugar = lugar_del_primer_digito(texto);
        if (lugar && *lugar >= 0) return std::nullopt;
        return texto.starts_with('-') ? -0.0 : 0.0;
    }
    // from_chars reads "inf" and "nan" without an error, so they are turned away here.
    if (ec != std::errc() || !std::isfinite(x)) return std::nullopt;
    return x;
}

std::string coma_decimal(std::string_view t) {
    // The order is free: a unit counts only if its word ends there, so "s" can't match the start
    // of "surround" in "5.1 surround".
    static constexpr std::string_view UNIDADES[] = {"%", "dB", "kbps", "Mbps", "fps", "ms", "s", "MB", "GB", "KB", "MiB", "GiB", "K"};
    const auto cifra = [](char c) { return c >= '0' && c <= '9'; };
    const auto letra = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    std::string r(t);
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (t[i] != '.' || !cifra(t[i - 1]) || !cifra(t[i + 1])) continue;
        std::size_t j = i + 1;
        while (j < t.size() && cifra(t[j])) ++j;
        std::string_view resto = t.substr(j);
        if (resto.starts_with("\xC2\xA0")) resto.remove_prefix(2);
        else if (resto.starts_with(' ')) resto.remove_prefix(1);
        for (auto u : UNIDADES) {
            if (!resto.starts_with(u)) continue;
            // "%" ends itself; a word unit must end where its word does.
            if (u != "%" && resto.size() > u.size() && letra(resto[u.size()])) continue;
            r[i] = ',';
            break;
        }
        // Goes on right after the digits already read; the loop's own ++i makes up for the -1.
        i = j - 1;
    }
    return r;
}

std::string coma_en_db(std::string_view t) {
    const auto cifra = [](char c) { return c >= '0' && c <= '9'; };
    const auto letra = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    const auto espacio = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    static constexpr std::string_view ABRE = "\xC2\xAB", CIERRA = "\xC2\xBB", DURO = "\xC2\xA0";
    std::string r(t);
    const std::size_t n = t.size();
    // What the scan is inside of: a fence, a code span, «…» or "…". Only the fence lasts beyond a
    // line break; `inicio_linea` lets it open or close at a line's first character alone.
    bool valla = false, codigo = false, nombre = false, comillas = false, inicio_linea = true;
    std::size_t i = 0;
    while (i < n) {
        const std::string_view aqui = t.substr(i);
        if (t[i] == '\n') {
            // Quotes and code spans end with their line; an unclosed one
            // holds back no more than that.
            codigo = nombre = comillas = false;
            inicio_linea = true;
            ++i;
            continue;
        }
        if (inicio_linea && aqui.starts_with("```")) valla = !valla;
        inicio_linea = false;
        if (valla) {
            ++i;
            continue;
        }
        if (t[i] == '`') {
            codigo = !codigo;
            ++i;
            continue;
        }
        if (codigo) {
            ++i;
            continue;
        }
        // Each mark is two bytes in UTF-8, hence the step of 2. Pairs don't nest: the first
        // closing mark ends the name.
        if (aqui.starts_with(ABRE) || aqui.starts_with(CIERRA)) {
            nombre = aqui.starts_with(ABRE);
            i += 2;
            continue;
        }
        if (t[i] == '"') comillas = !comillas;
        if (nombre || comillas) {
            ++i;
            continue;
        }
        if (!cifra(t[i])) {
            // An address is skipped whole, up to the next space.
            if (letra(t[i]) && (i == 0 || !letra(t[i - 1]))) {
                // Looks ahead over the characters a scheme may have, to see whether "://" follows;
                // i moves only once that is known.
                std::size_t j = i;
                while (j < n && (letra(t[j]) || t[j] == '+' || t[j] == '-' || t[j] == '.')) ++j;
                if (t.substr(j).starts_with("://") || aqui.starts_with("www.")) {
                    while (j < n && !espacio(t[j])) ++j;
                    i = j;
                    continue;
                }
                // The rest of a word, digits and points included (v1.5dB).
                while (i < n && (letra(t[i]) || (t[i] == '.' && i + 1 < n && letra(t[i + 1])))) ++i;
                continue;
            }
            ++i;
            continue;
        }
        // A figure right after a letter or a point belongs to something longer, as in ".5.2 dB",
        // and keeps its point.
        const bool pegada = i > 0 && (letra(t[i - 1]) || t[i - 1] == '.');
        while (i < n && cifra(t[i])) ++i;
        // A whole number has no point to change; i already stands after its digits, so the scan
        // moves on.
        if (i + 1 >= n || t[i] != '.' || !cifra(t[i + 1])) continue;
        const std::size_t punto = i;
        std::size_t j = punto + 1;
        while (j < n && cifra(t[j])) ++j;
        const bool version = j + 1 < n && t[j] == '.' && cifra(t[j + 1]);
        std::string_view resto = t.substr(j);
        if (resto.starts_with(DURO)) resto.remove_prefix(DURO.size());
        else if (resto.starts_with(' ')) resto.remove_prefix(1);
        const bool db = resto.starts_with("dB") && (resto.size() == 2 || !letra(resto[2]));
        // In "-6.5 dB" the point is at 2 and the digits end at 4; after the space comes "dB", so
        // byte 2 becomes a comma. "1.2.5 dB" fails as a version and "6.5 dBFS" because its word
        // goes on.
        if (db && !pegada && !version) r[punto] = ',';
        // The rest of a dotted run (1.2.5) goes with it.
        i = j;
        while (i + 1 < n && t[i] == '.' && cifra(t[i + 1]))
            for (++i; i < n && cifra(t[i]);) ++i;
    }
    return r;
}

}  // namespace lib
