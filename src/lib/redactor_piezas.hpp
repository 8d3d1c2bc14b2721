#pragma once
// Where the secrets the program holds stand in a text: as they are, as a
// JSON text carries them, and in pieces. A secret may turn up in halves
// («la primera mitad de mi clave es gato azul c», then «y la otra mitad: on
// sombrero»), cut by a log's limit, in capitals, with accents, with
// invisible or full-width letters, or without its spaces. So a piece of a
// held secret long enough to mean it — its half, or 6 characters,
// whichever is shorter, never under 4 — is sought wherever it stands,
// compared folded, in one pass.
//
// A piece is hidden only where it can be the secret: a run that crosses a
// word's edge, the whole secret, a whole word of it of 6 letters or more,
// or a word that holds it and is no ordinary word of the language or of
// OBS's vocabulary (palabra_corriente). «empieza el stream» passes whole
// when the password is «streamer»; «streamer» and «STREAMER» do not.

#include <array>
#include <bitset>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lib/redactor.hpp"

namespace lib::redaccion {

constexpr std::size_t PIEZA_MAS_LARGA = 6;
constexpr std::size_t BITS_CRIBA_PIEZAS = 1u << 16;
constexpr std::size_t BITS_CRIBA_ASCII = 1u << 18;
// The sieve of packed ASCII tails, and a coarse one on the top bits of the
// same hash: small enough to stay in the processor's nearest cache, it
// turns most bytes away before the fine one (32 KB) is touched.
constexpr unsigned BITS_GRUESOS = 4;
inline std::size_t cola_ascii(std::uint32_t cuatro) { return (cuatro * 0x9E3779B1u) >> 14; }
inline std::uint32_t grupo_sin_caja(std::uint32_t cuatro) { return cuatro | 0x20202020u; }

struct PiezasConocidas {
    std::vector<std::string> conocidos;        // what they were built from
    std::deque<std::u32string> plegados;       // where the pieces look into
    std::unordered_set<std::u32string_view> piezas;
    std::array<bool, PIEZA_MAS_LARGA + 1> largos{};  // the lengths in use
    std::bitset<BITS_CRIBA_PIEZAS> colas;  // cola_de_pieza of every piece
    // When every piece is ASCII (most passwords): the last 4 characters of
    // every piece, packed in a word and hashed, for a look at the bytes
    // with no decoding.
    bool solo_ascii = true;
    std::bitset<BITS_CRIBA_ASCII> colas_ascii;
    std::bitset<(BITS_CRIBA_ASCII >> BITS_GRUESOS)> colas_ascii_gruesas;
    // Every four characters in a row of every ASCII piece, in a sieve of
    // the same kind, their bytes with bit 5 set (grupo_sin_caja: a capital
    // letter reads as its small one, with no test on each byte, and a few
    // signs as others): a piece of `largo` holds largo - 3 of them, so a look
    // at one character in `paso` (as many as the shortest piece holds) finds where
    // every piece may stand, and a piece that holds the four ends at most
    // `tras_grupo` characters further on.
    std::bitset<BITS_CRIBA_ASCII> grupos_ascii;
    std::bitset<(BITS_CRIBA_ASCII >> BITS_GRUESOS)> grupos_ascii_gruesos;
    std::size_t paso = 1;
    std::size_t tras_grupo = 0;
    std::vector<std::string> sin_piezas;   // forms too short to give a piece
    std::vector<std::string> cortos;       // secrets too short to be sought inside other words
    // Folded, what a piece that covers it is the secret itself: each secret
    // whole (with and without its spaces) and each of its words of 6
    // letters or more.
    std::unordered_set<std::u32string> enteros;
    // Every form of the longer secrets as it is (decoded, not folded),
    // longest first, and where to start looking for them: the forms that
    // open with each character, and a sieve on that character's low byte.
    std::vector<std::u32string> formas;
    std::unordered_map<char32_t, std::vector<std::uint32_t>> por_inicial;
    std::bitset<256> iniciales;
};

// Appends `c` folded for comparing with the held secrets.
void plegar_para_comparar(char32_t c, std::u32string& salida);
std::u32string plegado_para_comparar(std::u32string_view t);

// One secret's forms: as it is, and escaped once and twice as a JSON text.
std::vector<std::string> formas_de(const std::string& s);
// The forms of every secret long enough to be sought inside other words,
// longest first.
std::vector<std::string> formas(const std::vector<std::string>& conocidos);

// The pieces of the known secrets, built once for each list of secrets a
// thread redacts with.
const PiezasConocidas& piezas_de(const std::vector<std::string>& conocidos);

// The pieces of the list the program holds now: built once for each list
// (lists of the program's own are never changed, only replaced).
const PiezasConocidas& piezas_de(const std::shared_ptr<const std::vector<std::string>>& lista);

// Within one redaction the list of secrets cannot change: while one of
// these stands, the list's pieces are found by its address, with no
// comparing of the list on every look.
class ListaFija {
public:
    explicit ListaFija(const std::vector<std::string>& lista);
    explicit ListaFija(const std::shared_ptr<const std::vector<std::string>>& lista);
    ~ListaFija();
    ListaFija(const ListaFija&) = delete;
    ListaFija& operator=(const ListaFija&) = delete;

private:
    const std::vector<std::string>* antes_;
    std::uint64_t version_;
};

class Rodillo;

// Whether the bytes of a text may hold a piece of a known secret, looked at
// as they go by, a stretch at a time (a piece may run from one stretch into
// the next), read as the decoder reads them (a byte that is no UTF-8 is
// U+FFFD). A quick look that may say yes where ocultar_piezas then hides
// nothing, never the other way round.
class BuscadorDePiezas {
public:
    explicit BuscadorDePiezas(const PiezasConocidas& c);
    ~BuscadorDePiezas();
    BuscadorDePiezas(const BuscadorDePiezas&) = delete;
    BuscadorDePiezas& operator=(const BuscadorDePiezas&) = delete;
    // The bytes of `s` from `desde` on, at least up to `hasta`: whether a
    // piece ends in them. `desde` ends past the last character looked at.
    bool pasar(std::string_view s, std::size_t& desde, std::size_t hasta);

private:
    bool rodar(char32_t f);
    // One folded character past the bytes: whether a piece ends at it.
    bool empujar(char32_t f);
    // One folded ASCII character, when every piece is ASCII: whether a
    // piece ends at it.
    bool empujar_ascii(char32_t f);
    bool confirmar() const;
    // The bytes from `desde` on, when every piece is ASCII: the ASCII
    // ones, and the characters past ASCII that fold to one or none (of
    // `largo` bytes in all).
    bool pasar_ascii(const unsigned char* b, std::size_t largo, std::size_t& desde, std::size_t hasta_aqui);
    const PiezasConocidas& c_;
    const bool nada_;
    std::unique_ptr<Rodillo> rodillo_;
    std::uint64_t ventana_ = 0;
    std::size_t n_ = 0;
    std::size_t fase_ = 0;        // characters since the sieve of groups was looked at
    std::size_t pendientes_ = 0;  // characters still to look at in the sieve of tails
    std::u32string plegado_;
};

// Whether the bytes of a text may hold a piece of a known secret.
bool hay_piezas(std::string_view texto, const PiezasConocidas& c);
// Whether a known secret too short to give a piece may stand in the text.
bool con_conocidos_sin_piezas(std::string_view texto, const std::vector<std::string>& conocidos,
                              const PiezasConocidas& piezas);

// Each run of characters that pieces of the known secrets cover, where it
// can be the secret, becomes "[oculto]". Whether any did.
bool ocultar_piezas(std::u32string& t, const PiezasConocidas& c);

// Replaces every form of the longer known secrets by "[oculto]". When the
// text was cut, a secret that runs into the cut goes too.
void ocultar_conocidos(std::u32string& t, bool cortado, const std::vector<std::string>& conocidos);

}  // namespace lib::redaccion
