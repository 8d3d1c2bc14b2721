// The size OBS draws a source at, against the memory model's, on a real
// picture (a PNG of 64×48) and a real clip (80×60 frames, played by OBS's
// media source): their size is in the file, as a streamer's pictures and
// clips are, never in the source's settings. For every picture filter kind
// the table lets through, the size the model draws from the source's own and
// the filters as the last gate reads them equals the size OBS reports; and
// the source's own size the gate works back from that report is the file's
// where the filters can be undone, the largest where they hide it. Then a
// streamer's ordinary work on such sources goes through the gate, and a
// crop or a scale that make the picture larger before a delay do not.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/memoria_obs.hpp"
#include "obs/puerta_memoria.hpp"
#include "obs/reglas_efectivas.hpp"
#include "soporte/canal_real.hpp"
#include "soporte/medios_prueba.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_tamanos_obs_test {

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace m = obs::memoria;
namespace ra = obs::reglas_ajustes;

constexpr const char* ESCENA = "Tamaños";
constexpr const char* IMAGEN = "Tamaño imagen";
constexpr const char* CLIP = "Tamaño clip";
constexpr m::Tamano DE_LA_IMAGEN{64, 48};
constexpr m::Tamano DEL_CLIP{80, 60};

// The harness's OBS with the picture and the clip in a scene of their own,
// on air while the test runs (a clip not drawn reports no size), and the
// program's own connection to it.
struct Banco {
    prueba::ObsDirecto directo;
    prueba::CanalReal programa;
    std::unique_ptr<obs::Canal>& canal = programa.canal;
    std::string al_aire;
    std::string carpeta;

    Banco() {
        prueba::asegurar_aplicacion();
        const prueba::ObsReal real = prueba::obs_real();
        if (!directo.conectar(real).ok()) {
            ADD_FAILURE() << "no pude conectar con el OBS del arnés";
            return;
        }
        carpeta = prueba::carpeta_del_arnes() + "/medios-tamanos";
        std::filesystem::create_directories(carpeta);
        const std::string imagen = carpeta + "/imagen.png", clip = carpeta + "/clip.y4m";
        if (!prueba::escribir_archivo(imagen, prueba::png(64, 48)) ||
            !prueba::escribir_archivo(clip, prueba::clip_y4m(80, 60, 20))) {
            ADD_FAILURE() << "no pude escribir la imagen y el clip en " << carpeta;
            return;
        }
        if (!directo.crear_escena(ESCENA).ok() ||
            !directo.crear_entrada(ESCENA, IMAGEN, "image_source", {{"file", imagen}}).ok() ||
            !directo.crear_entrada(ESCENA, CLIP, "ffmpeg_source",
                                   {{"is_local_file", true}, {"local_file", clip}, {"looping", true},
                                    {"restart_on_activate", false}})
                 .ok()) {
            ADD_FAILURE() << "no pude crear la escena de prueba";
            return;
        }
        al_aire = directo.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
        directo.exigir("SetCurrentProgramScene", {{"sceneName", ESCENA}});
        programa.conectar(real);
    }
    ~Banco() {
        if (!al_aire.empty()) (void)directo.pedir("SetCurrentProgramScene", {{"sceneName", al_aire}});
        directo.deshacer();
        std::error_code ec;
        if (!carpeta.empty()) std::filesystem::remove_all(carpeta, ec);
    }

