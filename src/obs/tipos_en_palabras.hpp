#pragma once
// What a source or filter kind OBS lacks is, in the streamer's words: a
// receipt says «este OBS no tiene captura de juego», never the kind's id.

#include <string>
#include <string_view>

#include "obs/error.hpp"

namespace obs {

// "captura de juego", "fuente de navegador (la que OBS necesita para los
// diseños y las alertas)", "dispositivo de captura de vídeo", "supresión de
// ruido", …; a kind without words of its own is "un tipo de fuente que este
// OBS no trae" (or "de filtro" for a kind whose id says it is one).
std::string tipo_en_palabras(std::string_view tipo);

// "<nombre> (este OBS no tiene <tipo en palabras>)".
std::string falta_en_este_obs(std::string_view nombre, std::string_view tipo);

// OBS's refusal to create an input of a kind it lacks (its code 605), told
// as what is missing, what it is needed for (`para`: "el reloj") and what to
// do, OBS's own words kept as the technical detail; any other error as it
// came.
ErrorObs tipo_que_falta(ErrorObs error, std::string_view tipo, std::string_view para);

}  // namespace obs
