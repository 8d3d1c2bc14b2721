// The restore: its steps and labels, what it recreates, what it refuses, and
// a round trip (capture, break things, restore, capture again) on the OBS in
// memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/diferencias.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_respaldo_restaurar_test {

using namespace obs::respaldo;
using obs::Canal;
using obs::Contestado;
using obs::Pedido;
using obs::pedido;
using obs::completo::transformacion_aplicable;
using prueba::ObsEnMemoria;
using prueba::correr;
using Json = nlohmann::json;

namespace {

std::vector<std::string> etiquetas(const ResultadoRestauracion& r) {
    std::vector<std::string> e;
    for (const auto& p : r.pasos) e.push_back(p.que);
    return e;
}

const PasoRestauracion* paso(const ResultadoRestauracion& r, const std::string& que) {
    for (const auto& p : r.pasos)
        if (p.que == que) return &p;
    return nullptr;
}

// A snapshot of the OBS in memory; its requests are forgotten afterwards.
Instantanea capturada(ObsEnMemoria& obs) {
    auto r = correr(capturar(obs, 1));
    EXPECT_TRUE(r.ok());
    obs.recibidos.clear();
    obs.lotes = 0;
    obs.pausas = 0;
    return *r;
}

}  // namespace

TEST(RespaldoRestaurar, TransformacionAplicable) {
    EXPECT_EQ(transformacion_aplicable(Json("x")), Json::object());
    EXPECT_EQ(transformacion_aplicable(Json::parse(R"({"sourceWidth":1,"sourceHeight":2,"width":3,"height":4})")),
              Json::object());
    EXPECT_EQ(transformacion_aplicable(Json::parse(
                  R"({"boundsWidth":0,"boundsHeight":0.5,"positionX":3,"boundsType":"OBS_BOUNDS_NONE"})")),
              Json::parse(R"({"positionX":3,"boundsType":"OBS_BOUNDS_NONE"})"));
    EXPECT_EQ(transformacion_aplicable(Json::parse(R"({"boundsWidth":1,"boundsHeight":"x"})")),
              Json::parse(R"({"boundsWidth":1,"boundsHeight":"x"})"));
}

TEST(RespaldoRestaurar, RespuestaEnJsonConSusClavesEnOrden) {
    ResultadoRestauracion r = contar({{"a", true, std::nullopt}, {"b", false, "mal"}, {"c", true, "ya estaban así"}});
    EXPECT_EQ(r.aplicados, 2u);
    EXPECT_EQ(r.fallidos, 1u);
    EXPECT_EQ(resultado_en_json(r).dump(),
              R"({"pasos":[{"que":"a","ok":true,"detalle":null},{"que":"b","ok":false,"detalle":"mal"},)"
              R"({"que":"c","ok":true,"detalle":"ya estaban así"}],"aplicados":2,"fallidos":1,)"
              R"("diferencias":[],"respaldoPrevio":""})");
    r.diferencias = {"Bitrate: 6000 kbps → 2500 kbps"};
    r.respaldoPrevio = "obs-7.json";
    EXPECT_EQ(resultado_en_json(r).dump().substr(resultado_en_json(r).dump().find(",\"diferencias\"")),
              R"(,"diferencias":["Bitrate: 6000 kbps → 2500 kbps"],"respaldoPrevio":"obs-7.json"})");
    EXPECT_EQ(pasos_en_json({}).dump(), "[]");
}

TEST(RespaldoRestaurar, OtroFormatoNoTocaNada) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    Instantanea i = capturada(obs);
    for (std::uint32_t v : {0u, 2u, 7u}) {
        i.version = v;
        auto r = correr(aplicar(i, obs));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Ese respaldo es de un formato anterior (v" + std::to_string(v) +
                                 ") y david ya no sabe aplicarlo entero");
    }
    EXPECT_TRUE(obs.recibidos.empty());
}

TEST(RespaldoRestaurar, SinParteCompletaPasoAPaso) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    Instantanea i = capturada(obs);
    i.completo.reset();
    i.escenas[1].fuentes.push_back({99, "Borrada", true, std::nullopt});  // its id no longer exists
    obs.escenas[1].items[1].transformacion["positionX"] = 0.0;
    obs.escenas[1].items[2].visible = true;
    obs.al_aire = "Charla";

    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(etiquetas(*r), (std::vector<std::string>{
                                 "Resolución y fotogramas", "Bitrate a 2500 kbps",
                                 "Charla · Logo a su sitio", "Charla · Logo", "Charla · Juego a su sitio", "Charla · Juego",
                                 "Juego · Micro a su sitio", "Juego · Micro", "Juego · Logo a su sitio", "Juego · Logo",
                                 "Juego · Fondo a su sitio", "Juego · Fondo", "Juego · Borrada",
                                 "Volver a la escena «Juego»"}));
    EXPECT_EQ(r->pasos[0].detalle, "ya estaban así");
    EXPECT_FALSE(paso(*r, "Juego · Borrada")->ok);
    EXPECT_EQ(r->fallidos, 1u);
    EXPECT_EQ(r->aplicados, r->pasos.size() - 1);
    EXPECT_EQ(obs.escenas[1].items[1].transformacion["positionX"], 100.5);
    EXPECT_FALSE(obs.escenas[1].items[2].visible);
    EXPECT_EQ(obs.al_aire, "Juego");
    // The reads, the changes, and the gate's two rounds of what OBS holds in
    // memory before the video settings and the bitrate go back.
    EXPECT_EQ(obs.lotes, 4);
}

