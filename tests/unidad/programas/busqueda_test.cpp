// Finding a program by the name the streamer says, over a list already built:
// folding, scores, the order of candidates, the sentence, the folder a
// program starts in, the wait for its window, and the checks before opening.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plataforma/reloj.hpp"
#include "unidad/programas/imprimir.hpp"
#include "programas/abrir.hpp"

namespace unidad_programas_busqueda_test {

namespace {

using programas::ProgramaInstalado;

const std::string kNoEncontrado1 = "No encuentro ningún programa que se llame «";
const std::string kNoEncontrado2 =
    "» en este equipo. Busqué en el menú de inicio, el escritorio, los programas instalados y, para OBS, también en "
    "Steam y en las carpetas de siempre de cada disco.";

TEST(Normalizar, Tabla) {
    using programas::normalizar;
    EXPECT_EQ(normalizar("  OBS  "), "obs");
    EXPECT_EQ(normalizar("\u00a0Álbum\u2003"), "album");
    EXPECT_EQ(normalizar("ÀÁÂÄ ÈÉÊË ÌÍÎÏ ÒÓÔÖ ÙÚÛÜ"), "aaaa eeee iiii oooo uuuu");
    EXPECT_EQ(normalizar("España Ça Ã Õ"), "españa ça ã õ");  // only the twenty vowels lose their mark
    EXPECT_EQ(normalizar("Cámara  Web"), "camara  web");     // inner spaces stay
    EXPECT_EQ(normalizar("ΣΟΦΙΑ"), "σοφια");
}

TEST(Puntuar, Tabla) {
    struct Caso {
        ProgramaInstalado programa;
        std::string consulta;  // already folded
        std::optional<unsigned> puntos;
    };
    const std::vector<Caso> casos = {
        {{"OBS", "C:\\OBS\\bin\\64bit\\x.exe"}, "obs", 0u},
        {{"Otro", "C:\\OBS\\bin\\64bit\\OBS.EXE"}, "obs", 0u},            // the file stem
        {{"Herramienta", "C:\\x\\obs.exe.exe"}, "obs", 0u},               // every trailing .exe goes
        {{"Google Chrome", "C:\\Google\\chrome.exe"}, "chrome", 0u},
        {{"Álbum", "C:\\a\\a.exe"}, "album", 0u},
        {{"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"}, "obs", 1u},
        {{"Juego\u3000OBS\tlibre", "C:\\j.exe"}, "obs", 1u},  // words split at any white space
        {{"OBS-Studio", "C:\\j.exe"}, "obs", 2u},
        {{"Google Chrome", "C:\\x\\canary.exe"}, "goo", 2u},
        {{"Navegador", "C:\\x\\chromium.exe"}, "chrom", 2u},  // the stem counts for a beginning
        {{"Google Chrome", "C:\\x\\canary.exe"}, "rome", 3u},
        {{"Navegador", "C:\\x\\chromium.exe"}, "mium", std::nullopt},  // … not for a part inside
        {{"Navegador", "C:\\x\\mi navegador.exe"}, "navegador", 0u},
        {{"Editor", "C:\\x\\mi editor.exe"}, "mi", 2u},  // not a word: the stem counts for 0 and 2 only
        {{"Español", "C:\\x\\e.exe"}, "espanol", std::nullopt},  // ñ stays ñ
        {{"Discord", "C:\\x\\Update.exe"}, "zoom", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(programas::puntuar(c.programa, c.consulta), c.puntos) << c.programa.nombre << " / " << c.consulta;
}

TEST(EncontrarEn, OrdenYLimite) {
    // Alphabetical, as discovery answers it.
    const std::vector<ProgramaInstalado> lista = {
        {"Herramienta obs", "C:\\h\\h.exe"},            // 1 (word), 15 bytes
        {"obs", "C:\\Otro\\obs.exe"},                     // 0
        {"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"},  // 1, 10 bytes
        {"OBS Studio", "D:\\OBS\\bin\\64bit\\obs64.exe"},  // 1, 10 bytes, later in the list
        {"obsesión", "C:\\o\\o.exe"},                    // 2
        {"Robos", "C:\\r\\r.exe"},                        // 3
        {"snobs", "C:\\s\\s.exe"},                        // 3, same length: list order
        {"Zoom", "C:\\Zoom\\zoom.exe"},                  // none
    };
    auto a = programas::encontrar_en(lista, "  OBS ");
    ASSERT_TRUE(a.ok()) << a.error();
    EXPECT_EQ(a->elegido, lista[1]);
    // Seven candidates: the chosen one and four others; the last two are dropped.
    EXPECT_EQ(a->otros, (std::vector<ProgramaInstalado>{lista[2], lista[3], lista[0], lista[4]}));

    auto r = programas::encontrar_en(lista, "rob");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->elegido, lista[5]);
    EXPECT_TRUE(r->otros.empty());
}

TEST(EncontrarEn, Fallos) {
    const std::vector<ProgramaInstalado> lista = {
        {"Consola", "C:\\Windows\\System32\\cmd.exe"},
        {"é", "C:\\e\\e.exe"},
        {"x", "C:\\x\\x.exe"},
    };
    struct Caso {
        std::string nombre;
        std::string error;
    };
    const std::vector<Caso> casos = {
        {" x ", kNoEncontrado1 + " x " + kNoEncontrado2},  // one letter, quoted as received
        {"É", kNoEncontrado1 + "É" + kNoEncontrado2},       // one accented vowel folds to one byte
        {"", kNoEncontrado1 + kNoEncontrado2},
        {"Spotify", kNoEncontrado1 + "Spotify" + kNoEncontrado2},
        {"consola", "«Consola» no es un programa que yo pueda abrir."},
    };
    for (const auto& c : casos) {
        auto a = programas::encontrar_en(lista, c.nombre);
        ASSERT_FALSE(a.ok()) << c.nombre;
        EXPECT_EQ(a.error(), c.error);
    }
}

TEST(FraseApertura, ConYSinOtros) {
    programas::Apertura a{{"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"}, {}};
    EXPECT_EQ(programas::frase_apertura(a), "Abro «OBS Studio» (C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe)");
    a.otros = {{"OBS Studio", "D:\\OBS\\bin\\64bit\\obs64.exe"}, {"obsesión", "C:\\o.exe"}};
    EXPECT_EQ(programas::frase_apertura(a),
              "Abro «OBS Studio» (C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe). Si te referías a otro, dime "
              "cuál: OBS Studio, obsesión");
    EXPECT_EQ(programas::escribir_propuesta(a).dump(),
              "{\"elegido\":{\"nombre\":\"OBS Studio\",\"ruta\":\"C:\\\\Program "
              "Files\\\\obs-studio\\\\bin\\\\64bit\\\\obs64.exe\"},\"otros\":[{\"nombre\":\"OBS "
              "Studio\",\"ruta\":\"D:\\\\OBS\\\\bin\\\\64bit\\\\obs64.exe\"},{\"nombre\":\"obsesión\",\"ruta\":\"C:\\\\o."
              "exe\"}]}");
}

TEST(CarpetaDeTrabajo, Tabla) {
    using programas::carpeta_de_trabajo;
    EXPECT_EQ(carpeta_de_trabajo("C:\\app.exe"), std::nullopt);
    EXPECT_EQ(carpeta_de_trabajo("C:/app.exe"), std::nullopt);
    EXPECT_EQ(carpeta_de_trabajo("app.exe"), std::nullopt);
    EXPECT_EQ(carpeta_de_trabajo("\\app.exe"), std::nullopt);
    EXPECT_EQ(carpeta_de_trabajo("C:\\Games\\app.exe"), "C:\\Games");
    EXPECT_EQ(carpeta_de_trabajo("C:/Games/Uno/app.exe"), "C:/Games/Uno");
}

TEST(EsperarAVerlo, VeinteVecesCadaCuartoDeSegundo) {
    plataforma::RelojFalso reloj;
    plataforma::RelojCambiado cambio(reloj);
    // Shows at the 13th look (three seconds in).
    int pruebas = 0;
    EXPECT_TRUE(programas::esperar_a_verlo([&] { return ++pruebas == 13; }));
    EXPECT_EQ(pruebas, 13);
    EXPECT_EQ(reloj.esperado(), std::chrono::milliseconds(3000));
    // Never shows: 20 looks and a last pause, five seconds in all.
    pruebas = 0;
    EXPECT_FALSE(programas::esperar_a_verlo([&] { return ++pruebas, false; }));
    EXPECT_EQ(pruebas, 20);
    EXPECT_EQ(reloj.esperado(), std::chrono::milliseconds(3000 + 5000));
    // Already there: no wait at all.
    pruebas = 0;
    EXPECT_TRUE(programas::esperar_a_verlo([&] { return ++pruebas, true; }));
    EXPECT_EQ(reloj.esperado(), std::chrono::milliseconds(8000));
}

// The checks that come before the shell is asked anything.
TEST(AbrirEn, ComprobacionesAntesDeAbrir) {
    const std::vector<ProgramaInstalado> lista = {
        {"Consola", "C:\\Windows\\System32\\cmd.exe"},
        {"OBS Studio", "C:\\OBS\\bin\\64bit\\obs64.exe"},
    };
    std::vector<std::string> preguntadas;
    auto antes = programas::usar_dueno_confiable([&](const std::string& carpeta) {
        preguntadas.push_back(carpeta);
        return false;  // made by another account
    });

    auto r = programas::abrir_en(lista, "C:\\App\\app.exe");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Ese programa ya no está en el menú de inicio de este equipo.");

    r = programas::abrir_en(lista, "c:\\windows\\system32\\CMD.exe");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Eso no es un programa que yo pueda abrir.");

    r = programas::abrir_en(lista, "C:\\obs\\BIN\\64bit\\obs64.exe");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Eso no es un programa que yo pueda abrir: su carpeta la creó otra cuenta de este equipo.");
    EXPECT_EQ(preguntadas, std::vector<std::string>{"C:\\obs"});

    programas::usar_dueno_confiable(std::move(antes));
}

}  // namespace

}  // namespace unidad_programas_busqueda_test
