#pragma once
// A fresh folder per test, removed afterwards, and environment variables put
// back as they were. The folder's name carries the process id: two runs of
// the suite at once (two clones, two build folders) never share one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "lib/base/archivos.hpp"
#include "soporte/id_proceso.hpp"
#include "soporte/poner_variable.hpp"

namespace unidad {

class CarpetaTemporal : public ::testing::Test {
protected:
    void SetUp() override {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() /
              ("david-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + prueba::id_proceso());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        for (auto& [nombre, valor] : guardadas_) prueba::poner_variable(nombre, valor);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void fijar_entorno(const std::string& nombre, const std::optional<std::string>& valor) {
        if (!guardadas_.count(nombre)) guardadas_[nombre] = prueba::leer_variable(nombre);
        prueba::poner_variable(nombre, valor);
    }
    static std::string leer(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Folders made here are private (0700), as the program makes its own:
    // the data folder is refused otherwise.
    static void escribir(const std::filesystem::path& p, const std::string& contenido) {
        (void)lib::crear_carpetas(p.parent_path());
        std::ofstream(p, std::ios::binary) << contenido;
    }

    std::filesystem::path dir;

private:
    std::map<std::string, std::optional<std::string>> guardadas_;
};

}  // namespace unidad