    // The size OBS reports for `fuente`'s item in the scene.
    m::Tamano visto(const std::string& fuente) {
        for (const auto& it : directo.exigir("GetSceneItemList", {{"sceneName", ESCENA}}).value("sceneItems", json::array()))
            if (it.value("sourceName", "") == fuente) {
                const json& t = it["sceneItemTransform"];
                return {static_cast<std::uint64_t>(t.value("sourceWidth", 0.0)),
                        static_cast<std::uint64_t>(t.value("sourceHeight", 0.0))};
            }
        return {};
    }
    // Waits until OBS reports `tam` for `fuente` (it works sizes out on its
    // next frame); the last size reported.
    m::Tamano esperar(const std::string& fuente, m::Tamano tam) {
        auto r = directo.esperar(
            "GetSceneItemList", {{"sceneName", ESCENA}},
            [&](const json& j) {
                for (const auto& it : j.value("sceneItems", json::array()))
                    if (it.value("sourceName", "") == fuente) {
                        const json& t = it["sceneItemTransform"];
                        return static_cast<std::uint64_t>(t.value("sourceWidth", 0.0)) == tam.ancho &&
                               static_cast<std::uint64_t>(t.value("sourceHeight", 0.0)) == tam.alto;
                    }
                return false;
            },
            20s);
        (void)r;
        return visto(fuente);
    }
    // OBS's state as the last gate reads it, through the program's link.
    std::optional<m::Estado> leido() {
        obs::puerta_unica::Leer leer = [this](obs::puerta_unica::Pedidos l) { return canal->lote(std::move(l)); };
        return prueba::correr(obs::puerta_unica::leer_memoria(std::move(leer)), 60s);
    }
};

const m::Fuente* fuente_de(const m::Estado& e, const std::string& nombre) {
    for (const auto& f : e.fuentes)
        if (f.nombre == nombre) return &f;
    return nullptr;
}

struct Caso {
    const char* que;
    const char* fuente;
    std::vector<std::pair<const char*, json>> filtros;  // kind and settings, in order
    bool apagado = false;   // the last one switched off
    bool de_mas = false;    // the model counts it larger (a word OBS ignores: taken as the canvas)
    bool se_deduce = true;  // the gate works the source's own size back exactly
};

