// Plans against the real OBS, through the validation and the two commands as
// the agent and the front end use them: a plan of several steps runs, is seen
// in OBS, and is undone as a whole to the state before it; a step OBS refuses
// halfway leaves the earlier ones undoable; forbidden requests and remote
// paths are refused before anything runs; a second undo is refused; OBS
// killed in the middle of a run gives a Spanish error and a whole journal;
// the program killed between two steps leaves a journal whose undo takes back
// what was done and leaves the rest as it is;
// the restart step closes and opens OBS and reconnects. Plans that mix OBS
// steps with Windows ones run against the real OBS and a small Windows of
// fake tools, and their undo puts both sides back.

#include <QCoroTask>
#include "soporte/rutas.hpp"
#include <QProcess>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "agente/plan/estado.hpp"
#include "agente/mod/comandos.hpp"
#include "agente/plan/arranque.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/pasos_pc.hpp"
#include "chat/comandos.hpp"
#include "chat/deshacer.hpp"
#include "estudio/disenos/comandos.hpp"
#include "lib/base/archivos.hpp"
#include "lib/eventos.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/peticion.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/comandos.hpp"
#include "obs/respaldo/firma.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "soporte/raiz_windows.hpp"

namespace obs_real_plan_test {

using Json = nlohmann::json;
using namespace agente::plan;

namespace {

std::string harness_obs() { return prueba::guion_del_arnes(); }
std::string carpeta_harness() { return prueba::carpeta_del_arnes(); }
bool harness(const char* accion) { return prueba::arnes(accion); }

PasoCrudo obs_paso(std::string peticion, Json datos) {
    PasoCrudo p;
    p.tipo = "obs";
    p.peticion = std::move(peticion);
    p.datos = std::move(datos);
    return p;
}

class PlanReal : public prueba::ComandosObsReal {
protected:
    std::shared_ptr<agente::EstadoAgente> agente;

    void registrar() override {
        ::agente::mod::registrar(tabla, estados);
        agente = estados.de<::agente::EstadoAgente>();
    }
    void TearDown() override {
        lib::fijar_receptor_eventos(nullptr);
        if (d.conectado()) d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
        ComandosObsReal::TearDown();
    }

    std::vector<std::string> nombres(const char* peticion, const char* lista, const char* clave) {
        std::vector<std::string> r;
        for (const auto& e : d.exigir(peticion).value(lista, Json::array())) r.push_back(e.value(clave, ""));
        return r;
    }

    // The plan as the agent's turn would make it, then pending for the card.
    lib::Resultado<Plan> proponer(std::vector<PasoCrudo> pasos) {
        Contexto c;
        c.escenas = nombres("GetSceneList", "scenes", "sceneName");
        c.entradas = nombres("GetInputList", "inputs", "inputName");
        c.obs_conectado = true;
        c.obs = &compilar_obs;
        c.pc = &compilar_pc;
        auto plan = validar_plan("Plan de prueba", pasos, c);
        if (plan.ok()) {
            auto g = agente->cerrojo_planes.intentar();
            agente->planes[plan->id] = *plan;
        }
        return plan;
    }

    // What a plan may change, read straight from OBS: scenes with their items
    // (by source, in order, with visibility and place), inputs with their
    // settings, volume and filters, and the transition.
    Json foto() {
        Json f;
        f["alAire"] = d.exigir("GetSceneList").value("currentProgramSceneName", "");
        for (const auto& e : nombres("GetSceneList", "scenes", "sceneName")) {
            Json items = Json::array();
            for (const auto& i : d.exigir("GetSceneItemList", {{"sceneName", e}}).value("sceneItems", Json::array())) {
                Json t = d.exigir("GetSceneItemTransform", {{"sceneName", e}, {"sceneItemId", i["sceneItemId"]}});
                Json tr = t.value("sceneItemTransform", Json::object());
                items.push_back({i["sourceName"], i["sceneItemEnabled"], tr.value("positionX", 0.0), tr.value("positionY", 0.0)});
            }
            f["escenas"][e] = items;
        }
        for (const auto& n : nombres("GetInputList", "inputs", "inputName")) {
            Json filtros = Json::array();
            for (const auto& x : d.exigir("GetSourceFilterList", {{"sourceName", n}}).value("filters", Json::array()))
                filtros.push_back(x["filterName"]);
            auto vol = d.pedir("GetInputVolume", {{"inputName", n}});
            f["entradas"][n] = {d.exigir("GetInputSettings", {{"inputName", n}}).value("inputSettings", Json()), filtros,
                                vol && vol->ok ? vol->datos.value("inputVolumeMul", 0.0) : -1.0};
        }
        Json t = d.exigir("GetCurrentSceneTransition");
        f["transicion"] = {t.value("transitionName", ""), t.value("transitionDuration", Json())};
        return f;
    }

    Json ejecutar(const std::string& id, std::optional<std::string> palabra = std::nullopt) {
        Json args = {{"id", id}};
        if (palabra) args["palabra"] = *palabra;
        auto r = llamar("david_ejecutar_plan", args);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().dump());
        return r.ok() ? *r : Json();
    }
    lib::Respuesta deshacer(const std::string& archivo, std::optional<std::string> palabra = std::nullopt) {
        Json args = {{"archivo", archivo}};
        if (palabra) args["palabra"] = *palabra;
        return llamar("david_deshacer_plan", args);
    }

    std::filesystem::path respaldos() { return *obs::respaldo::carpeta_respaldos(); }

    // The lines of the history the window shows that `suya` picks.
    Json lineas(const std::function<bool(const Json&)>& suya) {
        auto lista = llamar("historial_listar");
        EXPECT_TRUE(lista.ok());
        Json r = Json::array();
        for (const auto& e : lista.ok() ? *lista : Json::array())
            if (suya(e)) r.push_back(e);
        return r;
    }

    // A history line's undo as the window's button asks it once the later
    // changes were seen and the word typed: a whole «hecho».
    void deshacer_entero(Json pedir) {
        pedir["confirmado"] = true;
        pedir["palabra"] = "terminar";
        auto deshecho = llamar("david_deshacer", pedir);
        ASSERT_TRUE(deshecho.ok()) << deshecho.error().dump();
        ASSERT_EQ((*deshecho)["tipo"], "hecho") << deshecho->dump(1);
        EXPECT_EQ((*deshecho)["informe"]["fallidos"], 0) << deshecho->dump(1);
    }

    // The journal as another program left it: `cambiar` edits its JSON, and
    // its tag no longer matches.
    void editar_diario(const std::string& archivo, const std::function<void(Json&)>& cambiar) {
        const auto ruta = respaldos() / archivo;
        std::ifstream f(ruta);
        Json j = Json::parse(f);
        f.close();
        cambiar(j);
        std::ofstream(ruta, std::ios::trunc) << j.dump();
    }

    // A plan that got past the check (an edited one), ready to run.
    std::string colar(const std::string& id, const std::vector<std::pair<std::string, Json>>& pasos) {
        Plan colado;
        colado.id = id;
        colado.titulo = "Plan colado";
        for (const auto& [peticion, datos] : pasos) {
            Paso paso;
            paso.que = "Cambio en OBS";
            paso.accion.que = accion::Obs{peticion, datos};
            paso.agente = "cuadro";
            paso.reversible = true;
            colado.pasos.push_back(paso);
        }
        auto g = agente->cerrojo_planes.intentar();
        agente->planes[colado.id] = colado;
        return id;
    }

