#include "lib/redactor.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <mutex>

namespace lib {

namespace {

namespace u = lib::unicode;
namespace u8 = lib::utf8;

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
    bool cortado = false;

    // A run of `n` characters starting at `desde` is long enough; one that runs
    // into the cut needs only `piso`.
    bool basta(std::string_view s, std::size_t desde, std::size_t n, std::size_t minimo, std::size_t piso = 0) const {
        return n >= minimo || (cortado && desde + n == s.size() && n >= piso);
    }
};

// eyJ<10+>.<10+>
bool tiene_jwt(const Pieza& p) {
    const std::string_view s = p.normal;
    for (auto i = s.find("eyJ"); i != std::string_view::npos; i = s.find("eyJ", i + 1)) {
        const std::size_t cabeza = corrida(s, i, base64url);
        if (p.basta(s, i, cabeza, SIZE_MAX, 10)) return true;
        if (cabeza < 13 || i + cabeza >= s.size() || s[i + cabeza] != '.') continue;
        const std::size_t desde = i + cabeza + 1;
        if (p.basta(s, desde, corrida(s, desde, base64url), 10)) return true;
    }
    return false;
}

// A prefix at the start of a word, followed by at least `minimo` key characters.
template <class Clase>
bool tiene_clave(const Pieza& p, std::string_view s, std::string_view prefijo, std::size_t minimo, Clase clase) {
    for (auto i = s.find(prefijo); i != std::string_view::npos; i = s.find(prefijo, i + 1)) {
        if (i > 0 && ascii_alnum(s[i - 1])) continue;
        const std::size_t desde = i + prefijo.size();
        if (p.basta(s, desde, corrida(s, desde, clase), minimo)) return true;
    }
    return false;
}

// <digits>:<35 characters>
bool tiene_token_telegram(const Pieza& p) {
    const std::string_view s = p.normal;
    for (auto i = s.find(':'); i != std::string_view::npos; i = s.find(':', i + 1)) {
        if (i == 0 || !digito(s[i - 1])) continue;
        // Cut short, only a bot's id (six digits or more) makes it one.
        const std::size_t id = std::min<std::size_t>(i, 6);
        const bool largo = corrida(s, i - id, digito) >= id && id == 6;
        if (p.basta(s, i + 1, corrida(s, i + 1, base64url), 35, largo ? 1 : SIZE_MAX)) return true;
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

struct Palabra {
    std::string_view texto;
    bool entera;  // must not run on into a letter, digit or "_"
};

constexpr std::array<Palabra, 14> PALABRAS{{
    {"bearer", false},
    {"access_token", false},
    {"refresh_token", false},
    {"password", false},
    {"passwd", false},
    {"contrasena", false},
    {"contraseña", false},
    {"authorization", false},
    {"token", true},
    {"secret", true},
    {"api_key", true},
    {"apikey", true},
    {"api-key", true},
    {"pwd", true},
}};

// Words of an Authorization header that come before the credential itself.
constexpr std::array<std::string_view, 4> ESQUEMAS{"basic", "digest", "negotiate", "ntlm"};

std::string_view sin_puntuacion(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) < 0x80 && !ascii_alnum(s.front())) s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) < 0x80 && !ascii_alnum(s.back())) s.remove_suffix(1);
    return s;
}

bool es_esquema(std::string_view baja) {
    const std::string_view nucleo = sin_puntuacion(baja);
    return std::find(ESQUEMAS.begin(), ESQUEMAS.end(), nucleo) != ESQUEMAS.end();
}

struct Analisis {
    bool secreto = false;
    bool espera_valor = false;  // keyword with nothing after it: the next piece is its value
};

Analisis analizar(const Pieza& p, std::string_view original, const std::vector<std::string>& conocidos) {
    const std::string_view baja = p.baja;
    Analisis a;
    std::size_t fin_palabra = std::string_view::npos;
    for (const Palabra& w : PALABRAS) {
        for (auto i = baja.find(w.texto); i != std::string_view::npos; i = baja.find(w.texto, i + 1)) {
            const std::size_t fin = i + w.texto.size();
            if (w.entera && fin < baja.size() && (ascii_alnum(baja[fin]) || baja[fin] == '_')) continue;
            if (fin_palabra == std::string_view::npos || fin > fin_palabra) fin_palabra = fin;
        }
    }
    if (fin_palabra != std::string_view::npos) {
        a.secreto = true;
        // A value is anything but punctuation (or a scheme word) after the last keyword.
        const std::string_view resto = sin_puntuacion(baja.substr(fin_palabra));
        a.espera_valor = resto.empty() || es_esquema(resto);
        return a;
    }
    a.secreto = baja.find("sk-or-") != std::string_view::npos || baja.starts_with("eyj") || tiene_jwt(p) ||
                tiene_clave(p, p.normal, "sk-", 20, base64url) || tiene_clave(p, p.normal, "sk-ant-", 4, base64url) ||
                tiene_clave(p, p.normal, PREFIJO_TOKEN_DECK, LARGO_MINIMO_TOKEN_DECK, base64url) ||
                tiene_clave(p, baja, "oauth:", 10, ascii_alnum) ||
                tiene_clave(p, p.normal, "live_", 10, [](char c) { return ascii_alnum(c) || c == '_'; }) ||
                tiene_token_telegram(p) || tiene_hex_largo(p) || tiene_url_con_clave(p);
    if (!a.secreto) {
        // A short known secret only as the whole piece.
        const std::string_view nucleo = sin_puntuacion(original);
        for (const std::string& s : conocidos)
            if (!s.empty() && s.size() < LARGO_MINIMO_SECRETO_CONOCIDO && nucleo == s) a.secreto = true;
    }
    return a;
}