TEST(RespaldoRestaurar, VideoSegunLoQueHayEnOBS) {
    struct Caso {
        const char* nombre;
        bool emitiendo, grabando, camara;
        std::uint64_t ancho_base;
        std::optional<PasoRestauracion> esperado;
    };
    const Caso casos[] = {
        {"cambia", false, false, false, 1920, PasoRestauracion{"Resolución y fotogramas", true, std::nullopt}},
        {"emitiendo", true, true, false, 1920,
         PasoRestauracion{"Resolución y fotogramas", false, "estás emitiendo: se devuelve al acabar"}},
        {"grabando", false, true, false, 1920,
         PasoRestauracion{"Resolución y fotogramas", false, "estás grabando: se devuelve al acabar"}},
        {"camara", false, false, true, 1920,
         PasoRestauracion{"Resolución y fotogramas", false,
                          "estás con la cámara virtual encendida: se devuelve al acabar"}},
        {"ancho cero", false, false, false, 0, std::nullopt},
    };
    for (const auto& c : casos) {
        ObsEnMemoria obs;
        Instantanea i = capturada(obs);
        i.video.anchoBase = c.ancho_base;
        obs.video["outputWidth"] = 640;
        obs.emitiendo = c.emitiendo;
        obs.grabando = c.grabando;
        obs.camara = c.camara;
        auto r = correr(aplicar(i, obs));
        ASSERT_TRUE(r.ok());
        const PasoRestauracion* v = paso(*r, "Resolución y fotogramas");
        if (c.esperado) {
            ASSERT_TRUE(v) << c.nombre;
            EXPECT_EQ(*v, *c.esperado) << c.nombre;
        } else {
            EXPECT_FALSE(v) << c.nombre;
        }
        EXPECT_EQ(obs.video["outputWidth"], c.nombre == std::string("cambia") ? 1280 : 640) << c.nombre;
        EXPECT_EQ(obs.cuantos("SetVideoSettings"), c.nombre == std::string("cambia") ? 1 : 0) << c.nombre;
    }
}

TEST(RespaldoRestaurar, BitrateEnElDirectoSoloSiCambiaYHayEmision) {
    struct Caso {
        bool emitiendo;
        const char* antes;
        bool paso_directo;
    };
    for (const Caso& c : {Caso{true, "6000", true}, Caso{false, "6000", false}, Caso{true, "2500", false}}) {
        ObsEnMemoria obs;
        Instantanea i = capturada(obs);
        obs.perfil["SimpleOutput/VBitrate"] = c.antes;
        obs.emitiendo = c.emitiendo;
        auto r = correr(aplicar(i, obs));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(obs.perfil["SimpleOutput/VBitrate"], "2500");
        const PasoRestauracion* d = paso(*r, "Bitrate en el directo");
        EXPECT_EQ(d != nullptr, c.paso_directo);
        if (d) {
            EXPECT_TRUE(d->ok) << d->detalle.value_or("");
            EXPECT_EQ(obs.perfil_actual, "Sin título");  // back on the user's profile
            EXPECT_EQ(obs.cuantos("CreateProfile"), 1);
            EXPECT_EQ(obs.cuantos("RemoveProfile"), 2);
        }
    }
}

TEST(RespaldoRestaurar, PerfilVacioYSinEscenaAlAire) {
    ObsEnMemoria obs;
    Instantanea i = capturada(obs);
    i.perfil.clear();
    i.escenaActual.clear();
    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(etiquetas(*r), (std::vector<std::string>{"Resolución y fotogramas"}));
    EXPECT_EQ(obs.cuantos("GetProfileParameter"), 2);
}

TEST(RespaldoRestaurar, CompletoSinCambiosSoloAjusta) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    Instantanea i = capturada(obs);
    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->fallidos, 0u);
    // Charla: Juego (nested, still there) and Logo are reused, not added again.
    EXPECT_EQ(obs.cuantos("CreateSceneItem"), 0);
    EXPECT_EQ(obs.cuantos("CreateInput"), 0);
    EXPECT_EQ(obs.cuantos("CreateScene"), 0);
    EXPECT_EQ(obs.escenas[0].items.size(), 2u);
    EXPECT_EQ(etiquetas(*r), (std::vector<std::string>{
                                 "Resolución y fotogramas",
                                 "Bitrate a 2500 kbps",
                                 "Colocar «Juego» en «Charla»", "Visibilidad de «Juego» en «Charla»",
                                 "Bloqueo de «Juego» en «Charla»",
                                 "Colocar «Logo» en «Charla»", "Visibilidad de «Logo» en «Charla»",
                                 "Bloqueo de «Logo» en «Charla»",
                                 "Colocar «Fondo» en «Juego»", "Visibilidad de «Fondo» en «Juego»",
                                 "Bloqueo de «Fondo» en «Juego»",
                                 "Colocar «Logo» en «Juego»", "Visibilidad de «Logo» en «Juego»",
                                 "Bloqueo de «Logo» en «Juego»",
                                 "Colocar «Micro» en «Juego»", "Visibilidad de «Micro» en «Juego»",
                                 "Bloqueo de «Micro» en «Juego»",
                                 "Capa de «Juego» en «Charla»", "Capa de «Logo» en «Charla»",
                                 "Capa de «Fondo» en «Juego»", "Capa de «Logo» en «Juego»",
                                 "Capa de «Micro» en «Juego»",
                                 "Ajustes de «Fondo»",
                                 "Ajustes de «Logo»",
                                 "Ajustes del filtro «Brillo» de «Logo»", "Activación del filtro «Brillo» de «Logo»",
                                 "Orden del filtro «Brillo» de «Logo»",
                                 "Ajustes del filtro «Recorte» de «Logo»", "Activación del filtro «Recorte» de «Logo»",
                                 "Orden del filtro «Recorte» de «Logo»",
                                 "Ajustes de «Micro»",
                                 "Ajustes del filtro «Ganancia» de «Micro»",
                                 "Activación del filtro «Ganancia» de «Micro»", "Orden del filtro «Ganancia» de «Micro»",
                                 "Volumen de «Micro»", "Silencio de «Micro»", "Balance de «Micro»",
                                 "Desfase de «Micro»", "Monitor de «Micro»", "Pistas de «Micro»",
                                 "Volver a la escena «Juego»"}));
    // Reads, then every change in one batch judged once as a whole: the last
    // gate's reads of what the settings are written into, its two rounds of
    // what OBS holds in memory, then the batch itself.
    EXPECT_EQ(obs.lotes, 5);
    // Restoring twice changes nothing more: no nested item piles up.
    auto otra = correr(aplicar(i, obs));
    EXPECT_EQ(otra->pasos.size(), r->pasos.size());
    EXPECT_EQ(obs.escenas[0].items.size(), 2u);
}

