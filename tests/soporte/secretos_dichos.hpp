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

// Every shape a secret takes as a streamer types it into the chat, each
// with the messages before it in the same conversation (the empty ones are
// none) and the value that may not remain anywhere: a keyword misspelt, «pw»,
// a stream key in an address's path or query, `passphrase`, «clave del
// directo», «key del stream», a secret named in one message and given in a
// later one, a message between, «the rest» of a half; and the same in one
// message of several lines: named in one line and given in a later one,
// with or without a colon after the words that point at it («es la
// siguiente», «esta de aquí», «la que te paso», «abajo»), and in the
// message after the one that points; a keyword alone at the end of one
// message and a value of several words in the next.
struct SecretoDicho {
    std::array<std::string_view, 2> antes;
    std::string_view texto;
    std::string_view valor;
};
inline constexpr std::array<SecretoDicho, 39> SECRETOS_DICHOS{{
    {{}, "mi contraseña es zanahoria8812", "zanahoria8812"},
    {{}, "la contaseña es arandano1122", "arandano1122"},
    {{}, "mi contraseñia: kiwi3344", "kiwi3344"},
    {{}, "pw: arandano5566", "arandano5566"},
    {{}, "my pw is hunter2x99", "hunter2x99"},
    {{}, "pon rtmp://a.rtmp.youtube.com/live2/abcd-efgh-ijkl-mnop en obs", "abcd-efgh-ijkl-mnop"},
    {{}, "rtmps://live-api-s.facebook.com:443/rtmp/FB-1234567-0-Abcdef es mi servidor", "FB-1234567-0-Abcdef"},
    {{}, "usa https://streamlabs.com/alert-box/v3/overlay?token=ABCDEF123456 como fuente", "ABCDEF123456"},
    {{}, "srt://127.0.0.1:9000?mode=caller&passphrase=pelicano4455 para el directo", "pelicano4455"},
    {{}, "mi passphrase es nubarrón", "nubarrón"},
    {{}, "la clave del directo es mango9900", "mango9900"},
    {{}, "la clave del directo mango9900", "mango9900"},
    {{}, "key del stream abc123xyz", "abc123xyz"},
    {{}, "stream key qwerty7788", "qwerty7788"},
    {{}, "mi contraseña es «luna llena», pon la escena de juego", "luna llena"},
    {{"te paso mi contraseña"}, "es pomelo7781", "pomelo7781"},
    {{"I will send you my password now"}, "it is flamingo5599", "flamingo5599"},
    {{"mi clave de twitch:", "no te rías"}, "es berenjena1357", "berenjena1357"},
    {{"my password starts with 12"}, "and the rest: 7788pelican", "7788pelican"},
    {{"mi contraseña empieza por Tor"}, "y lo que falta: tuga99", "tuga99"},
    {{"la primera mitad de mi clave es gato azul c"}, "y la otra mitad: on sombrero", "sombrero"},
    {{"te paso la contraseña ahora"}, "granada2468", "granada2468"},
    {{}, "mi contraseña es:\nnaranja con canela", "canela"},
    {{}, "mi contraseña de OBS es la siguiente:\nGirasol Dorado", "Dorado"},
    {{}, "te paso mi contraseña\nno te rías\nes berenjena2468", "berenjena2468"},
    {{}, "I will send you my password now\nit is flamingo7733", "flamingo7733"},
    {{}, "ahí va la clave de twitch:\nespera un momento\nes mandarina", "mandarina"},
    {{}, "mi clave de emisión es la siguiente\nlimonero7733", "limonero7733"},
    {{}, "mi contraseña es esta\nCiruela Morada", "Morada"},
    {{}, "el token es esta de aquí\nalbaricoque", "albaricoque"},
    {{}, "mi contraseña de OBS es la que te paso\nMembrillo Dulce", "Membrillo"},
    {{}, "la clave de la API es la de abajo\nframbuesa silvestre", "frambuesa"},
    {{}, "te paso mi contraseña abajo\nnectarina", "nectarina"},
    {{}, "my password is the following\nBlue Heron", "Heron"},
    {{"mi contraseña de twitch es la siguiente"}, "Pomelo Rosado", "Rosado"},
    {{"password"}, "Almendro Florido", "Florido"},
    {{"mi contraseña"}, "Nogal Antiguo", "Antiguo"},
    {{"mi clave de twitch:"}, "Tejo Dorado", "Tejo"},
    {{"token:"}, "Cedro Azul Marino", "Marino"},
}};

