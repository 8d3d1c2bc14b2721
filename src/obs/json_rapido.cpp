/*
 * Parses a JSON text strictly, in one pass, straight into nlohmann values. One cursor moves over
 * the bytes: each reading function starts at the first character of its piece and, on success,
 * leaves the cursor just past it, while containers call back into `valor` for what they hold. A
 * failure returns false up through the callers and becomes a message with its byte offset. The
 * value may then be half built, so `leer_json` gives back the error alone.
 */
#include "obs/json_rapido.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/base/utf8.hpp"
#include "lib/base/numeros.hpp"

namespace obs::protocolo {

using nlohmann::json;

namespace {

// Keeps pointers into the caller's text, not a copy, so that text must outlive the reader. One
// reader serves one document, since neither the cursor nor the error is reset.
class Lector {
public:
    explicit Lector(std::string_view t) : ini_(t.data()), p_(t.data()), fin_(t.data() + t.size()) {}

    // A document is exactly one value with optional white space around it. An empty text fails
    // inside `valor`, at byte 0.
    bool documento(json& out) {
        espacios();
        if (!valor(out, 0)) return false;
        espacios();
        if (p_ != fin_) return fallo("sobra texto tras el valor");
        return true;
    }

    std::string error() const { return error_ + " (byte " + std::to_string(donde_) + ")"; }

private:
    // Keeps the first error and takes its offset from the cursor, so callers move `p_` to the
    // offending byte before calling. In `[1,]` the value missing after the comma is reported at
    // byte 3.
    bool fallo(const char* que) {
        if (error_.empty()) {
            error_ = que;
            donde_ = static_cast<std::size_t>(p_ - ini_);
        }
        return false;
    }

