#pragma once
// The front end's built files, embedded in the program at build time: each one
// Brotli-compressed in a read-only table sorted by path, plus the SHA-256 of
// every script for the page policy. Nothing of the front end is read from disk.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace contexto {

struct ArchivoIncrustado {
    std::string_view ruta;                    // "/index.html": forward slashes, one leading slash
    std::span<const unsigned char> comprimido;  // Brotli stream of the whole file
    std::size_t largo_plano = 0;              // size once decompressed
};

// Hashes of the inline scripts of one page (none in our pages, kept so a page
// that ever needs one has its place).
struct HashesPagina {
    std::string_view ruta;
    std::span<const std::string_view> hashes;
};

struct TablaArchivos {
    std::span<const ArchivoIncrustado> archivos;   // sorted by `ruta`, byte order
    std::span<const std::string_view> hashes_guiones;  // "'sha256-…'" of every .js, by path ignoring case
    std::span<const HashesPagina> por_pagina;
};

// The table the build generated from the front end (only in the desktop program).
TablaArchivos tabla_incrustada();

// Exact lookup by table path.
const ArchivoIncrustado* buscar_exacto(const TablaArchivos& tabla, std::string_view ruta);

// The path of a request as the table knows it: cut at the first "?" or "#",
// trailing "/" dropped, percent-escapes decoded, one leading "/".
std::string normalizar_ruta(std::string_view ruta_peticion);

// The file that answers a request: the path, then path + ".html", then
// path + "/index.html", then "/index.html", so that the single-page app handles
// its own routes. Null only when even the page is missing.
const ArchivoIncrustado* resolver(const TablaArchivos& tabla, std::string_view ruta_peticion);

lib::Resultado<std::string> descomprimir(const ArchivoIncrustado& archivo);

// Content type by extension ("image/svg+xml" for .svg, …).
std::string tipo_mime(std::string_view ruta);

// The policy hashes for one page: the script hashes, then the page's own.
std::vector<std::string_view> hashes_de_pagina(const TablaArchivos& tabla, std::string_view ruta);

struct ArchivoServido {
    std::string ruta;   // the table path that answered
    std::string mime;
    std::string cuerpo;
};

// Everything the scheme handler sends for one request. HTML pages carry the page
// policy (with the script hashes) as their first <meta http-equiv>, because the
// web view cannot set response headers from a custom scheme.
lib::Resultado<ArchivoServido> servir(const TablaArchivos& tabla, std::string_view ruta_peticion);

}  // namespace contexto
