// The notebook: notes cleaned, alike notes replaced, thirty kept, a damaged
// file read as empty, the file's exact form, and no note lost when several
// writers add at once.

#include <gtest/gtest.h>

#include <thread>

#include "agente/cuaderno/cuaderno.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_cuaderno_cuaderno_test {

using namespace agente::cuaderno;

namespace {

// These tests drive the notebook through apuntar, leer_cuaderno and olvidar on the fixture's
// folder dir, and check limpiar_nota by itself. The helper textos reads the file back each time it
// is called, so a check on it covers both what was written and how it is read. Times are passed in
// as plain small numbers, so the expected order and file contents do not hang on the clock.
class Cuaderno : public unidad::CarpetaTemporal {
protected:
    std::vector<std::string> textos() {
        std::vector<std::string> out;
        for (const auto& n : leer_cuaderno(dir)) out.push_back(n.texto);
        return out;
    }
};

TEST(CuadernoLimpiar, Tabla) {
    struct Caso {
        std::string nota, limpia;
    };
    // Blanks at the ends are trimmed, but control characters inside are removed and not turned
    // into blanks, so "morado\ty" closes up to "moradoy". The last row cuts 250 characters to 200.
    const Caso casos[] = {
        {"  usa un Shure SM7B\n", "usa un Shure SM7B"},
        {"colores:\nmorado\ty negro", "colores:moradoy negro"},
        {"a\x7F" "b\xC2\x85" "c", "abc"},  // DEL and U+0085 are control characters too
        {std::string(250, 'x'), std::string(200, 'x')},
    };
    for (const auto& c : casos) EXPECT_EQ(limpiar_nota(c.nota), c.limpia) << c.nota;
    // 200 characters, not bytes.
    std::string enes;
    // Each ñ takes two bytes in UTF-8: 420 bytes go in and 200 whole characters, 400 bytes, come
    // out.
    for (int i = 0; i < 210; ++i) enes += "ñ";
    EXPECT_EQ(limpiar_nota(enes).size(), 400u);
}

TEST_F(Cuaderno, NotasCortasSeRechazanSinTocarElArchivo) {
    // Cleaned, this is "ab", two bytes, and is refused. "éa" below is also two characters but
    // three bytes and passes, so the minimum counts bytes while the maximum counts characters.
    auto r = apuntar(dir, " ab\n", 1);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "la nota está vacía");
    EXPECT_FALSE(std::filesystem::exists(dir / "cuaderno.json"));
    EXPECT_TRUE(apuntar(dir, "éa", 2).ok()) << "3 bytes";
    EXPECT_EQ(textos(), std::vector<std::string>{"éa"});
}

TEST_F(Cuaderno, ParecidasSeReemplazanYSeGuardanTreinta) {
    ASSERT_TRUE(apuntar(dir, "Juega a Valorant", 1).ok());
    ASSERT_TRUE(apuntar(dir, "micro: Shure", 2).ok());
    // It differs from the first note only in case, an accent and a doubled blank, so it counts as
    // the same one. It takes that note's place at the end of the list, with its own time and its
    // blanks as written.
    ASSERT_TRUE(apuntar(dir, "JUEGA  a valoránt", 3).ok());
    EXPECT_EQ(textos(), (std::vector<std::string>{"micro: Shure", "JUEGA  a valoránt"})) << "the new wording";
    EXPECT_EQ(leer_cuaderno(dir).back().cuando, 3u);
    // Pins two-space indents, "cuando" before "texto", unescaped UTF-8 and no line break at the
    // end.
    EXPECT_EQ(leer(dir / "cuaderno.json"),
              "[\n  {\n    \"cuando\": 2,\n    \"texto\": \"micro: Shure\"\n  },\n  {\n    \"cuando\": 3,\n    "
              "\"texto\": \"JUEGA  a valoránt\"\n  }\n]");

    // Two notes are already there, so 32 are added in all and the two oldest go. "nota 1" and
    // "nota 10" must not count as alike, or fewer than thirty would remain.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(apuntar(dir, "nota " + std::to_string(i), 10 + i).ok());
    const auto t = textos();
    ASSERT_EQ(t.size(), 30u);
    EXPECT_EQ(t.front(), "nota 0");
    EXPECT_EQ(t.back(), "nota 29");
}

TEST_F(Cuaderno, ArchivoDanadoSeLeeVacioYElSiguienteLoReemplaza) {
    for (const char* contenido : {
             R"([{"texto":"sin cuando"}])",
             R"([{"cuando":-1,"texto":"x"}])",
             R"([{"cuando":1,"texto":"x"}] basura)",
             R"({"cuando":1,"texto":"x"})",
             "[",
         }) {
        escribir(dir / "cuaderno.json", contenido);
        EXPECT_TRUE(leer_cuaderno(dir).empty()) << contenido;
    }
    // A note may also be a list of time and text, and an object may hold unknown members in any
    // order.
    escribir(dir / "cuaderno.json", R"([[5,"en lista"],{"otro":true,"texto":"objeto","cuando":6}])");
    EXPECT_EQ(leer_cuaderno(dir), (std::vector<Nota>{{5, "en lista"}, {6, "objeto"}}));

    // A damaged file must not block later notes: the add starts from an empty list and writes over
    // it.
    escribir(dir / "cuaderno.json", R"([{"texto":"sin cuando"}])");
    ASSERT_TRUE(apuntar(dir, "nueva", 9).ok());
    EXPECT_EQ(leer_cuaderno(dir), (std::vector<Nota>{{9, "nueva"}}));
}

TEST_F(Cuaderno, EscritoresALaVezNoPierdenNotas) {
    std::vector<std::thread> hilos;
    // Six writers with four distinct notes each make 24, under the cap of thirty, so neither the
    // cap nor the replacing of alike notes can explain a missing one.
    for (int h = 0; h < 6; ++h)
        hilos.emplace_back([this, h] {
            for (int i = 0; i < 4; ++i) EXPECT_TRUE(apuntar(dir, "hilo " + std::to_string(h) + " nota " + std::to_string(i), 1).ok());
        });
    for (auto& h : hilos) h.join();
    EXPECT_EQ(textos().size(), 24u);
}

TEST_F(Cuaderno, OlvidarBorraElArchivo) {
    olvidar(dir);  // nothing there: nothing happens
    ASSERT_TRUE(apuntar(dir, "una nota", 1).ok());
    olvidar(dir);
    EXPECT_FALSE(std::filesystem::exists(dir / "cuaderno.json"));
    EXPECT_TRUE(leer_cuaderno(dir).empty());
}

}  // namespace

}  // namespace unidad_agente_cuaderno_cuaderno_test
