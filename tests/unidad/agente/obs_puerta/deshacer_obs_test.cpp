// The undo data of OBS steps: which read comes first, what undo its answer
// gives, the fallback when the read fails, and the scene-item resolution.

#include <gtest/gtest.h>

#include "agente/obs_puerta/deshacer_obs.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_obs_puerta_deshacer_obs_test {

using namespace agente::obs_puerta;
using agente::Inverso;
using Json = nlohmann::json;
using Tipo = agente::Inverso::Tipo;

namespace {

// An undo made of requests, to be sent in the order given. The order is part of the comparison.
Inverso pet(std::vector<agente::PeticionGuardada> p) { return Inverso{Tipo::peticiones, std::move(p)}; }
// An undo that carries no requests: `completo` falls back on the backup, `nada` leaves things as
// they are and `imposible` says it cannot be taken back.
Inverso forma(Tipo t) { return Inverso{t, {}}; }

// One row for both tables below: the request of the step with its data, what OBS answered before
// the step, and the undo that must come out.
struct Caso {
    const char* nombre;
    std::string peticion;
    Json datos;
    std::optional<Json> leido;  // nothing: the read failed
    Inverso esperado;
};

TEST(InversoObs, DesdeLaLectura) {
    // The -3.0 is the volume the step is about to set. It must not turn up in an undo, which takes
    // only `inputName` from here and the level from the reading.
    const Json vol = {{"inputName", "Mic"}, {"inputVolumeDb", -3.0}};
    // Some pairs differ in one detail. A level of -99.5 dB is restored in dB, but -100.0 goes back
    // through the multiplier 0.0. A null parameter returns to its default "2500", while an empty
    // one stays empty. A removed filter has to be created before its position and state can be
    // set. Settings go back with `overlay` true and only the step's own keys; if the reading lacks
    // one of those keys, the undo is the backup.
    const std::vector<Caso> casos = {
        {"volumen en dB", "SetInputVolume", vol, Json{{"inputVolumeDb", -99.5}, {"inputVolumeMul", 0.0}},
         pet({{"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", -99.5}}}})},
        {"volumen en silencio: el multiplicador", "SetInputVolume", vol,
         Json{{"inputVolumeDb", -100.0}, {"inputVolumeMul", 0.0}},
         pet({{"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeMul", 0.0}}}})},
        {"volumen sin lectura", "SetInputVolume", vol, std::nullopt, forma(Tipo::completo)},
        {"parámetro sin valor: el de fábrica", "SetProfileParameter",
         Json{{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "6000"}},
         Json{{"parameterValue", nullptr}, {"defaultParameterValue", "2500"}},
         pet({{"SetProfileParameter",
               {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "2500"}}}})},
        {"parámetro vacío se queda vacío", "SetProfileParameter",
         Json{{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}},
         Json{{"parameterValue", ""}, {"defaultParameterValue", "2500"}},
         pet({{"SetProfileParameter",
               {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", ""}}}})},
        {"escena al aire sin nombre: nada", "SetCurrentProgramScene", Json{{"sceneName", "B"}}, Json::object(),
         forma(Tipo::nada)},
        {"vista previa sin nombre: null", "SetCurrentPreviewScene", Json{{"sceneName", "B"}}, Json::object(),
         pet({{"SetCurrentPreviewScene", {{"sceneName", nullptr}}}})},
        {"quitar filtro: crear, orden, encendido", "RemoveSourceFilter",
         Json{{"sourceName", "Mic"}, {"filterName", "Ganancia"}},
         Json{{"filterKind", "gain_filter"}, {"filterSettings", {{"db", 3}}}, {"filterIndex", 1}, {"filterEnabled", false}},
         pet({{"CreateSourceFilter",
               {{"sourceName", "Mic"}, {"filterName", "Ganancia"}, {"filterKind", "gain_filter"}, {"filterSettings", {{"db", 3}}}}},
              {"SetSourceFilterIndex", {{"sourceName", "Mic"}, {"filterName", "Ganancia"}, {"filterIndex", 1}}},
              {"SetSourceFilterEnabled", {{"sourceName", "Mic"}, {"filterName", "Ganancia"}, {"filterEnabled", false}}}})},
        {"quitar filtro sin lectura", "RemoveSourceFilter", Json{{"sourceName", "Mic"}, {"filterName", "G"}}, std::nullopt,
         forma(Tipo::completo)},
        // A camera always holds last_video_device_id, which no list allows:
        // the undo carries only what the step wrote, over the rest.
        {"ajustes: sólo las claves del paso", "SetInputSettings",
         Json{{"inputName", "Cam"}, {"inputSettings", {{"video_device_id", "nueva"}}}},
         Json{{"inputKind", "dshow_input"},
              {"inputSettings", {{"video_device_id", "vieja"}, {"last_video_device_id", "vieja"}, {"res_type", 1}}}},
         pet({{"SetInputSettings",
               {{"inputName", "Cam"}, {"inputSettings", {{"video_device_id", "vieja"}}}, {"overlay", true}}}})},
        {"ajustes sin su valor de antes: el respaldo", "SetInputSettings",
         Json{{"inputName", "Img"}, {"inputSettings", {{"file", "/a.png"}, {"unload", true}}}},
         Json{{"inputKind", "image_source"}, {"inputSettings", {{"file", "/b.png"}}}}, forma(Tipo::completo)},
        {"ajustes de filtro: sólo las claves del paso", "SetSourceFilterSettings",
         Json{{"sourceName", "Mic"}, {"filterName", "G"}, {"filterSettings", {{"db", 6}}}},
         Json{{"filterKind", "gain_filter"}, {"filterSettings", {{"db", 2}, {"otra", 1}}}},
         pet({{"SetSourceFilterSettings",
               {{"sourceName", "Mic"}, {"filterName", "G"}, {"filterSettings", {{"db", 2}}}, {"overlay", true}}}})},
        {"ajustes de transición: nombre y duración", "SetCurrentSceneTransitionSettings", Json::object(),
         Json{{"transitionName", "Corte"}, {"transitionDuration", 300}},
         pet({{"SetCurrentSceneTransition", {{"transitionName", "Corte"}}},
              {"SetCurrentSceneTransitionDuration", {{"transitionDuration", 300}}}})},
        {"alternar silencio: el de antes", "ToggleInputMute", Json{{"inputName", "Mic"}}, Json{{"inputMuted", true}},
         pet({{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}}}})},
        {"crear perfil: volver al de antes", "CreateProfile", Json{{"profileName", "Nuevo"}},
         Json{{"currentProfileName", "Prueba"}}, pet({{"SetCurrentProfile", {{"profileName", "Prueba"}}}})},
        {"transición fija: sin duración que devolver", "SetCurrentSceneTransition", Json::object(),
         Json{{"transitionName", "Corte"}, {"transitionDuration", nullptr}},
         pet({{"SetCurrentSceneTransition", {{"transitionName", "Corte"}}}})},
        {"transición sin lectura: nada", "SetCurrentSceneTransition", Json::object(), std::nullopt, forma(Tipo::nada)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The reading is handed in as data, so the undo is worked out without OBS and the same
        // three inputs give the same result.
        EXPECT_EQ(inverso_de(c.peticion, c.datos, c.leido), c.esperado);
    }
}

// The step writes `unload`, which the reading does not have because OBS leaves out settings still
// at their default. A second read of the defaults fills that gap, so the undo can be exact instead
// of falling back on the backup.
TEST(InversoObs, LosValoresDeFabricaDeLasClavesQueFaltan) {
    const Json datos = {{"inputName", "Img"}, {"inputSettings", {{"file", "/a.png"}, {"unload", true}}}};
    Json leido = {{"inputKind", "image_source"}, {"inputSettings", {{"file", "/b.png"}}}};
    // The kind comes from the first reading and not from the step, so this request can only be
    // built once that reading is there.
    auto l = lectura_por_defecto("SetInputSettings", datos, leido);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->tipo, "GetInputDefaultSettings");
    EXPECT_EQ(*l->datos, (Json{{"inputKind", "image_source"}}));
    // Changes `leido` in place. `file` keeps the value that was read, and `unload` takes the
    // default, false.
    completar_con_defecto("SetInputSettings", datos, leido,
                          Json{{"defaultInputSettings", {{"unload", false}, {"linear_alpha", false}}}});
    // `linear_alpha` came with the defaults too, but the step does not write it, so it must stay
    // out of the undo.
    EXPECT_EQ(inverso_de("SetInputSettings", datos, leido),
              pet({{"SetInputSettings",
                    {{"inputName", "Img"}, {"inputSettings", {{"file", "/b.png"}, {"unload", false}}}, {"overlay", true}}}}));
    // Nothing missing: no second read.
    EXPECT_FALSE(lectura_por_defecto("SetInputSettings", datos, leido));
    // Filters follow the same path with their own request: the empty settings lack `db`, so the
    // defaults are asked for.
    auto f = lectura_por_defecto("SetSourceFilterSettings", Json{{"filterSettings", {{"db", 1}}}},
                                 Json{{"filterKind", "gain_filter"}, {"filterSettings", Json::object()}});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tipo, "GetSourceFilterDefaultSettings");
}

