#include "lib/redactor.hpp"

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
#include <unordered_map>
#include <unordered_set>
#include <mutex>
#include <optional>
#include <utility>

namespace lib {

namespace {

namespace u = lib::unicode;
namespace u8 = lib::utf8;
using namespace redaccion;
using namespace redaccion::rol;

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool base64url(char c) { return ascii_alnum(c) || c == '-' || c == '_'; }
bool digito(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

template <class Clase>
std::size_t corrida(std::string_view s, std::size_t desde, Clase clase) {
    std::size_t n = 0;
    while (desde + n < s.size() && clase(s[desde + n])) ++n;
    return n;
}

// What one piece is matched in. `cortado`: the piece runs into the cut of a
// long text, so a key that reaches its end may have been longer.
struct Pieza {
    std::string_view normal;  // compatible form, case kept
    std::string_view baja;    // folded
    std::string_view plano;   // folded, Spanish accents and ñ taken off
    bool cortado = false;

    // A run of `n` characters starting at `desde` is long enough; one that runs
    // into the cut needs only `piso`.
    bool basta(std::string_view s, std::size_t desde, std::size_t n, std::size_t minimo, std::size_t piso = 0) const {
        return n >= minimo || (cortado && desde + n == s.size() && n >= piso);
    }
};

// eyJ<10+>.<10+>. Every "eyJ" of one run of Base64url characters ends where
// the run ends, so only the first of each run is measured: a run of "eyJ"
// repeated costs its length once, not once per "eyJ".
bool tiene_jwt(const Pieza& p) {
    const std::string_view s = p.normal;
    for (auto i = s.find("eyJ"); i != std::string_view::npos; i = s.find("eyJ", i + 1)) {
        const std::size_t cabeza = corrida(s, i, base64url);
        if (p.basta(s, i, cabeza, SIZE_MAX, 10)) return true;
        if (cabeza >= 13 && i + cabeza < s.size() && s[i + cabeza] == '.') {
            const std::size_t desde = i + cabeza + 1;
            if (p.basta(s, desde, corrida(s, desde, base64url), 10)) return true;
        }
        i += cabeza == 0 ? 0 : cabeza - 1;
    }
    return false;
}

// A prefix at the start of a word, followed by at least `minimo` key
// characters. A later prefix inside the run already measured ends where that
// run ends: measured once, so a run of prefixes costs its length once.
template <class Clase>
bool tiene_clave(const Pieza& p, std::string_view s, std::string_view prefijo, std::size_t minimo, Clase clase) {
    std::size_t fin_medido = 0;
    for (auto i = s.find(prefijo); i != std::string_view::npos; i = s.find(prefijo, i + 1)) {
        if (i > 0 && ascii_alnum(s[i - 1])) continue;
        const std::size_t desde = i + prefijo.size();
        if (desde < fin_medido) {
            if (p.basta(s, desde, fin_medido - desde, minimo)) return true;
            continue;
        }
        const std::size_t n = corrida(s, desde, clase);
        if (p.basta(s, desde, n, minimo)) return true;
        fin_medido = desde + n;
    }
    return false;
}

// <digits>:<35 characters>, a few fewer when the bot's number is long
// enough to say what it is.
bool tiene_token_telegram(const Pieza& p) {
    const std::string_view s = p.normal;
    for (auto i = s.find(':'); i != std::string_view::npos; i = s.find(':', i + 1)) {
        if (i == 0 || !digito(s[i - 1])) continue;
        // Cut short, only a bot's id (six digits or more) makes it one.
        const std::size_t id = std::min<std::size_t>(i, CIFRAS_DE_BOT);
        const bool largo = corrida(s, i - id, digito) >= id && id == CIFRAS_DE_BOT;
        if (p.basta(s, i + 1, corrida(s, i + 1, base64url), largo ? LARGO_TOKEN_DE_BOT : 35, largo ? 1 : SIZE_MAX))
            return true;
    }
    return false;
}

// A canonical UUID (8-4-4-4-12 hexadecimal digits): a name OBS and Windows
// give things, not a secret.
bool uuid(std::string_view r) {
    if (r.size() != 36) return false;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const bool guion = i == 8 || i == 13 || i == 18 || i == 23;
        if (guion ? r[i] != '-' : !hex(r[i])) return false;
    }
    return true;
}

// Whether a run of Base64url characters looks random (FORMA_ALEATORIA):
// long, with digits, and letters and digits (or cases) changing often,
// as no word, name or number does («gy0f2k9x8m3n…», «q8w2-4kd9-zm1p-…»).
bool aleatorio(std::string_view r) {
    const FormaAleatoria& f = FORMA_ALEATORIA;
    if (r.size() < f.largo_minimo || uuid(r)) return false;
    std::size_t cifras = 0, cambios = 0, cambios_de_caja = 0;
    std::bitset<128> vistos;
    int clase_antes = -1, caja_antes = -1;  // letter 0, digit 1; lower 0, upper 1
    for (char c : r) {
        vistos[static_cast<unsigned char>(c) & 0x7F] = true;
        if (c == '-' || c == '_') continue;
        const int clase = digito(c) ? 1 : 0;
        cifras += static_cast<std::size_t>(clase);
        if (clase_antes >= 0 && clase != clase_antes) ++cambios;
        clase_antes = clase;
        if (clase == 0) {
            const int caja = c >= 'A' && c <= 'Z' ? 1 : 0;
            if (caja_antes >= 0 && caja != caja_antes) ++cambios_de_caja;
            caja_antes = caja;
        }
    }
    return cifras >= f.cifras_minimas && vistos.count() >= f.distintos_minimos &&
           (cambios >= f.cambios_minimos || (cambios_de_caja >= f.cambios_de_caja && cifras >= f.cifras_con_caja));
}

// A random-looking run anywhere in the piece.
bool tiene_aleatorio(const Pieza& p) {
    const std::string_view s = p.normal;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = corrida(s, i, base64url);
        if (n >= FORMA_ALEATORIA.largo_minimo && aleatorio(s.substr(i, n))) return true;
        i += n + 1;
    }
    return false;
}

// 32+ hexadecimal digits in a row, with both digits and letters among them (a
// random token of that length all but always has both; "aaaa…" or a long
// number is no token).
bool tiene_hex_largo(const Pieza& p) {
    const std::string_view s = p.normal;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = corrida(s, i, hex);
        if (n > 0 && p.basta(s, i, n, 32, 16)) {
            const std::string_view run = s.substr(i, n);
            const auto cifras = static_cast<std::size_t>(std::count_if(run.begin(), run.end(), digito));
            if (cifras > 0 && cifras < n) return true;
        }
        i += n + 1;
    }
    return false;
}

// scheme://user:password@host — a ":" in the part before "@", which ends
// before the path, the query or the fragment.
bool tiene_url_con_clave(const Pieza& p) {
    const std::string_view s = p.normal;
    for (auto i = s.find("://"); i != std::string_view::npos; i = s.find("://", i + 1)) {
        const std::size_t desde = i + 3;
        const std::size_t fin = std::min(s.find_first_of("/?#", desde), s.size());
        const std::string_view autoridad = s.substr(desde, fin - desde);
        const auto arroba = autoridad.rfind('@');
        if (arroba != std::string_view::npos && autoridad.substr(0, arroba).find(':') != std::string_view::npos)
            return true;
        // Cut before the "@" could be seen.
        if (p.cortado && fin == s.size() && autoridad.find(':') != std::string_view::npos) return true;
    }
    return false;
}

// Whether a query parameter's name names a secret.
bool parametro_secreto(std::string_view nombre) {
    return std::find(std::begin(PARAMETROS_SECRETOS), std::end(PARAMETROS_SECRETOS), nombre) !=
               std::end(PARAMETROS_SECRETOS) ||
           nombre.find("token") != std::string::npos || nombre.find("key") != std::string::npos ||
           nombre.find("pass") != std::string::npos || nombre.find("secret") != std::string::npos;
}

std::string en_minusculas(std::string_view s) {
    std::string b(s);
    for (char& c : b) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return b;
}

// From which segment of its path an address holds a key (RUTAS_CON_CLAVE);
// SIZE_MAX when none does.
std::size_t segmento_con_clave(std::string_view esquema, std::string_view anfitrion, std::string_view ruta) {
    const std::string host = en_minusculas(anfitrion.substr(anfitrion.rfind('@') + 1));
    const std::string_view sin_puerto = std::string_view(host).substr(0, host.find(':'));
    for (const RutaConClave& r : RUTAS_CON_CLAVE) {
        if (!r.esquema.empty() && r.esquema != esquema) continue;
        if (!r.anfitrion.empty() && sin_puerto != r.anfitrion && !sin_puerto.ends_with("." + std::string(r.anfitrion)))
            continue;
        if (!ruta.starts_with(r.ruta)) continue;
        return r.desde;
    }
    return SIZE_MAX;
}

// An address with its keys hidden: the password of its user («ws://ana:
// [oculto]@host», with `usuario`), the segments of its path that hold a
// key (RUTAS_CON_CLAVE: «rtmp://a.rtmp.youtube.com/live2/<key>», a
// webhook's token) or look random, and the value of a query or fragment
// parameter named as a secret («?token=…», «&passphrase=…»,
// «#access_token=…», «?streamid=#!::r=…»). Empty when it hides nothing.
// Only the keys go: the address still reads.
std::string direccion_sin_claves(std::string_view s, bool usuario = false) {
    const auto marca = s.find("://");
    if (marca == std::string_view::npos) return {};
    std::size_t inicio = marca;
    while (inicio > 0 && (ascii_alnum(s[inicio - 1]) || s[inicio - 1] == '+' || s[inicio - 1] == '.' || s[inicio - 1] == '-'))
        --inicio;
    const std::string esquema = en_minusculas(s.substr(inicio, marca + 3 - inicio));
    // The address ends before the signs that close a sentence or a quote,
    // but for the «]» of a value already hidden («…/live2/[oculto]»).
    std::size_t fin = s.size();
    while (fin > marca + 3 && !s.substr(0, fin).ends_with(OCULTO) &&
           std::string_view(".,;:!?)]}\"'>").find(s[fin - 1]) != std::string_view::npos)
        --fin;
    while (fin > marca + 3 && static_cast<unsigned char>(s[fin - 1]) >= 0x80) --fin;  // » ” and the like
    std::string salida(s.substr(0, marca + 3));
    bool oculto = false;
    std::size_t i = marca + 3;
    const std::size_t ruta = std::min(s.find_first_of("/?#", i), fin);
    const std::string_view autoridad = s.substr(i, ruta - i);
    const auto arroba = autoridad.rfind('@');
    const auto dos_puntos = arroba == std::string_view::npos ? arroba : autoridad.substr(0, arroba).find(':');
    if (usuario && dos_puntos != std::string_view::npos && dos_puntos + 1 < arroba) {
        salida.append(autoridad.substr(0, dos_puntos + 1)).append(OCULTO).append(autoridad.substr(arroba));
        oculto = true;
    } else {
        salida.append(autoridad);
    }
    i = ruta;
    const std::size_t con_clave = segmento_con_clave(esquema, autoridad, s.substr(ruta, fin - ruta));
    // The path.
    for (std::size_t segmento = 0; i < fin && s[i] == '/'; ++segmento) {
        salida += '/';
        const std::size_t siguiente = std::min(s.find_first_of("/?#", i + 1), fin);
        const std::string_view trozo = s.substr(i + 1, siguiente - i - 1);
        if (!trozo.empty() && (segmento >= con_clave || aleatorio(trozo))) {
            salida += OCULTO;
            oculto = true;
        } else {
            salida.append(trozo);
        }
        i = siguiente;
    }
    // The parameters of the query and of the fragment.
    while (i < fin && (s[i] == '?' || s[i] == '#' || s[i] == '&' || s[i] == ';')) {
        salida += s[i];
        std::size_t siguiente = std::min(s.find_first_of("&;#", i + 1), fin);
        std::string_view parametro = s.substr(i + 1, siguiente - i - 1);
        const auto igual = parametro.find('=');
        const std::string nombre = en_minusculas(parametro.substr(0, igual == std::string_view::npos ? 0 : igual));
        if (std::find(std::begin(PARAMETROS_ENTEROS), std::end(PARAMETROS_ENTEROS), nombre) != std::end(PARAMETROS_ENTEROS)) {
            siguiente = std::min(s.find('&', i + 1), fin);
            parametro = s.substr(i + 1, siguiente - i - 1);
        }
        const std::string_view valor = igual == std::string_view::npos ? parametro : parametro.substr(igual + 1);
        const bool secreto = igual != std::string_view::npos && igual + 1 < parametro.size() && parametro_secreto(nombre);
        if (secreto || aleatorio(valor)) {
            salida.append(parametro.substr(0, igual == std::string_view::npos ? 0 : igual + 1));
            salida += OCULTO;
            oculto = true;
        } else {
            salida.append(parametro);
        }
        i = siguiente;
    }
    if (!oculto) return {};
    salida.append(s, i, std::string_view::npos);
    return salida;
}

