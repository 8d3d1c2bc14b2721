#pragma once
// The one redactor for everything that leaves the program's hands as text:
// the error log, the front-end log and whatever the model gets to read.
//
// First, every known secret value that the program holds (the OBS password in
// use) becomes "[oculto]" wherever it stands. Then the text is cut into
// pieces, each running up to and including the next whitespace character
// (Unicode White_Space). Each piece is matched in its folded form: invisible
// characters dropped, NFKC (fullwidth letters, a letter plus a combining
// accent), lowercase; so "ＰＡＳＳＷＯＲＤ", "pass<zero-width space>word" and a
// decomposed "contraseña" read as the plain words. A piece is hidden — it
// becomes "[oculto]", plus one space when it ended in whitespace of any kind —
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
// When a keyword piece carries no value of its own (`Bearer`, `password:`,
// `token`, `Authorization: Basic` — nothing but punctuation, or an
// authorization scheme word, after the keyword), the next piece that is not
// whitespace alone is hidden as well, since it is the value: `Bearer x`,
// `password: x`, `token x`, `Authorization: Basic x`. `password=x` hides only
// its own piece.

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

// For logs that keep only the start of a message: redacts the first
// 4 × `caracteres` characters and drops the rest unread, so a message of
// megabytes costs what a short one does. A piece that the cut splits is judged
// on what is left of it, and a key that runs into the cut counts as whole.
// The caller cuts the result to its own length.
std::string redactar_inicio(std::string_view texto, std::size_t caracteres);

// Remembers a secret value that the program holds, so that it is hidden
// wherever it turns up in a redacted text. Values shorter than
// LARGO_MINIMO_SECRETO_CONOCIDO are hidden only as a whole piece. The last 16
// distinct values are kept for the life of the process. Any thread.
void recordar_secreto(std::string_view valor);
std::vector<std::string> secretos_conocidos();

}  // namespace lib
