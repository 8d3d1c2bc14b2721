#include "twitch_cuenta/seguidores.hpp"

#include <coroutine>
#include <deque>
#include <unordered_set>

#include "lib/ws.hpp"
#include "twitch_cuenta/cliente.hpp"
#include "twitch_cuenta/dispositivo.hpp"
#include "twitch_cuenta/eventsub.hpp"
#include "twitch_cuenta/vigente.hpp"

namespace twitch_cuenta {

namespace {

using namespace std::chrono_literals;
using Instante = std::chrono::steady_clock::time_point;

constexpr const char* kNoContestoEventsub = "EventSub no contestó";
constexpr const char* kNoConecta = "no se pudo conectar a EventSub: ";
constexpr const char* kDejoDeResponder = "EventSub dejó de responder";
constexpr const char* kCerro = "Twitch cerró EventSub";
constexpr const char* kRoto = "EventSub roto: ";
// Helix's words for a subscription to a session it already closed.
constexpr const char* kSesionPerdida = "session does not exist or has already disconnected";

// Twitch delivers at least once: a notification sent again keeps its id.
class Vistos {
public:
    bool repetido(const std::string& id) {
        if (id.empty()) return false;
        if (!conjunto_.insert(id).second) return true;
        orden_.push_back(id);
        if (orden_.size() > kTope) {
            conjunto_.erase(orden_.front());
            orden_.pop_front();
        }
        return false;
    }

private:
    static constexpr std::size_t kTope = 1024;
    std::deque<std::string> orden_;
    std::unordered_set<std::string> conjunto_;
};

// Sleeps on the listener's clock; true when a stop cut it short.
class Dormir {
public:
    Dormir(plataforma::Reloj& reloj, const obs::Escucha& parada, std::chrono::milliseconds t)
        : reloj_(reloj), parada_(parada), t_(t) {}
    bool await_ready() const { return parada_.pedida(); }
    void await_suspend(std::coroutine_handle<> h) {
        auto e = estado_;
        e->h = h;
        auto despertar = [e] {
            if (e->hecho) return;
            e->hecho = true;
            e->h.resume();
        };
        alarma_ = reloj_.alarma(reloj_.monotono() + t_, despertar);
        aviso_ = parada_.al_parar(despertar);
    }
    bool await_resume() {
        alarma_.reset();
        aviso_.reset();
        return parada_.pedida();
    }

private:
    struct Estado {
        std::coroutine_handle<> h;
        bool hecho = false;
    };
    plataforma::Reloj& reloj_;
    const obs::Escucha& parada_;
    std::chrono::milliseconds t_;
    std::shared_ptr<Estado> estado_ = std::make_shared<Estado>();
    std::unique_ptr<plataforma::Alarma> alarma_;
    std::shared_ptr<void> aviso_;
};

struct Escuchador {
    explicit Escuchador(obs::Escucha p) : parada(std::move(p)) {}
    SalidaSeguidores salida;
    BasesTwitch bases;
    SesionTwitch sesion;
    obs::Escucha parada;
    std::shared_ptr<plataforma::Reloj> reloj;
    std::uint64_t generacion_inicial = 0;
    std::uint64_t fallos = 0;
    std::optional<std::string> suscrita;  // the session whose subscription Twitch took
    Vistos vistos;
    Instante proxima_validacion{};
    // Since when the present attempt has held a subscription.
    std::optional<Instante> sano_desde;
    // The last attempt was followed at once, without a wait: the next
    // failure of the same kind waits (no tight loop against Twitch).
    bool sin_espera_usada = false;
    // The last warning the hourly check gave (said once, not every hour).
    std::string ultimo_aviso;
    // The open connection, and the one a reconnect request is moving to.
    std::optional<lib::ws::ConexionWs> actual;
    std::optional<lib::ws::ConexionWs> nueva;