    // Whether OBS still answers. When it does not, it is started again, so
    // the tests after this one find it; this one fails all the same.
    bool obs_vivo() {
        auto v = d.pedir("GetVersion");
        if (v.ok() && v->ok) return true;
        (void)harness("abrir-obs");
        d.cerrar();
        (void)d.conectar(prueba::obs_real());
        return false;
    }
};

TEST_F(PlanReal, VariosPasosSeHacenYSeDeshacenEnteros) {
    ASSERT_TRUE(d.crear_entrada("Escena", "Sonido plan", "ffmpeg_source").ok());
    const std::string otra_transicion = [&] {
        const std::string actual = d.exigir("GetCurrentSceneTransition").value("transitionName", "");
        for (const auto& t : d.exigir("GetSceneTransitionList").value("transitions", Json::array()))
            if (t.value("transitionName", "") != actual) return t.value("transitionName", "");
        return actual;
    }();
    const Json antes = foto();

    auto plan = proponer({
        obs_paso("CreateScene", {{"sceneName", "Plan escena"}}),
        obs_paso("CreateInput", {{"sceneName", "Plan escena"}, {"inputName", "Plan color"}, {"inputKind", "color_source_v3"},
                                 {"inputSettings", {{"color", 4278190335u}, {"width", 32}, {"height", 18}}}}),
        obs_paso("CreateSceneItem", {{"sceneName", "Plan escena"}, {"sourceName", "Fondo"}}),
        obs_paso("SetSceneItemTransform", {{"sceneName", "Plan escena"}, {"sourceName", "Plan color"}, {"positionX", 40}, {"positionY", 20}}),
        obs_paso("SetSceneItemEnabled", {{"sceneName", "Escena"}, {"sourceName", "Fondo"}, {"sceneItemEnabled", false}}),
        obs_paso("CreateSourceFilter", {{"sourceName", "Sonido plan"}, {"filterName", "Plan ganancia"}, {"filterKind", "gain_filter"},
                                        {"filterSettings", {{"db", 6.0}}}}),
        obs_paso("SetInputVolume", {{"inputName", "Sonido plan"}, {"inputVolumeMul", 0.25}}),
        obs_paso("SetCurrentSceneTransition", {{"transitionName", otra_transicion}}),
        obs_paso("SetCurrentSceneTransitionDuration", {{"transitionDuration", 777}}),
    });
    ASSERT_TRUE(plan.ok()) << plan.error();

    std::vector<Json> eventos;
    lib::fijar_receptor_eventos([&](std::string nombre, Json carga) {
        if (nombre == "david-plan") eventos.push_back(carga);
    });
    const Json r = ejecutar(plan->id);
    ASSERT_EQ(r.value("hechos", 0), 9) << r.dump(1);
    EXPECT_EQ(r["motivo"], nullptr);
    ASSERT_TRUE(r["deshacer"].is_string()) << r.dump(1);
    ASSERT_EQ(eventos.size(), 18u);
    EXPECT_EQ(eventos[0], (Json{{"plan", plan->id}, {"paso", 0}, {"estado", "haciendo"}, {"detalle", ""}}));
    EXPECT_EQ(eventos[17].value("estado", ""), "hecho");

    // Seen in OBS.
    const Json durante = foto();
    ASSERT_TRUE(durante["escenas"].contains("Plan escena"));
    EXPECT_EQ(durante["escenas"]["Plan escena"].size(), 2u);
    EXPECT_EQ(durante["escenas"]["Plan escena"][0][2], 40.0);
    EXPECT_EQ(durante["entradas"]["Sonido plan"][1], Json::array({"Plan ganancia"}));
    EXPECT_NEAR(durante["entradas"]["Sonido plan"][2].get<double>(), 0.25, 1e-6);
    EXPECT_EQ(durante["transicion"][0], otra_transicion);
    EXPECT_NE(durante, antes);

    // Undoing removes the scene, the source, the item and the filter the
    // plan made: the typed word first.
    EXPECT_EQ(r["palabraDeshacer"], "terminar");
    auto sin_palabra = deshacer(r["deshacer"]);
    ASSERT_FALSE(sin_palabra.ok());
    EXPECT_EQ(sin_palabra.error(), std::string(chat::textos::FALTA_PALABRA_DESHACER));
    EXPECT_EQ(foto(), durante);

    auto deshecho = deshacer(r["deshacer"], "terminar");
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    EXPECT_EQ((*deshecho)["fallidos"], 0) << deshecho->dump(1);
    (void)d.esperar_ausente("Plan escena");
    (void)d.esperar_ausente("Plan color");
    EXPECT_EQ(foto(), antes);

    auto otra = deshacer(r["deshacer"], "terminar");
    ASSERT_FALSE(otra.ok());
    EXPECT_EQ(otra.error(), std::string(textos::YA_DESHECHO));
    EXPECT_EQ(foto(), antes);
}

TEST_F(PlanReal, UnPasoRechazadoEnMedioDejaDeshacerLoAnterior) {
    const Json antes = foto();
    auto plan = proponer({
        obs_paso("CreateScene", {{"sceneName", "Plan medio"}}),
        obs_paso("SetSceneItemEnabled", {{"sceneName", "Plan medio"}, {"sceneItemId", 424242}, {"sceneItemEnabled", false}}),
        obs_paso("CreateScene", {{"sceneName", "Plan nunca"}}),
    });
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json r = ejecutar(plan->id);
    EXPECT_EQ(r.value("hechos", -1), 1);
    ASSERT_EQ(r["entradas"].size(), 2u);
    EXPECT_TRUE(r["entradas"][1]["detalle"].get<std::string>().starts_with("OBS no lo aceptó: ")) << r.dump(1);
    EXPECT_EQ(r["entradas"][1]["inversoObs"], nullptr);
    auto escenas = nombres("GetSceneList", "scenes", "sceneName");
    EXPECT_NE(std::find(escenas.begin(), escenas.end(), "Plan medio"), escenas.end());
    EXPECT_EQ(std::find(escenas.begin(), escenas.end(), "Plan nunca"), escenas.end());
    // The run is over: the same id cannot run again.
    auto otra = llamar("david_ejecutar_plan", {{"id", plan->id}});
    ASSERT_FALSE(otra.ok());
    EXPECT_EQ(otra.error(), "Ese plan ya no está: pídemelo otra vez.");

    ASSERT_TRUE(r["deshacer"].is_string());
    auto deshecho = deshacer(r["deshacer"], "terminar");
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    EXPECT_EQ((*deshecho)["aplicados"], 1);
    (void)d.esperar_ausente("Plan medio");
    EXPECT_EQ(foto(), antes);
}

TEST_F(PlanReal, DeshacerAjustesSoloLlevaLoQueCambioYObsLoAcepta) {
    // The colour keeps its width at the default, which OBS leaves out of
    // the settings it reports; the gain filter keeps all of its at default.
    ASSERT_TRUE(d.crear_entrada("Escena", "Plan ajustes", "color_source_v3", {{"color", 4278190335u}}).ok());
    ASSERT_TRUE(d.crear_entrada("Escena", "Plan sonido", "ffmpeg_source").ok());
    d.exigir("CreateSourceFilter", {{"sourceName", "Plan sonido"}, {"filterName", "Plan ganancia"},
                                    {"filterKind", "gain_filter"}, {"filterSettings", Json::object()}});
    const Json antes = d.exigir("GetInputSettings", {{"inputName", "Plan ajustes"}})["inputSettings"];
    const Json defecto = d.exigir("GetInputDefaultSettings", {{"inputKind", "color_source_v3"}})["defaultInputSettings"];
    ASSERT_FALSE(antes.contains("width")) << antes.dump();

    auto plan = proponer({
        obs_paso("SetInputSettings", {{"inputName", "Plan ajustes"}, {"inputSettings", {{"color", 4278255360u}, {"width", 32}}}}),
        obs_paso("SetSourceFilterSettings",
                 {{"sourceName", "Plan sonido"}, {"filterName", "Plan ganancia"}, {"filterSettings", {{"db", -4.0}}}}),
    });
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json r = ejecutar(plan->id);
    ASSERT_EQ(r.value("hechos", 0), 2) << r.dump(1);
    EXPECT_EQ(r["palabraDeshacer"], nullptr);

    auto diario = abrir_diario(respaldos(), r["deshacer"].get<std::string>());
    ASSERT_TRUE(diario.ok()) << diario.error();
    const auto& ajustes = diario->entradas[0].inversoObs->peticiones.at(0);
    EXPECT_EQ(ajustes.first, "SetInputSettings");
    EXPECT_EQ(ajustes.second["inputSettings"], (Json{{"color", antes["color"]}, {"width", defecto["width"]}}));
    EXPECT_EQ(ajustes.second["overlay"], true);
    const auto& filtro = diario->entradas[1].inversoObs->peticiones.at(0);
    EXPECT_EQ(filtro.first, "SetSourceFilterSettings");
    ASSERT_TRUE(filtro.second["filterSettings"].contains("db")) << filtro.second.dump();

    auto deshecho = deshacer(r["deshacer"]);
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    EXPECT_EQ((*deshecho)["fallidos"], 0) << deshecho->dump(1);
    const Json despues = d.exigir("GetInputSettings", {{"inputName", "Plan ajustes"}})["inputSettings"];
    EXPECT_EQ(despues["color"], antes["color"]);
    EXPECT_EQ(despues.value("width", defecto["width"]), defecto["width"]);
    const Json ganancia = d.exigir("GetSourceFilter", {{"sourceName", "Plan sonido"}, {"filterName", "Plan ganancia"}});
    EXPECT_EQ(ganancia["filterSettings"].value("db", 0.0), 0.0) << ganancia.dump();
}

TEST_F(PlanReal, LoProhibidoSeRechazaAntesDeTocarNada) {
    const Json antes = foto();
    auto clave = proponer({obs_paso("CreateScene", {{"sceneName", "Plan x"}}),
                           obs_paso("SetStreamServiceSettings", {{"streamServiceType", "rtmp_custom"},
                                                                  {"streamServiceSettings", {{"server", "rtmp://x"}}}})});
    ASSERT_FALSE(clave.ok());
    EXPECT_EQ(clave.error(), "paso 2: «SetStreamServiceSettings» no se puede: la clave de emisión no la leo ni la toco");
    auto ruta = proponer({obs_paso("CreateInput", {{"sceneName", "Escena"}, {"inputName", "Plan imagen"}, {"inputKind", "image_source"},
                                                   {"inputSettings", {{"file", "\\\\servidor\\compartido\\a.png"}}}})});
    ASSERT_FALSE(ruta.ok());
    EXPECT_TRUE(ruta.error().starts_with("paso 1: esa ruta no vale")) << ruta.error();
    EXPECT_TRUE(agente->planes.empty());
    EXPECT_EQ(foto(), antes);
    EXPECT_FALSE(std::filesystem::exists(respaldos()));
}

// The step that killed OBS: its words promise 60 FPS, its data carries 2^32.
// Refused when the plan is checked; and a plan that got past the check (an
// edited one) is stopped at the step. Either way OBS still answers, unchanged.
TEST_F(PlanReal, FotogramasFueraDeRangoNoLleganAObs) {
    const Json video = d.exigir("GetVideoSettings");
    const Json hostil = {{"fpsNumerator", 4294967296ull}, {"fpsDenominator", 1}};
    auto pasos = leer_paso_valor(Json::array({{{"que", "Poner 60 FPS"}, {"peticion", "SetVideoSettings"}, {"datos", hostil}}}));
    ASSERT_TRUE(pasos.ok());
    auto plan = proponer(*pasos);
    ASSERT_FALSE(plan.ok());
    EXPECT_EQ(plan.error(), "paso 1: el numerador de los fotogramas por segundo vale 4294967296 y tiene "
                            "que ser un número entero entre 1 y 4294967295");
    EXPECT_TRUE(agente->planes.empty());

    const Json r = ejecutar(colar("colado", {{"SetVideoSettings", hostil}}));
    EXPECT_EQ(r.value("hechos", -1), 0) << r.dump(1);
    ASSERT_EQ(r["entradas"].size(), 1u) << r.dump(1);
    EXPECT_TRUE(r["entradas"][0]["detalle"].get<std::string>().starts_with("no lo mando: el numerador")) << r.dump(1);
    EXPECT_EQ(d.exigir("GetVideoSettings"), video);
    // Its line says nothing went out, and offers no undo.
    obs::acciones::registrar(tabla, estados);
    const Json linea = lineas([](const Json& e) { return e.value("accion", "") == "david.plan"; });
    ASSERT_EQ(linea.size(), 1u);
    EXPECT_TRUE(linea[0]["despues"].get<std::string>().starts_with("0 de 1 hecho; no mandé nada a OBS: el numerador"))
        << linea[0].dump(1);
    EXPECT_EQ(linea[0]["respaldo"], "");
    EXPECT_EQ(linea[0]["reversible"], false);
}

// The numbers inside a filter's settings that ended OBS: a GPU delay of
// 10^12 ms; a crop of 2^31 pixels with a scale after it; the same delay from a
// planted snapshot put back after its question, and from an edited journal's
// undo. Each stays home with its reason, the rest goes on, and OBS answers.
TEST_F(PlanReal, NumerosDentroDeLosAjustesNoTumbanObs) {
    // Should a check fail and OBS fall over, it is started again on the way
    // out, whichever assertion ended the test.
    struct Reanimar {
        std::function<void()> f;
        ~Reanimar() { f(); }
    } reanimar{[this] { (void)obs_vivo(); }};
    ASSERT_TRUE(d.crear_entrada("Escena", "Plan retraso", "color_source_v3",
                                {{"color", 4278190335u}, {"width", 64}, {"height", 36}})
                    .ok());
    d.exigir("CreateSourceFilter", {{"sourceName", "Plan retraso"}, {"filterName", "Retraso"}, {"filterKind", "gpu_delay"},
                                    {"filterSettings", {{"delay_ms", 100}}}});
    auto retraso = [&] {
        return d.exigir("GetSourceFilter", {{"sourceName", "Plan retraso"}, {"filterName", "Retraso"}})["filterSettings"]
            .value("delay_ms", -1);
    };
    auto filtros = [&] {
        std::vector<std::string> n;
        const Json lista = d.exigir("GetSourceFilterList", {{"sourceName", "Plan retraso"}});
        for (const auto& f : lista.value("filters", Json::array())) n.push_back(f.value("filterName", ""));
        return n;
    };
    const std::string de_500 = "el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 500";
    const std::string de_20000 =
        "el retraso en milisegundos vale 1000000000000 y tiene que ser un número entero entre 0 y 20000";
    const std::string recorte_mal = "el ancho del recorte vale 2147483647 y tiene que ser un número entero entre 0 y 8192";
    struct Caso {
        std::vector<std::pair<std::string, Json>> pasos;
        std::string al_validar;
        std::string al_ejecutar;
    };
    const Caso casos[] = {
        {{{"CreateSourceFilter", {{"sourceName", "Plan retraso"}, {"filterName", "Nuevo retraso"}, {"filterKind", "gpu_delay"},
                                  {"filterSettings", {{"delay_ms", 1e12}}}}}},
         "paso 1: " + de_500, "no lo mando: " + de_500},
        // Which kind an existing filter is only OBS knows: the widest range
        // any kind gives the delay, until the step reads it.
        {{{"SetSourceFilterSettings",
           {{"sourceName", "Plan retraso"}, {"filterName", "Retraso"}, {"filterSettings", {{"delay_ms", 1e12}}}}}},
         "paso 1: " + de_20000, "no lo mando: " + de_20000},
        // Within that range, but not this filter's: refused by the kind OBS reports.
        {{{"SetSourceFilterSettings",
           {{"sourceName", "Plan retraso"}, {"filterName", "Retraso"}, {"filterSettings", {{"delay_ms", 3000}}}}}},
         "", "no lo mando: el retraso en milisegundos vale 3000 y tiene que ser un número entero entre 0 y 500"},
        {{{"CreateSourceFilter", {{"sourceName", "Plan retraso"}, {"filterName", "Recorte"}, {"filterKind", "crop_filter"},
                                  {"filterSettings", {{"relative", false}, {"cx", 2147483647}, {"cy", 2147483647}}}}},
          {"CreateSourceFilter", {{"sourceName", "Plan retraso"}, {"filterName", "Escala"}, {"filterKind", "scale_filter"},
                                  {"filterSettings", {{"resolution", "640x360"}}}}}},
         "paso 1: " + recorte_mal, "no lo mando: " + recorte_mal},
    };
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.al_validar);
        std::vector<PasoCrudo> crudos;
        for (const auto& [peticion, datos] : c.pasos) crudos.push_back(obs_paso(peticion, datos));
        if (!c.al_validar.empty()) {
            auto plan = proponer(crudos);
            EXPECT_FALSE(plan.ok());
            if (!plan.ok()) {
                EXPECT_EQ(plan.error(), c.al_validar);
            }
        }
        const Json r = ejecutar(colar("colado-" + std::to_string(n++), c.pasos));
        EXPECT_EQ(r.value("hechos", -1), 0) << r.dump(1);
        ASSERT_FALSE(r["entradas"].empty()) << r.dump(1);
        EXPECT_EQ(r["entradas"][0]["detalle"], c.al_ejecutar);
        ASSERT_TRUE(obs_vivo());
    }
    EXPECT_EQ(retraso(), 100);
    EXPECT_EQ(filtros(), std::vector<std::string>{"Retraso"});

    // A planted snapshot whose question was answered: the delay, a media
    // source that would fetch an address and an image inside /proc stay
    // home, each named; the sources themselves come back without them.
    const auto real = prueba::obs_real();
    auto cliente = prueba::correr(obs::cliente::conectar(real.url, real.contrasena));
    ASSERT_TRUE(cliente.ok()) << cliente.error().mensaje;
    auto canal = obs::canal_de(*cliente);
    auto foto = prueba::correr(obs::respaldo::capturar(*canal, 1), std::chrono::minutes(1));
    ASSERT_TRUE(foto.ok() && foto->completo) << (foto.ok() ? "" : foto.error().mensaje);
    obs::respaldo::Instantanea plantada = *foto;
    for (auto& e : plantada.completo->entradas)
        for (auto& f : e.filtros)
            if (e.nombre == "Plan retraso" && f.nombre == "Retraso") f.ajustes = {{"delay_ms", 1e12}};
    plantada.completo->entradas.push_back(
        {"Plan vídeo", "ffmpeg_source", {{"is_local_file", false}, {"input", "http://127.0.0.1:4999/x"}}, std::nullopt, {}});
    plantada.completo->entradas.push_back({"Plan imagen", "image_source", {{"file", "/proc/self/environ"}}, std::nullopt, {}});
    for (auto& e : plantada.completo->escenas) {
        if (e.nombre != "Escena") continue;
        e.elementos.push_back({"Plan vídeo", Json::object(), true, false});
        e.elementos.push_back({"Plan imagen", Json::object(), true, false});
    }
    auto puesto = prueba::correr(obs::respaldo::restaurar(plantada, *canal, dir / "plantado"), std::chrono::minutes(2));
    ASSERT_TRUE(puesto.ok()) << puesto.error();
    std::map<std::string, std::string> fallidos;
    for (const auto& p : puesto->pasos)
        if (!p.ok) fallidos[p.que] = p.detalle.value_or("");
    EXPECT_EQ(fallidos, (std::map<std::string, std::string>{
                            {"Ajuste del filtro «Retraso» de «Plan retraso»: el retraso en milisegundos",
                             "no lo devuelvo, " + de_500 + "; se queda como está"},
                            {"Ajuste de «Plan vídeo»: el ajuste «input»",
                             "no lo devuelvo, el ajuste «input» no lo toco en esa clase de fuente; queda el de OBS"},
                            {"Ajuste de «Plan vídeo»: el archivo local",
                             "no lo devuelvo, una fuente multimedia sólo abre archivos de este equipo; queda el de OBS"},
                            {"Ajuste de «Plan imagen»: la imagen",
                             "no lo devuelvo, esa ruta no vale: tiene que ser la ruta completa de un archivo de este "
                             "equipo (nada de carpetas de red, dispositivos ni «..»); queda el de OBS"},
                        }))
        << testing::PrintToString(puesto->diferencias);
    ASSERT_TRUE(obs_vivo());
    EXPECT_EQ(retraso(), 100);
    EXPECT_EQ(d.exigir("GetInputSettings", {{"inputName", "Plan vídeo"}})["inputSettings"], Json::object());
    EXPECT_EQ(d.exigir("GetInputSettings", {{"inputName", "Plan imagen"}})["inputSettings"], Json::object());
    for (const char* nombre : {"Plan vídeo", "Plan imagen"}) {
        d.exigir("RemoveInput", {{"inputName", nombre}});
        (void)d.esperar_ausente(nombre);
    }

    // An edited journal: the undo of a real change carries the delay.
    auto plan = proponer({obs_paso("SetSourceFilterSettings", {{"sourceName", "Plan retraso"},
                                                              {"filterName", "Retraso"},
                                                              {"filterSettings", {{"delay_ms", 200}}}})});
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json r = ejecutar(plan->id);
    ASSERT_EQ(r.value("hechos", 0), 1) << r.dump(1);
    EXPECT_EQ(retraso(), 200);
    const std::string archivo = r["deshacer"];
    editar_diario(archivo, [](Json& j) {
        std::function<void(Json&)> cambiar = [&](Json& x) {
            if (x.is_object() && x.contains("delay_ms")) x["delay_ms"] = 1e12;
            if (x.is_object() || x.is_array())
                for (auto& y : x) cambiar(y);
        };
        cambiar(j["entradas"][0]["inversoObs"]);
    });
    auto deshecho = llamar("david_deshacer_plan", {{"archivo", archivo}, {"confirmarAjeno", archivo}});
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    ASSERT_EQ((*deshecho)["pasos"].size(), 1u) << deshecho->dump(1);
    EXPECT_EQ((*deshecho)["pasos"][0]["detalle"], "no lo mando: " + de_20000);
    ASSERT_TRUE(obs_vivo());
    EXPECT_EQ(retraso(), 200);
}

