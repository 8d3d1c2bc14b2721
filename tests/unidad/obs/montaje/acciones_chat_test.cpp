// The chat's set-up actions on the in-memory OBS: the type words, the
// scene's own texts and countdown, the theme in the receipt, English names,
// and what this OBS could not put.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "estudio/disenos/tema.hpp"
#include "obs/montaje/acciones_chat.hpp"
#include "obs/montaje/registro.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_montaje_acciones_chat_test {

using namespace obs::montaje;
using prueba::correr;
using prueba::ObsEnMemoria;
namespace fs = std::filesystem;

namespace {

// The text is folded before the lookup: outer spaces, capitals and accents go, so "Cámara" is
// found. After that the whole text must be a known word; "la pausa" is not found although it
// contains one. Several words share an index, as "PAUSA" and "BRB" do with 3.
TEST(IndiceDeTipo, PalabrasDespuesDeNormalizar) {
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> casos = {
        {"  PAUSA ", 3}, {"Cámara", 2}, {"inicio", 0}, {"Gameplay", 1}, {"BRB", 3}, {"gracias", 4},
        {"la pausa", std::nullopt}, {"Pantalla  de Inicio", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [tipo, esperado] : casos)
        EXPECT_EQ(indice_de_tipo(estudio::disenos::plegar_texto(tipo)), esperado) << tipo;
}

// A positive value is rounded and then held between 1 and 180: 0.2 would round to 0 and is raised
// to 1, 2.5 goes up to 3, 500 comes down to 180. Zero, negatives and NaN give no countdown at all,
// not the minimum.
TEST(MinutosDeEscena, RedondeadosEntreUnoYCiento80) {
    EXPECT_EQ(minutos_de_escena(0.2), 1u);
    EXPECT_EQ(minutos_de_escena(0.4), 1u);
    EXPECT_EQ(minutos_de_escena(2.5), 3u);
    EXPECT_EQ(minutos_de_escena(179.6), 180u);
    EXPECT_EQ(minutos_de_escena(500), 180u);
    EXPECT_EQ(minutos_de_escena(0), std::nullopt);
    EXPECT_EQ(minutos_de_escena(-3), std::nullopt);
    EXPECT_EQ(minutos_de_escena(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

// Gives each test an OBS in memory and a temporary folder for the designs and the backups.
class AccionesMontaje : public unidad::CarpetaTemporal {
protected:
    ObsEnMemoria obs;
    fs::path montajes;
    void SetUp() override {
        // The base goes first because `dir`, used on the next lines, comes from it.
        CarpetaTemporal::SetUp();
        // The data folder is found through APPDATA on Windows and XDG_DATA_HOME on Linux. Both
        // point to the temporary folder, so the pages never land in the user's own data.
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        montajes = dir / "montajes";
        prueba::coleccion_basica(obs);
        // The kinds of input the scenes are built from; a test can remove one to play an OBS that
        // lacks it.
        obs.tipos_de_entrada.insert(obs.tipos_de_entrada.end(), {"browser_source", "dshow_input", "game_capture"});
    }
    std::vector<std::string> escenas() {
        std::vector<std::string> n;
        for (const auto& e : obs.escenas) n.push_back(e.nombre);
        return n;
    }
    // Gives the page a source loads from disk, or an empty text if there is no such source or it
    // has no file.
    std::string archivo_de(const std::string& entrada) {
        for (const auto& e : obs.entradas)
            if (e.nombre == entrada) return e.ajustes.value("local_file", "");
        return "";
    }
};

TEST_F(AccionesMontaje, TipoDesconocidoNoTocaNada) {
    const auto antes = escenas();
    // The double space is gone from the error's text, so the message quotes the folded type. It is
    // refused before anything is written: no scene, no backup and no designs folder.
    auto r = correr(montar_escena({.tipo = "Pantalla  de Inicio", .cuando = 1}, obs, montajes));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().mensaje,
              "No sé montar una escena de tipo «pantalla de inicio». Hay: empezamos, juego, charla, pausa y final");
    EXPECT_EQ(escenas(), antes);
    EXPECT_FALSE(fs::exists(montajes));
    EXPECT_FALSE(fs::exists(estudio::disenos::carpeta_disenos()));
}

TEST_F(AccionesMontaje, PausaConSuTituloUsaUnaPaginaPropia) {
    // `cuando` names the backup, so 42 gives montaje-42.json, and the theme's id "neon" shows in
    // the receipt as «Neón».
    auto r = correr(montar_escena({.tipo = " PAUSA ", .tema = "neon", .titulo = " Vuelvo en 5 ", .cuando = 42}, obs, montajes));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->accion, "estudio.montar_escena");
    EXPECT_EQ(r->titulo, "Escena montada con «Neón»");
    EXPECT_EQ(r->antes, "sin esa escena");
    EXPECT_EQ(r->despues, "escena «Vuelvo enseguida»");
    EXPECT_EQ(r->respaldo, "montaje-42.json");
    EXPECT_TRUE(r->reversible);
    const std::string pagina = archivo_de("david · Vuelvo enseguida");
    // A title of its own gets a page of its own, named after the type and the title in lower case
    // with hyphens. The usual pages are left as they were.
    EXPECT_EQ(fs::path(pagina).filename(), "pausa-vuelvo-en-5.html");
    EXPECT_TRUE(fs::is_regular_file(pagina));
    auto m = leer_montaje(montajes / "montaje-42.json");
    ASSERT_TRUE(m.ok());
    // The 3 is the index of "pausa" in the type list above.
    EXPECT_EQ(m->kit, "escena-3");
}

TEST_F(AccionesMontaje, JuegoConTituloUsaLasPaginasDeSiempre) {
    auto r = correr(montar_escena({.tipo = "juego", .titulo = "Hola", .cuando = 43}, obs, montajes));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->titulo, "Escena montada con «Lima»");
    // A game scene has no use for the title, so no page of its own is made; such a page would have
    // a hyphen in its name. With no theme given, the folder is that of «Lima».
    for (const auto& e : fs::directory_iterator(estudio::disenos::carpeta_disenos() / "lima"))
        EXPECT_EQ(e.path().filename().string().find('-'), std::string::npos) << e.path();
}

TEST_F(AccionesMontaje, NombrePropioEnInglesYSoloEnMinusculas) {
    // A name given by the user is trimmed and used as it is, ahead of the default name in either
    // language.
    auto r = correr(montar_escena({.tipo = "juego", .escena = " Mi partida ", .idioma = "en", .cuando = 44}, obs, montajes));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->despues, "escena «Mi partida»");
    auto otra = correr(montar_escena({.tipo = "juego", .idioma = "EN", .cuando = 45}, obs, montajes));
    ASSERT_TRUE(otra.ok()) << otra.error().mensaje;
    EXPECT_EQ(otra->despues, "escena «Juego (david)»");  // Spanish names: "EN" is not English
}

TEST_F(AccionesMontaje, DirectoSinCapturaDeJuegoLoDicePrimero) {
    std::erase(obs.tipos_de_entrada, "game_capture");
    auto r = correr(montar_directo({.tema = "neon", .cuando = 50}, obs, montajes));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->accion, "estudio.montar_directo");
    EXPECT_EQ(r->titulo, "Directo montado con «Neón»");
    EXPECT_EQ(r->antes, "sin las escenas de david");
    // Only the two ends of the text are checked. What could not be put leads, so it isn't missed,
    // and the game scene is still among the five mounted: just its capture is left out.
    EXPECT_TRUE(r->despues.starts_with("Sin poner: david · Juego (este OBS no tiene captura de juego)")) << r->despues;
    EXPECT_TRUE(r->despues.ends_with(". Montado: 5 escenas: Empezamos pronto, Juego (david), Charlando, Vuelvo "
                                     "enseguida, Gracias por ver"))
        << r->despues;
    EXPECT_EQ(r->respaldo, "montaje-50.json");
}

}  // namespace

}  // namespace unidad_obs_montaje_acciones_chat_test
