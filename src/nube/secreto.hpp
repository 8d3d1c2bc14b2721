#pragma once
// Secrets kept on disk (the device token, bot settings, sign-ins, the user's
// own model key) are stored as one line of text: "dpapi:" followed by the
// protected bytes in standard padded Base64. The bytes are protected for the
// current user account by the platform's secret box, so the line can sit in a
// plain text or JSON file and still be readable by that account alone.

#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace nube {

inline constexpr std::string_view kPrefijoSecreto = "dpapi:";
inline constexpr const char* kNoEsSecreto = "No es un secreto de este Windows";
inline constexpr const char* kOtraCuenta = "No se pudo descifrar: ¿es de otra cuenta de Windows?";

// "dpapi:<Base64>" for `plano` (the empty input included).
lib::Resultado<std::string> guardar_secreto(std::string_view plano);

// The plain bytes of a text made by guardar_secreto for this account. The
// prefix must open the text exactly; white space after it is tolerated.
lib::Resultado<std::string> leer_secreto(std::string_view texto);

// Standard alphabet, "=" padding (RFC 4648 §4).
std::string base64(std::string_view bytes);
// Strict: canonical padding required, unused trailing bits must be zero. The
// error describes the first fault.
lib::Resultado<std::string> desde_base64(std::string_view texto);

}  // namespace nube
