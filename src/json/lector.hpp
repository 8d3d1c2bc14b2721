#pragma once
// Typed record readers over the strict parser.
//
// A record declares its name (for "expected struct X") and one reader function
// beside it, found by argument-dependent lookup:
//
//     struct Video {
//         static constexpr std::string_view nombre_json = "Video";
//         std::uint64_t anchoBase = 0;
//         ...
//     };
//     void leer_json(json::Objeto& o, Video& v) {
//         o.requerido("anchoBase", v.anchoBase);
//         ...
//     }
//
//     struct Instantanea {
//         static constexpr std::string_view nombre_json = "Instantanea";
//         std::uint32_t version = 0;
//         std::vector<ParametroPerfil> perfil;
//         std::optional<Completo> completo;
//         ...
//     };
//     void leer_json(json::Objeto& o, Instantanea& i) {
//         o.requerido("version", i.version);   // must be there, read by the member's type
//         o.opcional("perfil", i.perfil);      // may be absent: the member keeps its value
//         o.nulo_o("completo", i.completo);    // may be absent or null: std::nullopt
//     }
//
//     lib::Resultado<Instantanea> r = json::leer<Instantanea>(texto_del_archivo);
//     // r.error(): "missing field `cobertura` at line 12 column 0"
//
// Call the member readers in declared order: the first missing required key in
// that order is the one reported. Keys the reader never asks for are skipped
// whatever they hold; a key asked for that stands twice in the object is
// refused ("duplicate field `escenas`"). Of several errors in one text the one
// that stands first in the text is reported, so the messages are those of a
// reader that goes through the text once.
//
// Field types: bool ("a boolean"), std::string ("a string"), the integer types
// ("u8" … "u64", "i8" … "i64", range checked), double/float ("f64"/"f32", any
// number, integers taken as their value), std::vector<T> ("a sequence"),
// std::array<T, N> and std::pair<A, B> (an array of exactly that many
// elements: "a tuple of size N"), std::map<std::string, T> ("a map", a
// repeated key keeps its last value), std::optional<T> (null: std::nullopt),
// nlohmann::json (any value: keys in byte order, a repeated key keeps its last
// value, numbers kept unsigned/signed/float), enumerations written as texts
// (json/variantes.hpp), and records as above.
//
// Entry points: json::leer<T>(texto) for files (json::leer<T>(texto, true)
// checks everything but leaves nlohmann::json members empty), json::desde<T>(nlohmann::json)
// for values in memory, json::leer_valor<T>(Valor) for a tree already parsed
// (json::analizar); json::interpretar (analizador.hpp) for outside JSON that
// is not a record. Keep `using nlohmann::json;` out of namespace scope in
// files that use these: it would hide this namespace.
//
// Besides text (`json::leer<T>`), records can be read from an nlohmann::json
// already in memory (`json::desde<T>`, command arguments): the same messages,
// without a position.

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/analizador.hpp"
#include "json/mensajes.hpp"
#include "json/valor.hpp"
#include "json/variantes.hpp"
#include "lib/base/resultado.hpp"

namespace json {

// What the messages say was found: "null", "integer `5`", "map", …
std::string describir(const Valor& valor);

// The state of one read: the error that stands first in the text.
class Lectura {
public:
    void anotar(std::string mensaje, std::size_t indice);
    // Type error for `v` with the expectation text ("u64", "struct Video").
    void tipo(const Valor& v, std::string_view esperado);
    bool fallo() const { return error_.has_value(); }
    // Check only: every value is checked as the reader would, but JSON values
    // taken as they are (nlohmann::json members) are not built. For summaries
    // that must refuse what the reader refuses without paying for the rest.
    bool solo_revisar = false;
    std::size_t cuenta() const { return cuenta_; }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
    std::size_t cuenta_ = 0;
};

class Objeto;

// Leer<T>::esperado() names what T expects; Leer<T>::leer(valor, lectura, t)
// fills t or notes an error in the Lectura.
template <class T, class = void>
struct Leer {
    static_assert(sizeof(T) == 0,
                  "no JSON reader for this type: a record needs `static constexpr std::string_view nombre_json` "
                  "and `void leer_json(json::Objeto&, T&)` beside it");
};

// A record: its name, and either one field list `T::campos(v, t)` that its
// reader, its writer (json/campos.hpp) and any summary reader share, or a
// reader function `leer_json(o, t)` of its own.
template <class T>
concept ConCampos = requires(T& t, Objeto& o) {
    { T::nombre_json } -> std::convertible_to<std::string_view>;
    T::campos(o, t);
};

template <class T>
concept Estructura = ConCampos<T> || requires(T& t, Objeto& o) {
    { T::nombre_json } -> std::convertible_to<std::string_view>;
    leer_json(o, t);
};

// One JSON object being read as a record.
class Objeto {
public:
    Objeto(const Valor& v, Lectura& l) : v_(v), l_(l) {}

