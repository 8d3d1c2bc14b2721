#pragma once
// The one redactor for everything that leaves the program's hands as text:
// the model's messages, the conversation file (which keeps what the model
// got), the error log, the front-end log, the unserved-requests log and
// every other file. What it hides is written in one place: the rule table
// (redactor_reglas.hpp: every word the rules know, with what it is to them,
// the shapes of keys, the ordinary words). One engine reads it (the pieces
// in redactor_formas.cpp, the words around them in redactor_lectura.cpp); a
// quick look derived from the same table (redactor_vistazo.cpp) copies whole
// the lines that hold nothing it seeks; the held secrets are sought by
// redactor_piezas.cpp.
// Where it is unsure whether a value is a secret, it hides the value, and
// only the value.
//
// 1. Secrets the program holds (the OBS password in use, stored tokens and
//    keys, the Telegram bot token, the Stream Deck channel token, values
//    typed lately: recordar_secreto, fijar_secreto) become "[oculto]"
//    wherever they stand, as they are and as a JSON text carries them
//    (escaped once or twice: «Gato"Azul» inside a tool's JSON answer is
//    «Gato\"Azul»). So does any piece of one long enough to mean it — its
//    half, or 6 characters, whichever is shorter, never under 4 — compared
//    folded (case, accents, compatibility forms and invisible characters
//    aside, its spaces too): the second half of a password typed in two
//    messages, or a piece of it in a plan's text or a page's error — but
//    only where it can be the secret: a piece that is an ordinary word of
//    the language or of OBS's vocabulary («stream» of «streamer», «cámara»
//    of «camara123») and neither the whole secret nor a whole word of it of
//    6 letters or more stays, and so does one inside a longer word of
//    letters alone («escen» of «escenario» with the password «escena1»),
//    and so does an ordinary word with a number after it («Escena3»). A
//    held secret that is itself an ordinary word («camara») goes as it was
//    typed, case aside, not inside a longer word of letters («cámaras»,
//    «camarada») nor spelled otherwise («cámara»).
//
// 2. The text is cut into pieces, each running up to and including the next
//    whitespace character, and each is matched folded. A piece is hidden
//    when it holds a keyword joined to its value ("password=x", "clave:x"),
//    or a key or token by its shape: JSON Web Tokens, API keys ("sk-…"),
//    Telegram bot tokens, Twitch chat tokens, stream keys ("live_…"), long
//    hex tokens, addresses with a password, Stream Deck channel tokens, keys
//    by their prefix (FORMAS_DE_CLAVE: code hosting, chat bots, cloud and
//    payment keys, Kick and Facebook stream keys) and random-looking runs
//    (FORMA_ALEATORIA: an OAuth token, a stream key grouped with dashes;
//    FORMA_ALEATORIA_CORTA and FORMA_EN_GRUPOS: a password as OBS generates
//    one, a key of groups of four, with no name before them). In
//    an address, only the key goes: the segments of its path that hold one
//    (RUTAS_CON_CLAVE: after the application's name of an rtmp, rtmps, srt
//    or rist address, an obsws password, a webhook's token) or look
//    random, and a query parameter named as a secret («…/live2/[oculto]»,
//    «…overlay?token=[oculto]», «?streamid=[oculto]» whatever «#» it holds).
//
// 3. A keyword alone (`Bearer`, `password:`, «Contraseña», a plural too)
//    names a secret and is none: it stays readable, and its value, ahead,
//    goes: `Bearer x`, `password: x`, «mi contraseña es x», «la clave del
//    wifi es x», «la contraseña de twitch: x». The soft keywords, ordinary
//    words too ("clave", "key", "código", "pin", "pass"), name a secret only
//    when their value looks like one (digits, signs, capitals inside,
//    quotes; never a key of the keyboard, a measure or a colour: «F9»,
//    «1080p», «#FF00AA»), with a linking word or right after them («clave
//    Tigre-5544»); someone's own («mi clave es x») and whose («clave del
//    directo», «key del stream», «stream key», «clave de twitch», «la clave
//    del wifi») are names as hard as «contraseña». OBS's and a streamer's
//    words (VOCABULARIO: «clave de croma», «Key Light», «código de color»,
//    «pass the mic», «the key to…», «la contraseña del nivel 3», a name
//    right after «fuente», «escena» or «filtro»; a code with a shop's offer
//    after it, «usen el código ANA10 en la tienda») name none, and «contra»
//    names a secret only after an article or a possessive, and not before
//    «de» («la contra de este juego»); «llave» only with whose it is after
//    it («la llave del stream»), never as a brace or a door's key. «secret»
//    before a plain word describes it («secret sauce», «keep it secret
//    until…»); a number after «tokens» or «keys» counts them («tokens de
//    canal: 500»); and a soft keyword in the quoted text of a request to
//    show it («pon el texto "Código: ANA10"») is the stream's own. Punctuation of any script bounds a
//    word («¿clave:x?», «“password=x”», «“clave” x»). A hard keyword typed
//    one letter off or with two letters swapped («contaseña», «contraseñia»,
//    «passwrod») is the keyword; so are «pw» and `passphrase`. People give a secret in ways no keyword order foresees
//    («x es mi contraseña», «usa x como contraseña», «contraseña → x»,
//    letters and digits mixed in a line that names one): those values go
//    too. A quoted value goes to its closing quote, the quotes and what
//    closes after them staying («"key": "[oculto]"}»), and so does the sign
//    that closes what the sentence opened before the value («(contraseña:
//    [oculto])», «¿[oculto]?»).
//
// 4. A line that gives a secret — a value of it was found there — hides
//    every word after the name that could be part of the value, to the end
//    of its clause: a request of the catalogue («pon», «pasa»), «y luego»,
//    or a verb after a comma ends it («la clave del wifi es [oculto] pon
//    música»), and a value further on starts it again. Only the words of one closed list stay: the short words of
//    Spanish and English that are never a value (no, ni, es, la, de, que,
//    ahora, ya…), the linking words, articles and possessives, the words of
//    a line that goes on with a secret, and the keywords themselves; and the
//    words that name whose secret it is when a value follows them («de
//    OBS:»), and a relative clause of the name in small letters alone before
//    the word that gives the value («el código que me llegó es [oculto]»),
//    or before the value itself, shaped as one, with no such word («el
//    código que me dio twitch [oculto]»).
//    A «no» stops nothing: «la contraseña ya no es [oculto], ahora
//    es [oculto]», «La contraseña de OBS: [oculto] [oculto] [oculto]». A
//    line that names a secret and gives none keeps its words («el token de
//    la alerta no sale en pantalla»), and so does every text of the
//    program's own (redactar_propio).
//
// 5. A line that goes on with a secret named before it (in an earlier line,
//    or in the streamer's message just before, see `anterior`) gives its
//    value after the words that say so — «y la otra mitad: x», «el resto es
//    x», «y acaba en x», «lo que falta: x», «and the rest: x» — and hides
//    from there to its end. A message that named a secret and gave none
//    makes the next ones of the same conversation go on with it, until a
//    value comes or they turn to something else: «te paso mi contraseña»,
//    «no te rías», «es pomelo7781». So does a line that names one and gives
//    none to the next lines of its text, up to the same count (those three
//    as three lines of one message), and a line of the error log to the
//    next lines of the log. A line that names a secret, or awaits one, and
//    ends pointing at the next line, with or without a colon («mi clave de
//    emisión es la siguiente», «es esta de aquí», «es la que te paso», «te
//    la pongo abajo»), keeps those words, and the next line with words gives
//    the value from its first word, unless that word turns to something
//    else («pon la escena») or can be no value («no te rías»); the next
//    message or log line when the line was the last of its own. A line
//    copied from a chat starts past the date, time and sender that open it
//    («[17/05/24, 21:14:20] Lucía: x»).
//    A message or log line whose last line is the name of a secret alone,
//    or ends on a colon, and awaits its value («password», «mi contraseña»,
//    «mi clave de twitch:», «token:») gives it at the start of the next, of
//    one word or several («Girasol Dorado»), as its next line would; not a
//    sentence that only ends on the name («te paso mi contraseña»).
//
// Every step is linear in the length of the text, and the lines that hold
// no keyword, no shape of a key and no piece of a held secret are copied
// whole after one look at their bytes, on every path.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lib {

