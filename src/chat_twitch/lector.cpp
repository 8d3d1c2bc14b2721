#include "chat_twitch/lector.hpp"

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
    // Since when the present connection has been in the channel.
    std::optional<std::chrono::steady_clock::time_point> unido_desde;

    bool cerrada() const { return emisor ? emisor->cerrada() : chat->cerrada(); }
    std::chrono::steady_clock::time_point ahora() const { return aj.reloj->monotono(); }
};

std::string motivo_de(const lib::ws::ErrorWs& e) {
    switch (e.tipo) {
        case FalloWs::Silencio: return std::string(SIN_RESPUESTA);
        case FalloWs::Cerrada: return std::string(CERRO);
        case FalloWs::Tiempo: return std::string(NO_CONTESTO);
        default: return "conexión rota: se perdió el enlace con el chat";
    }
}

lib::ws::OpcionesWs opciones_ws(const Lector& l) {
    lib::ws::OpcionesWs op;
    op.limite_conexion = l.aj.limite_conexion;
    op.silencio = l.aj.silencio;
    op.max_mensaje = 64 * 1024;
    return op;
}

std::array<std::string, 3> entrada_ahora(const Lector& l) {
    const auto ahora = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(ahora).count();
    return lineas_entrada(l.canal, numero_anonimo(ns));
}

// Opens a connection and sends the login lines.
QCoro::Task<lib::Resultado<ConexionWs>> abrir(const Lector& l) {
    const lib::ws::OpcionesWs op = opciones_ws(l);
    // Started in a statement of its own: GCC 12 destroys some temporaries
    // of an awaiting line twice.
    auto conectando = lib::ws::conectar(l.aj.url, op, l.aj.reloj);
    auto c = co_await std::move(conectando);
    if (!c) {
        if (c.error().tipo == FalloWs::Tiempo) co_return lib::falla(std::string(NO_CONTESTO));
        // Refused, unreachable or no network at all look the same from here:
        // the text names them all and what to check.
        co_return lib::falla(std::string(
            "no se pudo conectar al chat: no llego a Twitch (¿tiene internet este PC, o algo bloquea la conexión?)"));
    }
    for (const auto& linea : entrada_ahora(l)) {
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
        if (ctl != Control::Nada && t.control != Control::Rechazado && t.control != Control::Suspendido) t.control = ctl;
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
                              m->nombre, m->texto, plataforma::reloj().monotono()};
            if (l.chat) l.chat->ofrecer(linea);
            apuntar_mensaje(l.canal, std::move(linea));
        }
        if (!l.emisor) continue;
        if (auto a = alerta_de_linea(pieza)) l.emisor->ofrecer(std::move(*a));
    }
    return t;
}

// The end of a connection for a line that refuses it, or nothing.
std::optional<std::string> rechazo(const Lector& l, Control c) {
    if (c == Control::Rechazado) return std::string(LOGIN_RECHAZADO);
    if (c == Control::Suspendido) return canal_suspendido(l.canal);
    return std::nullopt;
}