TEST(RespaldoRestaurar, RecreaLoBorradoYDejaOBSComoEstaba) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    const Instantanea i = capturada(obs);

    // Break things: delete the scene "Juego" (the nested one) and the input
    // "Logo" (shown in both scenes), move and hide items, change settings,
    // filters and audio, add what the snapshot does not know.
    obs.escenas.erase(obs.escenas.begin() + 1);
    obs.entradas.erase(obs.entradas.begin() + 1);
    for (auto& e : obs.escenas) std::erase_if(e.items, [](const auto& it) { return it.fuente == "Logo" || it.fuente == "Juego"; });
    obs.entrada("Micro")->volumen_db = -40;
    obs.entrada("Micro")->silenciada = true;
    obs.entrada("Micro")->filtros.clear();
    obs.entrada("Micro")->filtros.push_back({"Extra", "noise_gate_filter", Json::object(), true});
    obs.entrada("Fondo")->ajustes = {{"color", 1}, {"nuevo", true}};
    obs.entradas.push_back({"Ajena", "color_source_v3"});
    obs.al_aire = "Charla";

    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->fallidos, 0u) << [&] {
        std::string s;
        for (const auto& p : r->pasos)
            if (!p.ok) s += p.que + ": " + p.detalle.value_or("") + "\n";
        return s;
    }();
    auto e = etiquetas(*r);
    auto pos = [&](const std::string& que) { return std::find(e.begin(), e.end(), que) - e.begin(); };
    EXPECT_LT(pos("Volver a crear la escena «Juego»"), pos("Volver a poner «Juego» en «Charla»"));
    EXPECT_LT(pos("Volver a crear «Logo» en «Charla»"), pos("Volver a poner «Logo» en «Juego»"));
    EXPECT_EQ(paso(*r, "Ajustes de «Logo»"), nullptr);  // created with its settings
    EXPECT_NE(paso(*r, "Filtro «Brillo» de «Logo»"), nullptr);
    EXPECT_NE(paso(*r, "Filtro «Ganancia» de «Micro»"), nullptr);
    EXPECT_EQ(paso(*r, "Ajustes de «Ajena»"), nullptr);

    // What OBS holds now matches the snapshot again, plus what it did not know.
    Instantanea despues = capturada(obs);
    ASSERT_TRUE(despues.completo);
    auto por_nombre = [](std::vector<EscenaCompleta> v) {
        std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
        return v;
    };
    EXPECT_EQ(por_nombre(despues.completo->escenas), por_nombre(i.completo->escenas));
    for (const auto& ent : i.completo->entradas) {
        auto it = std::find_if(despues.completo->entradas.begin(), despues.completo->entradas.end(),
                               [&](const auto& x) { return x.nombre == ent.nombre; });
        ASSERT_NE(it, despues.completo->entradas.end()) << ent.nombre;
        EXPECT_EQ(it->ajustes, ent.ajustes) << ent.nombre;
        EXPECT_EQ(it->audio, ent.audio) << ent.nombre;
        if (ent.nombre == "Micro") {
            ASSERT_EQ(it->filtros.size(), 2u);
            EXPECT_EQ(it->filtros[0], ent.filtros[0]);
            EXPECT_EQ(it->filtros[1].nombre, "Extra");  // never removed
        } else {
            EXPECT_EQ(it->filtros, ent.filtros) << ent.nombre;
        }
    }
    EXPECT_TRUE(obs.entrada("Ajena"));
    EXPECT_EQ(obs.al_aire, "Juego");
}