inline constexpr std::string_view OCULTO = "[oculto]";

// Stream Deck channel tokens look like "sdk_" followed by at least 32
// characters of [A-Za-z0-9_-]. Generate them as "sdk_" + unpadded Base64url
// of 32 random bytes (43 characters) so the redactor recognises them.
inline constexpr std::string_view PREFIJO_TOKEN_DECK = "sdk_";
inline constexpr std::size_t LARGO_MINIMO_TOKEN_DECK = 32;

// Known secrets shorter than this are not searched for inside other words:
// every "ab" of a log would go.
inline constexpr std::size_t LARGO_MINIMO_SECRETO_CONOCIDO = 4;

// The text with every secret-looking piece replaced; everything else,
// whitespace included, is kept byte for byte (bytes that are not UTF-8 become
// U+FFFD). Hides the process's known secrets (recordar_secreto).
std::string redactar(std::string_view texto);

// The same with an explicit list of known secrets and nothing else.
std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos);

// A message of the streamer's, read after the ones before it (`anterior`:
// one message a line, oldest first): a message that goes on with a secret
// the one before named («la primera mitad de mi clave es gato azul c», then
// «y la otra mitad: on sombrero», «el resto es …», «y acaba en …», «and the
// rest: …») gives its value as the first one did, and it is hidden the same
// way; so does a message after one that named a secret and gave none yet
// («te paso mi contraseña», then «es pomelo7781»).
std::string redactar(std::string_view texto, const std::vector<std::string>& conocidos, std::string_view anterior);

