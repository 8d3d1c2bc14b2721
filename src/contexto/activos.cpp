/*
 * Serves files embedded in the program as Brotli data. servir() runs the whole path: the request
 * is normalised, resolved to a table entry, decompressed and given a MIME type, and .html pages
 * also get a policy built from the table's hashes. The functions keep no state of their own; the
 * table is passed in, and its files must be sorted by path because the lookup is a binary search.
 */
#include "contexto/activos.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cctype>

#include "contexto/politica.hpp"

namespace contexto {
namespace {

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool termina_en(std::string_view texto, std::string_view fin) {
    return texto.size() >= fin.size() && texto.substr(texto.size() - fin.size()) == fin;
}

std::string minusculas(std::string_view texto) {
    std::string out(texto);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

const ArchivoIncrustado* buscar_exacto(const TablaArchivos& tabla, std::string_view ruta) {
    auto it = std::lower_bound(tabla.archivos.begin(), tabla.archivos.end(), ruta,
                               [](const ArchivoIncrustado& a, std::string_view r) { return a.ruta < r; });
    if (it == tabla.archivos.end() || it->ruta != ruta) return nullptr;
    return &*it;
}

std::string normalizar_ruta(std::string_view ruta) {
    // Cut before decoding, so an encoded %3F stays part of the path instead of starting a query.
    ruta = ruta.substr(0, ruta.find_first_of("?#"));
    if (!ruta.empty() && ruta.back() == '/') ruta.remove_suffix(1);
    std::string decodificada;
    decodificada.reserve(ruta.size());
    for (std::size_t i = 0; i < ruta.size(); ++i) {
        // A malformed or truncated escape is copied as it stands; "%41" gives 4 * 16 + 1 = 65,
        // 'A'. Decoding happens once, so "%2541" ends as "%41".
        if (ruta[i] == '%' && i + 2 < ruta.size()) {
            const int alto = valor_hex(ruta[i + 1]);
            const int bajo = valor_hex(ruta[i + 2]);
            if (alto >= 0 && bajo >= 0) {
                decodificada += static_cast<char>(alto * 16 + bajo);
                i += 2;
                continue;
            }
        }
        decodificada += ruta[i];
    }
    if (decodificada.empty() || decodificada == "/") return "/index.html";
    if (decodificada.front() != '/') decodificada.insert(decodificada.begin(), '/');
    return decodificada;
}

const ArchivoIncrustado* resolver(const TablaArchivos& tabla, std::string_view ruta_peticion) {
    const std::string ruta = normalizar_ruta(ruta_peticion);
    // The order is the priority: /guia tries /guia, /guia.html, /guia/index.html and last the
    // front page. An unknown path therefore yields /index.html, and nullptr comes back only when
    // the table lacks that too.
    for (const std::string& candidata : {ruta, ruta + ".html", ruta + "/index.html", std::string("/index.html")}) {
        if (const auto* a = buscar_exacto(tabla, candidata)) return a;
    }
    return nullptr;
}

lib::Resultado<std::string> descomprimir(const ArchivoIncrustado& archivo) {
    std::string plano(archivo.largo_plano, '\0');
    // Goes in as the room available and comes out as the bytes written; comparing it afterwards
    // catches data that decodes without error but shorter than the table says.
    std::size_t largo = plano.size();
    const auto r = BrotliDecoderDecompress(archivo.comprimido.size(), archivo.comprimido.data(), &largo,
                                           reinterpret_cast<std::uint8_t*>(plano.data()));
    if (r != BROTLI_DECODER_RESULT_SUCCESS || largo != archivo.largo_plano) {
        return lib::falla("no se pudo descomprimir " + std::string(archivo.ruta));
    }
    return plano;
}

std::string tipo_mime(std::string_view ruta) {
    const std::string r = minusculas(ruta);
    static constexpr std::pair<std::string_view, std::string_view> tipos[] = {
        {".html", "text/html"},       {".htm", "text/html"},          {".js", "text/javascript"},
        {".mjs", "text/javascript"},  {".css", "text/css"},           {".json", "application/json"},
        {".map", "application/json"}, {".svg", "image/svg+xml"},      {".png", "image/png"},
        {".jpg", "image/jpeg"},       {".jpeg", "image/jpeg"},        {".gif", "image/gif"},
        {".webp", "image/webp"},      {".avif", "image/avif"},        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},     {".woff", "font/woff"},         {".ttf", "font/ttf"},
        {".otf", "font/otf"},         {".txt", "text/plain"},         {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},       {".ogg", "audio/ogg"},          {".wav", "audio/wav"},
        {".mp4", "video/mp4"},        {".webm", "video/webm"},        {".webmanifest", "application/manifest+json"},
    };
    // The dot is part of each suffix, so .mjs is not taken for .js nor .woff2 for .woff, whatever
    // the order.
    for (const auto& [ext, mime] : tipos) {
        if (termina_en(r, ext)) return std::string(mime);
    }
    return "application/octet-stream";
}

std::vector<std::string_view> hashes_de_pagina(const TablaArchivos& tabla, std::string_view ruta) {
    // Shared hashes come first, then those of each entry whose path matches exactly, so `ruta`
    // must be the table's path and not the request's. The result holds views: the text behind them
    // must outlive it.
    std::vector<std::string_view> out(tabla.hashes_guiones.begin(), tabla.hashes_guiones.end());
    for (const auto& p : tabla.por_pagina) {
        if (p.ruta == ruta) out.insert(out.end(), p.hashes.begin(), p.hashes.end());
    }
    return out;
}

lib::Resultado<ArchivoServido> servir(const TablaArchivos& tabla, std::string_view ruta_peticion) {
    const ArchivoIncrustado* archivo = resolver(tabla, ruta_peticion);
    if (!archivo) return lib::falla("no hay ningún archivo para " + std::string(ruta_peticion));
    auto plano = descomprimir(*archivo);
    if (!plano) return lib::falla(plano.error());
    ArchivoServido out{std::string(archivo->ruta), tipo_mime(archivo->ruta), std::move(*plano)};
    if (termina_en(out.ruta, ".html")) {
        const auto hashes = hashes_de_pagina(tabla, out.ruta);
        out.cuerpo = insertar_meta_politica(out.cuerpo, politica_de_pagina(hashes, true));
    }
    return out;
}

}  // namespace contexto
