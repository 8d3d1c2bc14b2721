#pragma once
// The cloud API's base address: built into the program (scheme and host, no
// path, no trailing slash), never read from a setting or file, and handed out
// only when it is a plain https address of a real host.

#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace lib {

inline constexpr const char* kConfiguracionRequerida = "Configuration required";
inline constexpr const char* kConfiguracionHttps = "Configuration required: configure a separate HTTPS API";

// The built-in base address of the maker's cloud API.
inline constexpr std::string_view kUrlBaseApi = "https://api.david-streaming.app";

// The rules on any text: it parses as an absolute URL, its scheme is https,
// it has no user name or password, it has a host and the host does not end in
// ".invalid". A usable text is answered as written (not the parser's form).
Resultado<std::string> validar_url_base(std::string_view texto);

// The address this build has built in: kUrlBaseApi, except in builds with
// tests, which never reach the maker's cloud.
std::string_view url_base_integrada();

// validar_url_base of the built-in address.
Resultado<std::string> url_base_api();

#ifdef DAVID_NUBE_BASE_CAMBIABLE
// Test builds only: the fake cloud listens on a port chosen at run time, so
// the tests put its address in place of the built-in one (nullopt: back to
// the built-in). The release build has no such door.
void fijar_url_base_api_pruebas(std::optional<std::string> url);
#endif

}  // namespace lib
