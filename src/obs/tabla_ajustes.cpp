#include "obs/tabla_ajustes.hpp"

#include "obs/reglas_efectivas.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib/base/utf8.hpp"

namespace obs::reglas_ajustes {

using nlohmann::json;

// Empty pieces are dropped: "a||b" gives a and b, and an empty text gives no pieces. The pieces
// are views into `t`, so its characters must outlive them.
std::vector<std::string_view> partes(std::string_view t, char sep) {
    std::vector<std::string_view> r;
    while (!t.empty()) {
        const auto fin = t.find(sep);
        if (fin != 0) r.push_back(t.substr(0, fin));
        if (fin == std::string_view::npos) break;
        t.remove_prefix(fin + 1);
    }
    return r;
}

// Compares whole words, so a type whose name is merely the beginning of a listed one does not
// match.
bool es_de(const Fila& fila, std::string_view tipo) {
    for (auto t : partes(fila.tipos, ' '))
        if (t == tipo) return true;
    return false;
}

// Keeps the order of first appearance and drops repeats. Types without settings come from a list
// of their own, since no row of filas() need mention them.
std::vector<std::string_view> tipos_de(Clase clase) {
    std::vector<std::string_view> r;
    auto anotar = [&](const Fila& f) {
        if (f.clase != clase) return;
        for (auto t : partes(f.tipos, ' '))
            if (std::find(r.begin(), r.end(), t) == r.end()) r.push_back(t);
    };
    for (const Fila& f : filas()) anotar(f);
    for (const Fila& f : tipos_sin_ajustes()) anotar(f);
    return r;
}

// An empty `tipo` matches rows of any type, so one key can give several rows. fila_de applies the
// same test and stops at the first, which makes table order decide there.
std::vector<const Fila*> filas_de(Clase clase, std::string_view tipo, std::string_view clave) {
    std::vector<const Fila*> r;
    for (const Fila& f : filas())
        if (f.clase == clase && f.clave == clave && (tipo.empty() || es_de(f, tipo))) r.push_back(&f);
    return r;
}

const Fila* fila_de(Clase clase, std::string_view tipo, std::string_view clave) {
    for (const Fila& f : filas())
        if (f.clase == clase && f.clave == clave && (tipo.empty() || es_de(f, tipo))) return &f;
    return nullptr;
}

namespace {

// The cast matters to the JSON type: an integer row yields 5, not 5.0.
json numero_de(double x, bool entero) {
    if (entero) return json(static_cast<std::int64_t>(x));
    return json(x);
}

// An option as OBS writes it: a number, true/false or a text.
json opcion_como_json(std::string_view o) {
    if (o == "true") return true;
    if (o == "false") return false;
    // Only a text that is wholly digits after its first character becomes a number: "-12" gives
    // -12, while "1080p" and "1.5" stay texts.
    if (!o.empty() && (std::isdigit(static_cast<unsigned char>(o.front())) || o.front() == '-')) {
        bool digitos = std::all_of(o.begin() + 1, o.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digitos) return json(std::stoll(std::string(o)));
    }
    return std::string(o);
}

// A text of exactly `largo` bytes that begins with `inicio`: "W " repeated
// fills it, the pair that wraps worst.
std::string relleno(std::string inicio, std::size_t largo) {
    while (inicio.size() < largo) inicio += inicio.size() % 2 ? ' ' : 'W';
    // Cuts a start that is already longer than `largo`. Otherwise it changes nothing: "ab" filled
    // to 5 is "abW W", as the letter falls on even positions and the space on odd ones.
    inicio.resize(largo);
    return inicio;
}

// Writes at most three bytes, enough for code points below 0x10000; the ranges used below end at
// 0x9FA5. For example, 0x391 becomes the bytes CE 91.
void utf8(std::string& t, char32_t c) {
    if (c < 0x80) {
        t += static_cast<char>(c);
    } else if (c < 0x800) {
        t += static_cast<char>(0xC0 | (c >> 6));
        t += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        t += static_cast<char>(0xE0 | (c >> 12));
        t += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        t += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The worst text of exactly `largo` bytes for a text source: as many
// different wide letters as fit (each one more glyph for OBS to draw and
// keep), from several scripts, a space every eight so lines wrap.
std::string letras_distintas(std::size_t largo) {
    static constexpr std::pair<char32_t, char32_t> TRAMOS[] = {
        {U'A', U'Z'}, {U'a', U'z'}, {0xC0, 0xFF}, {0x391, 0x3A9}, {0x3B1, 0x3C9}, {0x410, 0x44F},
        {0x627, 0x64A}, {0x5D0, 0x5EA}, {0x1401, 0x166C}, {0x4E00, 0x9FA5},
    };
    std::string t;
    std::size_t n = 0;
    for (const auto& [a, z] : TRAMOS) {
        for (char32_t c = a; c <= z; ++c) {
            std::string una;
            // The space is joined to the letter before measuring, so both fit or neither does and
            // no letter is cut in half. The bytes left over are filled with one-byte characters by
            // relleno.
            if (++n % 9 == 0) una = " ";
            utf8(una, c);
            if (t.size() + una.size() > largo) return relleno(std::move(t), largo);
            t += una;
        }
    }
    return relleno(std::move(t), largo);
}

// The longest file name under `carpeta` with extension `ext` that makes a
// path of `largo` bytes (at most a file name of 200 bytes, what every file
// system takes).
std::string archivo_largo(std::string_view carpeta, std::string_view ext, std::size_t largo) {
    const std::string base = std::string(carpeta) + "/";
    // The 1 taken off is the dot. For "/tmp", "png" and 20 bytes, the base takes 5, so 20 - 5 - 3
    // - 1 leaves 11 letters. The test before subtracting keeps the unsigned result from wrapping
    // when `largo` is too small; one letter is then used, and the path exceeds `largo`.
    const std::size_t sitio = largo > base.size() + ext.size() + 1 ? largo - base.size() - ext.size() - 1 : 1;
    return base + std::string(std::min<std::size_t>(sitio, 200), 'a') + "." + std::string(ext);
}

}  // namespace

Extremos extremos(const Fila& f, std::string_view carpeta) {
    Extremos e;
    const auto exts = partes(f.extensiones, ' ');
    const std::string_view ext = exts.empty() ? std::string_view("png") : exts.front();
    switch (f.tipo) {
        case Tipo::entero:
        case Tipo::numero: {
            const bool entero = f.tipo == Tipo::entero;
            e.menor = numero_de(f.minimo, entero);
            e.mayor = numero_de(f.maximo, entero);
            // For an integer row from 0 to 100 these are -1 and 101, and the next line adds 0.5,
            // which lies within the range but is not an integer.
            e.fuera = {numero_de(f.minimo - 1, entero), numero_de(f.maximo + 1, entero)};
            if (entero && f.maximo > f.minimo) e.fuera.push_back(f.minimo + 0.5);
            break;
        }
        case Tipo::si_no:
            e.menor = false;
            e.mayor = true;
            e.fuera = {json("sí"), json(1)};
            break;
        case Tipo::opcion: {
            // The row must list at least one option. `menor` and `mayor` are simply the first and
            // last as written, not the smallest and largest.
            const auto o = partes(f.opciones, '|');
            e.menor = opcion_como_json(o.front());
            e.mayor = opcion_como_json(o.back());
            e.fuera = {json("../../../../etc/passwd"), json("otra")};
            break;
        }
        case Tipo::tamano:
        case Tipo::tamano_o_proporcion: {
            auto lado = [](double a) { return std::to_string(static_cast<std::int64_t>(a)); };
            e.menor = lado(f.minimo) + "x" + lado(f.minimo);
            e.mayor = lado(f.maximo) + "x" + lado(f.maximo);
            // With sides from 8 to 4096 the first is "4097x8", with one side just past the limit.
            // The others try huge, negative and zero sides.
            e.fuera = {json(lado(f.maximo + 1) + "x" + lado(f.minimo)), json("2147483647x2147483647"),
                       json("-1x-1"), json(lado(f.minimo) + "x0")};
            break;
        }
        case Tipo::color:
            e.menor = 0;
            // The largest value that fits in 32 bits; the outside values include the next one up
            // and a colour written as text.
            e.mayor = 4294967295u;
            e.fuera = {json(-1), json(4294967296ll), json("#FF0000")};
            break;
        case Tipo::letra: {
            auto letra = [&](std::string cara, double tam, int flags) {
                return json{{"face", std::move(cara)}, {"size", static_cast<std::int64_t>(tam)}, {"style", "Regular"},
                            {"flags", flags}};
            };
            // `minimo` and `maximo` bound the size here, and `largo` the bytes of the face name.
            // Flags run from 0 to 15, all four low bits set, so 16 is the first outside. The last
            // outside value has an object where the size belongs.
            e.menor = letra("Sans", f.minimo, 0);
            e.mayor = letra(relleno("DejaVu Sans ", f.largo), f.maximo, 15);
            e.fuera = {letra("Sans", f.maximo + 1, 0), letra(relleno("DejaVu Sans ", f.largo + 1), f.minimo, 0),
                       letra("Sans", f.minimo, 16), json{{"face", "Sans"}, {"size", json{{"x", 1}}}}};
            break;
        }
        case Tipo::texto:
            e.menor = "";
            e.mayor = letras_distintas(f.largo);
            e.fuera = {json(relleno("W", f.largo + 1)), json(7)};
            break;
        case Tipo::letras: {
            // Every letter of the set, a space every eight so lines wrap,
            // then the set again up to the length: each one a glyph OBS keeps.
            std::string t;
            const std::u32string juego = lib::utf8::decodificar(juego_de_letras());
            std::size_t n = 0;
            // Each pass appends the set until a letter does not fit. `cabe` ends the loop when a
            // pass adds nothing, which also covers an empty set; the other test stops once fewer
            // than 4 bytes remain, the longest UTF-8 sequence. `n` is kept across passes so the
            // spacing does not restart.
            while (true) {
                bool cabe = false;
                for (char32_t c : juego) {
                    std::string una;
                    if (++n % 9 == 0) una = " ";
                    lib::utf8::anexar(una, c);
                    if (t.size() + una.size() > f.largo) break;
                    t += una;
                    cabe = true;
                }
                if (!cabe || t.size() + 4 > f.largo) break;
            }
            e.menor = "";
            e.mayor = relleno(std::move(t), f.largo);
            // The last three are listed for their characters rather than their length: ideographs,
            // a control character and an emoji.
            e.fuera = {json(relleno("W", f.largo + 1)), json(7), json("漢字"), json("a\x01b"), json("🙂")};
            break;
        }
        case Tipo::archivo:
            e.menor = "";
            e.mayor = archivo_largo(carpeta, ext, f.largo);
            // Each differs from an admitted path in its own way: extension, network share, another
            // folder, a step up out of the folder, and length.
            e.fuera = {json(std::string(carpeta) + "/a.exe"), json("\\\\host\\share\\a." + std::string(ext)),
                       json("/etc/passwd"), json(std::string(carpeta) + "/../a." + std::string(ext)),
                       json(archivo_largo(carpeta, ext, 1) + std::string(f.largo, 'a'))};
            break;
        case Tipo::archivos: {
            const json una = {{"value", std::string(carpeta) + "/a." + std::string(ext)}, {"hidden", false},
                              {"selected", false}};
            e.menor = json::array();
            e.mayor = json::array();
            // `largo` counts entries here, not bytes, so one entry more is already outside.
            for (std::size_t i = 0; i < f.largo; ++i) e.mayor.push_back(una);
            json demasiadas = e.mayor;
            demasiadas.push_back(una);
            e.fuera = {demasiadas, json::array({json{{"value", "//host/share/a.png"}}}),
                       json::array({json{{"value", std::string(carpeta) + "/a.png"}, {"otro", 1}}})};
            break;
        }
        case Tipo::direccion:
            e.menor = "";
            e.mayor = relleno("http://127.0.0.1/", f.largo);
            e.fuera = {json("file:///etc/passwd"), json(relleno("http://127.0.0.1/", f.largo + 1))};
            break;
        case Tipo::identificador: {
            // For this kind `opciones` holds the permitted beginnings. With any listed, the
            // smallest value is the first one plus "0" and a text with none of them is added to
            // the outside values; without them the smallest is empty.
            const auto prefijos = partes(f.opciones, '|');
            const std::string inicio = prefijos.empty() ? std::string() : std::string(prefijos.front());
            e.menor = prefijos.empty() ? json("") : json(inicio + "0");
            e.mayor = relleno(inicio.empty() ? "W" : inicio, f.largo);
            e.fuera = {json(relleno(inicio.empty() ? "W" : inicio, f.largo + 1))};
            if (!prefijos.empty()) e.fuera.push_back("/etc/passwd");
            break;
        }
    }
    return e;
}

json todo_al_maximo(Clase clase, std::string_view tipo, std::string_view carpeta) {
    json r = json::object();
    // When several rows of the type share a key, the last in table order wins. A type with no rows
    // gives an empty object.
    for (const Fila& f : filas())
        if (f.clase == clase && es_de(f, tipo)) r[std::string(f.clave)] = extremos(f, carpeta).mayor;
    return r;
}

}  // namespace obs::reglas_ajustes
