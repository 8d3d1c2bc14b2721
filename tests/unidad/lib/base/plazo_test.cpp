#include "lib/base/plazo.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "soporte/sin_colgarse.hpp"

namespace unidad_lib_base_plazo_test {

namespace {

// One call that does not come back in time is left out; the others are
// there, in order, and the caller is not held past the limit.
TEST(Plazo, UnaLlamadaColgadaNoRetieneAlQueEspera) {
    auto suelta = std::make_shared<std::atomic<bool>>(false);
    auto acabadas = std::make_shared<std::atomic<int>>(0);
    std::function<int(const int&)> doble = [suelta, acabadas](const int& x) {
        if (x == 2)
            while (!*suelta) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ++*acabadas;
        return x * 2;
    };
    // Long enough for the quick calls on however busy a machine; the hung
    // one is held past it.
    auto r = prueba::sin_colgarse([&] { return lib::mapear_con_plazo<int, int>({1, 2, 3}, doble, std::chrono::seconds(3)); });
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], 2);
    EXPECT_EQ(r[1], std::nullopt);
    EXPECT_EQ(r[2], 6);
    // The late call ends by itself once it can, writing only into its own copy.
    *suelta = true;
    for (int i = 0; i < 12000 && *acabadas < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(*acabadas, 3);
}

TEST(Plazo, SinEntradasNoEspera) {
    std::function<int(const int&)> f = [](const int& x) { return x; };
    EXPECT_TRUE((lib::mapear_con_plazo<int, int>({}, f, std::chrono::hours(1))).empty());
}

}  // namespace

}  // namespace unidad_lib_base_plazo_test
