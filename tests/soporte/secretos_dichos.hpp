#pragma once
// The ways a streamer types a password into a message, each with the value
// where "X" stands, and values of the shapes passwords take. The redactor's
// own table and the writers of the logs read the same list.

#include <array>
#include <string>
#include <string_view>

namespace prueba {

inline constexpr std::array<std::string_view, 16> FORMAS_DE_DAR_UN_SECRETO{
    "mi contraseña es X",
    "la clave del wifi es X pon música",
    "la contraseña de twitch: X",
    "mi pass es X",
    "la contraseña que uso es X",
    "mi contraseña de obs ahora mismo es X",
    "X es mi contraseña",
    "mi pin del banco es X",
    "la contraseña la cambié a X",
    "mi contraseña sigue siendo X",
    "usa X como contraseña",
    "contraseña → X",
    "mi clave secreta es X",
    "mi contraseña tiene 8 letras: X",
    "mi contraseña también es X",
    "la contra es X",
};

// A plain word, letters and digits, signs between words, digits alone.
inline constexpr std::array<std::string_view, 4> VALORES_SECRETOS{"tortuga", "Tortuga77", "Tor.Tu-Ga", "482193"};

inline std::string con_valor(std::string_view forma, std::string_view valor) {
    std::string t(forma);
    t.replace(t.find('X'), 1, valor);
    return t;
}

}  // namespace prueba
