#include "obs/alertas/cola.hpp"

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <deque>

namespace obs::alertas {

namespace detalle {

struct EstadoCola {
    std::size_t capacidad = CAPACIDAD_COLA;
    std::deque<Alerta> alertas;
    int emisores = 0;
    bool cerrada = false;
    // The loop's wait, when it is waiting: woken once, from the event loop.
    std::function<void()> despertar;

    void avisar() {
        if (!despertar) return;
        auto f = std::move(despertar);
        despertar = nullptr;
        f();
    }
};

}  // namespace detalle

using detalle::EstadoCola;

namespace {

QObject* contexto_del_hilo() {
    thread_local QObject* contexto = nullptr;
    if (!contexto) contexto = new QObject();
    return contexto;
}

// One wait of the loop: ends by an alert, the queue's end or the stop, and
// resumes the loop from the event loop, once.
struct Espera : std::enable_shared_from_this<Espera> {
    std::coroutine_handle<> coro;
    bool hecho = false;
    std::shared_ptr<void> registro_parada;

    // The resumption is posted, and holds the wait only weakly: a loop whose
    // frame went away meanwhile is not resumed.
    void terminar() {
        if (hecho) return;
        hecho = true;
        registro_parada.reset();
        std::weak_ptr<Espera> w = weak_from_this();
        QMetaObject::invokeMethod(
            contexto_del_hilo(),
            [w] {
                if (auto x = w.lock()) x->coro.resume();
            },
            Qt::QueuedConnection);
    }
};

struct Despertador {
    std::shared_ptr<EstadoCola> cola;
    const Escucha* parada;
    std::shared_ptr<Espera> e = std::make_shared<Espera>();

    bool await_ready() const { return !cola->alertas.empty() || cola->emisores == 0 || parada->pedida(); }
    void await_suspend(std::coroutine_handle<> h) {
        e->coro = h;
        std::weak_ptr<Espera> w = e;
        cola->despertar = [w] {
            if (auto x = w.lock()) x->terminar();
        };
        e->registro_parada = parada->al_parar([w] {
            if (auto x = w.lock()) x->terminar();
        });
    }
    void await_resume() {
        cola->despertar = nullptr;
        e->registro_parada.reset();
    }
};

}  // namespace

EmisorAlertas::EmisorAlertas(std::shared_ptr<EstadoCola> cola) : cola_(std::move(cola)) { ++cola_->emisores; }

EmisorAlertas& EmisorAlertas::operator=(EmisorAlertas&& otro) noexcept {
    if (this != &otro) {
        soltar();
        cola_ = std::move(otro.cola_);
    }
    return *this;
}

EmisorAlertas::~EmisorAlertas() { soltar(); }

void EmisorAlertas::soltar() {
    if (!cola_) return;
    --cola_->emisores;
    if (cola_->emisores == 0) cola_->avisar();
    cola_.reset();
}

bool EmisorAlertas::ofrecer(Alerta alerta) {
    if (!cola_ || cola_->cerrada || cola_->alertas.size() >= cola_->capacidad) return false;
    cola_->alertas.push_back(std::move(alerta));
    cola_->avisar();
    return true;
}

bool EmisorAlertas::cerrada() const { return !cola_ || cola_->cerrada; }

ReceptorAlertas::ReceptorAlertas(std::shared_ptr<EstadoCola> cola) : cola_(std::move(cola)) {}

ReceptorAlertas::~ReceptorAlertas() { cerrar(); }

void ReceptorAlertas::cerrar() {
    if (!cola_) return;
    cola_->cerrada = true;
    cola_->alertas.clear();
    cola_->despertar = nullptr;
}

std::size_t ReceptorAlertas::pendientes() const { return cola_ ? cola_->alertas.size() : 0; }

std::optional<Alerta> ReceptorAlertas::tomar() {
    if (!cola_ || cola_->alertas.empty()) return std::nullopt;
    Alerta a = std::move(cola_->alertas.front());
    cola_->alertas.pop_front();
    return a;
}

QCoro::Task<Siguiente> ReceptorAlertas::siguiente(const Escucha& parada) {
    auto cola = cola_;
    if (!cola || cola->cerrada) co_return Siguiente{FinCola{}};
    // A named awaiter: GCC 12 mishandles a temporary one that owns something.
    Despertador despertador{cola, &parada};
    co_await despertador;
    // A stop goes before what is queued: a full queue would otherwise keep
    // a stopped engine showing alerts for a while.
    if (parada.pedida()) co_return Siguiente{Parado{}};
    if (!cola->alertas.empty()) {
        Alerta a = std::move(cola->alertas.front());
        cola->alertas.pop_front();
        co_return Siguiente{std::move(a)};
    }
    co_return Siguiente{FinCola{}};
}

ColaNueva nueva_cola(std::size_t capacidad) {
    auto estado = std::make_shared<EstadoCola>();
    estado->capacidad = capacidad;
    return ColaNueva{EmisorAlertas(estado), EmisorAlertas(estado), ReceptorAlertas(estado)};
}

}  // namespace obs::alertas