// For logs that keep only the start of a message: redacts the first
// 4 × `caracteres` characters and drops the rest unread, so a message of
// megabytes costs what a short one does. A piece that the cut splits is judged
// on what is left of it, and a key that runs into the cut counts as whole.
// The caller cuts the result to its own length.
std::string redactar_inicio(std::string_view texto, std::size_t caracteres);
// The same for a message of the streamer's read after the one before it in
// the same conversation (`anterior`), as redactar with `anterior` reads it.
std::string redactar_inicio(std::string_view texto, std::size_t caracteres, std::string_view anterior);

// redactar_inicio for the next line of the process's error log, read after
// the lines written before it as the messages of a conversation are: a line
// that names a secret and gives none («la contraseña de OBS es la
// siguiente:») makes the next ones, up to the same count, go on with it.
// Any thread; olvidar_secretos forgets what the lines before left awaiting.
std::string redactar_linea_de_registro(std::string_view texto, std::size_t caracteres);

// Only the known secrets of the list hidden, as redactar hides them, and
// nothing else changed: for what the model reads, where the words around a
// secret must stay as they were. A text that holds none comes back byte for
// byte.
std::string sin_secretos_conocidos(std::string_view texto, const std::vector<std::string>& conocidos);
// The same with the process's known secrets.
std::string sin_secretos_conocidos(std::string_view texto);

// The streamer's messages of one conversation, oldest first, each as
// redactar reads it after the ones before it: a secret named in one
// message («te paso mi contraseña», «mi clave de twitch:») and given in a
// later one («es pomelo7781»), with messages between that turn to nothing
// else («no te rías»), goes as a secret given in one message does. What
// the model reads of them and what the conversation file keeps.
std::vector<std::string> redactar_conversacion(const std::vector<std::string>& mensajes,
                                               const std::vector<std::string>& conocidos);
std::vector<std::string> redactar_conversacion(const std::vector<std::string>& mensajes);

// A text the program wrote itself (the model's photo of OBS: «- «Token de
// alertas» [text_gdiplus] · filtros: …»), where names the streamer chose
// stand among the program's words: the held secrets and their pieces, keys
// and tokens by their shape, a keyword joined to its value («password=x»)
// and the keys inside addresses go; the rules that guess at a value after a
// keyword and the rest of its line do not run over it.
std::string redactar_propio(std::string_view texto, const std::vector<std::string>& conocidos);
std::string redactar_propio(std::string_view texto);

// An address to show the streamer (a failed connection's reply): the
// password of its user, the keys in its path and its secret parameters
// hidden, the rest as typed («ws://ana:[oculto]@127.0.0.1:4455»).
std::string direccion_para_mostrar(std::string_view direccion);

// Remembers a secret value that the program has seen (a password typed to
// try, a token sent once), so that it is hidden wherever it turns up in a
// redacted text. Values shorter than LARGO_MINIMO_SECRETO_CONOCIDO are hidden
// only as a whole piece. The 16 values seen most recently are kept; seeing a
// value again makes it the most recent. Any thread.
void recordar_secreto(std::string_view valor);

// A secret in use under the name of its use ("obs" for the live connection's
// password, one name per stored token or key): kept, whatever else is
// remembered, until the same use names another value, or an empty one when
// nothing holds it any more. The value it replaces goes to the recent ones.
// Any thread.
void fijar_secreto(std::string_view uso, std::string_view valor);

// Every known secret, in use and recent, longest first.
std::vector<std::string> secretos_conocidos();

// Forgets every known secret, in use and recent, and what the error log's
// lines left awaiting, as a process that has just started knows none (a
// test program that runs many tests in one process starts each of them so).
void olvidar_secretos();

}  // namespace lib
