#pragma once
// What the decision's files share: the readings of a streamer's message
// against OBS's names (decidir_palabras.cpp), used where the proposal's names
// are fixed (decidir_nombres.cpp) and where the card or the refusal is made
// (decidir.cpp). Not for use outside those files.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chat/decidir.hpp"

namespace chat::decidir_interno {

inline constexpr std::string_view CAMBIAR_ESCENA = "obs.cambiar_escena";

// The scene of `escenas` that the message names in whole words, as a
// source's name is read (nombre_en_clave): the longest key, the one spelt as
// typed among names alike; two named alike long go to `varias`. The first
// word "escena" is what the streamer asks for ("ponme la escena brb"), never
// the name of a scene called "Escena": only a second one is.
std::optional<std::string> escena_en_mensaje(std::string_view mensaje, const std::vector<std::string>& escenas,
                                             std::vector<std::string>& varias);

// The name of `lista` whose key the padded key text holds in whole words,
// the longest first; keys under 3 bytes never count. Of names alike but for
// case and accents, the one spelt as in `escrito` (the message as typed);
// where the spelling does not tell them apart, or two names are named alike
// long, none, and those names in `varias` when asked for. Every action that
// names a source reads it through here.
std::optional<std::string> nombre_en_clave(const std::string& acolchado, const std::vector<std::string>& lista,
                                           std::string_view escrito = {},
                                           std::vector<std::string>* varias = nullptr);

// Whether the padded key text names one or more of `lista` in whole words.
bool nombra_alguno(const std::string& acolchado, const std::vector<std::string>& lista);

// The words of a padded key text that may be (part of) a name: what says
// what to do, and the small words around it, are left out.
std::vector<std::string> palabras_de_nombre(std::string_view acolchado);

// Whether a message the rules could not place says to put something on
// («pon», «cambia a», «pásame a»), or (con_escena) names a scene as such.
bool pide_poner(std::string_view mensaje, bool con_escena = true);

// The source a message names, read one way for every action that names
// one (show, hide, move): nombre_en_clave's name, unless more of the words
// point at one other name that holds it («el texto de las redes» is «Texto
// Redes», not the group «Redes»).
std::optional<std::string> fuente_nombrada(const std::string& acolchado, const std::vector<std::string>& lista,
                                           std::string_view escrito, std::vector<std::string>* varias);

// Whether a message the rules could not place complains or asks rather
// than asks for something: it speaks of what it names («el audio del juego
// está re fuerte», «¿se ve bien la escena de charla?»), and a scene named so
// is never the one to put on air. A message that says to put something on
// is a request whatever else it says.
bool queja_o_pregunta(std::string_view mensaje);

// `acolchado` without the words of 3 bytes and more that point at one of
// `nombres` (as a part of it), padded with spaces.
std::string sin_palabras_de(const std::string& acolchado, const std::vector<std::string>& nombres);
std::string sin_palabras_de(const std::string& acolchado, const std::string& nombre);

// The one name of `lista` that the words of `acolchado` point at as parts
// of it; several that tie go to `varias`.
std::optional<std::string> nombre_por_partes(const std::string& acolchado, const std::vector<std::string>& lista,
                                             std::vector<std::string>& varias);

// «la escena de X», «la escena X», «en la escena X»: the scene the message
// names as a scene, whatever its verb, and the message's key text without
// those words (where a source may still be named). A short name of several
// scenes leaves them in `varias`.
struct EscenaNombrada {
    std::optional<std::string> escena;
    std::string resto;  // padded with spaces
    std::vector<std::string> varias;
};
EscenaNombrada escena_nombrada(std::string_view mensaje, const std::vector<std::string>& escenas);

// Whether the message's verb hides or shows a thing.
enum class Verbo { ninguno, ocultar, mostrar };
Verbo verbo_de_ver(std::string_view mensaje);

// Whether the message asks for a widget or a design, once the words that
// name one of OBS's own things are left out: «esconde la alerta del sub» is
// about OBS's «Alerta Sub», «pon un reloj en juego» about a clock.
bool pide_widget(std::string_view mensaje, const ContextoObs& contexto);

// Of `candidatas`, the only one not yet as asked (shown, for a hide; hidden,
// for a show) in the scene on air; none when several or none are, or one of
// them is not in that scene.
std::optional<std::string> la_que_falta(const std::vector<std::string>& candidatas, bool ocultar,
                                        const ContextoObs& contexto);

// «Cámara» y «Camara»; «A», «B» y «C».
std::string lista_de_nombres(const std::vector<std::string>& nombres);

}  // namespace chat::decidir_interno