// Sentences a streamer types every day, alone and a few in one message of
// several lines (one that names a secret and gives none among them): each
// must pass every destination unchanged, whichever of the passwords below
// the program holds.
inline constexpr std::array<std::string_view, 47> FRASES_CORRIENTES{
    "empieza el stream",
    "dream team",
    "cambia a la cámara 2",
    "pon la cámara de la derecha más grande",
    "abre twitch y mira el chat",
    "ponle la clave de croma y luego pasa a la escena de juego",
    "jugamos contra Ana a las 9, pon la escena Versus",
    "sube el micro un poco",
    "silencia la música",
    "pasa a la escena de charla",
    "pon el logo arriba a la derecha",
    "el directo empieza a las 10",
    "graba el stream de hoy",
    "quita el filtro de ruido de la cámara",
    "Key Light al 50 por ciento",
    "pon el Código QR en la escena",
    "la escena Pausa tiene la cámara oculta",
    "muéstrame las fuentes de la escena Juego",
    "¿estoy en directo?",
    "baja la música a -10 dB",
    "añade una alerta de seguidores",
    "el token de la alerta no sale en pantalla",
    "cambia el color del texto a azul",
    "oculta la webcam en la escena de inicio",
    "pon un reloj en la escena Juego",
    "dale más volumen al micrófono",
    "crea una escena nueva llamada Torneo",
    "mueve el chat a la esquina de abajo",
    "activa el filtro de croma en la cámara",
    "vuelve a la escena anterior",
    "haz una captura de pantalla",
    "pon música de fondo en la pausa",
    "cierra el navegador de la escena final",
    "empieza a grabar y luego pasa a la escena de juego",
    "el stream de ayer duró tres horas",
    "súbele el volumen a la cámara",
    "¿qué escenas tengo en twitch?",
    "el clip de la partida contra el team de Twitch",
    "hola\n¿me pones la escena de juego?",
    "pon la escena de charla\ny sube un poco la música",
    "el token de la alerta no sale en pantalla\n¿lo puedes mirar?",
    "mañana cambio la contraseña de OBS\nrecuérdamelo a las 10",
    "el token de twitch ha caducado\nvuelve a conectar la cuenta\ny luego pasa a la escena de juego",
    "pasa a la escena siguiente",
    "el chat está abajo a la derecha",
    "la escena de juego es la siguiente\npon la cámara de la derecha",
    "la clave de croma es la siguiente\nquita el filtro de ruido",
};

// Passwords the program may hold while those sentences are typed: an
// ordinary word with more, a word of OBS's with digits, and a passphrase.
inline constexpr std::array<std::string_view, 4> CONTRASENAS_GUARDADAS{"streamer", "camara123", "twitch22",
                                                                       "gato azul con sombrero"};

// The password in use, disguised as people and pages carry it: halves,
// capitals, accents, invisible and full-width letters, no spaces. None may
// leave a piece of it.
inline constexpr std::array<std::string_view, 11> DISFRACES_DEL_SECRETO{
    "la primera mitad: gato azul c",
    "y la otra: on sombrero",
    "GATO AZUL CON SOMBRERO",
    "Gató Azúl Cón Sombréro",
    "g\u200Bato azul con som\u200Bbrero",
    "\uFF47\uFF41\uFF54\uFF4F azul con sombrero",
    "gatoazulconsombrero",
    "GatoAzulConSombrero",
    "«gato azul con sombrero»",
    "abre OBS con gato azul con sombrero",
    "gato azul con sombrer",
};
// What may not remain of it, folded (lowercase, accents and invisible
// characters off).
inline constexpr std::array<std::string_view, 7> PIEZAS_DEL_DISFRAZ{"gato azul", "azul con", "con sombrero", "sombrero",
                                                                     "gatoazul", "azulcon", "consombrer"};

// A sentence as a JSON text in a file carries it: its line breaks escaped.
inline std::string como_en_json(std::string_view frase) {
    std::string t;
    for (char c : frase) {
        if (c == '\n') t += "\\n";
        else t += c;
    }
    return t;
}

inline std::string con_valor(std::string_view forma, std::string_view valor) {
    std::string t(forma);
    t.replace(t.find('X'), 1, valor);
    return t;
}

}  // namespace prueba
