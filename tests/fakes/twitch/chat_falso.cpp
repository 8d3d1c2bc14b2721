/*
 * Answers each frame a client sends by its opening words and can ping every open connection on a
 * clock. The constructor hangs the whole login dialogue on the server's receive callback, where
 * the options and the two channel sets decide whether to answer, refuse or stay silent. All
 * answers go out through `enviar_a`, one frame per call.
 */
#include "fakes/twitch/chat_falso.hpp"

namespace prueba {

namespace {
// Drops the five characters of "NICK ", so the caller must have checked that prefix.
std::string nick_de(const std::string& linea) { return linea.substr(5); }
// Clients send a command per frame, with or without its CR LF.
std::string sin_fin(std::string t) {
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
}
}  // namespace

ChatFalso::ChatFalso() : ChatFalso(Opciones{}) {}

ChatFalso::ChatFalso(Opciones op) : op_(op) {
    servidor.al_recibir = [this](ConexionFalsa& c, const std::string& recibido) {
        if (!op_.contestar_entrada) return;
        const std::string t = sin_fin(recibido);
        if (t.rfind("CAP REQ :", 0) == 0) {
            enviar_a(c, {":tmi.twitch.tv CAP * ACK :" + t.substr(9)});
        } else if (t.rfind("NICK ", 0) == 0) {
            const std::string nick = nick_de(t);
            if (op_.rechazar_entrada) {
                enviar_a(c, {":tmi.twitch.tv NOTICE * :Login authentication failed"});
                c.cerrar(1000);
                return;
            }
            const std::string n = ":tmi.twitch.tv ";
            enviar_a(c, {n + "001 " + nick + " :Welcome, GLHF!", n + "002 " + nick + " :Your host is tmi.twitch.tv",
                         n + "003 " + nick + " :This server is rather new", n + "004 " + nick + " :-",
                         n + "375 " + nick + " :-", n + "372 " + nick + " :You are in a maze of twisty passages, all alike.",
                         n + "376 " + nick + " :>"});
        } else if (t.rfind("JOIN #", 0) == 0) {
            // "JOIN #ana" gives `sala` "#ana" for the answers and `canal` "ana" for the sets,
            // which hold names without the "#".
            const std::string sala = t.substr(5);
            const std::string canal = sala.substr(1);
            if (mudos.count(canal)) return;
            if (suspendidos.count(canal)) {
                enviar_a(c, {"@msg-id=msg_channel_suspended :tmi.twitch.tv NOTICE " + sala +
                             " :This channel has been suspended."});
                return;
            }
            // No nick is kept per connection: it is read back from the connection's log, where the
            // last NICK wins.
            std::string nick = "justinfan1";
            for (const auto& r : c.recibidos())
                if (r.rfind("NICK ", 0) == 0) nick = nick_de(sin_fin(r));
            const std::string yo = ":" + nick + ".tmi.twitch.tv ";
            enviar_a(c, {":" + nick + "!" + nick + "@" + nick + ".tmi.twitch.tv JOIN " + sala,
                         yo + "353 " + nick + " = " + sala + " :" + nick, yo + "366 " + nick + " " + sala + " :End of /NAMES list",
                         "@emote-only=0;followers-only=-1;r9k=0;room-id=1;slow=0;subs-only=0 :tmi.twitch.tv ROOMSTATE " + sala});
            ++unidas_;
        } else if (t.rfind("PONG", 0) != 0) {
            // Only a PONG passes without an answer; for "FOO bar" the 421 names "FOO".
            enviar_a(c, {":tmi.twitch.tv 421 justinfan1 " + t.substr(0, t.find(' ')) + " :Unknown command"});
        }
    };
}

ChatFalso::~ChatFalso() {
    // The alarm and the callback both capture `this`, so they are dropped while the members they
    // use still exist.
    alarma_.reset();
    servidor.al_recibir = nullptr;
}

void ChatFalso::enviar_a(ConexionFalsa& c, const std::vector<std::string>& lineas) {
    std::string trama;
    for (const auto& l : lineas) trama += l + "\r\n";
    c.enviar(std::move(trama));
}

void ChatFalso::enviar(const std::vector<std::string>& lineas) { enviar_a(servidor.ultima(), lineas); }

// `reloj` must not be null, as it is used at once; the first PING comes one whole period later.
void ChatFalso::pings(std::shared_ptr<plataforma::Reloj> reloj, std::chrono::milliseconds periodo) {
    reloj_ = std::move(reloj);
    periodo_ = periodo;
    armar_ping();
}

void ChatFalso::armar_ping() {
    // Each firing arms the next one. `pings_` counts frames, not firings: two open connections add
    // 2 per period.
    alarma_ = reloj_->alarma(reloj_->monotono() + periodo_, [this] {
        for (auto* c : servidor.conexiones())
            if (c->abierta()) {
                enviar_a(*c, {"PING :tmi.twitch.tv"});
                ++pings_;
            }
        armar_ping();
    });
}

}  // namespace prueba
