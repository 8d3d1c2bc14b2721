/*
 * Parses JSON by recursive descent into a tree of Valor nodes that remember their byte ranges, and
 * converts such trees to and from nlohmann::json. One cursor moves through the text: valor chooses
 * by the first byte, and lista and objeto call it again for what they hold. The first error
 * unwinds as a Corte up to analizar_con_resto, which returns it as a failed result. Errors carry a
 * byte count, which con_posicion turns into line and column, so it needs the same text that was
 * parsed.
 */
#include "json/analizador.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"

namespace json {

Posicion posicion_de(std::string_view texto, std::size_t indice) {
    const std::size_t i = std::min(indice, texto.size());
    const auto antes = texto.substr(0, i);
    const auto salto = antes.rfind('\n');
    const std::size_t inicio_linea = salto == std::string_view::npos ? 0 : salto + 1;
    const auto lineas = static_cast<std::size_t>(std::count(antes.begin(), antes.begin() + inicio_linea, '\n'));
    return {lineas + 1, i - inicio_linea};
}

// Errors without a place, such as running out of memory, keep their bare message.
std::string con_posicion(std::string_view texto, const Error& error) {
    if (error.indice == kSinPosicion) return error.mensaje;
    const auto p = posicion_de(texto, error.indice);
    return error.mensaje + " at line " + std::to_string(p.linea) + " column " + std::to_string(p.columna);
}

namespace {

constexpr const char* kEofValor = "EOF while parsing a value";
constexpr const char* kEofObjeto = "EOF while parsing an object";
constexpr const char* kEofLista = "EOF while parsing a list";
constexpr const char* kEofTexto = "EOF while parsing a string";
constexpr const char* kEsperabaValor = "expected value";
constexpr const char* kEsperabaIdent = "expected ident";
constexpr const char* kNumeroInvalido = "invalid number";
constexpr const char* kEscapeInvalido = "invalid escape";
constexpr const char* kPuntoInvalido = "invalid unicode code point";
constexpr const char* kSustitutoSolo = "lone leading surrogate in hex escape";
constexpr const char* kFinDeEscape = "unexpected end of hex escape";
constexpr const char* kControl = "control character (\\u0000-\\u001F) found while parsing a string";

// Thrown only inside this file, caught at the entry points: the parser stops at
// the first error, and unwinding is the simplest way back out of the nesting.
struct Corte {
    Error error;
};

class Analizador {
public:
    explicit Analizador(std::string_view t) : t_(t) {}

    // Text after the value is recorded, not thrown, so the parsed value survives: "1 x" yields 1
    // and a sobrante with index 3.
    Analisis todo() {
        Analisis a;
        espacios();
        valor(a.valor, 0);
        espacios();
        if (i_ < t_.size()) a.sobrante = Error{"trailing characters", mirado()};
        return a;
    }

private:
    // The error refers to the byte at i_, which was looked at but not taken.
    [[noreturn]] void fallo_mirado(const char* m) { throw Corte{{m, mirado()}}; }
    // The error refers to everything taken so far.
    [[noreturn]] void fallo_tomado(const char* m) { throw Corte{{m, i_}}; }
    // Clamped because at the end of the text there is no byte to look at; the error then points at
    // the last one.
    std::size_t mirado() const { return std::min(t_.size(), i_ + 1); }

    bool fin() const { return i_ >= t_.size(); }
    // Callers check fin() first. The unsigned type matters: as a signed char, a byte from 0x80 up
    // would be negative and pass for a control character in texto.
    unsigned char actual() const { return static_cast<unsigned char>(t_[i_]); }

    void espacios() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
            ++i_;
        }
    }

