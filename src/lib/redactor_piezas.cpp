#include "lib/redactor_piezas.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "json/escritor.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor_reglas.hpp"

namespace lib::redaccion {

namespace {
namespace u = lib::unicode;
namespace u8 = lib::utf8;
}  // namespace

// A known secret as the texts that leave the program may carry it: as it
// is, and escaped as a JSON text (a tool's JSON answer inside the model's
// request, a record quoted in a log line), once or twice, with control
// characters in lowercase or uppercase hex. Only the longer secrets; the
// longest form first, so that a secret holding another goes whole.
std::string escapado(std::string_view s, bool mayusculas) {
    std::string t;
    json::anexar_texto(t, s);
    t = t.substr(1, t.size() - 2);
    if (!mayusculas) return t;
    for (std::size_t i = 0; i + 1 < t.size();) {
        if (t[i] != '\\') {
            ++i;
            continue;
        }
        if (t[i + 1] == 'u')
            for (std::size_t k = i + 2; k < i + 6 && k < t.size(); ++k)
                if (t[k] >= 'a' && t[k] <= 'f') t[k] = static_cast<char>(t[k] - 'a' + 'A');
        i += t[i + 1] == 'u' ? 6 : 2;
    }
    return t;
}

// One secret's forms: as it is, and escaped once and twice.
std::vector<std::string> formas_de(const std::string& s) {
    std::vector<std::string> salida;
    auto anadir = [&salida](std::string f) {
        if (std::find(salida.begin(), salida.end(), f) == salida.end()) salida.push_back(std::move(f));
    };
    anadir(s);
    for (const bool mayusculas : {false, true}) {
        std::string una = escapado(s, mayusculas);
        anadir(escapado(una, mayusculas));
        anadir(std::move(una));
    }
    return salida;
}

std::vector<std::string> formas(const std::vector<std::string>& conocidos) {
    std::vector<std::string> salida;
    for (const std::string& s : conocidos) {
        if (s.size() < LARGO_MINIMO_SECRETO_CONOCIDO) continue;
        for (std::string& f : formas_de(s))
            if (std::find(salida.begin(), salida.end(), f) == salida.end()) salida.push_back(std::move(f));
    }
    std::stable_sort(salida.begin(), salida.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return salida;
}

// ---- Pieces of the secrets the program holds -------------------------------
//
// A secret may turn up in halves («la primera mitad de mi clave es gato azul
// c», then «y la otra mitad: on sombrero») or cut by a log's limit. So a
// piece of a known secret long enough to mean it — its half, or 6
// characters, whichever is shorter, never under 4 — is hidden wherever it
// stands. They are compared folded (invisible characters and accents
// dropped, compatibility forms, lowercase), and found in one pass: every
// piece of that length of every secret goes in a hash set, and the text's
// pieces of the same length are looked up as the pass rolls over it.

// Appends `c` folded for comparing with the held secrets.
void plegar_lento(char32_t c, std::u32string& salida) {
    if (c >= 0x300 && c <= 0x36F) return;  // a combining accent
    for (char32_t d : u::plegar(std::u32string_view(&c, 1)))
        if (d < 0x300 || d > 0x36F) salida += u::sin_tilde(d);
}

// The characters of most texts (U+0080–U+2FFF: Latin, Greek, Cyrillic,
// signs, arrows) folded once: the one character each gives, NINGUNO when it
// gives none, VARIOS when it gives more.
constexpr char32_t NINGUNO = 0, VARIOS = 0xFFFFFFFF;
constexpr char32_t FIN_TABLA_PLIEGUE = 0x3000;
const std::vector<char32_t>& tabla_de_pliegue() {
    static const std::vector<char32_t> tabla = [] {
        std::vector<char32_t> t(FIN_TABLA_PLIEGUE);
        std::u32string uno;
        for (char32_t c = 0x80; c < FIN_TABLA_PLIEGUE; ++c) {
            uno.clear();
            plegar_lento(c, uno);
            t[c] = uno.empty() ? NINGUNO : uno.size() == 1 ? uno[0] : VARIOS;
        }
        return t;
    }();
    return tabla;
}

void plegar_para_comparar(char32_t c, std::u32string& salida) {
    if (c < 0x80) {
        salida += c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
        return;
    }
    if (c < FIN_TABLA_PLIEGUE) {
        const char32_t f = tabla_de_pliegue()[c];
        if (f == NINGUNO) return;
        if (f != VARIOS) {
            salida += f;
            return;
        }
    }
    plegar_lento(c, salida);
}

std::u32string plegado_para_comparar(std::u32string_view t) {
    std::u32string p;
    p.reserve(t.size());
    for (char32_t c : t) plegar_para_comparar(c, p);
    return p;
}

// How long a piece of a secret of `caracteres` (folded) must be to mean it.
std::size_t largo_de_pieza(std::size_t caracteres) {
    return std::max(LARGO_MINIMO_SECRETO_CONOCIDO, std::min(PIEZA_MAS_LARGA, caracteres / 2));
}

// The last 4 characters of a piece, hashed: a sieve that most characters of
// a text pass with one look.
inline std::size_t cola_de_pieza(const char32_t* fin) {
    const std::uint64_t h = (((std::uint64_t{fin[-4]} * 0x9E3779B1u + fin[-3]) * 0x9E3779B1u + fin[-2]) * 0x9E3779B1u) + fin[-1];
    return static_cast<std::size_t>((h * 0xC2B2AE3D27D4EB4Full) >> 48);
}


// The pieces of the known secrets (as they are and as JSON carries them),
// built once for each list of secrets a thread redacts with.
namespace {
struct PiezasDelHilo {
    PiezasConocidas piezas;
    std::uint64_t version = 0;  // how many times they were built
    // The list they were built from, when it is one the program holds
    // (kept, so that no other list takes its address).
    std::shared_ptr<const std::vector<std::string>> compartida;
    const std::vector<std::string>* fija = nullptr;  // a ListaFija's
};
PiezasDelHilo& del_hilo() {
    thread_local PiezasDelHilo h;
    return h;
}
}  // namespace

const PiezasConocidas& piezas_de(const std::vector<std::string>& conocidos) {
    PiezasDelHilo& h = del_hilo();
    PiezasConocidas& c = h.piezas;
    if (&conocidos == h.fija || &conocidos == h.compartida.get() || c.conocidos == conocidos) return c;
    ++h.version;
    h.fija = nullptr;
    h.compartida.reset();
    c = PiezasConocidas{};
    c.conocidos = conocidos;
    for (const std::string& s : conocidos) {
        if (s.size() < LARGO_MINIMO_SECRETO_CONOCIDO) {
            if (!s.empty()) c.cortos.push_back(s);
            continue;
        }
        const std::u32string plegado = plegado_para_comparar(u8::decodificar(s));
        const std::size_t largo = largo_de_pieza(plegado.size());
        // The secret whole, without its spaces, and its long words.
        std::u32string junto;
        std::u32string palabra;
        for (char32_t ch : plegado + U' ') {
            if (!u8::es_espacio(ch)) {
                junto += ch;
                palabra += ch;
                continue;
            }
            if (palabra.size() >= PIEZA_MAS_LARGA) c.enteros.insert(palabra);
            palabra.clear();
        }
        c.enteros.insert(plegado);
        c.enteros.insert(junto);
        const std::vector<std::string> fs = formas_de(s);
        std::vector<std::u32string> plegadas;
        for (const std::string& f : fs) plegadas.push_back(plegado_para_comparar(u8::decodificar(f)));
        if (junto != plegado && junto.size() >= largo) plegadas.push_back(junto);
        for (std::size_t n = 0; n < plegadas.size(); ++n) {
            const std::u32string& p = c.plegados.emplace_back(std::move(plegadas[n]));
            bool alguna = false;
            // A piece that starts or ends at a space is a word's edge more
            // than the secret's («o con » of «gato con espacios»).
            for (std::size_t i = 0; i + largo <= p.size(); ++i) {
                if (u8::es_espacio(p[i]) || u8::es_espacio(p[i + largo - 1])) continue;
                const std::u32string_view pieza = std::u32string_view(p).substr(i, largo);
                c.piezas.insert(pieza);
                c.colas[cola_de_pieza(p.data() + i + largo)] = true;
                if (std::any_of(pieza.begin(), pieza.end(), [](char32_t x) { return x >= 0x80; })) {
                    c.solo_ascii = false;
                } else {
                    std::uint32_t cuatro = 0;
                    for (char32_t x : pieza.substr(largo - 4)) cuatro = (cuatro << 8) | static_cast<std::uint32_t>(x);
                    c.colas_ascii[cola_ascii(cuatro)] = true;
                    c.colas_ascii_gruesas[cola_ascii(cuatro) >> BITS_GRUESOS] = true;
                    for (std::size_t g = 0; g + 4 <= largo; ++g) {
                        std::uint32_t grupo = 0;
                        for (char32_t x : pieza.substr(g, 4)) grupo = (grupo << 8) | static_cast<std::uint32_t>(x);
                        grupo = grupo_sin_caja(grupo);
                        c.grupos_ascii[cola_ascii(grupo)] = true;
                        c.grupos_ascii_gruesos[cola_ascii(grupo) >> BITS_GRUESOS] = true;
                    }
                }
                c.largos[largo] = alguna = true;
            }
            if (!alguna && n < fs.size()) c.sin_piezas.push_back(fs[n]);
        }
    }
    for (std::size_t largo = PIEZA_MAS_LARGA; largo >= LARGO_MINIMO_SECRETO_CONOCIDO; --largo)
        if (c.largos[largo]) c.paso = largo - 3;
    for (std::size_t largo = LARGO_MINIMO_SECRETO_CONOCIDO; largo <= PIEZA_MAS_LARGA; ++largo)
        if (c.largos[largo]) c.tras_grupo = largo - 4;
    for (const std::string& f : formas(conocidos)) c.formas.push_back(u8::decodificar(f));
    for (std::uint32_t k = 0; k < c.formas.size(); ++k) {
        const char32_t inicial = c.formas[k].front();
        c.por_inicial[inicial].push_back(k);
        c.iniciales[inicial & 0xFF] = true;
    }
    return c;
}

const PiezasConocidas& piezas_de(const std::shared_ptr<const std::vector<std::string>>& lista) {
    PiezasDelHilo& h = del_hilo();
    if (lista == h.compartida) return h.piezas;
    const PiezasConocidas& c = piezas_de(*lista);
    h.compartida = lista;
    return c;
}

ListaFija::ListaFija(const std::vector<std::string>& lista) {
    piezas_de(lista);
    PiezasDelHilo& h = del_hilo();
    antes_ = h.fija;
    version_ = h.version;
    h.fija = &lista;
}

ListaFija::ListaFija(const std::shared_ptr<const std::vector<std::string>>& lista) {
    piezas_de(lista);
    PiezasDelHilo& h = del_hilo();
    antes_ = h.fija;
    version_ = h.version;
    h.fija = lista.get();
}

ListaFija::~ListaFija() {
    // Built again for another list meanwhile: the one before is compared again.
    PiezasDelHilo& h = del_hilo();
    h.fija = h.version == version_ ? antes_ : nullptr;
}

// Rolls over a text's folded characters, one at a time, and says which
// piece of a known secret ends at each: each character costs a look at the
// sieve, and a lookup only when it passes.
class Rodillo {
public:
    explicit Rodillo(const PiezasConocidas& c) : c_(c) {}
    // Appends a folded character that comes from the text's character
    // `origen`; gives the length of the longest piece that ends at it, or 0.
    std::size_t empujar(char32_t f, std::size_t origen) {
        if (n_ == plegados_.size()) {
            std::copy(plegados_.end() - PIEZA_MAS_LARGA, plegados_.end(), plegados_.begin());
            std::copy(origenes_.end() - PIEZA_MAS_LARGA, origenes_.end(), origenes_.begin());
            n_ = PIEZA_MAS_LARGA;
        }
        plegados_[n_] = f;
        origenes_[n_] = origen;
        ++n_;
        if (n_ < LARGO_MINIMO_SECRETO_CONOCIDO || !c_.colas[cola_de_pieza(plegados_.data() + n_)]) return 0;
        for (std::size_t largo = std::min(PIEZA_MAS_LARGA, n_); largo >= LARGO_MINIMO_SECRETO_CONOCIDO; --largo)
            if (c_.largos[largo] && c_.piezas.contains(std::u32string_view(plegados_.data() + n_ - largo, largo)))
                return largo;
        return 0;
    }
    // The text's character where the piece of `largo` that just ended starts.
    std::size_t origen_de(std::size_t largo) const { return origenes_[n_ - largo]; }

private:
    const PiezasConocidas& c_;
    std::array<char32_t, 64> plegados_{};
    std::array<std::size_t, 64> origenes_{};
    std::size_t n_ = 0;
};

// For pieces that are ASCII alone, the folded characters are packed in a
// word as the bytes go by, a look at the sieve for each, a lookup only when
// it passes. A character that folds to anything but ASCII can be in no
// piece: the run starts again after it.
BuscadorDePiezas::BuscadorDePiezas(const PiezasConocidas& c)
    : c_(c), nada_(c.piezas.empty()), rodillo_(c.solo_ascii ? nullptr : std::make_unique<Rodillo>(c)) {}

BuscadorDePiezas::~BuscadorDePiezas() = default;

bool BuscadorDePiezas::rodar(char32_t f) { return rodillo_->empujar(f, 0) != 0; }

namespace {
inline bool en_criba(const std::bitset<BITS_CRIBA_ASCII>& fina,
                     const std::bitset<(BITS_CRIBA_ASCII >> BITS_GRUESOS)>& gruesa, std::uint64_t ventana) {
    const std::size_t k = cola_ascii(static_cast<std::uint32_t>(ventana));
    return gruesa[k >> BITS_GRUESOS] && fina[k];
}
}  // namespace

bool BuscadorDePiezas::empujar(char32_t f) {
    if (!c_.solo_ascii) return rodar(f);
    if (f < 0x80) return empujar_ascii(f);
    n_ = 0;  // no piece holds it: the run starts again after it
    return false;
}

bool BuscadorDePiezas::empujar_ascii(char32_t f) {
    ventana_ = (ventana_ << 8) | f;
    ++n_;
    bool mirar = pendientes_ > 0;
    if (mirar) --pendientes_;
    if (++fase_ >= c_.paso) {
        fase_ = 0;
        if (n_ >= 4 && en_criba(c_.grupos_ascii, c_.grupos_ascii_gruesos, grupo_sin_caja(static_cast<std::uint32_t>(ventana_)))) {
            mirar = true;
            pendientes_ = c_.tras_grupo;
        }
    }
    return mirar && n_ >= LARGO_MINIMO_SECRETO_CONOCIDO && en_criba(c_.colas_ascii, c_.colas_ascii_gruesas, ventana_) &&
           confirmar();
}

bool BuscadorDePiezas::confirmar() const {
    std::array<char32_t, PIEZA_MAS_LARGA> v{};
    for (std::size_t largo = std::min(PIEZA_MAS_LARGA, n_); largo >= LARGO_MINIMO_SECRETO_CONOCIDO; --largo) {
        if (!c_.largos[largo]) continue;
        for (std::size_t k = 0; k < largo; ++k) v[k] = static_cast<char32_t>((ventana_ >> (8 * (largo - 1 - k))) & 0xFF);
        if (c_.piezas.contains(std::u32string_view(v.data(), largo))) return true;
    }
    return false;
}

// Runs of ASCII bytes when every piece is ASCII too. The sieve of groups is
// looked at every `paso` characters, on the 4 that end there: while nothing
// is pending, the run goes a step at a time, each step one look at the 4
// bytes as they stand in the text (their case set aside all at once, as the sieve keeps them), so the bytes in
// between cost nothing. A step whose 4 are in the sieve, the bytes after it
// while tails are pending, the few before a byte past ASCII or the end, and
// the first of each run (the 4 of its first step are not all its own) go one
// byte at a time, as empujar_ascii. A character past ASCII that folds to
// one ASCII character, to none or to one past ASCII (most accented letters
// and signs) is taken here as empujar takes it, and the steps start again
// past it. Stops at another character past ASCII, at `hasta_aqui`, or past
// the character where a piece ends.
bool BuscadorDePiezas::pasar_ascii(const unsigned char* b, std::size_t largo, std::size_t& desde, std::size_t hasta_aqui) {
    std::uint64_t v = ventana_;
    std::size_t n = n_, fase = fase_, pendientes = pendientes_, i = desde;
    const std::size_t paso = c_.paso, tras_grupo = c_.tras_grupo;
    // The first step whose 4 bytes are all ASCII characters read here.
    std::size_t primer_paso = desde + 4 - paso;
    const auto& grupos = c_.grupos_ascii;
    const auto& gruesos = c_.grupos_ascii_gruesos;
    const std::vector<char32_t>& tabla = tabla_de_pliegue();
    bool hallada = false, otro = false;
    while (i < hasta_aqui) {
        std::size_t uno_a_uno_hasta = i + 1;
        if (pendientes == 0 && fase == 0 && i >= primer_paso) {
            const std::size_t antes = i;
            for (; i + paso <= hasta_aqui; i += paso) {
                std::uint32_t x;
                std::memcpy(&x, b + i + paso - 4, 4);
                if (x & 0x80808080u) break;
                const std::size_t k = cola_ascii(__builtin_bswap32(grupo_sin_caja(x)));
                if (gruesos[k >> BITS_GRUESOS] && grupos[k]) break;
            }
            // The window as the bytes gone through leave it.
            if (i - antes >= 8) {
                std::uint64_t w;
                std::memcpy(&w, b + i - 8, 8);
                w |= ((w + 0x3F3F3F3F3F3F3F3Full) & ~(w + 0x2525252525252525ull) & 0x8080808080808080ull) >> 2;
                v = __builtin_bswap64(w);
            } else {
                for (std::size_t j = antes; j < i; ++j) v = (v << 8) | (b[j] >= 'A' && b[j] <= 'Z' ? b[j] - 'A' + 'a' : b[j]);
            }
            n += i - antes;
            uno_a_uno_hasta = i + paso;
        }
        for (; i < hasta_aqui && (i < uno_a_uno_hasta || pendientes > 0 || fase != 0); ++i) {
            std::uint64_t f = b[i];
            if (f >= 0x80) {
                const u8::Secuencia sec = u8::secuencia(b + i, largo - i);
                const char32_t uno = sec.valida && sec.punto < FIN_TABLA_PLIEGUE ? tabla[sec.punto] : VARIOS;
                if (uno == VARIOS) {
                    otro = true;
                    break;
                }
                primer_paso = i + sec.largo + 4 - paso;
                uno_a_uno_hasta = std::max(uno_a_uno_hasta, primer_paso);
                if (uno == NINGUNO || uno >= 0x80) {
                    if (uno != NINGUNO) n = 0;  // no piece holds it: the run starts again after it
                    i += sec.largo - 1;
                    continue;
                }
                i += sec.largo - 1;
                f = uno;
            } else if (f >= 'A' && f <= 'Z') {
                f += 'a' - 'A';
            }
            v = (v << 8) | f;
            ++n;
            bool mirar = pendientes > 0;
            if (mirar) --pendientes;
            // Fewer than 4 characters into a run, no group is looked at:
            // the steps may start again from here, one every `paso`
            // characters still looking at every piece's groups.
            if (++fase >= paso || n < 4) {
                fase = 0;
                if (n >= 4 && en_criba(grupos, gruesos, grupo_sin_caja(static_cast<std::uint32_t>(v)))) {
                    mirar = true;
                    pendientes = tras_grupo;
                }
            }
            if (mirar && n >= LARGO_MINIMO_SECRETO_CONOCIDO && en_criba(c_.colas_ascii, c_.colas_ascii_gruesas, v)) {
                ventana_ = v;
                n_ = n;
                if (confirmar()) {
                    hallada = true;
                    ++i;
                    break;
                }
            }
        }
        if (hallada || otro) break;
    }
    ventana_ = v;
    n_ = n;
    fase_ = fase;
    pendientes_ = pendientes;
    desde = i;
    return hallada;
}

bool BuscadorDePiezas::pasar(std::string_view s, std::size_t& desde, std::size_t hasta) {
    if (nada_) {
        desde = std::max(desde, hasta);
        return false;
    }
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t hasta_aqui = std::min(hasta, s.size());
    const std::vector<char32_t>& tabla = tabla_de_pliegue();
    while (desde < hasta && desde < s.size()) {
        if (c_.solo_ascii) {
            if (pasar_ascii(b, s.size(), desde, hasta_aqui)) return true;
            if (desde >= hasta_aqui) break;
        } else if (b[desde] < 0x80) {
            const unsigned char a = b[desde++];
            if (rodar(a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a)) return true;
            continue;
        }
        const u8::Secuencia sec = u8::secuencia(b + desde, s.size() - desde);
        const char32_t punto = sec.valida ? sec.punto : U'\uFFFD';
        desde += sec.largo;
        // Most characters past ASCII fold to one, or to none, by the table.
        char32_t uno = VARIOS;
        if (punto < FIN_TABLA_PLIEGUE) {
            uno = tabla[punto];
            if (uno == NINGUNO) continue;
        }
        if (uno != VARIOS) {
            if (empujar(uno)) return true;
            continue;
        }
        plegado_.clear();
        plegar_para_comparar(punto, plegado_);
        for (char32_t f : plegado_)
            if (empujar(f)) return true;
    }
    return false;
}

bool hay_piezas(std::string_view texto, const PiezasConocidas& c) {
    BuscadorDePiezas b(c);
    std::size_t desde = 0;
    return b.pasar(texto, desde, texto.size());
}

// A character of a word: a letter, a digit, or one that folds to nothing
// (a zero-width space inside «stre\u200Bamer»).
bool de_palabra(char32_t c) {
    if (u::es_letra_o_digito(c)) return true;
    std::u32string f;
    plegar_para_comparar(c, f);
    return f.empty();
}

namespace {

// A held secret that is an ordinary word of the language («camara»), found
// whole in the run [desde, fin) of the word [ws, we): the word is the
// ordinary one, not the secret, when it is longer and of letters alone
// («cámaras», «camarada») or spelled otherwise than the secret, case aside
// («cámara»).
bool otra_palabra_corriente(std::u32string_view t, std::size_t desde, std::size_t fin, std::size_t ws, std::size_t we,
                            const std::u32string& plegada, const PiezasConocidas& c) {
    if (!palabra_corriente(u8::codificar(plegada))) return false;
    const std::u32string_view palabra = t.substr(ws, we - ws);
    if (!std::all_of(palabra.begin(), palabra.end(), [](char32_t x) { return u::es_letra(x); })) return false;
    if (ws != desde || we != fin) return true;
    const std::u32string escrita = u::minusculas(u::compatible(t.substr(desde, fin - desde)));
    return std::none_of(c.conocidos.begin(), c.conocidos.end(), [&](const std::string& s) {
        return u::minusculas(u::compatible(u8::decodificar(s))) == escrita;
    });
}

}  // namespace

// Of the runs that pieces cover, keeps those that can be the secret: one
// that crosses a word's edge, the secret whole or a long word of it, or
// one in a word that is no ordinary word — whole, or a long run or one
// with more than letters inside it («sombrer» of «sombrerito», «Tr0m»).
// The others are the word itself: «stream» with the password «streamer»,
// «cámara» with «camara123», «dream» with «streamer».
void solo_donde_puede_ser_el_secreto(std::u32string_view t, const PiezasConocidas& c, std::vector<bool>& dentro) {
    // Where each character's word starts and ends: found once.
    std::vector<std::size_t> inicio(t.size()), fin_de(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        inicio[i] = de_palabra(t[i]) ? (i > 0 && de_palabra(t[i - 1]) ? inicio[i - 1] : i) : i + 1;
    for (std::size_t i = t.size(); i-- > 0;)
        fin_de[i] = de_palabra(t[i]) ? (i + 1 < t.size() && de_palabra(t[i + 1]) ? fin_de[i + 1] : i + 1) : i;
    for (std::size_t i = 0; i < dentro.size(); ++i) {
        if (!dentro[i] || (i > 0 && dentro[i - 1])) continue;
        std::size_t fin = i;
        while (fin < dentro.size() && dentro[fin]) ++fin;
        const std::size_t desde = i;
        i = fin;
        bool cruza = false;
        for (std::size_t k = desde; k < fin && !cruza; ++k) cruza = !de_palabra(t[k]);
        if (cruza) continue;
        const std::u32string r = plegado_para_comparar(t.substr(desde, fin - desde));
        const std::size_t ws = inicio[desde], we = fin_de[fin - 1];
        if (c.enteros.contains(r)) {
            if (!otra_palabra_corriente(t, desde, fin, ws, we, r, c)) continue;
            for (std::size_t k = desde; k < fin; ++k) dentro[k] = false;
            continue;
        }
        // Ordinary words are short: a long word is read for none (and a
        // word of megabytes is not folded again for each run inside it).
        constexpr std::size_t PALABRA_MAS_LARGA = 32;
        const bool corriente = we - ws <= PALABRA_MAS_LARGA &&
                               palabra_corriente(u8::codificar(plegado_para_comparar(t.substr(ws, we - ws))));
        const bool entera = ws == desde && we == fin;
        // Inside a longer word of letters alone, a piece is part of that
        // word («escen» of «escenario» with the password «escena1»); a word
        // with digits or signs in it may be the secret with more around it.
        const std::u32string_view palabra = t.substr(ws, we - ws);
        const bool palabra_de_letras = std::all_of(palabra.begin(), palabra.end(), [](char32_t x) { return u::es_letra(x); });
        // An ordinary word that opens a longer one, where the secret does
        // not go on, is a name of the streamer's («Escena3»,
        // «Escena4K60fpsHDR» with the password «escena1»): the secret itself
        // there would have covered more than the word.
        const bool abre_un_nombre = ws == desde && fin < we && palabra_corriente(u8::codificar(r));
        if (!corriente && !abre_un_nombre && (entera || !palabra_de_letras)) continue;
        for (std::size_t k = desde; k < fin; ++k) dentro[k] = false;
    }
}

// Where pieces of the known secrets stand in `t`: for each character,
// whether it is part of one. Empty when none is.
std::vector<bool> donde_hay_piezas(std::u32string_view t, const PiezasConocidas& c) {
    if (c.piezas.empty()) return {};
    std::vector<bool> dentro;
    Rodillo rodillo(c);
    std::u32string plegado;
    for (std::size_t i = 0; i < t.size(); ++i) {
        plegado.clear();
        plegar_para_comparar(t[i], plegado);
        for (char32_t f : plegado) {
            const std::size_t largo = rodillo.empujar(f, i);
            if (largo == 0) continue;
            if (dentro.empty()) dentro.assign(t.size(), false);
            for (std::size_t k = rodillo.origen_de(largo); k <= i; ++k) dentro[k] = true;
        }
    }
    // The whitespace at either end of a run stays, so the words around keep
    // theirs: «pon un [oculto] en la escena».
    for (std::size_t i = 0; i < dentro.size(); ++i) {
        if (!dentro[i] || (i > 0 && dentro[i - 1])) continue;
        std::size_t fin = i;
        while (fin < dentro.size() && dentro[fin]) ++fin;
        for (std::size_t k = i; k < fin && u8::es_espacio(t[k]); ++k) dentro[k] = false;
        for (std::size_t k = fin; k > i && u8::es_espacio(t[k - 1]); --k) dentro[k - 1] = false;
        i = fin;
    }
    if (!dentro.empty()) solo_donde_puede_ser_el_secreto(t, c, dentro);
    return dentro;
}

// Each run of characters that pieces of the known secrets cover becomes
// "[oculto]".
bool ocultar_piezas(std::u32string& t, const PiezasConocidas& c) {
    const std::vector<bool> dentro = donde_hay_piezas(t, c);
    if (dentro.empty()) return false;
    static const std::u32string oculto = u8::decodificar(OCULTO);
    std::u32string salida;
    salida.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (!dentro[i]) salida += t[i];
        else if (i == 0 || !dentro[i - 1]) salida += oculto;
    }
    t = std::move(salida);
    return true;
}

namespace {

// A held secret that is an ordinary word of the language («camara») at
// [i, fin) inside a longer word of letters alone («camarada»): that word.
bool dentro_de_otra_palabra(std::u32string_view t, std::size_t i, std::size_t fin) {
    const bool antes = i > 0 && u::es_letra(t[i - 1]), despues = fin < t.size() && u::es_letra(t[fin]);
    if (!antes && !despues) return false;
    std::size_t ws = i, we = fin;
    while (ws > 0 && u::es_letra(t[ws - 1])) --ws;
    while (we < t.size() && u::es_letra(t[we])) ++we;
    if ((ws > 0 && u::es_letra_o_digito(t[ws - 1])) || (we < t.size() && u::es_letra_o_digito(t[we]))) return false;
    const std::u32string_view forma = t.substr(i, fin - i);
    return std::all_of(forma.begin(), forma.end(), [](char32_t x) { return u::es_letra(x); }) &&
           palabra_corriente(u8::codificar(plegado_para_comparar(forma)));
}

}  // namespace

// Replaces every form of the longer known secrets by "[oculto]", all of
// them in one pass: at each character only the forms that open with it are
// tried, longest first, and forms that overlap go as one run. When the
// text was cut, a secret that runs into the cut goes too.
void ocultar_conocidos(std::u32string& t, bool cortado, const std::vector<std::string>& conocidos) {
    static const std::u32string oculto = u8::decodificar(OCULTO);
    const PiezasConocidas& c = piezas_de(conocidos);
    if (c.formas.empty()) return;
    // The longest form that stands at `i`, or 0.
    auto en = [&](std::size_t i) -> std::size_t {
        if (!c.iniciales[t[i] & 0xFF]) return 0;
        const auto it = c.por_inicial.find(t[i]);
        if (it == c.por_inicial.end()) return 0;
        for (const std::uint32_t k : it->second)
            if (t.compare(i, c.formas[k].size(), c.formas[k]) == 0) return c.formas[k].size();
        return 0;
    };
    std::u32string salida;
    std::size_t copiado = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::size_t fin = i + en(i);
        if (fin == i) continue;
        // A form that starts inside this one and runs past it goes with it.
        for (std::size_t j = i + 1; j < fin; ++j) fin = std::max(fin, j + en(j));
        if (dentro_de_otra_palabra(t, i, fin)) continue;
        if (salida.empty()) salida.reserve(t.size());
        salida.append(t, copiado, i - copiado);
        salida += oculto;
        copiado = fin;
        i = fin - 1;
    }
    if (copiado > 0) {
        salida.append(t, copiado, std::u32string::npos);
        t = std::move(salida);
    }
    if (!cortado) return;
    // The cut end: the longest start of any secret that the text ends with
    // goes, whichever secret it belongs to (a shorter match of another secret
    // must not leave the rest of this one showing).
    std::size_t mas_largo = 0;
    for (const std::u32string& valor : c.formas) {
        for (std::size_t n = std::min(valor.size() - 1, t.size()); n > mas_largo; --n) {
            if (t.compare(t.size() - n, n, valor, 0, n) == 0) {
                mas_largo = n;
                break;
            }
        }
    }
    if (mas_largo > 0) t.replace(t.size() - mas_largo, mas_largo, oculto);
}

// Whether a known secret too short to give a piece may stand in the text.
// `piezas` are those of `conocidos`, whose short ones they keep apart: a
// log line does not go through the whole list.
bool con_conocidos_sin_piezas(std::string_view texto, const std::vector<std::string>&, const PiezasConocidas& piezas) {
    auto esta = [&](const std::string& f) { return !f.empty() && texto.find(f) != std::string_view::npos; };
    return std::any_of(piezas.sin_piezas.begin(), piezas.sin_piezas.end(), esta) ||
           std::any_of(piezas.cortos.begin(), piezas.cortos.end(), esta);
}

}  // namespace lib::redaccion
