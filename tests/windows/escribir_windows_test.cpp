// Whole-file writes under the real Windows calls (Wine in CI): a name taken
// by the exclusive create is never replaced, also by writers that race for
// it, and no write leaves a temporary file behind.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/base/archivos.hpp"

namespace {

namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::size_t temporales(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += lib::es_temporal(e.path().filename().string());
    return n;
}

class EscribirWindows : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("david-win-escribir-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(EscribirWindows, ElNombreTomadoNoSeReemplaza) {
    const fs::path f = dir / "obs-1.json";
    auto primero = lib::crear_archivo_exclusivo(f, "primero");
    ASSERT_TRUE(primero.ok()) << primero.error();
    EXPECT_TRUE(*primero);
    auto segundo = lib::crear_archivo_exclusivo(f, "segundo");
    ASSERT_TRUE(segundo.ok()) << segundo.error();
    EXPECT_FALSE(*segundo);
    EXPECT_EQ(leer(f), "primero");
    // A whole write replaces it, as its contract says.
    ASSERT_TRUE(lib::escribir_archivo_atomico(f, "tercero").ok());
    EXPECT_EQ(leer(f), "tercero");
    EXPECT_EQ(temporales(dir), 0u);
}

// Writers that race for one name: one gets it, whole; the others are told
// it was taken. Writers of new files under one name each get their own.
TEST_F(EscribirWindows, EscritoresALaVezNoSePisan) {
    constexpr int kHilos = 8;
    constexpr int kVueltas = 20;
    auto contenido = [](int h, int v) { return std::string(4096 + 512 * h, static_cast<char>('a' + h)) + std::to_string(v); };
    for (int v = 0; v < kVueltas; ++v) {
        const fs::path f = dir / ("obs-" + std::to_string(v) + ".json");
        std::atomic<int> ganadores{0}, fallos{0};
        std::vector<std::thread> hilos;
        for (int h = 0; h < kHilos; ++h)
            hilos.emplace_back([&, h] {
                auto r = lib::crear_archivo_exclusivo(f, contenido(h, v));
                if (!r.ok()) ++fallos;
                else if (*r) ++ganadores;
            });
        for (auto& t : hilos) t.join();
        EXPECT_EQ(fallos.load(), 0) << v;
        EXPECT_EQ(ganadores.load(), 1) << v;
        const std::string quedo = leer(f);
        bool de_alguno = false;
        for (int h = 0; h < kHilos; ++h) de_alguno = de_alguno || quedo == contenido(h, v);
        EXPECT_TRUE(de_alguno) << v;
    }

    std::vector<std::thread> hilos;
    std::vector<fs::path> nombres(kHilos);
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&, h] {
            auto r = lib::escribir_archivo_nuevo(dir, "plan-1", ".json", contenido(h, 0));
            if (r.ok()) nombres[static_cast<std::size_t>(h)] = *r;
        });
    for (auto& t : hilos) t.join();
    std::set<fs::path> distintos(nombres.begin(), nombres.end());
    EXPECT_EQ(distintos.size(), static_cast<std::size_t>(kHilos));
    for (int h = 0; h < kHilos; ++h) EXPECT_EQ(leer(nombres[static_cast<std::size_t>(h)]), contenido(h, 0)) << h;
    EXPECT_EQ(temporales(dir), 0u);
}

}  // namespace
