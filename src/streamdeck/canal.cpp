#include "streamdeck/canal.hpp"

#include <QCoroSignal>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <list>
#include <map>
#include <optional>
#include <vector>
#include <variant>

#include "lib/panico.hpp"
#include "plataforma/servidor_tuberia.hpp"
#include "streamdeck/presencia.hpp"

namespace streamdeck {

namespace {

// Wakes a waiting handler when bytes arrive or leave, the pipe closes or
// fails, or its own timer runs out; the handler then looks at what happened.
// It wakes once per wait.
class Despertador : public QObject {
    Q_OBJECT
public:
    explicit Despertador(QLocalSocket* s) {
        QObject::connect(s, &QLocalSocket::readyRead, this, &Despertador::tocar);
        QObject::connect(s, &QLocalSocket::bytesWritten, this, &Despertador::tocar);
        QObject::connect(s, &QLocalSocket::disconnected, this, &Despertador::tocar);
        QObject::connect(s, &QLocalSocket::errorOccurred, this, &Despertador::tocar);
        QObject::connect(s, &QObject::destroyed, this, &Despertador::tocar);
        QObject::connect(&temporizador_, &QTimer::timeout, this, &Despertador::tocar);
        temporizador_.setSingleShot(true);
    }
    void armar() { armado_ = true; }
    void armar_hasta(std::chrono::milliseconds plazo) {
        armado_ = true;
        temporizador_.start(plazo);
    }
    void tocar() {
        if (!armado_) return;
        armado_ = false;
        temporizador_.stop();
        Q_EMIT despierta();
    }
Q_SIGNALS:
    void despierta();

private:
    QTimer temporizador_;
    bool armado_ = false;
};

nlohmann::ordered_json estado_saludo(std::string prueba) {
    nlohmann::ordered_json j;
    j["prueba"] = std::move(prueba);
    return j;
}

bool cerrada(const QLocalSocket& s) { return s.state() != QLocalSocket::ConnectedState; }

// The key actions of one connection. At most ACCIONES_EN_CURSO run at once;
// the presses past them wait their turn in the order they came (at most
// ACCIONES_EN_ESPERA of them), each started as soon as a running one ends, so
// a burst of presses is neither lost nor reordered on its way to OBS. Shared
// with the actions still running when the handler ends.
struct Turnos {
    std::shared_ptr<QLocalSocket> socket;
    EjecutorDeck ejecutor;
    std::chrono::milliseconds plazo;
    std::size_t en_curso = 0;
    std::deque<std::pair<AccionDeck, std::uint64_t>> esperando;
};

void empezar(const std::shared_ptr<Turnos>& t, AccionDeck accion, std::uint64_t id);

// The first press waiting starts, unless the connection is gone: a press
// nobody waits for any more is not run.
void siguiente(const std::shared_ptr<Turnos>& t) {
    if (cerrada(*t->socket)) t->esperando.clear();
    if (t->esperando.empty() || t->en_curso >= ACCIONES_EN_CURSO) return;
    auto [accion, id] = std::move(t->esperando.front());
    t->esperando.pop_front();
    empezar(t, std::move(accion), id);
}

// One key's action run while its connection goes on reading, its reply
// written when it ends: a scene key pressed during a clip is answered as soon
// as the scene is on air, not after the clip. A reply that cannot be written
// closes the connection, as it does for the lines answered at once. A free
// coroutine: it may outlive the handler that started it.
QCoro::Task<void> ejecutar_y_responder(std::shared_ptr<Turnos> t, AccionDeck accion, std::uint64_t id) {
    ResultadoTecla hecho = co_await t->ejecutor(std::move(accion));
    --t->en_curso;
    RespuestaDeck r{id, hecho.ok, std::move(hecho.mensaje), std::nullopt};
    if (hecho.ok) r.estado = std::move(hecho.estado);
    // The line is in the pipe before the next press starts (the task runs
    // at once up to its first wait), so a next one that ends at once is not
    // answered before this one.
    QCoro::Task<bool> escrita = responder(*t->socket, std::move(r), t->plazo);
    siguiente(t);
    if (!co_await std::move(escrita)) t->socket->abort();
}

void empezar(const std::shared_ptr<Turnos>& t, AccionDeck accion, std::uint64_t id) {
    ++t->en_curso;
    lib::lanzar(ejecutar_y_responder(t, std::move(accion), id));
}

// The press runs now or waits its turn; false when too many wait already.
bool turno(const std::shared_ptr<Turnos>& t, AccionDeck accion, std::uint64_t id) {
    if (t->en_curso < ACCIONES_EN_CURSO && t->esperando.empty()) {
        empezar(t, std::move(accion), id);
        return true;
    }
    if (t->esperando.size() >= ACCIONES_EN_ESPERA) return false;
    t->esperando.emplace_back(std::move(accion), id);
    return true;
}

}  // namespace

class Conexiones {
public:
    explicit Conexiones(std::size_t maximo) : maximo_(maximo) {}

