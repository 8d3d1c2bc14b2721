/*
 * Builds the wording of the reader's error messages. A describir overload names the value that was
 * found, using flotante_en_mensaje for floats and citar for texts, and that name goes with the
 * expected type into error_tipo or error_valor; the remaining builders cover lengths, fields and
 * variants. All of them are pure functions returning a new string, and none adds a position in the
 * text: leer in lector.hpp does that afterwards through con_posicion.
 */
#include "json/mensajes.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "lib/base/utf8.hpp"

namespace json {
namespace {

// Uses the same words as describir(const Valor&) in lector.cpp, so a change to one of them has to
// be made in both. The default branch takes the kinds JSON text cannot hold, such as binary.
template <class J>
std::string describir_generico(const J& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return std::string("boolean `") + (v.template get<bool>() ? "true" : "false") + "`";
        case nlohmann::json::value_t::number_unsigned: return "integer `" + std::to_string(v.template get<std::uint64_t>()) + "`";
        case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(v.template get<std::int64_t>()) + "`";
        case nlohmann::json::value_t::number_float: return "floating point `" + flotante_en_mensaje(v.template get<double>()) + "`";
        case nlohmann::json::value_t::string: return "string " + citar(v.template get_ref<const std::string&>());
        case nlohmann::json::value_t::array: return "sequence";
        case nlohmann::json::value_t::object: return "map";
        default: return "bytes";
    }
}

}  // namespace

std::string describir(const nlohmann::json& valor) { return describir_generico(valor); }
std::string describir(const nlohmann::ordered_json& valor) { return describir_generico(valor); }

// Infinities and NaN leave early, as they would otherwise get .0 appended. Negative zero keeps its
// sign and reads -0.0.
std::string flotante_en_mensaje(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    // Shortest digits that read back as x, never in exponent form (1e20 is
    // "100000000000000000000.0"), with ".0" when there is no point.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

namespace {

// Characters the messages show as \u{..} because they would be invisible or
// break the line: controls, DEL, C1 controls and the usual format characters.
bool invisible(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || (c >= 0x200b && c <= 0x200f) ||
           c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) || (c >= 0x2060 && c <= 0x2064) ||
           c == 0xfeff;
}

}  // namespace

std::string citar(std::string_view texto) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto sec = lib::utf8::secuencia(p + i, texto.size() - i);
        // Advances before the validity test, so the continue for an invalid sequence cannot leave
        // i in place.
        i += sec.largo;
        if (!sec.valida) { out += lib::utf8::kReemplazo; continue; }
        const char32_t c = sec.punto;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (invisible(c)) {
                    char buf[16];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                    out += buf;
                } else {
                    lib::utf8::anexar(out, c);
                }
        }
    }
    out += '"';
    return out;
}

std::string error_tipo(std::string_view encontrado, std::string_view esperado) {
    return "invalid type: " + std::string(encontrado) + ", expected " + std::string(esperado);
}

std::string error_valor(std::string_view encontrado, std::string_view esperado) {
    return "invalid value: " + std::string(encontrado) + ", expected " + std::string(esperado);
}

std::string error_longitud(std::size_t largo, std::string_view esperado) {
    return "invalid length " + std::to_string(largo) + ", expected " + std::string(esperado);
}

std::string campo_faltante(std::string_view campo) { return "missing field `" + std::string(campo) + "`"; }

std::string campo_duplicado(std::string_view campo) { return "duplicate field `" + std::string(campo) + "`"; }

// The wording depends on how many variants there are: two give `a` or `b`, three give one of `a`,
// `b`, `c`. They are listed in the order received. The variant found is inserted as it stands,
// without the escaping of citar.
std::string variante_desconocida(std::string_view variante, const std::vector<std::string>& variantes) {
    std::string out = "unknown variant `" + std::string(variante) + "`, ";
    if (variantes.empty()) return out + "there are no variants";
    out += "expected ";
    if (variantes.size() == 1) return out + "`" + variantes[0] + "`";
    if (variantes.size() == 2) return out + "`" + variantes[0] + "` or `" + variantes[1] + "`";
    out += "one of ";
    for (std::size_t i = 0; i < variantes.size(); ++i) {
        if (i) out += ", ";
        out += "`" + variantes[i] + "`";
    }
    return out;
}

}  // namespace json