// Steps whose undo is known from the request alone. A rename swaps its two names, and creating a
// scene is undone by removing it. Starting to record can be undone by stopping, but starting a
// stream cannot: what went out live stays out.
TEST(InversoObs, SinLectura) {
    const std::vector<Caso> casos = {
        {"crear escena", "CreateScene", Json{{"sceneName", "N"}}, std::nullopt,
         pet({{"RemoveScene", {{"sceneName", "N"}}}})},
        {"renombrar escena", "SetSceneName", Json{{"sceneName", "A"}, {"newSceneName", "B"}}, std::nullopt,
         pet({{"SetSceneName", {{"sceneName", "B"}, {"newSceneName", "A"}}}})},
        {"grabar", "StartRecord", Json::object(), std::nullopt, pet({{"StopRecord", Json::object()}})},
        {"borrar escena", "RemoveScene", Json{{"sceneName", "A"}}, std::nullopt, forma(Tipo::completo)},
        {"cortar emisión", "StopStream", Json::object(), std::nullopt, forma(Tipo::imposible)},
        {"empezar emisión", "StartStream", Json::object(), std::nullopt, forma(Tipo::imposible)},
        {"parar grabación", "StopRecord", Json::object(), std::nullopt, forma(Tipo::imposible)},
        {"guardar repetición", "SaveReplayBuffer", Json::object(), std::nullopt, forma(Tipo::nada)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // No reading may be asked for here, since the undo does not depend on one and it would
        // only cost a call to OBS.
        EXPECT_FALSE(lectura_previa(c.peticion, c.datos).has_value());
        EXPECT_EQ(inverso_de(c.peticion, c.datos, c.leido), c.esperado);
    }
}

// The reading keeps the members that say which item is meant and drops `sceneItemEnabled`, the
// value the step wants to write.
TEST(InversoObs, LaLecturaApuntaALoQueCambiaElPaso) {
    auto l = lectura_previa("SetSceneItemEnabled", Json{{"sceneName", "E"}, {"sceneItemId", 3}, {"sceneItemEnabled", false}});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->tipo, "GetSceneItemEnabled");
    EXPECT_EQ(*l->datos, (Json{{"sceneName", "E"}, {"sceneItemId", 3}}));
    // A missing name is passed on as null and not left out, so the request keeps its shape and the
    // lack shows in it.
    auto m = lectura_previa("SetInputMute", Json::object());
    ASSERT_TRUE(m);
    EXPECT_EQ(*m->datos, (Json{{"inputName", nullptr}}));
}

