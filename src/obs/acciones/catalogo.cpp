/*
 * Checks a proposed action against the FILAS table and yields either a validated action or a typed
 * error. validar_argumentos finds the row with buscar, refuses argument names the row does not
 * declare, then converts each value present to its declared type. The result points at the table
 * row instead of copying it. mostrar_error turns an error into the sentence the streamer reads,
 * and catalogo_en_json writes out the same table, using the nombre overloads for its enum values.
 */
#include "obs/acciones/catalogo.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "obs/chequeo.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"

namespace obs::acciones::catalogo {

// There is no default case, so a compiler that checks switches can point out a new enumerator left
// without a name. The empty return covers values outside the enum. The overloads below follow the
// same pattern.
std::string_view nombre(AgenteAccion a) {
    switch (a) {
        case AgenteAccion::cuadro: return "cuadro";
        case AgenteAccion::eco: return "eco";
        case AgenteAccion::turbo: return "turbo";
        case AgenteAccion::rastro: return "rastro";
        case AgenteAccion::base: return "base";
    }
    return "";
}

std::string_view nombre(EfectoAccion e) {
    switch (e) {
        case EfectoAccion::lee: return "lee";
        case EfectoAccion::modifica: return "modifica";
        case EfectoAccion::controla: return "controla";
    }
    return "";
}

std::string_view nombre(ConfirmacionAccion c) {
    switch (c) {
        case ConfirmacionAccion::ninguna: return "ninguna";
        case ConfirmacionAccion::clic: return "clic";
        case ConfirmacionAccion::palabra: return "palabra";
    }
    return "";
}

std::string_view nombre(TipoArgumento t) {
    switch (t) {
        case TipoArgumento::texto: return "texto";
        case TipoArgumento::numero: return "numero";
        case TipoArgumento::booleano: return "booleano";
    }
    return "";
}

// The id must match exactly, case included. The pointer leads into the table itself and is null
// for an unknown id.
const AccionCatalogo* buscar(std::string_view id) {
    for (const auto& fila : FILAS)
        if (fila.id.size() == id.size() && fila.id == id) return &fila;
    return nullptr;
}

std::optional<std::string_view> titulo_ingles(std::string_view id) {
    for (const auto& t : TITULOS_INGLES)
        if (t.id == id) return t.titulo;
    return std::nullopt;
}

namespace {

constexpr std::string_view ESPACIOS = " \t\n\r\f\v";

std::string_view recortar(std::string_view s) {
    const auto a = s.find_first_not_of(ESPACIOS);
    if (a == std::string_view::npos) return {};
    const auto b = s.find_last_not_of(ESPACIOS);
    return s.substr(a, b - a + 1);
}

// Optional sign, digits, optional fraction, optional exponent; nothing else
// (no "inf", no "nan", no hexadecimal, no decimal comma), read with a point
// whatever the locale.
std::optional<double> decimal(std::string_view s) {
    // One cursor shared with `digitos`, which advances it past a run of digits and returns how
    // many there were. The text is valid only if the cursor ends up at its end.
    std::size_t i = 0;
    auto digitos = [&] {
        std::size_t n = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++n;
        return n;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t enteros = digitos();
    std::size_t fraccion = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fraccion = digitos();
    }
    // Digits on one side of the point are enough: «5.» and «.5» pass, while «.», «-» and the empty
    // text do not.
    if (enteros + fraccion == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        // An exponent mark needs digits after it, so «1e» and «1e+» are refused.
        if (digitos() == 0) return std::nullopt;
    }
    // Whatever the grammar did not consume makes the text invalid: «3,5» stops at the comma, with
    // the cursor at 1 of 3.
    if (i != s.size()) return std::nullopt;
    // The plus carries no value, so «+6» and «6» reach leer_decimal as the same text.
    if (s.starts_with('+')) s.remove_prefix(1);
    return lib::leer_decimal(s);
}

// What a refusal echoes of a value: its first characters only. A figure of
// hundreds of digits, or a text of pages, says no more than its start does.
constexpr std::size_t LARGO_ECO = 24;  // characters

// The cut counts characters, so no accented letter is split. The sizes compared next are in bytes,
// and they differ only when something was cut, so a text of exactly 24 characters gets no
// ellipsis.
std::string breve(const std::string& t) {
    const std::string_view inicio = lib::utf8::primeros(t, LARGO_ECO);
    return inicio.size() < t.size() ? std::string(inicio) + "…" : t;
}

// A string is taken as it is, because dump() would add quotes and escapes; other values are shown
// as JSON.
std::string como_texto(const nlohmann::json& v) { return breve(v.is_string() ? v.get<std::string>() : v.dump()); }

// A number that opens a refusal: as it is when it is short, else how big or
// small it is (the digits of 1e300 written out say nothing to anyone).
std::string numero_breve(double x) {
    const std::string t = obs::chequeo::numero(x);
    if (t.size() <= LARGO_ECO) return t;
    // A long text for a value under 1 is long because of its decimals, so counting whole digits
    // would say nothing about it.
    if (std::abs(x) < 1) return x < 0 ? "Un número negativo casi 0" : "Un número casi 0";
    // Counts the digits before the point, or all of them when there is none: find then gives npos
    // and min falls back to the length. The minus sign is not a digit and is not counted. 1e300
    // written out gives 301.
    const auto cifras = static_cast<std::size_t>(std::count_if(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(std::min(t.find('.'), t.size())),
                                                               [](char c) { return c >= '0' && c <= '9'; }));
    return std::string(x < 0 ? "Un número negativo de " : "Un número de ") + std::to_string(cifras) + " cifras";
}

}  // namespace

std::variant<AccionValidada, ErrorCatalogo> validar_argumentos(Propuesta propuesta) {
    // No action was chosen, so the proposal's own text travels in the error and mostrar_error
    // returns it unchanged.
    if (!propuesta.accion) return ErrorCatalogo{error::SinAccion{propuesta.texto}};
    const AccionCatalogo* fila = buscar(*propuesta.accion);
    if (!fila) return ErrorCatalogo{error::AccionDesconocida{*propuesta.accion}};
    const std::string id(fila->id);

    // std::map keeps the names in byte order.
    for (const auto& [clave, valor] : propuesta.argumentos) {
        // One undeclared name refuses the whole proposal, even if its value is null. With several,
        // the first in byte order is the one reported.
        bool conocido = false;
        for (const auto& a : fila->argumentos) conocido = conocido || a.nombre == clave;
        if (!conocido) return ErrorCatalogo{error::ArgumentoDesconocido{id, clave}};
    }

    // Text and remainder can be moved out now because no later step reads them. `argumentos` stays
    // in place: the loop below still searches it.
    AccionValidada ok;
    ok.texto = std::move(propuesta.texto);
    ok.accion = fila;
    ok.resto = std::move(propuesta.resto);
    for (const auto& a : fila->argumentos) {
        const std::string nombre_arg(a.nombre);
        auto it = propuesta.argumentos.find(nombre_arg);
        // An explicit null counts as absent. A required argument may still be missing when the one
        // named by its `salvo` is present and not null; that one's value is checked on its own
        // turn. What is absent is left out of the result, so readers must not expect every
        // declared name there.
        if (it == propuesta.argumentos.end() || it->second.is_null()) {
            const auto sustituto = a.salvo.empty() ? propuesta.argumentos.end()
                                                   : propuesta.argumentos.find(std::string(a.salvo));
            const bool sustituido = sustituto != propuesta.argumentos.end() && !sustituto->second.is_null();
            if (a.requerido && !sustituido)
                return ErrorCatalogo{error::FaltaArgumento{id, nombre_arg, std::string(a.descripcion)}};
            continue;
        }
        const nlohmann::json& v = it->second;
        auto no_vale = [&] { return ErrorCatalogo{error::ValorNoValido{id, nombre_arg, como_texto(v)}}; };
        switch (a.tipo) {
            case TipoArgumento::texto:
                if (!v.is_string()) return no_vale();
                ok.argumentos[nombre_arg] = v;
                break;
            case TipoArgumento::numero: {
                // Numbers also arrive as text: « 12.5 » is trimmed and accepted, «12,5» is not.
                std::optional<double> x;
                if (v.is_number()) x = v.get<double>();
                else if (v.is_string()) x = decimal(recortar(v.get_ref<const std::string&>()));
                // Non-finite values must stop here, since NaN would pass both range comparisons
                // below.
                if (!x || !std::isfinite(*x)) return no_vale();
                // Both ends of the range are allowed, and an argument without a range takes any
                // finite number.
                if (a.rango && (*x < a.rango->minimo || *x > a.rango->maximo))
                    return ErrorCatalogo{error::FueraDeRango{*x, a.rango->minimo, a.rango->maximo, id, nombre_arg}};
                // Stored as a double whether it came as an integer, a decimal or text, so readers
                // find one type.
                ok.argumentos[nombre_arg] = nlohmann::json(*x);
                break;
            }
            case TipoArgumento::booleano: {
                if (v.is_boolean()) {
                    ok.argumentos[nombre_arg] = v;
                    break;
                }
                if (!v.is_string()) return no_vale();
                // Besides a real boolean, just the words «true» and «false» in lower case pass,
                // with blanks around them tolerated. «True», «1» and the number 1 are refused.
                const auto t = recortar(v.get_ref<const std::string&>());
                if (t == "true") ok.argumentos[nombre_arg] = true;
                else if (t == "false") ok.argumentos[nombre_arg] = false;
                else return no_vale();
                break;
            }
        }
    }
    return ok;
}

namespace {

// The streamer's word for an argument in a refusal: the card shows labels,
// never the names the model fills in («db», «kbps», «x»).
std::string palabra_de(std::string_view nombre) {
    // Give a new argument an entry here, or its refusals will say «ese dato». Masculine entries
    // must begin with «el » in lower case, because de() looks for exactly that to form «del».
    static constexpr std::pair<std::string_view, std::string_view> PALABRAS[] = {
        {"ancho", "el ancho"}, {"alto", "el alto"}, {"fps", "la cantidad de fotogramas por segundo"},
        {"kbps", "el bitrate"}, {"db", "el volumen"}, {"paso", "el cambio de volumen"},
        {"x", "la posición horizontal"}, {"y", "la posición vertical"}, {"minutos", "la cuenta atrás"},
        {"escena", "la escena"}, {"fuente", "la fuente"}, {"posicion", "el sitio"},
        {"visible", "la visibilidad"}, {"silenciar", "el silencio"}, {"encender", "el encendido"},
        {"formato", "el formato"}, {"canal", "el canal"}, {"tema", "el tema"}, {"tipo", "el tipo"},
        {"nombre", "el nombre"}, {"titulo", "el título"}, {"subtitulo", "el subtítulo"}, {"idioma", "el idioma"}};
    for (const auto& [n, p] : PALABRAS)
        if (n == nombre) return std::string(p);
    return "ese dato";
}

// «de» before a word: «del ancho», «de la escena».
std::string de(const std::string& palabra) {
    // Drops the three bytes of «el » before adding «del ». Other words just get «de » in front, as
    // in «de ese dato».
    return palabra.rfind("el ", 0) == 0 ? "del " + palabra.substr(3) : "de " + palabra;
}

}  // namespace

std::string mostrar_error(const ErrorCatalogo& e) {
    // One overload for each kind of error and no catch-all, so a new kind in the variant does not
    // compile until it has its sentence.
    struct Texto {
        std::string operator()(const error::SinAccion& x) const { return x.texto; }
        std::string operator()(const error::AccionDesconocida&) const {
            return "Eso no está en lo que sé hacer. Dime qué está roto y elijo de lo que tengo probado.";
        }
        std::string operator()(const error::FaltaArgumento& x) const {
            return "Me falta un dato para hacerlo: " + x.descripcion + ".";
        }
        std::string operator()(const error::ValorNoValido& x) const {
            return "El valor " + de(palabra_de(x.nombre)) + " no me sirve («" + x.valor + "»). Dímelo de otra forma y lo hago.";
        }
        std::string operator()(const error::FueraDeRango& x) const {
            // The value opens the sentence, which is why numero_breve's phrases start with a
            // capital. The limits come from the table and are written in full.
            return numero_breve(x.valor) + " está fuera de lo que admite " + palabra_de(x.nombre) + ": tiene que estar entre " +
                   obs::chequeo::numero(x.minimo) + " y " + obs::chequeo::numero(x.maximo) + ".";
        }
        std::string operator()(const error::ArgumentoDesconocido& x) const {
            return "No sé qué hacer con «" + x.nombre + "», así que prefiero no tocar nada. Vuelve a pedírmelo más simple.";
        }
    };
    return std::visit(Texto{}, e);
}

nlohmann::ordered_json catalogo_en_json() {
    // The ordered type keeps keys in the order they are added, so the output follows the
    // assignments below instead of the alphabet.
    nlohmann::ordered_json filas = nlohmann::ordered_json::array();
    for (const auto& f : FILAS) {
        nlohmann::ordered_json ejemplos = nlohmann::ordered_json::array();
        for (auto e : f.ejemplos) ejemplos.push_back(std::string(e));
        nlohmann::ordered_json argumentos = nlohmann::ordered_json::array();
        for (const auto& a : f.argumentos) {
            nlohmann::ordered_json o;
            o["nombre"] = std::string(a.nombre);
            o["tipo"] = std::string(nombre(a.tipo));
            o["requerido"] = a.requerido;
            o["descripcion"] = std::string(a.descripcion);
            // `rango` is written for every argument, as null when it has no limits, whereas
            // `salvo` appears just when it is set. Readers must allow for both.
            o["rango"] = a.rango ? nlohmann::ordered_json::array({a.rango->minimo, a.rango->maximo})
                                 : nlohmann::ordered_json(nullptr);
            if (!a.salvo.empty()) o["salvo"] = std::string(a.salvo);
            argumentos.push_back(std::move(o));
        }
        nlohmann::ordered_json o;
        o["id"] = std::string(f.id);
        o["agente"] = std::string(nombre(f.agente));
        o["titulo"] = std::string(f.titulo);
        o["descripcion"] = std::string(f.descripcion);
        o["ejemplos"] = std::move(ejemplos);
        o["argumentos"] = std::move(argumentos);
        o["efecto"] = std::string(nombre(f.efecto));
        o["confirmacion"] = std::string(nombre(f.confirmacion));
        o["reversible"] = f.reversible;
        o["comando"] = std::string(f.comando);
        o["exigeJuegoCerrado"] = f.exigeJuegoCerrado;
        filas.push_back(std::move(o));
    }
    return filas;
}

}  // namespace obs::acciones::catalogo