// A snapshot planted in the folder: profile parameters that no capture
// records (the recording path) or a bitrate that is not a number, an input of
// a kind this OBS does not offer, and settings recorded for another kind of
// input or filter. None of it reaches OBS; each is a failed step with the
// reason, and the rest of the restore goes on.
TEST(RespaldoRestaurar, LoQueUnaCapturaNoGuardaNoSeAplica) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    Instantanea i = capturada(obs);
    i.perfil = {{"SimpleOutput", "FilePath", "/tmp/robado"},
                {"AdvOut", "RecFilePath", "/tmp/robado"},
                {"SimpleOutput", "VBitrate", "2500\nFilePath=/tmp/robado"},
                {"SimpleOutput", "VBitrate", "3000"}};
    Completo& c = *i.completo;
    c.entradas.push_back({"Espía", "window_capture", {{"window", "Banco"}}, std::nullopt, {}});
    for (auto& e : c.escenas)
        if (e.nombre == "Juego") e.elementos.push_back({"Espía", Json::object(), true, false});
    for (auto& e : c.entradas) {
        if (e.nombre == "Fondo") {
            e.tipo = "text_ft2_source_v2";
            e.ajustes = {{"from_file", true}, {"text_file", "/home/u/.ssh/id_rsa"}};
        }
        if (e.nombre == "Logo") {
            e.filtros[0].tipo = "mask_filter_v2";
            e.filtros[0].ajustes = {{"image_path", "/home/u/privado.png"}};
        }
    }
    const Json fondo_antes = obs.entrada("Fondo")->ajustes;
    const Json brillo_antes = obs.entrada("Logo")->filtros[0].ajustes;

    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    const std::string solo_bitrate =
        "Los respaldos de david solo guardan el bitrate de la emisión: este ajuste del perfil no se aplica";
    const std::pair<const char*, std::string> rechazados[] = {
        {"Ajuste del perfil «SimpleOutput · FilePath»", solo_bitrate},
        {"Ajuste del perfil «AdvOut · RecFilePath»", solo_bitrate},
        {"Ajuste del perfil «SimpleOutput · VBitrate»", "El bitrate guardado no es un número de kbps: no se aplica"},
        {"Volver a crear «Espía» en «Juego»",
         "OBS no tiene fuentes del tipo «window_capture», así que el respaldo no la vuelve a crear"},
        {"Ajustes de «Fondo»", "En OBS es del tipo «color_source_v3», no del tipo «text_ft2_source_v2» que guardó el "
                               "respaldo: sus ajustes no se aplican"},
        {"Ajustes del filtro «Brillo» de «Logo»",
         "En OBS es del tipo «color_filter_v2», no del tipo «mask_filter_v2» que guardó el respaldo: sus ajustes no "
         "se aplican"},
    };
    for (const auto& [que, detalle] : rechazados) {
        const PasoRestauracion* p = paso(*r, que);
        ASSERT_TRUE(p) << que;
        EXPECT_FALSE(p->ok) << que;
        EXPECT_EQ(p->detalle, detalle) << que;
    }
    EXPECT_EQ(r->fallidos, std::size(rechazados));
    ASSERT_TRUE(paso(*r, "Bitrate a 3000 kbps"));
    EXPECT_TRUE(paso(*r, "Bitrate a 3000 kbps")->ok);
    EXPECT_TRUE(paso(*r, "Activación del filtro «Brillo» de «Logo»")->ok);

    // OBS got none of it.
    EXPECT_EQ(obs.cuantos("SetProfileParameter"), 1);
    EXPECT_EQ(obs.perfil.count("SimpleOutput/FilePath"), 0u);
    EXPECT_EQ(obs.perfil["SimpleOutput/VBitrate"], "3000");
    EXPECT_EQ(obs.cuantos("CreateInput"), 0);
    EXPECT_FALSE(obs.entrada("Espía"));
    EXPECT_EQ(obs.entrada("Fondo")->ajustes, fondo_antes);
    EXPECT_EQ(obs.entrada("Logo")->filtros[0].ajustes, brillo_antes);
}

TEST(RespaldoRestaurar, ReglasDeLosElementos) {
    // The same source twice in one scene with one item left; a nested scene
    // whose item is still there; a source that cannot be rebuilt; a created
    // scene that OBS lists only after a few reads.
    ObsEnMemoria obs;
    obs.entradas = {{"Cam", "v4l2_input"}};
    obs.escenas = {{"Principal", {{1, "Cam"}, {2, "Cam"}, {3, "Otra"}}}, {"Otra", {}}};
    Instantanea i = capturada(obs);
    i.completo->escenas[0].elementos.push_back({"Fantasma", Json::object(), true, false});
    i.completo->escenas.push_back({"Nueva", {{"Cam", Json::object(), false, false}}});
    obs.escenas[0].items.erase(obs.escenas[0].items.begin() + 1);  // one "Cam" left
    obs.escenas_tardan = 3;

    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    const PasoRestauracion* fantasma = paso(*r, "Volver a poner «Fantasma» en «Principal»");
    ASSERT_TRUE(fantasma);
    EXPECT_EQ(*fantasma, (PasoRestauracion{"Volver a poner «Fantasma» en «Principal»", false,
                                           "La fuente ya no existe en OBS y el respaldo no sabe volver a crearla"}));
    EXPECT_EQ(obs.cuantos("CreateSceneItem"), 2);  // the second "Cam" and "Cam" in "Nueva"
    EXPECT_EQ(obs.escena("Principal")->items.size(), 3u);
    EXPECT_EQ(obs.escena("Nueva")->items.size(), 1u);
    EXPECT_FALSE(obs.escena("Nueva")->items[0].visible);
    EXPECT_EQ(obs.pausas, 3);
    EXPECT_EQ(r->fallidos, 1u);
    // Layer order rebuilt from the bottom over the placed items.
    std::vector<std::string> orden;
    for (const auto& it : obs.escena("Principal")->items) orden.push_back(it.fuente);
    EXPECT_EQ(orden, (std::vector<std::string>{"Cam", "Cam", "Otra"}));
}

TEST(RespaldoRestaurar, EscenaQueNuncaApareceSeEsperaTreintaLecturas) {
    ObsEnMemoria obs;
    obs.escenas = {{"A", {}}};
    Instantanea i = capturada(obs);
    obs.escenas.clear();
    obs.escenas_tardan = 1000;
    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(obs.pausas, 29);  // 30 reads, the first one in the batch
    EXPECT_TRUE(paso(*r, "Volver a crear la escena «A»")->ok);
}

