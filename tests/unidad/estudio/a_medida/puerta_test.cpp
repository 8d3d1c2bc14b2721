// The saved kit through the design writers: written again with new data
// without touching the copy of the previous kit, one extra page, and the
// absence of a kit in the writers' own words.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/puerta.hpp"
#include "estudio/disenos/escritura.hpp"
#include "estudio/disenos/tema.hpp"
#include "fakes/modelo/kit_guion.hpp"
#include "lib/base/archivos.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_estudio_a_medida_puerta_test {

namespace fs = std::filesystem;
namespace am = estudio::a_medida;
namespace d = estudio::disenos;

namespace {

class PuertaKit : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        am::instalar_puerta();
    }
    static std::string leer(const fs::path& p) { return lib::leer_archivo(p).valor(); }
    // The fake model's kit, which passes every check, under another name.
    static am::Kit kit(const std::string& nombre) {
        using namespace prueba::kit_guion;
        auto k = am::leer_kit_json(kSistema + kAperturas + kCierres + kCapas, nullptr, {}, "");
        EXPECT_TRUE(k);
        k->json.nombre = nombre;
        return *k;
    }
};

TEST_F(PuertaKit, SinKitCadaUnoLoDiceASuManera) {
    const auto disenos = d::carpeta_disenos();
    EXPECT_FALSE(d::hay_kit(disenos));
    EXPECT_EQ(d::escribir_para_tema("kit", d::Datos{}).error(), "Todavía no hay un kit a medida");
    EXPECT_EQ(d::escribir_con_kit(d::tema_kit(), "Luna", "", false).error(),
              "No encuentro tu kit a medida; pídeme que lo diseñe otra vez.");
    EXPECT_FALSE(d::pagina_kit(disenos, d::Pieza::Pausa, d::Datos{}));
}

TEST_F(PuertaKit, VolverAEscribirNoTocaElKitAnterior) {
    const auto disenos = d::carpeta_disenos();
    am::Origen origen;
    origen.ficha = "segunda";
    ASSERT_TRUE(am::escribir_kit(disenos, kit("Primero"), d::Datos{}, am::Origen{}, am::Anterior::Guardar));
    ASSERT_TRUE(am::escribir_kit(disenos, kit("Segundo"), d::Datos{}, origen, am::Anterior::Guardar));
    const std::string anterior = leer(disenos / "kit.anterior" / "kit.txt");
    ASSERT_NE(anterior.find("Primero"), std::string::npos);
    EXPECT_TRUE(d::hay_kit(disenos));

    d::Datos datos;
    datos.titulo = "Título nuevo";
    auto r = d::escribir_para_tema("kit", datos);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->at(1).second, disenos / "kit" / "pausa.html");
    EXPECT_NE(leer(disenos / "kit" / "pausa.html").find("Título nuevo"), std::string::npos);
    EXPECT_EQ(leer(disenos / "kit.anterior" / "kit.txt"), anterior);
    EXPECT_NE(leer(disenos / "kit" / "origen.json").find("segunda"), std::string::npos);
    EXPECT_FALSE(fs::exists(disenos / "ultimo.json"));

    ASSERT_TRUE(d::escribir_con_kit(d::tema_kit(), "", "", true));
    EXPECT_NE(leer(disenos / "kit" / "pausa.html").find("<html lang=\"en\">"), std::string::npos);
    EXPECT_EQ(leer(disenos / "kit.anterior" / "kit.txt"), anterior);

    auto extra = d::escribir_un_diseno(d::tema_kit(), d::Pieza::Pausa, "", false, "Vuelvo", "", 10u, *r);
    ASSERT_TRUE(extra) << extra.error();
    ASSERT_TRUE(*extra);
    EXPECT_EQ(**extra, disenos / "kit" / "pausa-vuelvo-10min.html");
    EXPECT_NE(leer(**extra).find("\"minutos\":10"), std::string::npos);
}

// A kit.txt changed on disk to hold what the checks refuse (settings shadowed
// by kit markup) is not written into pages again, nor shown.
TEST_F(PuertaKit, UnKitGuardadoQueNoPasaLasComprobacionesNoLlegaAObs) {
    const auto disenos = d::carpeta_disenos();
    ASSERT_TRUE(am::escribir_kit(disenos, kit("Luna"), d::Datos{}, am::Origen{}, am::Anterior::Guardar));
    const auto ruta = disenos / "kit" / "kit.txt";
    std::string texto = leer(ruta);
    const std::string pausa = "=== pausa.html ===\n";
    ASSERT_NE(texto.find(pausa), std::string::npos);
    texto.replace(texto.find(pausa), pausa.size(), pausa + "<div id=\"david-config\" class=\"cfg\">{\"minutos\":1}</div>");
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, texto));
    const std::string antes = leer(disenos / "kit" / "pausa.html");

    EXPECT_FALSE(am::cargar_kit_comprobado(disenos).hallazgos.empty());
    EXPECT_FALSE(d::hay_kit(disenos));
    EXPECT_FALSE(d::pagina_kit(disenos, d::Pieza::Pausa, d::Datos{}));
    const auto r = d::escribir_para_tema("kit", d::Datos{});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No se pudieron escribir los diseños: tu kit a medida guardado no pasa las comprobaciones de "
                         "seguridad, así que no lo pongo en OBS; pídeme que lo diseñe otra vez.");
    EXPECT_EQ(leer(disenos / "kit" / "pausa.html"), antes);
}

}  // namespace

}  // namespace unidad_estudio_a_medida_puerta_test
