#include "lib/base/unicode.hpp"

#include <algorithm>

#include <QChar>
#include <QString>

namespace lib::unicode {

namespace {

bool entre(char32_t c, char32_t a, char32_t b) { return c >= a && c <= b; }

// Non-spacing marks that are accents or signs over any letter rather than
// parts of a script's letters.
bool marca_generica(char32_t c) {
    return (entre(c, 0x0300, 0x036F) && c != 0x0345) || entre(c, 0x0483, 0x0489) || entre(c, 0x0591, 0x05AF) ||
           entre(c, 0x1AB0, 0x1AFF) || entre(c, 0x1DC0, 0x1DFF) || entre(c, 0x20D0, 0x20FF) ||
           entre(c, 0xFE00, 0xFE0F) || entre(c, 0xFE20, 0xFE2F) || entre(c, 0x3099, 0x309A) ||
           entre(c, 0xE0100, 0xE01EF);
}

}  // namespace

bool es_letra_o_digito(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    case QChar::Mark_SpacingCombining:
        // Musical stems and flags are the spacing marks Unicode keeps out.
        return !entre(c, 0x1D165, 0x1D166) && !entre(c, 0x1D16D, 0x1D172);
    case QChar::Mark_NonSpacing:
        return !marca_generica(c);
    case QChar::Symbol_Other:
        // Circled and squared Latin letters are Alphabetic.
        return entre(c, 0x24B6, 0x24E9) || entre(c, 0x1F130, 0x1F149) || entre(c, 0x1F150, 0x1F169) ||
               entre(c, 0x1F170, 0x1F189);
    default:
        return false;
    }
}

bool es_letra(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    switch (QChar::category(c)) {
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return false;
    default:
        return es_letra_o_digito(c);
    }
}

std::u32string minusculas(std::u32string_view texto) {
    if (texto.empty()) return {};
    // Latin-1 (ASCII, and Spanish's accents, «ñ», «¿» and «»») lowercases
    // by itself: most words never need Qt's tables. Its capitals are A to Z
    // and À to Þ but «×», each 0x20 below its small letter; every other
    // character of it is its own small letter.
    if (std::all_of(texto.begin(), texto.end(), [](char32_t c) { return c < 0x100; })) {
        std::u32string baja(texto);
        for (char32_t& c : baja)
            if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) c += 0x20;
        return baja;
    }
    // QString::toLower maps each character on its own (no final-sigma or
    // locale rules) and applies the full mappings.
    return QString::fromUcs4(texto.data(), static_cast<qsizetype>(texto.size())).toLower().toStdU32String();
}

}  // namespace lib::unicode

namespace lib::unicode {

bool es_invisible(char32_t c) {
    if (c < 0xAD) return false;
    if (c == 0xAD || c == 0x34F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 || c == 0x3164 ||
        c == 0xFFA0)
        return true;
    if (entre(c, 0x180B, 0x180F) || entre(c, 0xFE00, 0xFE0F) || entre(c, 0xE0000, 0xE0FFF)) return true;
    return QChar::category(c) == QChar::Other_Format;
}

std::u32string compatible(std::u32string_view texto) {
    std::u32string visibles;
    visibles.reserve(texto.size());
    bool ascii = true;
    for (char32_t c : texto) {
        if (es_invisible(c)) continue;
        if (c >= 0x80) ascii = false;
        visibles.push_back(c);
    }
    // ASCII is its own NFKC form: most text never needs the tables.
    if (ascii || visibles.empty()) return visibles;
    return QString::fromUcs4(visibles.data(), static_cast<qsizetype>(visibles.size()))
        .normalized(QString::NormalizationForm_KC)
        .toStdU32String();
}

std::u32string plegar(std::u32string_view texto) { return minusculas(compatible(texto)); }

char32_t sin_tilde(char32_t c) {
    if (c < 0xE0 || c > 0xFC) return c;
    switch (c) {
    case 0xE0: case 0xE1: case 0xE2: case 0xE4: return U'a';
    case 0xE8: case 0xE9: case 0xEA: case 0xEB: return U'e';
    case 0xEC: case 0xED: case 0xEE: case 0xEF: return U'i';
    case 0xF1: return U'n';
    case 0xF2: case 0xF3: case 0xF4: case 0xF6: return U'o';
    case 0xF9: case 0xFA: case 0xFB: case 0xFC: return U'u';
    default: return c;
    }
}

}  // namespace lib::unicode