std::string_view sin_puntuacion(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) < 0x80 && !ascii_alnum(s.front())) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 0x80 && !ascii_alnum(s.back())) s.remove_suffix(1);
    return s;
}

// The same, Spanish quotes and signs too («token», ¿no?, …).
std::string_view sin_signos(std::string_view s) {
    constexpr std::array<std::string_view, 9> SIGNOS{"\u00AB", "\u00BB", "\u201C", "\u201D", "\u2018",
                                                     "\u2019", "\u00BF", "\u00A1", "\u2026"};
    for (bool quitado = true; quitado;) {
        quitado = false;
        s = sin_puntuacion(s);
        for (std::string_view signo : SIGNOS) {
            if (s.starts_with(signo)) {
                s.remove_prefix(signo.size());
                quitado = true;
            }
            if (s.ends_with(signo)) {
                s.remove_suffix(signo.size());
                quitado = true;
            }
        }
    }
    return s;
}

// A character as the rules read it: a Spanish letter without its accent,
// and a sign of any script as the ASCII sign it stands for, so that «, “, ¿
// or ¡ bound a word as a quote or a question mark does («¿clave:x?»).
char32_t sin_tilde_ni_signos(char32_t c) {
    if (c < 0x80) return c;
    switch (c) {
        case U'\u00AB': case U'\u00BB': case U'\u201C': case U'\u201D': case U'\u201E': case U'\u201F':
        case U'\u2039': case U'\u203A': case U'\u300C': case U'\u300D': case U'\u300E': case U'\u300F':
            return U'"';
        case U'\u2018': case U'\u2019': case U'\u201A': case U'\u201B': return U'\'';
        case U'\u00BF': case U'\uFF1F': return U'?';
        case U'\u00A1': case U'\uFF01': return U'!';
        case U'\u2026': case U'\u3002': return U'.';
        case U'\uFF1A': return U':';
        default: return u::sin_tilde(c);
    }
}

bool es_esquema(std::string_view baja) {
    return es(sin_puntuacion(baja), ESQUEMA);
}

struct Analisis {
    bool secreto = false;
    bool espera_valor = false;  // keyword with nothing after it: the next piece is its value
    // A soft keyword (below) whose value is ahead only once something says
    // so: "es", ":", "=" ("la clave es x"; "Clave de croma, Corrección" names
    // no value).
    bool blanda = false;
    // The piece names a secret: a keyword, hard or soft, with or without its
    // value.
    bool nombra = false;
    bool dura = false;  // ...by a hard keyword ("contraseña", "token")
};

bool separador_de_valor(char c) { return c == ':' || c == '='; }

// A soft keyword in the piece (`plano`: folded, without accents). With a value
// joined by ":" or "=" ("clave:x", "wifi_pass=x") the piece is secret; with
// nothing after it but ":" or "=" ("clave", "clave:", "clave_wifi=") its
// value is ahead. Any other word that merely holds one ("Clave-Obs", "clave,",
// "claves") is no keyword.
Analisis blanda(std::string_view plano) {
    Analisis a;
    auto letra = [](char c) { return ascii_alnum(c) || static_cast<unsigned char>(c) >= 0x80; };
    // Where the piece's last letter, digit or other character stands: a
    // separator before it has a value after it. Found once, and each
    // separator sought once from where the last search ended, so a piece of
    // "pin." repeated costs its length, not its length once per "pin".
    std::size_t ultima_letra = plano.size();
    for (std::size_t i = plano.size(); i-- > 0;)
        if (letra(plano[i])) {
            ultima_letra = i;
            break;
        }
    for (const Regla& r : REGLAS) {
        if (!(r.papeles & BLANDA)) continue;
        const std::string_view w = r.palabra;
        std::size_t separador = 0;
        bool buscado = false;
        for (auto i = plano.find(w); i != std::string_view::npos; i = plano.find(w, i + 1)) {
            const std::size_t fin = i + w.size();
            if ((i > 0 && letra(plano[i - 1])) || (fin < plano.size() && letra(plano[fin]))) continue;
            if (fin == plano.size()) {
                a.nombra = true;
                if (!a.espera_valor) a.blanda = true;
                a.espera_valor = true;
                continue;
            }
            if (!buscado || (separador != std::string_view::npos && separador < fin)) {
                separador = fin;
                while (separador < plano.size() && !separador_de_valor(plano[separador])) ++separador;
                if (separador == plano.size()) separador = std::string_view::npos;
                buscado = true;
            }
            if (separador == std::string_view::npos) continue;
            a.nombra = true;
            if (ultima_letra != plano.size() && ultima_letra > separador) {
                a.secreto = true;
                a.espera_valor = a.blanda = false;
                return a;
            }
            // "clave:", "clave_wifi=": said, the value is next.
            a.espera_valor = true;
            a.blanda = false;
        }
    }
    return a;
}

// Whether two words are the same but for one letter added, dropped or
// changed.
bool a_una_letra(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (i == a.size()) return true;
    const std::string_view resto_a = a.substr(a.size() == b.size() ? i + 1 : i);
    return resto_a == b.substr(i + 1);
}

// A word within one letter of a hard keyword people misspell («contaseña»,
// «contraseñia», «pasword»), folded.
// The first letter is never the one off: the quick look seeks them by it.
bool casi_clave(std::string_view palabra) {
    if (palabra.size() < 7) return false;
    for (std::string_view c : CLAVES_CON_ERRATA)
        if (palabra.front() == c.front() && a_una_letra(palabra, c)) return true;
    return false;
}

// A key or token by its shape anywhere in the piece (FORMAS_DE_CLAVE,
// FORMA_ALEATORIA and the shapes above).
bool con_forma_de_clave(const Pieza& p) {
    const std::string_view baja = p.baja;
    if (baja.find("sk-or-") != std::string_view::npos || baja.starts_with("eyj") || tiene_jwt(p) ||
        tiene_token_telegram(p) || tiene_hex_largo(p) || tiene_url_con_clave(p) || tiene_aleatorio(p))
        return true;
    for (const FormaDeClave& f : FORMAS_DE_CLAVE) {
        const std::string_view s = f.plegado ? baja : p.normal;
        bool hay = false;
        switch (f.clase) {
            case ClaseDeClave::base64url: hay = tiene_clave(p, s, f.prefijo, f.minimo, base64url); break;
            case ClaseDeClave::alfanumerica: hay = tiene_clave(p, s, f.prefijo, f.minimo, ascii_alnum); break;
            case ClaseDeClave::alfanumerica_o_guion_bajo:
                hay = tiene_clave(p, s, f.prefijo, f.minimo, [](char c) { return ascii_alnum(c) || c == '_'; });
                break;
        }
        if (hay) return true;
    }
    return false;
}

// An address with its keys hidden in place, when the piece is an address
// (only signs before its scheme) and nothing shaped like a key is left in
// it: else the piece is judged whole, as any other.
std::string direccion_leida(std::string_view original) {
    std::size_t inicio = original.find("://");
    while (inicio > 0 && (ascii_alnum(original[inicio - 1]) || std::string_view("+.-").find(original[inicio - 1]) !=
                                                                 std::string_view::npos))
        --inicio;
    if (!sin_signos(original.substr(0, inicio)).empty()) return {};
    std::string d = direccion_sin_claves(original);
    if (d.empty()) return d;
    const std::string baja = en_minusculas(d);
    return con_forma_de_clave(Pieza{d, baja, baja}) ? std::string() : d;
}

Analisis analizar(const Pieza& p, std::string_view original, const std::vector<std::string>& conocidos) {
    const std::string_view plano = p.plano;
    Analisis a;
    std::size_t fin_palabra = std::string_view::npos;
    for (const Regla& w : REGLAS) {
        if (!(w.papeles & CLAVE)) continue;
        for (auto i = plano.find(w.palabra); i != std::string_view::npos; i = plano.find(w.palabra, i + 1)) {
            const std::size_t fin = i + w.palabra.size();
            if ((w.papeles & ENTERA) && fin < plano.size() && (ascii_alnum(plano[fin]) || plano[fin] == '_')) continue;
            // «pw» opens its piece: not the end of «npw», nor the password
            // of an address («ws://:pw@host», which has a rule of its own).
            if ((w.papeles & ENTERA) && w.palabra.size() <= 3 && plano.data() + i != sin_puntuacion(plano).data())
                continue;
            if (fin_palabra == std::string_view::npos || fin > fin_palabra) fin_palabra = fin;
        }
    }
    // A hard keyword typed a letter off («contaseña:», «pasword=x»).
    if (fin_palabra == std::string_view::npos) {
        const std::string_view nucleo = sin_puntuacion(plano);
        const std::size_t desde = static_cast<std::size_t>(nucleo.data() - plano.data());
        std::size_t n = 0;
        while (n < nucleo.size() && nucleo[n] >= 'a' && nucleo[n] <= 'z') ++n;
        if (casi_clave(nucleo.substr(0, n))) fin_palabra = desde + n;
    }
    if (fin_palabra != std::string_view::npos) {
        a.secreto = a.nombra = a.dura = true;
        // A value is anything but punctuation (or a scheme word) after the last keyword.
        const std::string_view resto = sin_puntuacion(plano.substr(fin_palabra));
        // «…de la contraseña.»: the sentence ended, no value is ahead.
        const bool fin_de_frase = !plano.empty() && std::string_view(".!?").find(plano.back()) != std::string_view::npos;
        a.espera_valor = (resto.empty() && !fin_de_frase) || es_esquema(resto);
        return a;
    }
    a.secreto = con_forma_de_clave(p);
    if (!a.secreto) {
        // A short known secret only as the whole piece.
        const std::string_view nucleo = sin_puntuacion(original);
        for (const std::string& s : conocidos)
            if (!s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && nucleo == s) a.secreto = true;
    }
    if (!a.secreto) a = blanda(p.plano);
    return a;
}

// One piece of the text: its characters up to the next whitespace character,
// and that character when there is one.
struct Trozo {
    std::size_t inicio;
    std::size_t fin;  // end of the characters, where the whitespace starts
    bool con_espacio;
};

// Quotes that may open a value of several words, and the one that closes it.
char32_t cierre_de(char32_t c) {
    switch (c) {
        case U'"': return U'"';
        case U'\'': return U'\'';
        case U'`': return U'`';
        case U'\u00AB': return U'\u00BB';  // « »
        case U'\u201C': return U'\u201D';  // “ ”
        case U'\u2018': return U'\u2019';  // ‘ ’
        default: return 0;
    }
}

// A quoted value is hidden up to its closing quote, but no further than this
// many pieces when the quote never closes.
constexpr int MAXIMO_PIEZAS_ENTRE_COMILLAS = 8;

