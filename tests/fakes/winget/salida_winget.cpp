#include "fakes/winget/salida_winget.hpp"

#include <algorithm>
#include <array>

#include "lib/base/utf8.hpp"

namespace prueba::winget {

namespace {

// Wide blocks: Hangul Jamo, the watch and hourglass, CJK radicals to CJK symbols, kana and CJK
// compatibility, ideographs, Yi, Hangul syllables, compatibility ideographs,
// vertical and small forms, fullwidth forms, emoji pictographs, the
// ideograph planes.
constexpr std::array<std::pair<char32_t, char32_t>, 16> kAnchos{{
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xA000, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
    {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
}};

std::size_t ancho_de(char32_t c) {
    for (const auto& [desde, hasta] : kAnchos)
        if (c >= desde && c <= hasta) return 2;
    return 1;
}

// The widths of each character, the rest of a cluster taking none: combining
// accents, joiners and what they join, variation selectors, skin tones, the
// second half of a flag, Hangul vowels and finals.
std::vector<std::size_t> anchos(const std::u32string& t) {
    std::vector<std::size_t> out;
    bool media_bandera = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char32_t c = t[i];
        const char32_t p = i > 0 ? t[i - 1] : 0;
        const bool bandera = c >= 0x1F1E6 && c <= 0x1F1FF;
        const bool sigue = i > 0 && ((c >= 0x300 && c <= 0x36F) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
                                     (c >= 0x1F3FB && c <= 0x1F3FF) || p == 0x200D || (bandera && media_bandera) ||
                                     (c >= 0x1160 && c <= 0x11FF && p >= 0x1100 && p <= 0x11FF));
        out.push_back(sigue ? 0 : ancho_de(c));
        media_bandera = bandera && !sigue;
    }
    return out;
}

struct Cabeceras {
    const char* nombre;
    const char* id;
    const char* version;
    const char* coincidencia;
    const char* origen;
};

Cabeceras cabeceras(Idioma i) {
    switch (i) {
        case Idioma::es: return {"Nombre", "Id", "Versión", "Coincidencia", "Origen"};
        case Idioma::de: return {"Name", "ID", "Version", "Übereinstimmung", "Quelle"};
        case Idioma::ja: return {"名前", "ID", "バージョン", "一致", "ソース"};
        case Idioma::en: break;
    }
    return {"Name", "Id", "Version", "Match", "Source"};
}

// A cell in a column `w` wide: cut to w-1 columns plus "…" when it does not
// fit (one more space when a wide character did not fit either); padded to w
// unless it is the last column.
std::string celda(std::string_view valor, std::size_t w, bool ultima) {
    std::string out;
    std::size_t usado = 0;
    if (ancho(valor) > w) {
        const auto t = lib::utf8::decodificar(valor);
        const auto a = anchos(t);
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (a[i] > 0 && usado + a[i] > w - 1) break;
            lib::utf8::anexar(out, t[i]);
            usado += a[i];
        }
        out += "\xE2\x80\xA6";
        usado += 1;
    } else {
        out = valor;
        usado = ancho(valor);
    }
    if (!ultima) out.append(w - usado, ' ');
    return out;
}

}  // namespace

std::size_t ancho(std::string_view texto) {
    std::size_t n = 0;
    for (auto a : anchos(lib::utf8::decodificar(texto))) n += a;
    return n;
}

std::string busqueda(const Tabla& t) {
    const auto cab = cabeceras(t.idioma);
    std::array<std::string, 5> titulos{cab.nombre, cab.id, cab.version, cab.coincidencia, cab.origen};
    if (t.lista) titulos[3] = t.idioma == Idioma::es ? "Disponible" : "Available";
    auto valor = [](const Fila& f, std::size_t j) -> const std::string& {
        const std::array<const std::string*, 5> v{&f.nombre, &f.id, &f.version, &f.coincidencia, &f.origen};
        return *v[j];
    };

    // Columns with at least one value, each as wide as its widest entry.
    std::vector<std::size_t> columnas;
    std::vector<std::size_t> anchos;
    for (std::size_t j = 0; j < 5; ++j) {
        std::size_t w = 0;
        for (const auto& f : t.filas) w = std::max(w, ancho(valor(f, j)));
        if (w == 0) continue;
        columnas.push_back(j);
        anchos.push_back(std::max(w, ancho(titulos[j])));
    }
    auto total = [&] {
        std::size_t s = anchos.size() - 1;
        for (auto w : anchos) s += w;
        return s;
    };
    if (t.consola > 0 && !anchos.empty() && total() >= t.consola) {
        for (std::size_t sobra = total() - t.consola + 1; sobra > 0; --sobra) {
            auto mayor = std::max_element(anchos.begin(), anchos.end());
            --*mayor;
        }
    }

    std::string out;
    for (const auto& l : t.antes) out += l + "\n";
    if (columnas.empty()) return out;
    auto linea = [&](auto&& texto_de) {
        std::string l;
        for (std::size_t k = 0; k < columnas.size(); ++k) {
            if (k > 0) l += ' ';
            l += celda(texto_de(columnas[k]), anchos[k], k + 1 == columnas.size());
        }
        return l + "\n";
    };
    if (t.giro) out += kGiro;
    out += linea([&](std::size_t j) -> const std::string& { return titulos[j]; });
    out += std::string(total(), '-') + "\n";
    for (const auto& f : t.filas) out += linea([&](std::size_t j) -> const std::string& { return valor(f, j); });
    if (t.aviso_recuento) out += "<additional entries truncated due to result limit>\n";
    return out;
}

std::string sin_resultados(Idioma idioma) {
    if (idioma == Idioma::es) return "No se encontró ningún paquete coincidente con los criterios de busqueda.\n";
    return "No package found matching input criteria.\n";
}

}  // namespace prueba::winget
