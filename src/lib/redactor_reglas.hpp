#pragma once
// The redactor's rule table: every word the rules know, folded (lowercase,
// Spanish accents and ñ taken off), with what it is to them; the shapes of
// keys; and the ordinary words that a piece of a held secret may share with
// the language without being taken for it. The engine (redactor_formas.cpp,
// redactor_lectura.cpp), the quick look (redactor_vistazo.cpp) and the piece
// search (redactor_piezas.cpp) read it and nothing else: a word added here is
// known to the rules and to the quick look alike.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/redactor.hpp"

namespace lib::redaccion {

// ---- What is hidden: the rule table ---------------------------------------
//
// Every word the rules know, folded (lowercase, Spanish accents and ñ taken
// off), with what it is to them. The rules below and the quick look that
// spares ordinary lines read it and nothing else: a word added here is known
// to both.
namespace rol {
// A keyword that names a secret wherever it stands in a piece
// ("contraseña", "micontraseñaes:x"); with ENTERA, only as a word of its own
// ("token", not "tokens").
constexpr std::uint32_t CLAVE = 1u << 0;
constexpr std::uint32_t ENTERA = 1u << 1;
// A keyword that is an ordinary word too ("la clave del wifi", "Clave de
// croma", "Key Light"): it names a secret only when joined to a value
// ("clave:x") or when a linking word says one follows ("la clave es x").
constexpr std::uint32_t BLANDA = 1u << 2;
// A word of an Authorization header before the credential itself.
constexpr std::uint32_t ESQUEMA = 1u << 3;
// Says that a value follows: "es", "era", "a" and "por" (cámbiala a …).
constexpr std::uint32_t DECLARA = 1u << 4;
// Ties a value to the keyword on either side: "x es mi clave", "usa x como
// contraseña".
constexpr std::uint32_t VERBO = 1u << 5;
// Only comes along between a keyword and its value: articles, possessives,
// "nueva", "actual".
constexpr std::uint32_t ACOMPANA = 1u << 6;
// An article or possessive that may open the name of whose secret it is
// ("de mi cuenta").
constexpr std::uint32_t DETERMINA = 1u << 7;
// Introduces whose secret it is: "de obs", "del wifi", "para twitch".
constexpr std::uint32_t PREPOSICION = 1u << 8;
// A short word of a sentence, which no one takes for a password.
constexpr std::uint32_t CORTA = 1u << 9;
// Says what a secret is like («un token guardado», «Token incorrecto:»), or
// is a verb of the program's instructions after a colon («no hay token:
// enciende el canal»): never taken for the value a keyword awaits.
constexpr std::uint32_t DESCRIBE = 1u << 10;
// Says that a line goes on with a secret given just before it: «y la otra
// mitad…», «el resto es…», «y acaba en…».
constexpr std::uint32_t SIGUE = 1u << 11;
// May open such a line, before those words.
constexpr std::uint32_t ABRE = 1u << 12;
// May stand between those words and the value.
constexpr std::uint32_t LLEVA = 1u << 13;
// «un», «una», «a», «an»: a secret after it is spoken of, not given.
constexpr std::uint32_t INDEFINIDO = 1u << 14;
// A pronoun that joins a verb («cópialo», «Mírala»).
constexpr std::uint32_t PRONOMBRE = 1u << 15;
// A keyword of an HTTP header: «el encabezado era Bearer» names no one's
// password.
constexpr std::uint32_t CABECERA = 1u << 16;
// A soft keyword that is a preposition too («jugamos contra Ana»): it names
// a secret only right after an article or a possessive («la contra es x»).
constexpr std::uint32_t TRAS_ARTICULO = 1u << 17;
// Whose a secret is: a stream, a service, the wifi, an account. After a soft
// keyword («clave del directo», «key del stream», «stream key», «clave de
// twitch», «la clave del wifi») it makes a hard name, whose value needs no
// linking word and may look like any word.
constexpr std::uint32_t EMISION = 1u << 18;
// A request of the program's catalogue («pon», «cambia», «pasa») or a word
// that opens a new clause («luego», «después»): what a line gives for a
// secret ends before it.
constexpr std::uint32_t CORTE = 1u << 19;
// A linking word that says a value follows only right after a soft
// keyword («pin por …»): further on it says where or how much («Key Light
// al 50»).
constexpr std::uint32_t DEBIL = 1u << 20;
// Points at a value given further on, in the next line: «es la
// siguiente», «es esta de aquí», «la que te paso», «está abajo».
constexpr std::uint32_t SENALA = 1u << 21;
// A possessive: «mi clave es x» is someone's own secret, whatever x looks like.
constexpr std::uint32_t POSESIVO = 1u << 22;
// Takes back a value just given, and says the right one comes after a
// linking word: «no, espera, es x», «wait, it's x». Alone («espera un
// segundo») it gives no value.
constexpr std::uint32_t CORRIGE = 1u << 23;
// A soft keyword that names a secret only with whose it is after it («la
// llave del stream», «llave de twitch»): alone it is a brace or a door's
// key («cierra una llave «}» que no está abierta», «la llave de la
// puerta»), whatever follows it.
constexpr std::uint32_t CON_DUENO = 1u << 24;
// A hard keyword that is an ordinary word too before a noun or after a
// verb («secret sauce», «the secret level», «keep it secret until…»): a
// plain word right after it, with no sign or linking word between, is what
// it describes; a value there must look like one («client secret Ab12…»).
// Joined to a sign or a linking word («secret: x», «the secret is x») it
// names one as any hard keyword.
constexpr std::uint32_t ADJETIVO = 1u << 25;
// A plural name of things a streamer also counts («tokens de canal: 500»,
// «keys: 20 para regalar»): a number alone is how many, never the secret.
constexpr std::uint32_t CUENTA = 1u << 26;
// A text the streamer asks OBS to show («pon el texto "Código: ANA10"»,
// «cambia el título a "pin 4821 en la descripción"»): a quote after it,
// in a request of the catalogue, is the stream's own text, where a soft
// keyword names no secret to keep from the model.
constexpr std::uint32_t A_LA_VISTA = 1u << 27;
// A plural of a soft keyword («claves», «tokens»): it names several things
// more often than it gives them, so whose they are («claves de Steam»)
// does not make it a hard name, and its values must look like values.
constexpr std::uint32_t PLURAL = 1u << 28;
// Joins two clauses as a comma does: after it, a new subject and its verb
// («… es x y el server es el de siempre») open a clause of their own.
constexpr std::uint32_t CONJUNCION = 1u << 29;
// Ends the wait for a value: a value never stands right after it.
constexpr std::uint32_t NO_ES_VALOR = CORTA | DESCRIBE | ACOMPANA | DETERMINA | DECLARA | VERBO;
// The closed list of words a line that gives a secret keeps: every other
// word after the name of the secret may be part of its value and goes.
constexpr std::uint32_t SE_QUEDA =
    CLAVE | BLANDA | DECLARA | VERBO | ACOMPANA | DETERMINA | PREPOSICION | CORTA | SIGUE | ABRE | LLEVA | INDEFINIDO |
    CORRIGE;
}  // namespace rol

struct Regla {
    std::string_view palabra;
    std::uint32_t papeles;
};

using namespace rol;
constexpr Regla REGLAS[] = {
    // Keywords.
    {"bearer", CLAVE | CABECERA},
    {"access_token", CLAVE},
    {"refresh_token", CLAVE},
    {"password", CLAVE},
    {"passwd", CLAVE},
    {"contrasena", CLAVE},
    {"authorization", CLAVE | CABECERA},
    {"token", CLAVE | ENTERA},
    {"secret", CLAVE | ENTERA | ADJETIVO},
    {"api_key", CLAVE | ENTERA},
    {"apikey", CLAVE | ENTERA},
    {"api-key", CLAVE | ENTERA},
    {"pwd", CLAVE | ENTERA},
    {"pw", CLAVE | ENTERA},
    {"passphrase", CLAVE},
    {"passcode", CLAVE},
    {"passw", CLAVE | ENTERA},
    {"psw", CLAVE | ENTERA},
    // The short forms people type for a password.
    {"pswd", CLAVE | ENTERA},
    {"pwrd", CLAVE | ENTERA},
    {"pword", CLAVE | ENTERA},
    {"passwrd", CLAVE | ENTERA},
    // A token typed short or a letter off, and «clave» with the «b» that
    // sounds the same.
    {"tokn", CLAVE | ENTERA},
    {"tkn", CLAVE | ENTERA},
    {"tokne", CLAVE | ENTERA},
    {"toekn", CLAVE | ENTERA},
    // A stream key written as one word, as forms and files name it.
    {"streamkey", CLAVE | ENTERA},
    {"stream_key", CLAVE | ENTERA},
    {"2fa", CLAVE | ENTERA},
    {"otp", CLAVE | ENTERA},
    {"totp", CLAVE | ENTERA},
    {"clave", BLANDA},
    {"clabe", BLANDA},
    {"pass", BLANDA},
    {"key", BLANDA},
    {"codigo", BLANDA},
    {"secreto", BLANDA},
    {"pin", BLANDA},
    {"contra", BLANDA | TRAS_ARTICULO},
    {"llave", BLANDA | CON_DUENO},
    {"code", BLANDA},
    // The PIN as Mexico and Central America call it: «mi NIP es 4821».
    {"nip", BLANDA},
    // Their plurals, and those of the hard keywords that must stand alone:
    // «las claves son x y z», «tokens: x, y». A plural names several things
    // more often than it gives them, so its values must look like values.
    {"claves", BLANDA | PLURAL},  {"clabes", BLANDA | PLURAL},  {"codigos", BLANDA | PLURAL}, {"secretos", BLANDA | PLURAL},
    {"pines", BLANDA | PLURAL},   {"keys", BLANDA | PLURAL | CUENTA}, {"codes", BLANDA | PLURAL},
    {"pins", BLANDA | PLURAL},    {"tokens", BLANDA | PLURAL | CUENTA},  {"secrets", BLANDA | PLURAL},
    {"basic", ESQUEMA},
    {"digest", ESQUEMA},
    {"negotiate", ESQUEMA},
    {"ntlm", ESQUEMA},
    // What a stream is called.
    {"directo", EMISION},  {"stream", EMISION},  {"streaming", EMISION}, {"emision", EMISION},
    {"transmision", EMISION}, {"retransmision", EMISION},
    // Whose else a secret may be.
    {"wifi", EMISION},     {"twitch", EMISION},  {"youtube", EMISION},   {"kick", EMISION},
    {"obs", EMISION},      {"discord", EMISION}, {"facebook", EMISION},  {"tiktok", EMISION},
    {"api", EMISION},      {"cuenta", EMISION},  {"banco", EMISION},     {"tarjeta", EMISION},
    {"router", EMISION},   {"red", EMISION},     {"correo", EMISION},    {"email", EMISION},
    {"gmail", EMISION},    {"steam", EMISION},   {"telegram", EMISION},  {"instagram", EMISION},
    {"streamlabs", EMISION}, {"websocket", EMISION}, {"servidor", EMISION}, {"bot", EMISION},
    {"account", EMISION},  {"bank", EMISION},    {"server", EMISION},
    // How a code came: «el código 481-273 por sms».
    {"sms", EMISION},      {"whatsapp", EMISION},
    // A phone's: «el PIN del móvil 4821».
    {"movil", EMISION},    {"telefono", EMISION}, {"celular", EMISION}, {"phone", EMISION},
    {"mobile", EMISION},   {"sim", EMISION},
    // What a code is for: «el código de seguridad K7P-2QX», «backup code
    // x». Not «acceso»: «el código de acceso rápido: x» names the value
    // after «rápido».
    {"seguridad", EMISION}, {"verificacion", EMISION}, {"recuperacion", EMISION}, {"confirmacion", EMISION},
    {"respaldo", EMISION},  {"security", EMISION},     {"verification", EMISION}, {"recovery", EMISION},
    {"backup", EMISION},
    // Linking words.
    {"es", DECLARA | VERBO | CORTA | LLEVA},
    {"era", DECLARA | VERBO | CORTA | LLEVA},
    {"sera", DECLARA | VERBO | LLEVA},
    {"seria", DECLARA | LLEVA},
    {"fue", DECLARA | VERBO | CORTA},
    {"son", DECLARA | CORTA | LLEVA},
    {"sea", DECLARA | VERBO},
    {"ser", DECLARA | LLEVA},
    {"a", DECLARA | CORTA | INDEFINIDO | DEBIL},
    {"al", DECLARA | CORTA | DEBIL},
    {"por", DECLARA | CORTA | LLEVA | DEBIL},
    {"is", DECLARA | VERBO | CORTA | LLEVA},
    {"was", DECLARA | VERBO},
    {"are", DECLARA},
    {"to", DECLARA | CORTA | DEBIL},
    {"be", DECLARA},
    {"como", VERBO | CORTA},
    {"empieza", DECLARA | LLEVA | DEBIL}, {"comienza", DECLARA | LLEVA | DEBIL}, {"starts", DECLARA | LLEVA | DEBIL},
    {"begins", DECLARA | LLEVA | DEBIL},  {"with", DECLARA | LLEVA | CORTA | DEBIL},
    {"siendo", VERBO},
    {"an", INDEFINIDO},
    // Articles, possessives and what comes along with them.
    {"la", ACOMPANA | DETERMINA | CORTA | PRONOMBRE},
    {"el", ACOMPANA | DETERMINA | CORTA},
    {"los", ACOMPANA | DETERMINA | CORTA | PRONOMBRE},
    {"las", ACOMPANA | DETERMINA | CORTA | PRONOMBRE},
    {"un", ACOMPANA | DETERMINA | CORTA | INDEFINIDO},
    {"una", ACOMPANA | DETERMINA | CORTA | INDEFINIDO},
    {"mi", ACOMPANA | DETERMINA | CORTA | POSESIVO},
    {"tu", ACOMPANA | DETERMINA | CORTA | POSESIVO},
    {"su", ACOMPANA | DETERMINA | CORTA | POSESIVO},
    {"the", ACOMPANA | DETERMINA | CORTA},
    {"my", ACOMPANA | DETERMINA | CORTA | POSESIVO},
    {"your", ACOMPANA | DETERMINA | CORTA | POSESIVO},
    {"ahora", ACOMPANA | ABRE},
    {"actual", ACOMPANA},
    {"nueva", ACOMPANA},
    {"nuevo", ACOMPANA},
    {"vieja", ACOMPANA},
    {"new", ACOMPANA},
    {"current", ACOMPANA},
    {"secreta", ACOMPANA},
    {"privada", ACOMPANA},
    {"old", ACOMPANA},
    {"de", PREPOSICION | CORTA},
    {"del", PREPOSICION | CORTA},
    {"para", PREPOSICION | CORTA},
    {"en", PREPOSICION | CORTA | LLEVA},
    {"of", PREPOSICION | CORTA},
    {"for", PREPOSICION | CORTA},
    // The other short words of a sentence.
    {"no", CORTA | ABRE}, {"si", CORTA},      {"ni", CORTA},      {"ya", CORTA},      {"mas", CORTA},
    {"menos", CORTA},     {"muy", CORTA},     {"tan", CORTA},     {"que", CORTA | ABRE | LLEVA},
    {"quien", CORTA},     {"con", CORTA | LLEVA},                 {"sin", CORTA},     {"lo", CORTA | ABRE | PRONOMBRE},
    {"le", CORTA | PRONOMBRE},                {"les", CORTA | PRONOMBRE},             {"se", CORTA | PRONOMBRE},
    {"me", CORTA | PRONOMBRE | LLEVA},                {"te", CORTA | PRONOMBRE},              {"nos", CORTA | PRONOMBRE},
    {"os", CORTA},        {"unos", CORTA},    {"unas", CORTA},    {"y", CORTA | ABRE | CONJUNCION}, {"o", CORTA | ABRE},
    {"u", CORTA},         {"e", CORTA | ABRE}, {"esta", CORTA | SENALA},   {"estan", CORTA},   {"ha", CORTA},
    {"han", CORTA},       {"hay", CORTA},     {"mis", CORTA},     {"tus", CORTA},     {"sus", CORTA},
    {"este", CORTA | SENALA}, {"ese", CORTA},  {"esa", CORTA},     {"eso", CORTA},     {"esto", CORTA | SENALA},
    {"pero", CORTA | CONJUNCION},      {"cuando", CORTA},  {"donde", CORTA},   {"aqui", CORTA | SENALA}, {"ahi", CORTA},
    {"alli", CORTA},      {"nunca", CORTA},   {"tampoco", CORTA}, {"tambien", CORTA}, {"aun", CORTA},
    {"todavia", CORTA},   {"solo", CORTA},    {"bien", CORTA},    {"mal", CORTA},     {"otra", CORTA | ABRE},
    {"otro", CORTA},      {"not", CORTA},     {"and", CORTA | ABRE | CONJUNCION},     {"or", CORTA},      {"it", CORTA | ABRE},
    {"mismo", CORTA},     {"cierto", CORTA},  // «la contraseña, por cierto, …»
    {"misma", CORTA},     {"siempre", CORTA}, // «es la misma de siempre»
    // The words of each country that call someone or soften a request
    // («che», «wey», «parce», «po», «porfa»), and «pa» for «para».
    {"che", CORTA},       {"wey", CORTA},     {"guey", CORTA},    {"parce", CORTA},   {"po", CORTA},
    {"compa", CORTA},     {"bro", CORTA},     {"oye", CORTA},     {"porfa", CORTA},   {"plis", CORTA},
    {"pls", CORTA},       {"pa", PREPOSICION | CORTA},
    // Where a thing is kept: «the password to the safe is under the rug»
    // says a place, not the value.
    {"under", CORTA},     {"underneath", CORTA}, {"beneath", CORTA}, {"behind", CORTA}, {"inside", CORTA},
    {"detras", CORTA},    {"encima", CORTA},  {"dentro", CORTA},

    // Question words: «¿cuál es la clave…?» asks for a value, it gives none.
    {"cual", CORTA},      {"cuales", CORTA},  {"cuanto", CORTA},  {"cuanta", CORTA},  {"what", CORTA},
    {"which", CORTA},     {"where", CORTA},   {"how", CORTA},     {"who", CORTA},
    // English short words that end such a question: «what is the stream key for?».
    {"from", CORTA},      {"about", CORTA},   {"never", CORTA},   {"in", CORTA},
    {"now", CORTA},       {"later", CORTA},   {"you", CORTA},     {"will", CORTA},    {"i", CORTA | LLEVA},
    {"this", CORTA | SENALA}, {"here", CORTA | SENALA},    {"luego", ABRE | CORTE}, {"despues", CORTE}, {"then", ABRE | CORTE},
    // A line that goes on with a secret given just before it.
    {"mitad", SIGUE},     {"parte", SIGUE},   {"resto", SIGUE},   {"demas", SIGUE},   {"falta", SIGUE},
    {"faltan", SIGUE},    {"acaba", SIGUE},   {"termina", SIGUE}, {"sigue", SIGUE | DESCRIBE},
    {"continua", SIGUE},  {"final", SIGUE},
    {"rest", SIGUE},      {"half", SIGUE},    {"remaining", SIGUE}, {"ends", SIGUE},  {"end", SIGUE},
    // «la clave pues es x»: a filler between a name and its linking word;
    // «osea x» as «o sea x».
    {"pues", ABRE | CORTA}, {"entonces", ABRE | CORTA}, {"osea", ABRE | DECLARA}, {"vale", ABRE},     {"ok", ABRE},       {"bueno", ABRE},
    {"primera", ABRE},    {"segunda", ABRE},  {"ultima", ABRE},   {"ultimo", ABRE},
    {"other", ABRE},      {"first", ABRE},    {"second", ABRE},   {"last", ABRE},     {"it's", DECLARA | LLEVA},
    {"queda", SIGUE | LLEVA}, {"quedan", SIGUE | LLEVA},
    // A correction of a value just given: «perdón, es x».
    {"perdon", SIGUE},    {"perdona", SIGUE}, {"sorry", SIGUE},   {"corrijo", SIGUE}, {"ups", SIGUE},
    {"oops", SIGUE},     {"digo", SIGUE},    {"mentira", SIGUE},
    // What may stand between those words and the corrected value: «ups, me
    // equivoqué: x», «sorry, I meant x».
    {"uy", CORRIGE},  // «uy no, era x»
    {"equivoque", LLEVA | CORRIGE}, {"equivoco", LLEVA | CORRIGE}, {"meant", LLEVA},   {"mean", LLEVA},
    // Where a line says its value comes: further on, in the next line.
    {"siguiente", SENALA}, {"siguientes", SENALA}, {"abajo", SENALA},   {"debajo", SENALA},  {"aca", SENALA},
    {"following", SENALA}, {"next", SENALA | CORTA}, {"below", SENALA},      {"paso", SENALA},    {"mando", SENALA},   {"envio", SENALA},
    // «pongo», «escribo», «uso» and «meto» are also what the streamer types
    // where a secret is asked for: right after a soft name, its value follows
    // («cuando me pide la pass pongo x»); further on they say where («pongo
    // la escena…»).
    {"doy", SENALA},       {"pongo", SENALA | DECLARA | DEBIL}, {"escribo", SENALA | DECLARA | DEBIL},
    {"dejo", SENALA},      {"pego", SENALA},       {"uso", DECLARA | DEBIL}, {"meto", DECLARA | DEBIL},
    // What a secret is like, and the verbs of the program's instructions.
    {"guardado", DESCRIBE},  {"guardada", DESCRIBE},  {"incorrecto", DESCRIBE}, {"incorrecta", DESCRIBE},
    {"correcto", DESCRIBE},  {"correcta", DESCRIBE},  {"valido", DESCRIBE},     {"valida", DESCRIBE},
    {"invalido", DESCRIBE},  {"invalida", DESCRIBE},  {"caducado", DESCRIBE},   {"caducada", DESCRIBE},
    {"anterior", DESCRIBE},  {"temporal", DESCRIBE},  {"viejo", DESCRIBE},      {"nuevos", DESCRIBE},
    {"nuevas", DESCRIBE},    {"enciende", DESCRIBE},  {"apaga", DESCRIBE},      {"espera", DESCRIBE | CORRIGE},
    {"vuelve", DESCRIBE},    {"mira", DESCRIBE},      {"abre", DESCRIBE},       {"pulsa", DESCRIBE},
    {"prueba", DESCRIBE},    {"revisa", DESCRIBE},    {"comprueba", DESCRIBE},  {"escribe", DESCRIBE},
    {"pega", DESCRIBE},      {"pide", DESCRIBE},      {"conecta", DESCRIBE},    {"copia", DESCRIBE},
    {"cierra", DESCRIBE},    {"reinicia", DESCRIBE},  {"activa", DESCRIBE},     {"elige", DESCRIBE},
    {"usa", DESCRIBE},       {"pon", DESCRIBE | CORTE}, {"quita", DESCRIBE | CORTE}, {"cambia", DESCRIBE | CORTE},
    {"borra", DESCRIBE | CORTE}, {"guarda", DESCRIBE},  {"busca", DESCRIBE},      {"entra", DESCRIBE},
    {"anade", DESCRIBE | CORTE}, {"crea", DESCRIBE | CORTE},
    // The other requests of the catalogue: a line goes on to something else.
    {"pasa", DESCRIBE | CORTE},   {"sube", DESCRIBE | CORTE},    {"baja", DESCRIBE | CORTE},
    {"silencia", DESCRIBE | CORTE}, {"muestra", DESCRIBE | CORTE}, {"oculta", DESCRIBE | CORTE},
    {"mueve", DESCRIBE | CORTE},  {"ponle", DESCRIBE | CORTE},   {"ponla", DESCRIBE | CORTE},
    {"ponlo", DESCRIBE | CORTE},  {"inicia", DESCRIBE | CORTE},  {"arranca", DESCRIBE | CORTE},
    {"desactiva", DESCRIBE | CORTE}, {"graba", DESCRIBE | CORTE}, {"dale", DESCRIBE | CORTE},
    {"haz", DESCRIBE | CORTE},    {"quitale", DESCRIBE | CORTE},
    // A reassurance after a comma, and no value: «no te la paso, tranquilo».
    {"tranquilo", DESCRIBE}, {"tranquila", DESCRIBE}, {"tranqui", DESCRIBE}, {"descuida", DESCRIBE},
    // A doubt after a value given, and a warning that opens a clause of its
    // own: «…, creo», «…, no la compartas».
    {"creo", DESCRIBE},     {"supongo", DESCRIBE},
    {"compartas", DESCRIBE | CORTE}, {"ensenes", DESCRIBE | CORTE}, {"digas", DESCRIBE | CORTE},
    {"muestres", DESCRIBE | CORTE}, {"des", DESCRIBE | CORTE}, {"pases", DESCRIBE | CORTE}, {"mandes", DESCRIBE | CORTE},
    {"nadie", CORTA},       {"nada", CORTA},
    // What a text source shows.
    {"texto", A_LA_VISTA},  {"text", A_LA_VISTA},   {"titulo", A_LA_VISTA}, {"title", A_LA_VISTA},
    {"rotulo", A_LA_VISTA}, {"letrero", A_LA_VISTA}, {"cartel", A_LA_VISTA}, {"banner", A_LA_VISTA},
    // What happened to a secret: it ran out, it fails, it must be renewed.
    {"expiro", DESCRIBE},   {"expira", DESCRIBE},   {"expirado", DESCRIBE}, {"expirada", DESCRIBE},
    {"caduco", DESCRIBE},   {"caduca", DESCRIBE},   {"vencio", DESCRIBE},   {"vence", DESCRIBE},
    {"vencido", DESCRIBE},  {"vencida", DESCRIBE},  {"revocado", DESCRIBE}, {"revocada", DESCRIBE},
    {"falla", DESCRIBE},    {"fallo", DESCRIBE},    {"funciona", DESCRIBE}, {"sirve", DESCRIBE},
    {"anda", DESCRIBE},     {"jala", DESCRIBE},
    // What the streamer asks after a comma, in the voseo too: «…, fijate si
    // anda», «…, avisame».
    {"fijate", DESCRIBE},   {"fijense", DESCRIBE},  {"avisame", DESCRIBE},  {"decime", DESCRIBE},
    {"dime", DESCRIBE},     {"proba", DESCRIBE},    {"probala", DESCRIBE},  {"pruebala", DESCRIBE},
    {"reconecta", DESCRIBE | CORTE}, {"renueva", DESCRIBE | CORTE},
    {"expired", DESCRIBE},  {"expires", DESCRIBE},  {"revoked", DESCRIBE},  {"invalid", DESCRIBE},
    {"wrong", DESCRIBE},    {"reconnect", DESCRIBE | CORTE},
    {"leaked", DESCRIBE},   {"filtrada", DESCRIBE}, {"filtrado", DESCRIBE}, {"empty", DESCRIBE},
    {"vacia", DESCRIBE},    {"vacio", DESCRIBE},    {"defecto", DESCRIBE},  {"default", DESCRIBE},
    // Where a secret goes or shows: «el stream key va en Ajustes».
    {"va", DESCRIBE},       {"van", DESCRIBE},      {"aparece", DESCRIBE},  {"sale", DESCRIBE},
    // When something is done to it: «tengo que cambiar la contraseña
    // mañana» gives no value (in a line that gives one, they go with it).
    {"hoy", DESCRIBE},      {"manana", DESCRIBE},   {"ayer", DESCRIBE},     {"anoche", DESCRIBE},
    {"today", DESCRIBE},    {"tomorrow", DESCRIBE}, {"yesterday", DESCRIBE}, {"tonight", DESCRIBE},
    {"ahorita", DESCRIBE},  {"orita", DESCRIBE},    {"rato", DESCRIBE},     {"enseguida", DESCRIBE},
    {"pronto", DESCRIBE},
    {"lunes", DESCRIBE},    {"martes", DESCRIBE},   {"miercoles", DESCRIBE}, {"jueves", DESCRIBE},
    {"viernes", DESCRIBE},  {"sabado", DESCRIBE},   {"domingo", DESCRIBE},  {"finde", DESCRIBE},
    {"monday", DESCRIBE},   {"friday", DESCRIBE},   {"weekend", DESCRIBE},
    // How strong or long a secret is: «my password is strong enough, right?»,
    // «la contraseña es muy débil».
    {"strong", DESCRIBE},   {"weak", DESCRIBE},     {"secure", DESCRIBE},   {"safe", DESCRIBE},
    {"enough", DESCRIBE},   {"long", DESCRIBE},     {"short", DESCRIBE},    {"fuerte", DESCRIBE},
    {"debil", DESCRIBE},    {"segura", DESCRIBE},   {"larga", DESCRIBE},    {"largo", DESCRIBE},
    {"corta", DESCRIBE},    {"facil", DESCRIBE},    {"dificil", DESCRIBE},  {"easy", DESCRIBE},
    // What a coin's token did: «el token de $MEME subió 40% hoy».
    {"subio", DESCRIBE},    {"bajo", DESCRIBE},     {"cayo", DESCRIBE},     {"pumped", DESCRIBE},
    {"dumped", DESCRIBE},
    // What a secret must hold: «la contraseña debe tener 12 caracteres?»
    // (and «debe ser x» gives one). Not «tiene»: «la contraseña tiene x y
    // 55» gives pieces of one.
    {"debe", DESCRIBE},     {"necesita", DESCRIBE}, {"needs", DESCRIBE},    {"must", DESCRIBE},
    // The English words made of a secret's name and a thing of the screen:
    // «the password prompt», «the stream key field», «a password manager».
    {"prompt", DESCRIBE},   {"field", DESCRIBE},    {"box", DESCRIBE},      {"manager", DESCRIBE},
    {"greyed", DESCRIBE},   {"grayed", DESCRIBE},
    {"reset", DESCRIBE},    {"dialog", DESCRIBE},
    // A message that asks for time before the value: «hold on», «un momento».
    {"hold", DESCRIBE},     {"wait", DESCRIBE | CORRIGE},     {"momento", DESCRIBE},  {"moment", DESCRIBE},
};

// OBS's, a game's and a streamer's words that begin with a word that names
// a secret: after it (folded, the words that follow it, or with «<» the word
// before it), it names none. «Clave de croma», «clave de color», «Key
// Light», «código QR», «pass the mic», «the key to this level», «la
// contraseña del nivel 3».
struct Vocablo {
    std::string_view blanda;  // the keyword, folded; "*" any keyword alone
    std::string_view sigue;  // the next words, as a prefix of what follows; or "<word" before it
};
constexpr Vocablo VOCABULARIO[] = {
    {"clave", "de croma"},   {"clave", "croma"},        {"clave", "cromatica"},  {"clave", "de color"},
    {"clave", "de luminancia"}, {"clave", "de luma"},   {"clave", "de sol"},     {"clave", "de fa"},
    {"clave", "de do"},      {"clave", "esta en"},      {"clave", "del exito"},
    {"key", "light"},        {"key", "lights"},         {"key", "frame"},        {"key", "frames"},
    {"key", "to"},           {"key", "binding"},      {"key", "bindings"},
    {"key", "<chroma"},      {"key", "<color"},         {"key", "<luma"},        {"key", "<colour"},
    {"key", "<mute"},        {"key", "<hot"},           {"key", "<push"},        {"key", "<function"},
    {"codigo", "de color"},  {"codigo", "de colores"},  {"codigo", "qr"},        {"codigo", "de barras"},
    {"codigo", "hex"},       {"codigo", "html"},        {"codigo", "fuente"},    {"codigo", "de la fuente"},
    {"codigo", "de error"},  {"codigo", "de estado"},   {"codigo", "de descuento"}, {"codigo", "promocional"},
    {"code", "<error"},      {"code", "<status"},       {"code", "<color"},      {"code", "<colour"},
    {"code", "<source"},     {"code", "<qr"},           {"code", "<hex"},        {"code", "<discount"},
    {"code", "<promo"},      {"code", "<country"},      {"code", "<area"},
    {"key", "is to"},        {"secret", "is to"},       {"key", "<push-to-talk"}, {"key", "<talk"},
    {"key", "<ptt"},
    // A level of a game: «la contraseña del nivel 3 es la del cofre».
    {"contrasena", "del nivel"}, {"clave", "del nivel"}, {"codigo", "del nivel"}, {"password", "for level"},
    {"password", "for the level"}, {"code", "for level"}, {"code", "for the level"},
    // The name of a source, a scene or a filter that holds one, with «*»:
    // «cambia el texto de la fuente Contraseña a "Bienvenidos"».
    {"*", "<fuente"},        {"*", "<escena"},          {"*", "<filtro"},        {"*", "<source"},
    {"*", "<scene"},         {"*", "<filter"},
    // What a game counts in tokens: «my token balance is 3500».
    {"token", "balance"},    {"tokens", "balance"},
    {"pass", "the"},         {"pass", "it"},            {"pass", "turn"},        
    {"secret", "to"},        
};

// A shop's offer: in a line with one of these words or a percentage after
// it, a code («código», «code») is one the streamer reads on stream for
// everyone to use («usen el código CHAMACO10 para 10% de descuento»),
// public, and names no secret; a coupon («cupón») is one by itself. A shop
// alone is no offer: «el código 482913 para entrar a la tienda» is a
// login's. Its own name («el código de seguridad») makes it a secret's all
// the same.
constexpr std::string_view CODIGOS_PUBLICOS[] = {"codigo", "code", "cupon", "coupon"};
constexpr std::string_view DE_UNA_OFERTA[] = {"descuento", "descuentos", "cupon",    "cupones", "promo",
                                              "promocion", "oferta",     "discount", "coupon"};

// Two words that say how or how often, never a value: the first of them,
// right after a secret's name, is read as DESCRIBE («la contraseña tiene
// que tener 8 letras», «me pide contraseña cada vez», «puse mal la
// contraseña tres veces»). «*»: any word of letters alone. Not «tiene»
// alone: «la contraseña tiene x y 55» gives pieces of one.
struct FraseSinValor {
    std::string_view primera;  // folded; "*" any word of letters
    std::string_view segunda;  // folded, its signs aside
};
constexpr FraseSinValor FRASES_SIN_VALOR[] = {
    {"tiene", "que"}, {"tienen", "que"}, {"tenia", "que"}, {"has", "to"}, {"have", "to"},
    {"*", "vez"},     {"*", "veces"},    {"*", "times"},
};

// Arrows alone that link a name to its value as «:» does («contraseña →
// x», «la clave 👉 x»), with the emoji's presentation sign or without it.
constexpr std::string_view FLECHAS[] = {"\u2192", "\u21D2", "\u27A1", "\u27A1\uFE0F", "\U0001F449", "\U0001F449\uFE0F"};

// The names of the keyboard's keys that join others with «+» («Ctrl+Shift+F»):
// a value made of them, or a function key («F9»), is a key of the keyboard.
constexpr std::string_view TECLAS_MODIFICADORAS[] = {"ctrl", "control", "alt", "altgr", "shift", "mayus", "cmd",
                                                     "win", "super", "meta", "fn", "opt", "option"};

// A laugh or a filler typed between a secret's name and its value: made of
// these syllables over and over («jaja», «jejeje», «jsjsjs») or one of these
// words. Never the value a name awaited, so the wait goes on past it.
constexpr std::string_view SILABAS_DE_RISA[] = {"ja", "je", "ji", "jo", "ha", "he", "hi", "js", "sj", "ka"};
constexpr std::string_view RISAS[] = {"xd", "xdd", "xddd", "lol", "lmao", "rofl", "hmm", "mmm", "uff"};
bool risa(std::string_view plano);

// What a word is to the rules: the roles of its row, or none.
std::uint32_t papeles(std::string_view palabra);
inline bool es(std::string_view palabra, std::uint32_t rol) { return (papeles(palabra) & rol) != 0; }

// Hard keywords that a streamer may type one letter off («contaseña»,
// «contraseñia», «pasword»): a word within one letter of one of these
// names a secret as the keyword does. Each opens with «c» or «p», which the
// quick look relies on.
constexpr std::string_view CLAVES_CON_ERRATA[] = {"contrasena", "password", "passphrase"};

// A hard keyword of this many letters or more may also be typed a letter
// short («psswd», «paswrd», «secrt»): the word with one of its letters but
// the first and the last left out names a secret as the keyword does (its
// start alone, «passw», «contra», is a row of its own). A shorter one
// («token», «pwd») a letter short is an ordinary word too often, and one
// a letter changed («passed» for «passwd») is an ordinary word.
constexpr std::size_t LARGO_MINIMO_ACORTABLE = 6;
constexpr bool acortable(const Regla& r) {
    if (!(r.papeles & CLAVE) || r.palabra.size() < LARGO_MINIMO_ACORTABLE) return false;
    for (char c : r.palabra)
        if (c < 'a' || c > 'z') return false;
    return true;
}
constexpr std::size_t cuantas_acortables() {
    std::size_t n = 0;
    for (const Regla& r : REGLAS) n += acortable(r) ? 1 : 0;
    return n;
}
constexpr std::array<std::string_view, cuantas_acortables()> ACORTABLES = [] {
    std::array<std::string_view, cuantas_acortables()> a{};
    std::size_t n = 0;
    for (const Regla& r : REGLAS)
        if (acortable(r)) a[n++] = r.palabra;
    return a;
}();

// Addresses whose path carries a stream key after the application's name
// («rtmp://a.rtmp.youtube.com/live2/<key>»), and the query parameters that
// carry a secret in any address («?token=…», «&passphrase=…»).
// Addresses whose path holds a key: from which segment of the path on
// (0: the first), for a scheme («rtmp://host/app/<key>», «obsws://host/<pass>»)
// or for a host and the path it opens with (a webhook's token).
struct RutaConClave {
    std::string_view esquema;    // "rtmp://"; empty: any
    std::string_view anfitrion;  // "discord.com"; empty: any
    std::string_view ruta;       // "/api/webhooks/": the path opens so
    std::size_t desde;           // the first segment that is a key
};
constexpr RutaConClave RUTAS_CON_CLAVE[] = {
    {"rtmp://", "", "", 1},  {"rtmps://", "", "", 1}, {"srt://", "", "", 1},
    {"rist://", "", "", 1},  {"obsws://", "", "", 0},
    {"", "discord.com", "/api/webhooks/", 3},   {"", "discordapp.com", "/api/webhooks/", 3},
    {"", "hooks.slack.com", "/services/", 3},   {"", "hooks.slack.com", "/workflows/", 2},
    {"", "hooks.zapier.com", "/hooks/catch/", 3},
};
// Public pages whose addresses hold names and ids, never a key: a clip's
// name («clips.twitch.tv/SpicyTacoCat-1a2B3c4D5e6F7g8H») or a channel's id
// («youtube.com/channel/UC…») that looks random stays. A parameter named as
// a secret still goes. A host or any of its subdomains.
constexpr std::string_view ANFITRIONES_PUBLICOS[] = {
    "twitch.tv", "youtube.com", "youtu.be", "kick.com", "tiktok.com", "x.com", "twitter.com",
    "instagram.com", "reddit.com", "obsproject.com", "wikipedia.org", "spotify.com",
};

// Parameters whose value runs to the next «&» whatever it holds: an SRT
// stream id opens with «#!::».
constexpr std::string_view PARAMETROS_ENTEROS[] = {"streamid", "passphrase"};
constexpr std::string_view PARAMETROS_SECRETOS[] = {
    "token", "access_token", "key", "apikey", "api_key", "passphrase", "password", "pass", "pwd", "secret",
    "streamid", "streamkey", "stream_key", "auth", "sig", "signature", "code", "clave", "contrasena"};
// Parameters whose name holds «key», «pass» or «token» and whose value is
// none: a length, an interval, a search («?pbkeylen=16», «&keyint=60»).
constexpr std::string_view PARAMETROS_PUBLICOS[] = {"pbkeylen", "keyint", "keyint_min", "keyframe", "keyframes",
                                                    "keyword", "keywords", "passthrough", "bypass"};

// Ordinary words of the language and of OBS's vocabulary, folded: a piece
// of a held secret that is one of these, and neither the whole secret nor
// a whole word of it, is the word, not the secret («empieza el stream» with
// the password «streamer»).
bool palabra_corriente(std::string_view plegada);

// Shapes of keys and tokens, by the text that opens them: at least `minimo`
// characters of their kind after it, at the start of a word.
enum class ClaseDeClave : unsigned char { base64url, alfanumerica, alfanumerica_o_guion_bajo };
struct FormaDeClave {
    std::string_view prefijo;
    std::size_t minimo;
    ClaseDeClave clase;
    bool plegado;  // the prefix is matched on the folded text ("OAuth:")
};
constexpr FormaDeClave FORMAS_DE_CLAVE[] = {
    {"sk-", 20, ClaseDeClave::base64url, false},      // API keys
    {"sk_", 16, ClaseDeClave::base64url, false},      // payment and Kick stream keys («sk_live_…», «sk_us-west-2_…»)
    {"rk_live_", 16, ClaseDeClave::alfanumerica, false},
    {"ghp_", 30, ClaseDeClave::alfanumerica, false},  // code hosting tokens
    {"gho_", 30, ClaseDeClave::alfanumerica, false},
    {"ghu_", 30, ClaseDeClave::alfanumerica, false},
    {"ghs_", 30, ClaseDeClave::alfanumerica, false},
    {"ghr_", 30, ClaseDeClave::alfanumerica, false},
    {"github_pat_", 30, ClaseDeClave::alfanumerica_o_guion_bajo, false},
    {"glpat-", 20, ClaseDeClave::base64url, false},
    {"xoxb-", 20, ClaseDeClave::base64url, false},    // chat bot and app tokens
    {"xoxp-", 20, ClaseDeClave::base64url, false},
    {"xoxa-", 20, ClaseDeClave::base64url, false},
    {"xoxs-", 20, ClaseDeClave::base64url, false},
    {"xapp-", 20, ClaseDeClave::base64url, false},
    {"akia", 16, ClaseDeClave::alfanumerica, true},   // cloud access keys
    {"aiza", 30, ClaseDeClave::base64url, true},      // cloud API keys
    {"fb-", 16, ClaseDeClave::base64url, true},       // Facebook stream keys
    {"upload_", 16, ClaseDeClave::alfanumerica_o_guion_bajo, false},
    {"sk-ant-", 4, ClaseDeClave::base64url, false},   // the model's API keys
    {PREFIJO_TOKEN_DECK, LARGO_MINIMO_TOKEN_DECK, ClaseDeClave::base64url, false},  // Stream Deck channel tokens
    {"oauth:", 10, ClaseDeClave::alfanumerica, true}, // Twitch chat tokens
    {"live_", 10, ClaseDeClave::alfanumerica_o_guion_bajo, false},  // stream keys
};

// Random-looking tokens with no prefix (an OAuth access token, a stream key
// grouped with dashes, a webhook's token): a run of Base64url characters at
// least this long that mixes letters and digits often, or cases and
// digits (see aleatorio in redactor_formas.cpp).
struct FormaAleatoria {
    std::size_t largo_minimo;      // characters in the run
    std::size_t cifras_minimas;    // digits among them
    std::size_t cambios_minimos;   // changes between letter and digit
    std::size_t cambios_de_caja;   // or else changes between cases…
    std::size_t cifras_con_caja;   // …with at least this many digits
    std::size_t distintos_minimos; // different characters
};
constexpr FormaAleatoria FORMA_ALEATORIA{20, 1, 4, 6, 3, 10};

// Shorter random keys, with no name before them: a password as OBS
// generates one (16 letters and digits, «Xk9mQ2vL7pR4tW8z») and a stream
// key of groups of four joined by dashes («abcd-1234-efgh-5678»). At these
// lengths a streamer's own names come near («GalaxyS23Ultra5G»,
// «Cam1Cam2Cam3Cam4Mic», «iPhone15ProMax256», «Escena4K60fpsHDR»), so the
// shape asks more than FORMA_ALEATORIA: every kind of character (small,
// capital, digit), changing kind often, no number of three digits or more
// (a year, a resolution, a size) and at most one run that reads as a word
// (a capital and two small letters, or three small letters, with a vowel).
// It lets about one generated password in four through (those with two
// words' worth of letters in a row): the OBS password held is hidden
// exactly all the same.
struct FormaAleatoriaCorta {
    std::size_t largo_minimo;        // letters and digits alone, no sign
    std::size_t largo_maximo;        // longer runs are FORMA_ALEATORIA's
    std::size_t tramos_por_ciento;   // runs of one kind, per 100 characters
    std::size_t cifras_seguidas;     // no more digits than this in a row
    std::size_t palabras_maximas;    // runs that read as a word
};
constexpr FormaAleatoriaCorta FORMA_ALEATORIA_CORTA{16, 19, 45, 2, 1};
struct FormaEnGrupos {
    std::size_t largo_de_grupo;      // letters and digits in each group
    std::size_t grupos_minimos;      // groups joined by «-»
    std::size_t con_cifra;           // groups that hold a digit, at least
    std::size_t con_letra;           // groups that hold a letter, at least
};
constexpr FormaEnGrupos FORMA_EN_GRUPOS{4, 4, 2, 2};
// The shortest run of Base64url characters any of these shapes takes: the
// quick look hands the rules every line with one as long that mixes
// letters and digits.
constexpr std::size_t LARGO_MINIMO_AL_AZAR = std::min(
    {FORMA_ALEATORIA.largo_minimo, FORMA_ALEATORIA_CORTA.largo_minimo,
     FORMA_EN_GRUPOS.largo_de_grupo * FORMA_EN_GRUPOS.grupos_minimos + FORMA_EN_GRUPOS.grupos_minimos - 1});

// Telegram bot tokens: the bot's number (at least this many digits), «:»,
// and at least this many Base64url characters (35 as issued; a few fewer
// when one was lost on the way).
constexpr std::size_t CIFRAS_DE_BOT = 6;
constexpr std::size_t LARGO_TOKEN_DE_BOT = 30;

// What one piece is matched in. `cortado`: the piece runs into the cut of a

}  // namespace lib::redaccion