// OBS 29 keeps an input removed while a scene off the air still holds its
// item, for as long as that scene stays off (more than 30 s). The plan's
// removal takes those items too: the step ends with OBS no longer showing
// the source anywhere, its name free, and the undo right after puts it back
// in both scenes. Alone off the air, and also on the air.
TEST_F(PlanReal, UnaFuenteQuitadaFueraDelAireSeSueltaYVuelveEntera) {
    for (const bool tambien_al_aire : {false, true}) {
        SCOPED_TRACE(tambien_al_aire ? "también al aire" : "sólo fuera del aire");
        ASSERT_TRUE(d.crear_escena("Fuera").ok());
        ASSERT_TRUE(d.crear_color("Fuera", "Suelta0").ok());
        if (tambien_al_aire) d.exigir("CreateSceneItem", {{"sceneName", "Escena"}, {"sourceName", "Suelta0"}});
        const Json antes = foto();
        auto plan = proponer({obs_paso("RemoveInput", {{"inputName", "Suelta0"}})});
        ASSERT_TRUE(plan.ok()) << plan.error();
        const Json hecho = ejecutar(plan->id, std::string("terminar"));
        ASSERT_EQ(hecho.value("hechos", 0), 1) << hecho.dump(1);
        EXPECT_EQ(hecho["entradas"][0]["detalle"], "hecho en OBS") << hecho.dump(1);
        // Gone the moment the step says so: no scene shows it, its name is free.
        auto ida = d.pedir("GetSourceActive", {{"sourceName", "Suelta0"}});
        ASSERT_TRUE(ida.ok());
        EXPECT_FALSE(ida->ok) << "«Suelta0» still in OBS when the step said it was done";
        const Json despues = foto();
        for (const auto& [escena, items] : despues["escenas"].items())
            for (const auto& i : items) EXPECT_NE(i[0], "Suelta0") << escena;

        auto r = deshacer(hecho.value("deshacer", ""), std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error().dump();
        EXPECT_EQ((*r)["fallidos"], 0) << r->dump(1);
        EXPECT_EQ(foto(), antes);
        d.deshacer();
    }
}

// A source that stands only inside a group, in a scene off the air (the
// harness's "Grupos"): OBS lets it go only when it draws that scene, and no
// request takes anything out of a group or puts anything into one. The
// removal says that OBS still holds it, never «hecho en OBS»; the undo right
// after finds the removed source still there and says it cannot put it back
// instead of «hecho», on every try; once the scene is on air OBS lets it go,
// and the undo says it cannot put it back in its group.
TEST_F(PlanReal, UnaFuenteDentroDeUnGrupoFueraDelAireNoSeDaPorDevuelta) {
    // Nothing puts the removed source back in its group: the collection's
    // file goes back as the harness wrote it.
    const prueba::EnColeccion grupos(d, "Grupos", "Fuera G");
    ASSERT_TRUE(grupos.listo());
    const auto en_el_grupo = [&] {
        std::vector<std::string> r;
        for (const auto& i : d.exigir("GetGroupSceneItemList", {{"sceneName", "Caja G"}}).value("sceneItems", Json::array()))
            r.push_back(i.value("sourceName", ""));
        return r;
    };
    ASSERT_EQ(en_el_grupo(), (std::vector<std::string>{"Otra G", "Dentro G"}));
    auto plan = proponer({obs_paso("RemoveInput", {{"inputName", "Dentro G"}})});
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json hecho = ejecutar(plan->id, std::string("terminar"));
    ASSERT_EQ(hecho.value("hechos", 0), 1) << hecho.dump(1);
    const std::string detalle = hecho["entradas"][0].value("detalle", "");
    EXPECT_NE(detalle.find("aún no ha soltado «Dentro G»: sigue dentro del grupo «Caja G»"), std::string::npos)
        << detalle;

    const auto no_vuelve = [&](const std::string& cuando) {
        SCOPED_TRACE(cuando);
        auto r = deshacer(hecho.value("deshacer", ""), std::string("terminar"));
        ASSERT_TRUE(r.ok()) << r.error().dump();
        EXPECT_GE((*r).value("fallidos", 0), 1) << r->dump(1);
        bool dicho = false;
        for (const auto& p : (*r)["pasos"])
            dicho = dicho || (!p.value("ok", true) && p.value("que", "").find("«Dentro G»") != std::string::npos);
        EXPECT_TRUE(dicho) << "no failed step names «Dentro G»:\n" << r->dump(1);
    };
    no_vuelve("right after");
    no_vuelve("once more");
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Fuera G"}});
    ASSERT_TRUE(d.esperar_ausente("Dentro G").ok()) << "OBS drew the scene and still holds «Dentro G»";
    EXPECT_EQ(en_el_grupo(), std::vector<std::string>{"Otra G"});
    no_vuelve("with the scene on air");
    EXPECT_EQ(en_el_grupo(), std::vector<std::string>{"Otra G"});
}

// What the plan made and the streamer renamed since is not the plan's to
// remove by a guess: every undo says what it could not take away and why,
// never «hecho», and the streamer's source stays. A plan that makes a source
// and removes it again is undone whole at the first try.
TEST_F(PlanReal, LoQueElPlanCreoYElStreamerRenombroSeQuedaEnObs) {
    struct SinMiCaja {
        prueba::ObsDirecto& d;
        ~SinMiCaja() {
            if (!d.conectado()) return;
            for (const char* n : {"MiCaja", "Caja1"}) {
                (void)d.pedir("RemoveInput", {{"inputName", n}});
                (void)d.esperar_ausente(n);
            }
        }
    } sin_micaja{d};
    const Json antes = foto();
    const Json crear = {{"sceneName", "Escena"}, {"inputName", "Caja1"}, {"inputKind", "color_source_v3"},
                        {"inputSettings", {{"width", 32}, {"height", 18}}}};
    auto plan = proponer({obs_paso("CreateInput", crear)});
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json hecho = ejecutar(plan->id, std::string("terminar"));
    ASSERT_EQ(hecho.value("hechos", 0), 1) << hecho.dump(1);
    d.exigir("SetInputName", {{"inputName", "Caja1"}, {"newInputName", "MiCaja"}});
    for (int intento = 1; intento <= 3; ++intento) {
        auto r = deshacer(hecho.value("deshacer", ""), std::string("terminar"));
        ASSERT_TRUE(r.ok()) << intento << ": " << r.error().dump();
        ASSERT_EQ((*r)["pasos"].size(), 1u) << r->dump(1);
        EXPECT_EQ((*r)["pasos"][0]["ok"], false) << r->dump(1);
        EXPECT_NE((*r)["pasos"][0].value("detalle", "").find("«MiCaja»"), std::string::npos) << r->dump(1);
        auto sigue = d.pedir("GetInputSettings", {{"inputName", "MiCaja"}});
        ASSERT_TRUE(sigue.ok());
        EXPECT_TRUE(sigue->ok) << "the streamer's «MiCaja» went";
    }

    auto otro = proponer({obs_paso("CreateInput", crear), obs_paso("RemoveInput", {{"inputName", "Caja1"}})});
    ASSERT_TRUE(otro.ok()) << otro.error();
    const Json ida_y_vuelta = ejecutar(otro->id, std::string("terminar"));
    ASSERT_EQ(ida_y_vuelta.value("hechos", 0), 2) << ida_y_vuelta.dump(1);
    auto r = deshacer(ida_y_vuelta.value("deshacer", ""), std::string("terminar"));
    ASSERT_TRUE(r.ok()) << r.error().dump();
    EXPECT_EQ((*r)["fallidos"], 0) << r->dump(1);
    auto otra = deshacer(ida_y_vuelta.value("deshacer", ""), std::string("terminar"));
    ASSERT_FALSE(otra.ok());
    d.exigir("RemoveInput", {{"inputName", "MiCaja"}});
    (void)d.esperar_ausente("MiCaja");
    EXPECT_EQ(foto(), antes);
}

TEST_F(PlanReal, ObsMuereEnMedioYElDiarioQuedaEntero) {
    auto plan = proponer({obs_paso("CreateScene", {{"sceneName", "Plan roto"}}),
                          obs_paso("CreateScene", {{"sceneName", "Plan roto 2"}}),
                          obs_paso("CreateScene", {{"sceneName", "Plan roto 3"}})});
    ASSERT_TRUE(plan.ok()) << plan.error();
    bool matado = false;
    lib::fijar_receptor_eventos([&](std::string nombre, Json carga) {
        if (nombre == "david-plan" && carga.value("paso", 0) == 1 && carga.value("estado", "") == "haciendo" && !matado) {
            matado = true;
            ASSERT_TRUE(harness("cerrar-obs"));
        }
    });
    const Json r = ejecutar(plan->id);
    lib::fijar_receptor_eventos(nullptr);
    ASSERT_TRUE(matado);
    EXPECT_EQ(r.value("hechos", -1), 1) << r.dump(1);
    ASSERT_EQ(r["entradas"].size(), 2u);
    const std::string detalle = r["entradas"][1]["detalle"];
    // OBS gone is not OBS refusing.
    EXPECT_TRUE(detalle.starts_with("OBS se cerró o cortó la conexión") || detalle.starts_with("OBS dejó de contestar"))
        << detalle;
    ASSERT_TRUE(r["deshacer"].is_string());
    auto diario = abrir_diario(respaldos(), r["deshacer"].get<std::string>());
    ASSERT_TRUE(diario.ok()) << diario.error();
    EXPECT_EQ(diario->entradas.size(), 2u);
    EXPECT_TRUE(diario->entradas[0].ok);

    ASSERT_TRUE(harness("abrir-obs"));
    d.cerrar();
    ASSERT_TRUE(d.conectar(prueba::obs_real()).ok());
    // OBS may have kept the first scene in its saved collection.
    (void)d.pedir("RemoveScene", {{"sceneName", "Plan roto"}});
    (void)d.esperar_ausente("Plan roto");
}

// The program killed between two steps of a plan: the run below happens in a
// second process (this same test binary, running the disabled test after
// this one), which holds after the second step's "hecho" and is killed there.
// Its journal then holds the first step done and the second on its way (its
// result goes to disk with the third step's note), and the history the
// window shows here gets the plan's line; undone from that line's
// «Deshacer», both go back, and the third step, never done, leaves what it
// would have changed as the streamer has it meanwhile.
constexpr const char* MATADO = "DAVID_PLAN_MATADO";

TEST_F(PlanReal, MatadoEntreDosPasosSeDeshaceDesdeSuDiario) {
    ASSERT_TRUE(d.crear_entrada("Escena", "Matado uno", "ffmpeg_source").ok());
    ASSERT_TRUE(d.crear_entrada("Escena", "Matado dos", "ffmpeg_source").ok());
    const Json antes = foto();

    const auto marca = dir / "parado";
    QProcess hijo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(MATADO, QString::fromStdString(dir.string()));
    hijo.setProcessEnvironment(entorno);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
               {"--gtest_also_run_disabled_tests", "--gtest_filter=PlanReal.DISABLED_HijoQueMatan"});
    ASSERT_TRUE(hijo.waitForStarted(60000));
    // Order, not time: the child makes the mark once it holds; the limit only
    // guards against a child that never gets there.
    const auto tope = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!std::filesystem::exists(marca) && hijo.state() == QProcess::Running && std::chrono::steady_clock::now() < tope)
        hijo.waitForFinished(50);
    const bool parado = std::filesystem::exists(marca);
    hijo.kill();
    hijo.waitForFinished(60000);
    {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("david-PlanReal-DISABLED_HijoQueMatan-" + std::to_string(hijo.processId())),
                                    ec);
    }
    ASSERT_TRUE(parado) << "the child never held after its second step:\n" << hijo.readAll().toStdString();

    // Every file the run left reads: the journal, with the first step done
    // and the second on its way, and the snapshot it names.
    std::vector<std::string> diarios;
    for (const auto& e : std::filesystem::directory_iterator(respaldos()))
        if (nombre_de_diario(e.path().filename().string())) diarios.push_back(e.path().filename().string());
    ASSERT_EQ(diarios.size(), 1u);
    auto diario = abrir_diario(respaldos(), diarios[0]);
    ASSERT_TRUE(diario.ok()) << diario.error();
    ASSERT_EQ(diario->entradas.size(), 1u);
    EXPECT_TRUE(diario->entradas[0].ok);
    ASSERT_TRUE(diario->enVuelo);
    EXPECT_EQ(diario->enVuelo->paso, 1u);
    ASSERT_TRUE(diario->respaldo);
    EXPECT_TRUE(obs::respaldo::leer_instantanea(respaldos() / *diario->respaldo).ok());
    EXPECT_TRUE(d.exigir("GetSceneList").dump().find("Matado hecho") != std::string::npos);

    // Meanwhile the streamer sets what the third step would have changed.
    d.exigir("SetInputVolume", {{"inputName", "Matado dos"}, {"inputVolumeMul", 0.5}});

    // The history the window shows has the plan's line, with its undo, once.
    obs::acciones::registrar(tabla, estados);
    chat::registrar(tabla, estados);
    auto lineas_del_plan = [&] {
        auto lista = llamar("historial_listar");
        EXPECT_TRUE(lista.ok());
        Json suyas = Json::array();
        for (const auto& e : lista.ok() ? *lista : Json::array())
            if (e.value("respaldo", "") == diarios[0] && e.value("accion", "") == "david.plan") suyas.push_back(e);
        return suyas;
    };
    const Json lineas = lineas_del_plan();
    ASSERT_EQ(lineas.size(), 1u) << llamar("historial_listar")->dump(1);
    EXPECT_EQ(lineas[0]["titulo"], "Plan interrumpido: Plan de prueba");
    EXPECT_EQ(lineas[0]["despues"],
              "1 de 3 hechos; el paso 2 iba de camino y puede que se hiciera; david se cerró antes de terminar");
    EXPECT_EQ(lineas[0]["reversible"], true);
    EXPECT_EQ(lineas_del_plan().size(), 1u);

    // Its «Deshacer», as the window's button asks: what else goes back and
    // the typed word first, then the undo.
    const Json pedir = {{"archivo", lineas[0]["respaldo"]}, {"titulo", lineas[0]["titulo"]}};
    auto aviso = llamar("david_deshacer", pedir);
    ASSERT_TRUE(aviso.ok());
    EXPECT_NE((*aviso)["tipo"], "hecho") << aviso->dump(1);
    deshacer_entero(pedir);
    (void)d.esperar_ausente("Matado hecho");
    Json esperado = antes;
    esperado["entradas"]["Matado dos"][2] = 0.5;
    EXPECT_EQ(foto(), esperado);

    // Undone, the line stays one and says so.
    const Json despues = lineas_del_plan();
    ASSERT_EQ(despues.size(), 1u);
    EXPECT_TRUE(despues[0].contains("deshechoCon")) << despues[0].dump(1);
}

