// The widget pages and their helpers: the channel check and canal.json, the
// countdown's end sound, page names and the theme's look in every page.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "estudio/disenos/tema.hpp"
#include "lib/base/archivos.hpp"
#include "obs/montaje/widgets.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_obs_montaje_widgets_test {

namespace fs = std::filesystem;
using namespace obs::montaje;
using estudio::disenos::Tema;

namespace {

// The first stock theme, which is the «lima» seen in the page names below. Only the corner radius
// varies, so a test can tell which part of the look comes from it.
Tema tema(std::uint32_t radio = 12) {
    Tema t = estudio::disenos::temas_stock()[0];
    t.radioPx = radio;
    return t;
}

TEST(CanalNormalizado, SoloNombresDeTwitch) {
    // Three to 25 characters: «ab» is refused and «abc» passes, 25 letters pass and 26 don't.
    // Leading # signs and outer spaces are dropped and capitals lowered; a space inside, a hyphen
    // or a letter such as ñ refuses the whole name instead of being removed.
    const std::vector<std::pair<std::string, std::optional<std::string>>> casos = {
        {"#MiCanal_99", "micanal_99"},
        {"##abc", "abc"},
        {"  luna  ", "luna"},
        {"ab", std::nullopt},
        {"mi canal", std::nullopt},
        {std::string(25, 'a'), std::string(25, 'a')},
        {std::string(26, 'a'), std::nullopt},
        {"mi-canal", std::nullopt},
        {"canalñ", std::nullopt},
        {"@luna", std::nullopt},  // the at sign is the resolver's business
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(canal_normalizado(texto), esperado) << texto;
}

TEST(CanalDeTexto, QuitaArrobaYDireccion) {
    EXPECT_EQ(canal_de_texto("@@Luna"), "luna");
    EXPECT_EQ(canal_de_texto(" https://www.twitch.tv/Luna_Dev "), "luna_dev");
    EXPECT_EQ(canal_de_texto("twitch.tv/luna"), "luna");
    EXPECT_EQ(canal_de_texto("https://example.com/luna"), std::nullopt);
    EXPECT_EQ(canal_de_texto(""), std::nullopt);
}

class Widgets : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        // Not created here: the functions under test have to make the folder themselves.
        widgets = dir / "w";
    }
    fs::path widgets;
};

TEST_F(Widgets, GuardarCanalEscribeSoloUnCanalValido) {
    // A bad name is dropped without an error, and no file is left behind.
    guardar_canal("mi canal");
    EXPECT_FALSE(fs::exists(ruta_canal()));
    guardar_canal("#Luna_99");
    // Compares the exact text, so the key and the normalised name are both fixed.
    EXPECT_EQ(*lib::leer_archivo(ruta_canal()), R"({"twitch":"luna_99"})");
    EXPECT_EQ(canal_guardado(), "luna_99");
    guardar_canal("x");  // refused: the saved one stays
    EXPECT_EQ(canal_guardado(), "luna_99");
}

TEST_F(Widgets, SonidoFinalPalabrasYArchivos) {
    EXPECT_EQ(*elegir_sonido(widgets, "  "), SonidoFinal{SinSonido{}});
    // A pair of quotes with nothing between them counts as no sound, the same as blanks.
    EXPECT_EQ(*elegir_sonido(widgets, "\"\""), SonidoFinal{SinSonido{}});
    EXPECT_EQ(*elegir_sonido(widgets, "FANFARRIA"), SonidoFinal{Fanfarria{}});
    EXPECT_EQ(*elegir_sonido(widgets, "campana"), SonidoFinal{Fanfarria{}});

    const fs::path mp3 = dir / "Mi Tema.MP3";
    escribir(mp3, "abc");
    // "abc": ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad
    auto copia = elegir_sonido(widgets, " \"" + mp3.string() + "\" ");
    ASSERT_TRUE(copia) << copia.error();
    EXPECT_EQ(*copia, SonidoFinal{SonidoArchivo{"sonido-ba7816bf8f.mp3"}});
    EXPECT_EQ(*lib::leer_archivo(widgets / "sonido-ba7816bf8f.mp3"), "abc");
    EXPECT_EQ(*elegir_sonido(widgets, mp3.string()), *copia);  // same sound, same copy

    // This file does exist, so its type is the only reason to refuse it.
    const fs::path mid = dir / "tono.mid";
    escribir(mid, "x");
    EXPECT_EQ(elegir_sonido(widgets, mid.string()).error(),
              "«" + mid.string() + "» no es un archivo de audio (mp3, wav, ogg, m4a o flac).");
    // A name that is just «.mp3» has no extension for std::filesystem: the whole of it is the file
    // name.
    const fs::path oculto = dir / ".mp3";
    escribir(oculto, "x");
    EXPECT_EQ(elegir_sonido(widgets, oculto.string()).error(),
              "«" + oculto.string() + "» no es un archivo de audio (mp3, wav, ogg, m4a o flac).");
    // The type is accepted here, so the message is about the missing file.
    EXPECT_EQ(elegir_sonido(widgets, (dir / "no.ogg").string()).error(),
              "No encuentro el archivo «" + (dir / "no.ogg").string() + "».");
}

