#include "lib/redactor_formas.hpp"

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

namespace lib::redaccion {

namespace u = lib::unicode;
namespace u8 = lib::utf8;
using namespace rol;

namespace {

// Which bytes a text holds, a bit for each ASCII one and one bit for all
// the others: a word stands in a piece only when each of its bytes does,
// so the words of the table whose bytes a piece lacks are not sought in it.
struct Bytes {
    std::uint64_t bajos = 0, altos = 0;
    constexpr explicit Bytes(std::string_view s) {
        for (const char c : s) {
            const unsigned k = static_cast<unsigned char>(c) < 0x80 ? static_cast<unsigned char>(c) : 0x7F;
            (k < 64 ? bajos : altos) |= std::uint64_t{1} << (k & 63);
        }
    }
    constexpr Bytes() = default;
    constexpr bool tiene(const Bytes& o) const { return (o.bajos & ~bajos) == 0 && (o.altos & ~altos) == 0; }
};

// The words of the table with one of `papeles`, with their bytes, in the
// table's order.
struct Buscable {
    std::string_view palabra;
    std::uint32_t papeles;
    Bytes bytes;
};
template <std::uint32_t PAPELES>
constexpr auto buscables() {
    constexpr std::size_t n = [] {
        std::size_t k = 0;
        for (const Regla& r : REGLAS) k += (r.papeles & PAPELES) ? 1 : 0;
        return k;
    }();
    std::array<Buscable, n> a{};
    std::size_t k = 0;
    for (const Regla& r : REGLAS)
        if (r.papeles & PAPELES) a[k++] = {r.palabra, r.papeles, Bytes(r.palabra)};
    return a;
}
constexpr auto CLAVES = buscables<CLAVE>();
constexpr auto BLANDAS = buscables<BLANDA>();

constexpr auto bytes_de_formas() {
    std::array<Bytes, std::size(FORMAS_DE_CLAVE)> a{};
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = Bytes(FORMAS_DE_CLAVE[k].prefijo);
    return a;
}
constexpr auto BYTES_DE_FORMAS = bytes_de_formas();

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool base64url(char c) { return ascii_alnum(c) || c == '-' || c == '_'; }
}  // namespace

bool digito(char c) { return c >= '0' && c <= '9'; }
bool hex(char c) { return digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

namespace {

template <class Clase>
std::size_t corrida(std::string_view s, std::size_t desde, Clase clase) {
    std::size_t n = 0;
    while (desde + n < s.size() && clase(s[desde + n])) ++n;
    return n;
}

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

bool minuscula(char c) { return c >= 'a' && c <= 'z'; }
bool mayuscula(char c) { return c >= 'A' && c <= 'Z'; }
bool vocal(char c) { return std::string_view("aeiouAEIOU").find(c) != std::string_view::npos; }

// A short run of letters and digits that looks random (FORMA_ALEATORIA_CORTA):
// small letters, capitals and digits, changing kind often, with no number
// of three digits and at most one stretch that reads as a word.
bool aleatorio_corto(std::string_view r) {
    const FormaAleatoriaCorta& f = FORMA_ALEATORIA_CORTA;
    if (r.size() < f.largo_minimo || r.size() > f.largo_maximo || !std::all_of(r.begin(), r.end(), ascii_alnum))
        return false;
    auto clase = [](char c) { return digito(c) ? 0 : mayuscula(c) ? 1 : 2; };
    std::size_t tramos = 0, palabras = 0, cifras_seguidas = 0;
    bool clases[3] = {};
    for (std::size_t i = 0; i < r.size(); ++i) {
        clases[clase(r[i])] = true;
        if (i == 0 || clase(r[i]) != clase(r[i - 1])) ++tramos;
        cifras_seguidas = digito(r[i]) ? cifras_seguidas + 1 : 0;
        if (cifras_seguidas > f.cifras_seguidas) return false;
        // A stretch that reads as a word: a capital or a small letter
        // opening small letters, three letters at least, with a vowel.
        if (!minuscula(r[i]) || (i > 0 && minuscula(r[i - 1]))) continue;
        const std::size_t desde = i > 0 && mayuscula(r[i - 1]) ? i - 1 : i;
        std::size_t fin = i;
        while (fin < r.size() && minuscula(r[fin])) ++fin;
        if (fin - desde >= 3 && std::any_of(r.begin() + static_cast<std::ptrdiff_t>(desde),
                                            r.begin() + static_cast<std::ptrdiff_t>(fin), vocal))
            ++palabras;
    }
    return clases[0] && clases[1] && clases[2] && tramos * 100 >= f.tramos_por_ciento * r.size() &&
           palabras <= f.palabras_maximas;
}

// Groups of letters and digits of one length joined by «-» (FORMA_EN_GRUPOS),
// digits and letters each in more than one of them: «abcd-1234-efgh-5678»,
// not «2024-12-17» nor «rock-jazz-folk-punk».
bool en_grupos(std::string_view r) {
    const FormaEnGrupos& f = FORMA_EN_GRUPOS;
    std::size_t grupos = 0, con_cifra = 0, con_letra = 0;
    for (std::size_t i = 0;; i += f.largo_de_grupo + 1) {
        if (i + f.largo_de_grupo > r.size()) return false;
        const std::string_view g = r.substr(i, f.largo_de_grupo);
        if (!std::all_of(g.begin(), g.end(), ascii_alnum)) return false;
        ++grupos;
        con_cifra += std::any_of(g.begin(), g.end(), digito) ? 1 : 0;
        con_letra += std::any_of(g.begin(), g.end(), [](char c) { return !digito(c); }) ? 1 : 0;
        if (i + f.largo_de_grupo == r.size()) break;
        if (r[i + f.largo_de_grupo] != '-') return false;
    }
    return grupos >= f.grupos_minimos && con_cifra >= f.con_cifra && con_letra >= f.con_letra;
}

}  // namespace

// A whole run of Base64url characters that is a key by its looks: long and
// random, short and random, or in groups.
bool al_azar(std::string_view r) {
    if (r.size() < LARGO_MINIMO_AL_AZAR) return false;
    return aleatorio(r) || aleatorio_corto(r) || en_grupos(r);
}

namespace {

// A random-looking run anywhere in the piece.
bool tiene_aleatorio(const Pieza& p) {
    const std::string_view s = p.normal;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = corrida(s, i, base64url);
        if (al_azar(s.substr(i, n))) return true;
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

}  // namespace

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

namespace {

// Whether a query parameter's name names a secret.
bool parametro_secreto(std::string_view nombre) {
    if (std::find(std::begin(PARAMETROS_PUBLICOS), std::end(PARAMETROS_PUBLICOS), nombre) != std::end(PARAMETROS_PUBLICOS))
        return false;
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

// A segment of a path after one named as a secret, that may be its value.
bool valor_de_ruta(std::string_view trozo) {
    return trozo.size() >= 8 && std::any_of(trozo.begin(), trozo.end(), digito);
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

// A page of ANFITRIONES_PUBLICOS, over http or https.
bool pagina_publica(std::string_view esquema, std::string_view anfitrion) {
    if (esquema != "http://" && esquema != "https://") return false;
    const std::string host = en_minusculas(anfitrion.substr(anfitrion.rfind('@') + 1));
    const std::string_view sin_puerto = std::string_view(host).substr(0, host.find(':'));
    return std::any_of(std::begin(ANFITRIONES_PUBLICOS), std::end(ANFITRIONES_PUBLICOS), [&](std::string_view a) {
        return sin_puerto == a || (sin_puerto.ends_with(a) && sin_puerto[sin_puerto.size() - a.size() - 1] == '.');
    });
}

// The first address in `s` is a public page.
bool de_pagina_publica(std::string_view s) {
    const auto marca = s.find("://");
    if (marca == std::string_view::npos) return false;
    std::size_t inicio = marca;
    while (inicio > 0 && (ascii_alnum(s[inicio - 1]) || s[inicio - 1] == '+' || s[inicio - 1] == '.' || s[inicio - 1] == '-'))
        --inicio;
    const std::size_t fin = std::min(s.find_first_of("/?#", marca + 3), s.size());
    return pagina_publica(en_minusculas(s.substr(inicio, marca + 3 - inicio)), s.substr(marca + 3, fin - marca - 3));
}

}  // namespace

// An address with its keys hidden: the password of its user («ws://ana:
// [oculto]@host», with `usuario`), the segments of its path that hold a
// key (RUTAS_CON_CLAVE: «rtmp://a.rtmp.youtube.com/live2/<key>», a
// webhook's token) or look random, and the value of a query or fragment
// parameter named as a secret («?token=…», «&passphrase=…»,
// «#access_token=…», «?streamid=#!::r=…»). Empty when it hides nothing.
// Only the keys go: the address still reads.
std::string direccion_sin_claves(std::string_view s, bool usuario) {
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
    const bool publica = pagina_publica(esquema, autoridad);
    auto fuera_de_pagina = [&](std::string_view v) { return !publica && al_azar(v); };
    // The path. A segment named as a secret («…/with/key/<key>», «…/token/
    // <token>») holds it in the next one, when that one has a digit and is
    // long enough to be one (not «…/token/refresh»).
    bool tras_nombre = false;
    for (std::size_t segmento = 0; i < fin && s[i] == '/'; ++segmento) {
        salida += '/';
        const std::size_t siguiente = std::min(s.find_first_of("/?#", i + 1), fin);
        const std::string_view trozo = s.substr(i + 1, siguiente - i - 1);
        if (!trozo.empty() && (segmento >= con_clave || fuera_de_pagina(trozo) || (tras_nombre && valor_de_ruta(trozo)))) {
            salida += OCULTO;
            oculto = true;
        } else {
            salida.append(trozo);
        }
        tras_nombre = std::find(std::begin(PARAMETROS_SECRETOS), std::end(PARAMETROS_SECRETOS), en_minusculas(trozo)) !=
                      std::end(PARAMETROS_SECRETOS);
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
        if (secreto || fuera_de_pagina(valor)) {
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
    // Every rule reads each word through here, a few times over: a table
    // says at once which bytes go (ASCII, neither a letter nor a digit).
    static constexpr std::array<bool, 256> SE_QUITA = [] {
        std::array<bool, 256> t{};
        for (int b = 0; b < 0x80; ++b) t[b] = !((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'));
        return t;
    }();
    while (!s.empty() && SE_QUITA[static_cast<unsigned char>(s.front())]) s.remove_prefix(1);
    while (!s.empty() && SE_QUITA[static_cast<unsigned char>(s.back())]) s.remove_suffix(1);
    return s;
}

// The same, Spanish quotes and signs too («token», ¿no?, …).
std::string_view sin_signos(std::string_view s) {
    static constexpr std::array<std::string_view, 9> SIGNOS{"\u00AB", "\u00BB", "\u201C", "\u201D", "\u2018",
                                                     "\u2019", "\u00BF", "\u00A1", "\u2026"};
    for (bool quitado = true; quitado;) {
        quitado = false;
        s = sin_puntuacion(s);
        // Every one of them opens and ends on a byte past ASCII.
        if (s.empty() || (static_cast<unsigned char>(s.front()) < 0x80 && static_cast<unsigned char>(s.back()) < 0x80))
            return s;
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
        case U'\u3001': return U',';
        case U'\uFF1A': return U':';
        case U'\u2010': case U'\u2011': case U'\u2012': case U'\u2013': case U'\u2014': case U'\u2015':
        case U'\u2212': return U'-';
        default: return u::sin_tilde(c);
    }
}

bool es_esquema(std::string_view baja) {
    return es(sin_puntuacion(baja), ESQUEMA);
}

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
    const Bytes en_plano(plano);
    for (const Buscable& r : BLANDAS) {
        if (!en_plano.tiene(r.bytes)) continue;
        const std::string_view w = r.palabra;
        std::size_t separador = 0;
        bool buscado = false;
        for (auto i = plano.find(w); i != std::string_view::npos; i = plano.find(w, i + 1)) {
            const std::size_t fin = i + w.size();
            if ((i > 0 && letra(plano[i - 1])) || (fin < plano.size() && letra(plano[fin]))) continue;
            // A closing quote or bracket, or a question, after the word
            // («“clave” Tigre5544», «(pin) 4821», «¿la clave? Tigre5544»)
            // ends its piece all the same.
            std::size_t cierre = fin;
            while (cierre < plano.size() && std::string_view("\"')?,").find(plano[cierre]) != std::string_view::npos) ++cierre;
            if (cierre == plano.size()) {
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

namespace {

// Whether two words are the same but for one letter added, dropped or
// changed, or two letters side by side swapped («passwrod»).
bool a_una_letra(std::string_view a, std::string_view b) {
    if (a.size() > b.size()) std::swap(a, b);
    if (b.size() - a.size() > 1) return false;
    std::size_t i = 0;
    while (i < a.size() && a[i] == b[i]) ++i;
    if (i == a.size()) return true;
    if (a.size() == b.size() && i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] &&
        a.substr(i + 2) == b.substr(i + 2))
        return true;
    const std::string_view resto_a = a.substr(a.size() == b.size() ? i + 1 : i);
    return resto_a == b.substr(i + 1);
}

}  // namespace

// A word within one letter of a hard keyword people misspell («contaseña»,
// «contraseñia», «pasword»), or a hard keyword short of a letter but its
// first and its last («psswd»), folded. The first letter is never the one
// off: the quick look seeks them by it.
bool clave_con_errata(std::string_view palabra) {
    if (palabra.size() < 7) return false;
    for (std::string_view c : CLAVES_CON_ERRATA)
        if (palabra.front() == c.front() && a_una_letra(palabra, c)) return true;
    return false;
}

bool casi_clave(std::string_view palabra) {
    if (palabra.size() + 1 < LARGO_MINIMO_ACORTABLE) return false;
    if (clave_con_errata(palabra)) return true;
    for (std::string_view c : ACORTABLES)
        if (c.size() == palabra.size() + 1 && palabra.front() == c.front() && palabra.back() == c.back() &&
            a_una_letra(palabra, c))
            return true;
    return false;
}

namespace {

// A key or token by its shape anywhere in the piece (FORMAS_DE_CLAVE,
// FORMA_ALEATORIA and the shapes above).
bool con_forma_de_clave(const Pieza& p) {
    const std::string_view baja = p.baja;
    if (baja.find("sk-or-") != std::string_view::npos || baja.starts_with("eyj") || tiene_jwt(p) ||
        tiene_token_telegram(p) || tiene_hex_largo(p) || tiene_url_con_clave(p) || tiene_aleatorio(p))
        return true;
    const Bytes en_baja(baja), en_normal(p.normal);
    for (std::size_t k = 0; k < std::size(FORMAS_DE_CLAVE); ++k) {
        const FormaDeClave& f = FORMAS_DE_CLAVE[k];
        if (!(f.plegado ? en_baja : en_normal).tiene(BYTES_DE_FORMAS[k])) continue;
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

}  // namespace

// An address with its keys hidden in place, when the piece is an address
// (only signs before its scheme) and nothing shaped like a key is left in
// it: else the piece is judged whole, as any other.
namespace {

// The piece is an address: only signs stand before its scheme.
bool es_direccion(std::string_view original) {
    std::size_t inicio = original.find("://");
    if (inicio == std::string_view::npos) return false;
    while (inicio > 0 && (ascii_alnum(original[inicio - 1]) || std::string_view("+.-").find(original[inicio - 1]) !=
                                                                 std::string_view::npos))
        --inicio;
    return sin_signos(original.substr(0, inicio)).empty();
}

// An address with nothing in it to hide: a keyword in its path names a
// page, not a secret («https://id.twitch.tv/oauth2/token»).
bool direccion_sin_nada(const Pieza& p, std::string_view original) {
    return es_direccion(original) && direccion_sin_claves(original).empty() &&
           (de_pagina_publica(original) || !con_forma_de_clave(p));
}

}  // namespace

std::string direccion_leida(std::string_view original) {
    if (!es_direccion(original)) return {};
    std::string d = direccion_sin_claves(original);
    // Its keys hidden before («rtmp://host/app/[oculto]»): it reads as it did.
    if (d.empty() && original.find(OCULTO) != std::string_view::npos) d = original;
    if (d.empty()) return d;
    const std::string baja = en_minusculas(d);
    return con_forma_de_clave(Pieza{d, baja, baja}) && !de_pagina_publica(d) ? std::string() : d;
}

// A piece that ends on an ellipsis («clave…», «pin...»): a pause, not the
// end of its sentence, so a name there still awaits its value.
namespace {
bool suspensivos(std::string_view original) { return original.ends_with("\u2026") || original.ends_with("..."); }
}  // namespace

Analisis analizar(const Pieza& p, std::string_view original, const std::vector<std::string>& conocidos) {
    const std::string_view plano = p.plano;
    Analisis a;
    if (plano.find("://") != std::string_view::npos && direccion_sin_nada(p, original)) return a;
    std::size_t fin_palabra = std::string_view::npos;
    const Bytes en_plano(plano);
    for (const Buscable& w : CLAVES) {
        if (!en_plano.tiene(w.bytes)) continue;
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
        const bool fin_de_frase = !plano.empty() && std::string_view(".!?").find(plano.back()) != std::string_view::npos &&
                                  !suspensivos(original);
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
    if (!a.secreto) {
        std::string_view sin_pausa = plano;
        if (suspensivos(original))
            while (sin_pausa.size() > 1 && sin_pausa.back() == '.') sin_pausa.remove_suffix(1);
        a = blanda(sin_pausa);
    }
    return a;
}

namespace {

// One piece of the text: its characters up to the next whitespace character,
}  // namespace

}  // namespace lib::redaccion