    // Takes `s`, opened by the process `par`, in. A process that opens
    // connections faster than the plugin ever does is slowed: past its
    // allowance (FrenoAperturas) its new ones are closed at once. When the
    // channel is full, the oldest connection that has not shown the token is
    // dropped, taken from the process that holds most of those, so a flood
    // makes room out of its own connections and never out of the plugin's
    // one that is still greeting. False when the run is cut, the process is
    // slowed, or every open connection has shown the token.
    bool admitir(QLocalSocket* s, std::uint64_t par, std::chrono::steady_clock::time_point ahora) {
        if (cortadas_) return false;
        if (!aperturas_de(par, ahora).admitir(ahora)) return false;
        if (vivas_.size() >= maximo_) {
            auto fuera_it = sin_probar_a_dejar();
            if (fuera_it == vivas_.end()) return false;
            QLocalSocket* fuera = fuera_it->s;
            vivas_.erase(fuera_it);
            // Queued: its handler must not wake up inside this call.
            QMetaObject::invokeMethod(fuera, &QLocalSocket::abort, Qt::QueuedConnection);
        }
        vivas_.push_back({s, par, false});
        return true;
    }
    void quitar(QLocalSocket* s) {
        vivas_.remove_if([s](const Viva& v) {
            if (v.s != s) return false;
            if (v.probada) plugin_se_va();
            return true;
        });
    }
    // `s` showed the right token: from now on it counts as the plugin.
    void probada(QLocalSocket* s) {
        for (Viva& v : vivas_)
            if (v.s == s && !v.probada) {
                v.probada = true;
                plugin_llega();
            }
    }
    bool cortadas() const { return cortadas_; }
    // Aborts every open connection; the handlers see their pipe closed.
    void cortar_todas() {
        cortadas_ = true;
        std::vector<QLocalSocket*> copia;
        for (const Viva& v : vivas_) copia.push_back(v.s);
        for (QLocalSocket* s : copia) s->abort();
    }

private:
    struct Viva {
        QLocalSocket* s;
        std::uint64_t par;
        bool probada;
    };

    // The oldest connection without the token of the process that holds
    // most of them (the oldest such process on a tie), or end().
    std::list<Viva>::iterator sin_probar_a_dejar() {
        std::map<std::uint64_t, std::size_t> por_par;
        for (const Viva& v : vivas_)
            if (!v.probada) ++por_par[v.par];
        auto elegida = vivas_.end();
        std::size_t mas = 0;
        for (auto it = vivas_.begin(); it != vivas_.end(); ++it) {
            if (it->probada) continue;
            const std::size_t n = por_par[it->par];
            if (n > mas) {
                mas = n;
                elegida = it;
            }
        }
        return elegida;
    }

    FrenoAperturas& aperturas_de(std::uint64_t par, std::chrono::steady_clock::time_point ahora) {
        // Processes whose allowance is whole again are forgotten, so that the
        // table stays as small as the processes that opened lately.
        if (aperturas_.size() >= 64)
            std::erase_if(aperturas_, [ahora](const auto& e) { return e.second.entera(ahora); });
        return aperturas_[par];
    }

