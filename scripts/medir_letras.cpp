// Where the text letter bound's margin comes from: every installed face
// (fc-list), each letter of the closed set rendered by FreeType at a given
// size and packed as OBS 29.0.2's text-freetype2 packs its glyphs (a
// 2048×2048 texture, rows as tall as the tallest letter so far, one pixel
// between letters; its standard set first, as OBS draws it when the font
// loads). Prints, for each face, the largest size at which the whole set
// fits, and the largest at which OBS's standard set alone fits.
//
//   g++ -O2 -std=c++20 scripts/medir_letras.cpp -I/usr/include/freetype2 -lfreetype -o /tmp/medir_letras
//   /tmp/medir_letras
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <set>
#include <string>

namespace {

constexpr unsigned TEXTURA = 2048;  // texbuf_w, texbuf_h

const char* const ESTANDAR =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!@#$%^&*()-_=+,<.>/?\\|[]{}`~ '\"";
const char* const ANADIDAS = "ÀÁÂÄÇÈÉÊËÍÎÏÑÓÔÖÚÛÜàáâäçèéêëíîïñóôöúûü¿¡«»ºª°·€£–—…‘’“”•™©®";

std::u32string utf32(const std::string& s) {
    std::u32string r;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        r += v;
        i += n;
    }
    return r;
}

bool caben(FT_Face cara, unsigned tamano, const std::u32string& letras) {
    FT_Set_Pixel_Sizes(cara, 0, tamano);
    std::set<FT_UInt> hechas;
    unsigned dx = 0, dy = 0, alto = 0;
    for (char32_t c : letras) {
        const FT_UInt g = FT_Get_Char_Index(cara, c);
        if (hechas.count(g) || FT_Load_Glyph(cara, g, FT_LOAD_DEFAULT)) continue;
        FT_Render_Glyph(cara->glyph, FT_RENDER_MODE_NORMAL);
        const unsigned w = cara->glyph->bitmap.width, h = cara->glyph->bitmap.rows;
        if (alto < h) alto = h;
        if (dx + w >= TEXTURA) {
            dx = 0;
            dy += alto + 1;
        }
        if (dy + h >= TEXTURA) return false;
        hechas.insert(g);
        dx += w + 1;
        if (dx >= TEXTURA) {
            dx = 0;
            dy += alto;
        }
    }
    return true;
}

unsigned mayor(FT_Face cara, const std::u32string& letras) {
    unsigned s = 1;
    while (s < 1024 && caben(cara, s + 1, letras)) ++s;
    return s;
}

}  // namespace

int main() {
    FT_Library ft;
    if (FT_Init_FreeType(&ft)) return 1;
    std::string todo = ESTANDAR;
    for (char c = 0x20; c <= 0x7E; ++c) todo += c;
    todo += ANADIDAS;
    todo += '\n';
    const std::u32string juego = utf32(todo), estandar = utf32(ESTANDAR);
    FILE* lista = popen("fc-list --format '%{file}\\n' | sort", "r");
    if (!lista) return 1;
    char linea[1024];
    while (fgets(linea, sizeof linea, lista)) {
        std::string archivo(linea);
        if (!archivo.empty() && archivo.back() == '\n') archivo.pop_back();
        FT_Face cara;
        if (FT_New_Face(ft, archivo.c_str(), 0, &cara)) continue;
        std::printf("%-50s juego entero hasta %4u, letras de siempre hasta %4u\n",
                    archivo.substr(archivo.rfind('/') + 1).c_str(), mayor(cara, juego), mayor(cara, estandar));
        FT_Done_Face(cara);
    }
    pclose(lista);
    return 0;
}