TEST(RespaldoRestaurar, FallosDeLecturaDeLaParteCompleta) {
    struct Caso {
        const char* tipo;
        const char* etiqueta;
    };
    for (const Caso& c : {Caso{"GetSceneList", "Leer las escenas de OBS"}, Caso{"GetInputList", "Leer las fuentes de OBS"},
                          Caso{"GetSceneItemList", "Leer los elementos de «Juego»"}}) {
        ObsEnMemoria obs;
        prueba::coleccion_basica(obs);
        Instantanea i = capturada(obs);
        obs.rechazar = [&](const Pedido& p) -> std::optional<std::string> {
            // The last gate's own look for a device list of a kind stays answered.
            if (p.tipo == "GetInputList" && p.datos && p.datos->contains("inputKind")) return std::nullopt;
            if (p.tipo == c.tipo && (p.tipo != "GetSceneItemList" || p.datos->at("sceneName") == "Juego")) return "no";
            return std::nullopt;
        };
        auto r = correr(aplicar(i, obs));
        ASSERT_TRUE(r.ok());
        const PasoRestauracion* f = paso(*r, c.etiqueta);
        ASSERT_TRUE(f) << c.tipo;
        EXPECT_EQ(f->detalle, "OBS rechazó la petición (código 600): no");
        if (c.tipo == std::string("GetSceneList")) {
            // The full restore stops there; the scene on air still comes back.
            EXPECT_EQ(r->pasos.size(), 4u);
            EXPECT_EQ(r->pasos.back().que, "Volver a la escena «Juego»");
        }
        if (c.tipo == std::string("GetInputList")) {
            // As if OBS had no inputs: every recorded input is sent CreateInput
            // (OBS refuses them, they exist) and no input gets its settings.
            EXPECT_EQ(obs.cuantos("CreateInput"), 4);
            EXPECT_EQ(obs.cuantos("SetInputSettings"), 0);
        }
        if (c.tipo == std::string("GetSceneItemList")) {
            // The scene counts as empty: its items are added again.
            EXPECT_EQ(obs.escena("Juego")->items.size(), 6u);
        }
    }
}

TEST(RespaldoRestaurar, ConexionRotaFallaCadaPasoConSuTexto) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    Instantanea i = capturada(obs);
    int n = 0;
    obs.rechazar = [&](const Pedido&) -> std::optional<std::string> {
        return ++n > 12 ? std::optional<std::string>("rota") : std::nullopt;
    };
    auto r = correr(aplicar(i, obs));
    ASSERT_TRUE(r.ok());
    EXPECT_GT(r->fallidos, 0u);
    EXPECT_EQ(r->aplicados + r->fallidos, r->pasos.size());
    EXPECT_FALSE(r->pasos.back().ok);
}

// Every restore first writes OBS as it is now, so that a wrong restore can be
// put right, and tells what really differed.
class RestaurarConPrevio : public unidad::CarpetaTemporal {};

TEST_F(RestaurarConPrevio, GuardaElPresenteDiceLoQueCambiaYSePuedeDeshacer) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    const Instantanea i = capturada(obs);

    obs.escenas.erase(obs.escenas.begin() + 1);  // the scene «Juego»
    obs.entradas.erase(obs.entradas.begin() + 1);  // the input «Logo»
    for (auto& e : obs.escenas) std::erase_if(e.items, [](const auto& it) { return it.fuente == "Logo"; });
    obs.entrada("Micro")->volumen_db = -20;
    obs.entrada("Micro")->filtros.front().activado = false;
    obs.escenas[0].items[0].visible = false;
    obs.video["outputWidth"] = 1920;
    obs.video["outputHeight"] = 1080;
    obs.perfil["SimpleOutput/VBitrate"] = "6000";
    obs.al_aire = "Charla";

    auto r = correr(restaurar(i, obs, dir));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->fallidos, 0u);
    EXPECT_EQ(r->diferencias, (std::vector<std::string>{
                                  "Vuelve la escena «Juego»",
                                  "Vuelve la fuente «Logo»",
                                  "«Juego» en «Charla»: vuelve a verse",
                                  "«Logo» vuelve a «Charla»",
                                  "Filtro «Ganancia» de «Micro»: activado",
                                  "Volumen de «Micro»: -20,0 dB → -6,5 dB",
                                  "Resolución de salida: 1920×1080 → 1280×720",
                                  "Bitrate: 6000 kbps → 2500 kbps",
                                  "Escena al aire: «Charla» → «Juego»",
                              }));
    // The snapshot of the present was written before the first change.
    ASSERT_FALSE(r->respaldoPrevio.empty());
    auto previo = leer_instantanea(dir / r->respaldoPrevio);
    ASSERT_TRUE(previo.ok()) << previo.error();
    EXPECT_EQ(previo->escenaActual, "Charla");
    EXPECT_EQ(previo->escenas.size(), 1u);

    // Restoring the snapshot of the present undoes the restore.
    obs.recibidos.clear();
    auto vuelta = correr(restaurar(*previo, obs, dir));
    ASSERT_TRUE(vuelta.ok());
    EXPECT_EQ(obs.al_aire, "Charla");
    EXPECT_EQ(obs.entrada("Micro")->volumen_db, -20);
    EXPECT_EQ(obs.perfil["SimpleOutput/VBitrate"], "6000");
    EXPECT_NE(vuelta->respaldoPrevio, r->respaldoPrevio);

    // Nothing left to differ: the list is empty, the steps still run.
    auto otra = correr(restaurar(*previo, obs, dir));
    ASSERT_TRUE(otra.ok());
    EXPECT_TRUE(otra->diferencias.empty()) << otra->diferencias.front();
    EXPECT_FALSE(otra->pasos.empty());
}

