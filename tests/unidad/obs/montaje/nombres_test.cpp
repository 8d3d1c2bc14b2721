/*
 * Checks that nombre_libre returns the wanted name when it is free, and otherwise the first free
 * name in a numbered series.
 */
#include <gtest/gtest.h>

#include "obs/montaje/nombres.hpp"

namespace unidad_obs_montaje_nombres_test {

using obs::montaje::nombre_libre;

TEST(NombreLibre, PrimeroLibreDeLaSerie) {
    struct Caso {
        std::vector<std::string> tomados;
        std::string esperado;
    };
    // The series runs "Cam", "Cam (david)", "Cam (david 2)"; with 2 and 4 taken, the gap at 3 is
    // filled.
    const std::vector<Caso> casos = {
        {{}, "Cam"},
        {{"cam", "Cam "}, "Cam"},  // byte for byte
        {{"Cam"}, "Cam (david)"},
        {{"Cam", "Cam (david)"}, "Cam (david 2)"},
        {{"Cam", "Cam (david)", "Cam (david 2)", "Cam (david 4)"}, "Cam (david 3)"},
        {{"Cam", "Cam (david 2)"}, "Cam (david)"},
    };
    for (const auto& c : casos) EXPECT_EQ(nombre_libre("Cam", c.tomados), c.esperado);
}

}  // namespace unidad_obs_montaje_nombres_test
