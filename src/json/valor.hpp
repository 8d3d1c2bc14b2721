#pragma once
// A JSON value as the strict reader parsed it: the value itself and where it
// stood in the text, so that a record reader can say where a file is wrong.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace json {

inline constexpr std::size_t kSinPosicion = std::numeric_limits<std::size_t>::max();

// Line from 1; column = bytes of that line up to the place of the error.
struct Posicion {
    std::size_t linea = 0;
    std::size_t columna = 0;
};

// An error of the reader. `indice` is a byte offset into the text: the place
// is reported as everything before it (so a character that was looked at and
// refused counts itself). kSinPosicion when the value came without text (a
// tree built in memory).
struct Error {
    std::string mensaje;
    std::size_t indice = kSinPosicion;
};

Posicion posicion_de(std::string_view texto, std::size_t indice);

// "message at line L column C", or the message alone without a position.
std::string con_posicion(std::string_view texto, const Error& error);

class Valor {
public:
    enum class Tipo : std::uint8_t { Nulo, Booleano, SinSigno, ConSigno, Flotante, Texto, Lista, Objeto };

    struct Miembro;

    Tipo tipo = Tipo::Nulo;
    bool booleano = false;
    std::uint64_t sin_signo = 0;   // integers 0..2^64-1
    std::int64_t con_signo = 0;    // negative integers down to -2^63
    double flotante = 0;           // every other number
    std::string texto;             // escapes decoded, valid UTF-8
    std::vector<Valor> elementos;
    std::vector<Miembro> miembros;  // in the order of the text, a repeated key kept twice

    // Bytes [inicio, fin) of the text that hold the value.
    std::size_t inicio = kSinPosicion;
    std::size_t fin = kSinPosicion;

    bool es_nulo() const { return tipo == Tipo::Nulo; }
    bool es_contenedor() const { return tipo == Tipo::Lista || tipo == Tipo::Objeto; }
};

struct Valor::Miembro {
    std::string clave;
    std::size_t fin_clave = kSinPosicion;  // just after the key's closing quote
    Valor valor;
};

}  // namespace json
