// The undo data of OBS steps: which read comes first, what undo its answer
// gives, the fallback when the read fails, and the scene-item resolution.

#include <gtest/gtest.h>

#include "agente/obs_puerta/deshacer_obs.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

using namespace agente::obs_puerta;
using agente::Inverso;
using nlohmann::json;
using Tipo = agente::Inverso::Tipo;

namespace {

Inverso pet(std::vector<agente::PeticionGuardada> p) { return Inverso{Tipo::peticiones, std::move(p)}; }
Inverso forma(Tipo t) { return Inverso{t, {}}; }

struct Caso {
    const char* nombre;
    std::string peticion;
    json datos;
    std::optional<json> leido;  // nothing: the read failed
    Inverso esperado;
};

TEST(InversoObs, DesdeLaLectura) {
    const json vol = {{"inputName", "Mic"}, {"inputVolumeDb", -3.0}};
    const std::vector<Caso> casos = {
        {"volumen en dB", "SetInputVolume", vol, json{{"inputVolumeDb", -99.5}, {"inputVolumeMul", 0.0}},
         pet({{"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", -99.5}}}})},
        {"volumen en silencio: el multiplicador", "SetInputVolume", vol,
         json{{"inputVolumeDb", -100.0}, {"inputVolumeMul", 0.0}},
         pet({{"SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeMul", 0.0}}}})},
        {"volumen sin lectura", "SetInputVolume", vol, std::nullopt, forma(Tipo::completo)},
        {"parámetro sin valor: el de fábrica", "SetProfileParameter",
         json{{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "6000"}},
         json{{"parameterValue", nullptr}, {"defaultParameterValue", "2500"}},
         pet({{"SetProfileParameter",
               {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", "2500"}}}})},
        {"parámetro vacío se queda vacío", "SetProfileParameter",
         json{{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}},
         json{{"parameterValue", ""}, {"defaultParameterValue", "2500"}},
         pet({{"SetProfileParameter",
               {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", ""}}}})},
        {"escena al aire sin nombre: nada", "SetCurrentProgramScene", json{{"sceneName", "B"}}, json::object(),
         forma(Tipo::nada)},
        {"vista previa sin nombre: null", "SetCurrentPreviewScene", json{{"sceneName", "B"}}, json::object(),
         pet({{"SetCurrentPreviewScene", {{"sceneName", nullptr}}}})},
        {"quitar filtro: crear, orden, encendido", "RemoveSourceFilter",
         json{{"sourceName", "Mic"}, {"filterName", "Ganancia"}},
         json{{"filterKind", "gain_filter"}, {"filterSettings", {{"db", 3}}}, {"filterIndex", 1}, {"filterEnabled", false}},
         pet({{"CreateSourceFilter",
               {{"sourceName", "Mic"}, {"filterName", "Ganancia"}, {"filterKind", "gain_filter"}, {"filterSettings", {{"db", 3}}}}},
              {"SetSourceFilterIndex", {{"sourceName", "Mic"}, {"filterName", "Ganancia"}, {"filterIndex", 1}}},
              {"SetSourceFilterEnabled", {{"sourceName", "Mic"}, {"filterName", "Ganancia"}, {"filterEnabled", false}}}})},
        {"quitar filtro sin lectura", "RemoveSourceFilter", json{{"sourceName", "Mic"}, {"filterName", "G"}}, std::nullopt,
         forma(Tipo::completo)},
        {"ajustes: reemplazo entero", "SetInputSettings", json{{"inputName", "Img"}, {"inputSettings", {{"file", "/a.png"}}}},
         json{{"inputKind", "image_source"}, {"inputSettings", {{"file", "/b.png"}}}},
         pet({{"SetInputSettings", {{"inputName", "Img"}, {"inputSettings", {{"file", "/b.png"}}}, {"overlay", false}}}})},
        {"ajustes de transición: nombre y duración", "SetCurrentSceneTransitionSettings", json::object(),
         json{{"transitionName", "Corte"}, {"transitionDuration", 300}},
         pet({{"SetCurrentSceneTransition", {{"transitionName", "Corte"}}},
              {"SetCurrentSceneTransitionDuration", {{"transitionDuration", 300}}}})},
        {"alternar silencio: el de antes", "ToggleInputMute", json{{"inputName", "Mic"}}, json{{"inputMuted", true}},
         pet({{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}}}})},
        {"crear perfil: volver al de antes", "CreateProfile", json{{"profileName", "Nuevo"}},
         json{{"currentProfileName", "Prueba"}}, pet({{"SetCurrentProfile", {{"profileName", "Prueba"}}}})},
        {"transición sin lectura: nada", "SetCurrentSceneTransition", json::object(), std::nullopt, forma(Tipo::nada)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(inverso_de(c.peticion, c.datos, c.leido), c.esperado);
    }
}

TEST(InversoObs, SinLectura) {
    const std::vector<Caso> casos = {
        {"crear escena", "CreateScene", json{{"sceneName", "N"}}, std::nullopt,
         pet({{"RemoveScene", {{"sceneName", "N"}}}})},
        {"renombrar escena", "SetSceneName", json{{"sceneName", "A"}, {"newSceneName", "B"}}, std::nullopt,
         pet({{"SetSceneName", {{"sceneName", "B"}, {"newSceneName", "A"}}}})},
        {"grabar", "StartRecord", json::object(), std::nullopt, pet({{"StopRecord", json::object()}})},
        {"borrar escena", "RemoveScene", json{{"sceneName", "A"}}, std::nullopt, forma(Tipo::completo)},
        {"cortar emisión", "StopStream", json::object(), std::nullopt, forma(Tipo::imposible)},
        {"empezar emisión", "StartStream", json::object(), std::nullopt, forma(Tipo::imposible)},
        {"parar grabación", "StopRecord", json::object(), std::nullopt, forma(Tipo::imposible)},
        {"guardar repetición", "SaveReplayBuffer", json::object(), std::nullopt, forma(Tipo::nada)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_FALSE(lectura_previa(c.peticion, c.datos).has_value());
        EXPECT_EQ(inverso_de(c.peticion, c.datos, c.leido), c.esperado);
    }
}

TEST(InversoObs, LaLecturaApuntaALoQueCambiaElPaso) {
    auto l = lectura_previa("SetSceneItemEnabled", json{{"sceneName", "E"}, {"sceneItemId", 3}, {"sceneItemEnabled", false}});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->tipo, "GetSceneItemEnabled");
    EXPECT_EQ(*l->datos, (json{{"sceneName", "E"}, {"sceneItemId", 3}}));
    auto m = lectura_previa("SetInputMute", json::object());
    ASSERT_TRUE(m);
    EXPECT_EQ(*m->datos, (json{{"inputName", nullptr}}));
}

TEST(ResolverElemento, DelNombreDeLaFuenteAlId) {
    prueba::ObsEnMemoria obs;
    obs.escenas = {{"Escena", {{7, "Cámara"}}}};
    json d = {{"sceneName", "Escena"}, {"sourceName", "Cámara"}, {"sceneItemEnabled", false}};
    auto r = prueba::correr(resolver_elemento(obs, d));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(d, (json{{"sceneName", "Escena"}, {"sceneItemId", 7}, {"sceneItemEnabled", false}}));

    json falta = {{"sceneName", "Escena"}, {"sourceName", "Nada"}};
    auto no = prueba::correr(resolver_elemento(obs, falta));
    ASSERT_FALSE(no.ok());
    EXPECT_EQ(no.error(), "no encuentro «Nada» dentro de «Escena»");
    EXPECT_EQ(falta, (json{{"sceneName", "Escena"}, {"sourceName", "Nada"}}));
}

TEST(ResolverElemento, SinPedirNadaCuandoNoHaceFaltaOFaltanNombres) {
    prueba::ObsEnMemoria obs;
    json ya = {{"sceneItemId", 4.5}};
    EXPECT_TRUE(prueba::correr(resolver_elemento(obs, ya)).ok());
    json id_texto = {{"sceneName", "E"}, {"sceneItemId", "4"}};
    EXPECT_EQ(prueba::correr(resolver_elemento(obs, id_texto)).error(), "falta sceneItemId o sourceName");
    json sin_escena = {{"sourceName", "F"}};
    EXPECT_EQ(prueba::correr(resolver_elemento(obs, sin_escena)).error(), "falta sceneName");
    EXPECT_TRUE(obs.recibidos.empty());
}

}  // namespace
