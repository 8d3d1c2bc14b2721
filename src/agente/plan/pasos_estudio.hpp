#pragma once
// Plan steps on the studio devices (the light, the GoXLR, VoiceMeeter) and on
// Streamlabs Desktop: the device or call checked against what the program
// knows how to carry out, the change read the way the step will read it, the
// card text, the risk and the flags. And, for the undo, which undo pairs each
// step can leave, so that an edited journal cannot run something else.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "agente/plan/diario.hpp"
#include "agente/plan/validar.hpp"
#include "lib/base/resultado.hpp"

namespace agente::plan {

// One `aparato` step (the device is named in the step's `accion`).
lib::Resultado<Paso> compilar_aparato(const PasoCrudo& crudo, std::size_t n, Trabajo& trabajo,
                                      const Contexto& contexto);

// One `streamlabs` step.
lib::Resultado<Paso> compilar_streamlabs(const PasoCrudo& crudo, std::size_t n, Trabajo& trabajo,
                                         const Contexto& contexto);

// What a Streamlabs step's card says after its words, " (<the kind>; <each
// setting>)" for a call that creates a source, from the kind and settings it
// sends; empty for any other call.
std::string detalle_streamlabs(std::string_view metodo, const nlohmann::json& args);

// Nothing when `paso` (null when the journal has none for the entry) can
// leave the device or Streamlabs undo pair `par`; else why not.
std::optional<std::string> inverso_aparato_posible(const Paso* paso, const ParInverso& par);

}  // namespace agente::plan