// What is already hidden, with signs around it and nothing else («[oculto]"»,
// «¿[oculto]?», «[oculto][oculto]»): taken for a value, it stays as it is,
// so that a text read again is never changed by what hid it.
bool solo_marcas(std::u32string_view nucleo) {
    static const std::u32string marca = u8::decodificar(OCULTO);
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

// A value hidden: "[oculto]". When the value is a plain word followed by the
// end of a sentence ("es hunter3x."), that punctuation stays, so the sentence
// still reads; a value made of other signs goes whole, its last ones too.
void anexar_valor_oculto(std::string& salida, std::u32string_view nucleo) {
    if (solo_marcas(nucleo)) {
        salida += u8::codificar(nucleo);
        return;
    }
    std::size_t fin = nucleo.size();
    while (fin > 0 && std::u32string_view(U".,;?)").find(nucleo[fin - 1]) != std::u32string_view::npos) --fin;
    const std::u32string_view palabra = nucleo.substr(0, fin);
    const bool llano = fin > 0 && std::all_of(palabra.begin(), palabra.end(), [](char32_t c) { return u::es_letra_o_digito(c); });
    salida += OCULTO;
    // Already hidden: kept as it is, so redacting twice changes nothing.
    const bool ya_oculto = palabra == u8::decodificar(OCULTO);
    if (llano || ya_oculto) salida += u8::codificar(nucleo.substr(fin));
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

// Where the pieces after a keyword stand.
enum class Espera {
    nada,
    valor,         // the next piece is the value, unless it is a linking word
    por_decir,     // after a soft keyword: a value only once a linking word says so
    calificativo,  // the next piece names whose secret it is ("de obs")
    comillas,      // inside a quoted value
};

// One piece as the rules read it.
struct Lectura {
    std::u32string_view nucleo;  // its characters, without the whitespace after
    std::string original;
    std::string baja;
    std::string plano;
    // The word as a linking word: a colon, an equals sign or a comma may
    // follow it ("es:"); empty for punctuation alone ("->", "→"). A quote
    // before it makes it a value ("\"a b\"").
    std::string palabra;
    std::uint32_t rp = 0;  // what `palabra` is to the rule table
    std::uint32_t rn = 0;  // what the piece without its signs is to it
    // An address whose stream key or secret parameters are hidden in place
    // («rtmp://a.rtmp.youtube.com/live2/[oculto]», «…?token=[oculto]»):
    // what is written for it. Empty for any other piece.
    std::string direccion;
    Analisis a;
    std::size_t linea = 0;
    // One of the words that end a line pointing at its value in the next
    // one («es la siguiente», «es la que te paso»): never the value itself.
    bool senala = false;
    // A word right after a soft keyword that looks like a value («clave
    // Tigre-5544», «código 9X7Y5Z»): the value, with no linking word.
    bool valor_directo = false;
};

bool vacia(const Lectura& l) { return l.nucleo.empty(); }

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
// values, and the keyword rules read them).
bool anuncia_valor(const Lectura& l) {
    if (vacia(l)) return false;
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
bool no_es_valor(const Lectura& l) {
    if (l.senala) return true;
    if (l.nucleo.empty() || cierre_de(l.nucleo.front()) != 0) return false;
    const std::string_view nucleo = sin_signos(l.plano);
    return nucleo.empty() || (l.rn & NO_ES_VALOR) ||
           palabra_clave_sola(l.plano) || verbo_con_pronombre(l);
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
        letra = letra || u::es_letra(c);
        cifra = cifra || (c >= U'0' && c <= U'9');
    }
    return letra && cifra;
}

// A key of the keyboard: a function key («F9») or keys joined by «+» that
// start with a modifier («Ctrl+Shift+F»).
bool tecla(std::u32string_view v) {
    std::string a;
    for (char32_t c : v) {
        if (c >= 0x80) return false;
        a += static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
    }
    if (a.size() >= 2 && a.size() <= 3 && a[0] == 'f' && std::all_of(a.begin() + 1, a.end(), digito)) return true;
    const auto mas = a.find('+');
    if (mas == std::string::npos) return false;
    const std::string_view primera = std::string_view(a).substr(0, mas);
    return std::find(std::begin(TECLAS_MODIFICADORAS), std::end(TECLAS_MODIFICADORAS), primera) !=
           std::end(TECLAS_MODIFICADORAS);
}

// A measure or a colour: «#FF00AA», «1920x1080», «1080p», «60fps», «80%».
bool medida_o_color(std::u32string_view v) {
    std::string a;
    for (char32_t c : v) {
        if (c >= 0x80) return false;
        a += static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
    }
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
    if (cierre_de(v.front()) != 0 || v == u8::decodificar(OCULTO)) return true;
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

// The next piece with characters from `k` on, within the same line; or
// lecturas.size().
std::size_t siguiente(const std::vector<Lectura>& l, std::size_t k, std::size_t linea) {
    while (k < l.size() && vacia(l[k])) ++k;
    return k < l.size() && l[k].linea == linea ? k : l.size();
}

// Whether the piece at `k` opens a new clause, where what a line gives for a
// secret ends: a request of the catalogue («pon», «pasa», «cambia»), a word
// like «luego» («y luego pasa a la escena»), or a verb after a comma
// («…a las 9, pon la escena Versus», «…, cópialo»).
bool corte(const std::vector<Lectura>& l, std::size_t k) {
    if (vacia(l[k])) return false;
    if (l[k].rn & CORTE) return true;
    std::size_t i = k;
    while (i > 0 && vacia(l[i - 1])) --i;
    if (i == 0 || l[i - 1].linea != l[k].linea || !l[i - 1].plano.ends_with(',')) return false;
    return (l[k].rn & DESCRIBE) || verbo_con_pronombre(l[k]);
}

// Whether a soft keyword at `k` names a secret here: it joins its value or
// announces it itself ("clave:x", "clave:"), a word further on says that a
// value follows ("mi clave secreta es x", "mi pin del banco es x"), or a
// linking verb just before ties one to it ("x es mi clave"). A number that
// a parenthesis closes right after it makes it an error code.
bool blanda_nombra_secreto(const std::vector<Lectura>& l, std::size_t k) {
    const Analisis& a = l[k].a;
    if (a.secreto || !a.blanda) return true;
    const std::size_t linea = l[k].linea;
    std::size_t j = siguiente(l, k + 1, linea);
    // Its value already taken and hidden, nothing further is its value.
    if (j < l.size() && (codigo_de_error(l[j].plano) || l[j].palabra.starts_with(OCULTO))) return false;
    for (int n = 0; n < 6 && j < l.size() && !corte(l, j); ++n, j = siguiente(l, j + 1, linea))
        if (anuncia_valor(l[j]) && (n == 0 || !(l[j].rp & DEBIL))) return true;
    int vistas = 0;
    for (std::size_t i = k; i-- > 0 && vistas < 3;) {
        if (vacia(l[i])) continue;
        if (l[i].linea != linea) break;
        ++vistas;
        if (l[i].rp & VERBO) return true;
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
    bool dicho = false;
    for (int n = 0; n < 8 && k < l.size(); ++n, k = siguiente(l, k + 1, linea)) {
        const Lectura& x = l[k];
        if (!dicho) {
            if ((x.rp & SIGUE) || (pendiente && (x.rp & DECLARA) && !(x.rp & DEBIL))) dicho = true;
            else if (!(acompana(x) || (x.rp & (ABRE | DECLARA)) || x.palabra.empty()))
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
        std::size_t v = apuntada ? valor_senalado(l, k) : l.size();
        if (v == l.size() && (nombrada || pendiente)) v = valor_que_sigue(l, k, pendiente);
        if (v == l.size()) continue;
        valor[v] = true;
        lineas[linea_vista] = true;
    }
    if (linea_vista != SIZE_MAX) apuntada = apuntan[linea_vista] && (lineas[linea_vista] || pendientes[linea_vista]);
    return valor;
}

// What the rules carry from one stretch of lines to the next, when a long
// text is read a stretch at a time (see redactar_por_tramos).
struct Arrastre {
    bool nombrada = false;        // a line so far named a secret
    bool pendiente = false;       // a message before named a secret and gave no value yet
    int espera = 0;               // how many more messages it waits for one
    // The same from one line to the next of one text: a line before named a
    // secret and gave no value yet, and how many more lines wait for one.
    bool linea_pendiente = false;
    int lineas_de_espera = 0;
    bool indefinida = false;      // recorrer: the last secret was spoken of with «un», «una»
    bool tras_indefinido = false; // the last word read was «un», «una», «a» or «an»
    bool verbo_antes = false;     // sospechosas: the last word it read was a linking verb
    // The last line with words named a secret, or awaited one, and pointed
    // at the next line for its value («mi clave es la siguiente»).
    bool apuntada = false;
    // recorrer: the text ended awaiting a value in a line that is the name
    // of a secret alone («password», «mi contraseña», «la contraseña de
    // OBS») or that ends on a colon («mi clave de twitch:», «token:»): the
    // next text starts with it, as the next line of one text does. Not
    // after a sentence that ends on the name («te paso mi contraseña», «no
    // se pudo guardar la contraseña de OBS»), whose next one may be anything.
    bool valor_ahi = false;
};

// In a line that names a secret, the words that could be its value, beyond
// what the keyword rules find: a word of letters and digits mixed; the first
// word after anything that says a value follows; the word just before a
// linking verb that leads to the keyword ("x es mi contraseña", "usa x como
// contraseña"). Keywords themselves stay. A log line loses a little meaning
// rather than keep a secret.
// `arrastre`: where a stretch of lines starts, and where it leaves off.
// `mira_mas_alla`: set when a word that announces a value looked past the
// last piece for it.
std::vector<bool> sospechosas(const std::vector<Lectura>& l, const std::vector<bool>& linea_con_secreto,
                              Arrastre* arrastre = nullptr, bool* mira_mas_alla = nullptr) {
    std::vector<bool> marcada(l.size(), false);
    auto candidata = [&](std::size_t j) {
        return j < l.size() && !l[j].a.nombra && !anuncia_valor(l[j]) && !no_es_valor(l[j]);
    };
    // From each piece on, the first that is neither whitespace nor an article
    // or possessive: found once from the end, so no run of "la:" is walked
    // again for each piece before it.
    std::vector<std::size_t> tras_acompanantes(l.size() + 1, l.size());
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
    for (std::size_t k = 0; k < l.size(); ++k) {
        if (vacia(l[k])) continue;
        if (l[k].linea != linea_vista || corte(l, k)) nombrada = false;
        linea_vista = l[k].linea;
        ++desde_el_nombre;
        if (l[k].a.nombra && !indefinido_antes) {
            nombrada = true;
            desde_el_nombre = 0;
        }
        indefinido_antes = (l[k].rp & INDEFINIDO) != 0;
        if (!linea_con_secreto[l[k].linea]) continue;
        const std::size_t linea = l[k].linea;
        // An address is no password (one that holds a password is hidden as such).
        if (!l[k].a.nombra && mezcla(l[k].nucleo) && l[k].palabra != OCULTO && l[k].plano.find("://") == std::string::npos)
            marcada[k] = true;
        const bool tras_verbo = verbo_antes;
        verbo_antes = (l[k].rp & (DECLARA | VERBO)) != 0;
        if (!anuncia_valor(l[k])) continue;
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
        if (nombrada && cerca && candidata(j) && !(tras_verbo && l[k].palabra == "a") && !a_infinitivo &&
            l[k].palabra != "al")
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
        if (tras == l.size() || !l[tras].a.nombra || de_cabecera(l[tras].plano)) continue;
        for (std::size_t i = k; i-- > 0;) {
            if (vacia(l[i])) continue;
            if (l[i].linea == linea && candidata(i) && !acompana(l[i])) marcada[i] = true;
            break;
        }
    }
    if (arrastre) arrastre->verbo_antes = verbo_antes;
    return marcada;
}

// A text cut into its pieces and read. The pieces look into `t`: built in
// place and never copied or moved.
struct Leido {
    std::u32string t;
    std::vector<Trozo> trozos;
    std::vector<Lectura> lecturas;
    std::size_t ultimo = 0;  // the last piece with characters
    // Which lines end pointing at a value in the next one, after the name
    // of a secret or a word that says a value follows: «mi clave de
    // emisión es la siguiente», «… es esta de aquí», «… te la pongo abajo».
    std::vector<bool> apuntan;

    // `sigue`: more words follow this text (a stretch of a longer one), so
    // no piece of it is the last.
    Leido(std::u32string texto, bool cortado, const std::vector<std::string>& conocidos, bool sigue = false);
    Leido(const Leido&) = delete;
    Leido& operator=(const Leido&) = delete;

private:
    void senalar_la_linea_siguiente();
    bool de_vocabulario(std::size_t k, std::size_t previa) const;
    std::size_t valor_anunciado(std::size_t k) const;
};

// valor_anunciado: no value on the line to judge; the rules decide.
constexpr std::size_t SIN_VALOR = SIZE_MAX;

// Whether the words after the keyword at `k` (or the word `previa` before
// it) make it one of OBS's or a streamer's words (VOCABULARIO).
bool Leido::de_vocabulario(std::size_t k, std::size_t previa) const {
    const std::string_view palabra = sin_signos(lecturas[k].plano);
    std::string despues;
    bool leido = false;
    for (const Vocablo& v : VOCABULARIO) {
        if (v.blanda != palabra) continue;
        if (v.sigue.starts_with('<')) {
            if (previa < lecturas.size() && sin_signos(lecturas[previa].plano) == v.sigue.substr(1)) return true;
            // What hid the word before may have hidden «mute» of «mute key»:
            // what the redactor wrote makes the word after it a name only for
            // a value on its line that looks like one (past «es») or that a
            // sign announces, so a text read again finds no value its first
            // reading did not. At the end of its line it awaits nothing.
            if (previa < lecturas.size() && lecturas[previa].palabra.starts_with(OCULTO)) {
                std::size_t j = siguiente(lecturas, k + 1, lecturas[k].linea);
                if (j == lecturas.size()) return true;
                // A sign that announces a value («key: …», «key =…») makes it
                // a name whatever follows.
                const char32_t primero = lecturas[j].nucleo.empty() ? U' ' : lecturas[j].nucleo.front();
                if (separador_de_valor(lecturas[k].plano.back()) || primero == U':' || primero == U'=') continue;
                for (int n = 0; n < 3 && j < lecturas.size() && anuncia_valor(lecturas[j]); ++n)
                    j = siguiente(lecturas, j + 1, lecturas[k].linea);
                if (j == lecturas.size()) return true;
                std::u32string_view valor = lecturas[j].nucleo;
                while (!valor.empty() && !u::es_letra_o_digito(valor.back()) && valor.back() != U']')
                    valor.remove_suffix(1);
                while (!valor.empty() && !u::es_letra_o_digito(valor.front()) && valor.front() != U'[' &&
                       cierre_de(valor.front()) == 0)
                    valor.remove_prefix(1);
                if (!con_forma_de_valor(valor)) return true;
            }
            continue;
        }
        if (!leido) {
            leido = true;
            for (std::size_t j = siguiente(lecturas, k + 1, lecturas[k].linea), n = 0; j < lecturas.size() && n < 4;
                 j = siguiente(lecturas, j + 1, lecturas[k].linea), ++n) {
                despues.append(sin_signos(lecturas[j].plano)).push_back(' ');
                if (lecturas[j].plano.ends_with(',') || lecturas[j].plano.ends_with('.')) break;
            }
        }
        if (despues.starts_with(v.sigue) && despues.size() > v.sigue.size() && despues[v.sigue.size()] == ' ') return true;
    }
    return false;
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
        if (!anuncia_valor(l[j]) && !(l[j].rp & (PREPOSICION | ACOMPANA)) && !(l[j].rn & (NO_ES_VALOR | SENALA)))
            return j;
        bool dicho = false;
        for (int n = 0; n < 6 && j < l.size() && !corte(l, j); ++n, j = siguiente(l, j + 1, linea)) {
            if (anuncia_valor(l[j]) && (n == 0 || !(l[j].rp & DEBIL))) {
                dicho = true;
                break;
            }
        }
        if (!dicho) return SIN_VALOR;
        j = siguiente(l, j + 1, linea);
    }
    while (j < l.size() && (acompana(l[j]) || l[j].palabra.empty()) && cierre_de(l[j].nucleo.front()) == 0)
        j = siguiente(l, j + 1, linea);
    if (j == l.size() || (l[j].rn & SENALA) || (l[j].rp & DECLARA)) return SIN_VALOR;
    return j;
}

Leido::Leido(std::u32string texto, bool cortado, const std::vector<std::string>& conocidos, bool sigue)
    : t(std::move(texto)) {
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i;
        while (j < t.size() && !u8::es_espacio(t[j])) ++j;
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
    std::size_t linea = 0;
    for (std::size_t k = 0; k < trozos.size(); ++k) {
        const Trozo& z = trozos[k];
        Lectura& l = lecturas[k];
        l.linea = linea;
        if (z.con_espacio && (t[z.fin] == U'\n' || t[z.fin] == U'\r')) ++linea;
        l.nucleo = std::u32string_view(t.data() + z.inicio, z.fin - z.inicio);
        if (l.nucleo.empty()) continue;
        l.original = u8::codificar(l.nucleo);
        const std::u32string compatible = u::compatible(l.nucleo);
        const std::u32string baja32 = u::minusculas(compatible);
        std::u32string plano32 = baja32;
        for (char32_t& c : plano32) c = sin_tilde_ni_signos(c);
        const std::string normal = u8::codificar(compatible);
        l.baja = u8::codificar(baja32);
        l.plano = u8::codificar(plano32);
        const Pieza pieza{normal, l.baja, l.plano, cortado && !z.con_espacio};
        l.a = analizar(pieza, l.original, conocidos);
        std::string_view palabra = l.plano;
        while (!palabra.empty() && std::string_view(":=,").find(palabra.back()) != std::string_view::npos)
            palabra.remove_suffix(1);
        if (!palabra.empty() && palabra.find_first_not_of("-=>:") == std::string_view::npos) palabra = {};
        if (palabra == "\u2192" || palabra == "\u21D2") palabra = {};  // → ⇒
        l.palabra = palabra;
        l.rp = papeles(l.palabra);
        l.rn = papeles(sin_signos(l.plano));
        if (l.plano.find("://") != std::string::npos && !tiene_url_con_clave(pieza) && !tiene_token_telegram(pieza)) {
            l.direccion = direccion_leida(l.original);
            if (!l.direccion.empty()) l.a = Analisis{};
        }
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
        if (de_vocabulario(k, misma_linea ? previa : lecturas.size())) {
            l.a = Analisis{};
            continue;
        }
        if (l.a.dura || l.a.secreto) continue;
        const std::string_view nucleo = sin_signos(l.plano);
        if (es(nucleo, TRAS_ARTICULO)) {
            if (!(misma_linea && (lecturas[previa].rp & DETERMINA))) l.a = Analisis{};
            continue;
        }
        bool de_emision = misma_linea && es(sin_signos(lecturas[previa].plano), EMISION);
        std::size_t j = k + 1;
        for (int n = 0; n < 3 && !de_emision; ++n) {
            while (j < lecturas.size() && vacia(lecturas[j])) ++j;
            if (j == lecturas.size() || lecturas[j].linea != l.linea) break;
            const Lectura& x = lecturas[j++];
            if (n == 0 && !(x.rp & PREPOSICION)) break;
            if (n > 0 && es(sin_signos(x.plano), EMISION)) de_emision = true;
            else if (n > 0 && !(x.rp & DETERMINA)) break;
        }
        if (de_emision) {
            l.a.dura = true;
            l.a.blanda = false;
            continue;
        }
        // Someone's own («mi clave es x»): a value whatever it looks like.
        if (misma_linea && (lecturas[previa].rp & POSESIVO)) continue;
        const std::size_t v = valor_anunciado(k);
        if (v == SIN_VALOR) continue;
        if (v == lecturas.size() || !con_forma_de_valor(lecturas[v].nucleo)) {
            l.a = Analisis{};
            continue;
        }
        // A key or an address right after it is hidden by its shape alone.
        if (v == siguiente(lecturas, k + 1, l.linea) && !anuncia_valor(l) && l.a.blanda && !lecturas[v].a.secreto &&
            lecturas[v].direccion.empty() && !lecturas[v].palabra.starts_with(OCULTO))
            lecturas[v].valor_directo = true;
    }
    senalar_la_linea_siguiente();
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

// The rules run over the pieces: the redacted text goes to `salida`, and
// `valores` says which pieces went as a value (not as a keyword or a known
// secret). `continuan`: the pieces where a value goes on from a secret named
// just before.
// `arrastre`: where a stretch of lines starts and leaves off; `en_espera`:
// set when a value is still awaited after its last piece.
void recorrer(const Leido& x, const std::vector<bool>& marcada, const std::vector<bool>& continuan, std::string& salida,
              std::vector<bool>& valores, Arrastre* arrastre = nullptr, bool* en_espera = nullptr) {
    const std::u32string& t = x.t;
    const std::vector<Trozo>& trozos = x.trozos;
    const std::vector<Lectura>& lecturas = x.lecturas;
    const std::size_t ultimo = x.ultimo;
    valores.assign(trozos.size(), false);
    // Whether the line so far is the name of a secret after articles and
    // possessives (`nombre_solo`), and whether its last piece asks for a
    // value («twitch:»).
    std::size_t linea_vista = SIZE_MAX;
    bool nombre_solo = false, con_nombre = false, pide_valor = false;
    salida.reserve(t.size());
    Espera espera = arrastre && arrastre->valor_ahi ? Espera::valor : Espera::nada;
    Espera tras_calificativo = Espera::por_decir;
    char32_t cierre = 0;
    int piezas_entre_comillas = 0;
    // «un token», «una contraseña»: a secret spoken of, not one given; the
    // word that says what it is like ends the wait for a value right after it.
    bool indefinida = arrastre && arrastre->indefinida;
    std::string_view palabra_anterior = arrastre && arrastre->tras_indefinido ? "un" : "";
    // A name after a hard keyword («la contraseña del wifi»), and whether
    // the piece at hand comes right after it with an article in it.
    bool nombre_de_clave_dura = false;
    bool tras_nombre_con_articulo = false;
    // Whether the piece at `k` ends its sentence, a clause («tortuga,
    // gracias») or its line. («…servidor WebSocket y david…» goes on.)
    auto fin_de_frase = [&](std::size_t k) {
        const std::string& p = lecturas[k].plano;
        if (!p.empty() && std::string_view(".!?,;").find(p.back()) != std::string_view::npos) return true;
        return siguiente(lecturas, k + 1, lecturas[k].linea) == lecturas.size();
    };
    for (std::size_t k = 0; k < trozos.size(); ++k) {
        const Trozo& z = trozos[k];
        const Lectura& l = lecturas[k];
        const std::u32string_view nucleo = l.nucleo;
        if (nucleo.empty()) {
            // Whitespace alone: copied, and a pending value is still ahead.
            u8::anexar(salida, t[z.fin]);
            continue;
        }
        const std::string& plano = l.plano;
        const std::string_view palabra = l.palabra;
        const Analisis& a = l.a;
        if (l.linea != std::exchange(linea_vista, l.linea)) {
            nombre_solo = true;
            con_nombre = false;
        }
        if (!con_nombre && a.nombra) con_nombre = true;
        else if (!con_nombre && !acompana(l)) nombre_solo = false;
        pide_valor = !plano.empty() && separador_de_valor(plano.back());
        const std::string_view antes = std::exchange(palabra_anterior, palabra);
        const bool justo_tras_nombre = std::exchange(tras_nombre_con_articulo, false);
        const bool hay_mas = k < ultimo;

        // What follows a hidden piece: one space, or the line break it
        // ended in, so the lines stay the lines they were.
        auto espacio_tras_oculto = [&] {
            if (!z.con_espacio) return;
            if (t[z.fin] == U'\n' || t[z.fin] == U'\r') u8::anexar(salida, t[z.fin]);
            else salida += ' ';
        };
        auto ocultar = [&] {
            salida += OCULTO;
            espacio_tras_oculto();
        };
        auto copiar = [&] {
            salida += l.original;
            if (z.con_espacio) u8::anexar(salida, t[z.fin]);
        };
        auto ocultar_valor = [&] {
            valores[k] = true;
            anexar_valor_oculto(salida, nucleo);
            espacio_tras_oculto();
            espera = Espera::nada;
            // A scheme word hidden as a value still has its credential ahead.
            if (es_esquema(l.baja)) espera = Espera::valor;
            const char32_t c = cierre_de(nucleo.front());
            if (c != 0 && nucleo.substr(1).find(c) == std::u32string_view::npos) {
                espera = Espera::comillas;
                cierre = c;
                piezas_entre_comillas = 1;
            }
        };

        // An address with its key hidden in place is neither a value nor a name.
        if (!l.direccion.empty()) {
            salida += l.direccion;
            if (z.con_espacio) u8::anexar(salida, t[z.fin]);
            if (espera != Espera::comillas) espera = Espera::nada;
            continue;
        }
        // A new clause: what was awaited is not coming.
        if (espera != Espera::comillas && corte(lecturas, k)) espera = Espera::nada;
        if (espera == Espera::comillas) {
            valores[k] = true;
            ocultar();
            if (nucleo.find(cierre) != std::u32string_view::npos || ++piezas_entre_comillas >= MAXIMO_PIEZAS_ENTRE_COMILLAS)
                espera = Espera::nada;
            continue;
        }
        if (a.secreto) {
            // A keyword joined to its value ("password=x"), or a key or an
            // address with a password where a value was awaited, is a value
            // given: the line gave a secret, as it does once the piece reads
            // "[oculto]".
            const bool sola = a.dura && palabra_clave_sola(plano);
            if (!sola && (a.nombra || espera == Espera::valor || marcada[k] || continuan[k] ||
                          (justo_tras_nombre && espera == Espera::por_decir)))
                valores[k] = true;
            // A keyword alone stays readable; its value, ahead, goes.
            if (sola) copiar();
            else ocultar();
            espera = a.espera_valor ? Espera::valor : Espera::nada;
            indefinida = es_indefinido(antes);
            continue;
        }
        if (marcada[k]) {
            ocultar_valor();
            continue;
        }
        if (continuan[k]) espera = Espera::valor;
        const bool anuncia = !plano.empty() && separador_de_valor(plano.back());
        auto tras_clave = [&] { return a.blanda ? Espera::por_decir : Espera::valor; };
        if (espera == Espera::calificativo) {
            copiar();
            // "de la cuenta": the name is still ahead. A name already hidden
            // was a secret itself, taken for the value.
            if (palabra == OCULTO) espera = Espera::nada;
            else if (anuncia) espera = Espera::valor;
            else if (hay_mas && (l.rp & DETERMINA)) tras_calificativo = Espera::por_decir;
            else {
                espera = tras_calificativo;
                tras_nombre_con_articulo = nombre_de_clave_dura && espera == Espera::por_decir;
            }
            continue;
        }
        // «la contraseña del wifi tortuga», «… de mi cuenta 482193»: right
        // after such a name, a word that ends the line or the sentence, or
        // one that holds more than letters, is the value all the same.
        if (justo_tras_nombre && espera == Espera::por_decir && !no_es_valor(l) && !(l.rp & PREPOSICION) &&
            (parece_valor(nucleo) || fin_de_frase(k))) {
            ocultar_valor();
            continue;
        }
        if (espera == Espera::por_decir) {
            copiar();
            if (codigo_de_error(plano)) {
                espera = Espera::nada;
            } else if (palabra.empty() || anuncia || (l.rp & DECLARA)) {
                espera = Espera::valor;
            } else if (hay_mas && (l.rp & PREPOSICION)) {
                espera = Espera::calificativo;
                tras_calificativo = Espera::por_decir;
                nombre_de_clave_dura = false;
            } else if (a.espera_valor) {
                espera = tras_clave();
            } else if (!(hay_mas && (l.rp & ACOMPANA))) {
                espera = Espera::nada;
            }
            continue;
        }
        if (espera == Espera::valor) {
            if (hay_mas && (palabra.empty() || anuncia || (l.rp & (DECLARA | ACOMPANA)) ||
                            a.espera_valor)) {
                copiar();
                // «un token nuevo corta…»: a word that says what a secret
                // spoken of is like; a value comes only once something says
                // so («mi token actual abc» still gives one).
                if (indefinida && !anuncia && (l.rp & ACOMPANA) && !(l.rp & DETERMINA))
                    espera = Espera::por_decir;
                continue;
            }
            if (hay_mas && (l.rp & PREPOSICION)) {
                copiar();
                // «la contraseña de obs x»: the value may follow a bare
                // name. After a name with an article it comes only once
                // something says so: «la contraseña del servidor WebSocket no
                // coincide», «el token de la alerta…» go on with the name.
                espera = Espera::calificativo;
                tras_calificativo = palabra == "del" ? Espera::por_decir : Espera::valor;
                nombre_de_clave_dura = true;
                continue;
            }
            // «el token de la alerta no sale»: the sentence went on, no value came.
            if (no_es_valor(l)) {
                copiar();
                espera = Espera::nada;
                continue;
            }
            ocultar_valor();
            continue;
        }
        copiar();
        if (a.espera_valor) espera = tras_clave();
    }
    if (arrastre) {
        arrastre->indefinida = indefinida;
        arrastre->tras_indefinido = es_indefinido(palabra_anterior);
        arrastre->valor_ahi = espera == Espera::valor && ((nombre_solo && con_nombre) || pide_valor);
    }
    if (en_espera) *en_espera = espera != Espera::nada;
}

// Whether a piece stays in a line that gives a secret: a word of the closed
// list (the short words of a sentence, linking words, articles and
// possessives, the words of a line that goes on with a secret), a keyword
// itself, signs alone, or what is already hidden. Every other word may be
// part of the value.
bool se_queda(const Lectura& l) {
    if (l.palabra.starts_with(OCULTO) || (l.rn & SE_QUEDA) || palabra_clave_sola(l.plano)) return true;
    return std::none_of(l.nucleo.begin(), l.nucleo.end(), [](char32_t c) { return u::es_letra_o_digito(c); });
}

// The words that name whose secret it is, right after its name, when a
// value is announced after them or comes right after them: «de OBS:», «del
// wifi es», «de mi cuenta de twitch es», «de obs tortuga». They stay; any
// other word after the name may be the value. A value hidden before
// («de obs [oculto]») is a value too: read again, the name stays as it did.
std::size_t tras_el_nombre(const std::vector<Lectura>& l, std::size_t k, const std::vector<bool>& valores) {
    const std::size_t linea = l[k].linea;
    std::size_t j = siguiente(l, k + 1, linea);
    std::size_t fin = j;
    while (j < l.size() && (l[j].rp & PREPOSICION)) {
        std::size_t w = siguiente(l, j + 1, linea);
        while (w < l.size() && (l[w].rp & DETERMINA)) w = siguiente(l, w + 1, linea);
        if (w == l.size()) break;
        const std::size_t tras = siguiente(l, w + 1, linea);
        if (separador_de_valor(l[w].plano.back())) return tras;
        if (tras < l.size() && (anuncia_valor(l[tras]) || valores[tras] || l[tras].palabra.starts_with(OCULTO)))
            fin = tras;
        j = tras;
    }
    return fin;
}

// A line that gives a secret (a value of it was found in the line) hides
// every word after the name that could be part of the value, to the end of
// the line: «la contraseña ya no es 1234, ahora es 5678», «La contraseña de
// OBS: Gato Azul Grande». A line that goes on with a secret given before it
// hides from its value on. Returns whether it marked any piece.
bool hasta_el_fin_de_la_linea(const std::vector<Lectura>& l, const std::vector<bool>& valores, std::vector<bool>& marcada) {
    bool alguna = false;
    for (std::size_t k = 0; k < l.size();) {
        const std::size_t linea = l[k].linea;
        std::size_t fin = k;
        std::size_t nombre = l.size(), valor = l.size();
        for (; fin < l.size() && l[fin].linea == linea; ++fin) {
            if (vacia(l[fin])) continue;
            if (l[fin].a.nombra && nombre == l.size()) nombre = fin;
            if (valores[fin] && valor == l.size()) valor = fin;
        }
        if (valor < l.size()) {
            // From the name on, or from the value when it comes first (a
            // value the line before awaited, «tortuga es mi contraseña»),
            // to the next clause: «la clave del wifi es [oculto] pon
            // música». A value further on starts again.
            const std::size_t desde = nombre < valor ? tras_el_nombre(l, nombre, valores) : valor;
            // The clause of the value ends at a new one from the first value
            // after the name on, hidden before («[oculto]») or now: read
            // again, «clave [oculto] dale contraseña: [oculto]» keeps «dale».
            std::size_t primero = valor;
            for (std::size_t i = nombre < valor ? nombre + 1 : valor; i < valor; ++i)
                if (l[i].palabra.starts_with(OCULTO)) {
                    primero = i;
                    break;
                }
            bool en_curso = true;
            for (std::size_t i = k; i < fin; ++i) {
                if (vacia(l[i])) continue;
                if (i >= primero && corte(l, i)) en_curso = false;
                if (valores[i]) en_curso = true;
                if (marcada[i] || l[i].a.secreto || !l[i].direccion.empty()) continue;
                if (!valores[i] && (i < desde || !en_curso || se_queda(l[i]))) continue;
                marcada[i] = true;
                alguna = true;
            }
        }
        k = fin;
    }
    return alguna;
}

// The rules over a text read into pieces, from where the text before it
// left off (`arrastre`): the redacted text, which pieces went as a value,
// what the next stretch starts from, and whether what follows may still be
// this text's business (a value is awaited, or a word that announces one
// looked past the end for it).
struct Resultado {
    std::string salida;
    std::vector<bool> valores;
    Arrastre arrastre;
    bool abierto = false;
    bool nombra = false;       // a line of it names a secret
    std::vector<bool> lineas;  // which lines name a secret, or go on with one
};

// More words than a line that goes on with a secret has: a message or a
// line that says this many turns to something else.
constexpr std::size_t PALABRAS_DE_OTRO_ASUNTO = 12;

// Whether the pieces from `desde` to `hasta` turn to something else: a
// request of the catalogue, a new clause, or more words than a line that
// goes on with a secret has.
bool otro_asunto(const std::vector<Lectura>& l, std::size_t desde, std::size_t hasta) {
    std::size_t palabras = 0;
    for (std::size_t k = desde; k < hasta; ++k) {
        if (vacia(l[k])) continue;
        if (++palabras > PALABRAS_DE_OTRO_ASUNTO || corte(l, k)) return true;
    }
    return false;
}

// How many messages, or lines of one text, a secret named and not given
// waits for its value.
constexpr int MENSAJES_DE_ESPERA = 3;

// Which lines of a text a secret named and not given yet awaits a value in,
// line after line as a conversation does message after message: a line
// that names one and gives none makes the next lines go on with it, until
// one gives a value, MENSAJES_DE_ESPERA of them have passed, or one turns
// to something else. Lines without words count for nothing. A message
// before that still awaits one (`a.pendiente`) makes every line go on with
// it. `pendiente` and `espera`: where the last line leaves off.
struct EsperaPorLineas {
    std::vector<bool> pendientes;
    bool pendiente = false;
    int espera = 0;
};

EsperaPorLineas espera_por_lineas(const std::vector<Lectura>& l, const std::vector<bool>& nombran,
                                  const std::vector<bool>& valores, const Arrastre& a) {
    EsperaPorLineas e;
    e.pendientes.assign(l.empty() ? 0 : l.back().linea + 1, a.pendiente);
    e.pendiente = a.linea_pendiente;
    e.espera = a.lineas_de_espera;
    for (std::size_t k = 0; k < l.size();) {
        const std::size_t desde = k, linea = l[k].linea;
        bool palabras = false, dado = false;
        for (; k < l.size() && l[k].linea == linea; ++k) {
            palabras = palabras || !vacia(l[k]);
            // A value hidden before («[oculto]») was given too: read again,
            // the text waits where it waited.
            dado = dado || valores[k] || l[k].palabra.starts_with(OCULTO);
        }
        if (!palabras) continue;
        if (e.pendiente) e.pendientes[linea] = true;
        if (dado) {
            e.pendiente = false;
        } else if (nombran[linea]) {
            e.pendiente = true;
            e.espera = MENSAJES_DE_ESPERA;
        } else if (e.pendiente && e.espera > 1 && !otro_asunto(l, desde, k)) {
            --e.espera;
        } else {
            e.pendiente = false;
        }
    }
    if (!e.pendiente) e.espera = 0;
    return e;
}

// One reading of the rules, with the lines that await a value given.
Resultado leer_con_reglas(const Leido& x, Arrastre arrastre, const std::vector<bool>& pendientes) {
    std::vector<bool> lineas = lineas_con_secreto(x.lecturas);
    bool apuntada = arrastre.apuntada;
    const std::vector<bool> continuan =
        continuaciones(x.lecturas, lineas, arrastre.nombrada, pendientes, x.apuntan, apuntada);
    Resultado r;
    bool mira_mas_alla = false, en_espera = false;
    std::vector<bool> marcada = sospechosas(x.lecturas, lineas, &arrastre, &mira_mas_alla);
    for (std::size_t k = 0; k < x.lecturas.size(); ++k)
        if (x.lecturas[k].valor_directo) marcada[k] = true;
    const Arrastre antes_de_recorrer = arrastre;
    recorrer(x, marcada, continuan, r.salida, r.valores, &arrastre, &en_espera);
    // A line that gave a value is read again with the rest of its words
    // hidden. A key or an address with a password given where a value was
    // awaited counts as any other value: once hidden it reads «[oculto]»,
    // which tells nothing of where it ended, and a second redaction would
    // hide the words after it («mi token es 123456:AAH… gracias»).
    if (hasta_el_fin_de_la_linea(x.lecturas, r.valores, marcada)) {
        arrastre = antes_de_recorrer;
        r.salida.clear();
        recorrer(x, marcada, continuan, r.salida, r.valores, &arrastre, &en_espera);
    }
    r.nombra = std::find(lineas.begin(), lineas.end(), true) != lineas.end();
    arrastre.nombrada = arrastre.nombrada || r.nombra;
    arrastre.apuntada = apuntada;
    r.arrastre = arrastre;
    r.abierto = mira_mas_alla || en_espera;
    r.lineas = std::move(lineas);
    return r;
}

// How many readings settle which lines await a value before the lines any
// of them found awaiting one are taken together.
constexpr int LECTURAS_DE_LA_ESPERA = 4;

Resultado aplicar_reglas(const Leido& x, Arrastre arrastre) {
    // Which lines await a value depends on which lines before them gave
    // one, and a line awaiting one may give it: read again until the lines
    // awaiting one are the lines the reading leaves awaiting one. Most
    // texts have no line that names a secret and gives none, and are read
    // once.
    const std::size_t n = x.lecturas.empty() ? 0 : x.lecturas.back().linea + 1;
    EsperaPorLineas e = espera_por_lineas(x.lecturas, std::vector<bool>(n, false),
                                          std::vector<bool>(x.lecturas.size(), false), arrastre);
    std::vector<bool> pendientes = e.pendientes;
    Resultado r;
    for (int lectura = 1;; ++lectura) {
        r = leer_con_reglas(x, arrastre, pendientes);
        e = espera_por_lineas(x.lecturas, r.lineas, r.valores, arrastre);
        if (e.pendientes == pendientes) break;
        if (lectura == LECTURAS_DE_LA_ESPERA) {
            // Still unsettled: every line found awaiting one is read so.
            for (std::size_t i = 0; i < pendientes.size(); ++i) pendientes[i] = pendientes[i] || e.pendientes[i];
            r = leer_con_reglas(x, arrastre, pendientes);
            e = espera_por_lineas(x.lecturas, r.lineas, r.valores, arrastre);
            break;
        }
        pendientes = std::move(e.pendientes);
    }
    r.arrastre.linea_pendiente = e.pendiente;
    r.arrastre.lineas_de_espera = e.espera;
    return r;
}

// The whole redaction of a decoded text, from where the messages before it
// left off (`inicio`: a secret named just before, or still awaited).
std::string redactar_decodificado(std::u32string t, bool cortado, const std::vector<std::string>& conocidos,
                                  Arrastre inicio = {}) {
    ocultar_piezas(t, piezas_de(conocidos));
    ocultar_conocidos(t, cortado, conocidos);
    const Leido x(std::move(t), cortado, conocidos);
    return aplicar_reglas(x, inicio).salida;
}

bool sin_nada_que_leer(std::string_view texto, bool nombrada, const PiezasConocidas* piezas = nullptr);

// What a conversation's messages leave to the next one, after `mensaje`.
Arrastre tras_mensaje(Arrastre antes, std::u32string mensaje, const std::vector<std::string>& conocidos) {
    if (mensaje.empty()) return antes;
    // Read as its redaction reads it: with what is held already hidden.
    ocultar_piezas(mensaje, piezas_de(conocidos));
    ocultar_conocidos(mensaje, false, conocidos);
    const Leido x(std::move(mensaje), false, conocidos);
    Arrastre a;
    a.nombrada = antes.nombrada;
    a.pendiente = antes.pendiente;
    a.apuntada = antes.apuntada;
    a.valor_ahi = antes.valor_ahi;
    const Resultado r = aplicar_reglas(x, a);
    // In a message that names a secret, a value hidden before («[oculto]»)
    // was given too: the message read again leaves to the next what it
    // left the first time.
    bool dado = false;
    for (std::size_t k = 0; k < x.lecturas.size() && !dado; ++k)
        dado = r.valores[k] || (r.nombra && x.lecturas[k].palabra.starts_with(OCULTO));
    Arrastre despues;
    // A message that gave a value and then named another secret without
    // giving it awaits that one's.
    if (dado && !r.abierto && !r.arrastre.linea_pendiente) {
        despues.nombrada = true;
    } else if (r.nombra) {
        despues.nombrada = despues.pendiente = true;
        despues.espera = MENSAJES_DE_ESPERA;
    } else if (antes.pendiente && antes.espera > 1 && !otro_asunto(x.lecturas, 0, x.lecturas.size())) {
        despues = antes;
        --despues.espera;
    }
    despues.apuntada = r.arrastre.apuntada;
    despues.valor_ahi = r.arrastre.valor_ahi;
    return despues;
}

Arrastre tras_mensaje(Arrastre antes, std::string_view mensaje, const std::vector<std::string>& conocidos) {
    // A message that names nothing, after one that awaits nothing, leaves
    // nothing to the next: the quick look says so without the rules.
    if (!mensaje.empty() && !antes.pendiente && !antes.apuntada && !antes.valor_ahi &&
        sin_nada_que_leer(mensaje, antes.nombrada))
        return {};
    return tras_mensaje(antes, u8::decodificar(mensaje), conocidos);
}

// Where the messages in `anterior` (one a line, oldest first) leave off.
Arrastre tras_anteriores(std::string_view anterior, const std::vector<std::string>& conocidos) {
    Arrastre a;
    while (!anterior.empty()) {
        const auto n = anterior.find('\n');
        a = tras_mensaje(a, anterior.substr(0, n), conocidos);
        if (n == std::string_view::npos) break;
        anterior.remove_prefix(n + 1);
    }
    return a;
}

// ---- The quick look ------------------------------------------------------
//
// Most lines of a long text name no secret and hold nothing shaped like
// one: those are copied whole after one pass over their bytes, and only the
// others go through the rules above. The look is cautious: it may send a
// harmless line to the rules (they copy it), never the other way round. A
// line passes only when every character in it is ASCII or one of the few
// others of Spanish text whose folded form is known here (accented vowels,
// ñ, «», ¿¡, curly quotes, dashes), none of its words holds a keyword (folded
// as the rules fold it, as a word of its own where the rules ask for one),
// and none holds a shape of token or key.

// A character as the look folds it: a letter lowercased and without its
// accent, a digit or ASCII sign as itself, NADA for whitespace, OTRO_SIGNO
// for the non-ASCII signs above, and SUCIO for anything the look does not
// know (the rules read that line).
constexpr unsigned char NADA = 0;
constexpr unsigned char OTRO_SIGNO = 1;
constexpr unsigned char SUCIO = 2;

constexpr std::array<unsigned char, 128> pliegue_ascii() {
    std::array<unsigned char, 128> p{};
    for (int c = 0; c < 128; ++c) {
        if (c >= 'A' && c <= 'Z') p[c] = static_cast<unsigned char>(c - 'A' + 'a');
        else if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ') p[c] = NADA;
        else if (c < 0x20 || c == 0x7F) p[c] = SUCIO;
        else p[c] = static_cast<unsigned char>(c);
    }
    return p;
}
constexpr std::array<unsigned char, 128> PLIEGUE_ASCII = pliegue_ascii();

// The second byte of a character C3 xx (U+00C0–U+00FF) folded: the
// accented vowels and ñ that the rules take the accent off, capital or not.
constexpr std::array<unsigned char, 64> pliegue_latino() {
    std::array<unsigned char, 64> p{};
    for (auto& c : p) c = SUCIO;
    for (int mayuscula = 0; mayuscula < 2; ++mayuscula) {
        const int base = mayuscula ? 0x00 : 0x20;  // C0–DF capitals, E0–FF small
        for (int c : {0x00, 0x01, 0x02, 0x04}) p[base + c] = 'a';
        for (int c : {0x08, 0x09, 0x0A, 0x0B}) p[base + c] = 'e';
        for (int c : {0x0C, 0x0D, 0x0E, 0x0F}) p[base + c] = 'i';
        p[base + 0x11] = 'n';
        for (int c : {0x12, 0x13, 0x14, 0x16}) p[base + c] = 'o';
        for (int c : {0x19, 0x1A, 0x1B, 0x1C}) p[base + c] = 'u';
    }
    return p;
}
constexpr std::array<unsigned char, 64> PLIEGUE_LATINO = pliegue_latino();

// The folded character at `s[i]`, and how many bytes it takes.
inline unsigned char plegar_en(std::string_view s, std::size_t i, std::size_t& largo) {
    const auto b = static_cast<unsigned char>(s[i]);
    largo = 1;
    if (b < 0x80) return PLIEGUE_ASCII[b];
    auto byte = [&](std::size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
    if (b == 0xC3 && (byte(1) & 0xC0) == 0x80) {
        largo = 2;
        return PLIEGUE_LATINO[byte(1) & 0x3F];
    }
    if (b == 0xC2) {
        const unsigned char c = byte(1);
        // « » ¿ ¡ ° ·
        if (c == 0xAB || c == 0xBB || c == 0xBF || c == 0xA1 || c == 0xB0 || c == 0xB7) {
            largo = 2;
            return OTRO_SIGNO;
        }
        return SUCIO;
    }
    if (b == 0xE2) {
        const unsigned char c1 = byte(1), c2 = byte(2);
        // ‘ ’ “ ” – —, € and − (minus)
        const bool conocido = (c1 == 0x80 && (c2 == 0x98 || c2 == 0x99 || c2 == 0x9C || c2 == 0x9D || c2 == 0x93 ||
                                              c2 == 0x94)) ||
                              (c1 == 0x82 && c2 == 0xAC) || (c1 == 0x88 && c2 == 0x92);
        if (conocido) {
            largo = 3;
            return OTRO_SIGNO;
        }
    }
    return SUCIO;
}

inline bool letra_plegada(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// What the look seeks, folded, at most 8 characters. A keyword longer than
// that is sought by its last 8.
enum class Busca : unsigned char {
    siempre,      // anywhere in a word: a keyword or the start of a key
    palabra,      // a soft keyword: as a word of its own, with ":" or "=" after it or ending its piece
    continuacion, // a word that goes on with a secret named before
};
struct Buscado {
    std::string_view texto;
    Busca como;
};

// What the look seeks is derived from the rule table: every keyword (hard
// ones anywhere, soft ones as words), every word that goes on with a secret,
// the opening of every shape of key, and "://" (an address with a password
// in it). A word that holds another sought as strongly is left out ("faltan"
// holds "falta", "access_token" holds "token"), and one longer than 8
// characters is sought by its last 8.
constexpr std::string_view APERTURA_DE_DIRECCION = "://";

template <class F>
constexpr void cada_buscado(F f) {
    for (const Regla& r : REGLAS) {
        if (r.papeles & CLAVE) f(r.palabra, Busca::siempre);
        else if (r.papeles & BLANDA) f(r.palabra, Busca::palabra);
        else if (r.papeles & SIGUE) f(r.palabra, Busca::continuacion);
    }
    for (const FormaDeClave& forma : FORMAS_DE_CLAVE) f(forma.prefijo, Busca::siempre);
    f(APERTURA_DE_DIRECCION, Busca::siempre);
}

// Whether another sought word, sought as strongly, lies inside `texto`.
constexpr bool de_sobra(std::string_view texto, Busca como) {
    bool sobra = false;
    cada_buscado([&](std::string_view otro, Busca suyo) {
        if (otro != texto && texto.find(otro) != std::string_view::npos && (suyo == Busca::siempre || suyo == como))
            sobra = true;
    });
    return sobra;
}

constexpr std::size_t cuantos_buscados() {
    std::size_t n = 0;
    cada_buscado([&](std::string_view t, Busca como) { n += de_sobra(t, como) ? 0 : 1; });
    return n;
}

constexpr std::array<Buscado, cuantos_buscados()> buscados() {
    std::array<Buscado, cuantos_buscados()> b{};
    std::size_t n = 0;
    cada_buscado([&](std::string_view t, Busca como) {
        if (de_sobra(t, como)) return;
        b[n++] = {t.size() > 8 ? t.substr(t.size() - 8) : t, como};
    });
    return b;
}
constexpr auto BUSCADOS = buscados();

// The last characters read, packed: the newest in the low byte.
constexpr std::uint64_t empaquetar(std::string_view t) {
    std::uint64_t v = 0;
    for (char c : t) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}
constexpr std::uint64_t mascara(std::size_t n) { return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1; }

constexpr std::array<std::uint64_t, BUSCADOS.size()> empaquetados() {
    std::array<std::uint64_t, BUSCADOS.size()> e{};
    for (std::size_t k = 0; k < BUSCADOS.size(); ++k) e[k] = empaquetar(BUSCADOS[k].texto);
    return e;
}
constexpr std::array<std::uint64_t, BUSCADOS.size()> EMPAQUETADOS = empaquetados();

// A piece read as the rules read a linking word (folded, without the ":",
// "=" or "," after it): whether it is «un», «una», «a» or «an».
bool palabra_indefinida(std::string_view pieza) {
    while (!pieza.empty() && (pieza.back() == ':' || pieza.back() == '=' || pieza.back() == ',')) pieza.remove_suffix(1);
    std::array<char, 3> plegada{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < pieza.size(); ++n) {
        if (n == plegada.size()) return false;
        std::size_t largo;
        plegada[n] = static_cast<char>(plegar_en(pieza, i, largo));
        i += largo;
    }
    return es_indefinido(std::string_view(plegada.data(), n));
}

struct Vistazo {
    bool sucia = false;          // the rules must read the line
    bool continuacion = false;   // it holds a word that may go on with a secret named before
    bool con_palabras = false;   // it holds a piece with characters
    bool acaba_indefinido = false;  // its last piece is «un», «una», «a» or «an»
    bool con_pieza = false;      // a piece of a held secret ends in it (when sought)
};

// What a byte is to the shapes of keys: a hexadecimal digit, a Base64url
// character.
constexpr unsigned char HEX = 1, B64 = 2;
constexpr std::array<unsigned char, 256> propiedades() {
    std::array<unsigned char, 256> p{};
    for (int c = 0; c < 128; ++c) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || c == '-' || c == '_') p[c] |= B64;
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) p[c] |= HEX;
    }
    return p;
}
constexpr std::array<unsigned char, 256> PROPIEDADES = propiedades();

// An ASCII byte folded and what it is to the shapes of keys, in one look.
struct AsciiPlegado {
    unsigned char c, prop;
};
constexpr std::array<AsciiPlegado, 128> ascii_plegado() {
    std::array<AsciiPlegado, 128> a{};
    for (std::size_t b = 0; b < 128; ++b) a[b] = {PLIEGUE_ASCII[b], PROPIEDADES[b]};
    return a;
}
constexpr std::array<AsciiPlegado, 128> ASCII_PLEGADO = ascii_plegado();

// A sieve on the last three folded characters: for each of 4096 buckets,
// which of BUSCADOS (and "eyj", the last bit) may end at a character whose
// last three fall in it. Most characters find an empty bucket with one look.
using Mascara = std::uint64_t;
constexpr std::uint32_t criba_de(std::uint64_t ventana) {
    return static_cast<std::uint32_t>(((ventana & 0xFFFFFF) * 0x9E3779B1u) >> 20) & 0xFFF;
}
constexpr Mascara EYJ_EN_CRIBA = Mascara{1} << BUSCADOS.size();
static_assert(BUSCADOS.size() < 64);
constexpr std::array<Mascara, 4096> criba() {
    std::array<Mascara, 4096> c{};
    for (std::size_t k = 0; k < BUSCADOS.size(); ++k) c[criba_de(empaquetar(BUSCADOS[k].texto))] |= Mascara{1} << k;
    c[criba_de(empaquetar("eyj"))] |= EYJ_EN_CRIBA;
    return c;
}
constexpr std::array<Mascara, 4096> CRIBA = criba();

// The look at one line (up to and including its line break). With
// `piezas`, the pieces of the held secrets are sought in the same pass over
// its bytes (all of them, even past what makes the line one to read).
Vistazo mirar_linea(std::string_view s, BuscadorDePiezas* piezas = nullptr) {
    Vistazo v;
    std::size_t visto = 0;  // the bytes the piece searcher has looked at
    auto fin = [&]() -> Vistazo {
        if (piezas && piezas->pasar(s, visto, s.size())) v.con_pieza = true;
        return v;
    };
    constexpr std::uint64_t EYJ = empaquetar("eyj");
    std::uint64_t ventana = 0;      // the piece's last 8 folded characters
    std::size_t en_pieza = 0;       // characters so far in the piece
    std::size_t inicio_pieza = 0;   // the last piece with characters
    std::size_t fin_pieza = 0;
    bool blanda_al_borde = false;   // a soft keyword just ended; the next character says whether as a word
    bool blanda_dicha = false;      // a soft keyword stood as a word in this piece
    bool eyj_en_corrida = false;    // "eyJ" in the current run of Base64url characters
    std::size_t hex_seguidos = 0;
    // A run of Base64url characters long enough to be a random token, with
    // letters and digits in it (aleatorio decides).
    std::size_t b64_seguidos = 0;
    bool cifra_en_b64 = false, letra_en_b64 = false;
    bool tras_dos_puntos_de_cifra = false;  // a run after "<digit>:"
    std::size_t tras_cifra = 0;
    bool cifra_antes = false;
    // A keyword typed a letter off is sought when a piece that opens as one
    // may ends: its letters, past the ASCII signs before them, folded again.
    unsigned char primera = 0;  // the piece's first character, folded
    auto casi_clave_en = [&](std::size_t desde, std::size_t hasta) {
        if (en_pieza < 7 || (primera != 'c' && primera != 'p' && letra_plegada(primera))) return false;
        std::array<char, 12> cabeza{};
        std::size_t n = 0;
        for (std::size_t k = desde; k < hasta;) {
            std::size_t largo;
            const unsigned char c = plegar_en(s, k, largo);
            k += largo;
            if (c >= 'a' && c <= 'z') {
                if (n == cabeza.size()) return false;
                cabeza[n++] = static_cast<char>(c);
            } else if (n > 0 || letra_plegada(c) || c == OTRO_SIGNO || c == SUCIO) {
                break;
            }
        }
        return casi_clave(std::string_view(cabeza.data(), n));
    };
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const auto byte = static_cast<unsigned char>(s[i]);
        if (piezas) {
            if (byte < 0x80 && visto == i) {
                ++visto;
                if (piezas->ascii(byte)) v.con_pieza = true;
            } else if (visto <= i && piezas->pasar(s, visto, i + 1)) {
                v.con_pieza = true;
            }
            if (v.con_pieza) return v;
        }
        std::size_t largo = 1;
        unsigned char c, prop = 0;
        if (byte < 0x80) {
            c = ASCII_PLEGADO[byte].c;
            prop = ASCII_PLEGADO[byte].prop;
        } else {
            c = plegar_en(s, i, largo);
        }
        if (c == SUCIO) {
            v.sucia = true;
            return fin();
        }
        if (c == NADA) {
            if (blanda_al_borde) {  // «clave» ending its piece: its value is ahead
                v.sucia = true;
                return fin();
            }
            if (en_pieza > 0) v.con_palabras = true;
            if (casi_clave_en(inicio_pieza, i)) {
                v.sucia = true;
                return fin();
            }
            ventana = 0;
            en_pieza = 0;
            blanda_dicha = eyj_en_corrida = tras_dos_puntos_de_cifra = cifra_antes = false;
            cifra_en_b64 = letra_en_b64 = false;
            hex_seguidos = b64_seguidos = 0;
            ++i;
            continue;
        }
        if (en_pieza == 0) {
            inicio_pieza = i;
            primera = c;
        }
        ++en_pieza;
        ventana = (ventana << 8) | c;
        // Shapes of keys, on the bytes as they are (the rules read the
        // compatible form, which is the same for every character let through).
        if (blanda_al_borde) {
            blanda_al_borde = false;
            blanda_dicha = blanda_dicha || !letra_plegada(c);
        }
        hex_seguidos = (prop & HEX) ? hex_seguidos + 1 : 0;
        if (hex_seguidos >= 32) {
            v.sucia = true;
            return fin();
        }
        if (prop & B64) {
            ++b64_seguidos;
            const bool es_cifra = c >= '0' && c <= '9';
            cifra_en_b64 = cifra_en_b64 || es_cifra;
            letra_en_b64 = letra_en_b64 || (c >= 'a' && c <= 'z');
            if (b64_seguidos >= FORMA_ALEATORIA.largo_minimo && cifra_en_b64 && letra_en_b64) {
                v.sucia = true;
                return fin();
            }
            if (tras_dos_puntos_de_cifra && ++tras_cifra >= LARGO_TOKEN_DE_BOT) {  // a Telegram bot token
                v.sucia = true;
                return fin();
            }
        } else {
            if ((c == '.' && eyj_en_corrida) || (blanda_dicha && (c == ':' || c == '='))) {
                v.sucia = true;  // a JSON Web Token's first dot; a soft keyword's value joined to it
                return fin();
            }
            eyj_en_corrida = false;
            b64_seguidos = 0;
            cifra_en_b64 = letra_en_b64 = false;
            tras_dos_puntos_de_cifra = c == ':' && cifra_antes;
            tras_cifra = 0;
        }
        cifra_antes = c >= '0' && c <= '9';
        if (Mascara m = CRIBA[criba_de(ventana)]; m != 0) {
            if ((m & EYJ_EN_CRIBA) && (ventana & mascara(3)) == EYJ) {
                if (en_pieza == 3) {
                    v.sucia = true;
                    return fin();
                }
                if (prop & B64) eyj_en_corrida = true;
            }
            for (m &= ~EYJ_EN_CRIBA; m != 0; m &= m - 1) {
                const auto k = static_cast<std::size_t>(std::countr_zero(m));
                const Buscado& b = BUSCADOS[k];
                const std::size_t largo_b = b.texto.size();
                if (en_pieza < largo_b || (ventana & mascara(largo_b)) != EMPAQUETADOS[k]) continue;
                switch (b.como) {
                    case Busca::siempre: v.sucia = true; return fin();
                    case Busca::continuacion: v.continuacion = true; break;
                    case Busca::palabra:
                        if (en_pieza == largo_b || !letra_plegada(static_cast<unsigned char>(ventana >> (8 * largo_b))))
                            blanda_al_borde = true;
                        break;
                }
            }
        }
        i += largo;
        fin_pieza = i;
    }
    if (blanda_al_borde || (en_pieza > 0 && casi_clave_en(inicio_pieza, n))) v.sucia = true;
    if (en_pieza > 0) v.con_palabras = true;
    if (v.con_palabras) v.acaba_indefinido = palabra_indefinida(s.substr(inicio_pieza, fin_pieza - inicio_pieza));
    return fin();
}

// One stretch of lines read by the rules, from where the stretch before it
// left off. `abierto`: what follows may still be its business (a value is
// awaited, or a word that announces one looked past its end for it).
struct Tramo {
    std::string salida;
    Arrastre arrastre;
    bool abierto = false;
};

Tramo redactar_tramo(std::string_view texto, const std::vector<std::string>& conocidos, Arrastre arrastre, bool sigue) {
    std::u32string t = u8::decodificar(texto);
    ocultar_conocidos(t, false, conocidos);
    const Leido x(std::move(t), false, conocidos, sigue);
    Resultado leido = aplicar_reglas(x, arrastre);
    return {std::move(leido.salida), leido.arrastre, leido.abierto};
}

std::size_t fin_de_linea(std::string_view s, std::size_t desde) {
    const auto n = s.find('\n', desde);
    return n == std::string_view::npos ? s.size() : n + 1;
}

// Whether the quick look lets every line of a text through: no keyword, no
// shape of a key, and no word that goes on with a secret named before; with
// `piezas`, no piece of a held secret either.
bool sin_nada_que_leer(std::string_view texto, bool nombrada, const PiezasConocidas* piezas) {
    std::optional<BuscadorDePiezas> buscador;
    if (piezas) buscador.emplace(*piezas);
    for (std::size_t a = 0; a < texto.size();) {
        const std::size_t b = fin_de_linea(texto, a);
        const Vistazo v = mirar_linea(texto.substr(a, b - a), buscador ? &*buscador : nullptr);
        if (v.con_pieza || v.sucia || (v.continuacion && nombrada)) return false;
        a = b;
    }
    return true;
}

// The redaction of a whole text, a line at a time: the lines the quick look
// lets through are copied whole, the others read by the rules with what the
// lines before them left pending, and a stretch the rules read goes on
// while what it says may still reach the next line. Gives what reading the
// whole text at once gives.
void una_lectura_por_tramos(std::string_view texto, const std::vector<std::string>& conocidos, Arrastre inicio,
                            std::string& salida) {
    salida.clear();
    auto entero = [&] { salida = redactar_decodificado(u8::decodificar(texto), false, conocidos, inicio); };
    // A text with a piece of a known secret is read whole: rare, and the
    // pieces are sought over the whole text. A secret's every form holds
    // pieces of it, but for the few too short to give one. The pieces are
    // sought as the lines go by, in the quick look's pass over each.
    const PiezasConocidas& piezas = piezas_de(conocidos);
    // A line that holds a known secret is read by the rules. A secret that
    // spans lines, or that holds the replacement character, is sought over
    // the whole text.
    std::vector<std::size_t> con_secreto;
    auto buscar = [&](std::string_view f) {
        if (f.find_first_of("\n\r") != std::string_view::npos || f.find("\xEF\xBF\xBD") != std::string_view::npos)
            return false;
        for (auto i = texto.find(f); i != std::string_view::npos; i = texto.find(f, i + 1)) con_secreto.push_back(i);
        return true;
    };
    for (const std::string& f : piezas.sin_piezas)
        if (!buscar(f)) return entero();
    for (const std::string& s : conocidos)
        if (!s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && !buscar(s)) return entero();
    std::sort(con_secreto.begin(), con_secreto.end());

    // The last byte that is surely a character: a stretch before it is not
    // the end of the text.
    std::size_t ultimo_seguro = std::string_view::npos;
    for (std::size_t i = texto.size(); i-- > 0;) {
        const auto c = static_cast<unsigned char>(texto[i]);
        if (c < 0x80 && PLIEGUE_ASCII[c] != NADA) {
            ultimo_seguro = i;
            break;
        }
    }

    salida.reserve(texto.size() + texto.size() / 8);
    Arrastre arrastre = inicio;
    std::size_t proximo_secreto = 0;
    BuscadorDePiezas buscador(piezas);
    std::size_t visto = 0;  // the bytes the piece searcher has looked at
    for (std::size_t a = 0; a < texto.size();) {
        std::size_t b = fin_de_linea(texto, a);
        while (proximo_secreto < con_secreto.size() && con_secreto[proximo_secreto] < a) ++proximo_secreto;
        const bool con_conocido = proximo_secreto < con_secreto.size() && con_secreto[proximo_secreto] < b;
        Vistazo v;
        if (con_conocido || visto != a) {
            if (buscador.pasar(texto, visto, b)) return entero();
            v = con_conocido ? Vistazo{.sucia = true} : mirar_linea(texto.substr(a, b - a));
        } else {
            v = mirar_linea(texto.substr(a, b - a), &buscador);
            if (v.con_pieza) return entero();
            visto = b;
        }
        if (!v.sucia && !(v.continuacion && arrastre.nombrada) && !arrastre.pendiente && !arrastre.linea_pendiente &&
            !arrastre.apuntada && !arrastre.valor_ahi) {
            salida.append(texto, a, b - a);
            if (v.con_palabras) arrastre.tras_indefinido = v.acaba_indefinido;
            a = b;
            continue;
        }
        // Lines further on join the stretch, one, then two, then four…, so
        // a stretch that stays open costs its length a few times, not once
        // per line.
        for (std::size_t mas = 1;; mas *= 2) {
            if (ultimo_seguro == std::string_view::npos || ultimo_seguro < b) b = texto.size();
            if (buscador.pasar(texto, visto, b)) return entero();
            Tramo t = redactar_tramo(texto.substr(a, b - a), conocidos, arrastre, b < texto.size());
            if (!t.abierto || b == texto.size()) {
                salida += t.salida;
                arrastre = t.arrastre;
                a = b;
                break;
            }
            for (std::size_t k = 0; k < mas && b < texto.size(); ++k) b = fin_de_linea(texto, b);
        }
    }
}

// Read again, a redacted text may show the rules a shape its first reading
// did not: a value hidden where a word stood changes how the words around it
// read. What another reading would hide is hidden now, so redacting a
// redacted text changes nothing. A reading only ever hides more, and a text
// it leaves as it was is read once.
// The readings that only confirm a redacted text write into the thread's
// own buffer: a megabyte read again costs no fresh memory to touch.
std::string& lectura_de_confirmacion() {
    thread_local std::string otra;
    return otra;
}
// Gives back a large buffer once a reading is done, so that a thread keeps
// no more than a few megabytes after a large text.
void soltar_si_grande(std::string& s) {
    constexpr std::size_t MAXIMO_RETENIDO = std::size_t{4} << 20;
    if (s.capacity() > MAXIMO_RETENIDO) std::string().swap(s);
}

// Reads `leido` again until a reading leaves it as it was (at most 4 more).
void leer_hasta_que_no_cambie(std::string& leido, const std::vector<std::string>& conocidos, Arrastre inicio) {
    std::string& otra = lectura_de_confirmacion();
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        una_lectura_por_tramos(leido, conocidos, inicio, otra);
        if (otra == leido) break;
        leido.swap(otra);
    }
    soltar_si_grande(otra);
}

std::string redactar_por_tramos(std::string_view texto, const std::vector<std::string>& conocidos, Arrastre inicio) {
    std::string leido;
    una_lectura_por_tramos(texto, conocidos, inicio, leido);
    if (leido == texto) return leido;
    leer_hasta_que_no_cambie(leido, conocidos, inicio);
    return leido;
}

bool pasa_entero(std::string_view texto, const std::vector<std::string>& conocidos, const Arrastre& a);

// The start of a text, its first 4 × `caracteres` characters: a text that
// fits is read as a whole one is; a longer one is cut unread, and a key
// that runs into the cut counts as whole. Read again until nothing more
// hides, as a whole text is.
std::string redactar_el_inicio(std::string_view texto, std::size_t caracteres, const std::vector<std::string>& conocidos,
                               Arrastre inicio) {
    if (texto.size() <= 4 * caracteres) {
        if (pasa_entero(texto, conocidos, inicio)) return std::string(texto);
        return redactar_por_tramos(texto, conocidos, inicio);
    }
    auto cortado = u8::decodificar_inicio(texto, 4 * caracteres);
    std::string leido = redactar_decodificado(std::move(cortado.texto), cortado.cortado, conocidos, inicio);
    leer_hasta_que_no_cambie(leido, conocidos, inicio);
    return leido;
}

// Whether a known secret too short to give a piece may stand in the text.
bool con_conocidos_sin_piezas(std::string_view texto, const std::vector<std::string>& conocidos,
                              const PiezasConocidas& piezas) {
    auto esta = [&](const std::string& f) { return !f.empty() && texto.find(f) != std::string_view::npos; };
    return std::any_of(piezas.sin_piezas.begin(), piezas.sin_piezas.end(), esta) ||
           std::any_of(conocidos.begin(), conocidos.end(),
                       [&](const std::string& s) { return s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && esta(s); });
}

// Whether a known secret, or a piece of one, may stand in the text.
bool con_conocidos(std::string_view texto, const std::vector<std::string>& conocidos, const PiezasConocidas& piezas) {
    return con_conocidos_sin_piezas(texto, conocidos, piezas) || hay_piezas(texto, piezas);
}

// A text of the program's own read piece by piece: the held secrets and
// their pieces, keys by their shape, a keyword joined to its value, the
// keys inside addresses.
std::string propio_leido(std::string_view texto, const std::vector<std::string>& conocidos) {
    std::u32string t = u8::decodificar(texto);
    ocultar_piezas(t, piezas_de(conocidos));
    ocultar_conocidos(t, false, conocidos);
    const Leido x(std::move(t), false, conocidos);
    std::string salida;
    salida.reserve(x.t.size());
    for (std::size_t k = 0; k < x.trozos.size(); ++k) {
        const Lectura& l = x.lecturas[k];
        if (!l.direccion.empty()) salida += l.direccion;
        else if (!vacia(l) && l.a.secreto && !(l.a.dura && palabra_clave_sola(l.plano))) anexar_valor_oculto(salida, l.nucleo);
        else salida += l.original;
        if (x.trozos[k].con_espacio) u8::anexar(salida, x.t[x.trozos[k].fin]);
    }
    return salida;
}

// Whether a text read after `a` comes out as it is and leaves nothing to
// the next: nothing awaited, no known secret in it, and no line the rules
// need to read.
bool pasa_entero(std::string_view texto, const std::vector<std::string>& conocidos, const Arrastre& a) {
    if (a.pendiente || a.linea_pendiente || a.apuntada || a.valor_ahi) return false;
    const PiezasConocidas& piezas = piezas_de(conocidos);
    return !con_conocidos_sin_piezas(texto, conocidos, piezas) && sin_nada_que_leer(texto, a.nombrada, &piezas);
}

constexpr std::size_t MAXIMO_RECIENTES = 16;

std::mutex& cerrojo_conocidos() {
    static std::mutex m;
    return m;
}

// The secrets in use, each under the name of its use, kept while that use
// holds it; and the other values seen lately, the least recently seen dropped
// first.
struct Conocidos {
    std::map<std::string, std::string, std::less<>> en_uso;
    std::deque<std::string> recientes;
    // Every one of them, longest first, built once after each change: a
    // log line does not copy the list.
    std::shared_ptr<const std::vector<std::string>> lista;

    bool fijado(std::string_view valor) const {
        return std::any_of(en_uso.begin(), en_uso.end(), [&](const auto& par) { return par.second == valor; });
    }
    void ver(std::string_view valor) {
        if (valor.empty() || fijado(valor)) return;
        lista.reset();
        if (auto it = std::find(recientes.begin(), recientes.end(), valor); it != recientes.end()) recientes.erase(it);
        if (recientes.size() == MAXIMO_RECIENTES) recientes.pop_front();
        recientes.emplace_back(valor);
    }
};

Conocidos& conocidos_del_proceso() {
    static Conocidos c;
    return c;
}

// What the lines of the error log written so far leave to the next one.
struct HiloDelRegistro {
    std::mutex cerrojo;
    Arrastre tras_la_ultima;
};

HiloDelRegistro& hilo_del_registro() {
    static HiloDelRegistro h;
    return h;
}

std::shared_ptr<const std::vector<std::string>> conocidos_actuales() {
    std::lock_guard bloqueo(cerrojo_conocidos());
    auto& c = conocidos_del_proceso();
    if (c.lista) return c.lista;
    std::vector<std::string> copia(c.recientes.begin(), c.recientes.end());
    for (const auto& [uso, valor] : c.en_uso)
        if (std::find(copia.begin(), copia.end(), valor) == copia.end()) copia.push_back(valor);
    // Longest first, so that a secret holding another is hidden whole.
    std::stable_sort(copia.begin(), copia.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    c.lista = std::make_shared<const std::vector<std::string>>(std::move(copia));
    return c.lista;
}

}  // namespace

std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    return redactar_por_tramos(texto, conocidos, {});
}

std::string redactar(std::string_view texto) {
    const auto conocidos = conocidos_actuales();
    ListaFija fija(conocidos);
    return redactar(texto, *conocidos);
}

std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos, std::string_view anterior) {
    ListaFija fija(conocidos);
    return redactar_por_tramos(texto, conocidos, tras_anteriores(anterior, conocidos));
}

