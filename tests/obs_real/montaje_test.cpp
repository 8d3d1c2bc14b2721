// Scene building against the real OBS: a set-up of colour, image, text and
// audio inputs (the kinds this OBS has; its browser, camera and game sources
// are Windows-only or missing) is mounted beside a collection of the user's
// own (scenes, a nested scene, filters, transforms), checked in OBS, and
// undone; OBS is then compared with what it was before, field by field. The
// stock set-up leaves out what this OBS lacks. OBS killed in the middle of a
// mount leaves a record that the undo finishes once OBS is back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "json/campos.hpp"
#include "obs/canal.hpp"
#include "obs/montaje/comandos.hpp"
#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "obs/montaje/widget.hpp"
#include "obs/montaje/registro.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/diferencias.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/rutas.hpp"

namespace obs_real_montaje_test {

using Json = nlohmann::json;
using namespace obs::montaje;

namespace {

ElementoPlan color(std::string nombre, std::optional<Json> donde = std::nullopt) {
    return {std::move(nombre), Json{{"color", 4278255360u}, {"width", 64}, {"height", 36}}, std::move(donde),
            "color_source_v3"};
}

// A set-up of every kind of input this OBS has, one of them shown in two
// scenes, one wished under a name the user already has, and a browser page
// this OBS cannot show.
PlanMontaje plan_de_prueba() {
    PlanMontaje p;
    p.kit = "directo";
    p.escenas.push_back({"M Juego",
                         {color("M Fondo"),
                          {"david · Logo", Json{{"file", "/nonexistent/logo.png"}}, transformacion(1400, 770, 480, 270),
                           "image_source"},
                          // A text names its font: OBS's own default (256) is larger than its letters fit.
                          {"david · Rótulo",
                           Json{{"text", "Hola «david»"}, {"font", {{"face", "Sans Serif"}, {"size", 48}}}},
                           transformacion(72, 209.25, 1176, 661.5), "text_ft2_source_v2"},
                          {"david · Micro", Json{{"device_id", "default"}}, std::nullopt, "pulse_input_capture"},
                          elemento_diseno("Alertas", estudio::disenos::Pieza::Alertas, "/nonexistent/alertas.html")}});
    p.escenas.push_back({"M Charla", {color("M Fondo"), color("david · Marco", transformacion(0, 0, 960, 540))}});
    return p;
}

class MontajeReal : public prueba::ComandosObsReal {
protected:
    void registrar() override {
        estados.instalar<obs::EstadoObs>();
        obs::montaje::registrar(tabla);
    }
    std::filesystem::path montajes() { return dir / "david" / "montajes"; }
    // What the montages folder holds, each file whole, for a failure's message.
    std::string carpeta_de_montajes() {
        std::string texto = "\n--- " + montajes().string();
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(montajes(), ec))
            texto += "\n" + e.path().filename().string() + ":\n" + leer(e.path());
        return texto;
    }

    // The user's own collection: a nested scene, colour, image, text and
    // audio inputs, filters and transforms.
    void coleccion() {
        for (const char* e : {"M Principal", "M Anidada"}) ASSERT_TRUE(d.crear_escena(e).ok()) << e;
        ASSERT_TRUE(d.crear_color("M Principal", "M Fondo").ok());
        ASSERT_TRUE(d.crear_entrada("M Principal", "M Imagen", "image_source", {{"file", "/nonexistent/yo.png"}}).ok());
        ASSERT_TRUE(d.crear_entrada("M Anidada", "M Texto", "text_ft2_source_v2", {{"text", "mío"}}).ok());
        ASSERT_TRUE(d.crear_entrada("M Anidada", "M Mic", "pulse_input_capture", {{"device_id", "default"}}).ok());
        d.exigir("CreateSceneItem", {{"sceneName", "M Principal"}, {"sourceName", "M Anidada"}});
        const int id = d.exigir("GetSceneItemId", {{"sceneName", "M Principal"}, {"sourceName", "M Imagen"}})
                           .value("sceneItemId", -1);
        d.exigir("SetSceneItemTransform", {{"sceneName", "M Principal"},
                                           {"sceneItemId", id},
                                           {"sceneItemTransform", {{"positionX", 40.5}, {"rotation", 30.0}}}});
        d.exigir("CreateSourceFilter", {{"sourceName", "M Mic"}, {"filterName", "Ganancia"},
                                        {"filterKind", "gain_filter"}, {"filterSettings", {{"db", 6.5}}}});
        d.exigir("SetInputVolume", {{"inputName", "M Mic"}, {"inputVolumeDb", -12.5}});
    }

