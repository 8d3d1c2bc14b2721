#include "lib/redactor_vistazo.hpp"
#include "lib/redactor_formas.hpp"
#include "lib/redactor_lectura.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"

#include <algorithm>
#include <array>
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
[[gnu::always_inline]] inline unsigned char plegar_en(std::string_view s, std::size_t i, std::size_t& largo) {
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

// The hard keywords a letter short («psswd» for «passwd»), spelled out
// once, as the rules take them (casi_clave).
struct Acortada {
    std::array<char, 24> letras{};
    std::size_t largo = 0;
    constexpr std::string_view texto() const { return {letras.data(), largo}; }
};
constexpr std::size_t cuantas_acortadas() {
    std::size_t n = 0;
    for (std::string_view c : ACORTABLES) n += c.size() - 2;
    return n;
}
constexpr std::array<Acortada, cuantas_acortadas()> ACORTADAS = [] {
    std::array<Acortada, cuantas_acortadas()> a{};
    std::size_t n = 0;
    for (std::string_view c : ACORTABLES) {
        for (std::size_t fuera = 1; fuera + 1 < c.size(); ++fuera, ++n) {
            for (std::size_t k = 0; k < c.size(); ++k)
                if (k != fuera) a[n].letras[a[n].largo++] = c[k];
        }
    }
    return a;
}();

// What the look seeks is derived from the rule table: every keyword (hard
// ones anywhere, and a letter short; soft ones as words), every word that
// goes on with a secret or corrects one, the opening of every shape of key,
// and "://" (an address with a password in it). A word that holds another
// sought as strongly is left out ("faltan" holds "falta", "access_token"
// holds "token"), and one longer than 8 characters is sought by its last 8.
constexpr std::string_view APERTURA_DE_DIRECCION = "://";

template <class F>
constexpr void cada_buscado(F f) {
    for (const Regla& r : REGLAS) {
        if (r.papeles & CLAVE) f(r.palabra, Busca::siempre);
        else if (r.papeles & BLANDA) f(r.palabra, Busca::palabra);
        else if (r.papeles & (SIGUE | CORRIGE)) f(r.palabra, Busca::continuacion);
    }
    for (const Acortada& a : ACORTADAS) f(a.texto(), Busca::siempre);
    for (const FormaDeClave& forma : FORMAS_DE_CLAVE) f(forma.prefijo, Busca::siempre);
    f(APERTURA_DE_DIRECCION, Busca::siempre);
}

constexpr std::string_view lo_buscado(std::string_view t) { return t.size() > 8 ? t.substr(t.size() - 8) : t; }

constexpr std::size_t cuantos_dados() {
    std::size_t n = 0;
    cada_buscado([&](std::string_view, Busca) { ++n; });
    return n;
}
constexpr std::array<Buscado, cuantos_dados()> DADOS = [] {
    std::array<Buscado, cuantos_dados()> d{};
    std::size_t n = 0;
    cada_buscado([&](std::string_view t, Busca como) { d[n++] = {t, como}; });
    return d;
}();

// Whether the k-th word is sought already, as strongly: another lies
// inside it, or one before it is sought by the same characters.
constexpr bool de_sobra(std::size_t k) {
    const Buscado& b = DADOS[k];
    for (std::size_t j = 0; j < DADOS.size(); ++j) {
        const Buscado& otro = DADOS[j];
        if (otro.como != Busca::siempre && otro.como != b.como) continue;
        if (otro.texto != b.texto && b.texto.find(otro.texto) != std::string_view::npos) return true;
        if (j < k && lo_buscado(otro.texto) == lo_buscado(b.texto)) return true;
    }
    return false;
}

// Worked out a word at a time, each its own constant: the whole table in one
// evaluation would pass the steps a compiler allows one (clang's limit).
template <std::size_t K>
constexpr bool SOBRA = de_sobra(K);
constexpr auto SOBRAN = []<std::size_t... K>(std::index_sequence<K...>) {
    return std::array<bool, sizeof...(K)>{SOBRA<K>...};
}(std::make_index_sequence<DADOS.size()>{});

constexpr std::size_t cuantos_buscados() {
    std::size_t n = 0;
    for (bool sobra : SOBRAN) n += sobra ? 0 : 1;
    return n;
}

constexpr std::array<Buscado, cuantos_buscados()> buscados() {
    std::array<Buscado, cuantos_buscados()> b{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < DADOS.size(); ++k)
        if (!SOBRAN[k]) b[n++] = {lo_buscado(DADOS[k].texto), DADOS[k].como};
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

// The ASCII letters, by their byte.
constexpr std::array<bool, 256> letras_ascii() {
    std::array<bool, 256> l{};
    for (int c = 'a'; c <= 'z'; ++c) l[c] = l[c - 'a' + 'A'] = true;
    return l;
}
constexpr std::array<bool, 256> LETRA_ASCII = letras_ascii();

// A sieve on the last three folded characters: for each of 16384 buckets,
// the list of BUSCADOS (and "eyj", numbered after them) that may end at a
// character whose last three fall in it, flat in one array. A list per
// bucket, not a bit per word, so that the tables may grow without bound
// and a bucket costs two bytes. Most characters find an empty bucket with
// one look.
constexpr std::size_t CUBOS = 16384;
// The last three characters, in the top bytes of a 32-bit word, hashed by
// its top bits.
constexpr std::uint32_t criba_de(std::uint64_t ventana) {
    static_assert(CUBOS == 1u << 14);
    return (static_cast<std::uint32_t>(ventana << 8) * 0x9E3779B1u) >> 18;
}
constexpr std::size_t EYJ_EN_CRIBA = BUSCADOS.size();
struct Criba {
    std::array<std::uint16_t, CUBOS + 1> inicio{};  // the list of bucket k: [inicio[k], inicio[k + 1])
    std::array<std::uint16_t, BUSCADOS.size() + 1> buscados{};
};
constexpr Criba criba() {
    static_assert(BUSCADOS.size() < 0xFFFF);
    Criba c;
    std::array<std::uint32_t, BUSCADOS.size() + 1> cubo{};
    for (std::size_t k = 0; k < BUSCADOS.size(); ++k) cubo[k] = criba_de(empaquetar(BUSCADOS[k].texto));
    cubo[EYJ_EN_CRIBA] = criba_de(empaquetar("eyj"));
    for (std::uint32_t x : cubo) ++c.inicio[x + 1];
    for (std::size_t k = 0; k < CUBOS; ++k) c.inicio[k + 1] += c.inicio[k];
    std::array<std::uint16_t, CUBOS> lleno{};
    for (std::size_t k = 0; k < cubo.size(); ++k) c.buscados[c.inicio[cubo[k]] + lleno[cubo[k]]++] = static_cast<std::uint16_t>(k);
    return c;
}
constexpr Criba CRIBA = criba();
// The sieve hashes three characters: a word of two («pw») is found there
// only where nothing stands before it, so after a sign («(pw=…», ««pw:…»)
// it is sought again on its own two.
constexpr std::size_t cuantos_cortos() {
    std::size_t n = 0;
    for (const Buscado& b : BUSCADOS) n += b.texto.size() < 3 ? 1 : 0;
    return n;
}
constexpr std::array<std::uint16_t, cuantos_cortos()> cortos() {
    std::array<std::uint16_t, cuantos_cortos()> c{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < BUSCADOS.size(); ++k)
        if (BUSCADOS[k].texto.size() < 3) c[n++] = static_cast<std::uint16_t>(k);
    return c;
}
constexpr auto CORTOS = cortos();
// Which buckets of the sieve hold anything, a bit each (2 KB): the
// pass over a line looks here for every character, and at the sieve itself
// only for the few that fall in one.
constexpr std::array<std::uint64_t, CUBOS / 64> criba_ocupada() {
    std::array<std::uint64_t, CUBOS / 64> o{};
    for (std::size_t k = 0; k < CUBOS; ++k)
        if (CRIBA.inicio[k + 1] != CRIBA.inicio[k]) o[k / 64] |= std::uint64_t{1} << (k % 64);
    return o;
}
constexpr std::array<std::uint64_t, CUBOS / 64> CRIBA_OCUPADA = criba_ocupada();
inline bool ocupado(std::uint32_t cubo) { return (CRIBA_OCUPADA[cubo / 64] >> (cubo % 64)) & 1; }
// Every word sought (and "eyj") has two characters at least, so none ends
// at a character whose last two, as they stand, end none of them: a byte
// for each pair, looked at straight by the pair with no hash, turns most
// characters away before the sieve. The pairs of a text are few, so that
// the few parts of the table it touches stay near.
constexpr std::array<bool, 65536> pares_finales() {
    std::array<bool, 65536> p{};
    auto marcar = [&p](std::string_view t) { p[static_cast<std::uint32_t>(empaquetar(t.substr(t.size() - 2)))] = true; };
    for (const Buscado& b : BUSCADOS) marcar(b.texto);
    marcar("eyj");
    return p;
}
static_assert(std::all_of(BUSCADOS.begin(), BUSCADOS.end(), [](const Buscado& b) { return b.texto.size() >= 2; }));
constexpr std::array<bool, 65536> PARES_FINALES = pares_finales();
inline bool par_final(std::uint64_t ventana) { return PARES_FINALES[static_cast<std::uint16_t>(ventana)]; }

// What the words of the tables that end at the last character read say
// (ventana: the piece's last characters, en_pieza: how many it holds), by
// their kind: a keyword or the opening of a key (the rules read the line),
// a soft keyword as a word, a word that goes on with a secret, the "eyJ"
// of a JSON Web Token inside a run.
constexpr unsigned LEER = 1, CONTINUA = 2, BLANDA_AL_BORDE = 4, EYJ_EN_CORRIDA = 8;
constexpr std::uint64_t EYJ = empaquetar("eyj");
inline unsigned hallado(std::size_t k, std::uint64_t ventana, std::size_t en_pieza, bool b64) {
    if (k == EYJ_EN_CRIBA) {
        if ((ventana & mascara(3)) != EYJ) return 0;
        return en_pieza == 3 ? LEER : b64 ? EYJ_EN_CORRIDA : 0;
    }
    const Buscado& b = BUSCADOS[k];
    const std::size_t largo = b.texto.size();
    if (en_pieza < largo || (ventana & mascara(largo)) != EMPAQUETADOS[k]) return 0;
    switch (b.como) {
        case Busca::siempre: return LEER;
        case Busca::continuacion: return CONTINUA;
        case Busca::palabra:
            return en_pieza == largo || !letra_plegada(static_cast<unsigned char>(ventana >> (8 * largo))) ? BLANDA_AL_BORDE
                                                                                                              : 0;
    }
    return 0;
}
// A word of two is sought again after a sign: the sieve found it only
// where nothing stood before it.
inline bool tras_signo(std::uint64_t ventana, std::size_t en_pieza) {
    return !CORTOS.empty() && en_pieza > 2 && !letra_plegada(static_cast<unsigned char>(ventana >> 16));
}
inline unsigned hallados(std::uint32_t cubo, std::uint64_t ventana, std::size_t en_pieza, bool b64) {
    unsigned r = 0;
    if (ocupado(cubo))
        for (std::size_t j = CRIBA.inicio[cubo]; j < CRIBA.inicio[cubo + 1]; ++j) r |= hallado(CRIBA.buscados[j], ventana, en_pieza, b64);
    if (tras_signo(ventana, en_pieza))
        for (std::uint16_t k : CORTOS) r |= hallado(k, ventana, en_pieza, b64);
    return r;
}

// A keyword typed a letter off, in the piece at [desde, hasta): its
// letters, past the ASCII signs before them, folded again. Sought only in a
// piece that may open as one: of 7 characters or more whose first one,
// folded, is «c», «p» or no letter. Given the counts, not a hold on them, so
// that the look keeps them in registers.
[[gnu::noinline]] bool cabeza_con_errata(std::string_view s, std::size_t desde, std::size_t hasta) {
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
    // A keyword a letter short is in the sieve.
    return clave_con_errata(std::string_view(cabeza.data(), n));
}
// The first character of the piece at `inicio`, folded.
inline unsigned char primera_de(std::string_view s, std::size_t inicio) {
    std::size_t largo;
    return plegar_en(s, inicio, largo);
}
inline bool puede_abrir_clave(std::string_view s, std::size_t inicio, std::size_t en_pieza) {
    if (en_pieza < 7) return false;
    const unsigned char primera = primera_de(s, inicio);
    return primera == 'c' || primera == 'p' || !letra_plegada(primera);
}
inline bool casi_clave_en(std::string_view s, std::size_t desde, std::size_t hasta, std::size_t en_pieza) {
    return puede_abrir_clave(s, desde, en_pieza) && cabeza_con_errata(s, desde, hasta);
}

}  // namespace

// The look at one line (up to and including its line break). With
// `piezas`, the pieces of the held secrets are sought first over all its
// bytes.
Vistazo mirar_linea(std::string_view s, BuscadorDePiezas* piezas) {
    Vistazo v;
    // The pieces first, over the whole line in a loop of their own: a line
    // that holds one is read whole by the caller, whatever else it holds.
    if (piezas) {
        std::size_t visto = 0;
        if (piezas->pasar(s, visto, s.size())) {
            v.con_pieza = true;
            return v;
        }
    }
    auto fin = [&]() -> Vistazo { return v; };
    std::uint64_t ventana = 0;      // the piece's last 8 folded characters
    std::size_t en_pieza = 0;       // characters so far in the piece
    // Pieces end only at whitespace: the current one starts past the last
    // whitespace, and the last one with characters, once closed, is kept.
    std::size_t inicio_pieza = 0;
    std::size_t inicio_cerrada = 0, fin_cerrada = 0;
    bool blanda_al_borde = false;   // a soft keyword just ended; the next character says whether as a word
    bool blanda_dicha = false;      // a soft keyword stood as a word in this piece
    int plural = 0;                 // letters of a plural read past a soft keyword
    int puntos = 0;                 // dots read past it: two or more are a pause («clave...»), one ends the sentence
    bool eyj_en_corrida = false;    // "eyJ" in the current run of Base64url characters
    std::size_t hex_seguidos = 0;
    // A run of Base64url characters long enough to be a random token, with
    // letters and digits in it (al_azar decides).
    std::size_t b64_seguidos = 0;
    bool cifra_en_b64 = false, letra_en_b64 = false;
    bool tras_dos_puntos_de_cifra = false;  // a run after "<digit>:"
    std::size_t tras_cifra = 0;
    // A keyword typed a letter off is sought when a piece that opens as one
    // may ends: its letters, past the ASCII signs before them, folded again.
    // What the words that end here say, kept; whether the line must be read.
    auto anotar = [&](unsigned r) {
        if (r & CONTINUA) v.continuacion = true;
        if (r & BLANDA_AL_BORDE) {
            blanda_al_borde = true;
            plural = puntos = 0;
        }
        if (r & EYJ_EN_CORRIDA) eyj_en_corrida = true;
        return (r & LEER) != 0;
    };
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        // A run of ASCII letters, digits and spaces, the most of any text, is
        // gone through here with one table and one sieve bit per byte: a
        // letter or digit that completes no shape changes the counts and
        // is told apart by the words of the tables that end in it, and a
        // space after a piece that cannot be a keyword typed a letter off
        // starts the next one. Any other character, or one of these that may
        // complete a shape, takes the whole way below.
        if (!blanda_al_borde && !tras_dos_puntos_de_cifra) {
            // A word of two after a sign: only the first characters of
            // this run may stand two after one.
            std::size_t tras_signo_hasta = i + 3;
            // The runs of hexadecimal and Base64url characters, by where
            // they start (every character of theirs is one ASCII byte), so
            // that a letter or a digit moves no count: both runs are looked
            // at only once the Base64url one may be a random token's, since
            // a hexadecimal run lies in a Base64url one and its bound is
            // the longer.
            static_assert(LARGO_MINIMO_AL_AZAR <= 32);
            std::size_t hex_desde = i - hex_seguidos, b64_desde = i - b64_seguidos;
            std::size_t hasta_azar = b64_desde + LARGO_MINIMO_AL_AZAR - 1;
            while (i < n) {
                const auto b = static_cast<unsigned char>(s[i]);
                if (LETRA_ASCII[b]) {
                    const unsigned char c = b | 0x20;
                    if (i >= hasta_azar && (cifra_en_b64 || (c <= 'f' && i + 1 - hex_desde >= 32))) break;
                    if (c > 'f') hex_desde = i + 1;
                    ventana = (ventana << 8) | c;
                    ++en_pieza;
                    letra_en_b64 = true;
                } else if (b >= '0' && b <= '9') {
                    // A digit the same way: hexadecimal, Base64url, and a
                    // digit before a possible «:» of a bot's token.
                    if (i >= hasta_azar && (letra_en_b64 || i + 1 - hex_desde >= 32)) break;
                    ventana = (ventana << 8) | b;
                    ++en_pieza;
                    cifra_en_b64 = true;
                } else if (b == ' ') {
                    if (puede_abrir_clave(s, inicio_pieza, en_pieza)) break;
                    if (en_pieza > 0) {
                        v.con_palabras = true;
                        inicio_cerrada = inicio_pieza;
                        fin_cerrada = i;
                    }
                    inicio_pieza = i + 1;
                    ventana = 0;
                    en_pieza = 0;
                    blanda_dicha = eyj_en_corrida = false;
                    cifra_en_b64 = letra_en_b64 = false;
                    ++i;
                    hex_desde = b64_desde = i;
                    hasta_azar = i + LARGO_MINIMO_AL_AZAR - 1;
                    continue;
                } else if (b == 0xC3 && i + 1 < n && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80 &&
                           PLIEGUE_LATINO[static_cast<unsigned char>(s[i + 1]) & 0x3F] != SUCIO) {
                    // An accented vowel or ñ: a letter of two bytes, which
                    // ends every run of a shape as any character past ASCII.
                    const unsigned char c = PLIEGUE_LATINO[static_cast<unsigned char>(s[i + 1]) & 0x3F];
                    ventana = (ventana << 8) | c;
                    ++en_pieza;
                    tras_cifra = 0;
                    cifra_en_b64 = letra_en_b64 = eyj_en_corrida = false;
                    // One character more of two bytes among the first.
                    if (i < tras_signo_hasta) ++tras_signo_hasta;
                    i += 2;
                    hex_desde = b64_desde = i;
                    hasta_azar = i + LARGO_MINIMO_AL_AZAR - 1;
                    const std::uint32_t cubo = criba_de(ventana);
                    if (par_final(ventana) && (ocupado(cubo) || (i < tras_signo_hasta && tras_signo(ventana, en_pieza)))) {
                        if (anotar(hallados(cubo, ventana, en_pieza, false))) {
                            v.sucia = true;
                            return fin();
                        }
                        if (blanda_al_borde) break;
                    }
                    continue;
                } else {
                    break;
                }
                // A letter or a digit: the words of the tables that end in it.
                ++i;
                if (!par_final(ventana)) continue;
                const std::uint32_t cubo = criba_de(ventana);
                if (ocupado(cubo) || (i < tras_signo_hasta && tras_signo(ventana, en_pieza))) {
                    if (anotar(hallados(cubo, ventana, en_pieza, true))) {
                        v.sucia = true;
                        return fin();
                    }
                    if (blanda_al_borde) break;  // its value is sought below
                }
            }
            hex_seguidos = i - hex_desde;
            b64_seguidos = i - b64_desde;
            if (i == n) break;
        }
        const auto byte = static_cast<unsigned char>(s[i]);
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
            if (blanda_al_borde && puntos != 1) {  // «clave» ending its piece: its value is ahead
                v.sucia = true;
                return fin();
            }
            if (en_pieza > 0) {
                v.con_palabras = true;
                inicio_cerrada = inicio_pieza;
                fin_cerrada = i;
            }
            if (casi_clave_en(s, inicio_pieza, i, en_pieza)) {
                v.sucia = true;
                return fin();
            }
            inicio_pieza = i + 1;
            ventana = 0;
            en_pieza = 0;
            blanda_al_borde = blanda_dicha = eyj_en_corrida = tras_dos_puntos_de_cifra = false;
            cifra_en_b64 = letra_en_b64 = false;
            hex_seguidos = b64_seguidos = 0;
            ++i;
            continue;
        }
        ++en_pieza;
        ventana = (ventana << 8) | c;
        // Shapes of keys, on the bytes as they are (the rules read the
        // compatible form, which is the same for every character let through).
        if (blanda_al_borde) {
            // «claves», «pines»: a plural stands for the word as the rules read it.
            if (plural < 2 && (c == 's' || (c == 'e' && plural == 0))) {
                ++plural;
            } else if (c == '"' || c == '\'' || c == ')' || c == '?' || c == OTRO_SIGNO) {
                // A quote, a bracket or a question that closes it («“clave”»,
                // «(pin)», «¿la clave?») ends its piece all the same: its
                // value may be ahead. A colon after them joins one.
                blanda_dicha = true;
                plural = 2;
            } else if (c == '.' && puntos < 3) {
                // «clave...»: a pause, its value may still be ahead.
                plural = 2;
                ++puntos;
            } else if (c == ',' && puntos == 0) {
                // «mi clave, la de siempre, es x»: so may it after a comma.
                plural = 2;
                puntos = 3;
            } else {
                blanda_al_borde = false;
                blanda_dicha = blanda_dicha || !letra_plegada(c) || puntos > 0;
            }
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
            if (b64_seguidos >= LARGO_MINIMO_AL_AZAR && cifra_en_b64 && letra_en_b64) {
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
            // after a digit, which is a byte of its own
            tras_dos_puntos_de_cifra = c == ':' && i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9';
            tras_cifra = 0;
        }
        // Most characters fall in no bucket: the lists are looked at for the others.
        const std::uint32_t cubo = criba_de(ventana);
        if (par_final(ventana) && (ocupado(cubo) || tras_signo(ventana, en_pieza)) && anotar(hallados(cubo, ventana, en_pieza, (prop & B64) != 0))) {
            v.sucia = true;
            return fin();
        }
        i += largo;
    }
    if ((blanda_al_borde && puntos != 1) || (en_pieza > 0 && casi_clave_en(s, inicio_pieza, n, en_pieza))) v.sucia = true;
    if (en_pieza > 0) {
        v.con_palabras = true;
        inicio_cerrada = inicio_pieza;
        fin_cerrada = n;
    }
    if (v.con_palabras) v.acaba_indefinido = palabra_indefinida(s.substr(inicio_cerrada, fin_cerrada - inicio_cerrada));
    return fin();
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

bool espacio_ascii(unsigned char c) { return PLIEGUE_ASCII[c] == NADA; }

}  // namespace lib::redaccion