TEST_F(Widgets, SonidoFinalHastaSesentaMegas) {
    const fs::path justo = dir / "justo.wav";
    escribir(justo, "");
    // Gives the file its size without writing the content byte by byte.
    fs::resize_file(justo, kTopeSonido);
    auto r = elegir_sonido(widgets, justo.string());
    ASSERT_TRUE(r) << r.error();
    // The limit itself is allowed, and the copy is complete. One byte more, below, is refused.
    EXPECT_EQ(fs::file_size(widgets / std::get<SonidoArchivo>(*r).nombre), kTopeSonido);

    const fs::path grande = dir / "grande.wav";
    escribir(grande, "");
    fs::resize_file(grande, kTopeSonido + 1);
    EXPECT_EQ(elegir_sonido(widgets, grande.string()).error(),
              "Ese archivo es muy grande para sonar al final (más de 60 MB).");
}

TEST(NombreCuentaAtras, MinutosSegundosYSonido) {
    // Times are held between 15 seconds and 180 minutes, so 5 seconds gives the page for 15 and
    // 99999 the one for 180. Whole minutes are named in minutes (300 s is «5») and the rest in
    // seconds: 330 s stays «330s».
    EXPECT_EQ(nombre_cuenta_atras(15, SinSonido{}, "lima"), "cuenta-15s-lima.html");
    EXPECT_EQ(nombre_cuenta_atras(5, SinSonido{}, "lima"), "cuenta-15s-lima.html");
    EXPECT_EQ(nombre_cuenta_atras(300, SinSonido{}, "lima"), "cuenta-5-lima.html");
    EXPECT_EQ(nombre_cuenta_atras(330, SinSonido{}, "lima"), "cuenta-330s-lima.html");
    EXPECT_EQ(nombre_cuenta_atras(99999, SinSonido{}, "lima"), "cuenta-180-lima.html");
    EXPECT_EQ(nombre_cuenta_atras(300, Fanfarria{}, "neon"), "cuenta-5-fanfarria-neon.html");
    // From the sound's file name only the digits of its hash are used, so two countdowns of equal
    // length with different sounds don't share a page.
    EXPECT_EQ(nombre_cuenta_atras(90, SonidoArchivo{"sonido-0123456789.ogg"}, "lima"),
              "cuenta-90s-0123456789-lima.html");
}

TEST_F(Widgets, PaginasConElRadioDelTemaYSuNombre) {
    // A radius of 0 is raised to 8 px, while 28 is kept as it is. Each kind of page must follow
    // the same rule.
    for (auto [radio, css] : {std::pair{0u, "border-radius:8px"}, std::pair{28u, "border-radius:28px"}}) {
        const Tema t = tema(radio);
        EXPECT_NE(html_reloj(t, true).find(css), std::string::npos);
        EXPECT_NE(html_cuenta_atras(t, 60, SinSonido{}).find(css), std::string::npos);
        EXPECT_NE(html_chat(t, "luna").find(css), std::string::npos);
        EXPECT_NE(pagina_viewers(t, "https://x/api/viewers/luna?f=1").find(css), std::string::npos);
    }
    const Tema t = tema();
    // The two hex digits added to the theme's colour are its opacity in CSS: e6 is 230 of 255,
    // about 90 %, and the chat's e0 is 224 of 255, about 88 %.
    EXPECT_NE(html_reloj(t, true).find("background:" + t.superficie + "e6"), std::string::npos);
    EXPECT_NE(html_chat(t, "luna").find("background:" + t.superficie + "e0"), std::string::npos);
    EXPECT_NE(pagina_viewers(t, "u").find("font-size: 56px;"), std::string::npos);
    EXPECT_EQ(html_reloj(t, true).find("font-size: 56px;"), std::string::npos);

    // The flag chooses the 24 hour clock: false gives the page for 12.
    EXPECT_EQ(pagina_reloj(widgets, t, false)->filename(), "reloj-12-lima.html");
    EXPECT_EQ(pagina_reloj(widgets, t, true)->filename(), "reloj-24-lima.html");
    EXPECT_EQ(pagina_chat(widgets, t, "luna")->filename(), "chat-luna-lima.html");
    EXPECT_EQ(pagina_cuenta_atras(widgets, t, 300, Fanfarria{})->filename(), "cuenta-5-fanfarria-lima.html");
    EXPECT_TRUE(fs::is_regular_file(widgets / "reloj-12-lima.html"));
}

TEST_F(Widgets, CarpetaYPaginasSoloDelUsuario) {
    auto p = pagina_reloj(widgets, tema(), true);
    ASSERT_TRUE(p) << p.error();
    using fs::perms;
    // The mask leaves just the permission bits for owner, group and others, so special bits on the
    // folder can't upset the comparison.
    EXPECT_EQ(fs::status(widgets).permissions() & perms::all, perms::owner_all);
    EXPECT_EQ(fs::status(*p).permissions() & perms::all, perms::owner_read | perms::owner_write);
}

TEST_F(Widgets, LaDireccionDelContadorNoSaleDelGuion) {
    const std::string html = pagina_viewers(tema(), "https://x/</script><b>\"'");
    EXPECT_EQ(html.find("</script><b>"), std::string::npos);
    EXPECT_NE(html.find("\\u003c/script\\u003e"), std::string::npos);
}

TEST_F(Widgets, UnaCarpetaQueNoSePuedeCrearDaElTextoDelSistema) {
    // A regular file stands where the parent folder should be, so creating the folder fails on any
    // system.
    escribir(dir / "archivo", "x");
    auto r = pagina_reloj(dir / "archivo" / "w", tema(), true);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("(os error"), std::string::npos) << r.error();
}

}  // namespace

}  // namespace unidad_obs_montaje_widgets_test