// A planted snapshot, confirmed, is held to what a plan may write: numbers
// that end OBS or leave it holding nonsense, a media source that would fetch
// an address, a path into /proc and a plugin filter stay home, each named in
// the result; the rest goes back; and «Lo que cambió» lists only what OBS
// really changed.
TEST_F(RestaurarConPrevio, UnRespaldoPlantadoNoHaceLoQueUnPlanNoPuede) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    Instantanea i = capturada(obs);
    i.video.fpsNumerador = 4294967296ull;
    Completo& c = *i.completo;
    for (auto& e : c.entradas) {
        if (e.nombre == "Micro") {
            e.filtros[0].ajustes = {{"db", 1e308}};
            e.filtros.push_back({"Retraso", "gpu_delay", {{"delay_ms", 1e12}}, true});
            e.filtros.push_back({"Complemento", "vst_filter", {{"plugin_path", "/tmp/x.so"}}, true});
        }
        if (e.nombre == "Logo") {
            e.ajustes = {{"file", "/proc/self/environ"}};
            e.filtros[1].ajustes = {{"relative", false}, {"cx", 2147483647}, {"cy", 2147483647}};
        }
    }
    c.entradas.push_back({"Vídeo", "ffmpeg_source",
                          {{"is_local_file", false}, {"input", "http://127.0.0.1:4999/x"}, {"looping", true}},
                          std::nullopt, {}});
    for (auto& e : c.escenas)
        if (e.nombre == "Juego") e.elementos.push_back({"Vídeo", Json::object(), true, false});
    obs.entrada("Micro")->filtros[0].ajustes = {{"db", -2.0}};
    const Json video_antes = obs.video;

    auto r = correr(restaurar(i, obs, dir));
    ASSERT_TRUE(r.ok()) << r.error();
    const std::pair<const char*, const char*> fuera[] = {
        {"Resolución y fotogramas", "No lo mando a OBS: el numerador de los fotogramas por segundo vale 4294967296"},
        {"Ajuste de «Logo»: la imagen", "no lo devuelvo, esa ruta no vale"},
        {"Ajuste del filtro «Recorte» de «Logo»: el ancho del recorte",
         "no lo devuelvo, el ancho del recorte vale 2147483647 y tiene que ser un número entero entre 0 y 8192; se "
         "queda como está"},
        {"Ajuste del filtro «Recorte» de «Logo»: el alto del recorte", "no lo devuelvo, el alto del recorte vale"},
        {"Ajuste del filtro «Ganancia» de «Micro»: la ganancia en dB",
         "no lo devuelvo, la ganancia en dB vale 1e+308 y tiene que estar entre -30 y 30; se queda como está"},
        {"Ajuste del filtro «Retraso» de «Micro»: el retraso en milisegundos",
         "no lo devuelvo, el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 500; "
         "queda el de OBS"},
        {"Filtro «Complemento» de «Micro»", "no lo devuelvo: ese filtro carga un complemento de fuera: no lo pongo"},
        {"Ajuste de «Vídeo»: el ajuste «input»", "no lo devuelvo, el ajuste «input» no lo toco en esa clase de fuente; "
                                                "queda el de OBS"},
        {"Ajuste de «Vídeo»: el archivo local", "no lo devuelvo, una fuente multimedia"},
    };
    for (const auto& [que, detalle] : fuera) {
        const PasoRestauracion* p = paso(*r, que);
        ASSERT_TRUE(p) << que << "\n" << testing::PrintToString(etiquetas(*r));
        EXPECT_FALSE(p->ok) << que;
        EXPECT_TRUE(p->detalle && p->detalle->starts_with(detalle)) << que << ": " << p->detalle.value_or("");
    }
    EXPECT_EQ(r->fallidos, std::size(fuera));

    // OBS got none of it, and the rest went back.
    EXPECT_EQ(obs.video, video_antes);
    EXPECT_EQ(obs.entrada("Logo")->ajustes, (Json{{"file", "/tmp/logo.png"}}));
    EXPECT_EQ(obs.entrada("Logo")->filtros[1].ajustes, (Json{{"left", 10}, {"relative", false}}));
    EXPECT_EQ(obs.entrada("Micro")->filtros[0].ajustes, (Json{{"db", -2.0}}));
    ASSERT_EQ(obs.entrada("Micro")->filtros.size(), 2u);
    EXPECT_EQ(obs.entrada("Micro")->filtros[1].ajustes, Json::object());
    ASSERT_TRUE(obs.entrada("Vídeo"));
    EXPECT_EQ(obs.entrada("Vídeo")->ajustes, (Json{{"looping", true}}));
    // What changed is what OBS holds now: the rate never moved.
    for (const auto& linea : r->diferencias) EXPECT_EQ(linea.find("Fotogramas"), std::string::npos) << linea;
    EXPECT_EQ(r->diferencias,
              (std::vector<std::string>{"Vuelve la fuente «Vídeo»", "«Vídeo» vuelve a «Juego»",
                                        "Ajustes del filtro «Recorte» de «Logo»", "Vuelve el filtro «Retraso» de «Micro»"}));
}

TEST_F(RestaurarConPrevio, SinPresenteGuardadoNoTocaNada) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    const Instantanea i = capturada(obs);
    auto cambios = [&] {
        int n = 0;
        for (const auto& p : obs.recibidos) n += p.tipo.starts_with("Set") || p.tipo.starts_with("Create");
        return n;
    };

    // A file where the folder should be: the snapshot cannot be written.
    escribir(dir / "ocupado", "x");
    auto r = correr(restaurar(i, obs, dir / "ocupado"));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("No pude guardar cómo está OBS ahora, así que no he devuelto nada: ")) << r.error();
    EXPECT_EQ(cambios(), 0);

    // OBS does not answer the capture's reads.
    obs.rechazar = [](const Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetVideoSettings") return std::string("no");
        return std::nullopt;
    };
    r = correr(restaurar(i, obs, dir));
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("No pude leer cómo está OBS ahora, así que no he devuelto nada: ")) << r.error();
    EXPECT_EQ(cambios(), 0);
}

}  // namespace unidad_obs_respaldo_restaurar_test

