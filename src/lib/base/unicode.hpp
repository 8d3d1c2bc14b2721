#pragma once
// The few Unicode facts that text matching and secret scrubbing need, over
// text decoded to scalar values (lib/base/utf8.hpp). Case tables come from Qt Core.

#include <string>
#include <string_view>

namespace lib::unicode {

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

// The same without the numbers: "½", "²" or "٣" are no letter of any language.
bool es_letra(char32_t c);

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

// The plain letter of a lowercase Spanish accented vowel or ñ: à á â ä → a,
// è é ê ë → e, ì í î ï → i, ò ó ô ö → o, ù ú û ü → u, ñ → n. Every other
// character (ç, ã, õ, capitals) is given back unchanged, so "cámara" and
// "camara" match while letters of other languages keep their own identity.
char32_t sin_tilde(char32_t c);

// compatible, then lowercase: the form in which keywords are looked for.
std::u32string plegar(std::u32string_view texto);

}  // namespace lib::unicode