TEST_F(PlanReal, DISABLED_HijoQueMatan) {
    const auto carpeta = prueba::leer_variable(MATADO);
    if (!carpeta) GTEST_SKIP() << "only run by MatadoEntreDosPasosSeDeshaceDesdeSuDiario";
    fijar_entorno("APPDATA", *carpeta);
    auto plan = proponer({obs_paso("CreateScene", {{"sceneName", "Matado hecho"}}),
                          obs_paso("SetInputVolume", {{"inputName", "Matado uno"}, {"inputVolumeMul", 0.25}}),
                          obs_paso("SetInputVolume", {{"inputName", "Matado dos"}, {"inputVolumeMul", 0.75}})});
    ASSERT_TRUE(plan.ok()) << plan.error();
    lib::fijar_receptor_eventos([&](std::string nombre, Json carga) {
        if (nombre != "david-plan" || carga.value("paso", 0) != 1 || carga.value("estado", "") != "hecho") return;
        std::ofstream(std::filesystem::path(*carpeta) / "parado") << "1";
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));  // until the test kills this process
    });
    (void)ejecutar(plan->id);
    ADD_FAILURE() << "the plan ran to its end";
}

// ---- The program killed at a chosen point ----------------------------------
//
// The run happens in a second process (this same test binary, running one
// disabled test), which ends itself at the named point (lib::punto_de_corte,
// DAVID_CORTAR_EN) as a kill would end it there. This process then plays the
// restart: the start-up tidy, the history the window shows, the undo from
// its line.