std::vector<std::string> redactar_conversacion(const std::vector<std::string>& mensajes,
                                               const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    std::vector<std::string> salida;
    salida.reserve(mensajes.size());
    Arrastre hilo;
    for (const std::string& m : mensajes) {
        if (pasa_entero(m, conocidos, hilo)) {
            salida.push_back(m);
            hilo = {};
            continue;
        }
        salida.push_back(redactar_por_tramos(m, conocidos, hilo));
        hilo = tras_mensaje(hilo, m, conocidos);
    }
    return salida;
}

std::vector<std::string> redactar_conversacion(const std::vector<std::string>& mensajes) {
    const auto conocidos = conocidos_actuales();
    ListaFija fija(conocidos);
    return redactar_conversacion(mensajes, *conocidos);
}

std::string redactar_propio(std::string_view texto, const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    // The lines the quick look lets through are copied whole, when no
    // known secret stands anywhere (its pieces are sought in the same look).
    const PiezasConocidas& piezas = piezas_de(conocidos);
    if (con_conocidos_sin_piezas(texto, conocidos, piezas)) return propio_leido(texto, conocidos);
    BuscadorDePiezas buscador(piezas);
    std::string salida;
    salida.reserve(texto.size());
    for (std::size_t a = 0; a < texto.size();) {
        const std::size_t b = fin_de_linea(texto, a);
        const std::string_view linea = texto.substr(a, b - a);
        const Vistazo v = mirar_linea(linea, &buscador);
        if (v.con_pieza) return propio_leido(texto, conocidos);
        if (v.sucia) salida += propio_leido(linea, conocidos);
        else salida.append(linea);
        a = b;
    }
    return salida;
}

