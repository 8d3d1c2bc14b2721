// The class of every request name the model may write: exact names only, and
// the tables hold each name once.

#include <gtest/gtest.h>

#include <set>

#include "agente/obs_puerta/clases.hpp"

namespace unidad_agente_obs_puerta_clases_test {

using namespace agente::obs_puerta;
using agente::Riesgo;
using T = ClasePeticion::Tipo;

// Equality covers the whole class, including the reason given for a forbidden request, so changing
// one of those texts means changing it here. Entries written with the type alone leave risk and
// reason at their defaults.
TEST(ClasesPeticion, Tabla) {
    struct Caso {
        const char* peticion;
        ClasePeticion clase;
    };
    // Risk follows the worst outcome: ToggleStream may end a live stream, so it counts as `corta`,
    // like StopStream. Removing a scene is allowed as `borra`, while removing a whole profile or
    // collection is forbidden. The last rows show that a wrong letter, another case or a stray
    // space gives `desconocida` and never the nearest name.
    const Caso casos[] = {
        {"Sleep", {T::prohibida, Riesgo::cambia, "no aplica"}},
        {"GetOutputList", {T::prohibida, Riesgo::cambia, "cuelga OBS 32.2.2 (visto el 22-oct)"}},
        {"GetOutputSettings", {T::prohibida, Riesgo::cambia, "no toco las salidas en crudo"}},
        {"GetSourceScreenshot", {T::prohibida, Riesgo::cambia, "no miro imágenes de tu pantalla"}},
        {"GetPersistentData", {T::prohibida, Riesgo::cambia, "no toco datos internos de OBS"}},
        {"GetStreamServiceSettings", {T::prohibida, Riesgo::cambia, "la clave de emisión no la leo ni la toco"}},
        {"RemoveProfile", {T::prohibida, Riesgo::cambia, "borrar un perfil entero no se devuelve"}},
        {"RemoveSceneCollection", {T::prohibida, Riesgo::cambia, "borrar una colección entera no se devuelve"}},
        {"GetVersion", {T::lectura}},
        {"GetLastReplayBufferReplay", {T::lectura}},
        {"RemoveScene", {T::escritura, Riesgo::borra}},
        {"RemoveSceneItem", {T::escritura, Riesgo::borra}},
        {"RemoveSourceFilter", {T::escritura, Riesgo::borra}},
        {"StartStream", {T::escritura, Riesgo::emite}},
        {"StopStream", {T::escritura, Riesgo::corta}},
        {"ToggleStream", {T::escritura, Riesgo::corta}},
        {"StartRecord", {T::escritura, Riesgo::cambia}},
        {"StopRecord", {T::escritura, Riesgo::cambia}},
        {"SaveReplayBuffer", {T::escritura, Riesgo::cambia}},
        {"ToggleInputMute", {T::escritura, Riesgo::cambia}},
        {"SetVideoSettings", {T::escritura, Riesgo::cambia}},
        {"TriggerMediaInputAction", {T::escritura, Riesgo::cambia}},
        {"GetHotkeyList", {T::desconocida}},        // obs-websocket has it; we do not use it
        {"SetInputMutee", {T::desconocida}},
        {"getversion", {T::desconocida}},
        {" GetVersion", {T::desconocida}},
        {"GetVersion ", {T::desconocida}},
        {"", {T::desconocida}},
    };
    for (const auto& c : casos) EXPECT_EQ(clasificar_peticion(c.peticion), c.clase) << c.peticion;
}

TEST(ClasesPeticion, CadaNombreEnUnSoloGrupo) {
    // Gathers the names of the four tables into one set, which keeps a name once however many
    // tables hold it.
    std::set<std::string_view> todos;
    for (const auto& p : PROHIBIDAS) todos.insert(p.peticion);
    for (auto l : LECTURAS) todos.insert(l);
    for (const auto& r : CON_RIESGO) todos.insert(r.first);
    for (auto c : CAMBIOS) todos.insert(c);
    // The number of distinct names over the four tables. Adding a new request or dropping one
    // changes it, so it has to be updated together with the tables.
    EXPECT_EQ(todos.size(), 125u);
}

}  // namespace unidad_agente_obs_puerta_clases_test
