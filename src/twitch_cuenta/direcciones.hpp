#pragma once
// Twitch's fixed addresses and the HTTP client of every Twitch call.
//
// The addresses are built into the program. Builds with tests may put their
// loopback fakes in their place (and only loopback ones); a release build has
// no such door.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace twitch_cuenta {

// No trailing slash on any of them.
struct BasesTwitch {
    std::string oauth;     // https://<OAuth host>
    std::string api;       // https://<Helix host>
    std::string eventsub;  // wss://<EventSub host>/ws
    std::string chat;      // wss://<chat host>:443

    bool operator==(const BasesTwitch&) const = default;
};

inline constexpr std::string_view kOauth = "https://id.twitch.tv";
inline constexpr std::string_view kApi = "https://api.twitch.tv";
inline constexpr std::string_view kEventsub = "wss://eventsub.wss.twitch.tv/ws";
inline constexpr std::string_view kChat = "wss://irc-ws.chat.twitch.tv:443";
// Where the streamer registers the Twitch application.
inline constexpr std::string_view kConsolaDesarrolladores = "dev.twitch.tv";
// The one permission the follower alerts need.
inline constexpr std::string_view kPermisoSeguidores = "moderator:read:followers";

// The addresses in use (the built-in ones, or a test's fakes).
BasesTwitch direcciones();
inline BasesTwitch bases() { return direcciones(); }

// Time limits of Twitch calls: every request, and the sign-out's revocation.
inline constexpr std::chrono::milliseconds kLimitePeticion{15'000};
inline constexpr std::chrono::milliseconds kLimiteRevocacion{10'000};

// Whether `url` is an https address on Twitch's own site (twitch.tv or one of
// its subdomains), with no user name or password in it: the only kind of
// verification address the program shows as a link or opens.
bool es_direccion_de_twitch(std::string_view url);

// Whether `url` points at the EventSub host given in `bases` with the wss
// scheme: the only addresses a reconnect request may move the listener to.
bool es_direccion_eventsub(std::string_view url, const BasesTwitch& bases);

#ifdef DAVID_DIRECCIONES_PRUEBA
// Test builds only: the fakes' addresses in place of Twitch's (nullopt: back
// to the built-in ones). Refused (false, nothing changed) unless every
// address is on a loopback IP address.
bool fijar_direcciones_pruebas(std::optional<BasesTwitch> bases);
#endif

}  // namespace twitch_cuenta