std::string redactar_propio(std::string_view texto) {
    const auto conocidos = conocidos_actuales();
    ListaFija fija(conocidos);
    return redactar_propio(texto, *conocidos);
}

std::string redactar_inicio(std::string_view texto, std::size_t caracteres) {
    return redactar_inicio(texto, caracteres, {});
}

std::string redactar_inicio(std::string_view texto, std::size_t caracteres, std::string_view anterior) {
    const auto conocidos = conocidos_actuales();
    ListaFija fija(conocidos);
    return redactar_el_inicio(texto, caracteres, *conocidos, tras_anteriores(anterior, *conocidos));
}

std::string redactar_linea_de_registro(std::string_view texto, std::size_t caracteres) {
    const auto conocidos = conocidos_actuales();
    ListaFija fija(conocidos);
    // Held only to be read and replaced, never while the line is read: a
    // panic on the way has nothing to wait for.
    HiloDelRegistro& hilo = hilo_del_registro();
    Arrastre antes;
    {
        std::lock_guard bloqueo(hilo.cerrojo);
        antes = hilo.tras_la_ultima;
    }
    if (texto.size() <= 4 * caracteres && pasa_entero(texto, *conocidos, antes)) {
        std::lock_guard bloqueo(hilo.cerrojo);
        hilo.tras_la_ultima = {};
        return std::string(texto);
    }
    std::string salida = redactar_el_inicio(texto, caracteres, *conocidos, antes);
    const Arrastre despues = texto.size() <= 4 * caracteres
                                 ? tras_mensaje(antes, texto, *conocidos)
                                 : tras_mensaje(antes, u8::decodificar_inicio(texto, 4 * caracteres).texto, *conocidos);
    std::lock_guard bloqueo(hilo.cerrojo);
    hilo.tras_la_ultima = despues;
    return salida;
}