// One connection (and its successor after a RECONNECT) until it is lost or
// the queue closes: the loss reason, or nothing when the queue closed.
QCoro::Task<std::optional<std::string>> sesion(Lector& l) {
    using Instante = std::chrono::steady_clock::time_point;
    l.unido_desde.reset();
    auto abierta = co_await abrir(l);
    if (!abierta) co_return abierta.error();
    ConexionWs actual = std::move(abierta).valor();
    // Until the channel is confirmed, Twitch's JOIN answer has a time limit:
    // its PINGs would keep an unanswered connection alive for ever.
    std::optional<Instante> entrada_hasta = l.ahora() + l.aj.limite_entrada;
    // After a RECONNECT: the new connection, until it has joined.
    std::optional<ConexionWs> nueva;
    Instante nueva_hasta{};
    bool informado = false;
    for (;;) {
        if (l.cerrada()) {
            actual.cerrar();
            if (nueva) nueva->cerrar();
            co_return std::nullopt;
        }
        const Instante ahora = l.ahora();
        if (entrada_hasta && ahora >= *entrada_hasta) {
            actual.cerrar();
            if (nueva) nueva->cerrar();
            co_return sin_entrada(l.canal, l.aj.limite_entrada);
        }
        if (nueva && ahora >= nueva_hasta) {
            // The new connection never joined: stay on the old one while it lasts.
            nueva->cerrar();
            nueva.reset();
        }
        Instante hasta = ahora + l.aj.revision;
        if (entrada_hasta) hasta = std::min(hasta, *entrada_hasta);
        if (nueva) hasta = std::min(hasta, nueva_hasta);
        const auto limite = std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora);
        bool de_nueva = false;
        std::optional<lib::ws::ResultadoWs<std::string>> m;
        if (nueva) {
            auto leyendo = actual.recibir_con(*nueva, limite);
            auto d = co_await std::move(leyendo);
            de_nueva = d.de_otra;
            m.emplace(std::move(d.r));
        } else {
            auto leyendo = actual.recibir(limite);
            auto leido = co_await std::move(leyendo);
            m.emplace(std::move(leido));
        }
        if (!*m) {
            const auto& error = m->error();
            if (error.tipo == FalloWs::Tiempo) continue;
            if (de_nueva) {
                nueva.reset();
                continue;
            }
            if (!nueva) co_return motivo_de(error);
            // The old connection went before the new one joined: go on with
            // the new one, whose JOIN still has its limit.
            actual = std::move(*nueva);
            nueva.reset();
            entrada_hasta = nueva_hasta;
            continue;
        }
        if (de_nueva) {
            auto t = manejar(l, *nueva, **m);
            if (t.error || rechazo(l, t.control)) {
                nueva->cerrar();
                nueva.reset();
                continue;
            }
            if (t.control != Control::Unido) continue;
            // The new connection is in the channel: what the old one already
            // brought is read before it goes (the new one repeats only what
            // came after its join, and those ids are known by now).
            for (;;) {
                auto leyendo = actual.recibir(std::chrono::milliseconds(0));
                auto resto = co_await std::move(leyendo);
                if (!resto) break;
                if (manejar(l, actual, *resto).error) break;
            }
            actual.cerrar();
            actual = std::move(*nueva);
            nueva.reset();
            entrada_hasta.reset();
            if (!l.unido_desde) l.unido_desde = l.ahora();
            if (!informado) {
                informado = true;
                l.aj.informar(obs::alertas::Conectado{l.canal});
            }
            continue;
        }
        auto t = manejar(l, actual, **m);
        if (t.error) co_return *t.error;
        if (auto r = rechazo(l, t.control)) {
            actual.cerrar();
            if (nueva) nueva->cerrar();
            co_return *r;
        }
        if (t.control == Control::Unido && entrada_hasta) {
            entrada_hasta.reset();
            l.unido_desde = l.ahora();
            if (!informado) {
                informado = true;
                l.aj.informar(obs::alertas::Conectado{l.canal});
            }
        }
        if (t.control == Control::Reconectar && !nueva) {
            // Opened without waiting for it: the old connection keeps being
            // read (its alerts, its PINGs) while the new one opens; the
            // login lines go out once it is open, and its JOIN has the
            // usual limit from now.
            ConexionWs b = lib::ws::abrir(l.aj.url, opciones_ws(l), l.aj.reloj);
            bool enviada = true;
            for (auto& linea : entrada_ahora(l)) enviada = enviada && b.enviar_al_abrir(std::move(linea)).ok();
            if (enviada) {
                nueva = std::move(b);
                nueva_hasta = l.ahora() + l.aj.limite_entrada;
            } else {
                b.cerrar();
            }
        }
    }
}

// Sleeps `cuanto` on the reader's clock in slices, ending early when the
// queue closes: true then.
QCoro::Task<bool> esperar(const Lector& l, std::chrono::milliseconds cuanto) {
    const auto fin = l.ahora() + cuanto;
    for (;;) {
        if (l.cerrada()) co_return true;
        const auto queda = std::chrono::ceil<std::chrono::milliseconds>(fin - l.ahora());
        if (queda.count() <= 0) co_return false;
        auto durmiendo = l.aj.reloj->esperar(std::min(queda, l.aj.revision));
        co_await std::move(durmiendo);
    }
}

}  // namespace

std::string sin_entrada(std::string_view canal, std::chrono::milliseconds limite) {
    return "Twitch no confirmó la entrada al chat de #" + std::string(canal) + " en " +
           std::to_string(std::chrono::ceil<std::chrono::seconds>(limite).count()) +
           " s: ¿está bien escrito el canal?";
}

std::string canal_suspendido(std::string_view canal) {
    return "Twitch dice que el canal #" + std::string(canal) + " está suspendido: su chat no se puede leer";
}

std::array<std::string, 3> lineas_entrada(std::string_view canal, std::uint32_t numero) {
    return {"CAP REQ :twitch.tv/tags twitch.tv/commands", "NICK justinfan" + std::to_string(numero),
            "JOIN #" + std::string(canal)};
}

std::uint32_t numero_anonimo(std::int64_t ns) {
    if (ns < 0) return 12345;
    return 10000 + static_cast<std::uint32_t>((ns % 1'000'000'000) % 90000);
}

namespace {

QCoro::Task<void> leer(Lector& l) {
    std::size_t perdidas = 0;
    for (;;) {
        if (l.cerrada()) co_return;
        auto motivo = co_await sesion(l);
        if (!motivo) co_return;
        // A connection that held for a good while was no part of a run of
        // losses: this one waits as the first did.
        if (l.unido_desde && l.ahora() - *l.unido_desde >= l.aj.racha_sana) perdidas = 0;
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
    Lector l{std::move(canal), &emisor, nullptr, ajustes, {}, std::nullopt};
    co_await leer(l);
}

QCoro::Task<void> leer_chat_autoclip(std::string canal, EmisorChat chat, AjustesLector ajustes) {
    Lector l{std::move(canal), nullptr, &chat, ajustes, {}, std::nullopt};
    co_await leer(l);
}

}  // namespace chat_twitch
