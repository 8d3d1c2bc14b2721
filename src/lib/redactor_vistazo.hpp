#pragma once
// The quick look: one pass over a line's bytes that lets through whole the
// lines that hold no keyword, no shape of a key and no piece of a held
// secret, so that only the others are read by the rules.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/redactor_piezas.hpp"
#include "lib/redactor_reglas.hpp"

namespace lib::redaccion {

struct Vistazo {
    bool sucia = false;          // the rules must read the line
    bool continuacion = false;   // it holds a word that may go on with a secret named before
    bool con_palabras = false;   // it holds a piece with characters
    bool acaba_indefinido = false;  // its last piece is «un», «una», «a» or «an»
    bool con_pieza = false;      // a piece of a held secret ends in it (when sought)
};

Vistazo mirar_linea(std::string_view s, BuscadorDePiezas* piezas = nullptr);
std::size_t fin_de_linea(std::string_view s, std::size_t desde);
bool sin_nada_que_leer(std::string_view texto, bool nombrada, const PiezasConocidas* piezas = nullptr);
// Whether an ASCII byte is whitespace.
bool espacio_ascii(unsigned char c);

}  // namespace lib::redaccion