std::string direccion_para_mostrar(std::string_view direccion) {
    std::string d = direccion_sin_claves(direccion, true);
    return d.empty() ? std::string(direccion) : d;
}

std::string sin_secretos_conocidos(std::string_view texto, const std::vector<std::string>& conocidos) {
    ListaFija fija(conocidos);
    // Most texts hold none: those come back byte for byte. UTF-8 is matched
    // as bytes exactly where it matches as characters.
    const PiezasConocidas& piezas = piezas_de(conocidos);
    if (!con_conocidos(texto, conocidos, piezas)) return std::string(texto);
    std::u32string t = u8::decodificar(texto);
    ocultar_piezas(t, piezas);
    ocultar_conocidos(t, false, conocidos);
    std::string salida;
    salida.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        std::size_t j = i;
        while (j < t.size() && !u8::es_espacio(t[j])) ++j;
        const std::string original = u8::codificar(std::u32string_view(t.data() + i, j - i));
        const std::string_view nucleo = sin_puntuacion(original);
        const bool corto = std::any_of(conocidos.begin(), conocidos.end(), [&](const std::string& s) {
            return !s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && nucleo == s;
        });
        salida += corto ? std::string(OCULTO) : original;
        if (j < t.size()) u8::anexar(salida, t[j]);
        i = j < t.size() ? j + 1 : j;
    }
    return salida;
}

