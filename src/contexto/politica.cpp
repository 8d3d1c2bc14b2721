/*
 * Builds the content-security policy as text and writes it into HTML pages. directivas is the
 * single source: politica joins it unchanged, while politica_de_pagina edits a fresh copy before
 * joining. insertar_meta_politica turns a finished policy into a meta element, using
 * escapar_atributo for its value and tras_etiqueta to find the place.
 */
#include "contexto/politica.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace contexto {
namespace {

struct Directiva {
    std::string nombre;
    std::vector<std::string> fuentes;
};

std::vector<Directiva> directivas() {
    const std::string proyecto_https = "https://" + std::string(HOST_PROYECTO);
    const std::string proyecto_wss = "wss://" + std::string(HOST_PROYECTO);
    const std::string api(ORIGEN_API);
    return {
        {"default-src", {"'self'", "ipc:", "http://ipc.localhost"}},
        {"script-src", {"'self'"}},
        {"style-src", {"'self'", "'unsafe-inline'"}},
        {"font-src", {"'self'", "data:"}},
        {"img-src", {"'self'", "data:", "https:"}},
        {"connect-src", {"'self'", "ipc:", "http://ipc.localhost", api, proyecto_https, proyecto_wss}},
        {"media-src", {"'self'", api}},
        {"object-src", {"'none'"}},
        {"frame-ancestors", {"'none'"}},
        {"base-uri", {"'self'"}},
    };
}

std::string unir(const std::vector<Directiva>& ds) {
    std::string out;
    for (const auto& d : ds) {
        if (!out.empty()) out += "; ";
        out += d.nombre;
        for (const auto& f : d.fuentes) out += " " + f;
    }
    return out;
}

// The result goes between double quotes, so a double quote in the text would end the attribute
// early. Single quotes, which surround keywords such as 'self', need no escape there.
std::string escapar_atributo(std::string_view texto) {
    std::string out;
    for (char c : texto) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// Position just after the opening tag `<nombre ...>` (case-insensitive), or npos.
std::size_t tras_etiqueta(std::string_view html, std::string_view nombre) {
    // Lower-casing goes byte by byte and keeps the length, so a position found in the copy is
    // valid in the original. For a head tag without attributes at position 6, fin_nombre and
    // cierre are both 11 and the result is 12.
    std::string bajo(html);
    std::transform(bajo.begin(), bajo.end(), bajo.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string abre = "<" + std::string(nombre);
    for (std::size_t p = bajo.find(abre); p != std::string::npos; p = bajo.find(abre, p + 1)) {
        const std::size_t fin_nombre = p + abre.size();
        // "<header" is not "<head".
        if (fin_nombre < bajo.size() && (std::isalnum(static_cast<unsigned char>(bajo[fin_nombre])) || bajo[fin_nombre] == '-')) continue;
        const std::size_t cierre = bajo.find('>', fin_nombre);
        return cierre == std::string::npos ? std::string::npos : cierre + 1;
    }
    return std::string::npos;
}

}  // namespace

std::string politica() { return unir(directivas()); }

std::string politica_de_pagina(std::span<const std::string_view> hashes, bool para_meta) {
    auto ds = directivas();
    for (auto& d : ds) {
        if (d.nombre != "script-src") continue;
        // Hashes go after the sources already there, in the caller's order, so one hash gives
        // "script-src 'self'" followed by that hash.
        for (auto h : hashes) d.fuentes.emplace_back(h);
        // A directive that gains sources keeps 'self'.
        if (std::find(d.fuentes.begin(), d.fuentes.end(), "'self'") == d.fuentes.end()) d.fuentes.insert(d.fuentes.begin(), "'self'");
    }
    if (para_meta) {
        std::erase_if(ds, [](const Directiva& d) { return d.nombre == "frame-ancestors"; });
    }
    return unir(ds);
}

std::string insertar_meta_politica(std::string_view html, std::string_view politica_texto) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + escapar_atributo(politica_texto) + "\">";
    std::size_t pos = tras_etiqueta(html, "head");
    if (pos == std::string::npos) {
        // No head element: the parser opens one for a leading <meta> anyway.
        pos = tras_etiqueta(html, "html");
        // A meta placed before the doctype would put the page in quirks mode, so a page with
        // neither a head nor an html tag gets it just after the doctype. Position 0 is left for
        // text without any of the three.
        if (pos == std::string::npos) pos = tras_etiqueta(html, "!doctype");
        if (pos == std::string::npos) pos = 0;
    }
    std::string out;
    out.reserve(html.size() + meta.size());
    out.append(html.substr(0, pos));
    out += meta;
    out.append(html.substr(pos));
    return out;
}

}  // namespace contexto