    // Expects leading whitespace to be skipped already. nivel is the number of containers around
    // the value, 0 at the top. inicio and fin delimit a half-open byte range: in "[12]" the number
    // has inicio 1 and fin 3.
    void valor(Valor& v, int nivel) {
        if (fin()) fallo_mirado(kEofValor);
        v.inicio = i_;
        switch (actual()) {
            case 'n': palabra("null"); v.tipo = Valor::Tipo::Nulo; break;
            case 't': palabra("true"); v.tipo = Valor::Tipo::Booleano; v.booleano = true; break;
            case 'f': palabra("false"); v.tipo = Valor::Tipo::Booleano; v.booleano = false; break;
            case '"': ++i_; v.tipo = Valor::Tipo::Texto; texto(v.texto); break;
            case '[': lista(v, nivel + 1); break;
            case '{': objeto(v, nivel + 1); break;
            default:
                if (actual() == '-' || (actual() >= '0' && actual() <= '9')) numero(v);
                else fallo_mirado(kEsperabaValor);
        }
        v.fin = i_;
    }

    // The switch in valor has already matched the first letter. What follows the word is left to
    // the caller, so "nullx" fails later as trailing characters.
    void palabra(std::string_view p) {
        ++i_;
        for (std::size_t k = 1; k < p.size(); ++k) {
            if (fin()) fallo_tomado(kEofValor);
            const char c = t_[i_++];
            if (c != p[k]) fallo_tomado(kEsperabaIdent);
        }
    }

    static bool digito(unsigned char c) { return c >= '0' && c <= '9'; }

    // Checks the grammar by hand first, then converts. Whether an error is raised as looked at or
    // as taken decides its column, so moving an ++i_ across a check shifts the reported place.
    void numero(Valor& v) {
        const std::size_t inicio = i_;
        const bool negativo = actual() == '-';
        if (negativo) ++i_;
        if (fin()) fallo_tomado(kEofValor);
        const unsigned char primero = actual();
        ++i_;
        // A leading zero must stand alone: "0" and "0.5" pass, while "01" fails at the 1.
        if (primero == '0') {
            if (!fin() && digito(actual())) fallo_mirado(kNumeroInvalido);
        } else if (digito(primero)) {
            while (!fin() && digito(actual())) ++i_;
        } else {
            fallo_tomado(kNumeroInvalido);
        }
        const std::size_t fin_entero = i_;
        bool entero = true;
        if (!fin() && actual() == '.') {
            entero = false;
            ++i_;
            if (fin()) fallo_mirado(kEofValor);
            if (!digito(actual())) fallo_mirado(kNumeroInvalido);
            while (!fin() && digito(actual())) ++i_;
        }
        if (!fin() && (actual() == 'e' || actual() == 'E')) {
            entero = false;
            ++i_;
            if (!fin() && (actual() == '+' || actual() == '-')) ++i_;
            if (fin()) fallo_tomado(kEofValor);
            const unsigned char c = actual();
            ++i_;
            if (!digito(c)) fallo_tomado(kNumeroInvalido);
            while (!fin() && digito(actual())) ++i_;
        }
        const std::string_view s = t_.substr(inicio, i_ - inicio);
        if (entero) {
            // The sign is cut off because from_chars accepts no minus for an unsigned type.
            const auto digitos = t_.substr(inicio + (negativo ? 1 : 0), fin_entero - inicio - (negativo ? 1 : 0));
            std::uint64_t u = 0;
            auto r = std::from_chars(digitos.data(), digitos.data() + digitos.size(), u);
            // An integer of 2^64 or more fails this test and falls through to the double below.
            if (r.ec == std::errc() && r.ptr == digitos.data() + digitos.size()) {
                // "-0" is stored as unsigned 0, so ConSigno holds only negative values.
                if (!negativo || u == 0) {
                    v.tipo = Valor::Tipo::SinSigno;
                    v.sin_signo = u;
                    return;
                }
                if (u <= std::uint64_t{1} << 63) {
                    v.tipo = Valor::Tipo::ConSigno;
                    // 2^63 does not fit in int64_t, so it cannot be cast and then negated; the
                    // minimum is set directly. One further down, -9223372036854775809, becomes a
                    // double.
                    v.con_signo = u == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                                 : -static_cast<std::int64_t>(u);
                    return;
                }
            }
        }
        v.tipo = Valor::Tipo::Flotante;
        v.flotante = a_doble(s);
    }