constexpr const char* HIJO_CARPETA = "DAVID_HIJO_CARPETA";
constexpr const char* HIJO_OBRA = "DAVID_HIJO_OBRA";

// Runs `filtro` in a child with the data folder `carpeta` and the kill point
// `corte`; true when the child died there rather than ending. Order, not
// time: the limit only guards against a child that hangs.
bool correr_hijo(const std::filesystem::path& carpeta, const char* filtro, const std::string& corte,
                 const std::string& obra, std::string& salida) {
    QProcess hijo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(HIJO_CARPETA, QString::fromStdString(carpeta.string()));
    entorno.insert(HIJO_OBRA, QString::fromStdString(obra));
    entorno.insert("DAVID_CORTAR_EN", QString::fromStdString(corte));
    hijo.setProcessEnvironment(entorno);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
               {"--gtest_also_run_disabled_tests", QString("--gtest_filter=") + filtro});
    if (!hijo.waitForStarted(60000)) return false;
    hijo.waitForFinished(5 * 60 * 1000);
    if (hijo.state() != QProcess::NotRunning) {
        hijo.kill();
        hijo.waitForFinished(60000);
    }
    salida = hijo.readAll().toStdString();
    std::error_code ec;
    const std::string base = std::string(filtro).substr(std::string(filtro).find('.') + 1);
    std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                    ("david-" + std::string(filtro).substr(0, std::string(filtro).find('.')) + "-" +
                                     base + "-" + std::to_string(hijo.processId())),
                                ec);
    return hijo.exitStatus() == QProcess::CrashExit;
}

// What a killed write may leave and a start must not keep: temporary files,
// pending tags, tags without their file; and every tagged file reads.
void sin_restos(const std::filesystem::path& carpeta) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(carpeta)) {
        const std::string n = e.path().filename().string();
        EXPECT_FALSE(lib::es_temporal(n)) << e.path();
        EXPECT_FALSE(n.ends_with(".firma.nueva")) << e.path();
        // The undo files the program tags: none of them without its tag.
        if ((n.starts_with("obs-") || n.starts_with("plan-") || n.starts_with("disenos-")) && n.ends_with(".json")) {
            auto leido = obs::respaldo::leer_firmado(e.path(), std::nullopt);
            EXPECT_TRUE(leido.ok()) << e.path() << ": " << (leido.ok() ? "" : leido.error().texto);
        }
        if (!n.ends_with(".firma")) continue;
        auto archivo = e.path();
        archivo.replace_extension();
        EXPECT_TRUE(std::filesystem::exists(archivo)) << e.path();
        auto leido = obs::respaldo::leer_firmado(archivo, std::nullopt);
        EXPECT_TRUE(leido.ok()) << archivo << ": " << (leido.ok() ? "" : leido.error().texto);
    }
}

struct CortePlan {
    const char* nombre;
    const char* corte;
    const char* titulo;
    const char* despues;  // empty: not looked at
};

class PlanCortado : public PlanReal, public ::testing::WithParamInterface<CortePlan> {};

// Each point of a plan's run, against the real OBS: every file reads, the
// plan's line is there once, no temporary file is left, and the undo from the
// line, once it has listed what it changes, leaves OBS as before the plan.
TEST_P(PlanCortado, VuelveEnteroTrasElReinicio) {
    const CortePlan& c = GetParam();
    ASSERT_TRUE(d.crear_entrada("Escena", "Matado uno", "ffmpeg_source").ok());
    ASSERT_TRUE(d.crear_entrada("Escena", "Matado dos", "ffmpeg_source").ok());
    const Json antes = foto();
    std::string salida;
    ASSERT_TRUE(correr_hijo(dir, "PlanReal.DISABLED_HijoCortado", c.corte, "plan", salida))
        << "the child never got to " << c.corte << ":\n" << salida;

    agente::plan::ordenar_al_arrancar();
    sin_restos(dir);
    std::vector<std::string> diarios;
    for (const auto& e : std::filesystem::directory_iterator(respaldos())) {
        const std::string n = e.path().filename().string();
        if (nombre_de_diario(n)) diarios.push_back(n);
        EXPECT_FALSE(n.ends_with(".en-curso")) << n;
        if (n.starts_with("obs-") && n.ends_with(".json")) {
            EXPECT_TRUE(obs::respaldo::leer_instantanea(e.path()).ok()) << n;
        }
    }
    ASSERT_EQ(diarios.size(), 1u);
    ASSERT_TRUE(abrir_diario(respaldos(), diarios[0]).ok());

    obs::acciones::registrar(tabla, estados);
    chat::registrar(tabla, estados);
    const Json suyas =
        lineas([&](const Json& e) { return e.value("respaldo", "") == diarios[0] && e.value("accion", "") == "david.plan"; });
    ASSERT_EQ(suyas.size(), 1u) << llamar("historial_listar")->dump(1);
    EXPECT_EQ(suyas[0]["titulo"], c.titulo);
    if (*c.despues) {
        EXPECT_EQ(suyas[0]["despues"], c.despues);
    }

    const Json pedir = {{"archivo", diarios[0]}, {"titulo", suyas[0]["titulo"]}};
    auto aviso = llamar("david_deshacer", pedir);
    ASSERT_TRUE(aviso.ok());
    ASSERT_EQ((*aviso)["tipo"], "confirmar") << aviso->dump(1);
    EXPECT_EQ((*aviso)["aviso"], "Deshacer este plan cambia esto en OBS:");
    EXPECT_FALSE((*aviso)["diferencias"].empty());
    deshacer_entero(pedir);
    (void)d.esperar_ausente("Matado hecho");
    EXPECT_EQ(foto(), antes);
    sin_restos(dir);
}

