#include "winget/tabla.hpp"

#include <QChar>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "lib/base/utf8.hpp"

namespace winget {

namespace {

struct Rango {
    char32_t desde;
    char32_t hasta;
};

// East_Asian_Width W and F (Unicode 14), assigned characters plus the
// ideograph planes whose unassigned code points are wide by default.
constexpr Rango kAnchos[] = {
    {0x1100, 0x115F}, {0x231A, 0x231B}, {0x2329, 0x232A}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x2E99},
    {0x2E9B, 0x2EF3}, {0x2F00, 0x2FD5}, {0x2FF0, 0x2FFB}, {0x3000, 0x303E}, {0x3041, 0x3096}, {0x3099, 0x30FF},
    {0x3105, 0x312F}, {0x3131, 0x318E}, {0x3190, 0x31E3}, {0x31F0, 0x321E}, {0x3220, 0x3247}, {0x3250, 0x4DBF},
    {0x4E00, 0xA48C}, {0xA490, 0xA4C6}, {0xA960, 0xA97C}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
    {0xFE30, 0xFE52}, {0xFE54, 0xFE66}, {0xFE68, 0xFE6B}, {0xFF01, 0xFF60}, {0xFFE0, 0xFFE6}, {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x187F7}, {0x18800, 0x18CD5}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3},
    {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE}, {0x1B000, 0x1B122}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167},
    {0x1B170, 0x1B2FB}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A},
    {0x1F200, 0x1F202}, {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440},
    {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A},
    {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DD, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FA74}, {0x1FA78, 0x1FA7C}, {0x1FA80, 0x1FA86}, {0x1FA90, 0x1FAAC}, {0x1FAB0, 0x1FABA},
    {0x1FAC0, 0x1FAC5}, {0x1FAD0, 0x1FAD9}, {0x1FAE0, 0x1FAE7}, {0x1FAF0, 0x1FAF6}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

constexpr std::size_t kMaximoFilas = 8;
constexpr char32_t kElipsis = U'\u2026';

bool es_pictograma(char32_t c) { return (c >= 0x2600 && c <= 0x27BF) || (c >= 0x1F000 && c <= 0x1FAFF); }
bool es_bandera(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool es_hangul(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF);
}
// A Hangul vowel or final consonant, which joins the syllable before it.
bool es_hangul_interior(char32_t c) {
    return (c >= 0x1160 && c <= 0x11FF) || (c >= 0xD7B0 && c <= 0xD7C6) || (c >= 0xD7CB && c <= 0xD7FB);
}

// Whether `c` goes on the character cluster that `previo` belongs to (the
// grapheme rules that matter in package names): combining marks, joiners and
// variation selectors, skin tones and emoji tags, the emoji after a zero-width
// joiner, the second half of a flag, Hangul vowels and finals.
bool sigue_al_anterior(char32_t previo, char32_t c, bool bandera_abierta) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing: return true;
        default: break;
    }
    if (c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    if (previo == 0x200D && es_pictograma(c)) return true;
    if (es_bandera(c) && bandera_abierta) return true;
    return es_hangul_interior(c) && es_hangul(previo);
}

// Console columns of each character of `t`: a character cluster takes the
// width of its first character (winget measures clusters that way) and the
// rest of the cluster takes none.
std::vector<int> anchos(std::u32string_view t) {
    std::vector<int> out(t.size());
    bool bandera_abierta = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool sigue = i > 0 && sigue_al_anterior(t[i - 1], t[i], bandera_abierta);
        out[i] = sigue ? 0 : ancho_caracter(t[i]);
        if (es_bandera(t[i]))
            bandera_abierta = !sigue;
        else if (!sigue)
            bandera_abierta = false;
    }
    return out;
}

std::u32string_view recortar(std::u32string_view t) {
    while (!t.empty() && lib::utf8::es_espacio(t.front())) t.remove_prefix(1);
    while (!t.empty() && lib::utf8::es_espacio(t.back())) t.remove_suffix(1);
    return t;
}

// The lines of the output as the console would show them: a CR before the LF
// is dropped, and text up to the last CR of a line was overwritten (the
// spinner of older winget), as was a line that holds a spinner frame alone.
std::vector<std::u32string> lineas(std::string_view salida) {
    std::vector<std::u32string> out;
    std::size_t inicio = 0;
    while (inicio <= salida.size()) {
        const auto fin = std::min(salida.find('\n', inicio), salida.size());
        auto linea = salida.substr(inicio, fin - inicio);
        inicio = fin + 1;
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        if (const auto cr = linea.rfind('\r'); cr != std::string_view::npos) linea.remove_prefix(cr + 1);
        auto texto = lib::utf8::decodificar(linea);
        const auto t = recortar(texto);
        if (t.size() == 1 && std::u32string_view(U"-\\|/").find(t[0]) != std::u32string_view::npos) texto.clear();
        out.push_back(std::move(texto));
    }
    return out;
}

