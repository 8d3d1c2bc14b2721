// The check of a journal's stored undo against its plan: whatever a step's
// own undo data can be is accepted (else an honest plan could not be
// undone), and the same requests pointed at something else, or of another
// kind, are not.

#include <gtest/gtest.h>

#include "agente/obs_puerta/deshacer_obs.hpp"
#include "agente/plan/cotejo.hpp"

namespace unidad_agente_plan_cotejo_test {

using namespace agente::plan;
using agente::Inverso;
using Json = nlohmann::json;

namespace {

// Uses the request name twice: as the step's visible text and as the request of its action. Only
// those two fields are set; the rest of the step keeps its defaults, which is enough for the
// check.
Paso paso_obs(std::string peticion, Json datos) {
    Paso p;
    p.que = peticion;
    // Comes after the copy into `p.que`, because the move leaves `peticion` without a dependable
    // value.
    p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
    return p;
}

// `datos` is what the plan's step asks for and `leido` the reading that `inverso_de` builds the
// undo from. No reading (`nullopt`) is a different case from an empty answer (`Json::object()`),
// and the table has both.
struct Caso {
    std::string peticion;
    Json datos;
    std::optional<Json> leido;
};

// The undo data in the table's loop is not written by hand: `inverso_de` makes it, so this test
// fails if the code that produces undos and the check that accepts them drift apart. A request
// that gains an undo needs a row here.
TEST(Cotejo, LoQueDejaCadaPasoSeAcepta) {
    const Json item = {{"sceneName", "Juego"}, {"sceneItemId", 7}};
    const Json filtro = {{"sourceName", "Mic"}, {"filterName", "G"}};
    const std::vector<Caso> casos = {
        {"SetCurrentProgramScene", {{"sceneName", "B"}}, Json{{"currentProgramSceneName", "A"}}},
        {"SetCurrentPreviewScene", {{"sceneName", "B"}}, Json::object()},
        {"SetInputSettings", {{"inputName", "Cam"}, {"inputSettings", {{"video_device_id", "b"}}}},
         Json{{"inputKind", "dshow_input"}, {"inputSettings", {{"video_device_id", "a"}, {"last_video_device_id", "a"}}}}},
        {"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}}, Json{{"inputMuted", false}}},
        {"ToggleInputMute", {{"inputName", "Mic"}}, Json{{"inputMuted", false}}},
        {"SetInputVolume", {{"inputName", "Mic"}}, Json{{"inputVolumeDb", -120.0}, {"inputVolumeMul", 0.0}}},
        {"SetInputAudioTracks", {{"inputName", "Mic"}}, Json{{"inputAudioTracks", {{"1", true}}}}},
        {"SetSceneItemTransform", item, Json{{"sceneItemTransform", {{"positionX", 1.0}}}}},
        {"SetSceneItemEnabled", {{"sceneName", "Juego"}, {"sourceName", "Cámara"}}, Json{{"sceneItemEnabled", true}}},
        {"SetSourceFilterSettings", {{"sourceName", "Mic"}, {"filterName", "G"}, {"filterSettings", {{"db", 1}}}},
         Json{{"filterKind", "gain_filter"}, {"filterSettings", {{"db", 3}}}}},
        {"RemoveSourceFilter", filtro,
         Json{{"filterKind", "gain_filter"}, {"filterSettings", {{"db", 3}}}, {"filterIndex", 1}, {"filterEnabled", true}}},
        {"SetVideoSettings", Json::object(), Json{{"baseWidth", 1920}, {"fpsNumerator", 30}}},
        {"SetCurrentSceneTransitionDuration", {{"transitionDuration", 300}},
         Json{{"transitionName", "Fundido"}, {"transitionDuration", 500}}},
        {"SetCurrentSceneTransition", {{"transitionName", "Fundido"}},
         Json{{"transitionName", "Corte"}, {"transitionDuration", nullptr}}},
        {"SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}},
         Json{{"parameterValue", "6000"}}},
        {"CreateSceneCollection", {{"sceneCollectionName", "N"}}, Json{{"currentSceneCollectionName", "V"}}},
        {"CreateScene", {{"sceneName", "N"}}, std::nullopt},
        {"CreateInput", {{"inputName", "T"}, {"inputKind", "color_source_v3"}}, std::nullopt},
        {"CreateSourceFilter", filtro, std::nullopt},
        {"SetInputName", {{"inputName", "A"}, {"newInputName", "B"}}, std::nullopt},
        {"SetSourceFilterName", {{"sourceName", "Mic"}, {"filterName", "A"}, {"newFilterName", "B"}}, std::nullopt},
        {"StartRecord", Json::object(), std::nullopt},
        {"RemoveInput", {{"inputName", "T"}}, std::nullopt},
        {"SetInputMute", {{"inputName", "Mic"}}, std::nullopt},
    };
    for (const auto& c : casos) {
        // The data goes in the trace too, since the request alone does not identify a row:
        // SetInputMute appears once with a reading and once without.
        SCOPED_TRACE(c.peticion + " " + c.datos.dump());
        // A copy, so that `c.datos` keeps what the plan said while this one takes the form the
        // step runs with.
        Json resuelto = c.datos;
        // A step that named its item by source runs with the id OBS gave.
        if (resuelto.contains("sourceName") && c.peticion.starts_with("SetSceneItem")) {
            // {sceneName: Juego, sourceName: Cámara} becomes {sceneName: Juego, sceneItemId: 12}.
            // The prefix test leaves the filter requests alone, as they do need their
            // `sourceName`; the transform row already has an id and is not touched either.
            resuelto.erase("sourceName");
            resuelto["sceneItemId"] = 12;
        }
        // The undo comes from the resolved data but the step below from the original, so for
        // «Cámara» the check meets an id, 12, that the plan never mentions and must still accept
        // it.
        const Inverso inv = agente::obs_puerta::inverso_de(c.peticion, resuelto, c.leido);
        const Paso p = paso_obs(c.peticion, c.datos);
        // `nullopt` means accepted; a refusal comes back as the text of its reason.
        EXPECT_EQ(inverso_posible(&p, inv), std::nullopt);
    }
    // A new item's removal carries the id OBS answered.
    const Paso nuevo = paso_obs("DuplicateSceneItem", {{"sceneName", "A"}, {"destinationSceneName", "B"}, {"sceneItemId", 3}});
    // Written by hand because the id is known only once the step has run. The copy lives in the
    // destination, so the removal names scene B and id 40, not the scene A and id 3 the step
    // copied from.
    EXPECT_EQ(inverso_posible(&nuevo, Inverso{Inverso::Tipo::peticiones,
                                              {{"RemoveSceneItem", {{"sceneItemId", 40}, {"sceneName", "B"}}}}}),
              std::nullopt);
}

TEST(Cotejo, LoMismoApuntandoAOtraCosaNo) {
    const std::string no = "no es lo que ese paso cambió";
    const Paso mute = paso_obs("SetInputMute", {{"inputName", "Mic"}, {"inputMuted", true}});
    const Paso crea = paso_obs("CreateInput", {{"inputName", "T"}, {"inputKind", "color_source_v3"}});
    const Paso ajustes = paso_obs("SetInputSettings", {{"inputName", "Img"}, {"inputSettings", {{"file", "/a.png"}}}});
    const Paso item = paso_obs("CreateSceneItem", {{"sceneName", "A"}, {"sourceName", "T"}});
    const Paso escena = paso_obs("SetCurrentProgramScene", {{"sceneName", "B"}});
    // Makes an undo of exactly one request; rows that need two requests, or the `completo` kind,
    // spell it out.
    auto pet = [](std::string t, Json d) { return Inverso{Inverso::Tipo::peticiones, {{std::move(t), std::move(d)}}}; };
    struct Mal {
        const char* nombre;
        // A reference, as several rows share a step: `mute` alone serves four.
        const Paso& paso;
        Inverso inverso;
    };
    // Each row strays from its step in one respect. In «de más» the first request is a fair undo
    // of the mute and only the second is foreign, so the check has to look at the whole list and
    // refuse it entire. In «ajuste que el paso no tocó» the source is right, but the step set
    // `file` and the undo sets `url`.
    const Mal casos[] = {
        {"otra fuente", mute, pet("SetInputMute", {{"inputName", "Cámara"}, {"inputMuted", false}})},
        {"otra clave", mute, pet("SetInputMute", {{"inputName", "Mic"}, {"inputVolumeDb", 0}})},
        {"otro tipo", mute, pet("SetInputVolume", {{"inputName", "Mic"}, {"inputVolumeDb", 0}})},
        {"borra otra", crea, pet("RemoveInput", {{"inputName", "Cámara"}})},
        {"corta", escena, pet("StopStream", Json::object())},
        {"de más", mute,
         Inverso{Inverso::Tipo::peticiones, {{"SetInputMute", {{"inputName", "Mic"}, {"inputMuted", false}}},
                                             {"RemoveInput", {{"inputName", "Mic"}}}}}},
        {"ajuste que el paso no tocó", ajustes,
         pet("SetInputSettings", {{"inputName", "Img"}, {"inputSettings", {{"url", "http://x"}}}, {"overlay", true}})},
        {"quita en otra escena", item, pet("RemoveSceneItem", {{"sceneItemId", 4}, {"sceneName", "B"}})},
        {"respaldo entero de un cambio de escena", escena, Inverso{Inverso::Tipo::completo, {}}},
    };
    // Comparing with the text also fails when the check accepts, since an empty optional never
    // equals a string.
    for (const auto& c : casos) EXPECT_EQ(inverso_posible(&c.paso, c.inverso), no) << c.nombre;
    // A null step stands for a journal entry with no step in the plan, and it has its own reason.
    EXPECT_EQ(inverso_posible(nullptr, pet("SetInputMute", Json::object())), "el plan no tiene ese paso");
    // Built without `paso_obs`, which can only make OBS steps. An OBS request as the undo of a
    // catalogue action is refused for the kind of step, whatever it asks.
    Paso david;
    david.accion.que = accion::David{"obs.cambiar_escena", Json::object()};
    EXPECT_EQ(inverso_posible(&david, pet("SetInputMute", Json::object())), "ese paso no era de OBS");
    // Nothing to send is never refused.
    EXPECT_EQ(inverso_posible(nullptr, Inverso{Inverso::Tipo::imposible, {}}), std::nullopt);
}

}  // namespace

}  // namespace unidad_agente_plan_cotejo_test
