/*
 * Checks where the data files land for each state of the environment, and how the clock's
 * milliseconds become the whole seconds stored in a snapshot. The first test sets the variables
 * itself and the second puts a fake clock in place, so neither result depends on the machine.
 */
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/reloj.hpp"

#include <gtest/gtest.h>

#include "soporte/variable_entorno.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace unidad_obs_respaldo_carpeta_test {

namespace {

using Variable = prueba::VariableEntorno;

}  // namespace

TEST(CarpetasDatos, BaseSegunAppdata) {
    // Set so that a fallback to the temporary folder would show up as a different path.
    Variable tmp("TMPDIR", "/tmp/usuario");
    Variable casa("HOME", "/home/u");
    // Left unset so that the fallback has to be built from HOME, giving /home/u/.local/share.
    Variable xdg("XDG_DATA_HOME", std::nullopt);
    struct Caso {
        const char* nombre;
        std::optional<std::string> appdata;
        std::string respaldos;
        std::string log;
    };
    const Caso casos[] = {
        {"appdata", "/home/u/roaming", "/home/u/roaming/david/respaldos", "/home/u/roaming/david/errores.log"},
        {"barra final", "/home/u/roaming/", "/home/u/roaming/david/respaldos", "/home/u/roaming/david/errores.log"},
        // Without APPDATA: the user's own data folder, never the shared
        // temporary one.
        {"sin appdata", std::nullopt, "/home/u/.local/share/david/respaldos", "/home/u/.local/share/david/errores.log"},
        // Empty is treated as unset: a relative path would follow the
        // process's working folder around.
        {"appdata vacio", "", "/home/u/.local/share/david/respaldos", "/home/u/.local/share/david/errores.log"},
        {"appdata no utf8", std::string("/home/\xff"), "/home/u/.local/share/david/respaldos",
         "/home/u/.local/share/david/errores.log"},
    };
    for (const Caso& c : casos) {
        // Created inside the loop, so each case is resolved under its own APPDATA.
        Variable appdata("APPDATA", c.appdata);
        EXPECT_EQ(plataforma::ruta_datos("respaldos").string(), c.respaldos) << c.nombre;
        EXPECT_EQ(plataforma::ruta_datos("errores.log").string(), c.log) << c.nombre;
    }
}

TEST(CarpetasReloj, SegundosEnterosYCeroAntesDe1970) {
    plataforma::RelojFalso falso;
    plataforma::RelojCambiado cambio(falso);
    // The milliseconds are cut off, not rounded: 999 gives 0. A time before 1970 gives 0 too,
    // since -1 turned into an unsigned number would be an enormous date.
    const std::pair<std::int64_t, std::uint64_t> casos[] = {
        {1'700'000'000'999, 1'700'000'000}, {0, 0}, {999, 0}, {-1, 0}, {-86'400'000, 0}};
    for (auto [ms, segundos] : casos) {
        falso.fijar_unix_ms(ms);
        EXPECT_EQ(obs::respaldo::ahora_unix(), segundos) << ms;
    }
}

}  // namespace unidad_obs_respaldo_carpeta_test
