// A restore's mark, on the OBS in memory: written before its first change,
// never read as an interrupted restore while the restore runs in this
// process, and kept until the restore's history line is written, so that a
// kill between the end of the restore and its line still leaves the
// streamer a line and its undo at the next start. The kill is played by a
// child (this binary, its disabled test) that ends itself at the history's
// kill point (lib::punto_de_corte, DAVID_CORTAR_EN).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agente/plan/interrumpidos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/restauracion.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/hijo_cortado.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_plan_restauracion_marca_test {

namespace {

namespace fs = std::filesystem;
namespace historial = obs::acciones::historial;
using prueba::ObsEnMemoria;

constexpr const char* HIJO_CARPETA = "DAVID_RESTAURACION_HIJO_CARPETA";

std::vector<historial::EntradaHistorial> restauraciones(const fs::path& carpeta) {
    std::vector<historial::EntradaHistorial> r;
    for (auto& e : historial::leer(carpeta))
        if (e.accion == "obs.restaurar") r.push_back(e);
    return r;
}

// An OBS whose microphone moved after its snapshot: putting the snapshot
// back is one change at least.
struct ObsMovido {
    ObsEnMemoria obs;
    obs::respaldo::Instantanea antes;
    ObsMovido() {
        prueba::coleccion_basica(obs);
        auto i = prueba::correr(obs::respaldo::capturar(obs, 1700000000));
        EXPECT_TRUE(i.ok());
        if (i.ok()) antes = *i;
        obs.entrada("Micro")->volumen_db = -20;
    }
};

class RestauracionMarca : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
    }

    // The child restores in `dir` and writes the restore's line as the
    // snapshot list does; true when it died at `corte`.
    bool correr_hijo(const std::optional<std::string>& corte, std::string& salida) {
        return prueba::correr_hijo("RestauracionMarcaHijo.DISABLED_Restaura", {{HIJO_CARPETA, dir.string()}}, corte,
                                   salida);
    }
};

}  // namespace

// While the restore sends its changes, its mark is on disk and the look for
// interrupted restores (at start, or when the history is read) passes it
// by; once the result that keeps it is let go, it is gone.
TEST_F(RestauracionMarca, DesdeAntesDelPrimerCambioYNuncaInterrumpidaMientrasCorre) {
    ObsMovido o;
    int cambios = 0;
    o.obs.tras_pedido = [&](const obs::Pedido& p) {
        if (!p.tipo.starts_with("Set") && !p.tipo.starts_with("Create")) return;
        if (cambios++ > 0) return;
        SCOPED_TRACE("at the first change, " + p.tipo);
        EXPECT_EQ(prueba::marcas_de_restauracion(dir).size(), 1u) << "the restore changed OBS before noting that it began";
        EXPECT_TRUE(obs::respaldo::restauraciones_interrumpidas(dir).empty());
        agente::plan::anotar_interrumpidos(dir);
        EXPECT_TRUE(restauraciones(dir).empty()) << "a running restore was taken for an interrupted one";
        EXPECT_EQ(prueba::marcas_de_restauracion(dir).size(), 1u);
    };
    auto r = prueba::correr(obs::respaldo::restaurar(o.antes, o.obs, dir));
    o.obs.tras_pedido = nullptr;
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_GT(cambios, 0);
    EXPECT_NE(o.obs.entrada("Micro")->volumen_db, -20) << "the microphone is back";

    // Over, its line not yet written: the mark stays, and is still no
    // interrupted restore's.
    ASSERT_EQ(prueba::marcas_de_restauracion(dir), std::vector<std::string>{r->respaldoPrevio + std::string(obs::respaldo::SUFIJO_RESTAURANDO)});
    agente::plan::anotar_interrumpidos(dir);
    EXPECT_TRUE(restauraciones(dir).empty());

    // A copy keeps it as long; the last one let go takes it away.
    auto copia = *r;
    r = lib::falla(std::string("soltado"));
    EXPECT_EQ(prueba::marcas_de_restauracion(dir).size(), 1u);
    copia = obs::respaldo::ResultadoRestauracion{};
    EXPECT_TRUE(prueba::marcas_de_restauracion(dir).empty());
    agente::plan::anotar_interrumpidos(dir);
    EXPECT_TRUE(restauraciones(dir).empty());
}

// Killed after the restore and before its line: the next start gives it its
// line, «Restauración interrumpida: …», once, whose undo is the snapshot of
// the present written before it. Not killed: its own line, and no mark.
TEST_F(RestauracionMarca, UnaMuerteEntreElFinYSuLineaDejaLaLinea) {
    std::string salida;
    ASSERT_TRUE(correr_hijo(std::string("linea-por-anotar"), salida)) << "the child never got to its line:\n" << salida;
    const auto quedan = prueba::marcas_de_restauracion(dir);
    ASSERT_EQ(quedan.size(), 1u) << "the restore's mark went before its line was written";
    const std::string previo = quedan[0].substr(0, quedan[0].size() - obs::respaldo::SUFIJO_RESTAURANDO.size());
    EXPECT_TRUE(restauraciones(dir).empty());

    agente::plan::anotar_interrumpidos(dir);
    auto lineas = restauraciones(dir);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_TRUE(lineas[0].titulo.starts_with(agente::plan::RESTAURACION_INTERRUMPIDA)) << lineas[0].titulo;
    EXPECT_EQ(lineas[0].respaldo, previo);
    EXPECT_TRUE(lineas[0].reversible);
    EXPECT_TRUE(prueba::marcas_de_restauracion(dir).empty());
    agente::plan::anotar_interrumpidos(dir);
    EXPECT_EQ(restauraciones(dir).size(), 1u);

    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_FALSE(correr_hijo(std::nullopt, salida)) << salida;
    EXPECT_NE(salida.find("[  PASSED  ] 1 test"), std::string::npos) << salida;
    EXPECT_TRUE(prueba::marcas_de_restauracion(dir).empty());
    lineas = restauraciones(dir);
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_FALSE(lineas[0].titulo.starts_with(agente::plan::RESTAURACION_INTERRUMPIDA)) << lineas[0].titulo;
    agente::plan::anotar_interrumpidos(dir);
    EXPECT_EQ(restauraciones(dir).size(), 1u);
}

// The child of the test above: a restore and its line, as the snapshot list
// writes it.
TEST(RestauracionMarcaHijo, DISABLED_Restaura) {
    const auto carpeta = prueba::leer_variable(HIJO_CARPETA);
    if (!carpeta) GTEST_SKIP() << "only run by UnaMuerteEntreElFinYSuLineaDejaLaLinea";
    const fs::path dir = *carpeta;
    ObsMovido o;
    auto r = prueba::correr(obs::respaldo::restaurar(o.antes, o.obs, dir));
    ASSERT_TRUE(r.ok()) << r.error();
    auto linea = historial::anotar(
        dir, obs::acciones::recibo_restauracion(obs::respaldo::titulo_restauracion(o.antes.cuando), *r, 1700000100),
        std::string("obs-1700000000.json"));
    ASSERT_TRUE(linea.ok()) << linea.error();
}

}  // namespace unidad_agente_plan_restauracion_marca_test