TEST(TamanosObsReal, ElModeloDibujaCadaFiltroDelTamanoQueOBS) {
    Banco b;
    ASSERT_TRUE(b.canal);
    ASSERT_EQ(b.esperar(IMAGEN, DE_LA_IMAGEN), DE_LA_IMAGEN) << "la imagen no se cargó";
    ASSERT_EQ(b.esperar(CLIP, DEL_CLIP), DEL_CLIP) << "el clip no se reproduce";
    std::vector<Caso> casos = {
        {"un filtro de color", IMAGEN, {{"color_filter_v2", {{"brightness", 0.1}}}}},
        {"un retraso de imagen", IMAGEN, {{"gpu_delay", {{"delay_ms", 100}}}}},
        {"un recorte", IMAGEN, {{"crop_filter", {{"left", 10}, {"right", 6}, {"top", 4}, {"bottom", 2}}}}},
        {"un recorte negativo", IMAGEN, {{"crop_filter", {{"left", 4}, {"right", -500}, {"bottom", -100.0}}}}},
        {"un recorte de tamaño fijo mayor que la imagen", IMAGEN,
         {{"crop_filter", {{"relative", false}, {"left", 8}, {"cx", 700}, {"cy", 400}}}}, false, false, false},
        {"un recorte de tamaño fijo menor", IMAGEN,
         {{"crop_filter", {{"relative", false}, {"left", 8}, {"top", 4}, {"cx", 20}, {"cy", 10}}}}, false, false, false},
        {"un desplazamiento limitado", IMAGEN, {{"scroll_filter", {{"limit_cx", true}, {"cx", 500}, {"limit_cy", true}}}},
         false, false, false},
        {"un desplazamiento", IMAGEN, {{"scroll_filter", {{"speed_x", 10.0}}}}},
        {"una escala", IMAGEN, {{"scale_filter", {{"resolution", "100x50"}}}}, false, false, false},
        {"una escala con blancos delante de cada número", IMAGEN, {{"scale_filter", {{"resolution", " \t300x\n200"}}}},
         false, false, false},
        {"una escala a una proporción más ancha", IMAGEN, {{"scale_filter", {{"resolution", "16:9"}}}}, false, false, false},
        {"una escala a una proporción más alta", IMAGEN, {{"scale_filter", {{"resolution", "1:1"}}}}, false, false, false},
        {"una escala sin resolución", IMAGEN, {{"scale_filter", json::object()}}},
        {"una escala a una palabra que OBS no lee", IMAGEN, {{"scale_filter", {{"resolution", "ninguna cosa"}}}}, false,
         true, false},
        {"una escala apagada", IMAGEN, {{"scale_filter", {{"resolution", "100x50"}}}}, true},
        {"un recorte negativo y una proporción detrás", IMAGEN,
         {{"crop_filter", {{"right", -16}}}, {"scale_filter", {{"resolution", "1:1"}}}}, false, false, false},
        {"un retraso de vídeo en el clip", CLIP, {{"async_delay_filter", {{"delay_ms", 100}}}}},
        {"un recorte en el clip", CLIP, {{"crop_filter", {{"left", 10}}}}},
        {"una escala en el clip", CLIP, {{"scale_filter", {{"resolution", "1:1"}}}}, false, false, false},
    };
    // Every other picture filter kind of the table this OBS knows, at its
    // defaults: none changes the size.
    std::vector<std::string> tipos;
    for (auto t : ra::tipos_de(ra::Clase::filtro)) {
        const std::string tipo(t);
        if (!ra::filtro_de_imagen(tipo) || tipo == "crop_filter" || tipo == "scroll_filter" || tipo == "scale_filter" ||
            tipo == "async_delay_filter")
            continue;
        const auto r = b.directo.pedir("GetSourceFilterDefaultSettings", {{"filterKind", tipo}});
        if (r.ok() && r.valor().ok) tipos.push_back(tipo);
    }
    EXPECT_GE(tipos.size(), 6u);
    for (const auto& t : tipos) casos.push_back({t.c_str(), IMAGEN, {{t.c_str(), json::object()}}});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        const std::string fuente = c.fuente;
        const m::Tamano suyo = fuente == IMAGEN ? DE_LA_IMAGEN : DEL_CLIP;
        std::vector<std::string> nombres;
        for (const auto& [tipo, ajustes] : c.filtros) {
            nombres.push_back("Tamaño " + std::to_string(nombres.size()));
            b.directo.exigir("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", nombres.back()},
                                                    {"filterKind", tipo}, {"filterSettings", ajustes}});
        }
        if (c.apagado)
            b.directo.exigir("SetSourceFilterEnabled",
                             {{"sourceName", fuente}, {"filterName", nombres.back()}, {"filterEnabled", false}});

        // The model's size: the file's own size through the filters as the
        // gate reads them (their settings, their kinds' defaults).
        auto e = b.leido();
        ASSERT_TRUE(e) << "el portero no pudo leer OBS";
        const m::Fuente* f = fuente_de(*e, fuente);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->filtros.size(), nombres.size());
        m::Fuente con_el_suyo = *f;
        con_el_suyo.ancho = suyo.ancho;
        con_el_suyo.alto = suyo.alto;
        const m::Tamano modelo = m::tamano_dibujado(con_el_suyo, *e);
        if (c.de_mas) {
            const m::Tamano obs = b.esperar(fuente, suyo);
            EXPECT_GE(modelo.ancho, obs.ancho);
            EXPECT_GE(modelo.alto, obs.alto);
        } else {
            const m::Tamano obs = b.esperar(fuente, modelo);
            EXPECT_EQ(obs.ancho, modelo.ancho);
            EXPECT_EQ(obs.alto, modelo.alto);
        }

        // The own size the gate works back from what OBS now reports.
        e = b.leido();
        ASSERT_TRUE(e);
        f = fuente_de(*e, fuente);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->ancho && f->alto);
        if (c.se_deduce) {
            EXPECT_EQ(*f->ancho, suyo.ancho);
            EXPECT_EQ(*f->alto, suyo.alto);
        } else {
            EXPECT_GE(*f->ancho, suyo.ancho);
            EXPECT_GE(*f->alto, suyo.alto);
        }

        for (const auto& n : nombres) b.directo.exigir("RemoveSourceFilter", {{"sourceName", fuente}, {"filterName", n}});
        ASSERT_EQ(b.esperar(fuente, suyo), suyo);
    }
}

