#include "json/mensajes.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace json {
namespace {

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

std::string flotante_en_mensaje(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string citar(std::string_view texto) {
    std::string out = "\"";
    for (unsigned char c : texto) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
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

std::string variante_desconocida(std::string_view variante, const std::vector<std::string>& variantes) {
    std::string out = "unknown variant `" + std::string(variante) + "`, expected ";
    if (variantes.empty()) return out + "no variants";
    if (variantes.size() == 1) return out + "`" + variantes[0] + "`";
    out += "one of ";
    for (std::size_t i = 0; i < variantes.size(); ++i) {
        if (i) out += ", ";
        out += "`" + variantes[i] + "`";
    }
    return out;
}

}  // namespace json
