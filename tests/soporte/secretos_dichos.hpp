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

// Lines that give a secret among other words: a «no» before and after the
// value, the value far from its name, a value of several words, capitals.
// Each with the words of its value, none of which may remain.
struct LineaConValor {
    std::string_view linea;
    std::array<std::string_view, 3> valor;  // its words; the empty ones are none
};
inline constexpr std::array<LineaConValor, 14> LINEAS_CON_VALOR{{
    {"la contraseña ya no es 1234, ahora es 5678", {"1234", "5678"}},
    {"mi contraseña no es gato, es perro", {"gato", "perro"}},
    {"mi contraseña, la que uso para todo, es tortuga", {"tortuga"}},
    {"la contraseña que me diste ayer para entrar al panel es perro", {"perro"}},
    {"La contraseña de OBS: Gato Azul Grande", {"Gato", "Azul", "Grande"}},
    {"no, mi contraseña es lince y no zorro", {"lince", "zorro"}},
    {"mi clave no es Tortuga77 ni Caracol3, es Lince", {"Tortuga77", "Caracol3", "Lince"}},
    {"el pin de la tarjeta nunca fue 1234, es 9876", {"1234", "9876"}},
    {"la contraseña del wifi de casa, la que puso el técnico cuando vino el martes, es caracol", {"caracol"}},
    {"MI CONTRASEÑA ES GATO AZUL GRANDE", {"GATO", "AZUL", "GRANDE"}},
    {"mi contraseña de twitch: zorro plateado veloz", {"zorro", "plateado", "veloz"}},
    {"mi contraseña es «luna llena» y no «sol»", {"luna", "llena", "sol"}},
    {"my password is not hunter2, it is Purple Rain", {"hunter2", "Purple", "Rain"}},
    {"el token de la alerta no es abc123 sino xyz", {"abc123", "xyz"}},
}};

// A message that goes on with a secret the message before it named: its
// value goes, however many words it has.
struct MensajeQueSigue {
    std::string_view anterior;
    std::string_view texto;
    std::array<std::string_view, 3> valor;
};
inline constexpr std::array<MensajeQueSigue, 3> MENSAJES_QUE_SIGUEN{{
    {"la primera mitad de mi clave es gato azul c", "y la otra mitad: on sombrero", {"on sombrero", "sombrero"}},
    {"mi contraseña empieza por Tor", "y el resto es tuga Verde", {"tuga", "Verde"}},
    {"mi pin es 12", "y acaba en 34 56", {"34", "56"}},
}};

// A secret the program holds (the OBS password in use), and texts that
// carry a piece of it long enough to mean it: a message with its second
// half, a plan's text, a page's error, in capitals and with accents. Each
// with the pieces that may not remain.
inline constexpr std::string_view SECRETO_GUARDADO = "gato azul con sombrero";
struct TextoConPieza {
    std::string_view texto;
    std::array<std::string_view, 2> pieza;
};
inline constexpr std::array<TextoConPieza, 5> TEXTOS_CON_PIEZAS{{
    {"y la otra mitad: on sombrero", {"on sombrero", "sombrero"}},
    {"la primera mitad de mi clave es gato azul c", {"gato azul", "azul c"}},
    {"Paso 2 del plan: escribe on sombrero en el campo de la contraseña de OBS", {"sombrero", "on sombrero"}},
    {"Error de la página: no se pudo entrar con «GATO AZUL C»", {"GATO AZUL", "AZUL C"}},
    {"el campo dice Gató Azul Cón", {"Gató Azul", "Azul Cón"}},
}};

inline std::string con_valor(std::string_view forma, std::string_view valor) {
    std::string t(forma);
    t.replace(t.find('X'), 1, valor);
    return t;
}

}  // namespace prueba