// On real pictures and a real clip, read as OBS sends their sizes: a colour
// filter on each of twelve small pictures and one more, a render delay at
// the table's longest and a video delay of two seconds go; a crop past the
// picture's edge or a scale with a blank before it, each with a delay
// behind, stay home, and OBS keeps what it had.
TEST(TamanosObsReal, LoDeCadaDiaPasaYLoQueAgrandaNo) {
    Banco b;
    ASSERT_TRUE(b.canal);
    ASSERT_EQ(b.esperar(CLIP, DEL_CLIP), DEL_CLIP) << "el clip no se reproduce";
    const std::string imagen = b.carpeta + "/imagen.png";
    for (int i = 0; i < 12; ++i) {
        const std::string n = "Tamaño pequeña " + std::to_string(i);
        ASSERT_TRUE(b.directo.crear_entrada(ESCENA, n, "image_source", {{"file", imagen}}).ok());
        b.directo.exigir("CreateSourceFilter", {{"sourceName", n}, {"filterName", "Color"}, {"filterKind", "color_filter_v2"},
                                                {"filterSettings", {{"brightness", 0.1}}}});
        ASSERT_EQ(b.esperar(n, DE_LA_IMAGEN), DE_LA_IMAGEN);
    }
    auto va = [&](obs::Pedido p) {
        const std::string t = p.tipo;
        auto r = prueba::correr(b.canal->una(std::move(p)), 60s);
        EXPECT_TRUE(r.ok()) << t << ": " << r.error().mensaje;
    };
    auto filtro = [](const std::string& fuente, const char* nombre, const char* tipo, json ajustes) {
        return obs::pedido("CreateSourceFilter", {{"sourceName", fuente}, {"filterName", nombre}, {"filterKind", tipo},
                                                  {"filterSettings", std::move(ajustes)}});
    };
    va(filtro("Tamaño pequeña 0", "Más color", "color_filter_v2", {{"contrast", 0.2}}));
    va(filtro("Tamaño pequeña 1", "Retraso", "gpu_delay", {{"delay_ms", 500}}));
    va(filtro(CLIP, "Sincronía", "async_delay_filter", {{"delay_ms", 2000}}));

    auto filtros = [&](const std::string& fuente) {
        std::vector<std::string> r;
        for (const auto& f : b.directo.exigir("GetSourceFilterList", {{"sourceName", fuente}}).value("filters", json::array()))
            r.push_back(f.value("filterName", ""));
        return r;
    };
    const std::uint64_t antes = prueba::memoria_obs();
    for (const json& agranda : {json{{"crop_filter", {{"right", -8192}, {"bottom", -8192}}}},
                                json{{"scale_filter", {{"resolution", " 8192x8192"}}}}}) {
        SCOPED_TRACE(agranda.dump());
        const std::string tipo = agranda.begin().key();
        auto r = prueba::correr(b.canal->lote({filtro("Tamaño pequeña 2", "Agranda", tipo.c_str(), agranda.begin().value()),
                                               filtro("Tamaño pequeña 2", "Retraso", "gpu_delay", {{"delay_ms", 500}})}),
                                60s);
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(r.error().mensaje.starts_with("No lo mando a OBS: «Tamaño pequeña 2» ocuparía")) << r.error().mensaje;
        EXPECT_EQ(filtros("Tamaño pequeña 2"), std::vector<std::string>{"Color"});
    }
    // OBS answers, and holds about what it held.
    EXPECT_EQ(b.directo.exigir("GetVersion").is_object(), true);
    const std::uint64_t despues = prueba::memoria_obs();
    std::cout << "[ memoria de OBS ] " << antes / m::MiB << " MB antes, " << despues / m::MiB << " MB después\n";
    EXPECT_LT(despues, antes + 512 * m::MiB);
}

}  // namespace

}  // namespace obs_real_tamanos_obs_test