    // The double nearest to the decimal text (correctly rounded, no locale);
    // too small is zero, too large an error.
    double a_doble(std::string_view s) {
        // The text already passed the grammar, so an empty result is reported as a number out of
        // range.
        if (auto x = lib::leer_decimal(s)) return *x;
        fallo_tomado("number out of range");
    }

    // Copies plain runs in one piece and decodes the escapes between them. It appends to out
    // without clearing it, so out must arrive empty.
    void texto(std::string& out) {
        // i_ is just after the opening quote.
        bool ascii = true;
        for (;;) {
            const std::size_t inicio = i_;
            while (i_ < t_.size()) {
                const unsigned char c = actual();
                if (c == '"' || c == '\\' || c < 0x20) break;
                if (c >= 0x80) ascii = false;
                ++i_;
            }
            out.append(t_.data() + inicio, i_ - inicio);
            if (fin()) fallo_tomado(kEofTexto);
            const unsigned char c = actual();
            ++i_;
            if (c == '"') break;
            // The run stops at a quote, a backslash or a byte below 0x20, so what is neither of
            // the first two is a control character.
            if (c != '\\') fallo_tomado(kControl);
            escape(out);
        }
        // UTF-8 is checked once, over the finished string, and only if a raw byte from 0x80 up was
        // seen. The error therefore points at the closing quote, not at the bad byte.
        if (!ascii && !lib::utf8::valido(out)) fallo_tomado(kPuntoInvalido);
    }

    // The backslash is already taken. Faulty bytes are taken before the error is raised, so that
    // its index includes them.
    void escape(std::string& out) {
        if (fin()) fallo_tomado(kEofTexto);
        const char c = t_[i_++];
        switch (c) {
            case '"': out += '"'; return;
            case '\\': out += '\\'; return;
            case '/': out += '/'; return;
            case 'b': out += '\b'; return;
            case 'f': out += '\f'; return;
            case 'n': out += '\n'; return;
            case 'r': out += '\r'; return;
            case 't': out += '\t'; return;
            case 'u': break;
            default: fallo_tomado(kEscapeInvalido);
        }
        const unsigned n1 = hex4();
        char32_t punto = n1;
        // The second half of a surrogate pair cannot come first.
        if (n1 >= 0xDC00 && n1 <= 0xDFFF) fallo_tomado(kSustitutoSolo);
        if (n1 >= 0xD800 && n1 <= 0xDBFF) {
            if (fin()) fallo_tomado(kEofTexto);
            if (t_[i_] != '\\') { ++i_; fallo_tomado(kFinDeEscape); }
            ++i_;
            if (fin()) fallo_tomado(kEofTexto);
            if (t_[i_] != 'u') { ++i_; fallo_tomado(kFinDeEscape); }
            ++i_;
            const unsigned n2 = hex4();
            if (n2 < 0xDC00 || n2 > 0xDFFF) fallo_tomado(kSustitutoSolo);
            punto = 0x10000 + ((n1 - 0xD800) << 10) + (n2 - 0xDC00);
        }
        lib::utf8::anexar(out, punto);
    }

