// What may be written into sources and filters: each kind's settings list
// for a plan, and for everyone local absolute paths only, web addresses only
// http(s), no plugin filters, and every number within what OBS's own
// settings window offers (the inputs that ended OBS or left it holding
// nonsense among them).

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "obs/reglas_ajustes.hpp"

namespace unidad_obs_reglas_ajustes_test {

using namespace obs::reglas_ajustes;
using Json = nlohmann::json;

namespace {

TEST(RutaLocal, SoloRutasCompletasDeEsteEquipo) {
    struct Caso {
        const char* ruta;
        bool vale;
    };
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

// Beyond a local path: never OBS's own configuration (its profiles hold the
// stream key, its global.ini the WebSocket password) in any of the forms OBS
// is installed in, never this program's data folder but for its design
// pages, nothing hidden, no system folder.
TEST(RutaPermitida, NiConfiguracionNiDatosNiEscondidoNiSistema) {
    const Lugares l{{"/home/ana/.local/share/david", "C:\\Users\\Ana\\AppData\\Roaming\\david"},
                    {"/home/ana/.local/share/david/disenos", "C:\\Users\\Ana\\AppData\\Roaming\\david\\disenos"}};
    struct Caso {
        const char* ruta;
        bool vale;
    };
    const Caso casos[] = {
        {"/home/ana/fondo.png", true},
        {"/tmp/david-prueba/a.png", true},
        {"/media/ana/usb/intro.mp4", true},
        {"D:\\clips\\intro.mp4", true},
        {"/home/ana/.local/share/david/disenos/neon/alertas.html", true},
        {"C:\\Users\\Ana\\AppData\\Roaming\\david\\disenos\\neon\\chat.html", true},
        {"/home/ana/.config/obs-studio/basic/profiles/Sin título/service.json", false},
        {"/home/ana/.config/obs-studio/global.ini", false},
        {"/home/ana/.var/app/com.obsproject.Studio/config/obs-studio/global.ini", false},
        {"/home/ana/snap/obs-studio/current/global.ini", false},
        {"C:\\Users\\Ana\\AppData\\Roaming\\obs-studio\\global.ini", false},
        {"c:/users/ana/appdata/roaming/OBS-Studio/basic/profiles/x/service.json", false},
        {"/home/ana/.local/share/david/respaldos/obs-1.json", false},
        {"/home/ana/.local/share/david/./disenos/../clave-firmas", false},
        {"C:\\Users\\Ana\\AppData\\Roaming\\david\\twitch.json", false},
        {"/home/ana/.ssh/id_ed25519", false},
        {"/home/ana/fotos/.ocultas/a.png", false},
        {"/etc/passwd", false},
        {"/usr/share/backgrounds/a.png", false},
        {"/var/lib/x.png", false},
        {"/root/a.png", false},
        {"C:\\Windows\\System32\\a.png", false},
        {"C:\\Program Files\\obs-studio\\data\\a.png", false},
        {"\\\\host\\share\\x.html", false},
    };
    for (const auto& c : casos) EXPECT_EQ(ruta_permitida(c.ruta, l), c.vale) << c.ruta;
}

// Every row walked: its smallest and largest value pass for every kind it
// names, each value past its bound is refused, and the streamer's words for
// it are its own. A row whose bound its check does not honour shows here.
TEST(TablaDeAjustes, CadaFilaAceptaSusExtremosYRechazaLoDeFuera) {
    std::size_t filas_vistas = 0;
    for (const Fila& f : filas()) {
        ++filas_vistas;
        const Extremos e = extremos(f);
        for (const auto t : partes(f.tipos, ' ')) {
            const std::string tipo(t);
            SCOPED_TRACE(tipo + " " + std::string(f.clave));
            EXPECT_EQ(revisar(f.clase, tipo, Json{{std::string(f.clave), e.menor}}), std::nullopt) << e.menor.dump();
            EXPECT_EQ(revisar(f.clase, tipo, Json{{std::string(f.clave), e.mayor}}), std::nullopt);
            EXPECT_FALSE(e.fuera.empty());
            for (const Json& v : e.fuera)
                EXPECT_TRUE(revisar(f.clase, tipo, Json{{std::string(f.clave), v}})) << v.dump().substr(0, 200);
            EXPECT_EQ(nombre_de(f.clase, tipo, f.clave), f.nombre);
            EXPECT_FALSE(f.origen.empty());
        }
    }
    EXPECT_GT(filas_vistas, 0u);
    // All of a kind's settings at once, each at its largest.
    for (Clase clase : {Clase::entrada, Clase::filtro, Clase::transicion})
        for (auto tipo : tipos_de(clase))
            EXPECT_EQ(revisar(clase, tipo, todo_al_maximo(clase, tipo)), std::nullopt) << tipo;
}

// What each of the ways in found open: refused by the table, each in the
// streamer's words where it has them.
TEST(TablaDeAjustes, LoQueDejabaPasarCadaPuerta) {
    struct Caso {
        const char* que;
        Clase clase;
        const char* tipo;
        Json ajustes;
        const char* empieza;
    };
    const std::string w(200, 'W');
    const Caso casos[] = {
        {"tamaño a medida de la presentación", Clase::entrada, "slideshow_v2",
         {{"files", {{{"value", "/home/ana/a.png"}}}}, {"use_custom_size", "2147483647x2147483647"}},
         "el tamaño de la presentación «2147483647x2147483647» tiene que ser ancho x alto, cada uno entre 1 y 8192"},
        {"la letra más grande con ajuste de línea", Clase::entrada, "text_ft2_source_v2",
         {{"font", {{"face", "Sans"}, {"size", 1024}}}, {"word_wrap", true}, {"custom_width", 8192}, {"text", w}},
         "el tamaño de la letra vale 1024 y tiene que ser un número entero entre 1 y 156"},
        {"el texto leído de un archivo", Clase::entrada, "text_ft2_source_v2",
         {{"from_file", true}, {"text_file", "/home/ana/.config/obs-studio/global.ini"}},
         "el ajuste «from_file» no lo toco"},
        {"el texto leído de un archivo en Windows", Clase::entrada, "text_gdiplus_v3",
         {{"read_from_file", true}, {"file", "C:\\Users\\Ana\\AppData\\Roaming\\obs-studio\\global.ini"}},
         "el ajuste «file» no lo toco"},
        {"una página de la configuración de OBS", Clase::entrada, "browser_source",
         {{"is_local_file", true}, {"local_file", "/home/ana/.config/obs-studio/basic/profiles/P/service.json"}},
         "ese archivo no lo abro"},
        {"una página que no es página", Clase::entrada, "browser_source",
         {{"is_local_file", true}, {"local_file", "/home/ana/notas.txt"}},
         "la página tiene que ser un archivo de uno de estos tipos: html, htm"},
        {"la captura a otro servidor", Clase::entrada, "xshm_input", {{"advanced", true}, {"server", "127.0.0.1:6007"}},
         "el ajuste «advanced» no lo toco"},
        {"un efecto de máscara fuera de la lista", Clase::filtro, "mask_filter_v2",
         {{"type", "../../../../../../../../../../etc/passwd"}},
         "el tipo de máscara tiene que ser una de las opciones que ofrece OBS"},
        {"un número anidado más hondo que la tabla", Clase::entrada, "text_ft2_source_v2",
         {{"font", {{"face", "Sans"}, {"size", {{"a", {{"b", 1e12}}}}}}}},
         "el tamaño de la letra tiene que ser un número"},
        {"una lista donde va un número", Clase::filtro, "gpu_delay", {{"delay_ms", Json::array({1e12})}},
         "el retraso en milisegundos tiene que ser un número"},
        {"el retraso de otro filtro", Clase::filtro, "gpu_delay", {{"delay_ms", 20000}},
         "el retraso en milisegundos vale 20000 y tiene que ser un número entero entre 0 y 500"},
    };
    for (const auto& c : casos) {
        const auto motivo = revisar(c.clase, c.tipo, c.ajustes);
        ASSERT_TRUE(motivo) << c.que;
        EXPECT_TRUE(motivo->starts_with(c.empieza)) << c.que << ": " << *motivo;
    }
    // Within the bounds, the same text source lives.
    EXPECT_EQ(revisar(Clase::entrada, "text_ft2_source_v2",
                      {{"font", {{"face", "Sans"}, {"size", 96}}}, {"word_wrap", true}, {"custom_width", 8192},
                       {"text", w}}),
              std::nullopt);
    EXPECT_EQ(revisar(Clase::filtro, "mask_filter_v2", {{"type", "mask_alpha_filter.effect"}}), std::nullopt);
}

// The card's words are the kind's own: a camera's resolution is not the
// scale filter's, and a kind not known yet takes the class's.
TEST(TablaDeAjustes, LasPalabrasSonLasDelTipo) {
    EXPECT_EQ(en_palabras(Clase::entrada, "dshow_input", {{"resolution", "1920x1080"}}),
              "la resolución de la cámara: «1920x1080»");
    EXPECT_EQ(en_palabras(Clase::filtro, "scale_filter", {{"resolution", "1280x720"}}),
              "la resolución del escalado: «1280x720»");
    EXPECT_EQ(en_palabras(Clase::entrada, "", {{"resolution", -1}}), "la resolución de la cámara: -1");
    EXPECT_EQ(en_palabras(Clase::entrada, "image_source", {{"file", "/home/ana/a.png"}}),
              "la imagen: «/home/ana/a.png»");
}

TEST(AjustesDeFuente, LaListaDeCadaTipo) {
    EXPECT_EQ(revisar(Clase::entrada, "image_source", Json{{"file", "/home/ana/a.png"}}), std::nullopt);
    EXPECT_EQ(revisar(Clase::entrada, "color_source_v3", Json{{"color", 4278190335u}, {"width", 100}}), std::nullopt);
    auto extra = revisar(Clase::entrada, "browser_source", Json{{"url", "https://x.tv"}, {"webpage_control_level", 5}});
    ASSERT_TRUE(extra);
    EXPECT_NE(extra->find("webpage_control_level"), std::string::npos);
    EXPECT_TRUE(revisar(Clase::entrada, "tipo_raro", Json::object()));
    EXPECT_TRUE(revisar(Clase::entrada, "image_source", Json{{"file", "\\\\host\\a.png"}}));
    EXPECT_TRUE(revisar(Clase::entrada, "ffmpeg_source", Json{{"is_local_file", false}}));
    EXPECT_TRUE(revisar(Clase::entrada, "slideshow", Json{{"files", {{{"value", "//host/a.png"}}}}}));
    EXPECT_EQ(revisar(Clase::entrada, "slideshow", Json{{"files", {{{"value", "/a.png"}}}}}), std::nullopt);
    EXPECT_EQ(revisar(Clase::entrada, "browser_source", Json{{"url", "  HTTPS://x.tv"}}), std::nullopt);
    EXPECT_EQ(*revisar(Clase::entrada, "browser_source", Json{{"url", "file:///etc/passwd"}}),
              "una fuente de navegador sólo abre direcciones http o https");
    // Unknown kind yet: any kind's key passes, a key on no list does not.
    EXPECT_EQ(revisar(Clase::entrada, "", Json{{"text", "hola"}}), std::nullopt);
    EXPECT_TRUE(revisar(Clase::entrada, "", Json{{"css", "body{}"}}));
}

TEST(AjustesDeFiltro, ListaYPluginsFuera) {
    EXPECT_EQ(revisar(Clase::filtro, "gain_filter", Json{{"db", 6}}), std::nullopt);
    EXPECT_TRUE(revisar(Clase::filtro, "gain_filter", Json{{"ratio", 6}}));
    auto vst = revisar(Clase::filtro, "vst_filter", Json{{"plugin_path", "/a.so"}});
    ASSERT_TRUE(vst);
    EXPECT_NE(vst->find("complemento"), std::string::npos);
    EXPECT_TRUE(revisar(Clase::filtro, "mask_filter_v2", Json{{"image_path", "//host/m.png"}}));
    EXPECT_EQ(revisar(Clase::filtro, "mask_filter_v2", Json{{"image_path", "/m.png"}}), std::nullopt);
}

TEST(AjustesDeFiltro, CadaNumeroEnSuRango) {
    struct Caso {
        Clase clase;
        const char* tipo;
        Json ajustes;
        const char* motivo;  // nullptr: it may go
    };
    const Caso casos[] = {
        // The delay that ended OBS (Trace/breakpoint trap), and one it takes.
        {Clase::filtro, "gpu_delay", {{"delay_ms", 1e12}},
         "el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 500"},
        {Clase::filtro, "gpu_delay", {{"delay_ms", 300}}, nullptr},
        {Clase::filtro, "async_delay_filter", {{"delay_ms", 3000}}, nullptr},
        // The crop that, with a scale after it, smashed OBS's stack.
        {Clase::filtro, "crop_filter", {{"relative", false}, {"cx", 2147483647}, {"cy", 2147483647}},
         "el ancho del recorte vale 2147483647 y tiene que ser un número entero entre 0 y 8192"},
        {Clase::filtro, "crop_filter", {{"relative", false}, {"cx", 640}, {"cy", 360}}, nullptr},
        {Clase::filtro, "crop_filter", {{"right", -20}}, nullptr},
        {Clase::filtro, "scale_filter", {{"resolution", "640x360"}}, nullptr},
        {Clase::filtro, "scale_filter", {{"resolution", "16:9"}}, nullptr},
        {Clase::filtro, "scale_filter", {{"resolution", "Ninguno"}}, nullptr},
        {Clase::filtro, "scale_filter", {{"resolution", "2147483647x360"}},
         "la resolución del escalado «2147483647x360» tiene que ser ancho x alto, cada uno entre 1 y 8192 (como "
         "1280x720), o una proporción como 16:9, cada parte entre 1 y 100"},
        {Clase::filtro, "scale_filter", {{"resolution", "0x0"}}, "la resolución del escalado «0x0» tiene que ser "
         "ancho x alto, cada uno entre 1 y 8192 (como 1280x720), o una proporción como 16:9, cada parte entre 1 y 100"},
        // Read as OBS reads it (sscanf skips every blank before a number):
        // the size judged is the size drawn, and the memory model counts it.
        {Clase::filtro, "scale_filter", {{"resolution", " 8192x8192"}}, nullptr},
        {Clase::filtro, "scale_filter", {{"resolution", "\n\v8192x8192"}}, nullptr},
        {Clase::filtro, "scale_filter", {{"resolution", "\r8193x8192"}}, "la resolución del escalado «\r8193x8192» "
         "tiene que ser ancho x alto, cada uno entre 1 y 8192 (como 1280x720), o una proporción como 16:9, cada parte "
         "entre 1 y 100"},
        {Clase::filtro, "scale_filter", {{"resolution", "\f+8193x1"}}, "la resolución del escalado «\f+8193x1» "
         "tiene que ser ancho x alto, cada uno entre 1 y 8192 (como 1280x720), o una proporción como 16:9, cada parte "
         "entre 1 y 100"},
        {Clase::filtro, "scale_filter", {{"resolution", "640x360 y más"}}, "la resolución del escalado «640x360 y "
         "más» tiene que ser ancho x alto, cada uno entre 1 y 8192 (como 1280x720), o una proporción como 16:9, cada "
         "parte entre 1 y 100"},
        {Clase::entrada, "slideshow_v2", {{"use_custom_size", "\t16:9"}}, "el tamaño de la presentación «\t16:9» "
         "tiene que ser ancho x alto, cada uno entre 1 y 8192 (como 1280x720)"},
        // Kept by OBS as nonsense: each refused in the streamer's words.
        {Clase::filtro, "scroll_filter", {{"speed_x", 1e308}},
         "la velocidad de desplazamiento horizontal vale 1e+308 y tiene que estar entre -500 y 500"},
        {Clase::filtro, "gain_filter", {{"db", 1e308}}, "la ganancia en dB vale 1e+308 y tiene que estar entre -30 y 30"},
        {Clase::filtro, "gain_filter", {{"db", -6.5}}, nullptr},
        {Clase::filtro, "noise_gate_filter", {{"hold_time", 4294967296ull}},
         "la espera de la puerta de ruido en milisegundos vale 4294967296 y tiene que ser un número entero entre 0 y "
         "10000"},
        {Clase::filtro, "noise_gate_filter", {{"release_time", -5}},
         "la liberación de la puerta de ruido en milisegundos vale -5 y tiene que ser un número entero entre 0 y 10000"},
        {Clase::filtro, "noise_gate_filter", {{"open_threshold", -26.0}, {"hold_time", 200}}, nullptr},
        {Clase::filtro, "compressor_filter", {{"ratio", 0.5}},
         "la proporción del compresor vale 0.5 y tiene que estar entre 1 y 32"},
        {Clase::filtro, "limiter_filter", {{"release_time", 0}},
         "la liberación en milisegundos vale 0 y tiene que ser un número entero entre 1 y 1000"},
        {Clase::entrada, "color_source_v3", {{"width", 1e12}},
         "el ancho de la fuente de color vale 1000000000000 y tiene que ser un número entero entre 1 y 8192"},
        {Clase::entrada, "color_source_v3", {{"width", 1920}, {"height", 1080}}, nullptr},
        {Clase::entrada, "text_ft2_source_v2", {{"font", {{"face", "Sans"}, {"size", 100000}}}},
         "el tamaño de la letra vale 100000 y tiene que ser un número entero entre 1 y 156"},
        {Clase::entrada, "text_gdiplus_v3", {{"font", {{"face", "Arial"}, {"size", 100000}}}},
         "el tamaño de la letra vale 100000 y tiene que ser un número entero entre 1 y 156"},
        {Clase::entrada, "text_ft2_source_v2", {{"font", {{"face", "Sans"}, {"size", 96}}}}, nullptr},
        {Clase::entrada, "ffmpeg_source", {{"speed_percent", 1000}},
         "la velocidad en porcentaje vale 1000 y tiene que ser un número entero entre 1 y 200"},
        // Not knowing the kind yet, the widest range the setting has anywhere:
        // the step checks again with the real kind before it sends.
        {Clase::filtro, "", {{"delay_ms", 3000}}, nullptr},
        {Clase::filtro, "", {{"delay_ms", 1e12}},
         "el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 20000"},
        // A colour is OBS's 32-bit 0xAABBGGRR.
        {Clase::entrada, "color_source_v3", {{"color", 1e20}},
         "el color vale 1e+20 y tiene que ser un número entero entre 0 y 4294967295"},
        {Clase::entrada, "color_source_v3", {{"color", -1}},
         "el color vale -1 y tiene que ser un número entero entre 0 y 4294967295"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.ajustes.dump());
        const auto motivo = revisar(c.clase, c.tipo, c.ajustes);
        if (c.motivo) {
            EXPECT_EQ(motivo, std::optional<std::string>(c.motivo));
        } else {
            EXPECT_EQ(motivo, std::nullopt);
        }
    }
}

// The wire's check, where the kind of an existing filter is not known, and a
// restore's, which keeps what passes and names what does not.
TEST(AjustesDeFiltro, ElCableYElRespaldoConLasMismasReglas) {
    const Json gpu = {{"sourceName", "Fondo"}, {"filterName", "R"}, {"filterKind", "gpu_delay"},
                      {"filterSettings", {{"delay_ms", 1e12}}}};
    EXPECT_EQ(revisar_numeros("CreateSourceFilter", gpu),
              "el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 500");
    EXPECT_TRUE(revisar_numeros("SetSourceFilterSettings", gpu));
    EXPECT_EQ(revisar_numeros("SetSourceFilterSettings",
                              {{"filterSettings", {{"delay_ms", 300}, {"db", 1.0}, {"threshold", -10.0}}}}),
              std::nullopt);
    EXPECT_TRUE(revisar_numeros("SetInputSettings", {{"inputSettings", {{"width", 1e12}}}}));
    EXPECT_EQ(revisar_numeros("SetInputVolume", {{"inputVolumeDb", 1e12}}), std::nullopt);  // not a settings request
    // A snapshot of this program's own goes back whole, keys the table does
    // not name included: only its numbers are held at the wire, a size
    // written as text among them, and a number nested past any row's shape
    // is refused rather than let through unchecked.
    EXPECT_EQ(revisar_numeros("SetInputSettings", {{"inputSettings", {{"from_file", true}, {"css", "body{}"}}}}),
              std::nullopt);
    EXPECT_TRUE(revisar_numeros("CreateInput", {{"inputKind", "slideshow_v2"},
                                                {"inputSettings", {{"use_custom_size", "2147483647x2147483647"}}}}));
    // The streamer's own large letter goes back as OBS held it; nonsense does not.
    const auto letra = [](int tam) {
        return Json{{"inputKind", "text_ft2_source_v2"}, {"inputSettings", {{"font", {{"face", "Sans"}, {"size", tam}}}}}};
    };
    EXPECT_EQ(revisar_numeros("CreateInput", letra(150)), std::nullopt);
    EXPECT_EQ(revisar_numeros("CreateInput", letra(100000)),
              "el tamaño de la letra vale 100000 y tiene que ser un número entero entre 1 y 1024");
    Json hondo = 5;
    for (int i = 0; i < 20; ++i) hondo = Json::array({hondo});
    EXPECT_TRUE(revisar_numeros("SetInputSettings", {{"inputSettings", {{"algo", hondo}}}}));

    const auto d = depurar(Clase::entrada, "ffmpeg_source",
                           {{"is_local_file", false}, {"input", "http://127.0.0.1:4999/x"}, {"looping", true},
                            {"speed_percent", 4294967296ull}});
    EXPECT_EQ(d.ajustes, (Json{{"looping", true}}));
    ASSERT_EQ(d.fuera.size(), 3u);
    EXPECT_EQ(d.fuera[0], (std::pair<std::string, std::string>{"el ajuste «input»",
                                                              "el ajuste «input» no lo toco en esa clase de fuente"}));
    EXPECT_EQ(d.fuera[1], (std::pair<std::string, std::string>{"el archivo local",
                                                              "una fuente multimedia sólo abre archivos de este equipo"}));
    EXPECT_EQ(d.fuera[2].first, "la velocidad en porcentaje");
    const auto proc = depurar(Clase::entrada, "image_source", {{"file", "/proc/self/environ"}});
    EXPECT_TRUE(proc.ajustes.empty());
    ASSERT_EQ(proc.fuera.size(), 1u);
    EXPECT_TRUE(proc.fuera[0].second.starts_with("esa ruta no vale")) << proc.fuera[0].second;
    // A file this program did not sign puts back only what the table names.
    EXPECT_EQ(depurar(Clase::filtro, "gain_filter", {{"db", 3.0}, {"otro", "x"}}).ajustes, (Json{{"db", 3.0}}));
    EXPECT_TRUE(tipo_vetado(Clase::filtro, "vst_filter"));
    EXPECT_FALSE(tipo_vetado(Clase::filtro, "gain_filter"));
}

TEST(AjustesDeTipo, UnTipoDesconocidoNoPasaNiSinAjustes) {
    EXPECT_TRUE(revisar(Clase::entrada, "tipo_raro", Json()));
    EXPECT_TRUE(revisar(Clase::filtro, "filtro_raro", Json()));
    EXPECT_EQ(revisar(Clase::entrada, "image_source", Json()), std::nullopt);
    EXPECT_EQ(revisar(Clase::filtro, "gain_filter", Json()), std::nullopt);
}

TEST(AjustesDeTransicion, CadaRutaDeLaTransicion) {
    const Json bien = {{"path", "/home/ana/stinger.webm"}, {"track_matte_path", "/home/ana/mate.webm"},
                       {"transition_point", 500}};
    EXPECT_EQ(revisar(Clase::transicion, "obs_stinger_transition", bien), std::nullopt);
    EXPECT_EQ(revisar(Clase::transicion, "", bien), std::nullopt);
    for (const Json& mal : {Json{{"track_matte_path", "\\\\host\\share\\mate.webm"}},
                            Json{{"track_matte_path", "/./proc/self/fd/0"}}, Json{{"path", "//host/s.webm"}},
                            Json{{"path", "/home/ana/notas.txt"}}, Json{{"luma_image", "../../../../home/ana/x.png"}},
                            Json{{"luma_image", "/tmp/x.png"}}, Json{{"audio_file", "/home/ana/a.wav"}},
                            Json{{"mask_path", "/home/ana/m.png"}}}) {
        EXPECT_TRUE(revisar(Clase::transicion, "", mal)) << mal.dump();
    }
    EXPECT_EQ(revisar(Clase::transicion, "wipe_transition", Json{{"luma_image", "linear-h.png"}}), std::nullopt);
    EXPECT_EQ(revisar(Clase::transicion, "fade_transition", Json::object()), std::nullopt);
    EXPECT_TRUE(revisar(Clase::transicion, "fade_transition", Json{{"color", 0}}));
}


// A web address judged by the host the browser will really ask: OBS's
// browser serves http://absolute/<path> from the disk, and each spelling of
// that host the browser reads the same way is refused; an ordinary page
// passes as written.
TEST(DireccionWeb, ElServidorQueLeeElNavegador) {
    const std::string disco = "esa dirección abre archivos de tu disco";
    const std::string usuario = "esa dirección lleva un usuario";
    const std::string letras = "el servidor de esa dirección lleva letras";
    const std::string ilegible = "esa dirección no la entiendo";
    const std::string web = "una fuente de navegador sólo abre direcciones http o https";
    struct Caso {
        std::string url;
        std::string empieza;  // empty: it may be opened
    };
    const std::string clave = "/C:/Users/Ana/AppData/Roaming/obs-studio/basic/profiles/P/service.json";
    const Caso casos[] = {
        {"https://streamlabs.com/alert-box/v3/ABC123", ""},
        {"http://localhost:8080/overlay", ""},
        {"  HTTPS://Example.COM./chat?x=1#y  ", ""},
        {"http://127.0.0.1/", ""},
        {"http://[::1]:9000/", ""},
        {"http://absolute" + clave, disco},
        {"HTTP://ABSOLUTE" + clave, disco},
        {"http://absolute." + clave, disco},
        {"http://absolute.." + clave, disco},
        {"http://%61bsolute" + clave, disco},
        {"http://ABS%4FLUTE" + clave, disco},
        {"http://absolute:80" + clave, disco},
        {"http:\\\\absolute\\C:\\Users\\Ana\\x.html", disco},
        {"http:absolute/home/ana/.config/obs-studio/global.ini", disco},
        {"http:////absolute/x", disco},
        {"http://absolute?x", disco},
        {"http://absolute#x", disco},
        {"http://twitch.tv@absolute" + clave, usuario},
        {"http://user:pw@example.com/", usuario},
        {"http://example.com\\@absolute/x", ""},  // the backslash ends the host: example.com
        {"http://\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x93olute/x", letras},  // full-width letters
        {"http://abso%C2%ADlute/x", letras},                              // a soft hyphen the browser drops
        {"http://abso\tlute/x", ilegible},
        {"http://abso\nlute/x", ilegible},
        {"http://%zzbsolute/x", ilegible},
        {"http://absolute%/x", ilegible},
        {"http://example.com:99999/", ilegible},
        {"http://example.com:8a/", ilegible},
        {"http://", ilegible},
        {"http://.example.com/", ilegible},
        {"http://intranet/x", "«intranet» no es un servidor de internet"},
        {"file:///home/ana/a.html", web},
        {"javascript:alert(1)", web},
        {"data:text/html,hola", web},
        {"//absolute/x", ilegible},
        {"absolute/x", ilegible},
    };
    for (const auto& c : casos) {
        const auto e = revisar_direccion(c.url);
        if (c.empieza.empty()) {
            EXPECT_EQ(e, std::nullopt) << c.url;
        } else {
            ASSERT_TRUE(e) << c.url;
            EXPECT_TRUE(e->starts_with(c.empieza)) << c.url << ": " << *e;
        }
    }
    // The browser source's own row: the same, and nothing at all still passes.
    EXPECT_EQ(revisar(Clase::entrada, "browser_source", {{"url", ""}}), std::nullopt);
    EXPECT_EQ(revisar(Clase::entrada, "browser_source", {{"url", "https://example.com/a"}}), std::nullopt);
    const auto fila = revisar(Clase::entrada, "browser_source", {{"url", "http://absolute" + clave}});
    ASSERT_TRUE(fila);
    EXPECT_TRUE(fila->starts_with(disco)) << *fila;
}

// Each piece judged as Windows opens it, and where the path really leads.
TEST(RutaPermitida, ComoLaAbreWindowsYAdondeLleva) {
    Lugares l{{"C:\\Users\\Ana\\AppData\\Roaming\\david"}, {"C:\\Users\\Ana\\AppData\\Roaming\\david\\disenos"}};
    struct Caso {
        const char* ruta;
        bool vale;
    };
    const Caso casos[] = {
        {"C:\\Users\\Ana\\AppData\\Roaming\\obs-studio.\\basic\\profiles\\P\\service.json", false},
        {"C:\\Users\\Ana\\AppData\\Roaming\\obs-studio \\global.ini", false},
        {"C:\\Users\\Ana\\AppData\\Roaming\\obs-studio. . .\\global.ini", false},
        {"C:\\Users\\Ana\\AppData\\Roaming\\OBS-ST~1\\global.ini", false},
        {"C:\\Users\\Ana\\APPDAT~1\\Roaming\\fondo.png", false},
        {"C:\\PROGRA~1\\obs\\a.png", false},
        {"C:\\USERS\\ANA\\APPDATA\\ROAMING\\OBS-STUDIO\\global.ini", false},
        {"C:\\Users\\Ana\\AppData\\Roaming\\david.\\twitch.json", false},
        {"C:\\Windows.\\System32\\a.png", false},
        {"C:\\Users\\Ana\\ \\a.png", false},
        {"C:\\Users\\Ana\\Vídeos\\intro.mp4", true},
        {"C:\\Users\\Ana\\fotos.\\fondo.png", true},
        // On Linux "~1" is part of an ordinary name.
        {"/home/ana/fotos~1/fondo.png", true},
    };
    for (const auto& c : casos) EXPECT_EQ(ruta_permitida(c.ruta, l), c.vale) << c.ruta;
    EXPECT_EQ(por_que_no_ruta("C:\\Users\\Ana\\AppData\\Roaming\\OBS-ST~1\\global.ini", l),
              "esa ruta lleva un nombre corto de Windows (como «OBS-ST~1»), que puede ser cualquier carpeta: "
              "escríbela con los nombres enteros");

    // A link inside an allowed folder is judged by where it leads; so is a
    // folder of the program's own reached through a link.
    const std::map<std::string, std::string> enlaces = {
        {"/home/ana/fotos/fondo.png", "/home/ana/.ocultas/secreto.png"},
        {"/home/ana/fotos/clave.png", "/home/ana/.config/obs-studio/basic/profiles/P/service.json"},
        {"/home/ana/fotos/sistema.png", "/etc/shadow"},
        {"/home/ana/fotos/datos.png", "/datos/david/firmas.png"},
        {"/home/ana/.local/share/david", "/datos/david"},
        {"/home/ana/fotos/bien.png", "/media/usb/bien.png"},
        {"/home/ana/fotos/casa.png", "/var/home/ana/fotos/casa.png"},
    };
    Lugares linux{{"/home/ana/.local/share/david"}, {"/home/ana/.local/share/david/disenos"}};
    linux.resolver = [&](std::string_view r) -> std::optional<std::string> {
        auto it = enlaces.find(std::string(r));
        return it == enlaces.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    linux.casas = {"/var/home/ana"};
    EXPECT_FALSE(ruta_permitida("/home/ana/fotos/fondo.png", linux));
    EXPECT_FALSE(ruta_permitida("/home/ana/fotos/clave.png", linux));
    EXPECT_FALSE(ruta_permitida("/home/ana/fotos/sistema.png", linux));
    EXPECT_FALSE(ruta_permitida("/home/ana/fotos/datos.png", linux));
    EXPECT_TRUE(ruta_permitida("/home/ana/fotos/bien.png", linux));
    // A home the system keeps under /var is still the streamer's.
    EXPECT_TRUE(ruta_permitida("/home/ana/fotos/casa.png", linux));
    EXPECT_TRUE(ruta_permitida("/home/ana/fotos/sin-enlace.png", linux));
}

// The machine's own resolver follows a real link on disk.
TEST(RutaPermitida, UnEnlaceDeVerdadSeSigue) {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("david-enlaces-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "fotos");
    fs::create_directories(base / ".ocultas");
    std::ofstream(base / ".ocultas" / "secreto.png") << "x";
    std::ofstream(base / "fotos" / "propia.png") << "x";
    fs::create_symlink(base / ".ocultas" / "secreto.png", base / "fotos" / "fondo.png");
    fs::create_directory_symlink(base / ".ocultas", base / "fotos" / "album");
    const std::string fotos = (base / "fotos").string();
    EXPECT_TRUE(ruta_permitida(fotos + "/propia.png"));
    EXPECT_FALSE(ruta_permitida(fotos + "/fondo.png"));
    EXPECT_FALSE(ruta_permitida(fotos + "/album/secreto.png"));
    // A file not there yet, behind a folder link, is judged where it would be.
    EXPECT_FALSE(ruta_permitida(fotos + "/album/nuevo.png"));
    EXPECT_TRUE(revisar(Clase::entrada, "image_source", {{"file", fotos + "/fondo.png"}}));
    EXPECT_EQ(revisar(Clase::entrada, "image_source", {{"file", fotos + "/propia.png"}}), std::nullopt);
    fs::remove_all(base);
}

// A file or an address on the card is shown whole: its end says what it opens.
TEST(TablaDeAjustes, LaTarjetaMuestraRutasYDireccionesEnteras) {
    const std::string larga = "https://streamlabs.com/alert-box/v3/" + std::string(120, 'A') + "/fin-de-la-direccion";
    const std::string ruta = "/home/ana/" + std::string(100, 'c') + "/final-de-la-ruta.png";
    const std::string t = en_palabras(Clase::entrada, "browser_source", {{"url", larga}});
    EXPECT_NE(t.find("«" + larga + "»"), std::string::npos) << t;
    EXPECT_NE(en_palabras(Clase::entrada, "image_source", {{"file", ruta}}).find("«" + ruta + "»"), std::string::npos);
    const std::string lista =
        en_palabras(Clase::entrada, "slideshow_v2", {{"files", {{{"value", ruta}}, {{"value", "/home/ana/b.png"}}}}});
    EXPECT_NE(lista.find("«" + ruta + "», «/home/ana/b.png»"), std::string::npos) << lista;
    // A long text is still cut, on a whole letter.
    const std::string texto = en_palabras(Clase::entrada, "text_ft2_source_v2", {{"text", std::string(79, 'a') + "ñandú"}});
    EXPECT_NE(texto.find(std::string(79, 'a') + "…»"), std::string::npos) << texto;
}

}  // namespace

}  // namespace unidad_obs_reglas_ajustes_test