    // Required member, read by the type of `destino` (for a std::optional the
    // key must be there and null gives std::nullopt).
    template <class T>
    void requerido(std::string_view clave, T& destino) {
        if (const Valor* m = buscar(clave)) Leer<T>::leer(*m, l_, destino);
        else faltante(clave);
    }
    template <class T>
    T requerido(std::string_view clave) {
        T t{};
        requerido(clave, t);
        return t;
    }

    // Member that may be absent: then `destino` keeps what it holds. A null is
    // read by the type (so it is refused unless T is a std::optional).
    template <class T>
    void opcional(std::string_view clave, T& destino) {
        if (const Valor* m = buscar(clave)) Leer<T>::leer(*m, l_, destino);
    }
    // A list that may be absent (written only when not empty).
    template <class T>
    void si_hay(std::string_view clave, std::vector<T>& destino) {
        opcional(clave, destino);
    }
    template <class T>
    T opcional(std::string_view clave, std::type_identity_t<T> defecto) {
        opcional(clave, defecto);
        return defecto;
    }

    // Member that may be absent or null: std::nullopt.
    template <class T>
    void nulo_o(std::string_view clave, std::optional<T>& destino) {
        destino.reset();
        if (const Valor* m = buscar(clave)) Leer<std::optional<T>>::leer(*m, l_, destino);
    }
    template <class T>
    std::optional<T> nulo_o(std::string_view clave) {
        std::optional<T> t;
        nulo_o(clave, t);
        return t;
    }

    // The member's value, or nullptr when absent. A repeated key is refused.
    const Valor* buscar(std::string_view clave);
    bool tiene(std::string_view clave) const;

    // Refuses the object with a message of the caller's, placed at `donde`
    // (or at the object's closing brace).
    void fallar(std::string mensaje, const Valor* donde = nullptr);

    const Valor& valor() const { return v_; }
    Lectura& lectura() { return l_; }

private:
    void faltante(std::string_view clave);

    const Valor& v_;
    Lectura& l_;
};

// ---------------------------------------------------------------------------
// Readers by type.

std::size_t indice_de_error(const Valor& v);  // where a type error about v is placed

template <>
struct Leer<bool> {
    static std::string esperado() { return "a boolean"; }
    static void leer(const Valor& v, Lectura& l, bool& t) {
        if (v.tipo == Valor::Tipo::Booleano) t = v.booleano;
        else l.tipo(v, esperado());
    }
};

template <>
struct Leer<std::string> {
    static std::string esperado() { return "a string"; }
    static void leer(const Valor& v, Lectura& l, std::string& t) {
        if (v.tipo == Valor::Tipo::Texto) t = v.texto;
        else l.tipo(v, esperado());
    }
};

namespace detalle {
template <class T>
constexpr const char* nombre_entero() {
    if constexpr (std::is_signed_v<T>) {
        switch (sizeof(T)) { case 1: return "i8"; case 2: return "i16"; case 4: return "i32"; default: return "i64"; }
    } else {
        switch (sizeof(T)) { case 1: return "u8"; case 2: return "u16"; case 4: return "u32"; default: return "u64"; }
    }
}
}  // namespace detalle

template <class T>
struct Leer<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static std::string esperado() { return detalle::nombre_entero<T>(); }
    static void leer(const Valor& v, Lectura& l, T& t) {
        using L = std::numeric_limits<T>;
        if (v.tipo == Valor::Tipo::SinSigno) {
            if (v.sin_signo <= static_cast<std::uint64_t>(L::max())) { t = static_cast<T>(v.sin_signo); return; }
            l.anotar(error_valor("integer `" + std::to_string(v.sin_signo) + "`", esperado()), v.fin);
        } else if (v.tipo == Valor::Tipo::ConSigno) {
            if constexpr (std::is_signed_v<T>) {
                if (v.con_signo >= static_cast<std::int64_t>(L::min())) { t = static_cast<T>(v.con_signo); return; }
            }
            l.anotar(error_valor("integer `" + std::to_string(v.con_signo) + "`", esperado()), v.fin);
        } else {
            l.tipo(v, esperado());
        }
    }
};

template <class T>
struct Leer<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string esperado() { return sizeof(T) == 4 ? "f32" : "f64"; }
    static void leer(const Valor& v, Lectura& l, T& t) {
        switch (v.tipo) {
            case Valor::Tipo::Flotante: t = static_cast<T>(v.flotante); return;
            case Valor::Tipo::SinSigno: t = static_cast<T>(v.sin_signo); return;
            case Valor::Tipo::ConSigno: t = static_cast<T>(v.con_signo); return;
            default: l.tipo(v, esperado());
        }
    }
};

template <class T>
struct Leer<std::optional<T>> {
    static std::string esperado() { return "option"; }
    static void leer(const Valor& v, Lectura& l, std::optional<T>& t) {
        if (v.es_nulo()) { t.reset(); return; }
        T dentro{};
        const auto antes = l.cuenta();
        Leer<T>::leer(v, l, dentro);
        if (l.cuenta() == antes) t = std::move(dentro);
    }
};

