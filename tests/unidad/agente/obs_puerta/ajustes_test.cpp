// What a plan may write into sources and filters: each kind's settings list,
// local absolute paths only, web addresses only http(s), no plugin filters.

#include <gtest/gtest.h>

#include "agente/obs_puerta/ajustes.hpp"

namespace unidad_agente_obs_puerta_ajustes_test {

using namespace agente::obs_puerta;
using Json = nlohmann::json;

namespace {

// Windows and POSIX forms are judged by the same function and give the same answer on either
// system. Network shares, device names, alternate streams, parent steps and control characters are
// refused.
TEST(RutaLocal, SoloRutasCompletasDeEsteEquipo) {
    struct Caso {
        const char* ruta;
        bool vale;
    };
    // The same spelling tricks appear on both sides: "/home/./ana//fondo.png" passes because it
    // resolves to /home/ana/fondo.png, while "/./dev/video0" fails because it resolves to
    // /dev/video0. Letter case does not help "/./DEV/video0", and an extension does not hide com1.
    const Caso casos[] = {
        {"/home/ana/fondo.png", true},
        {"C:\\Users\\Ana\\fondo.png", true},
        {"d:/clips/intro.mp4", true},
        {"", false},
        {"fondo.png", false},
        {"../fondo.png", false},
        {"/home/ana/../../etc/shadow", false},
        {"\\\\servidor\\compartido\\a.png", false},
        {"//servidor/compartido/a.png", false},
        {"\\\\?\\C:\\a.png", false},
        {"\\\\.\\PhysicalDrive0", false},
        {"/dev/video0", false},
        {"/proc/self/environ", false},
        {"C:\\carpeta\\NUL", false},
        {"C:\\carpeta\\com1.txt", false},
        {"C:\\a.png:oculto", false},
        {"file:///home/ana/a.png", false},
        {"/home/ana/a\nb.png", false},
        // Judged as the system resolves them: "." and doubled separators name nothing.
        {"/./dev/video0", false},
        {"/./proc/self/environ", false},
        {"/.//sys/kernel", false},
        {"/./DEV/video0", false},
        {"/home/./ana//fondo.png", true},
        {"C:\\.\\carpeta\\.\\NUL", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ruta_local(c.ruta), c.vale) << c.ruta;
}

// An empty optional is the approval and a text is the reason for refusing, so EXPECT_TRUE on the
// result means the settings were turned down.
TEST(AjustesDeFuente, LaListaDeCadaTipo) {
    EXPECT_EQ(revisar_ajustes_entrada("image_source", Json{{"file", "/home/ana/a.png"}}), std::nullopt);
    EXPECT_EQ(revisar_ajustes_entrada("color_source_v3", Json{{"color", 4278190335u}, {"width", 100}}), std::nullopt);
    // One key off the list refuses the whole set, even beside a valid `url`, and the message has
    // to name that key.
    auto extra = revisar_ajustes_entrada("browser_source", Json{{"url", "https://x.tv"}, {"webpage_control_level", 5}});
    ASSERT_TRUE(extra);
    EXPECT_NE(extra->find("webpage_control_level"), std::string::npos);
    // A kind with no list is refused even when it brings no settings at all.
    EXPECT_TRUE(revisar_ajustes_entrada("tipo_raro", Json::object()));
    EXPECT_TRUE(revisar_ajustes_entrada("image_source", Json{{"file", "\\\\host\\a.png"}}));
    // False would make the media source take a network input in place of a local file.
    EXPECT_TRUE(revisar_ajustes_entrada("ffmpeg_source", Json{{"is_local_file", false}}));
    // Paths inside a list count too: the `value` of an entry in `files` goes through the same rule
    // as a single `file`.
    EXPECT_TRUE(revisar_ajustes_entrada("slideshow", Json{{"files", {{{"value", "//host/a.png"}}}}}));
    EXPECT_EQ(revisar_ajustes_entrada("slideshow", Json{{"files", {{{"value", "/a.png"}}}}}), std::nullopt);
    // Spaces in front and an upper-case scheme are still https, so the scheme is compared after
    // trimming and without regard to case.
    EXPECT_EQ(revisar_ajustes_entrada("browser_source", Json{{"url", "  HTTPS://x.tv"}}), std::nullopt);
    EXPECT_EQ(*revisar_ajustes_entrada("browser_source", Json{{"url", "file:///etc/passwd"}}),
              "una fuente de navegador sólo abre direcciones http o https");
    // Unknown kind yet: any kind's key passes, a key on no list does not.
    EXPECT_EQ(revisar_ajustes_entrada("", Json{{"text", "hola"}}), std::nullopt);
    EXPECT_TRUE(revisar_ajustes_entrada("", Json{{"css", "body{}"}}));
}

TEST(AjustesDeFiltro, ListaYPluginsFuera) {
    EXPECT_EQ(revisar_ajustes_filtro("gain_filter", Json{{"db", 6}}), std::nullopt);
    // The list belongs to the kind: `ratio` is not a setting of a gain filter, so it is refused
    // here.
    EXPECT_TRUE(revisar_ajustes_filtro("gain_filter", Json{{"ratio", 6}}));
    // The path is local and absolute, so what is refused is the plugin filter itself, and the
    // message says so.
    auto vst = revisar_ajustes_filtro("vst_filter", Json{{"plugin_path", "/a.so"}});
    ASSERT_TRUE(vst);
    EXPECT_NE(vst->find("plugin"), std::string::npos);
    EXPECT_TRUE(revisar_ajustes_filtro("mask_filter_v2", Json{{"image_path", "//host/m.png"}}));
    EXPECT_EQ(revisar_ajustes_filtro("mask_filter_v2", Json{{"image_path", "/m.png"}}), std::nullopt);
}

// A null JSON means that no settings were given. Known kinds accept it, but it does not skip the
// check of the kind.
TEST(AjustesDeTipo, UnTipoDesconocidoNoPasaNiSinAjustes) {
    EXPECT_TRUE(revisar_ajustes_entrada("tipo_raro", Json()));
    EXPECT_TRUE(revisar_ajustes_filtro("filtro_raro", Json()));
    EXPECT_EQ(revisar_ajustes_entrada("image_source", Json()), std::nullopt);
    EXPECT_EQ(revisar_ajustes_filtro("gain_filter", Json()), std::nullopt);
}

// There is no kind to look up here, so the names and values of the members decide. Numbers such as
// `transition_point` pass.
TEST(AjustesDeTransicion, CadaRutaDeLaTransicion) {
    const Json bien = {{"path", "/home/ana/stinger.webm"}, {"track_matte_path", "/home/ana/mate.webm"},
                       {"transition_point", 500}};
    EXPECT_EQ(revisar_ajustes_transicion(bien), std::nullopt);
    // Each object holds a single member, so each refusal is due to that one. `luma_image` takes a
    // bare file name: even the absolute "/tmp/x.png" is refused, and only a name like the one
    // below passes.
    for (const Json& mal : {Json{{"track_matte_path", "\\\\host\\share\\mate.webm"}},
                            Json{{"track_matte_path", "/./proc/self/fd/0"}}, Json{{"path", "//host/s.webm"}},
                            Json{{"luma_image", "../../../../home/ana/x.png"}}, Json{{"luma_image", "/tmp/x.png"}}}) {
        EXPECT_TRUE(revisar_ajustes_transicion(mal)) << mal.dump();
    }
    EXPECT_EQ(revisar_ajustes_transicion(Json{{"luma_image", "linear-h.png"}}), std::nullopt);
    // A plugin's member named like a path is a path too; a flag named so is not.
    EXPECT_TRUE(revisar_ajustes_transicion(Json{{"audio_file", "//host/a.wav"}}));
    EXPECT_EQ(revisar_ajustes_transicion(Json{{"is_local_file", true}, {"mask_path", "/home/ana/m.png"}}), std::nullopt);
}

}  // namespace

}  // namespace unidad_agente_obs_puerta_ajustes_test