    obs::respaldo::Instantanea foto() {
        auto acceso = estado->conexion->intentar();
        EXPECT_TRUE(acceso.has_value() && (**acceso).has_value());
        auto r = prueba::correr(obs::respaldo::capturar(***acceso, 1), std::chrono::minutes(1));
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().mensaje);
        return r.ok() ? std::move(r).valor() : obs::respaldo::Instantanea{};
    }
    std::vector<std::string> nombres(const char* peticion, const char* lista, const char* clave) {
        std::vector<std::string> r;
        for (const auto& e : d.exigir(peticion).value(lista, Json::array())) r.push_back(e.value(clave, ""));
        std::sort(r.begin(), r.end());
        return r;
    }
    obs::ResultadoObs<Montaje> montar_con(PlanMontaje plan, AvisoMontaje aviso = {}) {
        auto acceso = estado->conexion->intentar();
        EXPECT_TRUE(acceso.has_value() && (**acceso).has_value());
        auto canal = obs::canal_de(***acceso);
        return prueba::correr(montar(*canal, montajes(), std::move(plan), 77, std::move(aviso)), std::chrono::minutes(1));
    }
    Quitado quitar_con(Montaje m) {
        auto acceso = estado->conexion->intentar();
        EXPECT_TRUE(acceso.has_value() && (**acceso).has_value());
        if (!acceso.has_value() || !(**acceso).has_value()) return {};
        auto canal = obs::canal_de(***acceso);
        return prueba::correr(quitar_montaje(*canal, std::move(m)), std::chrono::minutes(1));
    }
    Json transformacion_en_obs(const std::string& escena, const std::string& fuente) {
        const int id = d.exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}}).value("sceneItemId", -1);
        return d.exigir("GetSceneItemTransform", {{"sceneName", escena}, {"sceneItemId", id}})["sceneItemTransform"];
    }
};

}  // namespace

