#pragma once
// The rule-based decider: one chat message in, at most one catalogue action
// out, with the arguments it can read from the words and the sentence shown
// with it. Thirty rules tried in order on the folded message; the first that
// fires answers. It knows nothing of OBS beyond two small alias tables, keeps
// no state, and gives the same answer to the same message every time.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "obs/acciones/catalogo.hpp"

namespace decisor {

struct Propuesta {
    std::string razon;                 // with an action, why; without one, the reply that says no
    std::optional<std::string> accion;  // a catalogue id, or none
    std::map<std::string, nlohmann::json> argumentos;
    std::string motor = "simulado";
    // The rule that answered (1 to 30). The last one is the catch-all "I do
    // not know that": the frame may still read a scene name into it, which it
    // must never do to a reasoned refusal.
    int regla = 0;
    // A refusal that knows what serves instead: the catalogue ids offered,
    // in order (otherwise the frame offers those the message's words find).
    std::vector<std::string> alternativas;
    // A refusal that offers nothing at all: what was asked is done in OBS
    // itself, and the reply says where; any action offered would be another
    // thing.
    bool sin_alternativas = false;
    // A refusal of what a plan in «Conversación» can do (a text's words, a
    // picture filter): where in `razon` the frame says so, when the model
    // answers there.
    std::optional<std::size_t> hueco_conversacion;

    // The same proposal as the catalogue check takes it.
    obs::acciones::catalogo::Propuesta para_catalogo() const;
};

inline constexpr int REGLA_POR_DEFECTO = 30;

namespace simulado {

inline constexpr std::string_view MOTOR = "simulado";

// The catch-all reply of the last rule.
inline constexpr std::string_view NO_LO_SE =
    "Eso no está en lo que sé hacer todavía. Puedo arreglar cosas de OBS, mirar cómo va tu emisión y decirte por "
    "qué va mal.";

Propuesta decidir(std::string_view mensaje);

// The same with the names OBS has. The alias tables stand for the English
// names of a typical collection; where OBS has a name that matches the
// streamer's own word, that name is used instead, and a word that names
// something of the other kind in OBS (a scene where a source is looked for)
// is no alias. With both lists empty this is decidir(mensaje).
Propuesta decidir(std::string_view mensaje, const std::vector<std::string>& escenas,
                  const std::vector<std::string>& fuentes);

// Whether a name says that it sounds: a word of the mixer («micro», «audio»,
// «música», «escritorio»…) in it.
bool nombre_que_suena(std::string_view nombre);

// Whether the message complains of an echo or of hearing the voice twice
// («tengo eco», «me oigo doble»).
bool habla_de_eco(std::string_view mensaje);

// Whether the message's verb asks for something other than putting a scene
// on air: hiding or showing, deleting, muting, volume, moving.
bool pide_otra_accion(std::string_view mensaje);

// Whether the message asks for a widget, a design or a theme («pon un reloj
// en juego», «los diseños neón»): such a message never becomes a scene
// change or a source shown. pide_otra_accion holds it too.
bool pide_widget_o_diseno(std::string_view mensaje);

}  // namespace simulado

}  // namespace decisor
