#pragma once
// Model-written markup read as a browser reads it, and held to an allow-list.
//
// The tokenizer follows the browser's own rules for the parts of HTML a kit
// may use (tags, attributes with quoted and unquoted values, character
// references, comments), so an attribute the browser would see is an
// attribute we see: a ">" inside a quoted value does not end the tag, a form
// feed separates attributes, "/" between attributes is skipped. Whatever
// could make the browser read the text differently from us (a tag or comment
// left open, "<!" and "<?" constructs, raw-text elements, a NUL) is refused.
//
// The tree builder keeps the open elements to know whether a tag stands
// inside <svg>, and refuses markup whose tags do not close in order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace estudio::a_medida::marcado {

struct Atributo {
    std::string nombre;  // lower case, as the browser stores it
    std::string valor;   // character references decoded
    bool referencia_desconocida = false;  // a "&name;" this reader does not know
};

struct Etiqueta {
    std::string nombre;  // lower case
    std::vector<Atributo> atributos;
    bool cierre = false;       // </x>
    bool autocerrada = false;  // <x/>
    std::size_t posicion = 0;  // of its "<" in the text
};

// Tokens of a text, or the first reason it cannot be read safely (a Spanish
// clause without the label, e.g. "una etiqueta <div queda abierta (falta «>» o una comilla)").
struct Lectura {
    std::vector<Etiqueta> etiquetas;
    std::string error;
};
Lectura leer(std::string_view texto);

// Character references decoded (numeric and the common named ones). Sets
// `desconocida` when a "&name;" is left as it was.
std::string decodificar(std::string_view texto, bool& desconocida);

// Findings of the allow-list (each a clause without the label, in text
// order, each text once). Elements the model knows by name are refused in
// the same words as the plain-text scan uses.
std::vector<std::string> revisar(std::string_view texto);

// Ids that belong to the page itself (its settings block, the photo copy's
// style sheet): every id that begins with "david", in any letter case, once
// trimmed. Kit markup may not carry one, so it can never stand in for them.
bool id_reservado(std::string_view id);

// The first event-handler attribute (on + letters) in text order, or empty.
std::string primer_manejador(std::string_view texto);

}  // namespace estudio::a_medida::marcado