TEST_F(MontajeReal, MontarYDeshacerDejaOBSComoEstaba) {
    coleccion();
    const auto escenas_antes = nombres("GetSceneList", "scenes", "sceneName");
    const auto entradas_antes = nombres("GetInputList", "inputs", "inputName");
    const auto antes = foto();

    auto m = montar_con(plan_de_prueba());
    ASSERT_TRUE(m.ok()) << m.error().mensaje;
    EXPECT_EQ(m->escenasCreadas, (std::vector<std::string>{"M Juego", "M Charla"}));
    EXPECT_EQ(m->fuentesCreadas, (std::vector<std::string>{"M Fondo (david)", "david · Logo", "david · Rótulo",
                                                            "david · Micro", "david · Marco"}));
    EXPECT_EQ(m->omitidas, (std::vector<std::string>{"david · Alertas (este OBS no tiene fuente de navegador (la que OBS necesita para los diseños y las alertas))"}));
    EXPECT_TRUE(m->verificado);
    // The harness's canvas is 320 × 180: the corner is scaled, not rounded.
    const Json esquina = transformacion_en_obs("M Juego", "david · Logo");
    EXPECT_NEAR(esquina["positionX"].get<double>(), 1400.0 / 6, 1e-3);
    EXPECT_NEAR(esquina["positionY"].get<double>(), 770.0 / 6, 1e-3);
    EXPECT_NEAR(esquina["boundsWidth"].get<double>(), 80, 1e-3);
    EXPECT_EQ(esquina["boundsType"], "OBS_BOUNDS_SCALE_INNER");
    EXPECT_EQ(esquina["alignment"], 5);
    EXPECT_NEAR(transformacion_en_obs("M Juego", "M Fondo (david)")["boundsWidth"].get<double>(), 320, 1e-3);
    auto items = d.exigir("GetSceneItemList", {{"sceneName", "M Charla"}})["sceneItems"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["sourceName"], "M Fondo (david)");  // the same input, shown again
    auto texto = d.exigir("GetInputSettings", {{"inputName", "david · Rótulo"}})["inputSettings"];
    EXPECT_EQ(texto["text"], "Hola «david»");

    auto lista = llamar("estudio_montajes");
    ASSERT_TRUE(lista.ok());
    ASSERT_EQ(lista->size(), 1u);
    auto r = llamar("estudio_deshacer_montaje", {{"archivo", m->archivo}});
    ASSERT_TRUE(r.ok()) << r.error().dump();
    EXPECT_EQ((*r)["fallidas"], Json::array()) << r->dump(1);
    EXPECT_EQ((*r)["quitadas"].size(), 7u);
    EXPECT_TRUE(std::filesystem::exists(montajes() / (m->archivo + ".deshecho")));

    auto sin_montaje = [&](const Json& j) {
        for (const auto& e : j["inputs"])
            if (e.value("inputName", "").starts_with("david · ") || e.value("inputName", "") == "M Fondo (david)")
                return false;
        return true;
    };
    EXPECT_TRUE(d.esperar("GetInputList", nullptr, sin_montaje).ok());
    EXPECT_EQ(nombres("GetSceneList", "scenes", "sceneName"), escenas_antes);
    EXPECT_EQ(nombres("GetInputList", "inputs", "inputName"), entradas_antes);
    const auto despues = foto();
    EXPECT_EQ(obs::respaldo::diferencias(despues, antes), std::vector<std::string>{});
    EXPECT_EQ(despues.escenaActual, antes.escenaActual);
    ASSERT_TRUE(antes.completo && despues.completo);
    // Every scene, item, transform, input, setting, audio value and filter,
    // but the sizes OBS measures when a source first renders (a text).
    auto sin_medidas = [](const obs::respaldo::Completo& c) {
        auto j = json::a_ordenado(c);
        for (auto& e : j["escenas"])
            for (auto& x : e["elementos"])
                for (const char* k : {"width", "height", "sourceWidth", "sourceHeight"}) x["transformacion"].erase(k);
        return j.dump(1);
    };
    EXPECT_EQ(sin_medidas(*despues.completo), sin_medidas(*antes.completo));
}

TEST_F(MontajeReal, ElDirectoDeSerieNoDejaEscenasVaciasYQuitarLaQueEstaAlAireLoDice) {
    const auto escenas_antes = nombres("GetSceneList", "scenes", "sceneName");
    // This OBS has none of the stock set-up's kinds: every scene would be
    // empty, so none is made, and each is told in words.
    auto m = montar_con(plan_directo({}));
    ASSERT_FALSE(m.ok());
    EXPECT_TRUE(m.error().mensaje.starts_with("No he montado nada en OBS: «Empezamos pronto» no se monta: se quedaría "
                                              "vacía (este OBS no tiene fuente de navegador"))
        << m.error().mensaje;
    EXPECT_EQ(m.error().mensaje.find("browser_source"), std::string::npos) << m.error().mensaje;
    EXPECT_EQ(nombres("GetSceneList", "scenes", "sceneName"), escenas_antes);

    // Not streaming: a scene of a montage on air goes like the others, and
    // the scene OBS puts on air instead is told as OBS has it.
    PlanMontaje plan;
    plan.kit = "directo";
    plan.escenas.push_back({"M Aire", {color("david · Aire")}});
    auto una = montar_con(plan);
    ASSERT_TRUE(una.ok()) << una.error().mensaje;
    d.exigir("SetCurrentProgramScene", {{"sceneName", "M Aire"}});
    auto r = llamar("estudio_deshacer_montaje", {{"archivo", una->archivo}});
    ASSERT_TRUE(r.ok()) << r.error().dump();
    EXPECT_EQ((*r)["fallidas"], Json::array());
    const std::string ahora = d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
    EXPECT_EQ((*r)["alAire"], (Json{{"antes", "M Aire"}, {"ahora", ahora}}));
    EXPECT_EQ(nombres("GetSceneList", "scenes", "sceneName"), escenas_antes);
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
}

