#pragma once
// The model's answer made fit for the streamer: the notes it writes to
// itself dropped, code cut off, the program's internal names (action ids,
// OBS kind ids) replaced by "eso", Markdown marks removed and the length
// bounded. Pure.

#include <string>
#include <string_view>

namespace agente {

inline constexpr std::string_view FUERA_DE_LO_MIO =
    "Eso no es lo mío: yo me encargo de tu directo y de tu PC. ¿Algo de OBS, del micro o de la cámara?";

// The whole cleaning, in order.
std::string limpiar_respuesta(std::string_view texto);

// Every line without its leading "### ", then "## ", then "# ".
std::string quitar_titulos_markdown(std::string_view texto);

// A word of the answer that names one of the program's identifiers.
bool es_identificador_interno(std::string_view nucleo);

}  // namespace agente
