// The order of a tagged write as a kill sees it. The writer runs in a child
// (this binary, its disabled test) that ends itself at a point of the write
// (lib::punto_de_corte, DAVID_CORTAR_EN) as a kill would end it there: at the
// writer's own points and as each whole-file write is about to take its name.
// Whatever the instant, every file of ours left behind reads as ours (its
// tag, or its pending tag, vouches for its bytes), before the start-up tidy
// and after it. A tag written after its file fails here: the file stands
// alone for a moment, and a kill in that moment leaves it so.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/base/archivos.hpp"
#include "obs/respaldo/firma.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/hijo_cortado.hpp"

namespace unidad_obs_respaldo_firma_orden_test {

namespace {

namespace fs = std::filesystem;

constexpr const char* HIJO_CUENTA = "DAVID_FIRMA_HIJO_CUENTA";
constexpr const char* HIJO_OBRA = "DAVID_FIRMA_HIJO_OBRA";
constexpr const char* VIEJO = "plan-1.json";

void usar_cuenta(const std::string& cuenta) {
    prueba::poner_variable("APPDATA", cuenta);
    prueba::poner_variable("XDG_DATA_HOME", cuenta);
}

class FirmaOrden : public unidad::CarpetaTemporal {
protected:
    // The child, writing into `cuenta`; true when it died at `corte`.
    // Order, not time: the limit only guards against a child that hangs.
    static bool correr_hijo(const fs::path& cuenta, const std::string& obra, const std::string& corte,
                            std::string& salida) {
        return prueba::correr_hijo("FirmaOrdenHijo.DISABLED_Escribe", {{HIJO_CUENTA, cuenta.string()}, {HIJO_OBRA, obra}},
                                   corte, salida);
    }

    // Every file of ours in `carpeta` reads as ours.
    static void todo_lo_nuestro_se_lee(const fs::path& carpeta, const std::string& cuando) {
        for (const auto& e : fs::directory_iterator(carpeta)) {
            const std::string n = e.path().filename().string();
            if (lib::es_temporal(n) || n.ends_with(".firma") || n.ends_with(".firma.nueva")) continue;
            auto leido = obs::respaldo::leer_firmado(e.path(), std::nullopt);
            EXPECT_TRUE(leido.ok()) << cuando << ": " << n << " "
                                    << (leido.ok() ? "" : leido.error().texto);
        }
    }
};

struct Obra {
    const char* nombre;
    std::vector<std::string> puntos;  // the writer's own points
};

}  // namespace

TEST_F(FirmaOrden, NingunaMuerteDejaUnArchivoNuestroSinSuFirma) {
    const std::vector<Obra> obras = {
        {"nuevo", {"firma-sin-archivo"}},
        {"reescrito", {"firma-pendiente", "entre-archivo-y-firma", "tras-firma"}},
    };
    int vez = 0;
    for (const Obra& obra : obras) {
        std::vector<std::string> cortes = obra.puntos;
        // Each whole-file write about to take its name: as many as the
        // writer makes (the child that gets past the last one ends whole).
        for (int k = 1; k <= 6; ++k) cortes.push_back("temporal-escrito:" + std::to_string(k));
        bool acabado = false;
        for (const std::string& corte : cortes) {
            if (acabado && corte.starts_with("temporal-escrito")) break;
            SCOPED_TRACE(std::string(obra.nombre) + " cortado en " + corte);
            const fs::path cuenta = dir / ("cuenta-" + std::to_string(vez++));
            fijar_entorno("APPDATA", cuenta.string());
            fijar_entorno("XDG_DATA_HOME", cuenta.string());
            // The key, and the pair a rewrite replaces, exist before.
            ASSERT_TRUE(obs::respaldo::escribir_nuevo_firmado(cuenta / "archivos", "plan-1", ".json", "viejo").ok());
            std::string salida;
            const bool muerto = correr_hijo(cuenta, obra.nombre, corte, salida);
            if (!muerto && corte.starts_with("temporal-escrito")) {
                acabado = true;
                EXPECT_NE(salida.find("[  PASSED  ] 1 test"), std::string::npos) << salida;
                continue;
            }
            ASSERT_TRUE(muerto) << "the child never got to " << corte << ":\n" << salida;
            todo_lo_nuestro_se_lee(cuenta / "archivos", "tras la muerte");
            // The start-up tidy, over a folder whose every name is ours.
            const auto todo_nuestro = [](std::string_view) { return true; };
            (void)obs::respaldo::ordenar_firmas(cuenta / "archivos", todo_nuestro);
            (void)lib::quitar_temporales(cuenta / "archivos");
            todo_lo_nuestro_se_lee(cuenta / "archivos", "tras el arranque");
            for (const auto& e : fs::directory_iterator(cuenta / "archivos")) {
                const std::string n = e.path().filename().string();
                EXPECT_FALSE(lib::es_temporal(n) || n.ends_with(".firma.nueva")) << n;
                if (n.ends_with(".firma")) {
                    EXPECT_TRUE(fs::exists(cuenta / "archivos" / n.substr(0, n.size() - 6))) << n;
                }
            }
        }
        EXPECT_TRUE(acabado) << obra.nombre << " still had a write to kill after 6";
    }
}

// The child of the test above: one tagged write into the account it is
// given, a new file or the rewrite of the one there.
TEST(FirmaOrdenHijo, DISABLED_Escribe) {
    const auto cuenta = prueba::leer_variable(HIJO_CUENTA);
    const auto obra = prueba::leer_variable(HIJO_OBRA);
    if (!cuenta || !obra) GTEST_SKIP() << "only run by NingunaMuerteDejaUnArchivoNuestroSinSuFirma";
    usar_cuenta(*cuenta);
    const fs::path archivos = fs::path(*cuenta) / "archivos";
    if (*obra == "nuevo") {
        auto r = obs::respaldo::escribir_nuevo_firmado(archivos, "obs-9", ".json", "nuevo");
        ASSERT_TRUE(r.ok()) << r.error();
    } else {
        auto r = obs::respaldo::escribir_firmado(archivos / VIEJO, "nuevo");
        ASSERT_TRUE(r.ok()) << r.error();
    }
}

}  // namespace unidad_obs_respaldo_firma_orden_test