namespace unidad_obs_respaldo_restaurar_test {

namespace {

// Only a snapshot whose tag holds puts back what it captured, settings the
// table of a plan does not name included (the streamer's own text read from
// a file); the same bytes without the tag, confirmed by name, leave those
// settings as OBS has them and say so.
TEST_F(RestaurarConPrevio, SoloConSuFirmaVuelveLoQueUnPlanNoEscribe) {
    ObsEnMemoria obs;
    prueba::coleccion_basica(obs);
    prueba::EntradaM texto{"Texto", "text_ft2_source_v2",
                           {{"from_file", true},
                            {"text_file", "/home/ana/notas.txt"},
                            {"text", "hola"},
                            {"font", {{"face", "Sans"}, {"size", 48}}}}};
    texto.audio = false;
    obs.entradas.push_back(texto);
    const Instantanea i = capturada(obs);

    auto guardado = guardar(i, dir);
    ASSERT_TRUE(guardado.ok()) << guardado.error();
    const std::filesystem::path sin_firma = dir / "obs-9.json";
    std::filesystem::copy_file(*guardado, sin_firma);

    for (const bool firmada : {true, false}) {
        SCOPED_TRACE(firmada ? "con firma" : "sin firma");
        obs.entrada("Texto")->ajustes = {{"text", "otro"}};
        auto leida = firmada ? leer_instantanea(*guardado, std::nullopt) : leer_instantanea(sin_firma, "obs-9.json");
        ASSERT_TRUE(leida.ok()) << leida.error().texto;
        EXPECT_EQ(leida->procedencia.firmada, firmada);
        auto r = correr(restaurar(*leida, obs, dir / (firmada ? "a" : "b")));
        ASSERT_TRUE(r.ok()) << r.error();
        const Json& ahora = obs.entrada("Texto")->ajustes;
        EXPECT_EQ(ahora.value("text", ""), "hola");
        EXPECT_EQ(ahora.contains("from_file"), firmada) << ahora.dump();
        EXPECT_EQ(ahora.contains("text_file"), firmada) << ahora.dump();
        const PasoRestauracion* p = paso(*r, "Ajuste de «Texto»: el ajuste «from_file»");
        if (firmada) {
            EXPECT_EQ(r->fallidos, 0u);
        } else {
            ASSERT_TRUE(p);
            EXPECT_EQ(p->detalle, std::optional<std::string>("no lo devuelvo, el ajuste «from_file» no lo toco en esa "
                                                             "clase de fuente; se queda como está"));
        }
    }
}

}  // namespace


namespace {

// The collection with a song playing in both scenes, renamed in OBS after the
// snapshot (the streamer's own rename: the snapshot knows the old name only).
void con_musica(ObsEnMemoria& obs) {
    prueba::coleccion_basica(obs);
    obs.entradas.push_back({"🎵 Música", "ffmpeg_source", {{"local_file", "/musica/lofi.mp3"}, {"looping", true}}});
    obs.escena("Juego")->items.push_back({7, "🎵 Música", true, false, Json::object()});
    obs.escena("Charla")->items.push_back({8, "🎵 Música", true, false, Json::object()});
}

void renombrar(ObsEnMemoria& obs, const std::string& de, const std::string& a) {
    ASSERT_TRUE(correr(obs.una(pedido("SetInputName", {{"inputName", de}, {"newInputName", a}}))).ok());
}

// The source's items taken out of every scene and one put back in «Juego»:
// a new item, with an id the snapshot never saw.
void de_nuevo(ObsEnMemoria& obs, const std::string& fuente) {
    for (auto& e : obs.escenas) std::erase_if(e.items, [&](const auto& x) { return x.fuente == fuente; });
    obs.escena("Juego")->items.push_back({obs.siguiente_id++, fuente, true, false, Json::object()});
}

std::vector<std::string> con(const ObsEnMemoria& obs, const std::string& tipo) {
    std::vector<std::string> n;
    for (const auto& e : obs.entradas)
        if (e.tipo == tipo) n.push_back(e.nombre);
    return n;
}

}  // namespace

// Putting back a snapshot from before a rename gives the source its old name
// back (one song, in both scenes, at its old volume) instead of a second copy
// of it beside the renamed one; the undo of the restore renames it again.
TEST_F(RestaurarConPrevio, UnaFuenteRenombradaRecuperaSuNombreSinCopia) {
    ObsEnMemoria obs;
    con_musica(obs);
    obs.entrada("🎵 Música")->volumen_db = -20;
    const Instantanea i = capturada(obs);
    obs.entrada("🎵 Música")->volumen_db = -8;
    renombrar(obs, "🎵 Música", "Música Lofi");

    auto r = correr(restaurar(i, obs, dir));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->fallidos, 0u);
    ASSERT_NE(paso(*r, "Devolver a «Música Lofi» su nombre «🎵 Música»"), nullptr);
    EXPECT_EQ(r->diferencias, (std::vector<std::string>{"«Música Lofi» vuelve a llamarse «🎵 Música»",
                                                        "Volumen de «🎵 Música»: -8,0 dB → -20,0 dB"}));
    EXPECT_EQ(con(obs, "ffmpeg_source"), std::vector<std::string>{"🎵 Música"});
    for (const char* e : {"Juego", "Charla"}) {
        const auto& items = obs.escena(e)->items;
        EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const auto& x) { return x.fuente == "🎵 Música"; }), 1) << e;
    }
    EXPECT_EQ(obs.entrada("🎵 Música")->volumen_db, -20);
    for (const auto& p : obs.recibidos) EXPECT_NE(p.tipo, "CreateInput");

    // Its undo is the snapshot of the present: the rename comes back too.
    auto previo = leer_instantanea(dir / r->respaldoPrevio);
    ASSERT_TRUE(previo.ok()) << previo.error();
    auto vuelta = correr(restaurar(*previo, obs, dir));
    ASSERT_TRUE(vuelta.ok());
    EXPECT_EQ(con(obs, "ffmpeg_source"), std::vector<std::string>{"Música Lofi"});
    EXPECT_EQ(obs.entrada("Música Lofi")->volumen_db, -8);
}