    void espacios() {
        while (p_ != fin_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // The length is compared first so that `memcmp` cannot read past the end. What follows the
    // word is left to the caller: `truex` passes here and fails at the `x`.
    bool literal(const char* palabra, std::size_t n) {
        if (static_cast<std::size_t>(fin_ - p_) < n || std::memcmp(p_, palabra, n) != 0) return fallo("valor no válido");
        p_ += n;
        return true;
    }

    // The first character alone decides the kind. `profundidad` counts the containers already
    // open, so an outermost object or list is level 1; the limit bounds the recursion and with it
    // the stack a hostile nesting could use.
    bool valor(json& out, int profundidad) {
        if (p_ == fin_) return fallo("el texto acaba antes de tiempo");
        switch (*p_) {
            case '{': return objeto(out, profundidad + 1);
            case '[': return lista(out, profundidad + 1);
            case '"': {
                out = json::value_t::string;
                ++p_;
                // The string is read directly into the value, which saves a copy of long texts.
                return texto(out.get_ref<json::string_t&>());
            }
            case 't':
                if (!literal("true", 4)) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null", 4)) return false;
                out = nullptr;
                return true;
            default: return numero(out);
        }
    }

    bool objeto(json& out, int profundidad) {
        if (profundidad > MAX_PROFUNDIDAD) return fallo("demasiados niveles de anidamiento");
        ++p_;  // {
        out = json::value_t::object;
        auto& miembros = out.get_ref<json::object_t&>();
        espacios();
        if (p_ != fin_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string clave;
        for (;;) {
            if (p_ == fin_ || *p_ != '"') return fallo("se esperaba el nombre de un miembro");
            ++p_;
            // `texto` appends, so the buffer shared by the names must be emptied before each one.
            clave.clear();
            if (!texto(clave)) return false;
            espacios();
            if (p_ == fin_ || *p_ != ':') return fallo("se esperaban dos puntos");
            ++p_;
            espacios();
            // A repeated name overwrites, as nlohmann's parser does.
            if (!valor(miembros[clave], profundidad)) return false;
            espacios();
            if (p_ == fin_) return fallo("el texto acaba dentro de un objeto");
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return fallo("se esperaba una coma o el fin del objeto");
            ++p_;
            // Back at the top a quote is required, which is how a trailing comma as in `{"a":1,}`
            // is refused.
            espacios();
        }
    }

    bool lista(json& out, int profundidad) {
        if (profundidad > MAX_PROFUNDIDAD) return fallo("demasiados niveles de anidamiento");
        ++p_;  // [
        out = json::value_t::array;
        auto& elementos = out.get_ref<json::array_t&>();
        espacios();
        if (p_ != fin_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is added as null and filled in place. The reference stays good during
            // the nested read because that read writes inside the element and never grows this
            // list.
            elementos.emplace_back();
            if (!valor(elementos.back(), profundidad)) return false;
            espacios();
            if (p_ == fin_) return fallo("el texto acaba dentro de una lista");
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',') return fallo("se esperaba una coma o el fin de la lista");
            ++p_;
            espacios();
        }
    }

    // Reads four digits, highest first: `00e9` gives 0xE9.
    bool cuatro_hex(std::uint32_t& c) {
        if (fin_ - p_ < 4) return fallo("escape \\u incompleto");
        c = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = *p_++;
            c <<= 4;
            if (h >= '0' && h <= '9') {
                c |= static_cast<std::uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                c |= static_cast<std::uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                c |= static_cast<std::uint32_t>(h - 'A' + 10);
            } else {
                // Steps back so that the error points at the bad digit and not after it.
                --p_;
                return fallo("escape \\u no válido");
            }
        }
        return true;
    }

    // From `q`, past the ASCII that needs no look (no quote, backslash or
    // control character), eight bytes at a time: most of a text. Stops at the
    // first byte that does need one, or where fewer than eight are left.
    const char* ascii_llano(const char* q) const {
        constexpr std::uint64_t unos = 0x0101010101010101ull, altos = 0x8080808080808080ull, bajos = ~altos;
        // The high bit of each byte that equals `c` (every byte below 0x80).
        const auto igual_a = [](std::uint64_t v, char c) {
            const std::uint64_t x = v ^ (unos * static_cast<unsigned char>(c));
            // For a byte equal to `c`, x is 0 and 0 + 0x7F leaves the high bit clear, which the
            // complement turns into a mark. With x = 1 the sum is 0x80, so no mark. The sums reach
            // 0xFE at most, so nothing carries into the next byte.
            return ~(((x & bajos) + bajos) | x) & altos;
        };
        // A whole block must remain, or the load would run past the text. `memcpy` allows it from
        // an unaligned address.
        while (fin_ - q >= 8) {
            std::uint64_t v;
            std::memcpy(&v, q, 8);
            const std::uint64_t alto = v & altos;
            // Adding 0x60 sets the high bit from 0x20 upwards: 0x1F gives 0x7F and is marked, 0x20
            // gives 0x80 and is not.
            const std::uint64_t control = ~((v & bajos) + unos * 0x60) & altos;  // below 0x20
            const std::uint64_t mirar = alto | control | ((igual_a(v, '"') | igual_a(v, '\\')) & ~alto);
            if (mirar != 0) {
                // On little-endian machines the first byte in memory is the lowest, so a first
                // mark in byte 3 is bit 31, and 31 / 8 = 3. Elsewhere `q` stays at the start of
                // the block and `texto` advances one byte at a time.
                if constexpr (std::endian::native == std::endian::little) q += std::countr_zero(mirar) / 8;
                return q;
            }
            q += 8;
        }
        return q;
    }

    // After the opening quote; leaves p_ after the closing one.
    bool texto(std::string& s) {
        for (;;) {
            // Copy the plain run in one go: most texts have no escapes at all.
            // Bytes above ASCII must form valid UTF-8, as the strict reader asks.
            const char* q = p_;
            while (q != fin_) {
                q = ascii_llano(q);
                if (q == fin_) break;
                const auto c = static_cast<unsigned char>(*q);
                if (c == '"' || c == '\\' || c < 0x20) break;
                // Plain bytes still turn up here, chiefly in the last seven of the input, where no
                // full block is left.
                if (c < 0x80) {
                    ++q;
                    continue;
                }
                const auto sec = lib::utf8::secuencia(reinterpret_cast<const unsigned char*>(q),
                                                      static_cast<std::size_t>(fin_ - q));
                if (!sec.valida) {
                    p_ = q;
                    return fallo("texto que no es UTF-8 válido");
                }
                q += sec.largo;
            }
            s.append(p_, q);
            p_ = q;
            if (p_ == fin_) return fallo("el texto acaba dentro de una cadena");
            if (*p_ == '"') {
                ++p_;
                return true;
            }
            if (*p_ != '\\') return fallo("carácter de control sin escapar en una cadena");
            ++p_;
            if (p_ == fin_) return fallo("el texto acaba dentro de una cadena");
            switch (*p_++) {
                case '"': s += '"'; break;
                case '\\': s += '\\'; break;
                case '/': s += '/'; break;
                case 'b': s += '\b'; break;
                case 'f': s += '\f'; break;
                case 'n': s += '\n'; break;
                case 'r': s += '\r'; break;
                case 't': s += '\t'; break;
                case 'u': {
                    std::uint32_t c = 0;
                    if (!cuatro_hex(c)) return false;
                    // A low surrogate is valid only as the second half of a pair, which the next
                    // branch consumes, so one met first is an error.
                    if (c >= 0xDC00 && c <= 0xDFFF) return fallo("sustituto bajo sin su pareja");
                    if (c >= 0xD800 && c <= 0xDBFF) {
                        std::uint32_t bajo = 0;
                        if (fin_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return fallo("sustituto alto sin su pareja");
                        p_ += 2;
                        if (!cuatro_hex(bajo)) return false;
                        if (bajo < 0xDC00 || bajo > 0xDFFF) return fallo("sustituto alto sin su pareja");
                        c = 0x10000 + ((c - 0xD800) << 10) + (bajo - 0xDC00);
                    }
                    lib::utf8::anexar(s, c);
                    break;
                }
                default: --p_; return fallo("escape no válido");
            }
        }
    }

    // Checks the JSON grammar by hand first, since the conversions do not enforce it, and then
    // converts the same span of text. Without a point or exponent the result is a signed integer
    // after a minus and an unsigned one otherwise; `1.0` and `1e3` stay doubles.
    bool numero(json& out) {
        const char* inicio = p_;
        const bool negativo = p_ != fin_ && *p_ == '-';
        if (negativo) ++p_;
        auto digitos = [&] {
            const char* d = p_;
            while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ != d;
        };
        if (p_ == fin_ || *p_ < '0' || *p_ > '9') return fallo("valor no válido");
        if (*p_ == '0') {
            ++p_;
            // `0`, `-0` and `0.5` pass, while `01` is refused here.
            if (p_ != fin_ && *p_ >= '0' && *p_ <= '9') return fallo("número con ceros a la izquierda");
        } else {
            digitos();
        }
        bool entero = true;
        if (p_ != fin_ && *p_ == '.') {
            ++p_;
            entero = false;
            if (!digitos()) return fallo("número sin cifras tras el punto");
        }
        if (p_ != fin_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            entero = false;
            if (p_ != fin_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digitos()) return fallo("número sin cifras en el exponente");
        }
        if (entero) {
            if (negativo) {
                std::int64_t v = 0;
                if (auto [q, ec] = std::from_chars(inicio, p_, v); ec == std::errc() && q == p_) {
                    out = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                // 18446744073709551615 still fits; one more makes `from_chars` report a range
                // error, and control falls through to the double below.
                if (auto [q, ec] = std::from_chars(inicio, p_, v); ec == std::errc() && q == p_) {
                    out = v;
                    return true;
                }
            }
            // Out of the integer ranges: a double, as nlohmann gives it.
        }
        // Too small rounds to zero; too large has no double.
        auto d = lib::leer_decimal(std::string_view(inicio, static_cast<std::size_t>(p_ - inicio)));
        // The cursor is already past the number, so the offset reported is that of its end.
        if (!d) return fallo("número fuera de rango");
        out = *d;
        return true;
    }

    const char* ini_;
    const char* p_;
    const char* fin_;
    std::string error_;
    std::size_t donde_ = 0;
};

}  // namespace

lib::Resultado<json> leer_json(std::string_view texto) {
    Lector l(texto);
    json out;
    if (!l.documento(out)) return lib::falla(l.error());
    return out;
}

}  // namespace obs::protocolo