TEST_F(MontajeReal, OBSCaidoAMitadDejaUnRegistroQueElDeshacerTermina) {
    const auto escenas_antes = nombres("GetSceneList", "scenes", "sceneName");
    const auto entradas_antes = nombres("GetInputList", "inputs", "inputName");
    PlanMontaje plan;
    plan.kit = "directo";
    for (const char* e : {"M Uno", "M Dos", "M Tres"}) plan.escenas.push_back({e, {color(std::string("david · ") + e)}});
    bool matado = false;
    auto m = montar_con(plan, [&](const AvanceMontaje& a) {
        if (a.hechas == 1 && !matado) {
            matado = true;
            ASSERT_TRUE(prueba::arnes("cerrar-obs"));
        }
    });
    ASSERT_TRUE(matado);
    ASSERT_FALSE(m.ok());
    EXPECT_NE(m.error().mensaje.find("«montaje-77.json»"), std::string::npos) << m.error().mensaje;
    auto guardado = leer_montaje(montajes() / "montaje-77.json");
    ASSERT_TRUE(guardado.ok()) << guardado.error();
    EXPECT_EQ(guardado->escenasCreadas.front(), "M Uno");

    ASSERT_TRUE(prueba::arnes("abrir-obs"));
    d.cerrar();
    const auto real = prueba::obs_real();
    ASSERT_TRUE(d.conectar(real).ok());
    {
        auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena), std::chrono::seconds(60));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        (**acceso).emplace(std::move(c).valor());
    }
    auto r = llamar("estudio_deshacer_montaje", {{"archivo", "montaje-77.json"}});
    ASSERT_TRUE(r.ok()) << r.error().dump() << carpeta_de_montajes();
    EXPECT_EQ((*r)["fallidas"], Json::array()) << r->dump(1);
    EXPECT_TRUE(std::filesystem::exists(montajes() / "montaje-77.json.deshecho"));
    EXPECT_EQ(nombres("GetSceneList", "scenes", "sceneName"), escenas_antes);
    EXPECT_TRUE(d.esperar("GetInputList", nullptr, [&](const Json& j) {
                     std::vector<std::string> n;
                     for (const auto& e : j["inputs"]) n.push_back(e.value("inputName", ""));
                     std::sort(n.begin(), n.end());
                     return n == entradas_antes;
                 }).ok());
}

// OBS answers a removal at once and lets the source go on a later frame. A
// montage's removal returns only once OBS no longer knows what it removed:
// a read right after finds none of it, and the same set-up mounted again at
// once gets the very same names (the builder picks names OBS does not hold).
TEST_F(MontajeReal, QuitadoElMontajeOBSYaNoTieneNadaDeElYSusNombresEstanLibres) {
    PlanMontaje plan;
    plan.kit = "directo";
    plan.escenas.push_back({"M Otra vez", {color("david · Otra vez"), color("david · Segunda")}});
    auto primera = montar_con(plan);
    ASSERT_TRUE(primera.ok()) << primera.error().mensaje;
    EXPECT_EQ(quitar_con(*primera).fallidas, std::vector<std::string>{});
    std::vector<std::string> idas = primera->escenasCreadas;
    idas.insert(idas.end(), primera->fuentesCreadas.begin(), primera->fuentesCreadas.end());
    ASSERT_EQ(idas.size(), 3u);
    for (const auto& n : idas) {
        auto mirada = d.pedir("GetSourceActive", {{"sourceName", n}});
        ASSERT_TRUE(mirada.ok());
        EXPECT_FALSE(mirada->ok) << "«" << n << "» still in OBS when the removal returned";
    }
    auto segunda = montar_con(plan);
    ASSERT_TRUE(segunda.ok()) << segunda.error().mensaje;
    EXPECT_EQ(segunda->escenasCreadas, primera->escenasCreadas);
    EXPECT_EQ(segunda->fuentesCreadas, primera->fuentesCreadas);
    EXPECT_EQ(quitar_con(*segunda).fallidas, std::vector<std::string>{});
}

