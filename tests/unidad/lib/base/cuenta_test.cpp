#include "lib/base/cuenta.hpp"

#include <gtest/gtest.h>

// «1 pasos propuestos» was seen on a receipt: one takes the singular, every
// other count (none included) the plural.
namespace unidad_lib_base_cuenta_test {

TEST(Cuenta, ElNombreConcuerdaConElNumero) {
    struct Caso {
        std::uint64_t n;
        const char* texto;
    };
    const Caso casos[] = {
        {0, "0 pasos propuestos"},
        {1, "1 paso propuesto"},
        {2, "2 pasos propuestos"},
        {11, "11 pasos propuestos"},
        {21, "21 pasos propuestos"},
    };
    for (const auto& c : casos) EXPECT_EQ(lib::cuenta(c.n, "paso propuesto", "pasos propuestos"), c.texto) << c.n;
    EXPECT_EQ(lib::cuenta(1, "falló", "fallaron"), "1 falló");
    EXPECT_EQ(lib::cuenta(3, "falló", "fallaron"), "3 fallaron");
}

}  // namespace unidad_lib_base_cuenta_test
