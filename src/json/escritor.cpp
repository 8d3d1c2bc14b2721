/*
 * Turns nlohmann values into JSON text by appending to a single string. The four public overloads
 * pass through escribir_todo to escribir, which walks the tree with its own stack, writes the
 * brackets, commas, keys and indentation, and leaves every other value to escribir_escalar. Floats
 * and texts end up in anexar_flotante and anexar_texto, which callers can also use directly, so
 * hand-written JSON gets the same number form and escapes. No state survives between calls; the
 * appending functions only add to the end of the string they are given.
 */
#include "json/escritor.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

#include "lib/base/utf8.hpp"

namespace json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void sangrar(std::string& out, int nivel) { out.append(static_cast<std::size_t>(nivel) * 2, ' '); }

// Writes a value that is neither list nor object. escribir must have handled those two before,
// because here they would fall to the default branch and come out as null. The case labels serve
// both json and ordered_json, since the two share one value_t enumeration.
template <class J>
void escribir_escalar(std::string& out, const J& v, bool bonito, int nivel) {
    using nlohmann::json;
    switch (v.type()) {
        case json::value_t::boolean:
            out += v.template get<bool>() ? "true" : "false";
            return;
        case json::value_t::number_unsigned: {
            // A 64-bit integer needs at most 20 characters, sign included, so to_chars always has
            // room here and r.ec needs no check.
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, v.template get<std::uint64_t>());
            out.append(buf, r.ptr);
            return;
        }
        case json::value_t::number_integer: {
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, v.template get<std::int64_t>());
            out.append(buf, r.ptr);
            return;
        }
        case json::value_t::number_float:
            anexar_flotante(out, v.template get<double>());
            return;
        case json::value_t::string:
            anexar_texto(out, v.template get_ref<const std::string&>());
            return;
        case json::value_t::binary: {
            // Never produced by our readers; written as the list of its bytes
            // so that nothing can make the writer fail.
            const auto& bytes = v.get_binary();
            out += '[';
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (i) out += ',';
                if (bonito) { out += '\n'; sangrar(out, nivel + 1); }
                out += std::to_string(static_cast<unsigned>(bytes[i]));
            }
            // The closing bracket moves to its own line only after at least one byte; an empty
            // binary stays [] like an empty list.
            if (bonito && !bytes.empty()) { out += '\n'; sangrar(out, nivel); }
            out += ']';
            return;
        }
        default:
            out += "null";
            return;
    }
}

// Without recursion: a value from outside may nest as deep as memory allows,
// and the stack of the calling thread is far smaller than that. Each open
// list or object is one entry of a stack on the heap.
template <class J>
void escribir(std::string& out, const J& raiz, bool bonito) {
    // One container whose opening bracket is already written. siguiente is the next child to
    // write, and it equals cend() once only the closing bracket is left. Empty containers never
    // get an entry, so the line break before a closing bracket always follows a child.
    struct Abierto {
        const J* contenedor;
        typename J::const_iterator siguiente;
        bool objeto;
    };
    std::vector<Abierto> pila;
    const J* v = &raiz;
    for (;;) {
        // The number of open containers is the depth of the value about to be written; only the
        // byte list of a binary value uses it for indentation.
        const int nivel = static_cast<int>(pila.size());
        const bool lista = v->is_array();
        if ((lista || v->is_object()) && !v->empty()) {
            out += lista ? '[' : '{';
            pila.push_back({v, v->cbegin(), !lista});
        } else if (lista) {
            out += "[]";
        } else if (v->is_object()) {
            out += "{}";
        } else {
            escribir_escalar(out, *v, bonito, nivel);
        }
        // The next value to write, closing every container that has ended.
        v = nullptr;
        // For {"a":[1]} in compact form: the object is pushed, its key written and v set to the
        // list; the list is pushed and v set to 1. After the 1 both iterators are at their end, so
        // this loop writes ] and }, empties the stack and leaves v null, which ends the walk.
        while (!pila.empty()) {
            Abierto& a = pila.back();
            const int dentro = static_cast<int>(pila.size());
            if (a.siguiente == a.contenedor->cend()) {
                if (bonito) { out += '\n'; sangrar(out, dentro - 1); }
                out += a.objeto ? '}' : ']';
                pila.pop_back();
                continue;
            }
            if (a.siguiente != a.contenedor->cbegin()) out += ',';
            if (bonito) { out += '\n'; sangrar(out, dentro); }
            if (a.objeto) {
                anexar_texto(out, a.siguiente.key());
                out += bonito ? ": " : ":";
            }
            // The iterator moves on before the child is written: pushing a nested container may
            // reallocate pila and leave a dangling. v points into the tree itself, which does not
            // move.
            v = &*a.siguiente;
            ++a.siguiente;
            break;
        }
        if (!v) return;
    }
}

