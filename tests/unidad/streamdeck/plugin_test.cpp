// The plugin the program carries and its installation.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "lib/base/archivos.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "streamdeck/plugin.hpp"

namespace unidad_streamdeck_plugin_test {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Checks the files of the plugin that the program carries, and then what installing them leaves on
// disk. The first two tests look files up in the carried list by path and examine their order, the
// manifest and the images, which a small PNG reader decodes to pixels. The installation tests work
// inside a temporary folder, and where an installation succeeds they compare the result with that
// same list. Looking up a path that is not in the list records a failure and returns empty text,
// so the test carries on from there.
std::string_view archivo(std::string_view ruta) {
    for (const auto& a : streamdeck::archivos_plugin())
        if (a.ruta == ruta) return a.bytes;
    ADD_FAILURE() << "falta " << ruta;
    return {};
}

// Pixels without the filter bytes, top row first. Pixel (x, y) starts at 4 * (y * ancho + x): in
// an image 20 wide, pixel (1, 2) starts at byte 164.
struct Imagen {
    std::uint32_t ancho = 0, alto = 0;
    std::string rgba;  // rows of ancho*4 bytes
};

// Reads four bytes, highest first: 00 00 01 00 gives 256. Each goes through uint8_t because char
// may be signed, and a byte such as 0x89 would otherwise fill the upper bits with ones. The caller
// must make sure that i + 3 is inside the text.
std::uint32_t be32(std::string_view s, std::size_t i) {
    return (std::uint32_t(std::uint8_t(s[i])) << 24) | (std::uint32_t(std::uint8_t(s[i + 1])) << 16) |
           (std::uint32_t(std::uint8_t(s[i + 2])) << 8) | std::uint32_t(std::uint8_t(s[i + 3]));
}

// An 8-bit RGBA PNG whose rows all use filter 0 (as the images are written).
std::optional<Imagen> leer_png(std::string_view png) {
    if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
    Imagen im;
    std::string idat;
    // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte checksum, which is not verified here.
    for (std::size_t i = 8; i + 8 <= png.size();) {
        const std::uint32_t largo = be32(png, i);
        const std::string_view tipo = png.substr(i + 4, 4);
        const std::string_view datos = png.substr(i + 8, largo);
        if (tipo == "IHDR") {
            im.ancho = be32(datos, 0);
            im.alto = be32(datos, 4);
            // Bit depth 8 and colour type 6, the PNG code for RGBA; the 4 bytes per pixel used
            // below depend on both.
            if (datos[8] != 8 || datos[9] != 6) return std::nullopt;
        } else if (tipo == "IDAT") {
            // PNG may split the compressed stream over several IDAT chunks, so they are joined
            // before being inflated.
            idat.append(datos);
        }
        // The 12 bytes are length, type and checksum: an IHDR at 8 with 13 bytes of data puts the
        // next chunk at 33.
        i += 12 + largo;
    }
    // Each row carries one filter byte before its pixels: a 20 by 20 image gives 20 * 81 = 1620
    // bytes.
    const std::uint32_t crudo = im.alto * (1 + im.ancho * 4);
    QByteArray entrada;
    // qUncompress expects the unpacked size in four bytes, highest first, ahead of the zlib data;
    // 1620 goes in as 00 00 06 54.
    entrada.append(char(crudo >> 24)).append(char(crudo >> 16)).append(char(crudo >> 8)).append(char(crudo));
    entrada.append(idat.data(), qsizetype(idat.size()));
    const QByteArray filas = qUncompress(entrada);
    // qUncompress returns an empty array when the data is corrupt, so this one comparison also
    // catches a failed inflation.
    if (filas.size() != qsizetype(crudo)) return std::nullopt;
    for (std::uint32_t y = 0; y < im.alto; ++y) {
        const char* fila = filas.constData() + y * (1 + im.ancho * 4);
        // Filter 0 stores the bytes as they are. Other filters encode differences from
        // neighbouring pixels and are rejected, not decoded.
        if (fila[0] != 0) return std::nullopt;
        im.rgba.append(fila + 1, im.ancho * 4);
    }
    return im;
}

TEST(PluginDeck, VeintiseisArchivosEnOrden) {
    std::vector<std::string> rutas;
    for (const auto& a : streamdeck::archivos_plugin()) rutas.emplace_back(a.ruta);
    // Two files in bin, the manifest, the inspector page and 22 images: 11 names at two scales
    // each.
    ASSERT_EQ(rutas.size(), 26u);
    EXPECT_TRUE(std::is_sorted(rutas.begin(), rutas.end()));
    EXPECT_EQ(rutas.front(), "bin/package.json");
    EXPECT_EQ(rutas[1], "bin/plugin.js");
    EXPECT_EQ(rutas[24], "manifest.json");
    EXPECT_EQ(rutas[25], "ui/inspector.html");
    EXPECT_EQ(json::parse(archivo("bin/package.json")), (json{{"type", "module"}}));
    // The script imports nothing but Node's own modules.
    const std::string js(archivo("bin/plugin.js"));
    std::size_t i = 0;
    // The searched text is 6 characters long, so i + 6 is where the module's name begins. Moving i
    // on by one keeps the next search from finding the same place again.
    while ((i = js.find("from '", i)) != std::string::npos) {
        EXPECT_EQ(js.compare(i + 6, 5, "node:"), 0) << js.substr(i, 40);
        ++i;
    }
}

TEST(PluginDeck, ManifiestoEImagenes) {
    const json m = json::parse(archivo("manifest.json"));
    EXPECT_EQ(m["UUID"], "com.david.control");
    EXPECT_EQ(m["SDKVersion"], 3);
    EXPECT_EQ(m["Nodejs"]["Version"], "24");
    ASSERT_EQ(m["Actions"].size(), 4u);
    // A set, because names may repeat. They carry no extension or scale; the 11 expected are two
    // for the plugin, four action icons and five key faces, the microphone having two.
    std::set<std::string> nombres = {m["Icon"], m["CategoryIcon"]};
    for (const auto& a : m["Actions"]) {
        EXPECT_EQ(a["UUID"].get<std::string>().rfind("com.david.control.", 0), 0u);
        nombres.insert(a["Icon"].get<std::string>());
        for (const auto& e : a["States"]) nombres.insert(e["Image"].get<std::string>());
        // The two-state microphone key changes face only when david's answer says so.
        const bool dos_caras = a["States"].size() == 2;
        // A missing flag counts as false, so actions with a single state may leave it out.
        EXPECT_EQ(a.value("DisableAutomaticStates", false), dos_caras) << a["UUID"];
    }
    EXPECT_EQ(nombres.size(), 11u);

    // Side in pixels at normal scale. Each name here must be in the manifest's set, and both hold
    // 11, so neither can have an image the other lacks.
    const std::map<std::string, std::uint32_t> lados = {
        {"imgs/plugin", 256}, {"imgs/categoria", 28}, {"imgs/escena", 20}, {"imgs/clip", 20}, {"imgs/micro", 20},
        {"imgs/luz", 20}, {"imgs/tecla-escena", 72}, {"imgs/tecla-clip", 72}, {"imgs/tecla-luz", 72},
        {"imgs/tecla-micro", 72}, {"imgs/tecla-micro-off", 72}};
    for (const auto& [nombre, lado] : lados) {
        ASSERT_TRUE(nombres.count(nombre)) << nombre;
        // The @2x file has twice the side: 20 becomes 40.
        for (int escala : {1, 2}) {
            const std::string ruta = nombre + (escala == 2 ? "@2x.png" : ".png");
            auto im = leer_png(archivo(ruta));
            ASSERT_TRUE(im) << ruta;
            EXPECT_EQ(im->ancho, lado * escala) << ruta;
            EXPECT_EQ(im->alto, lado * escala) << ruta;
            const bool lista = nombre == "imgs/categoria" || lado == 20;
            if (!lista) continue;
            // Category and action-list icons: white on a clear ground.
            std::size_t visibles = 0;
            for (std::size_t p = 0; p < im->rgba.size(); p += 4) {
                if (im->rgba[p + 3] == 0) continue;
                ++visibles;
                ASSERT_EQ(std::string_view(im->rgba).substr(p, 3), "\xff\xff\xff") << ruta;
            }
            // Without this, a fully transparent image would pass the loop above, which skips clear
            // pixels.
            EXPECT_GT(visibles, 0u) << ruta;
            EXPECT_EQ(im->rgba[3], 0) << ruta << ": the corner is clear";
        }
    }
}

class InstalarPlugin : public unidad::CarpetaTemporal {};

// Lists regular files only, by path relative to the folder. An empty leftover folder would not
// show up, which is why the reinstallation test also asks whether the old one exists.
std::set<std::string> contenido(const fs::path& carpeta) {
    std::set<std::string> s;
    for (const auto& e : fs::recursive_directory_iterator(carpeta))
        if (e.is_regular_file()) s.insert(fs::relative(e.path(), carpeta).generic_string());
    return s;
}

TEST_F(InstalarPlugin, DosVecesDejaLosVeintiseisYSinTocarLaCarpeta) {
    fijar_entorno("APPDATA", dir.string());
    auto r = streamdeck::instalar_plugin();
    ASSERT_TRUE(r.ok()) << r.error();
    const fs::path carpeta = dir / "Elgato" / "StreamDeck" / "Plugins" / "com.david.control.sdPlugin";
    EXPECT_EQ(r->carpeta, carpeta);
    EXPECT_NE(r->aviso.find("vuelve a abrirla"), std::string::npos);  // the app reads plugins at start
    EXPECT_EQ(contenido(carpeta).size(), 26u);
    EXPECT_EQ(lib::leer_archivo(carpeta / "bin" / "plugin.js").valor(), archivo("bin/plugin.js"));

    // An older version's leftovers, and a plugin that is running meanwhile.
    ASSERT_TRUE(lib::escribir_archivo_atomico(carpeta / "viejo" / "x.js", "x").ok());
    // Replaces the script with other content, so the last comparison passes only if the second
    // installation really writes it again.
    ASSERT_TRUE(lib::escribir_archivo_atomico(carpeta / "bin" / "plugin.js", "antiguo").ok());
    std::ifstream abierto(carpeta / "bin" / "plugin.js");
    struct stat antes {};
    // The path would be the same even for a folder deleted and created anew; the inode number
    // tells whether it is still the same one.
    ASSERT_EQ(::stat(carpeta.c_str(), &antes), 0);
    r = streamdeck::instalar_plugin();
    ASSERT_TRUE(r.ok()) << r.error();
    struct stat despues {};
    ASSERT_EQ(::stat(carpeta.c_str(), &despues), 0);
    EXPECT_EQ(antes.st_ino, despues.st_ino) << "the folder itself stays";
    EXPECT_EQ(contenido(carpeta).size(), 26u);
    EXPECT_FALSE(fs::exists(carpeta / "viejo"));
    EXPECT_EQ(lib::leer_archivo(carpeta / "bin" / "plugin.js").valor(), archivo("bin/plugin.js"));
}

// APPDATA missing and APPDATA empty must both fail, since neither gives a place to install to.
TEST_F(InstalarPlugin, SinAppdataNoSeCopiaEnOtroSitio) {
    fijar_entorno("APPDATA", std::nullopt);
    auto r = streamdeck::instalar_plugin();
    ASSERT_FALSE(r.ok());
    // rfind with position 0 only tests the beginning of the message; what follows the prefix is
    // left free.
    EXPECT_EQ(r.error().rfind("No se pudo copiar el plugin: ", 0), 0u);
    fijar_entorno("APPDATA", "");
    EXPECT_FALSE(streamdeck::instalar_plugin().ok());
}

TEST_F(InstalarPlugin, UnaCarpetaQueNoSePuedeEscribir) {
    // An ordinary file stands where the parent folder should be, so nothing can be created below
    // it. Unlike removed write permission, this also stops a test run as root.
    const fs::path bloqueo = dir / "archivo";
    ASSERT_TRUE(lib::escribir_archivo_atomico(bloqueo, "x").ok());
    auto r = streamdeck::instalar_plugin_en(bloqueo / "plugin");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("No se pudo copiar el plugin: ", 0), 0u);
}

}  // namespace

}  // namespace unidad_streamdeck_plugin_test
