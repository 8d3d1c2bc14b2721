// The undo of a design write whose record names an OBS snapshot puts OBS back
// through a restore: the restore's mark stays until the undo's history line
// is written, so a kill between the two leaves the streamer a line
// («Restauración interrumpida: …») and its undo at the next start. The kill
// is played by a child (this binary, its disabled test) that ends itself at
// the history's kill point (lib::punto_de_corte, DAVID_CORTAR_EN).

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agente/plan/interrumpidos.hpp"
#include "chat/deshacer.hpp"
#include "estudio/disenos/previas.hpp"
#include "estudio/disenos/tema.hpp"
#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/firma.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/falso_con_memoria.hpp"
#include "soporte/hijo_cortado.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_chat_deshacer_disenos_marca_test {

namespace {

namespace fs = std::filesystem;
namespace historial = obs::acciones::historial;

constexpr const char* HIJO_CARPETA = "DAVID_DISENOS_MARCA_HIJO_CARPETA";
constexpr const char* REGISTRO = "disenos-1700000000.json";

std::vector<historial::EntradaHistorial> lineas(const fs::path& carpeta) { return historial::leer(carpeta); }

}  // namespace

class DeshacerDisenosMarca : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
    }

    // The child undoes the record in this test's data folder; true when it
    // died at `corte`.
    bool correr_hijo(const std::optional<std::string>& corte, std::string& salida) {
        return prueba::correr_hijo("DeshacerDisenosMarcaHijo.DISABLED_Deshace", {{HIJO_CARPETA, dir.string()}}, corte,
                                   salida);
    }
};

// Killed after OBS is put back and before the undo's line: the mark is
// there, and the next start turns it into the line whose undo is the
// snapshot of the present the restore wrote first. Not killed: the undo's
// own line, and no mark.
TEST_F(DeshacerDisenosMarca, UnaMuerteEntreLaRestauracionYSuLineaDejaLaLinea) {
    std::string salida;
    ASSERT_TRUE(correr_hijo(std::string("linea-por-anotar"), salida)) << "the child never got to its line:\n" << salida;
    auto carpeta = obs::respaldo::carpeta_respaldos();
    ASSERT_TRUE(carpeta.ok()) << carpeta.error();
    const fs::path respaldos = *carpeta;
    const auto quedan = prueba::marcas_de_restauracion(respaldos);
    ASSERT_EQ(quedan.size(), 1u) << "the restore's mark went before the undo's line was written";
    const std::string previo = quedan[0].substr(0, quedan[0].size() - obs::respaldo::SUFIJO_RESTAURANDO.size());
    EXPECT_TRUE(lineas(respaldos).empty());

    agente::plan::anotar_interrumpidos(respaldos);
    auto l = lineas(respaldos);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_TRUE(l[0].titulo.starts_with(agente::plan::RESTAURACION_INTERRUMPIDA)) << l[0].titulo;
    EXPECT_EQ(l[0].respaldo, previo);
    EXPECT_TRUE(prueba::marcas_de_restauracion(respaldos).empty());

    fs::remove_all(respaldos);
    ASSERT_FALSE(correr_hijo(std::nullopt, salida)) << salida;
    EXPECT_NE(salida.find("[  PASSED  ] 1 test"), std::string::npos) << salida;
    EXPECT_TRUE(prueba::marcas_de_restauracion(respaldos).empty());
    l = lineas(respaldos);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].respaldo, REGISTRO);
    agente::plan::anotar_interrumpidos(respaldos);
    EXPECT_EQ(lineas(respaldos).size(), 1u);
}

// The child of the test above: a record of an older design write that names
// the OBS snapshot taken with it, the microphone moved since, and the
// record's undo as the chat runs it.
TEST(DeshacerDisenosMarcaHijo, DISABLED_Deshace) {
    const auto carpeta_hijo = prueba::leer_variable(HIJO_CARPETA);
    if (!carpeta_hijo) GTEST_SKIP() << "only run by UnaMuerteEntreLaRestauracionYSuLineaDejaLaLinea";
    prueba::asegurar_aplicacion();
    auto carpeta = obs::respaldo::carpeta_respaldos();
    ASSERT_TRUE(carpeta.ok()) << carpeta.error();
    const fs::path respaldos = *carpeta;

    prueba::ObsEnMemoria o;
    prueba::coleccion_basica(o);
    auto antes = prueba::correr(obs::respaldo::capturar(o, 1700000000));
    ASSERT_TRUE(antes.ok());
    auto foto = obs::respaldo::guardar(*antes, respaldos);
    ASSERT_TRUE(foto.ok()) << foto.error();
    estudio::disenos::PaginasPrevias previas;
    previas.tema = std::string(estudio::disenos::kIdKit);
    previas.respaldo = foto->filename().string();
    ASSERT_TRUE(obs::respaldo::escribir_firmado(respaldos / REGISTRO, json::bonito(json::a_ordenado(previas))));
    o.entrada("Micro")->volumen_db = -20;

    prueba::ObsFalso f;
    prueba::servir_desde_memoria(f, o);
    auto estado = std::make_shared<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    {
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }

    auto r = prueba::correr(chat::deshacer(REGISTRO, std::string("Diseños «Kit»"), estado));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_NE(o.entrada("Micro")->volumen_db, -20) << "the microphone is back";
}

}  // namespace unidad_chat_deshacer_disenos_marca_test
