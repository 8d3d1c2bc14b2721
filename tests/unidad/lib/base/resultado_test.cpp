#include "lib/base/resultado.hpp"

#include <gtest/gtest.h>

TEST(Resultado, LlevaValorOError) {
    lib::Resultado<int> bien = 3;
    lib::Resultado<int> mal = lib::falla("No se pudo");
    ASSERT_TRUE(bien.ok());
    EXPECT_EQ(*bien, 3);
    ASSERT_FALSE(mal.ok());
    EXPECT_EQ(mal.error(), "No se pudo");
}
