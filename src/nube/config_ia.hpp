#pragma once
// Where the model client sends its requests and with which bearer
// credential: the environment pair DAVID_NUBE_URL + DAVID_NUBE_SESION when
// both are set, else the cloud's own model proxy with the device token.
//
// The environment route is a developer's door, so it is held to the same
// standard as the built-in base: only an https address, or plain http to this
// machine (a local proxy), is accepted; anything else is ignored. And since
// its credential is not the device's, a 401 from it never deletes beta.json.

#include <optional>
#include <string>
#include <string_view>

namespace nube {

struct Proveedor {
    std::string url;         // the full address of the model proxy
    std::string credencial;  // the bearer credential
    // The credential is the device token from beta.json: only then may a 401
    // from this proxy delete the stored token.
    bool token_del_dispositivo = false;
};

inline constexpr std::string_view kRutaIa = "/api/ia/v1";

// Settings for the cloud model route, or none.
std::optional<Proveedor> config_ia();

// https to any host, or http to a loopback host (localhost, 127.0.0.0/8, ::1).
bool url_ia_aceptable(std::string_view url);

// The model client's answer to a 401: forget the device token when it was the
// credential sent. True when beta.json was deleted.
bool olvidar_token_tras_401(const Proveedor& proveedor);

}  // namespace nube