// The third step's kill points fall on the second OBS step: the first one
// (a new scene) is then done.
INSTANTIATE_TEST_SUITE_P(
    Puntos, PlanCortado,
    ::testing::Values(
        CortePlan{"AntesDeMandarUnaEscenaNueva", "plan-antes-de-enviar:1", "Plan interrumpido: Plan de prueba",
                  "0 de 3 hechos; el paso 1 iba de camino y puede que se hiciera; david se cerró antes de terminar"},
        CortePlan{"MandadaUnaEscenaNuevaSinSuDiario", "plan-enviado:1", "Plan interrumpido: Plan de prueba",
                  "0 de 3 hechos; el paso 1 iba de camino y puede que se hiciera; david se cerró antes de terminar"},
        CortePlan{"MandadoUnVolumenSinSuDiario", "plan-enviado:2", "Plan interrumpido: Plan de prueba",
                  "1 de 3 hechos; el paso 2 iba de camino y puede que se hiciera; david se cerró antes de terminar"},
        CortePlan{"TrasAnotarElSegundoPaso", "diario-escrito:2", "Plan interrumpido: Plan de prueba",
                  "1 de 3 hechos; el paso 2 iba de camino y puede que se hiciera; david se cerró antes de terminar"},
        CortePlan{"TrasAnotarElTercerPaso", "diario-escrito:3", "Plan interrumpido: Plan de prueba",
                  "2 de 3 hechos; el paso 3 iba de camino y puede que se hiciera; david se cerró antes de terminar"},
        CortePlan{"TrasElDiarioEntero", "diario-escrito:4", "Plan interrumpido: Plan de prueba",
                  "3 de 3 hechos; david se cerró antes de terminar"},
        CortePlan{"ConUnTemporalAMedias", "temporal-escrito:7", "Plan interrumpido: Plan de prueba", ""},
        CortePlan{"EscribiendoElHistorial", "plan-historial", "Plan de prueba", "3 de 3 hechos"}),
    [](const ::testing::TestParamInfo<CortePlan>& i) { return std::string(i.param.nombre); });

// The other whole-file writes killed half way: a snapshot, a restore, a
// design write. After the start-up tidy no temporary file, pending tag or
// lone tag is left, and every tagged file reads.
struct CorteObra {
    const char* nombre;
    const char* obra;
    const char* corte;
};

class ObraCortada : public PlanReal, public ::testing::WithParamInterface<CorteObra> {};