    bool debe_terminar() const { return parada.pedida() || (salida.cerrada && salida.cerrada()); }
    void caido(const std::string& texto) {
        if (salida.caido) salida.caido(kPrefijoCaido + texto);
    }
    void cerrar_todo() {
        if (actual) actual->cerrar(1000);
        if (nueva) nueva->cerrar(1000);
    }
};

// How an attempt ended: stopped (quietly), or failed with a text and what to
// do next.
struct FinIntento {
    bool terminar = false;
    std::string fallo;
    eventsub::TrasCierre tras = eventsub::TrasCierre::Reintentar;
};

FinIntento parar_con(std::string texto) { return FinIntento{false, std::move(texto), eventsub::TrasCierre::Parar}; }

std::string texto_de_apertura(const lib::ws::ErrorWs& e) {
    if (e.tipo == lib::ws::FalloWs::Tiempo) return kNoContestoEventsub;
    return std::string(kNoConecta) + "no hay conexión con Twitch";
}

// How a connection's end ends the attempt: Twitch's own close codes each
// with their own words and next step; nothing when we closed it (a stop).
std::optional<FinIntento> fin_de_lectura(const lib::ws::ErrorWs& e) {
    switch (e.tipo) {
        case lib::ws::FalloWs::Silencio:
            return FinIntento{false, kDejoDeResponder};
        case lib::ws::FalloWs::Cerrada:
            if (e.codigo) {
                if (const auto* c = eventsub::cierre(*e.codigo)) return FinIntento{false, std::string(c->texto), c->tras};
            }
            return FinIntento{false, kCerro};
        case lib::ws::FalloWs::Propia:
            return std::nullopt;  // we closed it: a stop
        default:
            return FinIntento{false, std::string(kRoto) + "la conexión falló"};
    }
}

// Built outside the coroutine: GCC 12 cannot put a braced list of pairs made
// from string literals into a coroutine frame.
lib::http::Peticion peticion_suscripcion(const Escuchador& e, const std::string& sesion) {
    lib::http::Peticion p;
    p.metodo = "POST";
    p.url = e.bases.api + "/helix/eventsub/subscriptions";
    p.cabeceras = {{"Authorization", "Bearer " + e.sesion.tokens.access_token}, {"Client-Id", e.sesion.client_id}};
    p.cuerpo = eventsub::cuerpo_suscripcion(e.sesion.cuenta.userId, sesion);
    p.tipo = "application/json";
    return p;
}

// The subscription request, once more with a renewed token when Helix says
// the token is no longer good. A 409 means this session already has it (a
// subscription moves with a reconnect): that is success. A failure comes as
// the attempt's end: a renewal Twitch refused for good stops; a session
// Twitch already closed (the request came too late) starts a new one at once.
QCoro::Task<lib::Resultado<void, FinIntento>> suscribir(Escuchador* e, std::string sesion) {
    for (int vuelta = 0;; ++vuelta) {
        auto r = co_await pedir(peticion_suscripcion(*e, sesion), solo(e->sesion.tokens.access_token),
                                eventsub::kLimiteSuscripcion);
        if (!r.ok()) co_return lib::falla(FinIntento{false, r.error()});
        if (es_exito(r->estado) || r->estado == 409) co_return lib::Nada{};
        if (r->estado == 401 && vuelta == 0) {
            auto renovada = co_await renovar_tokens(e->bases, e->sesion);
            if (!renovada.ok()) {
                if (renovada.error().definitivo) co_return lib::falla(parar_con(renovada.error().texto));
                co_return lib::falla(FinIntento{false, renovada.error().texto});
            }
            e->sesion = std::move(renovada).valor();
            continue;
        }
        if (r->estado == 400 && r->cuerpo.find(kSesionPerdida) != std::string::npos)
            co_return lib::falla(FinIntento{false, std::string(eventsub::cierre(4003)->texto), eventsub::TrasCierre::YaMismo});
        co_return lib::falla(FinIntento{false, "Twitch no dejó escuchar seguidores (" + estado_con_frase(r->estado) + ")"});
    }
}

// The token checked (and renewed when refused). Twitch being unreachable, or
// refusing the renewal, is said once; the socket and its subscription go on
// meanwhile (they do not need the token). A pair held in memory is written
// again on the way.
QCoro::Task<void> validar(Escuchador* e) {
    {
        auto guardia = co_await cerrojo_sesion().tomar();
        (void)sesion_en_uso();
    }
    auto v = co_await validar_token(e->bases, e->sesion.tokens.access_token);
    if (!v.ok() || *v) co_return;
    auto renovada = co_await renovar_tokens(e->bases, e->sesion);
    if (!renovada.ok()) {
        if (renovada.error().texto != e->ultimo_aviso) e->caido(renovada.error().texto);
        e->ultimo_aviso = renovada.error().texto;
        co_return;
    }
    e->ultimo_aviso.clear();
    e->sesion = std::move(renovada).valor();
}

void notificar(Escuchador* e, const eventsub::Mensaje& m) {
    if (m.tipo != eventsub::Tipo::Notificacion || !m.seguidor) return;
    if (e->salida.seguidor) (void)e->salida.seguidor(*m.seguidor);
}

// The new connection's welcome: it takes over, and the old one is read to
// its end of what it already holds before it goes. The subscription moved
// with the session: no new request.
QCoro::Task<void> mudarse(Escuchador* e, eventsub::Mensaje bienvenida, std::string* sesion_actual) {
    for (;;) {
        auto leyendo = e->actual->recibir(std::chrono::milliseconds(0));
        auto viejo = co_await std::move(leyendo);
        if (!viejo.ok()) break;
        auto v = eventsub::leer(*viejo);
        if (v && !e->vistos.repetido(v->id)) notificar(e, *v);
    }
    e->actual->cerrar(1000);
    e->actual = std::move(e->nueva);
    e->nueva.reset();
    e->actual->fijar_silencio(eventsub::silencio_tras_bienvenida(bienvenida.keepalive));
    *sesion_actual = bienvenida.sesion;
    e->suscrita = bienvenida.sesion;
}

QCoro::Task<FinIntento> intento(Escuchador* e) {
    using lib::ws::FalloWs;
    lib::ws::OpcionesWs opciones{.limite_conexion = eventsub::kLimiteConexion, .silencio = eventsub::kSilencioInicial};
    {
        auto c = co_await lib::ws::conectar(e->bases.eventsub, opciones, e->reloj);
        if (!c.ok()) co_return FinIntento{false, texto_de_apertura(c.error())};
        e->actual.emplace(std::move(c).valor());
    }
    std::string sesion_actual;
    // While a reconnect request is followed: by when the new connection must
    // have sent its welcome (Twitch closes the old one 30 s after its request).
    Instante nueva_hasta{};
    for (;;) {
        if (e->debe_terminar()) {
            e->cerrar_todo();
            co_return FinIntento{true, {}};
        }
        if (generacion() != e->generacion_inicial) {
            // The streamer signed out: the tokens are gone, and so is the listener.
            e->caido(kCuentaDesconectada);
            e->cerrar_todo();
            co_return FinIntento{true, {}};
        }
        const Instante ahora = e->reloj->monotono();
        if (e->nueva && ahora >= nueva_hasta) {
            // No welcome in time: the old connection stays until Twitch closes it.
            e->nueva->cerrar(1000);
            e->nueva.reset();
        }
        if (ahora >= e->proxima_validacion) {
            e->proxima_validacion = ahora + eventsub::kCadaValidacion;
            co_await validar(e);
            continue;
        }
        Instante hasta = e->proxima_validacion;
        if (e->nueva) hasta = std::min(hasta, nueva_hasta);
        const auto limite = std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora);
        bool de_nueva = false;
        std::optional<lib::ws::ResultadoWs<std::string>> m;
        if (e->nueva) {
            auto leyendo = e->actual->recibir_con(*e->nueva, limite);
            auto d = co_await std::move(leyendo);
            de_nueva = d.de_otra;
            m.emplace(std::move(d.r));
        } else {
            auto leyendo = e->actual->recibir(limite);
            auto leido = co_await std::move(leyendo);
            m.emplace(std::move(leido));
        }
        if (!m->ok()) {
            const auto& error = m->error();
            if (error.tipo == FalloWs::Tiempo) continue;
            if (de_nueva) {
                // The new connection failed; one Twitch refused outright stops.
                auto fin = fin_de_lectura(error);
                e->nueva.reset();
                if (fin && fin->tras == eventsub::TrasCierre::Parar) co_return *fin;
                continue;
            }
            auto fin = fin_de_lectura(error);
            if (!fin) co_return FinIntento{true, {}};
            if (e->nueva) {
                // The old connection ended before the new one's welcome: go on
                // with the new one.
                e->actual = std::move(e->nueva);
                e->nueva.reset();
                continue;
            }
            co_return *fin;
        }
        auto msg = eventsub::leer(**m);
        if (!msg || e->vistos.repetido(msg->id)) continue;
        if (de_nueva) {
            if (msg->tipo != eventsub::Tipo::Bienvenida) continue;
            co_await mudarse(e, *msg, &sesion_actual);
            e->fallos = 0;
            continue;
        }
        switch (msg->tipo) {
            case eventsub::Tipo::Bienvenida: {
                e->actual->fijar_silencio(eventsub::silencio_tras_bienvenida(msg->keepalive));
                sesion_actual = msg->sesion;
                if (e->suscrita && *e->suscrita == msg->sesion) break;
                auto r = co_await suscribir(e, sesion_actual);
                if (!r.ok()) {
                    // Twitch closed the session while the request was under
                    // way: its close code, when it came first, says why.
                    if (auto t = e->actual->terminada(); t && t->codigo) {
                        if (auto fin = fin_de_lectura(*t); fin && fin->tras != eventsub::TrasCierre::Reintentar)
                            co_return *fin;
                    }
                    co_return r.error();
                }
                e->suscrita = sesion_actual;
                e->sano_desde = e->reloj->monotono();
                e->sin_espera_usada = false;
                break;
            }
            case eventsub::Tipo::Reconexion: {
                // Only to Twitch's own EventSub host; anything else is ignored.
                if (e->nueva || !msg->reconexion || !es_direccion_eventsub(*msg->reconexion, e->bases)) break;
                // The old socket stays open, and is read, until the new one's
                // welcome, its opening included: closing it first loses
                // events (and Twitch refuses the move).
                e->nueva.emplace(lib::ws::abrir(*msg->reconexion, opciones, e->reloj));
                nueva_hasta = e->reloj->monotono() + eventsub::kPlazoReconexion;
                break;
            }
            case eventsub::Tipo::Revocacion:
                // Twitch keeps the socket open, but asking again would be
                // refused the same way: the streamer has to act.
                co_return parar_con(std::string(eventsub::texto_revocacion(msg->estado)));
            case eventsub::Tipo::Notificacion:
                notificar(e, *msg);
                break;
            default:
                break;
        }
    }
}

}  // namespace

