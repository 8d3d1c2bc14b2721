/*
 * Builds one result from a value and one from a failure, then reads each back.
 */
#include "lib/base/resultado.hpp"

#include <gtest/gtest.h>

namespace unidad_lib_base_resultado_test {

TEST(Resultado, LlevaValorOError) {
    lib::Resultado<int> bien = 3;
    lib::Resultado<int> mal = lib::falla("No se pudo");
    // ASSERT ends the test on failure, so the dereference below needs a value.
    ASSERT_TRUE(bien.ok());
    EXPECT_EQ(*bien, 3);
    ASSERT_FALSE(mal.ok());
    EXPECT_EQ(mal.error(), "No se pudo");
}

}  // namespace unidad_lib_base_resultado_test