bool vacia(std::u32string_view l) { return recortar(l).empty(); }

bool es_separador(std::u32string_view l) {
    const auto t = recortar(l);
    return t.size() > 2 && std::all_of(t.begin(), t.end(), [](char32_t c) { return c == U'-'; });
}

enum class Rol { nombre, id, version, coincidencia, origen, otro };

// Header words of the languages winget speaks that matter here.
struct Palabra {
    std::u32string_view texto;
    Rol rol;
};
constexpr Palabra kPalabras[] = {
    {U"Name", Rol::nombre},          {U"Nombre", Rol::nombre},
    {U"\u540D\u524D", Rol::nombre},  // 名前
    {U"Id", Rol::id},                {U"ID", Rol::id},
    {U"Version", Rol::version},      {U"Versi\u00F3n", Rol::version},
    {U"\u30D0\u30FC\u30B8\u30E7\u30F3", Rol::version},  // バージョン
    {U"Match", Rol::coincidencia},   {U"Coincidencia", Rol::coincidencia},
    {U"\u00DCbereinstimmung", Rol::coincidencia},
    {U"\u4E00\u81F4", Rol::coincidencia},  // 一致
    {U"Source", Rol::origen},        {U"Origen", Rol::origen},
    {U"Quelle", Rol::origen},
    {U"\u30BD\u30FC\u30B9", Rol::origen},  // ソース
};

// A header word, also one that a narrow console cut short with "…".
Rol rol_de(std::u32string_view palabra) {
    const bool cortada = !palabra.empty() && palabra.back() == kElipsis;
    if (cortada) palabra.remove_suffix(1);
    if (palabra.empty()) return Rol::otro;
    for (const auto& p : kPalabras)
        if (cortada ? p.texto.substr(0, palabra.size()) == palabra : p.texto == palabra) return p.rol;
    return Rol::otro;
}

struct Trozo {
    std::u32string texto;
    std::size_t columna;  // display column where it starts
};

// The words of a line and where each starts on the console.
std::vector<Trozo> trozos(std::u32string_view l) {
    std::vector<Trozo> out;
    const auto w = anchos(l);
    std::size_t columna = 0;
    bool en_palabra = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const char32_t c = l[i];
        if (lib::utf8::es_espacio(c)) {
            en_palabra = false;
        } else {
            if (!en_palabra) out.push_back({{}, columna});
            out.back().texto += c;
            en_palabra = true;
        }
        columna += static_cast<std::size_t>(w[i]);
    }
    return out;
}

struct Cabecera {
    std::vector<std::size_t> inicios;  // display columns, in the rows' own positions
    std::vector<Rol> roles;
    bool conocida = false;  // roles come from the header words
};

// A header whose words include a name word followed by an id word; anything
// before the name word on that line is leftover progress output.
std::optional<Cabecera> cabecera_conocida(std::u32string_view l) {
    const auto ts = trozos(l);
    for (std::size_t k = 0; k + 1 < ts.size(); ++k) {
        if (rol_de(ts[k].texto) != Rol::nombre || rol_de(ts[k + 1].texto) != Rol::id) continue;
        Cabecera c;
        c.conocida = true;
        const auto desplazamiento = k == 0 ? 0 : ts[k].columna;
        for (std::size_t i = k; i < ts.size(); ++i) {
            c.inicios.push_back(ts[i].columna - desplazamiento);
            c.roles.push_back(rol_de(ts[i].texto));
        }
        return c;
    }
    return std::nullopt;
}

// A header in a language not known here: columns by position.
Cabecera cabecera_por_posicion(std::u32string_view l) {
    Cabecera c;
    constexpr Rol kOrden[] = {Rol::nombre, Rol::id, Rol::version};
    for (const auto& t : trozos(l)) {
        c.inicios.push_back(t.columna);
        c.roles.push_back(c.roles.size() < 3 ? kOrden[c.roles.size()] : Rol::otro);
    }
    return c;
}

// One cell per column: the characters whose display column falls between the
// column's start and the next one's, trimmed.
std::vector<std::u32string> cortar(std::u32string_view l, const std::vector<std::size_t>& inicios) {
    std::vector<std::u32string> celdas(inicios.size());
    const auto w = anchos(l);
    std::size_t columna = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < l.size(); ++i) {
        // The rest of a cluster stays in the cell where the cluster began.
        if (w[i] > 0)
            while (j < inicios.size() && inicios[j] <= columna) ++j;
        if (j > 0) celdas[j - 1] += l[i];
        columna += static_cast<std::size_t>(w[i]);
    }
    for (auto& celda : celdas) celda = std::u32string(recortar(celda));
    return celdas;
}

