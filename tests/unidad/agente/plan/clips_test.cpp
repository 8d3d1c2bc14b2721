// The plan «Activar clips» offers when the replay buffer is switched off in
// OBS's settings: its steps as the card shows them and the runner runs them.

#include <gtest/gtest.h>

#include "agente/plan/clips.hpp"

namespace unidad_agente_plan_clips_test {

using namespace agente::plan;

TEST(PlanClips, PerfilReinicioYEncendido) {
    EXPECT_FALSE(plan_activar_clips(false).ok());
    auto r = plan_activar_clips(true);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->pasos.size(), 4u);
    EXPECT_EQ(r->titulo, "Habilitar los clips");
    EXPECT_FALSE(r->palabra.has_value());
    const auto* rb = std::get_if<accion::Obs>(&r->pasos[0].accion.que);
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->peticion, "SetProfileParameter");
    EXPECT_EQ(rb->datos["parameterName"], "RecRB");
    EXPECT_EQ(rb->datos["parameterValue"], "true");
    const auto* reinicio = std::get_if<accion::Pc>(&r->pasos[2].accion.que);
    ASSERT_NE(reinicio, nullptr);
    EXPECT_EQ(reinicio->accion, "reiniciar_obs");
    const auto* encender = std::get_if<accion::David>(&r->pasos[3].accion.que);
    ASSERT_NE(encender, nullptr);
    EXPECT_EQ(encender->accion, "obs.activar_clips");
    // Two offers are two plans.
    EXPECT_NE(plan_activar_clips(true)->id, r->id);
}

}  // namespace unidad_agente_plan_clips_test
