#pragma once
// What the undo of a journal may send, judged against the plan the journal
// holds. A journal is a file on disk that anyone can edit or plant, so its
// stored undo is not taken at its word: each entry's requests must be the
// undo its own step could have produced (the same kind of request, on the
// same scene, source, filter or parameter the step named), and each request
// then passes the checks of a fresh plan step. What passes decides the risk
// of the undo and whether it asks for the typed word.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "agente/plan/diario.hpp"

namespace agente::plan {

// One entry's stored OBS requests as the undo will treat them.
struct VueltaObs {
    // Set when the entry's requests do not fit its step: none of them is sent.
    std::optional<std::string> rechazo;
    // One verdict per stored request: nothing when it may go, else why not.
    std::vector<std::optional<std::string>> por_peticion;
};

// Whether the stored OBS undo `inverso` could have come from `paso` (null
// when the journal has no step for the entry); nothing when it could.
std::optional<std::string> inverso_posible(const Paso* paso, const Inverso& inverso);

// The verdicts for an entry whose stored undo is a list of requests.
VueltaObs revisar_vuelta(const Paso* paso, const Inverso& inverso);

// The step of the journal's plan that left entry `i`, or null.
const Paso* paso_de_entrada(const Diario& diario, std::size_t i);

// The highest risk among the requests undoing the journal would send
// (only the entries that succeeded and are not in `hechas`); cambia when it
// sends none.
Riesgo riesgo_de_deshacer(const Diario& diario, const std::vector<std::size_t>& hechas = {});

// True when an undo of that risk asks for the typed word: it cuts the live
// broadcast or removes something.
bool pide_palabra(Riesgo riesgo);

// The higher of two risks: cambia below emite below borra below corta.
Riesgo mas_alto(Riesgo a, Riesgo b);

}  // namespace agente::plan