std::string sin_secretos_conocidos(std::string_view texto) {
    const auto conocidos = conocidos_actuales();
    ListaFija fija(conocidos);
    return sin_secretos_conocidos(texto, *conocidos);
}

void recordar_secreto(std::string_view valor) {
    std::lock_guard bloqueo(cerrojo_conocidos());
    conocidos_del_proceso().ver(valor);
}

void fijar_secreto(std::string_view uso, std::string_view valor) {
    std::lock_guard bloqueo(cerrojo_conocidos());
    auto& c = conocidos_del_proceso();
    std::string anterior;
    c.lista.reset();
    if (auto it = c.en_uso.find(uso); it != c.en_uso.end()) {
        if (it->second == valor) return;
        anterior = std::move(it->second);
        c.en_uso.erase(it);
    }
    if (!valor.empty()) {
        if (auto it = std::find(c.recientes.begin(), c.recientes.end(), valor); it != c.recientes.end())
            c.recientes.erase(it);
        c.en_uso.emplace(std::string(uso), std::string(valor));
    }
    // Released, it may still turn up in what was said about it a moment ago.
    c.ver(anterior);
}

std::vector<std::string> secretos_conocidos() { return *conocidos_actuales(); }

void olvidar_secretos() {
    {
        std::lock_guard bloqueo(cerrojo_conocidos());
        conocidos_del_proceso() = {};
    }
    std::lock_guard bloqueo(hilo_del_registro().cerrojo);
    hilo_del_registro().tras_la_ultima = {};
}

}  // namespace lib
