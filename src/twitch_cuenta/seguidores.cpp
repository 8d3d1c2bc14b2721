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

// How an attempt ended: stopped (quietly), or failed with a text.
struct FinIntento {
    bool terminar = false;
    std::string fallo;
};

std::string texto_de_apertura(const lib::ws::ErrorWs& e) {
    if (e.tipo == lib::ws::FalloWs::Tiempo) return kNoContestoEventsub;
    return std::string(kNoConecta) + "no hay conexión con Twitch";
}

std::optional<std::string> texto_de_lectura(const lib::ws::ErrorWs& e) {
    switch (e.tipo) {
        case lib::ws::FalloWs::Silencio:
            return std::string(kDejoDeResponder);
        case lib::ws::FalloWs::Cerrada:
            return std::string(kCerro);
        case lib::ws::FalloWs::Propia:
            return std::nullopt;  // we closed it: a stop
        default:
            return std::string(kRoto) + "la conexión falló";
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
// subscription moves with a reconnect): that is success.
QCoro::Task<lib::Resultado<void>> suscribir(Escuchador* e, std::string sesion) {
    for (int vuelta = 0;; ++vuelta) {
        auto r = co_await pedir(peticion_suscripcion(*e, sesion), solo(e->sesion.tokens.access_token),
                                eventsub::kLimiteSuscripcion);
        if (!r.ok()) co_return lib::falla(r.error());
        if (es_exito(r->estado) || r->estado == 409) co_return lib::Nada{};
        if (r->estado == 401 && vuelta == 0) {
            auto renovada = co_await renovar_tokens(e->bases, e->sesion);
            if (!renovada.ok()) co_return lib::falla(renovada.error());
            e->sesion = std::move(renovada).valor();
            continue;
        }
        co_return lib::falla("Twitch no dejó escuchar seguidores (" + estado_con_frase(r->estado) + ")");
    }
}

// The hourly check of the token; a refused one is renewed. Twitch being
// unreachable waits for the next hour.
QCoro::Task<void> validar(Escuchador* e) {
    auto v = co_await validar_token(e->bases, e->sesion.tokens.access_token);
    if (!v.ok() || *v) co_return;
    auto renovada = co_await renovar_tokens(e->bases, e->sesion);
    if (!renovada.ok()) {
        e->caido(renovada.error());
        co_return;
    }
    e->sesion = std::move(renovada).valor();
}

void notificar(Escuchador* e, const eventsub::Mensaje& m) {
    if (m.tipo != eventsub::Tipo::Notificacion || !m.seguidor) return;
    if (e->salida.seguidor) (void)e->salida.seguidor(*m.seguidor);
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
    std::optional<Instante> proxima_suscripcion;
    for (;;) {
        if (e->debe_terminar()) {
            e->actual->cerrar(1000);
            co_return FinIntento{true, {}};
        }
        if (generacion() != e->generacion_inicial) {
            // The streamer signed out: the tokens are gone, and so is the listener.
            e->caido(kCuentaDesconectada);
            e->actual->cerrar(1000);
            co_return FinIntento{true, {}};
        }
        const Instante ahora = e->reloj->monotono();
        if (proxima_suscripcion && ahora >= *proxima_suscripcion) {
            proxima_suscripcion.reset();
            auto r = co_await suscribir(e, sesion_actual);
            if (!r.ok()) co_return FinIntento{false, r.error()};
            e->suscrita = sesion_actual;
            continue;
        }
        if (ahora >= e->proxima_validacion) {
            e->proxima_validacion = ahora + eventsub::kCadaValidacion;
            co_await validar(e);
            continue;
        }
        Instante hasta = e->proxima_validacion;
        if (proxima_suscripcion) hasta = std::min(hasta, *proxima_suscripcion);
        auto m = co_await e->actual->recibir(std::chrono::ceil<std::chrono::milliseconds>(hasta - ahora));
        if (!m.ok()) {
            if (m.error().tipo == FalloWs::Tiempo) continue;
            auto t = texto_de_lectura(m.error());
            if (!t) co_return FinIntento{true, {}};
            co_return FinIntento{false, *t};
        }
        auto msg = eventsub::leer(*m);
        if (!msg || e->vistos.repetido(msg->id)) continue;
        switch (msg->tipo) {
            case eventsub::Tipo::Bienvenida: {
                e->actual->fijar_silencio(eventsub::silencio_tras_bienvenida(msg->keepalive));
                sesion_actual = msg->sesion;
                if (e->suscrita && *e->suscrita == msg->sesion) break;
                auto r = co_await suscribir(e, sesion_actual);
                if (!r.ok()) co_return FinIntento{false, r.error()};
                e->suscrita = sesion_actual;
                break;
            }
            case eventsub::Tipo::Reconexion: {
                // Only to Twitch's own EventSub host; anything else is ignored.
                if (!msg->reconexion || !es_direccion_eventsub(*msg->reconexion, e->bases)) break;
                // The old socket stays open, and keeps what it delivers, until
                // the new one's welcome: closing it first loses events.
                auto c = co_await lib::ws::conectar(*msg->reconexion, opciones, e->reloj);
                if (!c.ok()) co_return FinIntento{false, texto_de_apertura(c.error())};
                e->nueva.emplace(std::move(c).valor());
                auto primero = co_await e->nueva->recibir(eventsub::kSilencioInicial);
                if (!primero.ok()) {
                    auto t = texto_de_lectura(primero.error());
                    e->nueva.reset();
                    if (!t) co_return FinIntento{true, {}};
                    co_return FinIntento{false, *t};
                }
                auto bienvenida = eventsub::leer(*primero);
                if (!bienvenida || bienvenida->tipo != eventsub::Tipo::Bienvenida) {
                    e->nueva.reset();
                    co_return FinIntento{false, std::string(kRoto) + "Twitch no dio la bienvenida al reconectar"};
                }
                (void)e->vistos.repetido(bienvenida->id);
                // What the old socket delivered up to now still counts.
                for (;;) {
                    auto viejo = co_await e->actual->recibir(0ms);
                    if (!viejo.ok()) break;
                    auto v = eventsub::leer(*viejo);
                    if (v && !e->vistos.repetido(v->id)) notificar(e, *v);
                }
                e->actual->cerrar(1000);
                e->actual = std::move(e->nueva);
                e->nueva.reset();
                e->actual->fijar_silencio(eventsub::silencio_tras_bienvenida(bienvenida->keepalive));
                // The subscription moved with the session: no new request.
                sesion_actual = bienvenida->sesion;
                e->suscrita = sesion_actual;
                e->fallos = 0;
                break;
            }
            case eventsub::Tipo::Revocacion:
                // Twitch keeps the socket open; the subscription is gone. Say
                // so, and ask again on this same session after a wait.
                e->caido(kRetiroPermiso);
                e->suscrita.reset();
                proxima_suscripcion = e->reloj->monotono() + eventsub::espera_tras_fallo(e->fallos);
                ++e->fallos;
                break;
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
        e->suscrita.reset();
        const auto espera = eventsub::espera_tras_fallo(e->fallos);
        const bool parada_pedida = co_await Dormir(*e->reloj, e->parada, espera);
        ++e->fallos;
        if (parada_pedida) co_return;
    }
}

}  // namespace twitch_cuenta