TEST_P(ObraCortada, NoDejaNadaAMedias) {
    const CorteObra& c = GetParam();
    // The key exists before, as on any machine that ever wrote a snapshot.
    ASSERT_TRUE(obs::respaldo::firma_de("x", "x").ok());
    std::string salida;
    ASSERT_TRUE(correr_hijo(dir, "PlanReal.DISABLED_HijoCortado", c.corte, c.obra, salida))
        << "the child never got to " << c.corte << ":\n" << salida;
    agente::plan::ordenar_al_arrancar();
    sin_restos(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Puntos, ObraCortada,
    ::testing::Values(CorteObra{"RespaldoConSuFirmaSola", "respaldo", "firma-sin-archivo:1"},
                      CorteObra{"RespaldoConUnTemporal", "respaldo", "temporal-escrito:2"},
                      CorteObra{"RestauracionConUnTemporal", "restaurar", "temporal-escrito:3"},
                      CorteObra{"RestauracionEntreArchivoYFirma", "restaurar", "firma-sin-archivo:2"},
                      CorteObra{"DisenosConUnTemporal", "disenos", "temporal-escrito:1"},
                      CorteObra{"DisenosConSuFirmaSola", "disenos", "firma-sin-archivo:1"}),
    [](const ::testing::TestParamInfo<CorteObra>& i) { return std::string(i.param.nombre); });

// An undo killed half way, and a restore: the undo of a plan that removed a
// source and changed a volume (the source goes back with the run's
// snapshot, the volume by its own request), or of a plan that made a scene
// (its removal is the undo's own request), runs in the child and dies at a
// point inside it. After the restart the undo from the plan's line does
// what is left, reports what OBS shows, and OBS is as before the plan.
struct CorteDeshacer {
    const char* nombre;
    const char* corte;
    bool crea;  // the plan makes a scene (else it removes a source)
};

class DeshacerCortado : public PlanReal, public ::testing::WithParamInterface<CorteDeshacer> {};

TEST_P(DeshacerCortado, ElSiguienteDeshacerHaceLoQueFaltaYObsQuedaComoAntes) {
    const CorteDeshacer& c = GetParam();
    struct SinNuevo0 {
        prueba::ObsDirecto& d;
        ~SinNuevo0() {
            if (d.conectado()) (void)d.pedir("RemoveScene", {{"sceneName", "Nuevo0"}});
        }
    } sin_nuevo0{d};
    ASSERT_TRUE(d.crear_color("Escena", "Matado uno").ok());
    ASSERT_TRUE(d.crear_entrada("Escena", "Matado dos", "ffmpeg_source").ok());
    const Json antes = foto();
    auto plan = c.crea ? proponer({obs_paso("CreateScene", {{"sceneName", "Nuevo0"}}),
                                   obs_paso("SetInputVolume", {{"inputName", "Matado dos"}, {"inputVolumeMul", 0.75}})})
                       : proponer({obs_paso("RemoveInput", {{"inputName", "Matado uno"}}),
                                   obs_paso("SetInputVolume", {{"inputName", "Matado dos"}, {"inputVolumeMul", 0.75}})});
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json hecho = ejecutar(plan->id, std::string("terminar"));
    ASSERT_EQ(hecho.value("hechos", 0), 2) << hecho.dump(1);
    // The removal is over once the step is: OBS no longer knows the source.
    if (!c.crea) {
        auto ida = d.pedir("GetSourceActive", {{"sourceName", "Matado uno"}});
        ASSERT_TRUE(ida.ok());
        EXPECT_FALSE(ida->ok) << "«Matado uno» still in OBS when the plan said it was done";
    }
    const std::string archivo = hecho.value("deshacer", "");
    ASSERT_FALSE(archivo.empty());
    ASSERT_NE(foto(), antes);

    std::string salida;
    ASSERT_TRUE(correr_hijo(dir, "PlanReal.DISABLED_HijoCortado", c.corte, "deshacer:" + archivo, salida))
        << "the child never got to " << c.corte << ":\n" << salida;
    agente::plan::ordenar_al_arrancar();
    sin_restos(dir);

    obs::acciones::registrar(tabla, estados);
    chat::registrar(tabla, estados);
    const Json pedir = {{"archivo", archivo}, {"titulo", "Plan de prueba"}};
    deshacer_entero(pedir);
    (void)d.esperar_ausente("Nuevo0");
    EXPECT_EQ(foto(), antes);
    // Everything is back: a further undo is refused, not reported done.
    auto otra = llamar("david_deshacer", {{"archivo", archivo}, {"titulo", "Plan de prueba"}, {"confirmado", true},
                                          {"palabra", "terminar"}});
    ASSERT_TRUE(otra.ok());
    EXPECT_EQ((*otra)["tipo"], "fallo") << otra->dump(1);
    sin_restos(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Puntos, DeshacerCortado,
    ::testing::Values(CorteDeshacer{"TrasMarcarAntesDeRestaurar", "deshacer-antes-de-restaurar", false},
                      CorteDeshacer{"TrasLaPrimeraMarca", "deshacer-marcado:1", false},
                      CorteDeshacer{"EnLaRestauracion", "restauracion-aplicada", false},
                      CorteDeshacer{"MandadaLaVueltaSinMarcarla", "plan-enviado:2", true}),
    [](const ::testing::TestParamInfo<CorteDeshacer>& i) { return std::string(i.param.nombre); });

// A step putting a source into a scene, killed before it went out; while
// the program is down the streamer puts a source of their own into that
// scene. The undo after the restart takes nothing of theirs: an item is the
// step's only when its source is the step's.
TEST_F(PlanReal, ElElementoDeCaminoNoSeLlevaElDelStreamer) {
    ASSERT_TRUE(d.crear_escena("Escena B").ok());
    ASSERT_TRUE(d.crear_color("Escena", "Viejo0").ok());
    ASSERT_TRUE(d.crear_color("Escena", "Musica0").ok());
    std::string salida;
    ASSERT_TRUE(correr_hijo(dir, "PlanReal.DISABLED_HijoCortado", "plan-antes-de-enviar:1", "poner", salida))
        << "the child never got to its step:\n" << salida;
    d.exigir("CreateSceneItem", {{"sceneName", "Escena B"}, {"sourceName", "Musica0"}});
    const Json antes = foto();

    agente::plan::ordenar_al_arrancar();
    std::vector<std::string> diarios;
    for (const auto& e : std::filesystem::directory_iterator(respaldos()))
        if (nombre_de_diario(e.path().filename().string())) diarios.push_back(e.path().filename().string());
    ASSERT_EQ(diarios.size(), 1u);
    obs::acciones::registrar(tabla, estados);
    chat::registrar(tabla, estados);
    deshacer_entero({{"archivo", diarios[0]}, {"titulo", "Plan interrumpido: Plan de prueba"}});
    EXPECT_EQ(foto(), antes);
    ASSERT_EQ(foto()["escenas"]["Escena B"].size(), 1u);
}

// A restore from the snapshot list killed once its writes are in OBS: after
// the restart it is a line of its own, «Restauración interrumpida: …», once,
// whose «Deshacer» puts back OBS as it was before the restore.
TEST_F(PlanReal, UnaRestauracionCortadaTieneSuLineaYSuDeshacer) {
    obs::respaldo::registrar(tabla, estados);
    ASSERT_TRUE(d.crear_entrada("Escena", "Matado uno", "ffmpeg_source").ok());
    auto respaldo = llamar("obs_respaldar");
    ASSERT_TRUE(respaldo.ok()) << respaldo.error().dump();
    const std::string archivo = (*respaldo)["archivo"];
    d.exigir("SetInputVolume", {{"inputName", "Matado uno"}, {"inputVolumeMul", 0.5}});
    const Json antes = foto();

    std::string salida;
    ASSERT_TRUE(correr_hijo(dir, "PlanReal.DISABLED_HijoCortado", "restauracion-aplicada", "restaurar:" + archivo, salida))
        << "the child never got to its restore's end:\n" << salida;
    EXPECT_NE(foto(), antes) << "the restore's writes were in OBS";
    agente::plan::ordenar_al_arrancar();
    sin_restos(dir);
    for (const auto& e : std::filesystem::directory_iterator(respaldos()))
        EXPECT_FALSE(e.path().filename().string().ends_with(".restaurando")) << e.path();

    obs::acciones::registrar(tabla, estados);
    chat::registrar(tabla, estados);
    const Json suyas =
        lineas([](const Json& e) { return e.value("titulo", "").starts_with("Restauración interrumpida: "); });
    ASSERT_EQ(suyas.size(), 1u) << llamar("historial_listar")->dump(1);
    EXPECT_EQ(suyas[0]["accion"], "obs.restaurar");
    EXPECT_EQ(suyas[0]["reversible"], true);
    EXPECT_NE(suyas[0]["respaldo"], archivo);
    deshacer_entero({{"archivo", suyas[0]["respaldo"]}, {"titulo", suyas[0]["titulo"]}});
    // A snapshot keeps the volume in dB: back, it is the same to a rounding.
    Json ahora = foto();
    EXPECT_NEAR(ahora["entradas"]["Matado uno"][2].get<double>(), 0.5, 1e-6);
    ahora["entradas"]["Matado uno"][2] = 0.5;
    EXPECT_EQ(ahora, antes);
}

// The child of the tests above: does its work until the kill point ends it.
TEST_F(PlanReal, DISABLED_HijoCortado) {
    const auto carpeta = prueba::leer_variable(HIJO_CARPETA);
    const auto obra = prueba::leer_variable(HIJO_OBRA);
    if (!carpeta || !obra) GTEST_SKIP() << "only run by the tests of kill points";
    fijar_entorno("APPDATA", *carpeta);
    if (*obra == "plan") {
        auto plan = proponer({obs_paso("CreateScene", {{"sceneName", "Matado hecho"}}),
                              obs_paso("SetInputVolume", {{"inputName", "Matado uno"}, {"inputVolumeMul", 0.25}}),
                              obs_paso("SetInputVolume", {{"inputName", "Matado dos"}, {"inputVolumeMul", 0.75}})});
        ASSERT_TRUE(plan.ok()) << plan.error();
        (void)ejecutar(plan->id);
    } else if (*obra == "poner") {
        auto plan = proponer({obs_paso("CreateSceneItem", {{"sceneName", "Escena B"}, {"sourceName", "Viejo0"}})});
        ASSERT_TRUE(plan.ok()) << plan.error();
        (void)ejecutar(plan->id);
    } else if (obra->starts_with("deshacer:")) {
        // The undo as the plan's own button asks it.
        (void)deshacer(obra->substr(9), std::string("terminar"));
    } else if (obra->starts_with("restaurar:")) {
        obs::respaldo::registrar(tabla, estados);
        (void)llamar("obs_restaurar", {{"archivo", obra->substr(10)}});
    } else if (*obra == "respaldo" || *obra == "restaurar") {
        obs::respaldo::registrar(tabla, estados);
        auto r = llamar("obs_respaldar");
        ASSERT_TRUE(r.ok()) << r.error().dump();
        if (*obra == "restaurar") (void)llamar("obs_restaurar", {{"archivo", (*r)["archivo"]}});
    } else {
        estudio::disenos::registrar(tabla);
        (void)llamar("estudio_escribir", {{"tema", "neon"}, {"datos", {{"nombre", "Ana"}}}});
        (void)llamar("estudio_escribir", {{"tema", "neon"}, {"datos", {{"nombre", "Beto"}}}});
    }
    ADD_FAILURE() << "the work ran to its end";
}

TEST_F(PlanReal, ReiniciarObsCierraAbreYVuelveAConectar) {
    const auto guion = dir / "reiniciar.sh";
    {
        std::ofstream f(guion);
        f << "#!/bin/sh\nset -e\nbash '" << harness_obs() << "' cerrar-obs '" << carpeta_harness() << "'\nbash '"
          << harness_obs() << "' abrir-obs '" << carpeta_harness() << "'\n";
    }
    std::filesystem::permissions(guion, std::filesystem::perms::owner_all);
    fijar_entorno("DAVID_REINICIAR_OBS", guion.string());
    const auto real = prueba::obs_real();
    Entorno e;
    e.ajustes_obs = [real] {
        return std::optional<obs::AjustesServidorObs>(
            obs::AjustesServidorObs{static_cast<std::uint16_t>(real.puerto), real.contrasena});
    };
    e.plazo_reconexion = std::chrono::seconds(60);
    Entrada hecho = prueba::correr(guardia_reiniciar_obs(estado, e), std::chrono::minutes(4));
    ASSERT_TRUE(hecho.ok) << hecho.detalle;
    EXPECT_EQ(hecho.detalle, "OBS reiniciado; conectado de nuevo");
    // The new connection answers.
    auto acceso = estado->conexion->intentar();
    ASSERT_TRUE(acceso.has_value());
    ASSERT_TRUE((**acceso).has_value());
    auto v = prueba::correr(obs::protocolo::peticion(***acceso, "GetVersion"));
    EXPECT_TRUE(v.ok());
    acceso.reset();
    d.cerrar();
    ASSERT_TRUE(d.conectar(real).ok());
}


// ---- Plans with Windows steps ------------------------------------------------

PasoCrudo pc_paso(std::string accion, Json argumentos) {
    PasoCrudo p;
    p.tipo = "pc";
    p.accion = std::move(accion);
    p.argumentos = std::move(argumentos);
    return p;
}

using plataforma::Raiz;
using plataforma::ValorRegistro;
using Args = std::vector<std::string>;

constexpr const char* CLAVE_JUEGO = "Software\\Microsoft\\GameBar";
constexpr const char* CLAVE_AVISOS = "Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications";
const Args GPU_ACTIVAR = {"add", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "/v", "HwSchMode",
                          "/t",  "REG_DWORD", "/d", "2", "/f"};
const Args GPU_COMO_VENIA = {"delete", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "/v", "HwSchMode",
                             "/f"};

// The same plans with a small Windows beside the real OBS: its registry is the
// store file of the Windows root, its tools fakes that log every call. The
// game-mode value is there before (0, next to a value nobody touches); the
// notifications value is not.
class PlanPcReal : public PlanReal {
protected:
    prueba::RaizWindows raiz;

    void SetUp() override {
        PlanReal::SetUp();
        raiz.instalar_herramienta("reg.exe");
        raiz.instalar_herramienta("powercfg.exe");
        mover(raiz.instalar_herramienta("explorer.exe"), raiz.ruta() / "Windows");
        mover(raiz.instalar_herramienta("powershell.exe"),
              raiz.ruta() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0");
        raiz.guion("explorer.exe", {{"", "", 1}});  // as the real one: 1, and nothing said
        // No default microphone here: its volume cannot change.
        raiz.guion("powershell.exe", {{"", "no hay micro por defecto", 1}});
        raiz.consentimiento(true);
        auto reg = raiz.registro();
        ASSERT_TRUE(reg.crear_clave(Raiz::UsuarioActual, CLAVE_JUEGO));
        ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, CLAVE_JUEGO, "AutoGameModeEnabled", ValorRegistro::dword(0)));
        ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, CLAVE_JUEGO, "ShowStartupPanel", ValorRegistro::dword(1)));
    }

    static void mover(const std::filesystem::path& puesta, const std::filesystem::path& carpeta) {
        std::filesystem::create_directories(carpeta);
        std::filesystem::rename(puesta, carpeta / puesta.filename());
    }

    // Every value of the keys these plans touch, as {key: {name: [type,
    // number]}}; a key that is not there has none.
    Json registro() {
        auto reg = raiz.registro();
        Json r = Json::object();
        for (const char* clave : {CLAVE_JUEGO, CLAVE_AVISOS}) {
            r[clave] = Json::object();
            auto v = reg.valores(Raiz::UsuarioActual, clave);
            if (!v) continue;
            for (const auto& [nombre, valor] : *v)
                r[clave][nombre] = {plataforma::nombre_tipo(valor.tipo), valor.numero};
        }
        return r;
    }
    std::optional<std::uint64_t> dword(const char* clave, const char* nombre) {
        auto v = raiz.registro().leer(Raiz::UsuarioActual, clave, nombre);
        return v ? std::optional<std::uint64_t>(v->numero) : std::nullopt;
    }
    std::vector<Args> llamadas(std::string_view herramienta) {
        std::vector<Args> v;
        for (const auto& l : raiz.llamadas())
            if (l.herramienta == herramienta) v.push_back(l.argumentos);
        return v;
    }
    bool muteada(const std::string& entrada) {
        return d.exigir("GetInputMute", {{"inputName", entrada}}).value("inputMuted", false);
    }

    // A run, with the step events it sent.
    Json ejecutar_viendo(const std::string& id, std::vector<Json>& eventos) {
        lib::fijar_receptor_eventos([&](std::string nombre, Json carga) {
            if (nombre == "david-plan") eventos.push_back(carga);
        });
        Json r = ejecutar(id);
        lib::fijar_receptor_eventos(nullptr);
        return r;
    }

};