    // Reads exactly four digits: "00e9" gives 14 * 16 + 9 = 233. A wrong digit is reported after
    // all four, whichever one it is.
    unsigned hex4() {
        // i_ never exceeds the size here, so the subtraction cannot wrap. With fewer than four
        // bytes left the error is end of text, even if one of them is no digit.
        if (t_.size() - i_ < 4) {
            i_ = t_.size();
            fallo_tomado(kEofTexto);
        }
        unsigned n = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = t_[i_ + k];
            unsigned d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else { i_ += 4; fallo_tomado(kEscapeInvalido); }
            n = n * 16 + d;
        }
        i_ += 4;
        return n;
    }

    // Runs before the bracket is taken, so the error points at it. Level 127 passes and 128 fails,
    // which bounds the recursion.
    void entrar(int nivel) {
        if (nivel > kProfundidadMaxima) fallo_mirado(kMensajeProfundidad);
    }

    void lista(Valor& v, int nivel) {
        entrar(nivel);
        v.tipo = Valor::Tipo::Lista;
        ++i_;
        bool primero = true;
        for (;;) {
            espacios();
            if (fin()) fallo_mirado(kEofLista);
            // Accepts the end of an empty list or the one after an element. A bracket after a
            // comma is caught separately below: "[1,]" fails at index 4.
            if (actual() == ']') { ++i_; return; }
            if (!primero) {
                if (actual() != ',') fallo_mirado("expected `,` or `]`");
                ++i_;
                espacios();
                if (fin()) fallo_mirado(kEofValor);
                if (actual() == ']') fallo_mirado("trailing comma");
            }
            primero = false;
            v.elementos.emplace_back();
            // The element is filled in place. The reference stays valid because the nested call
            // grows only that element's own vectors, not this one.
            valor(v.elementos.back(), nivel);
        }
    }

    // Follows the same steps as lista, with a key before each value. Repeated keys all stay in
    // miembros, in the order of the text; convertir settles which one counts.
    void objeto(Valor& v, int nivel) {
        entrar(nivel);
        v.tipo = Valor::Tipo::Objeto;
        ++i_;
        bool primero = true;
        for (;;) {
            espacios();
            if (fin()) fallo_mirado(kEofObjeto);
            if (actual() == '}') { ++i_; return; }
            if (!primero) {
                if (actual() != ',') fallo_mirado("expected `,` or `}`");
                ++i_;
                espacios();
                if (fin()) fallo_mirado(kEofValor);
                if (actual() == '}') fallo_mirado("trailing comma");
            }
            primero = false;
            if (actual() != '"') fallo_mirado("key must be a string");
            ++i_;
            v.miembros.emplace_back();
            auto& m = v.miembros.back();
            texto(m.clave);
            // One past the key's closing quote, before any whitespace or colon.
            m.fin_clave = i_;
            espacios();
            if (fin()) fallo_mirado(kEofObjeto);
            if (actual() != ':') fallo_mirado("expected `:`");
            ++i_;
            espacios();
            valor(m.valor, nivel);
        }
    }

    // A view, not a copy: the text must outlive the parser. The strings in the tree are copies of
    // their own.
    std::string_view t_;
    std::size_t i_ = 0;
};

template <class J>
J convertir(const Valor& v) {
    switch (v.tipo) {
        case Valor::Tipo::Nulo: return J(nullptr);
        case Valor::Tipo::Booleano: return J(v.booleano);
        case Valor::Tipo::SinSigno: return J(v.sin_signo);
        case Valor::Tipo::ConSigno: return J(v.con_signo);
        case Valor::Tipo::Flotante: return J(v.flotante);
        case Valor::Tipo::Texto: return J(v.texto);
        case Valor::Tipo::Lista: {
            // Starting from an explicit array keeps an empty list as []; a default-constructed J
            // would be null. The object case below does the same.
            J out = J::array();
            for (const auto& e : v.elementos) out.push_back(convertir<J>(e));
            return out;
        }
        case Valor::Tipo::Objeto: {
            J out = J::object();
            for (const auto& m : v.miembros) out[m.clave] = convertir<J>(m.valor);  // last one wins
            return out;
        }
    }
    return J(nullptr);
}

