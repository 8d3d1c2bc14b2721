// Lines appended to one file from several threads at once, under the real
// Windows calls (Wine in CI): every line arrives whole, none is lost and none
// overwrites another.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/base/archivos.hpp"

namespace {

namespace fs = std::filesystem;

TEST(AnexarWindows, LineasDeVariosHilosLleganEnterasYTodas) {
    const fs::path dir = fs::temp_directory_path() / "david-win-anexar";
    fs::remove_all(dir);
    const fs::path archivo = dir / "registro.jsonl";
    constexpr int kHilos = 8;
    constexpr int kLineas = 150;
    // Long lines (past the C runtime's 4 KiB buffer for some) make a torn or
    // overwritten line easy to see.
    auto linea = [](int hilo, int n) {
        return "{\"hilo\":" + std::to_string(hilo) + ",\"n\":" + std::to_string(n) + ",\"relleno\":\"" +
               std::string(static_cast<std::size_t>(100 + (n % 7) * 900), static_cast<char>('a' + hilo)) + "\"}";
    };
    std::vector<std::thread> hilos;
    std::vector<int> fallos(kHilos, 0);
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&, h] {
            for (int n = 0; n < kLineas; ++n)
                if (!lib::anexar_linea(archivo, linea(h, n)).ok()) ++fallos[static_cast<std::size_t>(h)];
        });
    for (auto& t : hilos) t.join();
    for (int h = 0; h < kHilos; ++h) EXPECT_EQ(fallos[static_cast<std::size_t>(h)], 0) << h;

    std::ifstream f(archivo, std::ios::binary);
    const std::string todo{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    f.close();
    std::map<std::string, int> vistas;
    std::istringstream lector(todo);
    int malas = 0;
    for (std::string l; std::getline(lector, l);) {
        bool buena = false;
        for (int h = 0; h < kHilos && !buena; ++h) {
            const std::string prefijo = "{\"hilo\":" + std::to_string(h) + ",\"n\":";
            if (!l.starts_with(prefijo)) continue;
            const int n = std::atoi(l.c_str() + prefijo.size());
            buena = n >= 0 && n < kLineas && l == linea(h, n);
        }
        if (buena) ++vistas[l];
        else ++malas;
    }
    EXPECT_EQ(malas, 0) << "lines torn or mixed";
    EXPECT_EQ(vistas.size(), static_cast<std::size_t>(kHilos * kLineas)) << "lines lost";
    for (const auto& [l, veces] : vistas) EXPECT_EQ(veces, 1) << l.substr(0, 30);
    EXPECT_TRUE(todo.ends_with("\n"));
    fs::remove_all(dir);
}

}  // namespace