QCoro::Task<void> escuchar_seguidores(SalidaSeguidores salida, BasesTwitch bases, SesionTwitch sesion,
                                      obs::Escucha parada) {
    co_await escuchar_seguidores_con(std::move(salida), std::move(bases), std::move(sesion), std::move(parada),
                                     plataforma::reloj_sistema());
}

QCoro::Task<void> escuchar_seguidores_con(SalidaSeguidores salida, BasesTwitch bases, SesionTwitch sesion,
                                          obs::Escucha parada, std::shared_ptr<plataforma::Reloj> reloj) {
    auto e = std::make_unique<Escuchador>(std::move(parada));
    e->salida = std::move(salida);
    e->bases = std::move(bases);
    e->sesion = std::move(sesion);
    e->reloj = std::move(reloj);
    e->generacion_inicial = generacion();
    e->proxima_validacion = e->reloj->monotono() + eventsub::kCadaValidacion;
    Escuchador* p = e.get();
    auto aviso = e->parada.al_parar([p] { p->cerrar_todo(); });
    for (;;) {
        if (e->debe_terminar()) co_return;
        if (generacion() != e->generacion_inicial) {
            e->caido(kCuentaDesconectada);
            co_return;
        }
        FinIntento fin = co_await intento(p);
        e->nueva.reset();
        e->actual.reset();  // dropped without a close frame
        if (fin.terminar) co_return;
        if (e->debe_terminar()) co_return;
        e->caido(fin.fallo);
        if (fin.tras == eventsub::TrasCierre::Parar) co_return;
        e->suscrita.reset();
        // A session that held a good while was no part of a run of failures.
        if (e->sano_desde && e->reloj->monotono() - *e->sano_desde >= eventsub::kRachaSana) e->fallos = 0;
        e->sano_desde.reset();
        if (fin.tras == eventsub::TrasCierre::YaMismo && !e->sin_espera_usada) {
            // A new session at once; the token is checked first, so that the
            // subscription goes out the moment the welcome comes.
            e->sin_espera_usada = true;
            co_await validar(p);
            continue;
        }
        e->sin_espera_usada = false;
        const auto espera = eventsub::espera_tras_fallo(e->fallos);
        const bool parada_pedida = co_await Dormir(*e->reloj, e->parada, espera);
        ++e->fallos;
        if (parada_pedida) co_return;
    }
}

}  // namespace twitch_cuenta
