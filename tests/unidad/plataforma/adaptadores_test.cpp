// The graphics adapter list: names from the fixed description array, which
// indices are asked and which adapters are kept, and the Linux stand-in.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "plataforma/adaptadores.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_plataforma_adaptadores_test {

namespace {

using plataforma::DescripcionAdaptador;
using plataforma::Indice;

// Compares the returned text byte for byte, so the expected values are spelled as UTF-8: a unit
// that cannot be decoded must come out as EF BF BD, the replacement character.
TEST(AdaptadoresGraficos, NombreHastaElPrimerNulConSustitutos) {
    struct Caso {
        std::u16string unidades;
        std::string esperado;
    };
    const std::u16string llena(128, u'A');
    // The explicit length 21 counts 14 units of name, the NUL and 6 units of junk. Without it the
    // string would be built only up to the NUL and the cut would go untested.
    const std::vector<Caso> casos = {
        {std::u16string(u"Radeon RX 6600\0basura", 21), "Radeon RX 6600"},
        {llena, std::string(128, 'A')},                           // no NUL: all 128 units
        {u"  Intel(R) UHD  ", "  Intel(R) UHD  "},                // not trimmed
        {std::u16string(u"GPU \xD800 x"), "GPU \xEF\xBF\xBD x"},  // lone high surrogate
        {std::u16string(u"\xDC00"), "\xEF\xBF\xBD"},              // lone low surrogate
        {u"tarjeta \U0001F3AE", "tarjeta \xF0\x9F\x8E\xAE"},      // a pair stays one character
        {std::u16string(u"\0x", 2), ""},
    };
    for (const auto& c : casos) EXPECT_EQ(plataforma::nombre_de_descripcion(c.unidades), c.esperado);
}

TEST(AdaptadoresGraficos, OchoIndicesComoMuchoSinSoftwareNiIlegibles) {
    // Index 0 software, 1 unreadable, 2..8 hardware: 8 is never asked for.
    std::vector<unsigned> pedidos;
    auto lista = plataforma::recorrer_adaptadores([&](unsigned i, DescripcionAdaptador& d) {
        pedidos.push_back(i);
        // Returns before anything is written to d, so index 1 must be skipped on the return value
        // alone.
        if (i == 1) return Indice::Ilegible;
        d.software = i == 0;
        // Names each adapter after its index, so index 2 is called "2". Only the first unit is
        // set: the rest of the array has to arrive zeroed for the name to end there.
        d.descripcion[0] = static_cast<char16_t>(u'0' + i);
        d.vendor_id = 0x10DE;
        d.device_id = i;
        // 8 GiB in bytes. The ull suffix matters, because the shift does not fit in 32 bits.
        d.memoria_dedicada = 8ull << 30;
        return Indice::Leido;
    });
    EXPECT_EQ(pedidos, (std::vector<unsigned>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_TRUE(lista);
    // Eight indices asked, less the software one and the unreadable one, leaves 2 to 7.
    ASSERT_EQ(lista->size(), 6u);
    EXPECT_EQ(lista->front().nombre, "2");
    EXPECT_EQ(lista->back().device_id, 7u);

    // The first index that fails ends the list.
    pedidos.clear();
    auto corta = plataforma::recorrer_adaptadores([&](unsigned i, DescripcionAdaptador& d) {
        pedidos.push_back(i);
        d.software = true;
        // Index 2 is recorded before it answers Fin, so it shows up in pedidos. Indices 0 and 1
        // were read but are software, which leaves nothing to keep and turns the result into an
        // error, not an empty list.
        return i < 2 ? Indice::Leido : Indice::Fin;
    });
    EXPECT_EQ(pedidos, (std::vector<unsigned>{0, 1, 2}));
    ASSERT_FALSE(corta);
    EXPECT_EQ(corta.error(), plataforma::FalloAdaptadores::SinHardware);
}

TEST(AdaptadoresGraficos, SustitutoDeLinux) {
    prueba::RaizWindows raiz;
    auto sin = plataforma::adaptadores_graficos();
    ASSERT_FALSE(sin);
    EXPECT_EQ(sin.error(), plataforma::FalloAdaptadores::SinFabrica);

    {
        // The inner block closes the stream, so the JSON is flushed to disk before the next call
        // reads it.
        std::ofstream f(raiz.ruta() / "dxgi.json");
        f << R"({"adaptadores":[{"descripcion":"Microsoft Basic Render Driver","software":true},)"
             R"({"descripcion":"AMD Radeon RX 6600","vendor_id":4098,"device_id":29695,)"
             R"("dedicada":8573157376,"compartida":17112760320}]})";
    }
    // The same call that failed above now succeeds, so the earlier failure must not be remembered.
    auto lista = plataforma::adaptadores_graficos();
    ASSERT_TRUE(lista);
    // The software entry is dropped here as well, which leaves one of the two.
    ASSERT_EQ(lista->size(), 1u);
    EXPECT_EQ((*lista)[0].nombre, "AMD Radeon RX 6600");
    EXPECT_EQ((*lista)[0].vendor_id, 4098u);
    EXPECT_EQ((*lista)[0].memoria_dedicada, 8573157376ull);
}

}  // namespace

}  // namespace unidad_plataforma_adaptadores_test
