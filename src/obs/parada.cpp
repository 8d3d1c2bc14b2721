#include "obs/parada.hpp"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <limits>
#include <list>
#include <mutex>
#include <vector>

namespace obs {

namespace detalle {

struct Aviso {
    std::function<void()> llamar;
    QPointer<QObject> hilo;  // lives on the registering thread: the call is posted there
    bool hecho = false;
};

struct CeldaParada {
    std::mutex m;
    bool valor = false;
    std::uint64_t cambios = 0;
    bool cerrada = false;
    int receptores = 0;
    std::list<std::shared_ptr<Aviso>> avisos;

    bool pedida_sin_cerrojo() const { return valor || cerrada; }

    // Posts every waiting call to its own thread; none runs under the lock.
    void despertar(std::unique_lock<std::mutex>& g) {
        std::vector<std::shared_ptr<Aviso>> listos;
        for (auto& a : avisos)
            if (!a->hecho) {
                a->hecho = true;
                listos.push_back(a);
            }
        avisos.clear();
        g.unlock();
        for (auto& a : listos) {
            if (!a->hilo) continue;
            std::weak_ptr<Aviso> w = a;
            QMetaObject::invokeMethod(
                a->hilo.data(),
                [w] {
                    if (auto a = w.lock(); a && a->llamar) {
                        auto f = std::move(a->llamar);
                        f();
                    }
                },
                Qt::QueuedConnection);
        }
    }
};

}  // namespace detalle

using detalle::CeldaParada;

Parada::Parada(std::shared_ptr<CeldaParada> celda) : celda_(std::move(celda)) {}

Parada& Parada::operator=(Parada&& otra) noexcept {
    if (this != &otra) {
        cerrar();
        celda_ = std::move(otra.celda_);
    }
    return *this;
}

Parada::~Parada() { cerrar(); }

void Parada::cerrar() {
    if (!celda_) return;
    std::unique_lock g(celda_->m);
    celda_->cerrada = true;
    celda_->despertar(g);
    celda_.reset();
}

bool Parada::tarea_viva() const {
    if (!celda_) return false;
    std::lock_guard g(celda_->m);
    return celda_->receptores > 0;
}

Escucha::Escucha(std::shared_ptr<CeldaParada> celda) : celda_(std::move(celda)) {
    std::lock_guard g(celda_->m);
    ++celda_->receptores;
}

Escucha::~Escucha() {
    if (!celda_) return;
    std::lock_guard g(celda_->m);
    --celda_->receptores;
}

bool Escucha::pedida() const {
    if (!celda_) return true;
    std::lock_guard g(celda_->m);
    return celda_->pedida_sin_cerrojo();
}

namespace {

// The object that carries posted calls to the registering thread. One per
// thread, made on first use, never moved.
QObject* contexto_del_hilo() {
    thread_local QObject* contexto = nullptr;
    if (!contexto) contexto = new QObject();
    return contexto;
}

}  // namespace

std::shared_ptr<void> Escucha::al_parar(std::function<void()> aviso) const {
    auto a = std::make_shared<detalle::Aviso>();
    a->llamar = std::move(aviso);
    a->hilo = contexto_del_hilo();
    auto celda_viva = celda_ ? celda_ : std::make_shared<CeldaParada>();
    if (!celda_) celda_viva->cerrada = true;
    std::unique_lock g(celda_viva->m);
    if (celda_viva->pedida_sin_cerrojo()) {
        g.unlock();
        a->hecho = true;
        std::weak_ptr<detalle::Aviso> w = a;
        QMetaObject::invokeMethod(
            a->hilo.data(),
            [w] {
                if (auto a = w.lock(); a && a->llamar) {
                    auto f = std::move(a->llamar);
                    f();
                }
            },
            Qt::QueuedConnection);
        return a;
    }
    celda_viva->avisos.push_back(a);
    // Dropping the token cancels the call: the posted lambda holds only a
    // weak reference, and a pending entry is removed here.
    std::weak_ptr<CeldaParada> celda = celda_viva;
    return std::shared_ptr<void>(new int(0), [a, celda](int* p) {
        delete p;
        a->llamar = nullptr;
        if (auto c = celda.lock()) {
            std::lock_guard g(c->m);
            c->avisos.remove(a);
        }
    });
}

namespace {

// One sleep: woken by its timer or by the stop, whichever comes first, always
// from the event loop. The timer is released with deleteLater, because the
// wake-up may run inside the timer's own signal.
struct Dormida {
    std::coroutine_handle<> coro;
    bool hecho = false;
    bool por_parada = false;
    QTimer* reloj = nullptr;
    std::shared_ptr<void> registro;
    // What is left after the timer's present run: a QTimer holds at most
    // INT_MAX milliseconds (about 24 days), so a longer sleep is run in pieces.
    std::chrono::milliseconds resto{0};

    static constexpr std::chrono::milliseconds kTramo{std::numeric_limits<int>::max()};
    void armar() {
        const auto tramo = std::min(resto, kTramo);
        resto -= tramo;
        reloj->start(tramo);
    }

    ~Dormida() {
        if (reloj) {
            reloj->stop();
            reloj->disconnect();
            reloj->deleteLater();
        }
    }

    void terminar(bool parada) {
        if (hecho) return;
        hecho = true;
        por_parada = parada;
        if (reloj) reloj->stop();
        registro.reset();
        coro.resume();
    }
};

struct EsperaDormir {
    const Escucha* escucha;
    std::optional<std::chrono::milliseconds> tiempo;
    std::shared_ptr<Dormida> d = std::make_shared<Dormida>();

    bool await_ready() {
        if (escucha->pedida()) {
            d->hecho = true;
            d->por_parada = true;
            return true;
        }
        return tiempo && tiempo->count() <= 0;
    }

    void await_suspend(std::coroutine_handle<> h) {
        d->coro = h;
        std::weak_ptr<Dormida> w = d;
        if (tiempo) {
            d->reloj = new QTimer();
            d->reloj->setSingleShot(true);
            // Precise: a coarse timer may fire up to 5 % early, and a flood
            // wait that ends early earns another one.
            d->reloj->setTimerType(Qt::PreciseTimer);
            QObject::connect(d->reloj, &QTimer::timeout, [w] {
                auto d = w.lock();
                if (!d) return;
                if (d->resto.count() > 0) d->armar();
                else d->terminar(false);
            });
            d->resto = *tiempo;
            d->armar();
        }
        d->registro = escucha->al_parar([w] {
            if (auto d = w.lock()) d->terminar(true);
        });
    }

    bool await_resume() const { return d->por_parada; }
};

}  // namespace

// The wait is a named local, never a temporary of the co_await: GCC 12
// destroys a temporary awaiter of `co_return co_await` twice.
QCoro::Task<bool> Escucha::dormir(std::chrono::milliseconds tiempo) const {
    EsperaDormir espera{this, tiempo};
    co_return co_await espera;
}

QCoro::Task<void> Escucha::esperar() const {
    EsperaDormir espera{this, std::nullopt};
    co_await espera;
}

std::pair<Parada, Escucha> nueva_parada() {
    auto celda = std::make_shared<CeldaParada>();
    Escucha escucha(celda);
    return {Parada(celda), std::move(escucha)};
}

void parar_tarea(Parada& parada) {
    if (!parada.celda_) return;
    std::unique_lock g(parada.celda_->m);
    if (parada.celda_->receptores == 0) return;
    if (!parada.celda_->valor) {
        parada.celda_->valor = true;
        ++parada.celda_->cambios;
    }
    parada.celda_->despertar(g);
}

}  // namespace obs
