// The start-up tidy reaches only the program's own folders: what a killed
// write left there goes, whichever file it was writing (the writer names its
// temporary files and the tidy asks it), and nothing of the user's folders
// or below the program's own is touched.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "agente/plan/arranque.hpp"
#include "obs/respaldo/firma.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_plan_arranque_test {

namespace {

namespace fs = std::filesystem;
using namespace agente::plan;

class Arranque : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        datos = dir / "david";
        ASSERT_TRUE(lib::crear_carpetas(datos).ok());
    }
    fs::path datos;
};

TEST_F(Arranque, SoloLasCarpetasYLosNombresDelPrograma) {
    const fs::path respaldos = datos / "respaldos";
    // A pair of the program's own, and a file of the user's with a pending
    // tag that vouches for nothing.
    auto propio = obs::respaldo::escribir_nuevo_firmado(respaldos, "obs-1700000000", ".json", "{}");
    ASSERT_TRUE(propio.ok()) << propio.error();
    auto tag = obs::respaldo::firma_de("obs-1700000000.json", "{}");
    ASSERT_TRUE(tag.ok()) << tag.error();

    struct Caso {
        const char* ruta;  // in the data folder
        bool queda;
    };
    const Caso casos[] = {
        // Temporary files a killed write left, in each of the program's
        // folders: whatever the file, also one no list names.
        {".ventana.json.tmp-0123456789ab", false},
        {".clave-firmas.tmp-0123456789ab", false},
        {".telegram-offset.tmp-0123456789ab", false},
        {".un-archivo-de-mañana.tmp-0123456789ab", false},
        {"respaldos/.obs-1700000001.json.tmp-abcdefabcdef", false},
        {"respaldos/.plan-x.json.firma.nueva.tmp-abcdefabcdef", false},
        {"respaldos/.plan-x.json.en-curso.tmp-abcdefabcdef", false},
        {"respaldos/.obs-1700000001.json.restaurando.tmp-abcdefabcdef", false},
        {"audio/.micro-3.json.tmp-abcdefabcdef", false},
        {"montajes/.montaje-2.json.firma.tmp-abcdefabcdef", false},
        {"conversaciones/.actual.json.tmp-abcdefabcdef", false},
        {"habilidades/.escena.json.tmp-abcdefabcdef", false},
        {"actualizaciones/.david-2.paquete.tmp-abcdefabcdef", false},
        {"disenos/.ultimo.json.tmp-abcdefabcdef", false},
        {"disenos/neon/.empezamos.html.tmp-abcdefabcdef", false},
        // Tags of the program's files that pair with nothing.
        {"respaldos/plan-9.json.firma", false},
        {"respaldos/obs-1700000000.json.firma.nueva", false},
        {"montajes/montaje-5.json.firma", false},
        // The user's folder in the data folder, and folders below the
        // program's: nothing there is the program's.
        {"mis-cosas/.video.mp4.tmp-abcdefabcdef", true},
        {"mis-cosas/.plan-1.json.tmp-abcdefabcdef", true},
        {"mis-cosas/plan-9.json.firma", true},
        {"respaldos/viejos/.obs-1.json.tmp-abcdefabcdef", true},
        // Tags of names the program never tags there, in its own folders.
        {"respaldos/foto.png.firma.nueva", true},
        {"respaldos/notas.json.firma", true},
        {"respaldos/notas.json.firma.nueva", true},
        {"audio/obs-1.json.firma", true},
        // Not a temporary file's name at all.
        {"respaldos/.notas.tmp-mio", true},
    };
    for (const auto& c : casos) escribir(datos / c.ruta, std::string(c.ruta).ends_with(".firma.nueva") ? "x" : "a medias");
    escribir(datos / "respaldos/notas.json", "{}");
    escribir(datos / "respaldos/foto.png", "png");

    ordenar_al_arrancar();
    for (const auto& c : casos) EXPECT_EQ(fs::exists(datos / c.ruta), c.queda) << c.ruta;
    // The program's own pair is left whole and reads.
    EXPECT_TRUE(obs::respaldo::leer_firmado(*propio, std::nullopt).ok());
    EXPECT_EQ(leer(obs::respaldo::ruta_firma(*propio)), *tag);
}

// Started on another thread, the tidy is over once esperar_orden returns.
TEST_F(Arranque, EnOtroHiloYAntesDeQueSeEspere) {
    escribir(datos / "respaldos" / ".obs-1.json.tmp-0123456789ab", "a medias");
    std::thread hilo;
    std::thread::id donde;
    empezar_orden([&](std::function<void()> trabajo) {
        hilo = std::thread([&, trabajo = std::move(trabajo)] {
            donde = std::this_thread::get_id();
            trabajo();
        });
    });
    esperar_orden();
    EXPECT_FALSE(fs::exists(datos / "respaldos" / ".obs-1.json.tmp-0123456789ab"));
    hilo.join();
    EXPECT_NE(donde, std::this_thread::get_id());
}

}  // namespace

}  // namespace unidad_agente_plan_arranque_test