TEST(ResolverElemento, DelNombreDeLaFuenteAlId) {
    prueba::ObsEnMemoria obs;
    // One scene with one item, number 7, whose source is «Cámara».
    obs.escenas = {{"Escena", {{7, "Cámara"}}}};
    Json d = {{"sceneName", "Escena"}, {"sourceName", "Cámara"}, {"sceneItemEnabled", false}};
    auto r = prueba::correr(resolver_elemento(obs, d));
    ASSERT_TRUE(r.ok()) << r.error();
    // The data is rewritten in place: `sourceName` gives way to `sceneItemId` 7 and the other
    // members stay as they were.
    EXPECT_EQ(d, (Json{{"sceneName", "Escena"}, {"sceneItemId", 7}, {"sceneItemEnabled", false}}));

    Json falta = {{"sceneName", "Escena"}, {"sourceName", "Nada"}};
    auto no = prueba::correr(resolver_elemento(obs, falta));
    ASSERT_FALSE(no.ok());
    EXPECT_EQ(no.error(), "no encuentro «Nada» dentro de «Escena»");
    // A failed search leaves the data untouched, with no half-made change for the caller to clean
    // up.
    EXPECT_EQ(falta, (Json{{"sceneName", "Escena"}, {"sourceName", "Nada"}}));
}

TEST(ResolverElemento, SinPedirNadaCuandoNoHaceFaltaOFaltanNombres) {
    prueba::ObsEnMemoria obs;
    // A number in `sceneItemId` is enough, even 4.5 and without a scene: at this point only its
    // type is looked at.
    Json ya = {{"sceneItemId", 4.5}};
    EXPECT_TRUE(prueba::correr(resolver_elemento(obs, ya)).ok());
    // The text "4" does not count as a number, so the id is taken as missing, and there is no
    // source name to search by.
    Json id_texto = {{"sceneName", "E"}, {"sceneItemId", "4"}};
    EXPECT_EQ(prueba::correr(resolver_elemento(obs, id_texto)).error(), "falta sceneItemId o sourceName");
    Json sin_escena = {{"sourceName", "F"}};
    EXPECT_EQ(prueba::correr(resolver_elemento(obs, sin_escena)).error(), "falta sceneName");
    // Covers the three calls above: the one with nothing to resolve and the two with names missing
    // all end before a request reaches OBS.
    EXPECT_TRUE(obs.recibidos.empty());
}

}  // namespace

}  // namespace unidad_agente_obs_puerta_deshacer_obs_test
