#pragma once
// The streamer's account on the maker's cloud: sign-in providers, sign-out,
// deletion and the account's Discord servers. Each call is one request to
// the cloud API; the answers pass through unread, except the two that hand
// back an authorisation address, which is checked before anyone opens it.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace cuenta {

inline constexpr const char* kDireccionRara = "El servidor de david devolvió una dirección rara.";
inline constexpr const char* kDireccionAjena =
    "El servidor de david devolvió una dirección que no es de Discord ni de Twitch.";
inline constexpr const char* kServidorInvalido = "Ese servidor no es válido.";

// "twitch" for exactly that text; "discord" for anything else.
std::string proveedor_normalizado(std::string_view proveedor);
// "en" or "pt" for exactly those; "es" for anything else and for none.
std::string idioma_normalizado(const std::optional<std::string>& idioma);
// Trimmed of Unicode white space and cut to 80 characters; none when empty.
std::optional<std::string> canal_normalizado(const std::optional<std::string>& canal);
// 1 to 25 ASCII digits.
bool id_servidor_valido(std::string_view id);

// An authorisation address the program may hand to the browser: https, path
// exactly /oauth2/authorize, host exactly Discord's web host or (unless
// `solo_discord`) Twitch's identity host. Answers the address as the URL
// parser writes it again.
lib::Resultado<std::string> revisar_url(std::string_view texto, bool solo_discord);

// The `url` member of an authorisation answer, checked.
lib::Resultado<std::string> direccion_de_respuesta(const nlohmann::json& respuesta, bool solo_discord);

}  // namespace cuenta
