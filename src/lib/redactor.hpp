#pragma once
// The one redactor for everything that leaves the program's hands as text:
// the error log, the front-end log and whatever the model gets to read.
//
// First, every known secret value that the program holds (the OBS password in
// use) becomes "[oculto]" wherever it stands, as it is and as a JSON text
// carries it (escaped once or twice: «Gato"Azul» inside a tool's JSON answer
// is «Gato\"Azul»). Then the text is cut into
// pieces, each running up to and including the next whitespace character
// (Unicode White_Space). Each piece is matched in its folded form: invisible
// characters dropped, NFKC (fullwidth letters, a letter plus a combining
// accent), lowercase; so "ＰＡＳＳＷＯＲＤ", "pass<zero-width space>word" and a
// decomposed "contraseña" read as the plain words. A piece is hidden — it
// becomes "[oculto]", plus the line break it ended in, or one space when it
// ended in whitespace of any other kind —
// when its folded text
//   - contains "bearer", "access_token", "refresh_token", "password",
//     "passwd", "contrasena", "contraseña", "authorization" or "sk-or-"
//     (OpenRouter keys), or begins with "eyj" (how every JSON Web Token
//     begins);
//   - holds the word "token", "secret", "api_key", "apikey", "api-key" or
//     "pwd" (not followed by a letter, digit or "_": "tokens" is no keyword);
// or when the piece holds
//   - a JSON Web Token anywhere: "eyJ", 10+ Base64url characters, a dot, 10+
//     more ("(eyJ…" or "jwt=eyJ…" too);
//   - an API key: "sk-" at the start or after a character that is not a letter
//     or digit, followed by 20+ characters of [A-Za-z0-9_-] ("sk-ant-" with
//     any 4+);
//   - a Telegram bot token: digits, ":" and 35+ characters of [A-Za-z0-9_-];
//   - a Twitch chat token "oauth:" with 10+ letters or digits, or a stream key
//     "live_" with 10+ characters of [A-Za-z0-9_];
//   - 32 or more hexadecimal digits in a row, digits and letters mixed
//     (hashes and hex tokens);
//   - an address with a password in it ("ws://:pw@host", "https://u:p@h");
//   - a Stream Deck channel token (below).
// A keyword alone (`Bearer`, `password:`, `token`, «Contraseña», a plural
// too; punctuation aside) names a secret and is none: it stays readable, and
// its value, ahead, is hidden: `Bearer x`, `password: x`, `token x`,
// `Authorization: Basic x` give `Bearer [oculto]`, `password: [oculto]`,
// `token [oculto]`, `Authorization: [oculto] [oculto]`. A keyword that ends
// a sentence («…de la contraseña.») has no value ahead. `password=x` hides its
// own piece.
//
// People name their secrets with ordinary words too: "clave", "pass", "key",
// "código", "secreto", "pin", "contra" (accents and case aside, as a word of
// their own). Such
// a word stays readable; joined to its value ("clave:x", "wifi_pass=x") the
// piece is hidden; alone, a value follows only once a linking word says so
// ("la clave es x", "clave: x"), so "Clave de croma" or "Key Light" hide
// nothing.
//
// Between a keyword and its value may stand linking words, kept readable: a
// verb ("es", "era", "será", "fue", "is"), "a" or "por" (cámbiala a …),
// articles and possessives, punctuation alone (":", "="), and a preposition
// with the name it introduces ("de obs", "del wifi", "de mi cuenta de
// twitch:"). After a name with an article in it ("del servidor", "de la
// alerta", "para su servidor") a value comes once a linking word says so, or
// right away when it ends the line or a clause or holds more than letters
// ("la contraseña del wifi tortuga", "… de mi cuenta 482193 y ya"); so "la
// contraseña del servidor WebSocket no coincide" gives none, and neither does
// "la contraseña del wifi gato y ya". The
// first other piece is the value: "mi contraseña es hunter3x" gives "mi
// contraseña es [oculto]", "la clave del wifi es Perro.Verde.77" gives "la
// clave del wifi es [oculto]". A word that cannot be a value is never taken
// for one, and the wait for a value ends there: the short words of a
// sentence (no, sí, es, la, el, de, en, que, con, por, mi, tu, su, ya, más…),
// the linking words, a keyword itself, words that say what a secret is like
// ("guardado", "nuevo", "incorrecto"), the verbs of an instruction
// ("enciende", "espera", "cópialo"), and signs alone; so "el token de la
// alerta no sale en pantalla" keeps every word. A quote opens a value
// whatever word it holds. A value that is a plain word keeps the sentence's
// closing sign ("[oculto]."); a value opened by a quote goes up to its
// closing quote (at most 8 pieces). A value of several words without quotes
// loses only its first.
//
// People also give a secret in ways no keyword order foresees ("X es mi
// contraseña", "la contraseña que uso es X", "contraseña → X"). So in a line
// that names a secret — a hard keyword, or a soft one with a linking word
// near it ("mi pin del banco es X"; not "(código 600): No source…", where a
// number that a parenthesis closes makes it an error code) — these go too:
// every word of letters and digits mixed (not an address), the first word
// after anything that says a value follows ("es", "a", "como", "siendo",
// ":", "→", a word ending in ":"; not "al") within five words after the
// line named the secret, with no «no» since ("no es cosa de la contraseña"
// keeps its words), and the word
// just before a linking verb that leads to the keyword ("X es mi
// contraseña", "usa X como contraseña"); never a word that cannot be a
// value. A log line loses a little meaning rather than keep a secret.
//
// A line that goes on with a secret named before it (in an earlier line, or
// in the streamer's message just before, see redactar with `anterior`)
// gives its value after the words that say so: «y la otra mitad: X», «el
// resto es X», «y acaba en X», «lo que falta: X».
//
// Every step is linear in the length of the text: a run of keywords, of
// "eyJ" or of "la:" in one piece or one line is read once. A line that
// names no secret and holds nothing shaped like one costs one pass over its
// bytes and is copied whole; only the others are cut into pieces and read
// by the rules above, with the same result as reading the whole text.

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

// A message of the streamer's, read after the one before it: a message that
// goes on with a secret the one before named («la primera mitad de mi clave
// es gato azul c», then «y la otra mitad: on sombrero», «el resto es …»,
// «y acaba en …») gives its value as the first one did, and it is hidden the
// same way.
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

// Only the known secrets of the list hidden, as redactar hides them, and
// nothing else changed: for what the model reads, where the words around a
// secret must stay as they were. A text that holds none comes back byte for
// byte.
std::string sin_secretos_conocidos(std::string_view texto, const std::vector<std::string>& conocidos);
// The same with the process's known secrets.
std::string sin_secretos_conocidos(std::string_view texto);

// What the model reads of a message the streamer typed (`anterior`: the
// streamer's message before it): the known secrets hidden as above, and a
// value the message gives for a secret, as redactar finds it (going on from
// `anterior` too), hidden when it is a piece of a known secret, as far as it
// runs inside one. So the OBS password typed in two halves reaches the model
// in neither. Other values and every other word stay as typed.
std::string mensaje_sin_secretos_conocidos(std::string_view texto, std::string_view anterior,
                                           const std::vector<std::string>& conocidos);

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

}  // namespace lib