    std::size_t maximo_;
    std::list<Viva> vivas_;  // oldest first
    std::map<std::uint64_t, FrenoAperturas> aperturas_;
    bool cortadas_ = false;
};

bool FrenoAperturas::admitir(std::chrono::steady_clock::time_point ahora) {
    rellenar(ahora);
    if (disponibles_ == 0) return false;
    --disponibles_;
    return true;
}

bool FrenoAperturas::entera(std::chrono::steady_clock::time_point ahora) const {
    if (disponibles_ == APERTURAS_SEGUIDAS) return true;
    if (!desde_ || ahora <= *desde_) return false;
    return disponibles_ + static_cast<std::size_t>((ahora - *desde_) / APERTURA_CADA) >= APERTURAS_SEGUIDAS;
}

void FrenoAperturas::rellenar(std::chrono::steady_clock::time_point ahora) {
    if (!desde_) {
        desde_ = ahora;
        return;
    }
    // A clock read earlier than the last one gives nothing back.
    if (ahora <= *desde_) return;
    const auto pasados = static_cast<std::size_t>((ahora - *desde_) / APERTURA_CADA);
    if (pasados == 0) return;
    if (disponibles_ + pasados >= APERTURAS_SEGUIDAS) {
        disponibles_ = APERTURAS_SEGUIDAS;
        desde_ = ahora;
    } else {
        disponibles_ += pasados;
        *desde_ += static_cast<std::int64_t>(pasados) * APERTURA_CADA;
    }
}

void FrenoTokens::fallo(std::chrono::steady_clock::time_point ahora) {
    ++fallos_;
    const std::uint32_t exponente = std::min<std::uint32_t>(fallos_ - 1, 6);
    const auto espera = std::min(std::chrono::seconds(std::int64_t{1} << exponente), std::chrono::seconds(60));
    hasta_ = ahora + espera;
}

QCoro::Task<bool> responder(QLocalSocket& socket, RespuestaDeck respuesta, std::chrono::milliseconds plazo) {
    if (cerrada(socket)) co_return false;
    const std::string linea = linea_respuesta(respuesta);
    if (socket.write(linea.data(), static_cast<qint64>(linea.size())) != static_cast<qint64>(linea.size()))
        co_return false;
    // Flushed before the wake-up is armed: a flush that writes at once
    // signals right away, and a signal with nobody armed is dropped.
    socket.flush();
    Despertador despertador(&socket);
    const auto limite = std::chrono::steady_clock::now() + plazo;
    while (socket.bytesToWrite() > 0) {
        if (cerrada(socket)) co_return false;
        const auto ahora = std::chrono::steady_clock::now();
        if (ahora >= limite) co_return false;
        despertador.armar_hasta(std::chrono::duration_cast<std::chrono::milliseconds>(limite - ahora) +
                                std::chrono::milliseconds(1));
        co_await qCoro(&despertador, &Despertador::despierta);
    }
    co_return true;
}

QCoro::Task<void> atender(std::unique_ptr<QLocalSocket> propio, std::shared_ptr<const std::string> token,
                          EjecutorDeck ejecutor, std::shared_ptr<Conexiones> conexiones, OpcionesCanal opciones) {
    // Shared with the actions still running when the handler ends; deleted
    // from the event loop, never inside one of its own signals.
    std::shared_ptr<QLocalSocket> socket(propio.release(), [](QLocalSocket* x) { x->deleteLater(); });
    QLocalSocket& s = *socket;
    if (!conexiones->admitir(&s, plataforma::proceso_del_cliente(s), opciones.reloj())) {
        s.abort();
        co_return;
    }
    auto turnos = std::make_shared<Turnos>(Turnos{socket, ejecutor, opciones.plazo_escritura, 0, {}});
    // The connection ends with its handler, whatever is still running on it;
    // the presses still waiting their turn are not run.
    struct Baja {
        Conexiones* c;
        QLocalSocket* s;
        Turnos* t;
        ~Baja() {
            c->quitar(s);
            s->abort();
            t->esperando.clear();
        }
    } baja{conexiones.get(), &s, turnos.get()};
    Despertador despertador(&s);
    std::string buffer;
    FrenoTokens freno;
    bool probada = false;  // this connection has shown the right token
    bool del_usuario = false;  // its client's user was checked
    VentanaRitmo ritmo;
    const auto escribir = [&](RespuestaDeck r) { return responder(s, std::move(r), opciones.plazo_escritura); };

    for (;;) {
        // One line, read at most 8 KiB at a time. It must come within the
        // line's time while the token is not shown yet, and end within it
        // once begun.
        using Monotono = std::chrono::steady_clock;
        std::optional<Monotono::time_point> limite;
        if (!probada || !buffer.empty()) limite = Monotono::now() + opciones.plazo_linea;
        CorteLinea corte;
        bool fin = false;
        bool tarde = false;
        for (;;) {
            corte = cortar_linea(buffer);
            if (corte.tipo != CorteLinea::Tipo::Falta) break;
            if (s.bytesAvailable() > 0) {
                // The client's user is told once its first bytes are in
                // (Windows tells a pipe client's identity only then), and
                // before anything it sent is read or answered.
                if (!del_usuario) {
                    if (!plataforma::cliente_tuberia_es_del_usuario(s)) {
                        s.abort();
                        co_return;
                    }
                    del_usuario = true;
                }
                const QByteArray llegado = s.read(8192);
                buffer.append(llegado.constData(), static_cast<std::size_t>(llegado.size()));
                if (!limite) limite = Monotono::now() + opciones.plazo_linea;
                continue;
            }
            if (cerrada(s)) {
                fin = true;
                break;
            }
            if (limite) {
                const auto ahora = Monotono::now();
                if (ahora >= *limite) {
                    tarde = true;
                    break;
                }
                despertador.armar_hasta(std::chrono::ceil<std::chrono::milliseconds>(*limite - ahora));
            } else {
                despertador.armar();
            }
            co_await qCoro(&despertador, &Despertador::despierta);
        }
        if (fin) co_return;
        if (tarde) {
            s.abort();
            co_return;
        }
        if (corte.tipo == CorteLinea::Tipo::Demasiado) {
            {
                RespuestaDeck respuesta{0, false, std::string(textos::DEMASIADO_LARGO), std::nullopt};
                (void)co_await escribir(std::move(respuesta));
            }
            s.abort();
            co_return;
        }

        auto pedido = leer_pedido(corte.linea);
        if (!pedido) {
            {
                RespuestaDeck respuesta{0, false, std::string(textos::NO_ES_PEDIDO), std::nullopt};
                if (!co_await escribir(std::move(respuesta))) co_return;
            }
            continue;
        }
        const std::uint64_t id = pedido->id;

        // The greeting: the server proves that it holds the token before the
        // client sends it. It carries no token and changes nothing.
        if (pedido->accion == "saludo") {
            RespuestaDeck r{id, false, {}, std::nullopt};
            if (!ritmo.aceptar(opciones.reloj())) {
                r.mensaje = textos::DEMASIADO_RAPIDO;
            } else if (!pedido->reto || !reto_valido(*pedido->reto)) {
                r.mensaje = textos::RETO_MALO;
            } else {
                r.ok = true;
                r.mensaje = "ok";
                r.estado = estado_saludo(prueba_servidor(*token, *pedido->reto));
            }
            if (!co_await escribir(std::move(r))) co_return;
            continue;
        }

        const auto ahora = opciones.reloj();
        if (freno.frenado(ahora)) {
            {
                RespuestaDeck respuesta{id, false, std::string(textos::FRENO), std::nullopt};
                if (!co_await escribir(std::move(respuesta))) co_return;
            }
            continue;
        }
        if (!token_igual(pedido->token, *token)) {
            freno.fallo(ahora);
            RespuestaDeck respuesta{id, false, std::string(textos::TOKEN_MALO), std::nullopt};
            const bool ok = co_await escribir(std::move(respuesta));
            if (!ok) co_return;
            if (freno.fallos() >= TOKENS_MALOS_POR_CONEXION) {
                s.abort();
                co_return;
            }
            continue;
        }
        if (!probada) {
            probada = true;
            conexiones->probada(&s);
        }

        if (!ritmo.aceptar(opciones.reloj())) {
            {
                RespuestaDeck respuesta{id, false, std::string(textos::DEMASIADO_RAPIDO), std::nullopt};
                if (!co_await escribir(std::move(respuesta))) co_return;
            }
            continue;
        }

        auto accion = decodificar_accion(*pedido);
        if (auto* rechazo = std::get_if<std::string>(&accion)) {
            {
                RespuestaDeck respuesta{id, false, std::move(*rechazo), std::nullopt};
                if (!co_await escribir(std::move(respuesta))) co_return;
            }
            continue;
        }
        // Each action runs on its own and answers when it ends (the plugin
        // matches replies by id), within a bound of actions at a time.
        if (!turno(turnos, std::get<AccionDeck>(std::move(accion)), id)) {
            RespuestaDeck respuesta{id, false, std::string(textos::DEMASIADO_RAPIDO), std::nullopt};
            if (!co_await escribir(std::move(respuesta))) co_return;
        }
    }
}

QCoro::Task<void> servidor(std::shared_ptr<const std::string> token, EjecutorDeck ejecutor, SenalParada parada,
                           OpcionesCanal opciones) {
    auto abierto = plataforma::abrir_servidor_tuberia(opciones.nombre);
    if (opciones.al_abrir) opciones.al_abrir(abierto.ok());
    if (!abierto) co_return;
    std::unique_ptr<plataforma::ServidorTuberia> tuberia = std::move(abierto).valor();
    auto conexiones = std::make_shared<Conexiones>(opciones.maximo_conexiones);
    QTimer fin;
    fin.setSingleShot(true);
    auto cancelar = parada.al_parar([&fin] { fin.start(0); });
    tuberia->escuchar(
        [token, ejecutor, conexiones, opciones](std::unique_ptr<QLocalSocket> cliente) {
            lib::lanzar(atender(std::move(cliente), token, ejecutor, conexiones, opciones));
        },
        [&fin] { fin.start(0); });
    if (!parada.pedida()) co_await qCoro(&fin, &QTimer::timeout);
    cancelar.reset();
    tuberia->cerrar();
    conexiones->cortar_todas();
}

}  // namespace streamdeck

#include "canal.moc"
