#pragma once
// A data folder of the test run's own for every test that does not choose
// one: the program makes files there on its own (the key that tags snapshots
// and journals, the secret store's key), and a test run must never leave them
// in the developer's real data folder. Include it from one source file of a
// test program; the folder goes when the program ends.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "soporte/poner_variable.hpp"

namespace prueba {

class DatosAislados {
public:
    DatosAislados() {
        if (prueba::leer_variable("APPDATA")) return;
        duenio_ = ::getpid();
        carpeta_ = std::filesystem::temp_directory_path() / ("david-pruebas-" + std::to_string(duenio_));
        std::error_code ec;
        std::filesystem::remove_all(carpeta_, ec);
        std::filesystem::create_directories(carpeta_, ec);
        std::filesystem::permissions(carpeta_, std::filesystem::perms::owner_all, ec);
        prueba::poner_variable("APPDATA", carpeta_.string());
        // The per-user runtime folder (local sockets such as the Stream Deck
        // channel's) is the run's own too: test programs running side by side
        // never meet on one socket.
        const auto ejecucion = carpeta_ / "ejecucion";
        std::filesystem::create_directories(ejecucion, ec);
        std::filesystem::permissions(ejecucion, std::filesystem::perms::owner_all, ec);
        prueba::poner_variable("XDG_RUNTIME_DIR", ejecucion.string());
    }
    ~DatosAislados() {
        // A death test's child ends through here too: the folder is its
        // parent's, still in use.
        if (carpeta_.empty() || ::getpid() != duenio_) return;
        std::error_code ec;
        std::filesystem::remove_all(carpeta_, ec);
    }
    DatosAislados(const DatosAislados&) = delete;
    DatosAislados& operator=(const DatosAislados&) = delete;

private:
    std::filesystem::path carpeta_;
    pid_t duenio_ = 0;
};

}  // namespace prueba
