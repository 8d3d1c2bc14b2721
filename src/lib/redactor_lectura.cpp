#include "lib/redactor_lectura.hpp"
#include "lib/redactor_vistazo.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_set>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace lib::redaccion {

namespace u = lib::unicode;
namespace u8 = lib::utf8;
using namespace rol;

// What hides a value, as the pieces of a decoded text hold it.
const std::u32string& marca_decodificada() {
    static const std::u32string marca = u8::decodificar(OCULTO);
    return marca;
}

// What is already hidden, with signs around it and nothing else («[oculto]"»,
// «¿[oculto]?», «[oculto][oculto]»): taken for a value, it stays as it is,
// so that a text read again is never changed by what hid it.
bool solo_marcas(std::u32string_view nucleo) {
    const std::u32string& marca = marca_decodificada();
    bool alguna = false;
    for (std::size_t i = 0; i < nucleo.size();) {
        if (nucleo.substr(i).starts_with(marca)) {
            alguna = true;
            i += marca.size();
        } else if (u::es_letra_o_digito(nucleo[i])) {
            return false;
        } else {
            ++i;
        }
    }
    return alguna;
}

bool abre_frase(char32_t c) { return c == U'\u00BF' || c == U'\u00A1'; }

bool marca_tras_signos(std::string_view p) {
    while (!p.empty() && abre_una_marca(p.front())) p.remove_prefix(1);
    return p.starts_with(OCULTO);
}

// A piece that goes whole by itself, and reads «[oculto]» then: a name
// joined to its value («token=x»), a key by its shape.
bool oculta_por_si(const Lectura& l) { return l.a.secreto && !(l.a.dura && palabra_clave_sola(l.plano)); }

// A value hidden: "[oculto]". When the value is a plain word followed by the
// end of a sentence ("es hunter3x."), that punctuation stays, so the sentence
// still reads; a value made of other signs goes whole, its last ones too, but
// for a comma or a semicolon that ends its clause ("#AA, valida"): read
// again, the clause ends where it did.
void anexar_valor_oculto(std::string& salida, std::u32string_view nucleo, char32_t cierre) {
    // «¿» and «¡» open a sentence of their own, before what they hid too:
    // read again, the new clause starts where it did.
    if (nucleo.size() > 1 && abre_frase(nucleo.front())) {
        if (cierre == 0) cierre = cierre_de_signo(nucleo.front());
        u8::anexar(salida, nucleo.front());
        nucleo.remove_prefix(1);
    }
    if (solo_marcas(nucleo)) {
        salida += u8::codificar(nucleo);
        return;
    }
    // A quoted value keeps its quotes, and what closes after the closing
    // one («"key": "[oculto]"}», «es: «[oculto] [oculto]»»): they bound the
    // value, they are no part of it.
    // A quote opened before it that closes here («"”» in «“o "”») is the
    // one it ends: its closing quote stays, as it does joined to the mark.
    bool de_antes = false;
    if (nucleo.size() > 1 && cierre_de(nucleo.front()) != 0) {
        de_antes = cierre != 0 && nucleo.find(cierre, 1) != std::u32string_view::npos;
        if (!de_antes) cierre = cierre_de(nucleo.front());
        u8::anexar(salida, nucleo.front());
        nucleo.remove_prefix(1);
    }
    if (cierre != 0) {
        const std::size_t p = nucleo.rfind(cierre);
        const std::u32string_view tras = p == std::u32string_view::npos ? std::u32string_view() : nucleo.substr(p + 1);
        if (p != std::u32string_view::npos && (p > 0 || de_antes) &&
            tras.find_first_not_of(SIGNOS_TRAS_UNA_CITA) == std::u32string_view::npos) {
            salida += OCULTO;
            salida += u8::codificar(nucleo.substr(p));
            return;
        }
    }
    // The signs of any script, as the rules read them: «、» ends a clause
    // as «,» does.
    auto como_signo = [&](std::size_t i) { return sin_tilde_ni_signos(nucleo[i]); };
    std::size_t fin = nucleo.size();
    while (fin > 0 && std::u32string_view(U".,;?)").find(como_signo(fin - 1)) != std::u32string_view::npos) --fin;
    const std::u32string_view palabra = nucleo.substr(0, fin);
    const bool llano = fin > 0 && std::all_of(palabra.begin(), palabra.end(), [](char32_t c) { return u::es_letra_o_digito(c); });
    salida += OCULTO;
    // Already hidden: kept as it is, so redacting twice changes nothing.
    const bool ya_oculto = palabra == marca_decodificada();
    if (llano || ya_oculto) salida += u8::codificar(nucleo.substr(fin));
    else if (fin > 0 && (como_signo(nucleo.size() - 1) == U',' || como_signo(nucleo.size() - 1) == U';'))
        u8::anexar(salida, nucleo.back());
}

// A word that holds more than letters (digits, signs inside it), past the
// sentence's closing signs: «482193», «Tor.Tu-Ga».
bool parece_valor(std::u32string_view nucleo) {
    while (!nucleo.empty() && std::u32string_view(U".,;:!?)").find(nucleo.back()) != std::u32string_view::npos)
        nucleo.remove_suffix(1);
    return !nucleo.empty() && !std::all_of(nucleo.begin(), nucleo.end(), [](char32_t c) { return u::es_letra(c); });
}

// «un», «una», «a», «an»: a secret after it is spoken of, not given.
bool es_indefinido(std::string_view palabra) { return es(palabra, INDEFINIDO); }

// "600)" or "600):": a number that a parenthesis closes, as in «(código
// 600): No source…». The keyword before it named an error code, not a secret.
bool codigo_de_error(std::string_view plano) {
    while (!plano.empty() && std::string_view(":=,.;").find(plano.back()) != std::string_view::npos) plano.remove_suffix(1);
    if (plano.size() < 2 || plano.back() != ')') return false;
    plano.remove_suffix(1);
    return std::all_of(plano.begin(), plano.end(), digito);
}

// A piece that says a value comes next: a linking verb, "a", "como",
// "siendo", punctuation alone (":", "=", "→"; not a comma), or a word ending in ":" or "="
// ("letras:", "twitch:") that is not a quoted JSON key (those name their own
// values, and the keyword rules read them). Not a piece that goes whole by
// itself, nor an address whose key goes: what is written for it says
// nothing more than the mark («ws://…@host:4455=» reads «[oculto]»).
bool anuncia_valor(const Lectura& l) {
    if (vacia(l)) return false;
    if (oculta_por_si(l)) {
        // Hidden, it reads as what is written for it: the mark, or the
        // mark and the quote it closes with a colon after them
        // («"[oculto]":»), which announces what follows as it did.
        std::string escrito;
        anexar_valor_oculto(escrito, l.nucleo, l.abierto);
        return separador_de_valor(escrito.back());
    }
    if (!l.direccion.empty()) return separador_de_valor(l.direccion.back());
    if ((l.palabra.empty() && l.plano.find(',') == std::string::npos) || (l.rp & (DECLARA | VERBO)))
        return true;
    return separador_de_valor(l.plano.back()) && cierre_de(l.nucleo.front()) == 0;
}

bool acompana(const Lectura& l) { return (l.rp & (ACOMPANA | DETERMINA)) != 0; }

// A piece that is a keyword and nothing else, punctuation and a plural
// aside: «token», «Contraseña:», «"access_token":», «claves».
bool palabra_clave_sola(std::string_view plano) {
    std::string_view nucleo = sin_signos(plano);
    constexpr std::uint32_t NOMBRA = CLAVE | BLANDA;
    if (es(nucleo, NOMBRA) || casi_clave(nucleo)) return true;
    // The name of a setting that ends on one: «auth_password»,
    // «--websocket_password», «OBS_PASSWORD», with its value ahead.
    const std::size_t union_ = nucleo.find_last_of("_-");
    if (union_ != std::string_view::npos && union_ > 0 && es(nucleo.substr(union_ + 1), CLAVE) &&
        std::all_of(nucleo.begin(), nucleo.begin() + static_cast<std::ptrdiff_t>(union_),
                    [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }))
        return true;
    if (!nucleo.ends_with('s')) return false;
    nucleo.remove_suffix(1);
    if (es(nucleo, NOMBRA)) return true;
    return nucleo.ends_with('e') && es(nucleo.substr(0, nucleo.size() - 1), NOMBRA);
}

// «cópialo», «Mírala», «ábrelo»: a verb with a pronoun joined to it, which
// takes an accent that its plain form has not.
bool verbo_con_pronombre(const Lectura& l) {
    const std::string_view baja = sin_signos(l.baja);
    const std::string_view plano = sin_signos(l.plano);
    if (baja == plano) return false;  // no accent
    for (std::size_t n = 2; n <= 3 && n + 3 <= plano.size(); ++n)
        if (es(plano.substr(plano.size() - n), PRONOMBRE)) return true;
    return false;
}

// A piece that cannot be a secret's value, whatever stands before it: a
// short word of the sentence, a linking word, a word that says what a secret
// is like, a verb of an instruction, a keyword itself, or signs alone. A
// quote opens a value, whatever word it holds.
namespace {

bool no_es_valor_sin_memoria(const Lectura& l) {
    if (l.senala || l.vocablo != SIZE_MAX) return true;
    if (l.nucleo.empty() || cierre_de(l.nucleo.front()) != 0) return false;
    const std::string_view nucleo = sin_signos(l.plano);
    return nucleo.empty() || (l.rn & NO_ES_VALOR) ||
           palabra_clave_sola(l.plano) || verbo_con_pronombre(l) || risa(nucleo);
}

}  // namespace

bool no_es_valor(const Lectura& l) {
    if (l.sin_valor == -2) return no_es_valor_sin_memoria(l);
    if (l.sin_valor < 0) l.sin_valor = no_es_valor_sin_memoria(l);
    return l.sin_valor != 0;
}

// A Spanish infinitive, letters only: «conectar», «poner», «abrir».
bool infinitivo(const Lectura& l) {
    const std::string_view p = l.plano;
    return p.size() >= 4 && (p.ends_with("ar") || p.ends_with("er") || p.ends_with("ir")) &&
           std::all_of(l.nucleo.begin(), l.nucleo.end(), [](char32_t c) { return u::es_letra(c); });
}

