#include "chat_twitch/lector.hpp"

#include <QCoroTimer>

#include <chrono>
#include <deque>
#include <unordered_set>

#include "chat_twitch/cola_chat.hpp"
#include "chat_twitch/decodificar.hpp"
#include "chat_twitch/registro.hpp"
#include "lib/ws.hpp"
#include "plataforma/reloj.hpp"

namespace chat_twitch {

using namespace std::chrono_literals;
using lib::ws::ConexionWs;
using lib::ws::FalloWs;

namespace {

// The ids of the last messages handled: during the overlap of a RECONNECT
// both connections deliver the same messages.
class Vistos {
public:
    // True the first time an id is seen (and for lines without one).
    bool nuevo(std::string_view id) {
        if (id.empty()) return true;
        std::string clave(id);
        if (ids_.count(clave)) return false;
        ids_.insert(clave);
        orden_.push_back(std::move(clave));
        if (orden_.size() > 512) {
            ids_.erase(orden_.front());
            orden_.pop_front();
        }
        return true;
    }

private:
    std::unordered_set<std::string> ids_;
    std::deque<std::string> orden_;
};

// One reader: the alerts reader feeds the alerts queue, the autoclip reader
// the watcher's chat queue; the connection and its rules are the same.
struct Lector {
    std::string canal;
    obs::alertas::EmisorAlertas* emisor;
    EmisorChat* chat;
    const AjustesLector& aj;
    Vistos vistos;

    bool cerrada() const { return emisor ? emisor->cerrada() : chat->cerrada(); }
};

std::string motivo_de(const lib::ws::ErrorWs& e) {
    switch (e.tipo) {
        case FalloWs::Silencio: return std::string(SIN_RESPUESTA);
        case FalloWs::Cerrada: return std::string(CERRO);
        case FalloWs::Tiempo: return std::string(NO_CONTESTO);
        default: return "conexión rota: se perdió el enlace con el chat";
    }
}

// Opens a connection and sends the login lines.
QCoro::Task<lib::Resultado<ConexionWs>> abrir(const Lector& l) {
    lib::ws::OpcionesWs op;
    op.limite_conexion = l.aj.limite_conexion;
    op.silencio = l.aj.silencio;
    op.max_mensaje = 64 * 1024;
    // Started in a statement of its own: GCC 12 destroys some temporaries
    // of an awaiting line twice.
    auto conectando = lib::ws::conectar(l.aj.url, op);
    auto c = co_await std::move(conectando);
    if (!c) {
        if (c.error().tipo == FalloWs::Tiempo) co_return lib::falla(std::string(NO_CONTESTO));
        co_return lib::falla(std::string("no se pudo conectar al chat: Twitch no aceptó la conexión"));
    }
    const auto ahora = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ahora).count();
    for (const auto& linea : lineas_entrada(l.canal, numero_anonimo(ns))) {
        auto enviado = c->enviar(linea);
        if (!enviado) co_return lib::falla(std::string("no se pudo mandar al chat la entrada"));
    }
    co_return std::move(c).valor();
}

struct Trozo {
    Control control = Control::Nada;
    std::optional<std::string> error;  // a PONG that could not go out
};

// Handles one frame of text: PINGs answered, chat messages kept, alerts
// offered. Reports what the frame meant for the connection.
Trozo manejar(Lector& l, ConexionWs& c, std::string_view texto) {
    Trozo t;
    std::size_t inicio = 0;
    while (inicio <= texto.size()) {
        auto fin = texto.find("\r\n", inicio);
        const auto pieza = texto.substr(inicio, fin == std::string_view::npos ? std::string_view::npos : fin - inicio);
        inicio = fin == std::string_view::npos ? texto.size() + 1 : fin + 2;
        if (pieza.empty()) continue;
        const Control ctl = control_de_linea(pieza, l.canal);
        if (ctl == Control::Ping) {
            auto r = c.enviar("PONG" + std::string(pieza.substr(4)));
            if (!r) t.error = "no se pudo contestar al chat";
            continue;
        }
        if (ctl != Control::Nada) t.control = ctl;
        // A message both connections deliver during a RECONNECT counts once.
        std::string_view id;
        if (!pieza.empty() && pieza.front() == '@') {
            const auto etiquetas_fin = pieza.find(' ');
            auto e = leer_etiquetas(pieza.substr(1, etiquetas_fin == std::string_view::npos ? 0 : etiquetas_fin - 1));
            if (!l.vistos.nuevo(etiqueta(e, "id"))) continue;
            if (de_otro_canal(e)) continue;  // a partner channel's message in a shared chat
        }
        if (auto m = leer_privmsg(pieza)) {
            MensajeChat linea{static_cast<std::uint64_t>(std::max<std::int64_t>(0, plataforma::reloj_sistema()->unix_s())),
                              m->nombre, m->texto};
            if (l.chat) l.chat->ofrecer(linea);
            apuntar_mensaje(l.canal, std::move(linea));
        }
        if (!l.emisor) continue;
        if (auto a = alerta_de_linea(pieza)) l.emisor->ofrecer(std::move(*a));
    }
    return t;
}

// One connection (and its successor after a RECONNECT) until it is lost or
// the queue closes: the loss reason, or nothing when the queue closed.
QCoro::Task<std::optional<std::string>> sesion(Lector& l) {
    auto abierta = co_await abrir(l);
    if (!abierta) co_return abierta.error();
    ConexionWs actual = std::move(abierta).valor();
    std::optional<ConexionWs> nueva;
    bool informado = false;
    for (;;) {
        if (l.cerrada()) {
            actual.cerrar();
            if (nueva) nueva->cerrar();
            co_return std::nullopt;
        }
        auto m = co_await actual.recibir(nueva ? 50ms : l.aj.revision);
        if (m) {
            auto t = manejar(l, actual, *m);
            if (t.error) co_return *t.error;
            if (t.control == Control::Rechazado) {
                actual.cerrar();
                co_return std::string(LOGIN_RECHAZADO);
            }
            if (t.control == Control::Unido && !informado) {
                informado = true;
                l.aj.informar(obs::alertas::Conectado{l.canal});
            }
            if (t.control == Control::Reconectar && !nueva) {
                auto b = co_await abrir(l);
                if (b) nueva = std::move(b).valor();
            }
        } else if (m.error().tipo != FalloWs::Tiempo) {
            if (!nueva) co_return motivo_de(m.error());
            // The old connection went before the new one joined: go on with the new one.
            actual = std::move(*nueva);
            nueva.reset();
            continue;
        }
        if (nueva) {
            auto m2 = co_await nueva->recibir(50ms);
            if (m2) {
                auto t = manejar(l, *nueva, *m2);
                if (t.control == Control::Unido || t.control == Control::Rechazado || t.error) {
                    if (t.control == Control::Unido) {
                        // What the old connection already brought is read
                        // before it goes; the new one repeats only what came
                        // after its join, and those ids are known by now.
                        for (;;) {
                            auto resto = co_await actual.recibir(1ms);
                            if (!resto) break;
                            auto r = manejar(l, actual, *resto);
                            if (r.error) break;
                        }
                        actual.cerrar();
                        actual = std::move(*nueva);
                        if (!informado) {
                            informado = true;
                            l.aj.informar(obs::alertas::Conectado{l.canal});
                        }
                    }
                    nueva.reset();
                }
            } else if (m2.error().tipo != FalloWs::Tiempo) {
                nueva.reset();
            }
        }
    }
}

// Sleeps `cuanto` in slices, ending early when the queue closes: true then.
QCoro::Task<bool> esperar(const Lector& l, std::chrono::milliseconds cuanto) {
    const auto fin = std::chrono::steady_clock::now() + cuanto;
    for (;;) {
        if (l.cerrada()) co_return true;
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - std::chrono::steady_clock::now());
        if (queda.count() <= 0) co_return false;
        co_await QCoro::sleepFor(std::min(queda, l.aj.revision));
    }
}

