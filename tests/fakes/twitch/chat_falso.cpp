#include "fakes/twitch/chat_falso.hpp"

namespace prueba {

namespace {
std::string nick_de(const std::string& linea) { return linea.substr(5); }
}  // namespace

ChatFalso::ChatFalso() : ChatFalso(Opciones{}) {}

ChatFalso::ChatFalso(Opciones op) : op_(op) {
    servidor.al_recibir = [this](ConexionFalsa& c, const std::string& t) {
        if (!op_.contestar_entrada) return;
        if (t.rfind("NICK ", 0) == 0) {
            const std::string nick = nick_de(t);
            if (op_.rechazar_entrada) {
                enviar_a(c, {":tmi.twitch.tv NOTICE * :Login authentication failed"});
                c.cerrar(1000);
                return;
            }
            enviar_a(c, {":tmi.twitch.tv 001 " + nick + " :Welcome, GLHF!", ":tmi.twitch.tv 376 " + nick + " :>"});
        } else if (t.rfind("JOIN #", 0) == 0) {
            const std::string sala = t.substr(5);
            std::string nick = "justinfan1";
            for (const auto& r : c.recibidos())
                if (r.rfind("NICK ", 0) == 0) nick = nick_de(r);
            enviar_a(c, {":" + nick + "!" + nick + "@" + nick + ".tmi.twitch.tv JOIN " + sala,
                         "@room-id=1;slow=0 :tmi.twitch.tv ROOMSTATE " + sala});
            ++unidas_;
        }
    };
}

void ChatFalso::enviar_a(ConexionFalsa& c, const std::vector<std::string>& lineas) {
    std::string trama;
    for (const auto& l : lineas) trama += l + "\r\n";
    c.enviar(std::move(trama));
}

void ChatFalso::enviar(const std::vector<std::string>& lineas) { enviar_a(servidor.ultima(), lineas); }

}  // namespace prueba