TEST_F(PlanPcReal, ObsYWindowsSeHacenYSeDeshacenEnteros) {
    ASSERT_TRUE(d.crear_entrada("Escena", "PlanPc sonido", "ffmpeg_source").ok());
    const Json obs_antes = foto();
    const auto reg_antes = registro();
    ASSERT_FALSE(muteada("PlanPc sonido"));
    ASSERT_EQ(dword(CLAVE_AVISOS, "ToastEnabled"), std::nullopt);

    auto plan = proponer({
        obs_paso("CreateScene", {{"sceneName", "PlanPc escena"}}),
        obs_paso("SetInputMute", {{"inputName", "PlanPc sonido"}, {"inputMuted", true}}),
        obs_paso("SetInputVolume", {{"inputName", "PlanPc sonido"}, {"inputVolumeMul", 0.3}}),
        pc_paso("modo_juego", {{"activar", true}}),
        pc_paso("notificaciones", {{"activar", false}}),
        pc_paso("micro_volumen", {{"porcentaje", 40}}),
        pc_paso("abrir_ajustes", {{"pagina", "sonido"}}),
        pc_paso("gpu_programacion", {{"activar", true}}),
    });
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_TRUE(plan->pasos[7].admin);

    std::vector<Json> eventos;
    const Json r = ejecutar_viendo(plan->id, eventos);

    // The Windows step that failed had only Windows steps after it: the run
    // went on to the end.
    EXPECT_EQ(r.value("hechos", 0), 7) << r.dump(1);
    EXPECT_EQ(r.value("total", 0), 8);
    ASSERT_EQ(r["entradas"].size(), 8u) << r.dump(1);
    EXPECT_EQ(r["reiniciar"], true);
    ASSERT_TRUE(r["deshacer"].is_string()) << r.dump(1);
    const Json& micro = r["entradas"][5];
    EXPECT_EQ(micro["ok"], false);
    EXPECT_EQ(micro["detalle"], "Windows no tiene un micro por defecto o no dejó cambiar su volumen");
    EXPECT_EQ(micro["inversoPc"], nullptr);
    EXPECT_EQ(r["entradas"][3]["detalle"], "modo juego activado");
    EXPECT_EQ(r["entradas"][3]["inversoPc"][0], "registro");
    EXPECT_EQ(r["entradas"][6]["detalle"], "abierta la pantalla de sonido");
    EXPECT_EQ(r["entradas"][6]["inversoPc"], nullptr);
    EXPECT_EQ(r["entradas"][7]["inversoPc"], Json::array({"gpu_por_defecto", Json::object()}));
    ASSERT_EQ(eventos.size(), 16u);
    EXPECT_EQ(eventos[11], (Json{{"plan", plan->id}, {"paso", 5}, {"estado", "fallo"}, {"detalle", micro["detalle"]}}));
    EXPECT_EQ(eventos[15].value("estado", ""), "hecho");

    // Seen on both sides.
    const Json durante = foto();
    EXPECT_TRUE(durante["escenas"].contains("PlanPc escena"));
    EXPECT_NEAR(durante["entradas"]["PlanPc sonido"][2].get<double>(), 0.3, 1e-6);
    EXPECT_TRUE(muteada("PlanPc sonido"));
    EXPECT_EQ(dword(CLAVE_JUEGO, "AutoGameModeEnabled"), 1u);
    EXPECT_EQ(dword(CLAVE_AVISOS, "ToastEnabled"), 0u);
    EXPECT_EQ(llamadas("explorer.exe"), std::vector<Args>{{"ms-settings:sound"}});
    EXPECT_EQ(llamadas("reg.exe"), std::vector<Args>{GPU_ACTIVAR});
    EXPECT_EQ(llamadas("powershell.exe").size(), 1u);

    // One undo takes both sides back: the scene removed (so the typed word),
    // the input's mute and volume, the game mode to 0, the notifications
    // value that was not there removed again, GPU scheduling to the driver's
    // default. The failed step and the settings page are left alone.
    auto deshecho = deshacer(r["deshacer"], "terminar");
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    EXPECT_EQ((*deshecho)["fallidos"], 0) << deshecho->dump(1);
    std::vector<std::string> devueltos;
    for (const auto& p : (*deshecho)["pasos"]) devueltos.push_back(p.value("que", ""));
    for (const char* que : {"Devolver «Activar el modo juego de Windows»", "Devolver «Silenciar las notificaciones de Windows»",
                            "Devolver «Activar la programación de GPU acelerada (pide permiso y reiniciar)»"}) {
        EXPECT_NE(std::find(devueltos.begin(), devueltos.end(), que), devueltos.end()) << que << "\n" << deshecho->dump(1);
    }
    (void)d.esperar_ausente("PlanPc escena");
    EXPECT_EQ(foto(), obs_antes);
    EXPECT_FALSE(muteada("PlanPc sonido"));
    EXPECT_EQ(registro(), reg_antes);
    EXPECT_EQ(dword(CLAVE_AVISOS, "ToastEnabled"), std::nullopt);
    EXPECT_EQ(llamadas("reg.exe"), (std::vector<Args>{GPU_ACTIVAR, GPU_COMO_VENIA}));
    EXPECT_EQ(llamadas("explorer.exe").size(), 1u);
    EXPECT_EQ(llamadas("powershell.exe").size(), 1u);
}

TEST_F(PlanPcReal, UnPasoDeWindowsFallidoAntesDeUnoDeObsPara) {
    const Json obs_antes = foto();
    const auto reg_antes = registro();
    auto plan = proponer({
        pc_paso("modo_juego", {{"activar", true}}),
        pc_paso("micro_volumen", {{"porcentaje", 40}}),
        obs_paso("CreateScene", {{"sceneName", "PlanPc nunca"}}),
        pc_paso("notificaciones", {{"activar", false}}),
    });
    ASSERT_TRUE(plan.ok()) << plan.error();
    std::vector<Json> eventos;
    const Json r = ejecutar_viendo(plan->id, eventos);
    EXPECT_EQ(r.value("hechos", 0), 1) << r.dump(1);
    EXPECT_EQ(r.value("total", 0), 4);
    ASSERT_EQ(r["entradas"].size(), 2u) << r.dump(1);
    EXPECT_EQ(r["entradas"][1]["ok"], false);
    EXPECT_EQ(r["reiniciar"], false);
    EXPECT_EQ(eventos.size(), 4u);
    EXPECT_EQ(foto(), obs_antes);  // the OBS step never ran
    EXPECT_EQ(dword(CLAVE_JUEGO, "AutoGameModeEnabled"), 1u);
    EXPECT_EQ(dword(CLAVE_AVISOS, "ToastEnabled"), std::nullopt);  // nor the last one

    ASSERT_TRUE(r["deshacer"].is_string()) << r.dump(1);
    auto deshecho = deshacer(r["deshacer"]);
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    EXPECT_EQ((*deshecho)["aplicados"], 1) << deshecho->dump(1);
    EXPECT_EQ((*deshecho)["fallidos"], 0);
    EXPECT_EQ(registro(), reg_antes);
    EXPECT_EQ(foto(), obs_antes);
}

TEST_F(PlanPcReal, UnaVueltaDeWindowsQueSuPasoNoDejaNoSeManda) {
    ASSERT_TRUE(d.crear_entrada("Escena", "PlanPc sonido", "ffmpeg_source").ok());
    auto plan = proponer({
        obs_paso("SetInputMute", {{"inputName", "PlanPc sonido"}, {"inputMuted", true}}),
        pc_paso("modo_juego", {{"activar", true}}),
    });
    ASSERT_TRUE(plan.ok()) << plan.error();
    const Json r = ejecutar(plan->id);
    ASSERT_EQ(r.value("hechos", 0), 2) << r.dump(1);
    ASSERT_TRUE(r["deshacer"].is_string());
    const std::string archivo = r["deshacer"];
    const auto reg_durante = registro();
    const auto llamadas_antes = raiz.llamadas().size();

    // Another program rewrote the journal: the game-mode step now "undoes" by
    // resetting GPU scheduling with the administrator's permission, and the
    // OBS step by writing the game-mode value.
    editar_diario(archivo, [](Json& j) {
        j["entradas"][1]["inversoPc"] = Json::array({"gpu_por_defecto", Json::object()});
        j["entradas"][0]["inversoPc"] = Json::array(
            {"registro", {{"valores", Json::array({{{"ruta", CLAVE_JUEGO}, {"nombre", "AutoGameModeEnabled"}, {"valor", 7}}})}}});
    });
    // Its tag no longer holds: the streamer is asked first.
    auto pregunta = deshacer(archivo);
    ASSERT_TRUE(pregunta.ok()) << pregunta.error();
    EXPECT_EQ((*pregunta)["tipo"], "confirmarAjeno") << pregunta->dump(1);
    EXPECT_TRUE(muteada("PlanPc sonido"));

    // Named by the streamer, it is read, but no Windows change it names runs:
    // each is refused as one its step could not have left.
    auto deshecho = llamar("david_deshacer_plan", {{"archivo", archivo}, {"confirmarAjeno", archivo}});
    ASSERT_TRUE(deshecho.ok()) << deshecho.error();
    const Json rechazo = {{"que", "Devolver «Activar el modo juego de Windows»"},
                          {"ok", false},
                          {"detalle", "no lo mando: ese paso no deja esa vuelta"}};
    ASSERT_EQ((*deshecho)["pasos"].size(), 3u) << deshecho->dump(1);
    EXPECT_EQ((*deshecho)["pasos"][0], rechazo);
    EXPECT_EQ((*deshecho)["pasos"][1].value("ok", false), true);  // the mute, which is the OBS step's own
    EXPECT_EQ((*deshecho)["pasos"][2]["detalle"], "no lo mando: ese paso no deja esa vuelta");
    EXPECT_EQ((*deshecho)["fallidos"], 2);
    EXPECT_EQ(raiz.llamadas().size(), llamadas_antes);
    EXPECT_EQ(registro(), reg_durante);
    EXPECT_FALSE(muteada("PlanPc sonido"));

    // The right kind of undo for the game mode, but aimed at the
    // notifications value: not sent either. The mute went back already.
    editar_diario(archivo, [](Json& j) {
        j["entradas"][0]["inversoPc"] = nullptr;
        j["entradas"][1]["inversoPc"] = Json::array(
            {"registro", {{"valores", Json::array({{{"ruta", CLAVE_AVISOS}, {"nombre", "ToastEnabled"}, {"valor", 0}}})}}});
    });
    auto otra = llamar("david_deshacer_plan", {{"archivo", archivo}, {"confirmarAjeno", archivo}});
    ASSERT_TRUE(otra.ok()) << otra.error();
    EXPECT_EQ((*otra)["pasos"], Json::array({rechazo})) << otra->dump(1);
    EXPECT_EQ(registro(), reg_durante);
    EXPECT_EQ(dword(CLAVE_AVISOS, "ToastEnabled"), std::nullopt);
}

}  // namespace

}  // namespace obs_real_plan_test
