#pragma once
// The one redactor for everything that leaves the program's hands as text:
// the error log, the front-end log and whatever the model gets to read.
//
// The text is cut into pieces, each running up to and including the next
// whitespace character (Unicode White_Space). A piece is hidden — it becomes
// "[oculto]", plus one space when it ended in whitespace of any kind — when:
//   - its lowercase text contains "sk-or-" (OpenRouter keys), "bearer",
//     "access_token", "password", "contrasena" or "contraseña", or begins
//     with "eyj" (how every JSON Web Token begins);
//   - its lowercase text holds the word "token", "secret", "api_key" or
//     "apikey" (not followed by a letter, digit or "_": "tokens" is no
//     keyword);
//   - it holds a JSON Web Token anywhere: "eyJ", 10+ Base64url characters, a
//     dot, 10+ more ("(eyJ…" or "jwt=eyJ…" too);
//   - it holds an API key: "sk-" at the start or after a character that is not
//     a letter or digit, followed by 20+ characters of [A-Za-z0-9_-];
//   - it holds a Telegram bot token: digits, ":" and 35+ characters of
//     [A-Za-z0-9_-];
//   - it holds a Stream Deck channel token (below).
// When a keyword piece carries no value of its own (`Bearer`, `password:`,
// `token` — nothing but punctuation after the keyword), the next piece that
// is not whitespace alone is hidden as well, since it is the value: `Bearer x`,
// `password: x`, `token x`. `password=x` hides only its own piece.

#include <cstddef>
#include <string>
#include <string_view>

namespace lib {

inline constexpr std::string_view OCULTO = "[oculto]";

// Stream Deck channel tokens look like "sdk_" followed by at least 32
// characters of [A-Za-z0-9_-]. Generate them as "sdk_" + unpadded Base64url
// of 32 random bytes (43 characters) so the redactor recognises them.
inline constexpr std::string_view PREFIJO_TOKEN_DECK = "sdk_";
inline constexpr std::size_t LARGO_MINIMO_TOKEN_DECK = 32;

// The text with every secret-looking piece replaced; everything else,
// whitespace included, is kept byte for byte (bytes that are not UTF-8 become
// U+FFFD).
std::string redactar(std::string_view texto);

}  // namespace lib
