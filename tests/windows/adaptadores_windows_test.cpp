// The graphics adapters through DXGI under Wine: whatever the prefix offers,
// the call answers a list of at most eight hardware adapters with valid
// names, or one of its two failures, and never brings the process down.

#include <gtest/gtest.h>

#include "lib/base/utf8.hpp"
#include "plataforma/adaptadores.hpp"

namespace {

TEST(AdaptadoresWindows, ListaOFalloSinCaerse) {
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        const auto lista = plataforma::adaptadores_graficos();
        if (!lista) {
            EXPECT_TRUE(lista.error() == plataforma::FalloAdaptadores::SinFabrica ||
                        lista.error() == plataforma::FalloAdaptadores::SinHardware);
            continue;
        }
        EXPECT_FALSE(lista->empty());
        EXPECT_LE(lista->size(), plataforma::kIndicesAdaptador);
        for (const auto& a : *lista) EXPECT_TRUE(lib::utf8::valido(a.nombre)) << a.nombre;
    }
}

TEST(AdaptadoresWindows, NombreDeLaDescripcion) {
    const wchar_t descripcion[] = L"Radeon\xD800 RX";
    std::u16string u(descripcion, descripcion + 10);
    EXPECT_EQ(plataforma::nombre_de_descripcion(u), "Radeon\xEF\xBF\xBD RX");
}

}  // namespace