// The reverse of convertir. nivel is the level a container would have here, starting at 1, and is
// checked before going down into it. On false, v is left half filled and the caller drops it.
bool desde(const nlohmann::json& j, Valor& v, int nivel) {
    using nlohmann::json;
    switch (j.type()) {
        case json::value_t::null:
        case json::value_t::discarded: v.tipo = Valor::Tipo::Nulo; return true;
        case json::value_t::boolean: v.tipo = Valor::Tipo::Booleano; v.booleano = j.get<bool>(); return true;
        case json::value_t::number_unsigned: v.tipo = Valor::Tipo::SinSigno; v.sin_signo = j.get<std::uint64_t>(); return true;
        case json::value_t::number_integer: {
            const auto i = j.get<std::int64_t>();
            // nlohmann::json can hold a non-negative number as signed, for instance one built from
            // an int. Storing it as unsigned gives 5 the same type that parsing "5" would.
            if (i >= 0) { v.tipo = Valor::Tipo::SinSigno; v.sin_signo = static_cast<std::uint64_t>(i); }
            else { v.tipo = Valor::Tipo::ConSigno; v.con_signo = i; }
            return true;
        }
        case json::value_t::number_float: v.tipo = Valor::Tipo::Flotante; v.flotante = j.get<double>(); return true;
        case json::value_t::string: v.tipo = Valor::Tipo::Texto; v.texto = j.get_ref<const std::string&>(); return true;
        // JSON text has no binary type, so the bytes become a list of numbers from 0 to 255.
        case json::value_t::binary: v.tipo = Valor::Tipo::Lista;
            for (auto b : j.get_binary()) {
                Valor e;
                e.tipo = Valor::Tipo::SinSigno;
                e.sin_signo = b;
                v.elementos.push_back(std::move(e));
            }
            return true;
        case json::value_t::array:
            if (nivel > kProfundidadMaxima) return false;
            v.tipo = Valor::Tipo::Lista;
            v.elementos.resize(j.size());
            for (std::size_t k = 0; k < j.size(); ++k)
                if (!desde(j[k], v.elementos[k], nivel + 1)) return false;
            return true;
        case json::value_t::object:
            if (nivel > kProfundidadMaxima) return false;
            v.tipo = Valor::Tipo::Objeto;
            v.miembros.reserve(j.size());
            for (auto it = j.begin(); it != j.end(); ++it) {
                v.miembros.emplace_back();
                v.miembros.back().clave = it.key();
                if (!desde(it.value(), v.miembros.back().valor, nivel + 1)) return false;
            }
            return true;
    }
    return true;
}

}  // namespace

// Both catches belong here, as the other parsing functions go through this one: a Corte becomes
// its own error, and failed allocation becomes one without a position.
lib::Resultado<Analisis, Error> analizar_con_resto(std::string_view texto) {
    try {
        return Analizador(texto).todo();
    } catch (const Corte& c) {
        return lib::falla(c.error);
    } catch (const std::bad_alloc&) {
        return lib::falla(Error{"out of memory", kSinPosicion});
    }
}

// An error inside the value wins over trailing text, because the latter is looked at only after a
// successful parse.
lib::Resultado<Valor, Error> analizar(std::string_view texto) {
    auto r = analizar_con_resto(texto);
    if (!r) return lib::falla(std::move(r).error());
    if (r->sobrante) return lib::falla(*r->sobrante);
    // valor is a member of r, so without the move the whole tree would be copied.
    return std::move(r->valor);
}

lib::Resultado<nlohmann::json> interpretar(std::string_view texto) {
    auto r = analizar(texto);
    if (!r) return lib::falla(con_posicion(texto, r.error()));
    return a_nlohmann(*r);
}

nlohmann::json a_nlohmann(const Valor& valor) { return convertir<nlohmann::json>(valor); }

// Starts at level 1, so the same 127 nested containers are accepted as in parsed text.
lib::Resultado<Valor, Error> desde_nlohmann(const nlohmann::json& valor) {
    Valor v;
    if (!desde(valor, v, 1)) return lib::falla(Error{kMensajeProfundidad, kSinPosicion});
    return v;
}

}  // namespace json
