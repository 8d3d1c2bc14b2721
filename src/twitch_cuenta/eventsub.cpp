/*
 * Turns EventSub's JSON text into plain messages, builds the subscription request, and holds the
 * rules for waits, close codes and revocation texts. Nothing here does I/O or remembers anything
 * between calls. A welcome feeds the other functions: its session id goes into cuerpo_suscripcion
 * and its keepalive into silencio_tras_bienvenida. Reading is lenient: a missing or mistyped field
 * leaves its default, and only a text that is not a JSON object gives no message.
 */
#include "twitch_cuenta/eventsub.hpp"

#include <nlohmann/json.hpp>

namespace twitch_cuenta::eventsub {

namespace {

using nlohmann::json;

// The pointer refers into `o` and lives only as long as it does. Null stands for both "not an
// object" and "no such key", so lookups can be chained without exceptions.
const json* miembro(const json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

std::optional<std::string> texto(const json* v) {
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

}  // namespace

std::optional<Mensaje> leer(std::string_view t) {
    // The false argument turns exceptions off: malformed text yields a discarded value, which the
    // next line filters out.
    json j = json::parse(t, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    Mensaje m;
    const json* meta = miembro(j, "metadata");
    const json* carga = miembro(j, "payload");
    const json* sesion = carga ? miembro(*carga, "session") : nullptr;
    // An unknown or absent type matches no branch below, so the message is still returned, with
    // Tipo::Otro and its id.
    const std::string tipo = texto(meta ? miembro(*meta, "message_type") : nullptr).value_or("");
    m.id = texto(meta ? miembro(*meta, "message_id") : nullptr).value_or("");
    m.tipo_suscripcion = texto(meta ? miembro(*meta, "subscription_type") : nullptr).value_or("");
    if (tipo == "session_welcome") {
        m.tipo = Tipo::Bienvenida;
        m.sesion = texto(sesion ? miembro(*sesion, "id") : nullptr).value_or("");
        const json* k = sesion ? miembro(*sesion, "keepalive_timeout_seconds") : nullptr;
        if (k && k->is_number_unsigned()) {
            // More than a day is treated as no promise at all: 10 is kept, while 90000 leaves the
            // field empty and silencio_tras_bienvenida then gives 20 seconds. The bound also keeps
            // the cast and the later addition within range.
            if (k->get<std::uint64_t>() <= 86400) m.keepalive = static_cast<std::int64_t>(k->get<std::uint64_t>());
        } else if (k && k->is_number_integer() && k->get<std::int64_t>() >= 0) {
            m.keepalive = k->get<std::int64_t>();
        }
    } else if (tipo == "session_keepalive") {
        m.tipo = Tipo::Keepalive;
    } else if (tipo == "session_reconnect") {
        m.tipo = Tipo::Reconexion;
        m.reconexion = texto(sesion ? miembro(*sesion, "reconnect_url") : nullptr);
    } else if (tipo == "revocation") {
        m.tipo = Tipo::Revocacion;
        const json* sub = carga ? miembro(*carga, "subscription") : nullptr;
        m.estado = texto(sub ? miembro(*sub, "status") : nullptr).value_or("");
    } else if (tipo == "notification") {
        m.tipo = Tipo::Notificacion;
        const json* evento = carga ? miembro(*carga, "event") : nullptr;
        // Other subscription types still come out as Notificacion, but with no follower name.
        if (m.tipo_suscripcion == "channel.follow" && evento) {
            m.seguidor = texto(miembro(*evento, "user_name"));
            if (!m.seguidor) m.seguidor = texto(miembro(*evento, "user_login"));
        }
    }
    return m;
}

std::string cuerpo_suscripcion(std::string_view user_id, std::string_view sesion) {
    nlohmann::ordered_json j;
    j["type"] = "channel.follow";
    j["version"] = "2";
    // A list made only of pairs that start with a string becomes a JSON object here, not an array.
    // Both ids are the same because the channel's owner also fills the moderator role the
    // condition asks for.
    j["condition"] = {{"broadcaster_user_id", user_id}, {"moderator_user_id", user_id}};
    j["transport"] = {{"method", "websocket"}, {"session_id", sesion}};
    return j.dump();
}

std::chrono::milliseconds silencio_tras_bienvenida(std::optional<std::int64_t> keepalive) {
    if (!keepalive) return std::chrono::seconds(20);
    // The margin lets a keepalive arrive late without the session being given up: a promise of 10
    // seconds allows 20 of silence.
    return std::chrono::seconds(*keepalive + 10);
}

std::chrono::seconds espera_tras_fallo(std::uint64_t fallos) {
    static constexpr std::chrono::seconds kEsperas[] = {std::chrono::seconds(5), std::chrono::seconds(15),
                                                        std::chrono::seconds(60)};
    // The index stops at the last entry, so counts of 0, 1, 2 and 50 give 5, 15, 60 and 60
    // seconds.
    return kEsperas[fallos < 2 ? fallos : 2];
}

namespace {

// YaMismo skips the growing wait, and Parar is kept for 4007, whose text tells the streamer to
// switch the alerts off and on. A new code needs only a row here, as cierre searches the whole
// table.
constexpr Cierre kCierres[] = {
    {4000, "Internal server error", "Twitch tuvo un fallo en EventSub", TrasCierre::Reintentar},
    {4001, "Client sent inbound traffic", "Twitch cerró EventSub porque le llegó un mensaje de david (no espera ninguno)",
     TrasCierre::Reintentar},
    {4002, "Client failed ping-pong", "Twitch cerró EventSub porque no le llegó la respuesta a su ping",
     TrasCierre::Reintentar},
    {4003, "Connection unused",
     "Twitch cerró EventSub porque la suscripción no llegó a tiempo; vuelvo a entrar y me suscribo enseguida",
     TrasCierre::YaMismo},
    {4004, "Reconnect grace time expired",
     "Twitch cerró EventSub porque el cambio de conexión que pidió no se hizo a tiempo; vuelvo a entrar",
     TrasCierre::YaMismo},
    {4005, "Network timeout", "Twitch cerró EventSub por un corte de red", TrasCierre::Reintentar},
    {4006, "Network error", "Twitch cerró EventSub por un error de red", TrasCierre::Reintentar},
    {4007, "Invalid reconnect",
     "Twitch rechazó el cambio de conexión de EventSub; los seguidores no se escuchan hasta que apagues y "
     "enciendas las alertas",
     TrasCierre::Parar},
};

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const Cierre* cierre(std::uint16_t codigo) {
    for (const auto& c : kCierres)
        if (c.codigo == codigo) return &c;
    return nullptr;
}

std::string_view texto_revocacion(std::string_view estado) {
    if (estado == "user_removed") return "Twitch dice que la cuenta del canal ya no existe o está suspendida.";
    if (estado == "version_removed") return "Twitch dejó de dar los avisos de seguidores que usa esta versión de david.";
    // The fallback for every other status, an empty one included, since reconnecting the account
    // is the remedy the streamer can try.
    return "Twitch retiró el permiso de ver seguidores: vuelve a conectar la cuenta.";
}

}  // namespace twitch_cuenta::eventsub