template <class T>
struct Leer<std::vector<T>> {
    static std::string esperado() { return "a sequence"; }
    static void leer(const Valor& v, Lectura& l, std::vector<T>& t) {
        if (v.tipo != Valor::Tipo::Lista) { l.tipo(v, esperado()); return; }
        t.clear();
        t.reserve(v.elementos.size());
        const auto antes = l.cuenta();
        for (const auto& e : v.elementos) {
            t.emplace_back();
            Leer<T>::leer(e, l, t.back());
            if (l.cuenta() != antes) return;  // later elements stand later in the text
        }
    }
};

namespace detalle {
void longitud(const Valor& v, Lectura& l, std::size_t n);
}

template <class T, std::size_t N>
struct Leer<std::array<T, N>> {
    static std::string esperado() { return "a tuple of size " + std::to_string(N); }
    static void leer(const Valor& v, Lectura& l, std::array<T, N>& t) {
        if (v.tipo != Valor::Tipo::Lista) { l.tipo(v, esperado()); return; }
        const auto antes = l.cuenta();
        for (std::size_t k = 0; k < N && k < v.elementos.size(); ++k) {
            Leer<T>::leer(v.elementos[k], l, t[k]);
            if (l.cuenta() != antes) return;
        }
        if (v.elementos.size() != N) detalle::longitud(v, l, N);
    }
};

template <class A, class B>
struct Leer<std::pair<A, B>> {
    static std::string esperado() { return "a tuple of size 2"; }
    static void leer(const Valor& v, Lectura& l, std::pair<A, B>& t) {
        if (v.tipo != Valor::Tipo::Lista) { l.tipo(v, esperado()); return; }
        const auto antes = l.cuenta();
        if (v.elementos.size() > 0) Leer<A>::leer(v.elementos[0], l, t.first);
        if (l.cuenta() != antes) return;
        if (v.elementos.size() > 1) Leer<B>::leer(v.elementos[1], l, t.second);
        if (l.cuenta() != antes) return;
        if (v.elementos.size() != 2) detalle::longitud(v, l, 2);
    }
};

template <class T>
struct Leer<std::map<std::string, T>> {
    static std::string esperado() { return "a map"; }
    static void leer(const Valor& v, Lectura& l, std::map<std::string, T>& t) {
        if (v.tipo != Valor::Tipo::Objeto) { l.tipo(v, esperado()); return; }
        t.clear();
        const auto antes = l.cuenta();
        for (const auto& m : v.miembros) {
            T x{};
            Leer<T>::leer(m.valor, l, x);
            if (l.cuenta() != antes) return;
            t.insert_or_assign(m.clave, std::move(x));
        }
    }
};

template <>
struct Leer<nlohmann::json> {
    static std::string esperado() { return "any valid JSON value"; }
    static void leer(const Valor& v, Lectura& l, nlohmann::json& t) {
        if (!l.solo_revisar) t = a_nlohmann(v);
    }
};

template <Estructura T>
struct Leer<T> {
    static std::string esperado() { return "struct " + std::string(std::string_view(T::nombre_json)); }
    static void leer(const Valor& v, Lectura& l, T& t) {
        if (v.tipo != Valor::Tipo::Objeto) { l.tipo(v, esperado()); return; }
        Objeto o(v, l);
        if constexpr (ConCampos<T>) T::campos(o, t);
        else leer_json(o, t);
    }
};

template <Enumeracion E>
struct Leer<E> {
    static std::string esperado() { return "string or map"; }
    static void leer(const Valor& v, Lectura& l, E& t) {
        if (v.tipo != Valor::Tipo::Texto) { l.tipo(v, esperado()); return; }
        for (const auto& [valor, texto] : variantes_json(E{})) {
            if (texto == v.texto) { t = valor; return; }
        }
        l.anotar(variante_desconocida(v.texto, textos_de_variantes<E>()), v.fin);
    }
};

// ---------------------------------------------------------------------------
// Entry points.

// A value of type T from a positioned tree; the error as an Error.
template <class T>
lib::Resultado<T, Error> leer_valor(const Valor& v, bool solo_revisar = false) {
    Lectura l;
    l.solo_revisar = solo_revisar;
    T t{};
    Leer<T>::leer(v, l, t);
    if (l.fallo()) return lib::falla(l.error());
    return t;
}

// A whole text as one T (normally a record): after the value only whitespace.
// The error text ends with " at line L column C".
template <class T>
lib::Resultado<T> leer(std::string_view texto, bool solo_revisar = false) {
    auto a = analizar_con_resto(texto);
    if (!a) return lib::falla(con_posicion(texto, a.error()));
    auto r = leer_valor<T>(a->valor, solo_revisar);
    if (!r) return lib::falla(con_posicion(texto, r.error()));
    if (a->sobrante) return lib::falla(con_posicion(texto, *a->sobrante));
    return std::move(r).valor();
}

// A T from a JSON value already in memory (command arguments); no position.
template <class T>
lib::Resultado<T> desde(const nlohmann::json& valor) {
    auto v = desde_nlohmann(valor);
    if (!v) return lib::falla(v.error().mensaje);
    auto r = leer_valor<T>(*v);
    if (!r) return lib::falla(r.error().mensaje);
    return std::move(r).valor();
}

}  // namespace json