// A widget's input is made inside its scene; when OBS refuses its place it
// goes again, and the next try picks its name among what OBS holds. OBS
// answers the removal at once but lets the input go later (in a scene off
// the air, not before that scene is drawn, unless its item went first): once
// the removal returns, OBS knows it no more and the very name is free to make
// again, at once, time after time.
TEST_F(MontajeReal, LaFuenteNuevaQuitadaDejaSuNombreLibreAlMomento) {
    ASSERT_TRUE(d.crear_escena("M Widget").ok());
    auto acceso = estado->conexion->intentar();
    ASSERT_TRUE(acceso.has_value() && (**acceso).has_value());
    auto canal = obs::canal_de(***acceso);
    const std::string nombre = "david · Reloj";
    const Json crear = {{"sceneName", "M Widget"}, {"inputName", nombre}, {"inputKind", "color_source_v3"},
                        {"inputSettings", {{"width", 64}, {"height", 36}}}};
    // A removal right after its answer finds the input still there now and
    // then: enough tries that one does.
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
        auto creada = prueba::correr(canal->una(obs::pedido("CreateInput", crear)));
        ASSERT_TRUE(creada.ok()) << "try " << vuelta << ": " << creada.error().mensaje;
        const std::string uuid = creada->value("inputUuid", "");
        const std::int64_t id = creada->value("sceneItemId", -1);
        auto quitada = prueba::correr(quitar_fuente_nueva(*canal, nombre, uuid, "M Widget", id), std::chrono::minutes(1));
        ASSERT_TRUE(quitada.ok()) << quitada.error().mensaje;
        EXPECT_EQ(*quitada, std::vector<obs::Ida>{});
        auto mirada = prueba::correr(canal->una(obs::pedido("GetSourceActive", {{"sourceName", nombre}})));
        ASSERT_FALSE(mirada.ok()) << "try " << vuelta << ": OBS still holds the input once its removal returned";
        EXPECT_TRUE(obs::ya_no_esta(mirada.error())) << mirada.error().mensaje;
    }
    EXPECT_TRUE(d.exigir("GetSceneItemList", {{"sceneName", "M Widget"}})["sceneItems"].empty());
}

TEST_F(MontajeReal, EnDirectoNoQuitaLaEscenaAlAire) {
    const auto real = prueba::obs_real();
    ASSERT_TRUE(d.emitir_a(real.rtmp, "david-prueba").ok());
    PlanMontaje plan;
    plan.kit = "escena-1";
    plan.escenas.push_back({"M Directo", {color("david · Caja")}});
    auto m = montar_con(plan);
    ASSERT_TRUE(m.ok()) << m.error().mensaje;
    d.exigir("SetCurrentProgramScene", {{"sceneName", "M Directo"}});
    ASSERT_TRUE(d.empezar_emision().ok());
    auto r = llamar("estudio_deshacer_montaje", {{"archivo", m->archivo}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "La escena «M Directo» es del montaje y está al aire. Cambia a otra escena y vuelve a pedirlo.");
    EXPECT_EQ(d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""), "M Directo");
    EXPECT_TRUE(std::filesystem::exists(montajes() / m->archivo));
    // Another scene on air: the montage goes while the stream goes on.
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
    auto q = llamar("estudio_deshacer_montaje", {{"archivo", m->archivo}});
    ASSERT_TRUE(q.ok()) << q.error().dump();
    EXPECT_EQ((*q)["fallidas"], Json::array());
    EXPECT_TRUE(d.exigir("GetStreamStatus").value("outputActive", false));
    ASSERT_TRUE(d.parar_emision().ok());
}

}  // namespace obs_real_montaje_test
