#pragma once
// The few Unicode facts that text matching and secret scrubbing need, over
// UTF-8 text decoded to scalar values. Case tables come from Qt Core.

#include <string>
#include <string_view>

namespace decisor::unicode {

// UTF-8 to scalar values; each byte that does not start a well-formed
// sequence becomes one U+FFFD.
std::u32string decodificar(std::string_view utf8);

// The same for the first `maximo` characters only, so that a huge text costs
// no more than its start; `cortado` tells whether anything was left out.
struct Inicio {
    std::u32string texto;
    bool cortado = false;
};
Inicio decodificar_inicio(std::string_view utf8, std::size_t maximo);

std::string codificar(std::u32string_view texto);
void anadir(std::string& destino, char32_t c);

// The White_Space property: U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool es_espacio(char32_t c);

// Letter or digit: Alphabetic, or a numeric category (Nd, Nl, No).
//
// Qt has no Alphabetic property, so it is approximated from the general
// category: letters (L*), numbers, spacing marks (Mc), non-spacing marks (Mn)
// outside the generic combining blocks (U+0300–U+036F but U+0345, Cyrillic
// U+0483–U+0489, Hebrew cantillation U+0591–U+05AF, U+1AB0–U+1AFF,
// U+1DC0–U+1DFF, U+20D0–U+20FF, U+FE20–U+FE2F, variation selectors, the kana
// sound marks U+3099–U+309A), and the circled and squared Latin letters.
// That is exact for Latin, Greek and Cyrillic; in Indic and South-East Asian
// scripts a few signs that Unicode leaves out (virama, nukta, tone marks)
// count as letters here. A base letter followed by a combining accent
// therefore splits at the accent, as Unicode says.
bool es_letra_o_digito(char32_t c);

// Default lowercase mapping, character by character with no context rules:
// full mappings (U+0130 gives "i" and U+0307), a capital sigma always σ.
std::u32string minusculas(std::u32string_view texto);

// Characters that show nothing and that text matching must look through:
// format characters (zero-width space and joiners, bidirectional controls,
// the byte-order mark, the soft hyphen, tags), the combining grapheme joiner,
// variation selectors and the Hangul fillers.
bool es_invisible(char32_t c);

// The compatibility form for matching: invisible characters dropped, then
// NFKC, so fullwidth letters, ligatures and a letter written as base plus
// combining accent all read as the plain composed text ("ＰＡＳＳ" → "PASS",
// "n" + U+0303 → "ñ"). Case is kept.
std::u32string compatible(std::u32string_view texto);

// compatible, then lowercase: the form in which keywords are looked for.
std::u32string plegar(std::u32string_view texto);

}  // namespace decisor::unicode