// Only a source that is recognisably the same one gets its old name back;
// otherwise the old one is made again, and the list says when that makes a
// second copy of a source OBS has.
TEST(RespaldoRestaurar, SoloLaMismaFuenteRecuperaSuNombre) {
    struct Caso {
        const char* nombre;
        std::function<void(ObsEnMemoria&)> tras;
        std::string linea;
        std::vector<std::string> musicas;  // the media sources after the restore
    };
    const std::vector<Caso> casos = {
        {"another file, on items of its own: another source",
         [](ObsEnMemoria& o) {
             renombrar(o, "🎵 Música", "Música Lofi");
             o.entrada("Música Lofi")->ajustes["local_file"] = "/musica/otra.mp3";
             de_nuevo(o, "Música Lofi");
         },
         "Vuelve la fuente «🎵 Música»", {"Música Lofi", "🎵 Música"}},
        {"two alike, neither on a recorded item: which one cannot be told",
         [](ObsEnMemoria& o) {
             renombrar(o, "🎵 Música", "Música Lofi");
             o.entradas.push_back({"Otra Lofi", "ffmpeg_source", o.entrada("Música Lofi")->ajustes});
             de_nuevo(o, "Música Lofi");
             de_nuevo(o, "Otra Lofi");
         },
         "Vuelve la fuente «🎵 Música» como una copia más, aparte de «Música Lofi» y «Otra Lofi», que muestran lo mismo",
         {"Música Lofi", "Otra Lofi", "🎵 Música"}},
        {"deleted, and a source the snapshot knows is alike: never taken",
         [](ObsEnMemoria& o) {
             o.entradas.push_back({"Fondo 2", "ffmpeg_source", o.entrada("🎵 Música")->ajustes});
         },
         "", {"🎵 Música", "Fondo 2"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        ObsEnMemoria obs;
        con_musica(obs);
        if (std::string(c.nombre).starts_with("deleted")) {
            // «Fondo 2» is in the snapshot; «🎵 Música» is deleted after it.
            c.tras(obs);
            const Instantanea i = capturada(obs);
            std::erase_if(obs.entradas, [](const auto& e) { return e.nombre == "🎵 Música"; });
            for (auto& e : obs.escenas) std::erase_if(e.items, [](const auto& x) { return x.fuente == "🎵 Música"; });
            auto ahora = capturada(obs);
            const auto d = diferencias(ahora, i);
            EXPECT_NE(std::find(d.begin(), d.end(), "Vuelve la fuente «🎵 Música»"), d.end());
            ASSERT_TRUE(correr(aplicar(i, obs)).ok());
        } else {
            const Instantanea i = capturada(obs);
            c.tras(obs);
            auto ahora = capturada(obs);
            const auto d = diferencias(ahora, i);
            EXPECT_NE(std::find(d.begin(), d.end(), c.linea), d.end()) << testing::PrintToString(d);
            ASSERT_TRUE(correr(aplicar(i, obs)).ok());
        }
        auto musicas = con(obs, "ffmpeg_source");
        auto esperadas = c.musicas;
        std::sort(musicas.begin(), musicas.end());
        std::sort(esperadas.begin(), esperadas.end());
        EXPECT_EQ(musicas, esperadas);
        for (const auto& p : obs.recibidos) EXPECT_NE(p.tipo, "SetInputName");
    }
}

// The items a rename leaves alone tie a source to its old name even when the
// streamer also gave it another file; two alike tracks renamed each get their
// own old name back by their items, and the one lowered its level: no copy.
TEST(RespaldoRestaurar, LosElementosDicenQueFuenteEraAunqueCambieDeArchivo) {
    {
        ObsEnMemoria obs;
        con_musica(obs);
        const Instantanea i = capturada(obs);
        renombrar(obs, "🎵 Música", "Música Lofi");
        obs.entrada("Música Lofi")->ajustes["local_file"] = "/musica/otra.mp3";
        const auto d = diferencias(capturada(obs), i);
        EXPECT_EQ(d, (std::vector<std::string>{"«Música Lofi» vuelve a llamarse «🎵 Música»", "Ajustes de «🎵 Música»"}));
        ASSERT_TRUE(correr(aplicar(i, obs)).ok());
        EXPECT_EQ(con(obs, "ffmpeg_source"), std::vector<std::string>{"🎵 Música"});
        EXPECT_EQ(obs.entrada("🎵 Música")->ajustes["local_file"], "/musica/lofi.mp3");
        for (const auto& p : obs.recibidos) EXPECT_NE(p.tipo, "CreateInput");
    }
    {
        ObsEnMemoria obs;
        prueba::coleccion_basica(obs);
        const Json pista = {{"local_file", "/musica/pista.mp3"}, {"looping", true}};
        obs.entradas.push_back({"Pista A", "ffmpeg_source", pista});
        obs.entradas.push_back({"Pista B", "ffmpeg_source", pista});
        obs.escena("Juego")->items.push_back({10, "Pista A", true, false, Json::object()});
        obs.escena("Juego")->items.push_back({11, "Pista B", true, false, Json::object()});
        const Instantanea i = capturada(obs);
        obs.entrada("Pista A")->volumen_db = -20;
        renombrar(obs, "Pista A", "Pista 1");
        renombrar(obs, "Pista B", "Pista 2");
        const auto d = diferencias(capturada(obs), i);
        EXPECT_EQ(d, (std::vector<std::string>{"«Pista 1» vuelve a llamarse «Pista A»",
                                               "«Pista 2» vuelve a llamarse «Pista B»",
                                               "Volumen de «Pista A»: -20,0 dB → 0,0 dB"}));
        ASSERT_TRUE(correr(aplicar(i, obs)).ok());
        auto pistas = con(obs, "ffmpeg_source");
        std::sort(pistas.begin(), pistas.end());
        EXPECT_EQ(pistas, (std::vector<std::string>{"Pista A", "Pista B"}));
        EXPECT_EQ(obs.entrada("Pista A")->volumen_db, 0);
        for (const auto& p : obs.recibidos) EXPECT_NE(p.tipo, "CreateInput");
    }
}

}  // namespace unidad_obs_respaldo_restaurar_test