bool empieza(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

}  // namespace

std::array<std::string, 3> lineas_entrada(std::string_view canal, std::uint32_t numero) {
    return {"CAP REQ :twitch.tv/tags twitch.tv/commands", "NICK justinfan" + std::to_string(numero),
            "JOIN #" + std::string(canal)};
}

std::uint32_t numero_anonimo(std::int64_t ns) {
    if (ns < 0) return 12345;
    return 10000 + static_cast<std::uint32_t>((ns % 1'000'000'000) % 90000);
}

Control control_de_linea(std::string_view linea, std::string_view canal) {
    while (!linea.empty() && (linea.back() == '\r' || linea.back() == '\n')) linea.remove_suffix(1);
    if (empieza(linea, "PING")) return Control::Ping;
    if (!linea.empty() && linea.front() == '@') {
        const auto espacio = linea.find(' ');
        linea = espacio == std::string_view::npos ? std::string_view() : linea.substr(espacio + 1);
    }
    // ":prefix COMMAND params"
    if (linea.empty() || linea.front() != ':') return Control::Nada;
    const auto e1 = linea.find(' ');
    if (e1 == std::string_view::npos) return Control::Nada;
    const auto prefijo = linea.substr(1, e1 - 1);
    auto resto = linea.substr(e1 + 1);
    const auto e2 = resto.find(' ');
    const auto comando = resto.substr(0, e2);
    const auto parametros = e2 == std::string_view::npos ? std::string_view() : resto.substr(e2 + 1);
    const std::string sala = "#" + std::string(canal);
    if (comando == "RECONNECT") return Control::Reconectar;
    if (comando == "NOTICE" && parametros.find("Login authentication failed") != std::string_view::npos)
        return Control::Rechazado;
    if (comando == "NOTICE" && parametros.find("Improperly formatted auth") != std::string_view::npos)
        return Control::Rechazado;
    // Our own JOIN echoed back (only after Twitch's welcome), or the room's state.
    if ((comando == "JOIN" && empieza(prefijo, "justinfan")) || comando == "ROOMSTATE") {
        const auto destino = parametros.substr(0, parametros.find(' '));
        if (destino == sala) return Control::Unido;
    }
    return Control::Nada;
}

namespace {

QCoro::Task<void> leer(Lector& l) {
    std::size_t perdidas = 0;
    for (;;) {
        if (l.cerrada()) co_return;
        auto motivo = co_await sesion(l);
        if (!motivo) co_return;
        const auto espera = l.aj.esperas[std::min<std::size_t>(perdidas, 2)];
        // The streamer is told when the next try comes, not only that it failed.
        l.aj.informar(obs::alertas::Caido{*motivo, static_cast<std::uint64_t>(espera.count())});
        ++perdidas;
        const bool cerrada = co_await esperar(l, espera);
        if (cerrada) co_return;
    }
}

}  // namespace

QCoro::Task<void> leer_chat_alertas(std::string canal, obs::alertas::EmisorAlertas emisor, AjustesLector ajustes) {
    Lector l{std::move(canal), &emisor, nullptr, ajustes, {}};
    co_await leer(l);
}

QCoro::Task<void> leer_chat_autoclip(std::string canal, EmisorChat chat, AjustesLector ajustes) {
    Lector l{std::move(canal), nullptr, &chat, ajustes, {}};
    co_await leer(l);
}

}  // namespace chat_twitch