template <class J>
std::string escribir_todo(const J& v, bool bonito) {
    std::string out;
    escribir(out, v, bonito);
    return out;
}

}  // namespace

std::string bonito(const nlohmann::json& valor) { return escribir_todo(valor, true); }
std::string bonito(const nlohmann::ordered_json& valor) { return escribir_todo(valor, true); }
std::string compacto(const nlohmann::json& valor) { return escribir_todo(valor, false); }
std::string compacto(const nlohmann::ordered_json& valor) { return escribir_todo(valor, false); }

void anexar_flotante(std::string& out, double x) {
    // Has to come first: the text to_chars gives for infinities and NaN has no exponent for the
    // code below to split off.
    if (!std::isfinite(x)) { out += "null"; return; }
    if (x == 0) { out += std::signbit(x) ? "-0.0" : "0.0"; return; }

    // The shortest digits that read back as x, with their decimal exponent:
    // x = d.ddd × 10^exp. to_chars in scientific form gives exactly that.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    if (s.front() == '-') { out += '-'; s.remove_prefix(1); }
    const auto e = s.find('e');
    std::string digitos;
    for (char c : s.substr(0, e)) if (c != '.') digitos += c;
    int exp = 0;
    auto ex = s.substr(e + 1);
    // from_chars accepts a leading minus but not a plus, so e+16 would leave exp at 0 without
    // this.
    if (ex.front() == '+') ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exp);

    if (exp >= -5 && exp < 16) {
        const int n = static_cast<int>(digitos.size());
        // Places the point by exp, with n digits at hand. 1500 gives digits 15 and exp 3, so two
        // zeros and .0 are added: 1500.0. 123.45 gives 12345 and exp 2, so the point goes after
        // three digits. 0.00025 gives 25 and exp -4, so three zeros follow the point.
        if (exp >= 0) {
            if (n <= exp + 1) {
                out += digitos;
                out.append(static_cast<std::size_t>(exp + 1 - n), '0');
                out += ".0";
            } else {
                out.append(digitos, 0, static_cast<std::size_t>(exp + 1));
                out += '.';
                out.append(digitos, static_cast<std::size_t>(exp + 1));
            }
        } else {
            out += "0.";
            out.append(static_cast<std::size_t>(-exp - 1), '0');
            out += digitos;
        }
        return;
    }
    out += digitos[0];
    if (digitos.size() > 1) {
        out += '.';
        out.append(digitos, 1);
    }
    // The exponent is rebuilt from the integer because to_chars pads it to two digits: 2.5e-07
    // becomes 2.5e-7.
    out += 'e';
    out += exp < 0 ? '-' : '+';
    out += std::to_string(exp < 0 ? -exp : exp);
}

std::string flotante(double x) {
    std::string out;
    anexar_flotante(out, x);
    return out;
}

void anexar_texto(std::string& out, std::string_view texto) {
    out.reserve(out.size() + texto.size() + 2);
    out += '"';
    // Read as unsigned bytes; where char is signed, bytes from 0x80 up would be negative and miss
    // the test for multi-byte sequences.
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    const std::size_t n = texto.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const auto sec = lib::utf8::secuencia(p + i, n - i);
            if (sec.valida) out.append(texto.data() + i, sec.largo);
            else out += lib::utf8::kReemplazo;
            i += sec.largo;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xf];
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

// Applies the same replacement as anexar_texto but adds no quotes or escapes, so valid UTF-8 comes
// out byte for byte. The result can be longer than the input, since U+FFFD takes three bytes and
// may stand for a single one.
std::string utf8_saneado(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    std::size_t i = 0;
    while (i < texto.size()) {
        if (p[i] < 0x80) { out += static_cast<char>(p[i]); ++i; continue; }
        const auto sec = lib::utf8::secuencia(p + i, texto.size() - i);
        if (sec.valida) out.append(texto.data() + i, sec.largo);
        else out += lib::utf8::kReemplazo;
        i += sec.largo;
    }
    return out;
}

}  // namespace json
