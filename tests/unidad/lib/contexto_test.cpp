// The application context's pure parts: the embedded-file lookup, the page
// policy and the context record.

#include <gtest/gtest.h>

#include "contexto/actualizaciones.hpp"

#include <brotli/encode.h>

#include "contexto/activos.hpp"
#include "contexto/politica.hpp"
#include "lib/contexto.hpp"

namespace unidad_lib_contexto_test {

namespace {

// A small table built the way the generator builds the real one.
struct TablaPrueba {
    // The strings own the bytes that the entries in `archivos` point to, so a table taken from
    // this object must not outlive it. A copy of the object would also keep pointing into the
    // buffers of the original.
    std::vector<std::string> rutas, comprimidos, planos;
    std::vector<contexto::ArchivoIncrustado> archivos;
    std::vector<std::string_view> hashes = {"'sha256-AAAA'", "'sha256-BBBB'"};

    explicit TablaPrueba(std::vector<std::pair<std::string, std::string>> contenido) {
        // Pairs sort by path first, so the entries end up in byte order of their paths: "/a b.txt"
        // comes before "/assets/app-x1.js", because a space sorts below "s".
        std::sort(contenido.begin(), contenido.end());
        for (auto& [ruta, plano] : contenido) {
            std::string c(BrotliEncoderMaxCompressedSize(plano.size()) + 16, '\0');
            // Brotli reads `largo` as the room available and writes back the bytes produced. The
            // string is then shrunk to that, since the trailing zeros of the buffer are not part
            // of the stream.
            std::size_t largo = c.size();
            BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plano.size(),
                                  reinterpret_cast<const std::uint8_t*>(plano.data()), &largo,
                                  reinterpret_cast<std::uint8_t*>(c.data()));
            c.resize(largo);
            rutas.push_back(ruta);
            comprimidos.push_back(c);
            planos.push_back(plano);
        }
        // This needs a second loop, once the vectors have stopped growing. A short compressed
        // string keeps its bytes inside the string object itself, so a later push_back that
        // reallocates the vector would leave a pointer taken earlier dangling.
        for (std::size_t i = 0; i < rutas.size(); ++i) {
            archivos.push_back({rutas[i],
                                {reinterpret_cast<const unsigned char*>(comprimidos[i].data()), comprimidos[i].size()},
                                planos[i].size()});
        }
    }
    // Cheap to call: the result refers to the members of this object and holds no style hashes or
    // other third part.
    contexto::TablaArchivos tabla() const { return {archivos, hashes, {}}; }
};

// Built once, on first use, and kept until the program ends, so tables taken from it stay valid in
// whichever test asks for them.
const TablaPrueba& fixture() {
    static const TablaPrueba t({
        {"/index.html", "<!doctype html><html><head><title>david</title></head><body><div id=\"root\"></div></body></html>"},
        {"/assets/app-x1.js", "console.log(1)"},
        {"/docs.html", "<html><head></head><body>docs</body></html>"},
        {"/guia/index.html", "<html><head></head><body>guia</body></html>"},
        {"/favicon.svg", "<svg/>"},
        {"/a b.txt", "espacio"},
    });
    return t;
}

// Each pair is a request and the entry that must answer it. Query, fragment, a trailing slash, a
// missing leading slash and percent escapes do not stop a file from being found; a path that still
// names nothing gets the root page.
TEST(Activos, OrdenDeBusqueda) {
    const auto tabla = fixture().tabla();
    const std::pair<const char*, const char*> casos[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/assets/app-x1.js?v=1#frag", "/assets/app-x1.js"},
        {"/assets/app-x1.js/", "/assets/app-x1.js"},
        {"/docs", "/docs.html"},          // path + ".html"
        {"/guia/", "/guia/index.html"},    // path + "/index.html"
        {"/guia", "/guia/index.html"},
        {"/ruta/de/la/app", "/index.html"},  // the single-page app's own routes
        {"/a%20b.txt", "/a b.txt"},
        {"/assets/APP-X1.js", "/index.html"},  // case counts
        {"favicon.svg", "/favicon.svg"},
    };
    for (const auto& [peticion, ruta] : casos) {
        const auto* a = contexto::resolver(tabla, peticion);
        // The lookup gives null when nothing answers, so the test has to stop here before reading
        // through the pointer.
        ASSERT_NE(a, nullptr) << peticion;
        EXPECT_EQ(a->ruta, ruta) << peticion;
    }
    // Without a page, a path that names no file fails.
    const TablaPrueba sin_pagina(std::vector<std::pair<std::string, std::string>>{{"/a.js", "x"}});
    // The table holds only "/a.js", so the fallback to "/index.html" has nothing to give either,
    // and serving "/" is an error, not an empty page.
    EXPECT_EQ(contexto::resolver(sin_pagina.tabla(), "/b.js"), nullptr);
    EXPECT_FALSE(contexto::servir(sin_pagina.tabla(), "/").ok());
}

// The extension is matched whatever its case ("/A.SVG"), unlike the path lookup, where case
// counts. A path with no extension is served as plain bytes.
TEST(Activos, TiposMime) {
    const std::pair<const char*, const char*> casos[] = {
        {"/index.html", "text/html"},       {"/a.js", "text/javascript"},    {"/a.css", "text/css"},
        {"/a.svg", "image/svg+xml"},        {"/A.SVG", "image/svg+xml"},     {"/a.woff2", "font/woff2"},
        {"/favicon.ico", "image/x-icon"},   {"/a.png", "image/png"},          {"/a.json", "application/json"},
        {"/sin-extension", "application/octet-stream"},
    };
    for (const auto& [ruta, mime] : casos) EXPECT_EQ(contexto::tipo_mime(ruta), mime) << ruta;
}

// "/una/ruta" names no file, so it is answered with the root page. That takes the request through
// lookup, decompression and the insertion of the policy in one go.
TEST(Activos, LasPaginasLlevanLaPoliticaYElRestoNo) {
    const auto tabla = fixture().tabla();
    auto pagina = contexto::servir(tabla, "/una/ruta");
    ASSERT_TRUE(pagina.ok());
    EXPECT_EQ(pagina->mime, "text/html");
    // The expected piece runs from the opening head tag to the title, so it fixes the place of the
    // meta tag as well as its text. The policy can be compared as it is because its quotes are
    // single ones, which need no escaping in the attribute.
    const std::string esperado = "<head><meta http-equiv=\"Content-Security-Policy\" content=\"" +
                                 contexto::politica_de_pagina(tabla.hashes_guiones, true) + "\"><title>";
    EXPECT_NE(pagina->cuerpo.find(esperado), std::string::npos) << pagina->cuerpo;

    auto guion = contexto::servir(tabla, "/assets/app-x1.js");
    ASSERT_TRUE(guion.ok());
    // Equality with the whole source shows that a script comes back from compression byte for
    // byte, with nothing inserted.
    EXPECT_EQ(guion->cuerpo, "console.log(1)");
    EXPECT_EQ(guion->mime, "text/javascript");
}

TEST(Activos, UnArchivoDanadoFallaSoloEsaPeticion) {
    static const unsigned char basura[] = {0xde, 0xad, 0xbe, 0xef};
    // Four bytes that are no Brotli stream, declared as 100 bytes once unpacked. Serving must
    // report an error in its result, not return partial content.
    const contexto::ArchivoIncrustado archivos[] = {{"/index.html", {basura, sizeof basura}, 100}};
    EXPECT_FALSE(contexto::servir({archivos, {}, {}}, "/").ok());
}

TEST(Politica, TextoCompleto) {
    // The text is compared whole, so adding, dropping or reordering a directive in the policy
    // means changing it here too.
    EXPECT_EQ(contexto::politica(),
              "default-src 'self' ipc: http://ipc.localhost; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "font-src 'self' data:; img-src 'self' data: https:; connect-src 'self' ipc: http://ipc.localhost "
              "https://api.david.invalid https://project.david.invalid wss://project.david.invalid; media-src 'self' "
              "https://api.david.invalid; object-src 'none'; frame-ancestors 'none'; base-uri 'self'");
    const std::vector<std::string_view> hashes = {"'sha256-AAAA'", "'sha256-BBBB'"};
    const std::string cabecera = contexto::politica_de_pagina(hashes, false);
    // The hashes go after 'self' in the order of the table. Searching from the semicolon before to
    // the directive after shows that nothing else slipped into script-src.
    EXPECT_NE(cabecera.find("; script-src 'self' 'sha256-AAAA' 'sha256-BBBB'; style-src"), std::string::npos);
    EXPECT_NE(cabecera.find("frame-ancestors 'none'"), std::string::npos);
    // A <meta> cannot carry frame-ancestors: the engine ignores it there.
    const std::string meta = contexto::politica_de_pagina(hashes, true);
    EXPECT_EQ(meta.find("frame-ancestors"), std::string::npos);
    // Taking out the directive in the middle must leave its neighbours joined by a single "; ".
    EXPECT_NE(meta.find("object-src 'none'; base-uri 'self'"), std::string::npos);
}

// A policy in a meta tag governs only what comes after it, so it has to precede the first script.
// The place is right after the head tag, else after the html tag, else after the doctype, else at
// the very start. Tag names match in either case, and "<header>" must not pass for "<head>".
// Double quotes and ampersands are escaped, or the attribute would end early.
TEST(Politica, LaMetaVaPrimeroEnLaCabecera) {
    const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"a &quot;b&quot; &amp; c\">";
    const std::pair<const char*, std::string> casos[] = {
        {"<html><head><script src=x></script></head></html>", "<html><head>" + meta + "<script src=x></script></head></html>"},
        {"<HEAD lang=es><title>t</title>", "<HEAD lang=es>" + meta + "<title>t</title>"},
        {"<header></header><head></head>", "<header></header><head>" + meta + "</head>"},
        {"<!doctype html><html lang=en><body>", "<!doctype html><html lang=en>" + meta + "<body>"},
        {"<!DOCTYPE html><script src=x></script>", "<!DOCTYPE html>" + meta + "<script src=x></script>"},
        {"<p>sin nada</p>", meta + "<p>sin nada</p>"},
    };
    for (const auto& [html, esperado] : casos) EXPECT_EQ(contexto::insertar_meta_politica(html, "a \"b\" & c"), esperado) << html;
}

TEST(Contexto, RegistroDeLaAplicacion) {
    const lib::Contexto c = lib::contexto_generado(fixture().tabla());
    EXPECT_EQ(c.nombre, "david");
    EXPECT_EQ(c.version, "0.3.7");
    EXPECT_EQ(c.identificador, "com.david.desktop");
    EXPECT_EQ(c.ventana.etiqueta, "main");
    EXPECT_EQ(c.ventana.titulo, "david");
    EXPECT_EQ(std::pair(c.ventana.ancho, c.ventana.alto), std::pair(1300, 900));
    EXPECT_EQ(std::pair(c.ventana.ancho_minimo, c.ventana.alto_minimo), std::pair(320, 400));
    EXPECT_TRUE(c.ventana.sin_marco);
    EXPECT_EQ(c.politica, contexto::politica());
    // The names in double braces are part of the stored text: the record keeps them unfilled.
    EXPECT_EQ(c.ajustes_plugins["updater"]["endpoints"],
              nlohmann::json({"https://api.david.invalid/api/update/{{target}}/{{arch}}/{{current_version}}"}));
    // The key the update commands check packages against, not an empty stand-in.
    EXPECT_EQ(c.ajustes_plugins["updater"]["pubkey"], std::string(contexto::CLAVE_PUBLICA_ACTUALIZACIONES));
    EXPECT_EQ(c.ajustes_plugins["updater"]["pubkey"].get<std::string>().size(), 152u);
    EXPECT_EQ(c.paquete.version.mayor, 0);
    EXPECT_EQ(c.paquete.version.menor, 3);
    EXPECT_EQ(c.paquete.version.parche, 7);
    EXPECT_EQ(c.archivos.archivos.size(), fixture().archivos.size());

    // The mark, as the page icons draw it: transparent corners, a violet disc
    // with soft edges, the white stem and bowl of the "d", the coral dot.
    auto px = [&](int x, int y) {
        // Pixels lie row by row, 16 to a row and four bytes each, so px(2, 7) starts at byte (7 *
        // 16 + 2) * 4 = 456.
        const auto* p = &c.icono[static_cast<std::size_t>((y * 16 + x) * 4)];
        return std::vector<int>(p, p + 4);
    };
    EXPECT_EQ(px(0, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(px(15, 15), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(px(2, 7), (std::vector<int>{0x5B, 0x3D, 0xF5, 255}));
    // On a soft edge only the alpha changes. The colour is not multiplied by it: a premultiplied
    // red would be 0x5B * 0x9B / 255, about 0x37.
    EXPECT_EQ(px(5, 0), (std::vector<int>{0x5B, 0x3D, 0xF5, 0x9B}));
    EXPECT_EQ(px(9, 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(px(4, 9), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(px(7, 9), (std::vector<int>{0xFF, 0x5A, 0x4E, 255}));
}

// A version is exactly three plain decimal numbers: no missing or extra part, no leading zero, no
// sign and no suffix. Parts may have several digits, as 27 shows.
TEST(Contexto, VersionSemantica) {
    auto v = lib::leer_version("10.0.27");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->mayor, 10);
    EXPECT_EQ(v->parche, 27);
    for (const char* mala : {"", "0.3", "0.3.7.1", "01.3.7", "0.3.x", "-1.0.0", "0.3.7-beta"}) EXPECT_FALSE(lib::leer_version(mala)) << mala;
}

}  // namespace

}  // namespace unidad_lib_contexto_test
