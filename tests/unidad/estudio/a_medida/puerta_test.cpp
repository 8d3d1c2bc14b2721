// The saved kit through the design writers: written again with new data
// without touching the copy of the previous kit, one extra page, and the
// absence of a kit in the writers' own words.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/deshacer.hpp"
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
    // Colours never matter for the kit: the pages on disk are handed out as
    // they are.
    ASSERT_TRUE(lib::escribir_archivo_atomico(disenos / "kit" / "marco.html", "tal cual"));
    const auto con_colores = d::escribir_con_kit(d::tema_kit(), "", "#ff0000", false);
    ASSERT_TRUE(con_colores) << con_colores.error();
    EXPECT_EQ(leer(disenos / "kit" / "marco.html"), "tal cual");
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
    // Nor are the pages it had before: none is left where OBS reads it, and
    // the set found on disk is not handed out as it is.
    EXPECT_FALSE(fs::exists(disenos / "kit" / "pausa.html"));
    EXPECT_TRUE(fs::exists(ruta));
    ASSERT_TRUE(lib::escribir_archivo_atomico(disenos / "kit" / "pausa.html", antes));
    const auto otra = d::escribir_con_kit(d::tema_kit(), "", "", false);
    ASSERT_FALSE(otra);
    EXPECT_NE(otra.error().find("no lo pongo en OBS"), std::string::npos) << otra.error();
    EXPECT_FALSE(fs::exists(disenos / "kit" / "pausa.html"));
}

// Going back to the previous kit: one whose kit text today's checks refuse
// (saved by an older david) stays set aside and nothing moves; one that
// passes comes back with its pages made again by today's writer, none of the
// pages it brought (an older script, an extra page) left in place.
TEST_F(PuertaKit, ElKitQueVuelvePasaLasComprobacionesDeHoy) {
    const auto disenos = d::carpeta_disenos();
    ASSERT_TRUE(am::escribir_kit(disenos, kit("Primero"), d::Datos{}, am::Origen{}, am::Anterior::Guardar));
    ASSERT_TRUE(am::escribir_kit(disenos, kit("Segundo"), d::Datos{}, am::Origen{}, am::Anterior::Guardar));
    const fs::path anterior = disenos / "kit.anterior";
    const std::string bueno = leer(anterior / "kit.txt");
    const std::string viejo = "<script>/* guion viejo */</script>";
    ASSERT_TRUE(lib::escribir_archivo_atomico(anterior / "pausa.html", viejo));
    ASSERT_TRUE(lib::escribir_archivo_atomico(anterior / "pausa-vuelvo-5min.html", viejo));

    std::string malo = bueno;
    const std::string pausa = "=== pausa.html ===\n";
    malo.replace(malo.find(pausa), pausa.size(), pausa + "<div id=\"david-config\" class=\"cfg\">{\"minutos\":1}</div>");
    ASSERT_TRUE(lib::escribir_archivo_atomico(anterior / "kit.txt", malo));
    const std::string pagina_actual = leer(disenos / "kit" / "pausa.html");
    auto r = am::volver_al_kit_anterior(disenos);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("No vuelvo al kit anterior"), std::string::npos) << r.error();
    EXPECT_NE(leer(disenos / "kit" / "kit.txt").find("Segundo"), std::string::npos);
    EXPECT_EQ(leer(disenos / "kit" / "pausa.html"), pagina_actual);
    EXPECT_EQ(leer(anterior / "kit.txt"), malo);

    ASSERT_TRUE(lib::escribir_archivo_atomico(anterior / "kit.txt", bueno));
    r = am::volver_al_kit_anterior(disenos);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, am::Vuelta::Anterior);
    EXPECT_NE(leer(disenos / "kit" / "kit.txt").find("Primero"), std::string::npos);
    const std::string hoy = leer(disenos / "kit" / "pausa.html");
    EXPECT_EQ(hoy.find("guion viejo"), std::string::npos);
    EXPECT_EQ(hoy, *d::pagina_kit(disenos, d::Pieza::Pausa, d::datos_ultimo_diseno(disenos, "", false)));
    EXPECT_FALSE(fs::exists(disenos / "kit" / "pausa-vuelvo-5min.html"));
    EXPECT_NE(leer(anterior / "kit.txt").find("Segundo"), std::string::npos) << "the undone kit waits";
}

// At start, the kit's pages stay only beside a saved kit that passes today's
// checks: a kit saved by an older david that they refuse, or pages with no
// kit at all, leave nothing where OBS reads them; a good kit keeps its pages.
TEST_F(PuertaKit, AlArrancarSoloQuedanLasPaginasDeUnKitQuePasa) {
    const auto disenos = d::carpeta_disenos();
    ASSERT_TRUE(am::escribir_kit(disenos, kit("Luna"), d::Datos{}, am::Origen{}, am::Anterior::Guardar));
    const auto pausa = disenos / "kit" / "pausa.html";
    ASSERT_TRUE(fs::exists(pausa));
    auto r = am::revisar_kit_al_arrancar(disenos);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_TRUE(fs::exists(pausa));

    const auto ruta = disenos / "kit" / "kit.txt";
    std::string texto = leer(ruta);
    const std::string marca = "=== pausa.html ===\n";
    ASSERT_NE(texto.find(marca), std::string::npos);
    texto.replace(texto.find(marca), marca.size(), marca + "<div id=\"david-config\" class=\"cfg\">{\"minutos\":1}</div>");
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, texto));
    r = am::revisar_kit_al_arrancar(disenos);
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
    EXPECT_FALSE(fs::exists(pausa));
    EXPECT_TRUE(fs::exists(ruta));

    fs::remove(ruta);
    ASSERT_TRUE(lib::escribir_archivo_atomico(pausa, "<p>suelta</p>"));
    r = am::revisar_kit_al_arrancar(disenos);
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
    EXPECT_FALSE(fs::exists(pausa));
    r = am::revisar_kit_al_arrancar(disenos);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
}

}  // namespace

}  // namespace unidad_estudio_a_medida_puerta_test