// Replaces every occurrence of the longer known secrets by "[oculto]". When
// the text was cut, a secret that runs into the cut goes too.
void ocultar_conocidos(std::u32string& t, bool cortado, const std::vector<std::string>& conocidos) {
    static const std::u32string oculto = u8::decodificar(OCULTO);
    for (const std::string& s : conocidos) {
        if (s.size() < LARGO_MINIMO_SECRETO_CONOCIDO) continue;
        const std::u32string valor = u8::decodificar(s);
        std::u32string salida;
        std::size_t desde = 0;
        for (auto i = t.find(valor); i != std::u32string::npos; i = t.find(valor, desde)) {
            salida.append(t, desde, i - desde);
            salida += oculto;
            desde = i + valor.size();
        }
        if (desde == 0) continue;
        salida.append(t, desde, std::u32string::npos);
        t = std::move(salida);
    }
    if (!cortado) return;
    // The cut end: the longest start of any secret that the text ends with
    // goes, whichever secret it belongs to (a shorter match of another secret
    // must not leave the rest of this one showing).
    std::size_t mas_largo = 0;
    for (const std::string& s : conocidos) {
        if (s.size() < LARGO_MINIMO_SECRETO_CONOCIDO) continue;
        const std::u32string valor = u8::decodificar(s);
        for (std::size_t n = std::min(valor.size() - 1, t.size()); n > mas_largo; --n) {
            if (t.compare(t.size() - n, n, valor, 0, n) == 0) {
                mas_largo = n;
                break;
            }
        }
    }
    if (mas_largo > 0) t.replace(t.size() - mas_largo, mas_largo, oculto);
}

std::string redactar_decodificado(std::u32string t, bool cortado, const std::vector<std::string>& conocidos) {
    ocultar_conocidos(t, cortado, conocidos);
    std::string salida;
    salida.reserve(t.size());
    bool ocultar_siguiente = false;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t j = i;
        while (j < t.size() && !u8::es_espacio(t[j])) ++j;
        const bool con_espacio = j < t.size();
        const std::u32string_view nucleo(t.data() + i, j - i);
        const std::size_t fin = con_espacio ? j + 1 : j;
        if (nucleo.empty()) {
            // Whitespace alone: copied, and a pending value is still ahead.
            u8::anexar(salida, t[j]);
        } else {
            const std::string original = u8::codificar(nucleo);
            const std::u32string compatible = u::compatible(nucleo);
            const std::string normal = u8::codificar(compatible);
            const std::string baja = u8::codificar(u::minusculas(compatible));
            const Pieza pieza{normal, baja, cortado && !con_espacio};
            const Analisis a = analizar(pieza, original, conocidos);
            if (a.secreto || ocultar_siguiente) {
                salida += OCULTO;
                if (con_espacio) salida += ' ';
                // A scheme word hidden as a value still has its credential ahead.
                ocultar_siguiente = a.secreto ? a.espera_valor : es_esquema(baja);
            } else {
                salida += original;
                if (con_espacio) u8::anexar(salida, t[j]);
                ocultar_siguiente = false;
            }
        }
        i = fin;
    }
    return salida;
}

std::mutex& cerrojo_conocidos() {
    static std::mutex m;
    return m;
}

std::deque<std::string>& conocidos_del_proceso() {
    static std::deque<std::string> lista;
    return lista;
}

constexpr std::size_t MAXIMO_CONOCIDOS = 16;

}  // namespace

std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos) {
    return redactar_decodificado(u8::decodificar(texto), false, conocidos);
}

std::string redactar(std::string_view texto) { return redactar(texto, secretos_conocidos()); }

std::string redactar_inicio(std::string_view texto, std::size_t caracteres) {
    auto inicio = u8::decodificar_inicio(texto, 4 * caracteres);
    return redactar_decodificado(std::move(inicio.texto), inicio.cortado, secretos_conocidos());
}

void recordar_secreto(std::string_view valor) {
    if (valor.empty()) return;
    std::lock_guard bloqueo(cerrojo_conocidos());
    auto& lista = conocidos_del_proceso();
    if (std::find(lista.begin(), lista.end(), valor) != lista.end()) return;
    if (lista.size() == MAXIMO_CONOCIDOS) lista.pop_front();
    lista.emplace_back(valor);
}

std::vector<std::string> secretos_conocidos() {
    std::lock_guard bloqueo(cerrojo_conocidos());
    const auto& lista = conocidos_del_proceso();
    // Longest first, so that a secret holding another is hidden whole.
    std::vector<std::string> copia(lista.begin(), lista.end());
    std::stable_sort(copia.begin(), copia.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return copia;
}

}  // namespace lib