// Letters and digits mixed in one word ("hunter3x", "Gato2024"): how most
// passwords look, and few other words of a sentence that names one.
bool mezcla(std::u32string_view nucleo) {
    bool letra = false, cifra = false;
    for (char32_t c : nucleo) {
        // An ASCII character is told apart here, with no call for it.
        letra = letra || (c < 0x80 ? (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') : u::es_letra(c));
        cifra = cifra || (c >= U'0' && c <= U'9');
    }
    return letra && cifra;
}

// A word of ASCII alone, lowercased; nothing for any other.
std::optional<std::string> ascii_en_minusculas(std::u32string_view v) {
    std::string a;
    for (char32_t c : v) {
        if (c >= 0x80) return std::nullopt;
        a += static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
    }
    return a;
}

// A key of the keyboard: a function key («F9») or keys joined by «+» that
// start with a modifier («Ctrl+Shift+F»).
bool tecla(std::u32string_view v) {
    const auto ascii = ascii_en_minusculas(v);
    if (!ascii) return false;
    const std::string& a = *ascii;
    if (a.size() >= 2 && a.size() <= 3 && a[0] == 'f' && std::all_of(a.begin() + 1, a.end(), digito)) return true;
    const auto mas = a.find('+');
    if (mas == std::string::npos) return false;
    const std::string_view primera = std::string_view(a).substr(0, mas);
    return std::find(std::begin(TECLAS_MODIFICADORAS), std::end(TECLAS_MODIFICADORAS), primera) !=
           std::end(TECLAS_MODIFICADORAS);
}

// A measure or a colour: «#FF00AA», «1920x1080», «1080p», «60fps», «80%».
bool medida_o_color(std::u32string_view v) {
    const auto ascii = ascii_en_minusculas(v);
    if (!ascii) return false;
    const std::string& a = *ascii;
    if (a.size() >= 4 && a.size() <= 9 && a[0] == '#' && std::all_of(a.begin() + 1, a.end(), hex)) return true;
    if (a.starts_with("0x") && std::all_of(a.begin() + 2, a.end(), hex)) return true;  // an error's number
    std::size_t i = 0;
    while (i < a.size() && digito(a[i])) ++i;
    if (i == 0) return false;
    const std::string_view resto = std::string_view(a).substr(i);
    if (resto.starts_with('x') && resto.size() > 1 && std::all_of(resto.begin() + 1, resto.end(), digito)) return true;
    for (std::string_view u : {"p", "fps", "%", "db", "kbps", "mbps", "ms", "hz", "khz", "px", "k"})
        if (resto == u) return true;
    return false;
}

// Whether a word looks like a secret's value, as a soft keyword's value
// must: quoted, with digits, with signs inside, or with capitals after its
// first letter («Tigre-5544», «9X7Y5Z», «hunter3x», «GaToAzul», «"pan con
// tomate"»); never a key of the keyboard, a measure or a colour.
bool con_forma_de_valor(std::u32string_view v) {
    while (!v.empty() && std::u32string_view(U".,;:!?)").find(v.back()) != std::u32string_view::npos) v.remove_suffix(1);
    while (!v.empty() && std::u32string_view(U"(\u00BF\u00A1").find(v.front()) != std::u32string_view::npos) v.remove_prefix(1);
    if (v.empty()) return false;
    if (cierre_de(v.front()) != 0 || v == marca_decodificada()) return true;
    if (tecla(v) || medida_o_color(v)) return false;
    bool cifra = false, signo = false, mayuscula_dentro = false, minuscula = false;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char32_t c = v[i];
        cifra = cifra || (c >= U'0' && c <= U'9');
        signo = signo || !u::es_letra_o_digito(c);
        minuscula = minuscula || (u::es_letra(c) && u::minusculas(std::u32string_view(&c, 1)) == std::u32string_view(&c, 1));
        if (i > 0 && u::es_letra(c) && u::minusculas(std::u32string_view(&c, 1)) != std::u32string_view(&c, 1))
            mayuscula_dentro = true;
    }
    return cifra || signo || (mayuscula_dentro && minuscula);
}

// A word of letters alone, signs aside: no value looks so when it names
// whose secret it is.
bool solo_letras(const Lectura& l) {
    const std::string_view p = sin_signos(l.plano);
    return !p.empty() && std::all_of(p.begin(), p.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Whose secret it is, right after its name with no preposition, before what
// announces the value («clave wifi: x», «mi clave wifi es x»).
bool de_quien_sin_preposicion(const std::vector<Lectura>& l, std::size_t j, const std::vector<bool>& valores) {
    if (valores[j] || !es(sin_signos(l[j].plano), EMISION)) return false;
    if (separador_de_valor(l[j].plano.back())) return true;
    const std::size_t tras = siguiente(l, j + 1, l[j].linea);
    if (tras == l.size()) return false;
    if ((l[tras].rp & DECLARA) && !(l[tras].rp & DEBIL)) return true;
    std::size_t antes = j;
    while (antes > 0 && vacia(l[antes - 1])) --antes;
    return antes > 0 && !separador_de_valor(l[antes - 1].plano.back()) && valor_sin_enlace(l[tras]);
}

// A word shaped as a value right after whose secret it is, with no linking
// word: «mi clave wifi x8KmP2qR9t», «el pin movil 4821». Not after a name
// that ends on a colon: «clave: Wifi x» opens the value with «Wifi».
// A key by its shape counts whatever sign opens it, and so does the mark
// that stands for it once read again.
bool valor_sin_enlace(const Lectura& l) {
    return marca(l) || (l.a.secreto && !palabra_clave_sola(l.plano)) || !l.direccion.empty() ||
           (u::es_letra_o_digito(l.nucleo.front()) && con_forma_de_valor(l.nucleo));
}

// Whether the piece at `k` opens a new clause, where what a line gives for a
// secret ends: a request of the catalogue («pon», «pasa», «cambia»), a word
// like «luego» («y luego pasa a la escena»), or a verb after a comma
// («…a las 9, pon la escena Versus», «…, cópialo»).
namespace {

bool corte_sin_memoria(const std::vector<Lectura>& l, std::size_t k) {
    if (vacia(l[k])) return false;
    if (l[k].rn & CORTE) return true;
    // «¿» and «¡» open a sentence of their own: «el código 904512, ¿lo pongo?».
    if (abre_frase(l[k].nucleo.front())) return true;
    // A piece that goes whole reads as the mark: a key ending in «…Los» is
    // no verb with its pronoun.
    if (oculta_por_si(l[k])) return false;
    std::size_t i = k;
    while (i > 0 && vacia(l[i - 1])) --i;
    if (i == 0 || l[i - 1].linea != l[k].linea) return false;
    const bool coma = l[i - 1].plano.ends_with(',');
    if (!coma && !((l[i - 1].rp & CONJUNCION) && !oculta_por_si(l[i - 1]))) return false;
    if (coma && ((l[k].rn & DESCRIBE) || verbo_con_pronombre(l[k]))) return true;
    // A new subject and its verb: «…está bien, el problema es el audio»,
    // «… y el server es el de siempre». Not the name's own words («, la que
    // uso…, es x», «, la nueva, es x», «, el resto es x»): the noun is a
    // word of no role in the table but whose a secret may be.
    if (!(l[k].rp & DETERMINA) || l[k].a.nombra) return false;
    const std::size_t sujeto = siguiente(l, k + 1, l[k].linea);
    if (sujeto == l.size() || (l[sujeto].rn & ~EMISION) != 0 || l[sujeto].a.nombra || l[sujeto].a.secreto || marca(l[sujeto]) ||
        !solo_letras(l[sujeto]) || l[sujeto].plano.back() == ',')
        return false;
    const std::size_t verbo = siguiente(l, sujeto + 1, l[k].linea);
    return verbo < l.size() && (l[verbo].rp & DECLARA) && !(l[verbo].rp & DEBIL);
}

}  // namespace

bool corte(const std::vector<Lectura>& l, std::size_t k) {
    if (l[k].es_corte == -2) return corte_sin_memoria(l, k);
    if (l[k].es_corte < 0) l[k].es_corte = corte_sin_memoria(l, k);
    return l[k].es_corte != 0;
}

// How many words a relative clause between a secret's name and the word
// that gives its value may hold: «el código que me llegó ayer es x».
constexpr int PALABRAS_DE_UNA_RELATIVA = 8;

// A word of small letters alone, signs after it aside: a verb or a short
// word of a clause, never a value's capitals or digits, nor what hid one.
bool minusculas_solas(const Lectura& l) {
    return solo_letras(l) && l.baja == l.original && cierre_de(l.nucleo.front()) == 0 && !marca(l) &&
           !solo_marcas(l.nucleo);
}

// Whether the words from `desde` on are a relative clause of the name
// before them («que me llegó», «, la que uso para todo,»), or one about
// where it is kept («está en el post-it,») or what was done to it («lo
// apunté en la libreta y»), followed by a linking word that gives a value
// («es x»): that linking word; else l.size(). The clause is all of small
// letters: a word with a capital, a digit or a sign may be a piece of the
// value, and so keeps it from being one.
// Read once for both things the rules ask of such a clause: that linking
// word, and a value that ends a clause opened by «que» with no linking
// word, looking like one («el código que me dio twitch TW-8812-QX»), where
// a name in the clause may have its capital («que me pasó Twitch»).
Relativa leer_relativa(const std::vector<Lectura>& l, std::size_t desde) {
    Relativa r{l.size(), l.size()};
    if (desde >= l.size()) return r;
    const std::size_t linea = l[desde].linea;
    // A plain word of the clause: small letters, a hyphen inside them
    // («post-it»). Not the mark, whose brackets are no word's: what it hid
    // was no plain word either.
    auto llana = [](const Lectura& x) {
        const std::string_view p = sin_signos(x.plano);
        return minusculas_solas(x) || (x.baja == x.original && !marca(x) && !solo_marcas(x.nucleo) && !p.empty() &&
                                       p.front() != '-' && p.back() != '-' &&
                                       std::all_of(p.begin(), p.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; }));
    };
    std::size_t j = desde;
    bool pronombre = false;
    while (j < l.size() && (acompana(l[j]) || (l[j].rp & PRONOMBRE)) && minusculas_solas(l[j])) {
        pronombre = pronombre || (l[j].rp & PRONOMBRE);
        j = siguiente(l, j + 1, linea);
    }
    // «que me llegó», where it is kept («está en el post-it»), or what was
    // done to it («lo apunté en la libreta»).
    if (j == l.size() || !minusculas_solas(l[j])) return r;
    const std::string_view abre = sin_signos(l[j].plano);
    if (abre != "que" && abre != "esta" && !(pronombre && !(l[j].rp & (DECLARA | VERBO)))) return r;
    const bool con_que = j == desde && abre == "que" && l[j].plano == "que";
    j = siguiente(l, j + 1, linea);
    bool con_mayuscula = false;  // a word of the clause that only the value may follow
    for (int n = 0; n < PALABRAS_DE_UNA_RELATIVA && j < l.size(); ++n, j = siguiente(l, j + 1, linea)) {
        if ((l[j].rp & DECLARA) && !(l[j].rp & DEBIL)) {
            if (n > 0 && !con_mayuscula) r.enlace = j;
            return r;
        }
        if (l[j].a.nombra || corte(l, j)) return r;
        if (llana(l[j])) continue;
        if (con_que && n > 0 && solo_letras(l[j]) && cierre_de(l[j].nucleo.front()) == 0 && !marca(l[j]) &&
            !con_forma_de_valor(l[j].nucleo)) {
            con_mayuscula = true;
            continue;
        }
        // The value, right after the clause: the last word of its line or
        // of its clause.
        if (!con_que || n == 0 || !valor_sin_enlace(l[j])) return r;
        const std::size_t tras = siguiente(l, j + 1, linea);
        if (tras == l.size() || corte(l, tras) || std::string_view(",;.!").find(l[j].plano.back()) != std::string_view::npos)
            r.valor = j;
        return r;
    }
    return r;
}

std::size_t relativa(const std::vector<Lectura>& l, std::size_t desde) { return leer_relativa(l, desde).enlace; }

// Whether the words from `v` on are advice rather than a value: a verb
// («practicar», «dormir») and at least one more word, all of small letters.
// What a soft keyword announces there («mi secreto es practicar mucho»,
// «mi clave es entrenar cada día») is how, not a password.
bool consejo(const std::vector<Lectura>& l, std::size_t v) {
    if (v >= l.size() || !infinitivo(l[v]) || !minusculas_solas(l[v])) return false;
    const std::size_t tras = siguiente(l, v + 1, l[v].linea);
    return tras < l.size() && minusculas_solas(l[tras]);
}

// Whether a soft keyword at `k` names a secret here: it joins its value or
// announces it itself ("clave:x", "clave:"), a word further on says that a
// value follows ("mi clave secreta es x", "mi pin del banco es x"), or a
// linking verb just before ties one to it ("x es mi clave"). A number that
// a parenthesis closes right after it makes it an error code.
bool blanda_nombra_secreto(const std::vector<Lectura>& l, std::size_t k, const std::vector<bool>* ocultas) {
    const Analisis& a = l[k].a;
    if (a.secreto || !a.blanda) return true;
    const std::size_t linea = l[k].linea;
    std::size_t j = siguiente(l, k + 1, linea);
    // Its value already taken and hidden, nothing further is its value.
    if (j < l.size() && (codigo_de_error(l[j].plano) || marca(l[j]))) return false;
    // A name joined to its value reads «[oculto]» once hidden: the look goes
    // on past it.
    // A keyword that announces a value itself («clave:») is another name,
    // whether it names one here or OBS's words make it none.
    auto otro_nombre = [&](std::size_t i) {
        // Hidden, it reads as the mark, which is no name.
        if (ocultas && (*ocultas)[i]) return false;
        return (l[i].a.nombra && !oculta_por_si(l[i])) ||
               (palabra_clave_sola(l[i].plano) && separador_de_valor(l[i].plano.back()));
    };
    // A relative clause of the name counts as one word: «el pin que me
    // dieron en la tienda era x».
    if (const std::size_t enlace = relativa(l, j); enlace < l.size()) j = enlace;
    auto nueva_clausula = [&](std::size_t i) { return corte(l, i) && !(ocultas && (*ocultas)[i]); };
    for (int n = 0; n < 6 && j < l.size() && !nueva_clausula(j) && !otro_nombre(j); ++n, j = siguiente(l, j + 1, linea))
        if (anuncia_valor(l[j]) && (n == 0 || !(l[j].rp & DEBIL))) return true;
    int vistas = 0;
    for (std::size_t i = k; i-- > 0 && vistas < 3;) {
        if (vacia(l[i])) continue;
        if (l[i].linea != linea) break;
        ++vistas;
        if (l[i].rp & VERBO) return true;
        // Someone's own, ending its line pointing at the next one: «mi
        // clave está aquí».
        if (vistas == 1 && (l[i].rp & POSESIVO) && siguiente(l, k + 1, linea) < l.size() &&
            l[siguiente(l, k + 1, linea)].senala)
            return true;
    }
    return false;
}

// Which lines name a secret: a hard keyword, or a soft one that a linking
// word ties to a value.
std::vector<bool> lineas_con_secreto(const std::vector<Lectura>& l) {
    std::vector<bool> lineas(l.empty() ? 0 : l.back().linea + 1, false);
    for (std::size_t k = 0; k < l.size(); ++k) {
        const Analisis& a = l[k].a;
        if (a.dura || (a.nombra && blanda_nombra_secreto(l, k))) lineas[l[k].linea] = true;
    }
    return lineas;
}

// Where the value of a line that goes on with a secret starts: the first
// piece after the words that say so and their linking words; or l.size()
// when the line at `k` does not open that way. «y el resto de la escena»
// gives none: «de» links no value.
// While a secret named before still awaits its value (`pendiente`: «te paso
// mi contraseña», then «es pomelo7781»), a linking word says so too, and a
// line of one word that looks like a value is the value.
std::size_t valor_que_sigue(const std::vector<Lectura>& l, std::size_t k, bool pendiente) {
    const std::size_t linea = l[k].linea;
    if (pendiente && siguiente(l, k + 1, linea) == l.size() && !no_es_valor(l[k]) &&
        (mezcla(l[k].nucleo) || parece_valor(l[k].nucleo)))
        return k;
    // «ah ya la encontré: x», «listo, aquí va: x»: a few plain words of its
    // own and a colon, then the value alone to the end of the line.
    if (pendiente) {
        for (std::size_t i = k, n = 0; i < l.size() && n < 5; i = siguiente(l, i + 1, linea), ++n) {
            if (!minusculas_solas(l[i]) || corte(l, i) || l[i].a.nombra) break;
            if (!l[i].plano.ends_with(':') || l[i].plano.ends_with("::")) continue;
            const std::size_t v = siguiente(l, i + 1, linea);
            if (v < l.size() && siguiente(l, v + 1, linea) == l.size() && !no_es_valor(l[v]) &&
                u::es_letra_o_digito(l[v].nucleo.front()) && con_forma_de_valor(l[v].nucleo))
                return v;
            break;
        }
    }
    bool dicho = false;
    bool corrige = false;  // «no, espera,»: a linking word brings the value
    for (int n = 0; n < 8 && k < l.size(); ++n, k = siguiente(l, k + 1, linea)) {
        const Lectura& x = l[k];
        if (!dicho) {
            if ((x.rp & SIGUE) || ((pendiente || corrige) && (x.rp & DECLARA) && !(x.rp & DEBIL))) dicho = true;
            else if (x.rp & CORRIGE) corrige = true;
            else if (!(acompana(x) || (x.rp & (ABRE | DECLARA | LLEVA)) || x.palabra.empty()))
                return l.size();
            continue;
        }
        if (x.palabra.empty() || acompana(x) || (x.rp & LLEVA)) continue;
        return (x.rp & PREPOSICION) || no_es_valor(x) ? l.size() : k;
    }
    return l.size();
}

// The value of a line that a line before pointed at («mi clave es la
// siguiente», then «Girasol Dorado»): its first word past articles and
// signs, unless that word cannot be one or turns to something else («pon
// la escena», «no te rías»); or l.size().
std::size_t valor_senalado(const std::vector<Lectura>& l, std::size_t k) {
    const std::size_t linea = l[k].linea;
    while (k < l.size() && (acompana(l[k]) || l[k].palabra.empty()) && cierre_de(l[k].nucleo.front()) == 0)
        k = siguiente(l, k + 1, linea);
    if (k == l.size() || corte(l, k) || no_es_valor(l[k]) || (l[k].rp & PREPOSICION) || l[k].a.nombra) return l.size();
    // «Nota: …»: a word that says a value follows is not the value; what
    // follows it is read as in a line that awaits one. A key that goes
    // whole with its sign is the value all the same.
    if (!l[k].palabra.empty() && !l[k].a.secreto && separador_de_valor(l[k].plano.back())) return l.size();
    return k;
}

// The pieces where a value goes on from a secret named before: in an
// earlier line, or in the message before this one (`antes_nombra`; the
// message may come after lines of its own, as the model's context puts it).
// Such a line names a secret itself. `pendientes`: the lines that a secret
// named and not given yet still awaits a value in (in a message before, or
// in a line before of the same text). A line that names a secret, or awaits
// one, and points at the next line (`apuntan`) has its value there; so does
// the first line when the text before pointed at it (`apuntada`, which
// comes back saying whether the last line with words points on).
namespace {

// A piece of a chat's date or time: «[17/05/24,», «21:14:20]», «17/5/2024»,
// «p. m.».
bool de_fecha_u_hora(const Lectura& x) {
    const std::string_view p = x.plano;
    if (p == "a." || p == "p." || p == "m." || p == "m.]" || p == "am" || p == "pm" || p == "am]" || p == "pm]")
        return true;
    bool cifra = false;
    for (char c : p) {
        if (c >= '0' && c <= '9') cifra = true;
        else if (std::string_view("/.,:[]").find(c) == std::string_view::npos) return false;
    }
    return cifra;
}

}  // namespace

// Where the words of a line copied from a chat start, past the date, the
// time and the sender that open it («[17/05/24, 21:14:20] Lucía: x»,
// «17/5/24 21:14 - Lucía: x»): a value the line before announced is there,
// not in the date. `k` when the line opens otherwise.
std::size_t tras_prefijo_de_chat(const std::vector<Lectura>& l, std::size_t k) {
    const std::size_t linea = l[k].linea;
    std::size_t j = k;
    int fechas = 0;
    while (j < l.size() && fechas < 5 && de_fecha_u_hora(l[j])) {
        ++fechas;
        j = siguiente(l, j + 1, linea);
    }
    if (fechas == 0 || !(l[k].plano.starts_with('[') || l[k].plano.find('/') != std::string::npos)) return k;
    if (j < l.size() && l[j].plano == "-") j = siguiente(l, j + 1, linea);
    // The sender: a name of up to three words, the last one ending on «:».
    for (int n = 0; n < 3 && j < l.size(); ++n, j = siguiente(l, j + 1, linea)) {
        if (l[j].a.nombra || l[j].a.secreto) return k;
        if (l[j].plano.size() > 1 && l[j].plano.back() == ':') {
            const std::size_t tras = siguiente(l, j + 1, linea);
            return tras < l.size() ? tras : k;
        }
    }
    return k;
}

std::vector<bool> continuaciones(const std::vector<Lectura>& l, std::vector<bool>& lineas, bool antes_nombra,
                                 const std::vector<bool>& pendientes, const std::vector<bool>& apuntan,
                                 bool& apuntada) {
    std::vector<bool> valor(l.size(), false);
    std::size_t linea_vista = SIZE_MAX;  // the line of the last piece with characters
    bool nombrada = antes_nombra;        // whether a secret was named before this line
    for (std::size_t k = 0; k < l.size(); ++k) {
        if (vacia(l[k]) || l[k].linea == linea_vista) continue;
        if (linea_vista != SIZE_MAX) {
            nombrada = nombrada || lineas[linea_vista];
            apuntada = apuntan[linea_vista] && (lineas[linea_vista] || pendientes[linea_vista]);
        }
        linea_vista = l[k].linea;
        const bool pendiente = pendientes[linea_vista];
        const std::size_t inicio = apuntada || nombrada || pendiente ? tras_prefijo_de_chat(l, k) : k;
        std::size_t v = apuntada ? valor_senalado(l, inicio) : l.size();
        if (v == l.size() && (nombrada || pendiente)) v = valor_que_sigue(l, inicio, pendiente);
        if (v == l.size()) continue;
        valor[v] = true;
        lineas[linea_vista] = true;
    }
    if (linea_vista != SIZE_MAX) apuntada = apuntan[linea_vista] && (lineas[linea_vista] || pendientes[linea_vista]);
    return valor;
}

// In a line that names a secret, the words that could be its value, beyond
// what the keyword rules find: a word of letters and digits mixed; the first
// word after anything that says a value follows; the word just before a
// linking verb that leads to the keyword ("x es mi contraseña", "usa x como
// contraseña"). Keywords themselves stay. A log line loses a little meaning
// rather than keep a secret.
// `arrastre`: where a stretch of lines starts, and where it leaves off.
// `mira_mas_alla`: set when a word that announces a value looked past the
// last piece for it.
// `ocultas`: the pieces the rules hide already, which read as the mark that
// takes their place: no new clause, no linking word.
std::vector<bool> sospechosas(const std::vector<Lectura>& l, const std::vector<bool>& linea_con_secreto,
                              Arrastre* arrastre, bool* mira_mas_alla, const std::vector<bool>* ocultas) {
    std::vector<bool> marcada(l.size(), false);
    auto oculta = [&](std::size_t k) { return marcada[k] || (ocultas && (*ocultas)[k]); };
    auto candidata = [&](std::size_t j) {
        return j < l.size() && !l[j].a.nombra && !anuncia_valor(l[j]) && !no_es_valor(l[j]);
    };
    // From each piece on, the first that is neither whitespace nor an article
    // or possessive: found once from the end, so no run of "la:" is walked
    // again for each piece before it.
    // Room kept on the thread from one look at a short text to the next.
    thread_local std::vector<std::size_t> del_hilo;
    std::vector<std::size_t> propia;
    std::vector<std::size_t>& tras_acompanantes = l.size() <= PIEZAS_DE_UN_TEXTO_CORTO ? del_hilo : propia;
    tras_acompanantes.assign(l.size() + 1, l.size());
    for (std::size_t k = l.size(); k-- > 0;)
        tras_acompanantes[k] = vacia(l[k]) || acompana(l[k]) ? tras_acompanantes[k + 1] : k;
    // Whether the line so far has named a secret: only then does a word
    // that announces a value give one («mi contraseña es x», «la contraseña
    // ya no es x», «mi contraseña, la que uso para todo, es x»; not «no es
    // cosa de la contraseña»). A secret spoken of («un token nuevo corta…»)
    // names none. A «no» stops nothing: «mi contraseña no es gato, es perro»
    // gives both.
    bool nombrada = false;
    // A sign alone («→», «:», «=») gives a value only near the name
    // («contraseña → x», «la contraseña de obs : x»), not in a menu's path
    // further on («Mírala en Herramientas → Configuración»).
    constexpr std::size_t CERCA_DE_UN_SIGNO = 4;
    std::size_t desde_el_nombre = 0;
    // The piece before is a linking verb: an «a» after it is an article
    // («must be a string»), not «cámbiala a x».
    bool verbo_antes = arrastre && arrastre->verbo_antes;
    bool indefinido_antes = arrastre && arrastre->tras_indefinido;
    std::size_t linea_vista = SIZE_MAX;
    // Where a relative clause after the last name ends: at its linking word.
    std::size_t fin_de_la_relativa = 0;
    for (std::size_t k = 0; k < l.size(); ++k) {
        if (vacia(l[k])) continue;
        // A word taken for the value of what came before it is no new
        // clause: hidden, it reads as the value it was.
        if (l[k].linea != linea_vista || (corte(l, k) && !oculta(k))) nombrada = false;
        linea_vista = l[k].linea;
        ++desde_el_nombre;
        const bool nombra = l[k].a.nombra || nombra_lo_oculto(l, k, oculta);
        if (nombra && !indefinido_antes) {
            nombrada = true;
            desde_el_nombre = 0;
            const std::size_t enlace = relativa(l, siguiente(l, k + 1, l[k].linea));
            if (enlace < l.size()) fin_de_la_relativa = enlace;
        }
        indefinido_antes = (l[k].rp & INDEFINIDO) != 0;
        if (!linea_con_secreto[l[k].linea]) continue;
        const std::size_t linea = l[k].linea;
        // An address is no password (one that holds a password is hidden as such).
        if (!l[k].a.nombra && mezcla(l[k].nucleo) && l[k].palabra != OCULTO && l[k].plano.find("://") == std::string::npos)
            marcada[k] = true;
        const bool tras_verbo = verbo_antes;
        verbo_antes = !oculta(k) && (l[k].rp & (DECLARA | VERBO)) != 0;
        if (oculta(k) || !anuncia_valor(l[k])) continue;
        // In a relative clause of the name, a weak linking word says how the
        // secret came («la contraseña que me mandaron por correo era x»).
        if (k < fin_de_la_relativa && (l[k].rp & DEBIL)) continue;
        // The value after it, past articles and possessives; a value may
        // start the next line. After a verb, «a» is an article: «must be a
        // string».
        const std::size_t j = tras_acompanantes[k + 1];
        if (j == l.size() && mira_mas_alla) *mira_mas_alla = true;
        // «al momento» says when, not what.
        const bool cerca = !l[k].palabra.empty() || desde_el_nombre <= CERCA_DE_UN_SIGNO;
        // «a» before a verb goes with the verb before it («vuelve a
        // conectar»): judged on the word itself, so that it reads the same
        // once the words around are hidden.
        const bool a_infinitivo = l[k].palabra == "a" && j < l.size() && infinitivo(l[j]);
        // «que me mandaron por correo»: after a weak linking word, whose or
        // how the secret came is no value.
        const bool por_donde = (l[k].rp & DEBIL) && j < l.size() && es(sin_signos(l[j].plano), EMISION);
        // «contraseña: la tengo en el móvil y es x»: a clause about it
        // comes first, its value after the clause's linking word.
        if (nombrada && cerca && candidata(j) && !(tras_verbo && l[k].palabra == "a") && !a_infinitivo && !por_donde &&
            l[k].palabra != "al" && !valor_tras_relativa(l, siguiente(l, k + 1, linea)))
            marcada[j] = true;
        // The word before it, when it leads to the keyword.
        if (!(l[k].rp & VERBO)) continue;
        std::size_t tras = tras_acompanantes[k + 1];
        if (tras < l.size() && l[tras].linea != linea) tras = l.size();
        // "el encabezado era Bearer": a scheme word names no one's password.
        auto de_cabecera = [](std::string_view plano) {
            return std::any_of(std::begin(REGLAS), std::end(REGLAS), [&](const Regla& r) {
                return (r.papeles & CABECERA) && plano.find(r.palabra) != std::string_view::npos;
            });
        };
        // A soft keyword whose value the rules hide names a secret, as read again.
        if (tras == l.size() || !(l[tras].a.nombra || nombra_lo_oculto(l, tras, oculta)) || de_cabecera(l[tras].plano))
            continue;
        // A soft keyword takes that word only when it looks like a value or
        // the secret is someone's own («Tigre es mi clave»): «ese pase fue
        // clave» gives none.
        bool cualquiera = l[tras].a.dura;
        for (std::size_t m = k + 1; m < tras && !cualquiera; ++m) cualquiera = (l[m].rp & POSESIVO) != 0;
        for (std::size_t i = k; i-- > 0;) {
            if (vacia(l[i])) continue;
            // «clave croma fue…», «clave de sol es…»: a word just after a
            // keyword that names nothing there is the rest of OBS's or a
            // streamer's words. Not a keyword the rules hide: it reads as
            // the mark.
            bool de_vocablo = false;
            for (std::size_t antes = i, n = 0; antes > 0 && n < 3 && !de_vocablo;) {
                --antes;
                if (vacia(l[antes])) continue;
                if (l[antes].linea != linea) break;
                ++n;
                de_vocablo = (l[antes].rn & BLANDA) && !l[antes].a.nombra && !oculta(antes);
            }
            if (l[i].linea == linea && candidata(i) && !acompana(l[i]) && !de_vocablo &&
                (cualquiera || con_forma_de_valor(l[i].nucleo)))
                marcada[i] = true;
            break;
        }
    }
    if (arrastre) arrastre->verbo_antes = verbo_antes;
    return marcada;
}

// valor_anunciado: no value on the line to judge; the rules decide.
constexpr std::size_t SIN_VALOR = SIZE_MAX;

// Whether nothing that looks like a value follows the piece before `j` on
// its line: past the signs and words that announce one («: …», «=…», «es
// …») and past quotes, no word with the shape of a value stands there, or
// only what is hidden already, which does not say what it looked like, or an
// address.
bool Leido::sin_valor_desde(std::size_t j, std::size_t linea) const {
    for (int n = 0; n < 3 && j < lecturas.size() && anuncia_valor(lecturas[j]); ++n) j = siguiente(lecturas, j + 1, linea);
    // An address has its keys hidden by its own rule: no value of a keyword.
    // A piece that goes whole by itself reads as the mark.
    if (j == lecturas.size() || solo_marcas(lecturas[j].nucleo) || marca(lecturas[j]) || oculta_por_si(lecturas[j]) ||
        !lecturas[j].direccion.empty())
        return true;
    std::u32string_view valor = lecturas[j].nucleo;
    while (!valor.empty() && !u::es_letra_o_digito(valor.back())) valor.remove_suffix(1);
    while (!valor.empty() && !u::es_letra_o_digito(valor.front())) valor.remove_prefix(1);
    return !con_forma_de_valor(valor);
}

namespace {

// VOCABULARIO by keyword: the rows of each one in their order, and the
// objects that make any keyword alone a name («la fuente Contraseña»).
// Built once, so that a keyword goes through its own rows alone.
struct IndiceDelVocabulario {
    std::vector<std::pair<std::string_view, std::vector<std::size_t>>> por_clave;
    std::unordered_set<std::string_view> objetos;
    // Bit n: an object of n bytes (63: longer); an object that opens with a
    // byte of low five bits n. Few words pass both.
    std::uint64_t largos_de_objetos = 0;
    std::uint32_t iniciales_de_objetos = 0;

    bool objeto(std::string_view palabra) const {
        if (palabra.empty()) return objetos.contains(palabra);
        return (largos_de_objetos & (1ull << std::min<std::size_t>(palabra.size(), 63))) &&
               (iniciales_de_objetos & (1u << (palabra.front() & 31))) && objetos.contains(palabra);
    }

    const std::vector<std::size_t>& filas(std::string_view clave) const {
        static const std::vector<std::size_t> ninguna;
        for (const auto& [c, f] : por_clave)
            if (c == clave) return f;
        return ninguna;
    }
};

const IndiceDelVocabulario& indice_del_vocabulario() {
    static const IndiceDelVocabulario indice = [] {
        IndiceDelVocabulario i;
        for (std::size_t f = 0; f < std::size(VOCABULARIO); ++f) {
            const Vocablo& v = VOCABULARIO[f];
            if (v.blanda == "*") {
                i.objetos.insert(v.sigue.substr(1));
                i.largos_de_objetos |= 1ull << std::min<std::size_t>(v.sigue.size() - 1, 63);
                if (v.sigue.size() > 1) i.iniciales_de_objetos |= 1u << (v.sigue[1] & 31);
                continue;
            }
            auto it = std::find_if(i.por_clave.begin(), i.por_clave.end(), [&](const auto& p) { return p.first == v.blanda; });
            if (it == i.por_clave.end()) it = i.por_clave.insert(it, {v.blanda, {}});
            it->second.push_back(f);
        }
        return i;
    }();
    return indice;
}

}  // namespace

// Whether the piece before `k` in its line names a secret, or says that the
// value of one named before it follows («password → escena», «la
// contraseña es escena»): `k` may be its value. A name joined to its value
// goes whole and reads as the mark, which names nothing; and a word that
// opens a new clause («¿cuenta») is no value of a name before it.
bool nombre_justo_antes(const std::vector<Lectura>& l, std::size_t k) {
    if (corte(l, k)) return false;
    for (std::size_t i = k; i-- > 0;) {
        if (l[i].linea != l[k].linea) return false;
        if (vacia(l[i])) continue;
        if (l[i].a.nombra && !oculta_por_si(l[i])) return true;
        if (!anuncia_valor(l[i])) return false;
    }
    return false;
}

// Whether the piece at `k` stands in the clause of a value given before it
// on its line: a keyword joined to its value, a key, or what was hidden
// («token=x y la wifi», «[oculto] y la wifi»), with no new clause between.
bool Leido::en_la_clausula_de_un_valor(std::size_t k) const {
    for (std::size_t i = k + 1; i-- > 0;) {
        if (lecturas[i].linea != lecturas[k].linea) return false;
        if (vacia(lecturas[i])) continue;
        if (i < k && (lecturas[i].a.secreto || marca(lecturas[i]))) return true;
        if (corte(lecturas, i)) return false;
    }
    return false;
}

// Whether the keyword alone at `k` is the name of the OBS object that the
// word `previa` right before it speaks of («la fuente Contraseña», «scene
// Password»): never when that word is itself the value of a name before it
// («Bearer escena password x»).
bool Leido::nombre_de_objeto(std::size_t k, std::size_t previa) const {
    // The object first: few words are one, and a keyword alone takes longer to tell.
    return previa < lecturas.size() && indice_del_vocabulario().objeto(sin_signos(lecturas[previa].plano)) &&
           palabra_clave_sola(lecturas[k].plano) && !nombre_justo_antes(lecturas, previa);
}

// Whether the words after the keyword at `k` (or the word `previa` before
// it) make it one of OBS's or a streamer's words (VOCABULARIO). What hid a
// word of them may have hidden «mute» of «mute key» or «color» of «código
// de color»: with what the redactor wrote in its place, the keyword is one
// of those words unless a value that looks like one follows, so a text read
// again finds no value its first reading did not.
// `suyas`: where the words of them beside it stand, from every row that
// matches.
bool Leido::de_vocabulario(std::size_t k, std::size_t previa, PalabrasDelVocablo* suyas) const {
    const std::string_view palabra = sin_signos(lecturas[k].plano);
    const std::size_t linea = lecturas[k].linea;
    // The words after it, where they stand, and the piece after the first
    // hidden one of them.
    std::array<std::string_view, 4> despues;
    std::array<std::size_t, 4> donde{};
    std::size_t palabras = 0;
    std::size_t tras_marca = SIZE_MAX;
    // Taken one at a time, as far as the rows ask: most rows part from the
    // words after it at the first one.
    std::size_t proxima = SIZE_MAX;  // the next piece to take (SIZE_MAX: not sought yet)
    bool tomadas = false;            // no more to take
    auto tomar_hasta = [&](std::size_t cuantas) {
        if (proxima == SIZE_MAX && !tomadas) proxima = siguiente(lecturas, k + 1, linea);
        while (!tomadas && palabras < cuantas) {
            const std::size_t j = proxima;
            if (j >= lecturas.size() || palabras >= 4) {
                tomadas = true;
            } else if (marca(lecturas[j]) || oculta_por_si(lecturas[j])) {
                tras_marca = siguiente(lecturas, j + 1, linea);
                tomadas = true;
            } else {
                donde[palabras] = j;
                despues[palabras++] = sin_signos(lecturas[j].plano);
                if (lecturas[j].plano.ends_with(',') || lecturas[j].plano.ends_with('.')) tomadas = true;
                else proxima = siguiente(lecturas, j + 1, linea);
            }
        }
    };
    bool vocablo = false;
    if (nombre_de_objeto(k, previa)) {
        if (!suyas) return true;
        suyas->poner(previa);
        vocablo = true;
    }
    for (const std::size_t fila : indice_del_vocabulario().filas(palabra)) {
        const Vocablo& v = VOCABULARIO[fila];
        if (v.sigue.starts_with('<')) {
            if (previa >= lecturas.size()) continue;
            // A word that is the value of a name before it goes all the
            // same, and reads as the mark then.
            const bool como_marca = marca(lecturas[previa]) || nombre_justo_antes(lecturas, previa);
            if (!como_marca && sin_signos(lecturas[previa].plano) == v.sigue.substr(1)) {
                // That word may still go with a value before it: read
                // again, the mark before the keyword says what it said.
                if (!suyas) return true;
                vocablo = true;
            } else if (como_marca && (marca(lecturas[previa]) || sin_signos(lecturas[previa].plano) == v.sigue.substr(1)) &&
                       sin_valor_desde(siguiente(lecturas, k + 1, linea), linea)) {
                if (!suyas) return true;
                vocablo = true;
            }
            continue;
        }
        // Word by word: «de croma» after «clave de croma», or «de» and then
        // what is hidden.
        std::string_view sigue = v.sigue;
        bool igual = true;
        std::size_t i = 0;
        for (; igual && !sigue.empty() && (tomar_hasta(i + 1), i < palabras); ++i) {
            const std::size_t espacio = sigue.find(' ');
            igual = despues[i] == sigue.substr(0, espacio);
            sigue = espacio == std::string_view::npos ? std::string_view() : sigue.substr(espacio + 1);
        }
        if (!igual) continue;
        tomar_hasta(SIZE_MAX);
        // What is hidden after it may have been the rest of those words
        // («clave de [oculto]»). Not when the keyword opens a quote: it
        // took what is hidden after it as its own value, right after it
        // («“clave [oculto]») or past words of OBS's («'clave de
        // [oculto]»), and the quote says it is a name. Nor right after a
        // hard keyword: «Contraseña: [oculto]» gave its value.
        // Nor right after a word that announces a value, a keyword typed
        // with its own sign or a linking word of those words: «clave:
        // [oculto]», «key is [oculto]» gave their values, whatever «clave de
        // croma» or «key is to…» would be. (A quoted key of a file,
        // «{"key":», is the file's: its value's quotes say what it holds.)
        const bool con_su_signo = u::es_letra(lecturas[k].nucleo.front()) && anuncia_valor(lecturas[k]);
        const bool tras_la_dura = (i == 0 && (lecturas[k].a.dura || con_su_signo)) ||
                                  (i > 0 && anuncia_valor(lecturas[donde[i - 1]]));
        if (sigue.empty() || (cierre_de(lecturas[k].nucleo.front()) == 0 && i == palabras && !tras_la_dura &&
                              tras_marca != SIZE_MAX && sin_valor_desde(tras_marca, linea))) {
            if (!suyas) return true;
            for (std::size_t n = 0; n < i; ++n) suyas->poner(donde[n]);
            vocablo = true;
        }
    }
    return vocablo;
}

// A piece read as the mark that would take its place.
void como_marca(Lectura& x) {
    static const std::u32string marca = u8::decodificar(OCULTO);
    x.nucleo = marca;
    x.palabra = x.plano = x.baja = OCULTO;
    x.rp = x.rn = 0;
}

// Whether the keyword at `k` reads as one of OBS's or a streamer's words
// once the word `v` after it is hidden (none when past the end), and the
// word `previa` before it too when `previa_oculta`: as a text read again
// reads it.
bool Leido::de_vocabulario_con_marcas(std::size_t k, std::size_t previa, std::size_t v, bool previa_oculta) {
    std::optional<Lectura> antes_v;
    if (v < lecturas.size()) {
        antes_v = lecturas[v];
        como_marca(lecturas[v]);
    }
    std::optional<Lectura> antes_previa;
    if (previa_oculta) {
        antes_previa = lecturas[previa];
        como_marca(lecturas[previa]);
    }
    const bool vocablo = de_vocabulario(k, previa);
    if (antes_v) lecturas[v] = *antes_v;
    if (antes_previa) lecturas[previa] = *antes_previa;
    return vocablo;
}

// Whether a clause about the name at `k` («clave: está en el post-it, es
// x») ends on a linking word and a value that looks like one: the name is
// a secret's, whatever words of OBS's or a streamer's the clause opens
// with («clave está en…»).
bool Leido::valor_tras_la_clausula(std::size_t k) const {
    return valor_tras_relativa(lecturas, siguiente(lecturas, k + 1, lecturas[k].linea));
}

bool valor_tras_relativa(const std::vector<Lectura>& l, std::size_t desde) {
    const std::size_t enlace = relativa(l, desde);
    if (enlace == l.size()) return false;
    const std::size_t linea = l[enlace].linea;
    std::size_t v = siguiente(l, enlace + 1, linea);
    while (v < l.size() && acompana(l[v])) v = siguiente(l, v + 1, linea);
    return v < l.size() && con_forma_de_valor(l[v].nucleo);
}

// The piece a soft keyword at `k` gives as its value: the first word past
// the word that says a value follows («la clave de este nivel es saltar»:
// «saltar») or, with none, the word right after it («clave Tigre-5544»);
// lecturas.size() when nothing stands there that can be a value; SIN_VALOR
// when the value is not on this line («es la siguiente», «mi clave es»).
std::size_t Leido::valor_anunciado(std::size_t k) const {
    const std::vector<Lectura>& l = lecturas;
    const std::size_t linea = l[k].linea;
    std::size_t j = siguiente(l, k + 1, linea);
    if (j == l.size()) return SIN_VALOR;
    if (!(l[k].a.espera_valor && !l[k].a.blanda)) {
        // Right after it: a value with no linking word.
        // Not signs alone nor a keyword itself («clave »», «CLAVE pin¿»),
        // nor a new clause («pin «pon la escena»»), as after a hard keyword.
        // Nor whose it is («clave wifi del evento: x»): the value is further on.
        if (!anuncia_valor(l[j]) && !(l[j].rp & (PREPOSICION | ACOMPANA)) && !(l[j].rn & SENALA) && !no_es_valor(l[j]) &&
            !corte(l, j) && !es(sin_signos(l[j].plano), EMISION))
            return j;
        bool dicho = false;
        if (const std::size_t enlace = relativa(l, j); enlace < l.size()) j = enlace;
        // Where a name before it awaits its value («pw 'key ? pon…»),
        // the words up to that value go with it, a new clause among them
        // too, and read as the mark: the look goes on past them.
        bool tras_nombre_duro = false;
        for (std::size_t i = k; i-- > 0 && l[i].linea == linea && !tras_nombre_duro;)
            if (!vacia(l[i])) {
                tras_nombre_duro = (l[i].a.dura || l[i].a.espera_valor) && l[i].a.nombra && !oculta_por_si(l[i]);
                break;
            }
        for (int n = 0; n < 6 && j < l.size() && (tras_nombre_duro || !corte(l, j)); ++n, j = siguiente(l, j + 1, linea)) {
            // What another name announces is that one's value: «la clave
            // caducó, contraseña: x» gives none to «clave», whatever x is.
            // A name joined to its value («token=x») goes whole and reads
            // «[oculto]» then: the look goes on past it, as past the mark.
            // So does a name joined to other letters in the clause of a
            // value before it («token=x t,clave»), which goes with it, when
            // it announces no value of its own.
            if (l[j].a.nombra && !oculta_por_si(l[j]) &&
                !(!palabra_clave_sola(l[j].plano) && !anuncia_valor(l[j]) && en_la_clausula_de_un_valor(j)))
                return l.size();
            if (anuncia_valor(l[j]) && (n == 0 || !(l[j].rp & DEBIL))) {
                dicho = true;
                break;
            }
        }
        if (!dicho) return SIN_VALOR;
        j = siguiente(l, j + 1, linea);
    } else if (const std::size_t enlace = relativa(l, j); enlace < l.size()) {
        // «pin: lo apunté en la libreta y es x»: the value after the clause.
        j = siguiente(l, enlace + 1, linea);
    }
    while (j < l.size() && (acompana(l[j]) || l[j].palabra.empty()) && cierre_de(l[j].nucleo.front()) == 0)
        j = siguiente(l, j + 1, linea);
    if (j == l.size() || (l[j].rn & SENALA) || (l[j].rp & DECLARA)) return SIN_VALOR;
    return j;
}

// A number alone, its thousands marked or not, signs after it aside: «500»,
// «1.200».
bool numero(std::u32string_view v) {
    while (!v.empty() && std::u32string_view(U".,;:!?)").find(v.back()) != std::u32string_view::npos) v.remove_suffix(1);
    if (v.empty() || !(v.front() >= U'0' && v.front() <= U'9')) return false;
    return std::all_of(v.begin(), v.end(), [](char32_t c) { return (c >= U'0' && c <= U'9') || c == U'.' || c == U','; });
}

// How far back from a quote the words of a request that shows a text may
// stand: «pon el texto de la fuente Bienvenida a "…"».
constexpr int PIEZAS_HASTA_EL_TEXTO = 8;

// Whether the soft keyword at `k` is a code of a shop's offer: one of
// CODIGOS_PUBLICOS with a word of DE_UNA_OFERTA after it in its sentence.
// Nothing between them names a secret, is one by its shape or is hidden,
// nor does a name or a key stand before it in its line: a word there may
// be hidden, the offer's too, and the line must read the same then. What a
// line before gave for a secret may stand before it («x, y usen el código
// ANA10 en la tienda»): hidden, it reads as the mark.
bool codigo_de_una_oferta(const std::vector<Lectura>& l, std::size_t k) {
    auto en = [](const auto& tabla, std::string_view p) { return std::find(std::begin(tabla), std::end(tabla), p) != std::end(tabla); };
    if (!en(CODIGOS_PUBLICOS, sin_signos(l[k].plano))) return false;
    auto otra_cosa = [&](std::size_t i) { return l[i].a.nombra || l[i].a.secreto || !l[i].direccion.empty(); };
    // A sentence's reach, so that a long line is not walked again for each
    // code in it.
    constexpr std::size_t ALCANCE = 24;
    const std::size_t linea = l[k].linea;
    for (std::size_t i = k, n = 0; i > 0 && l[i - 1].linea == linea; --i)
        if (++n > ALCANCE || (!vacia(l[i - 1]) && otra_cosa(i - 1))) return false;
    // A coupon is an offer by itself; a code, with an offer or a
    // percentage after it.
    if (en(DE_UNA_OFERTA, sin_signos(l[k].plano))) return true;
    auto porcentaje = [](std::string_view p) {
        while (!p.empty() && (p.back() == '.' || p.back() == ',' || p.back() == ')')) p.remove_suffix(1);
        return p.size() > 1 && p.back() == '%' && p[p.size() - 2] >= '0' && p[p.size() - 2] <= '9';
    };
    for (std::size_t i = siguiente(l, k + 1, linea), n = 0; i < l.size() && n < ALCANCE; i = siguiente(l, i + 1, linea), ++n) {
        if (otra_cosa(i) || marca(l[i]) || solo_marcas(l[i].nucleo)) return false;
        if (en(DE_UNA_OFERTA, sin_signos(l[i].plano)) || porcentaje(l[i].plano)) return true;
    }
    return false;
}

// Whether the piece at `k` stands in a quote that is a text the streamer
// asks OBS to show (A_LA_VISTA after a request of the catalogue, before
// the quote): «pon el texto "Código: ANA10" en la escena».
bool en_texto_a_la_vista(const std::vector<Lectura>& l, std::size_t k) {
    const std::size_t linea = l[k].linea;
    // The quote that holds it: the nearest one opened before it, or by it,
    // and not closed before it.
    std::size_t comilla = l.size();
    for (std::size_t i = k + 1, n = 0; i-- > 0 && n < MAXIMO_PIEZAS_ENTRE_COMILLAS;) {
        if (vacia(l[i])) continue;
        if (l[i].linea != linea) return false;
        ++n;
        const char32_t c = cierre_de(l[i].nucleo.front());
        if (c == 0) continue;
        for (std::size_t j = i; j < k; ++j)
            if (l[j].nucleo.substr(j == i ? 1 : 0).find(c) != std::u32string_view::npos) return false;
        comilla = i;
        break;
    }
    if (comilla == l.size()) return false;
    // No secret named, nor anything hidden, on the way back to the request:
    // a word there may be another name's value, which reads «[oculto]»
    // once hidden, and the request must read the same then.
    bool texto = false;
    for (std::size_t i = comilla, n = 0; i-- > 0 && n < PIEZAS_HASTA_EL_TEXTO;) {
        if (vacia(l[i])) continue;
        if (l[i].linea != linea || l[i].a.nombra || l[i].a.secreto || marca(l[i]) || !l[i].direccion.empty())
            return false;
        ++n;
        if (l[i].rn & A_LA_VISTA) texto = true;
        else if (texto && (l[i].rn & CORTE) && (l[i].rn & DESCRIBE)) return true;
    }
    return false;
}

// What a piece is by itself (its folded forms, its roles in the table,
// its analysis, the address it reads as) depends on its characters alone,
// and on the held secrets too short to give a piece: the words a thread
// reads again and again («mi», «contraseña», «es») are read once. Kept
// small, and forgotten whole when full. The pieces of a Leido look into
// what it keeps, so it is forgotten only when no Leido of the thread
// stands: until then a full memory keeps no more.
class LecturasDePiezas {
public:
    struct Guardada {
        TextosDePieza textos;
        Lectura lectura;  // looks into `textos`
    };
    // Fills `l` from the piece of characters `original` when that piece
    // was read before.
    bool dar(std::string_view original, Lectura& l) const {
        if (!en_uso_ || huecos_.empty()) return false;
        const Hueco& h = huecos_[lugar(original, mezcla(original))];
        if (h.guardada == nullptr) return false;
        const std::u32string_view nucleo = l.nucleo;
        const std::size_t linea = l.linea;
        l = h.guardada->lectura;
        l.nucleo = nucleo;
        l.linea = linea;
        return true;
    }
    // Where the texts of the piece `original`, not read before, are kept;
    // none when they are not kept here.
    Guardada* sitio(std::string_view original) {
        if (!en_uso_ || original.size() > MAS_LARGA || guardadas_.size() >= MAXIMO) return nullptr;
        return &guardadas_.emplace_back();
    }
    // Before its neighbours are read: what it is by itself.
    void guardar(Guardada& g, const Lectura& l) {
        g.lectura = l;
        g.lectura.nucleo = {};
        g.lectura.linea = 0;
        if (huecos_.empty()) huecos_.resize(HUECOS);
        const std::string_view original = g.textos.original;
        const std::uint64_t m = mezcla(original);
        huecos_[lugar(original, m)] = {original, m, &g};
    }
    // A Leido starts reading (`conocidos`: the secrets it reads with), or
    // is gone.
    void empezar(const std::vector<std::string>& conocidos) {
        if (vivos_ == 0 && guardadas_.size() >= MAXIMO) {
            std::fill(huecos_.begin(), huecos_.end(), Hueco{});
            guardadas_.clear();
        }
        ++vivos_;
        // A held secret too short to give a piece is sought as a whole
        // piece, by the analysis: with one held, no piece is taken from here.
        en_uso_ = std::none_of(conocidos.begin(), conocidos.end(),
                               [](const std::string& s) { return !s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO; });
    }
    void terminar() { --vivos_; }

private:
    static constexpr std::size_t MAXIMO = 1024;
    static constexpr std::size_t MAS_LARGA = 48;  // longer pieces (keys, addresses) seldom come again
    // The pieces kept, found by their characters: open addressing over
    // twice as many places as pieces kept, so that a look seldom goes past
    // the first place and always ends on an empty one.
    static constexpr std::size_t HUECOS = 2 * MAXIMO;
    struct Hueco {
        std::string_view original;
        std::uint64_t mezcla = 0;
        const Guardada* guardada = nullptr;  // none: empty
    };
    // FNV-1a.
    static std::uint64_t mezcla(std::string_view s) {
        std::uint64_t h = 0xCBF29CE484222325u;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
        return h ^ (h >> 29);
    }
    // The place of `original`, or the empty one where it would go.
    std::size_t lugar(std::string_view original, std::uint64_t m) const {
        for (std::size_t i = m & (HUECOS - 1);; i = (i + 1) & (HUECOS - 1)) {
            const Hueco& h = huecos_[i];
            if (h.guardada == nullptr || (h.mezcla == m && h.original == original)) return i;
        }
    }
    std::deque<Guardada> guardadas_;
    std::vector<Hueco> huecos_;
    bool en_uso_ = false;
    int vivos_ = 0;  // the Leido of the thread that stand
};

LecturasDePiezas& lecturas_de_piezas() {
    thread_local LecturasDePiezas l;
    return l;
}

// What a piece is by itself, read from its characters (`x.original`), its
// texts kept in `x`.
void leer_sola(Lectura& l, TextosDePieza& x, bool ascii, bool al_corte, const std::vector<std::string>& conocidos) {
    std::string normal;
    l.original = x.original;
    if (ascii) {
        // ASCII (most words): its own compatible form, lowercased by
        // itself, with no accent or sign of another script to take off.
        x.baja = x.original;
        for (char& c : x.baja)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        l.baja = x.baja;
        l.plano = x.baja;
    } else {
        const std::u32string compatible = u::compatible(l.nucleo);
        const std::u32string baja32 = u::minusculas(compatible);
        std::u32string plano32 = baja32;
        for (char32_t& c : plano32) c = sin_tilde_ni_signos(c);
        normal = u8::codificar(compatible);
        x.baja = u8::codificar(baja32);
        x.plano = u8::codificar(plano32);
        l.baja = x.baja;
        l.plano = x.plano;
    }
    const Pieza pieza{ascii ? l.original : std::string_view(normal), l.baja, l.plano, al_corte};
    l.a = analizar(pieza, l.original, conocidos);
    std::string_view palabra = l.plano;
    while (!palabra.empty() && std::string_view(":=,").find(palabra.back()) != std::string_view::npos)
        palabra.remove_suffix(1);
    // An ellipsis is a pause, not the end of the sentence: «la clave… es x»
    // still names what follows («…» reads as one «.» folded).
    if (l.baja.ends_with("\u2026") || l.baja.ends_with("..."))
        while (palabra.size() > 1 && palabra.back() == '.') palabra.remove_suffix(1);
    // Signs alone link a name to its value («clave -> x», «pin: x»);
    // a lone «>» is left for the reading in its place to settle.
    if (!palabra.empty() && palabra != ">" && palabra.find_first_not_of("-=>:") == std::string_view::npos)
        palabra = {};
    if (std::find(std::begin(FLECHAS), std::end(FLECHAS), palabra) != std::end(FLECHAS)) palabra = {};
    l.palabra = palabra;
    l.rp = papeles(l.palabra);
    l.rn = papeles(sin_signos(l.plano));
    if (l.plano.find("://") != std::string::npos && !tiene_url_con_clave(pieza) && !tiene_token_telegram(pieza)) {
        x.direccion = direccion_leida(l.original);
        l.direccion = x.direccion;
        if (!l.direccion.empty()) l.a = Analisis{};
    }
}

namespace {

// The room of the pieces of the last text read on the thread, empty, for
// the next one: most texts the rules read are a line or two, one after
// another.
struct SitioDeLasPiezas {
    std::vector<Trozo> trozos;
    std::vector<Lectura> lecturas;
};

SitioDeLasPiezas& sitio_de_las_piezas() {
    thread_local SitioDeLasPiezas r;
    return r;
}

}  // namespace

Leido::~Leido() {
    lecturas_de_piezas().terminar();
    SitioDeLasPiezas& r = sitio_de_las_piezas();
    // A text read while another is: the one kept is the larger, if short.
    if (r.trozos.capacity() < trozos.capacity() && trozos.capacity() <= PIEZAS_DE_UN_TEXTO_CORTO) {
        trozos.clear();
        r.trozos.swap(trozos);
    }
    if (r.lecturas.capacity() < lecturas.capacity() && lecturas.capacity() <= PIEZAS_DE_UN_TEXTO_CORTO) {
        lecturas.clear();
        r.lecturas.swap(lecturas);
    }
}

// The first bytes of the second words of FRASES_SIN_VALOR, by their low
// five bits: a piece that opens with none of them is no such word.
constexpr std::uint32_t INICIALES_DE_SEGUNDAS = [] {
    std::uint32_t m = 0;
    for (const FraseSinValor& f : FRASES_SIN_VALOR) m |= 1u << (f.segunda.front() & 31);
    return m;
}();

// The first word of a pair of FRASES_SIN_VALOR says how or how often,
// as a word of DESCRIBE does: it ends the wait for a value. Each piece is
// looked at once, as the second word of a pair after the piece before it
// on its line: few are.
void Leido::marcar_frases_sin_valor() {
    std::size_t previa = lecturas.size();
    for (std::size_t j = 0; j < lecturas.size(); ++j) {
        if (vacia(lecturas[j])) continue;
        const std::size_t k = std::exchange(previa, j);
        if (k == lecturas.size() || lecturas[k].linea != lecturas[j].linea) continue;
        const std::string_view segunda = sin_signos(lecturas[j].plano);
        if (segunda.empty() || !(INICIALES_DE_SEGUNDAS & (1u << (segunda.front() & 31)))) continue;
        bool alguna = false;
        for (const FraseSinValor& f : FRASES_SIN_VALOR) alguna = alguna || f.segunda == segunda;
        if (!alguna) continue;
        Lectura& l = lecturas[k];
        if (l.a.nombra || l.plano != sin_signos(l.plano)) continue;
        const bool frase = std::any_of(std::begin(FRASES_SIN_VALOR), std::end(FRASES_SIN_VALOR), [&](const FraseSinValor& f) {
            return f.segunda == segunda && (f.primera == "*" ? solo_letras(l) : f.primera == l.plano);
        });
        if (frase) {
            l.rp |= DESCRIBE;
            l.rn |= DESCRIBE;
        }
    }
}

Leido::Leido(std::u32string texto, bool cortado, const std::vector<std::string>& conocidos, bool sigue)
    : t(std::move(texto)) {
    lecturas_de_piezas().empezar(conocidos);
    try {
        leer(cortado, conocidos, sigue);
    } catch (...) {
        lecturas_de_piezas().terminar();
        throw;
    }
}

void Leido::leer(bool cortado, const std::vector<std::string>& conocidos, bool sigue) {
    {
        SitioDeLasPiezas& r = sitio_de_las_piezas();
        trozos.swap(r.trozos);
        lecturas.swap(r.lecturas);
    }
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i;
        // A visible ASCII character, as most are, is no space: told apart here.
        while (j < t.size() && ((t[j] > U' ' && t[j] < 0x7F) || !u8::es_espacio(t[j]))) ++j;
        trozos.push_back({i, j, j < t.size()});
        i = j < t.size() ? j + 1 : j;
    }
    // The last piece with characters: a linking word there may be the value itself.
    ultimo = trozos.size();
    for (std::size_t k = trozos.size(); !sigue && k-- > 0;)
        if (trozos[k].fin > trozos[k].inicio) {
            ultimo = k;
            break;
        }

    lecturas.resize(trozos.size());
    LecturasDePiezas& ya_leidas = lecturas_de_piezas();
    // The characters of a piece in UTF-8, where the thread's memory is
    // asked for it.
    thread_local std::string utf8;
    std::size_t linea = 0;
    bool tras_nombre = false;  // the piece before with characters names a secret
    for (std::size_t k = 0; k < trozos.size(); ++k) {
        const Trozo& z = trozos[k];
        Lectura& l = lecturas[k];
        l.linea = linea;
        if (z.con_espacio && (t[z.fin] == U'\n' || t[z.fin] == U'\r')) ++linea;
        l.nucleo = std::u32string_view(t.data() + z.inicio, z.fin - z.inicio);
        if (l.nucleo.empty()) continue;
        const bool ascii = std::all_of(l.nucleo.begin(), l.nucleo.end(), [](char32_t c) { return c < 0x80; });
        utf8.clear();
        if (ascii) {
            utf8.resize(l.nucleo.size());
            for (std::size_t i = 0; i < l.nucleo.size(); ++i) utf8[i] = static_cast<char>(l.nucleo[i]);
        } else {
            for (const char32_t c : l.nucleo) u8::anexar(utf8, c);
        }
        // A piece that runs into the cut is read by itself.
        const bool al_corte = cortado && !z.con_espacio;
        if (al_corte || !ya_leidas.dar(utf8, l)) {
            LecturasDePiezas::Guardada* guardada = al_corte ? nullptr : ya_leidas.sitio(utf8);
            TextosDePieza* x = guardada ? &guardada->textos : propios.emplace_back(std::make_unique<TextosDePieza>()).get();
            x->original = utf8;
            leer_sola(l, *x, ascii, al_corte, conocidos);
            if (guardada) ya_leidas.guardar(*guardada, l);
        }
        // «Ajustes > Emisión»: a lone «>» walks a menu and gives no value,
        // unless it follows a secret's name («clave > x»), where it links
        // the name to its value as «->» does. The piece before decides it,
        // so it is settled here and not kept with the piece.
        if (l.palabra == ">" && tras_nombre) {
            l.palabra = {};
            l.rp = papeles(l.palabra);
        }
        tras_nombre = l.a.nombra;
    }
    marcar_frases_sin_valor();
    // The sign each piece's line left open before it.
    char32_t abierto = 0;
    for (std::size_t k = 0, linea_vista = SIZE_MAX; k < lecturas.size(); ++k) {
        Lectura& l = lecturas[k];
        if (vacia(l)) continue;
        if (l.linea != std::exchange(linea_vista, l.linea)) abierto = 0;
        l.abierto = abierto;
        if (abierto != 0 && l.nucleo.find(abierto) != std::u32string_view::npos) abierto = 0;
        else if (const char32_t c = cierre_de_signo(l.nucleo.front()); c != 0 && l.nucleo.find(c, 1) == std::u32string_view::npos)
            abierto = c;
    }
    // What a soft keyword is depends on its neighbours: «contra» names a
    // secret only after an article or a possessive («jugamos contra Ana»
    // names none); «clave del directo», «key del stream», «stream key» and
    // «clave de twitch» are names as hard as «contraseña»; OBS's and a
    // streamer's words («clave de croma», «Key Light») name none; and the
    // others name a secret only when their value looks like one.
    std::size_t antes = lecturas.size();
    for (std::size_t k = 0; k < lecturas.size(); ++k) {
        Lectura& l = lecturas[k];
        if (vacia(l)) continue;
        const std::size_t previa = antes;
        antes = k;
        if (!l.a.nombra) continue;
        const bool misma_linea = previa < lecturas.size() && lecturas[previa].linea == l.linea;
        PalabrasDelVocablo suyas;
        if (!valor_tras_la_clausula(k) && de_vocabulario(k, misma_linea ? previa : lecturas.size(), &suyas)) {
            // «mute key» whose «mute» goes with a value's clause reads
            // «[oculto] key» then: a name, when a value follows that looks
            // like one.
            if (misma_linea && std::find(suyas.piezas.begin(), suyas.piezas.begin() + suyas.n, previa) ==
                                   suyas.piezas.begin() + suyas.n &&
                !de_vocabulario_con_marcas(k, previa, lecturas.size(), true)) {
                const std::size_t v = valor_anunciado(k);
                if (v == SIN_VALOR || (v < lecturas.size() && con_forma_de_valor(lecturas[v].nucleo))) l.callada_por = previa;
                if (v < lecturas.size() && l.callada_por == previa && v == siguiente(lecturas, k + 1, l.linea) &&
                    !anuncia_valor(l) && l.a.blanda && !lecturas[v].a.secreto && lecturas[v].direccion.empty() &&
                    !marca(lecturas[v]))
                    l.valor_tras_callada = v;
            } else if (misma_linea && nombre_de_objeto(k, previa) &&
                       !de_vocabulario_con_marcas(k, previa, lecturas.size(), true)) {
                // «la fuente Contraseña» whose «fuente» goes with a value's
                // quote or clause reads «[oculto] Contraseña» then: the name
                // of a secret, as hard as the keyword is.
                const std::size_t v = valor_anunciado(k);
                if (l.a.dura || v == SIN_VALOR || (v < lecturas.size() && con_forma_de_valor(lecturas[v].nucleo))) {
                    l.callada_por = previa;
                    l.callada_dura = !l.a.blanda;
                }
            }
            l.a = Analisis{};
            for (std::size_t i = 0; i < suyas.n; ++i) lecturas[suyas.piezas[i]].vocablo = k;
            continue;
        }
        l.calla_tras_marca = misma_linea && !marca(lecturas[previa]) &&
                             de_vocabulario_con_marcas(k, previa, lecturas.size(), true);
        if (l.a.blanda)
            for (std::size_t j = siguiente(lecturas, k + 1, l.linea), n = 0; j < lecturas.size() && n < 4;
                 j = siguiente(lecturas, j + 1, l.linea), ++n)
                if (!marca(lecturas[j]) && de_vocabulario_con_marcas(k, misma_linea ? previa : lecturas.size(), j, false)) {
                    l.calla_si_se_oculta = j;
                    break;
                }
        // The stream's own text: a soft keyword there names nothing.
        if (!l.a.dura && en_texto_a_la_vista(lecturas, k)) {
            l.a = Analisis{};
            continue;
        }
        const std::string_view nucleo = sin_signos(l.plano);
        // «secret sauce», «keep it secret until…»: what it describes
        // follows it, no value.
        if (l.a.dura && es(nucleo, ADJETIVO) && palabra_clave_sola(l.plano) && !separador_de_valor(l.plano.back())) {
            const std::size_t j = siguiente(lecturas, k + 1, l.linea);
            if (j < lecturas.size() && !anuncia_valor(lecturas[j]) && !(lecturas[j].rp & (PREPOSICION | ACOMPANA)) &&
                !no_es_valor(lecturas[j]) && !con_forma_de_valor(lecturas[j].nucleo)) {
                l.a = Analisis{};
                l.valor_sin_forma = j;
                l.dura_sin_forma = true;
                continue;
            }
        }
        // «el código que me dio twitch TW-8812-QX»: a relative clause of the
        // name and a value right after it, with no linking word, names a
        // secret, and that word is its value.
        if (!l.a.secreto && !anuncia_valor(l)) {
            const std::size_t v = leer_relativa(lecturas, siguiente(lecturas, k + 1, l.linea)).valor;
            if (v < lecturas.size()) {
                if (!lecturas[v].a.secreto && lecturas[v].direccion.empty() && !marca(lecturas[v]))
                    lecturas[v].valor_directo = true;
                l.a.dura = true;
                l.a.blanda = false;
                continue;
            }
        }
        if (l.a.dura || l.a.secreto) continue;
        if (es(nucleo, TRAS_ARTICULO) && !(misma_linea && (lecturas[previa].rp & DETERMINA))) {
            l.a = Analisis{};
            continue;
        }
        // «tokens de canal: 500»: how many.
        if (es(nucleo, CUENTA)) {
            const std::size_t v = valor_anunciado(k);
            if (v < lecturas.size() && numero(lecturas[v].nucleo)) {
                l.a = Analisis{};
                l.valor_sin_forma = v;
                continue;
            }
        }
        const bool plural = es(nucleo, PLURAL);
        // Not whose it is when that word is the value of a name before it
        // («Authorization =tarjeta clave…»), nor when it goes with the clause
        // of a value given before it («token=x … wifi pin»): read again, it
        // is a mark.
        const bool por_la_previa = !plural && misma_linea && es(sin_signos(lecturas[previa].plano), EMISION) &&
                                   !nombre_justo_antes(lecturas, previa) && !en_la_clausula_de_un_valor(previa);
        bool de_emision = false;
        std::size_t j = k + 1;
        for (int n = 0; n < 3 && !de_emision && !plural; ++n) {
            while (j < lecturas.size() && vacia(lecturas[j])) ++j;
            if (j == lecturas.size() || lecturas[j].linea != l.linea) break;
            const Lectura& x = lecturas[j++];
            // «clave nueva:», «la clave actual es x», «clave wifi: x»: what
            // it is like or whose, with no preposition, and the value said
            // to follow, make it the name of one.
            if (n == 0 && (((x.rn & ACOMPANA) && !(x.rn & DETERMINA) && !(x.rn & ABRE)) || (x.rn & EMISION))) {
                const std::size_t tras = siguiente(lecturas, j, l.linea);
                de_emision = separador_de_valor(x.plano.back()) ||
                             (tras < lecturas.size() && (lecturas[tras].rp & DECLARA) && !(lecturas[tras].rp & DEBIL)) ||
                             (tras < lecturas.size() && (x.rn & EMISION) && !separador_de_valor(l.plano.back()) &&
                              valor_sin_enlace(lecturas[tras]));
                break;
            }
            if (n == 0 && !(x.rp & PREPOSICION)) break;
            if (n > 0 && es(sin_signos(x.plano), EMISION)) de_emision = true;
            else if (n > 0 && !(x.rp & DETERMINA)) break;
        }
        if (de_emision || por_la_previa) {
            // Hard by the word before it alone («cuenta clave»): once that
            // word is hidden, read again, it is soft.
            if (!de_emision) l.calla_tras_marca = true;
            l.a.dura = true;
            l.a.blanda = false;
            continue;
        }
        // Not whose it is, a code of a shop's offer names none.
        if (codigo_de_una_oferta(lecturas, k)) {
            l.a = Analisis{};
            continue;
        }
        if (es(nucleo, CON_DUENO)) {
            l.a = Analisis{};
            continue;
        }
        // «la contra de este juego»: of anything but a service or a stream,
        // it is the downside of that thing.
        if (es(nucleo, TRAS_ARTICULO)) {
            const std::size_t tras = siguiente(lecturas, k + 1, l.linea);
            if (tras < lecturas.size() && (lecturas[tras].rp & PREPOSICION)) l.a = Analisis{};
            // «la contra Gato55»: a value right after it, with no linking word.
            else if (tras < lecturas.size() && !anuncia_valor(l) && con_forma_de_valor(lecturas[tras].nucleo) &&
                     !lecturas[tras].a.secreto && lecturas[tras].direccion.empty() && !marca(lecturas[tras]))
                lecturas[tras].valor_directo = true;
            continue;
        }
        std::size_t v = valor_anunciado(k);
        // Someone's own («mi clave es x»): a value whatever it looks like,
        // but for advice, a verb with more plain words after it («mi
        // secreto es practicar mucho»).
        // A key or an address right after it is hidden by its shape alone:
        // «el pin 4821», «mi pin 4821».
        auto valor_directo = [&] {
            if (v < lecturas.size() && v == siguiente(lecturas, k + 1, l.linea) && !anuncia_valor(l) && l.a.blanda &&
                con_forma_de_valor(lecturas[v].nucleo) && !lecturas[v].a.secreto && lecturas[v].direccion.empty() &&
                !marca(lecturas[v]))
                lecturas[v].valor_directo = true;
        };
        if (misma_linea && (lecturas[previa].rp & POSESIVO) && !consejo(lecturas, v)) {
            valor_directo();
            continue;
        }
        if (v == SIN_VALOR) continue;
        if (v == lecturas.size() || !con_forma_de_valor(lecturas[v].nucleo)) {
            l.a = Analisis{};
            const std::size_t p = misma_linea ? previa : lecturas.size();
            // Another name's value ahead gives it none: the word right after
            // it, should the rules hide it, reads as its value then.
            if (v == lecturas.size()) v = siguiente(lecturas, k + 1, l.linea);
            if (v < lecturas.size() && !de_vocabulario_con_marcas(k, p, v, false)) {
                l.valor_sin_forma = v;
                l.sin_nombre_tras_marca = p < lecturas.size() && de_vocabulario_con_marcas(k, p, v, true);
            }
            continue;
        }
        valor_directo();
    }
    senalar_la_linea_siguiente();
    // Read: what the rules ask of a piece now is kept.
    for (const Lectura& l : lecturas) l.es_corte = l.sin_valor = -1;
}

// The words that end a line pointing at its value in the next one: a word
// that says where («siguiente», «abajo», «esta», «aquí», «paso» of «la que
// te paso») with the articles, prepositions and pronouns around it, after
// the name of a secret or a word that says a value follows. Those words
// are never the value («la siguiente», «esta de aquí», «la que te paso»),
// but one alone that is no short word of a sentence («es abajo», «es
// paso») may be: it goes as a value would, and the line points all the
// same.
void Leido::senalar_la_linea_siguiente() {
    apuntan.assign(lecturas.empty() ? 0 : lecturas.back().linea + 1, false);
    constexpr std::uint32_t ALREDEDOR = ACOMPANA | DETERMINA | PREPOSICION | PRONOMBRE | SENALA;
    for (std::size_t fin = lecturas.size(); fin > 0;) {
        // The pieces with characters of the line that ends before `fin`,
        // from its last one back.
        const std::size_t linea = lecturas[fin - 1].linea;
        std::size_t k = fin;
        std::size_t cola = 0;  // the words of the end that points
        bool senal = false, cortas = true, cerrada = false;
        std::size_t antes = lecturas.size();
        for (; k > 0 && lecturas[k - 1].linea == linea; --k) {
            const Lectura& x = lecturas[k - 1];
            if (vacia(x) || cerrada) continue;
            const bool alrededor = cierre_de(x.nucleo.front()) == 0 && !x.a.nombra && !x.a.secreto &&
                                   x.direccion.empty() && ((x.rn & ALREDEDOR) || sin_signos(x.plano) == "que");
            if (!alrededor) {
                antes = k - 1;
                cerrada = true;
                continue;
            }
            ++cola;
            senal = senal || (x.rn & SENALA);
            cortas = cortas && (x.rn & CORTA);
        }
        const std::size_t inicio = k;
        fin = inicio;
        if (!senal || antes == lecturas.size()) continue;
        const Lectura& previa = lecturas[antes];
        if (!anuncia_valor(previa) && !(previa.a.nombra && palabra_clave_sola(previa.plano))) continue;
        apuntan[linea] = true;
        if (cola == 1 && !cortas) continue;
        for (std::size_t i = antes + 1; i < lecturas.size() && lecturas[i].linea == linea; ++i)
            if (!vacia(lecturas[i])) lecturas[i].senala = true;
    }
}

}  // namespace lib::redaccion
