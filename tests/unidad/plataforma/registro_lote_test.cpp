// The store-file registry read in one pass (every subkey with its values),
// and its parsed copy never outliving a change of the file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plataforma/registro.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_plataforma_registro_lote_test {

namespace {

using plataforma::Raiz;
using plataforma::ValorRegistro;

// Checks the registry kept in a JSON file, in a temporary folder. The first test fills a small
// tree and requires subclaves_con_valores to give the same names, order and values as calling
// subclaves and then valores for each name. The second changes the file behind an open object,
// through another object, by hand and by deletion, and requires the next read to show the change.
class RegistroLote : public unidad::CarpetaTemporal {};

TEST_F(RegistroLote, LoMismoQueSubclavesYValores) {
    plataforma::RegistroEnArchivo r(dir / "registro.json");
    const std::string u = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    // An ASSERT in here only leaves the lambda, not the test, so a failed write is reported and
    // the test goes on.
    auto poner = [&](const std::string& clave, const std::string& nombre, const ValorRegistro& v) {
        ASSERT_TRUE(r.crear_clave(Raiz::Maquina, clave).ok());
        ASSERT_TRUE(r.escribir(Raiz::Maquina, clave, nombre, v).ok());
    };
    poner(u + "\\Zeta", "DisplayName", ValorRegistro::sz("Zeta"));
    poner(u + "\\Zeta", "EstimatedSize", ValorRegistro::dword(12));
    poner(u + "\\alfa", "", ValorRegistro::sz("por defecto"));
    poner(u + "\\Solo\\Nieta", "X", ValorRegistro::sz("x"));  // a child made only through its own child
    poner(u + "\\Vacia\\Nieta", "X", ValorRegistro::sz("x"));
    // Key names ignore case: this is the Vacia made two lines above, so it must not add a fifth
    // subkey.
    ASSERT_TRUE(r.crear_clave(Raiz::Maquina, u + "\\VACIA").ok());
    poner("SOFTWARE\\Otra\\Cosa", "X", ValorRegistro::sz("x"));
    // The same path under the other root must stay out of the results for Maquina.
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, u + "\\DeOtraRaiz").ok());

    // 100 is more than the four subkeys and 2 is fewer, so both the full list and the cut one are
    // compared.
    for (std::size_t maximo : {std::size_t{100}, std::size_t{2}}) {
        auto lote = r.subclaves_con_valores(Raiz::Maquina, "software\\microsoft\\windows\\currentversion\\UNINSTALL", maximo);
        ASSERT_TRUE(lote.ok());
        auto nombres = r.subclaves(Raiz::Maquina, u, maximo);
        ASSERT_TRUE(nombres.ok());
        ASSERT_EQ(lote->size(), nombres->size());
        for (std::size_t i = 0; i < nombres->size(); ++i) {
            EXPECT_EQ((*lote)[i].first, (*nombres)[i]);
            auto valores = r.valores(Raiz::Maquina, u + "\\" + (*nombres)[i]);
            ASSERT_TRUE(valores.ok());
            EXPECT_EQ((*lote)[i].second, *valores) << (*nombres)[i];
        }
    }
    EXPECT_EQ(r.subclaves_con_valores(Raiz::Maquina, u, 100)->size(), 4u);  // Solo, Vacia, Zeta, alfa
    auto nada = r.subclaves_con_valores(Raiz::Maquina, "SOFTWARE\\Nada", 10);
    // A missing key is an error marked as not found, not an empty list, so callers can tell it
    // from a key without children.
    ASSERT_FALSE(nada.ok());
    EXPECT_TRUE(nada.error().no_encontrado());
}

TEST_F(RegistroLote, UnCambioDelArchivoSeVeAlMomento) {
    const auto ruta = dir / "registro.json";
    // Both objects use the same file, and each must notice what the other writes.
    plataforma::RegistroEnArchivo r(ruta), otro(ruta);
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, "Software\\App").ok());
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, "Software\\App", "v", ValorRegistro::sz("1")).ok());
    EXPECT_EQ(r.leer(Raiz::UsuarioActual, "Software\\App", "v")->texto, "1");
    // Changed through another object, to a text of the same length, at once.
    ASSERT_TRUE(otro.escribir(Raiz::UsuarioActual, "Software\\App", "v", ValorRegistro::sz("2")).ok());
    EXPECT_EQ(r.leer(Raiz::UsuarioActual, "Software\\App", "v")->texto, "2");
    // Rewritten in place by someone else.
    std::string texto;
    {
        std::ifstream f(ruta, std::ios::binary);
        texto.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    // Searching with the quotes finds the stored text and not a digit elsewhere; pos + 1 then
    // steps over the opening quote.
    const auto pos = texto.find("\"2\"");
    ASSERT_NE(pos, std::string::npos);
    texto[pos + 1] = '3';
    {
        // Opening for both reading and writing keeps the contents instead of emptying the file, so
        // the same bytes are overwritten and the size does not change.
        std::ofstream f(ruta, std::ios::binary | std::ios::in | std::ios::out);
        f << texto;
    }
    // The size is the same and the write may fall in the same clock tick as the last one, so the
    // time is moved a second ahead to make the change visible.
    std::filesystem::last_write_time(ruta, std::filesystem::last_write_time(ruta) + std::chrono::seconds(1));
    EXPECT_EQ(r.leer(Raiz::UsuarioActual, "Software\\App", "v")->texto, "3");
    // Gone: an empty store.
    std::filesystem::remove(ruta);
    EXPECT_FALSE(r.leer(Raiz::UsuarioActual, "Software\\App", "v").ok());
}

}  // namespace

}  // namespace unidad_plataforma_registro_lote_test