// "Tag: obs", "Moniker: obs": what the match column holds.
bool forma_de_coincidencia(std::u32string_view celda) {
    const auto dos_puntos = celda.find(U": ");
    if (dos_puntos == std::u32string_view::npos || dos_puntos == 0) return false;
    const auto campo = celda.substr(0, dos_puntos);
    return std::none_of(campo.begin(), campo.end(), lib::utf8::es_espacio);
}

std::string texto(const std::u32string& t) { return lib::utf8::codificar(t); }

}  // namespace

int ancho_caracter(char32_t c) {
    if (c < kAnchos[0].desde) return 1;
    const auto it = std::upper_bound(std::begin(kAnchos), std::end(kAnchos), c,
                                     [](char32_t v, const Rango& r) { return v < r.desde; });
    return it != std::begin(kAnchos) && c <= std::prev(it)->hasta ? 2 : 1;
}

std::size_t ancho(std::u32string_view texto) {
    std::size_t n = 0;
    for (int w : anchos(texto)) n += static_cast<std::size_t>(w);
    return n;
}

std::vector<ProgramaWinget> leer_tabla(std::string_view salida) {
    const auto ls = lineas(salida);

    // The separator under a header whose words are known; failing that, the
    // first run of dashes under whatever line stands above it.
    std::optional<std::size_t> separador;
    std::optional<Cabecera> cabecera;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (!es_separador(ls[i])) continue;
        std::optional<std::size_t> arriba;
        for (std::size_t k = i; k-- > 0;)
            if (!vacia(ls[k])) {
                arriba = k;
                break;
            }
        if (arriba) {
            if (auto c = cabecera_conocida(ls[*arriba])) {
                separador = i;
                cabecera = std::move(c);
                break;
            }
        }
        if (!separador) {
            separador = i;
            if (arriba) cabecera = cabecera_por_posicion(ls[*arriba]);
        }
    }
    if (!separador || !cabecera || cabecera->inicios.size() < 2) return {};

    std::vector<std::vector<std::u32string>> filas;
    for (std::size_t i = *separador + 1; i < ls.size(); ++i) {
        const auto t = recortar(ls[i]);
        // Blank lines, and notices such as "<additional entries truncated…>".
        if (t.empty() || t.front() == U'<') continue;
        filas.push_back(cortar(ls[i], cabecera->inicios));
    }

    auto& roles = cabecera->roles;
    // Without known words the third column is the version unless every cell
    // in it reads like a match ("Tag: obs"): winget leaves out a column that
    // is empty everywhere.
    if (!cabecera->conocida && roles.size() > 2) {
        bool alguna = false;
        bool todas = true;
        for (const auto& f : filas) {
            if (f[2].empty()) continue;
            alguna = true;
            todas = todas && forma_de_coincidencia(f[2]);
        }
        if (alguna && todas) roles[2] = Rol::coincidencia;
    }

    std::vector<ProgramaWinget> out;
    for (const auto& f : filas) {
        ProgramaWinget p;
        for (std::size_t j = 0; j < f.size(); ++j) {
            switch (roles[j]) {
                case Rol::nombre: p.nombre = texto(f[j]); break;
                case Rol::id: p.id = texto(f[j]); break;
                case Rol::version: p.version = texto(f[j]); break;
                case Rol::origen: p.origen = texto(f[j]); break;
                default: break;
            }
        }
        constexpr std::string_view kElipsisUtf8 = "\xE2\x80\xA6";
        if (p.nombre.empty() || !id_valido(p.id)) continue;
        if (p.nombre.find(kElipsisUtf8) != std::string::npos || p.id.find(kElipsisUtf8) != std::string::npos ||
            p.version.find(kElipsisUtf8) != std::string::npos)
            continue;
        out.push_back(std::move(p));
    }
    return out;
}

lib::Resultado<std::vector<ProgramaWinget>> respuesta_busqueda(std::int32_t codigo, std::string_view salida) {
    auto filas = leer_tabla(salida);
    if (!filas.empty()) {
        if (filas.size() > kMaximoFilas) filas.resize(kMaximoFilas);
        return filas;
    }
    if (codigo == 0) return std::vector<ProgramaWinget>{};
    auto t = texto_de_codigo(codigo);
    if (t.exito) return lib::falla("winget no devolvió ningún programa");
    // winget's own words, its first three lines as the console shows them.
    std::string dijo;
    int n = 0;
    for (const auto& l : lineas(salida)) {
        if (vacia(l)) continue;
        if (n++ == 3) break;
        if (!dijo.empty()) dijo += " / ";
        dijo += lib::utf8::primeros(texto(std::u32string(recortar(l))), 300);
    }
    if (dijo.empty()) return lib::falla(std::move(t.texto));
    return lib::falla(t.texto + " winget dijo: " + dijo);
}

}  // namespace winget
