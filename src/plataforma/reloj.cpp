/*
 * Gives the process its time twice over: from the operating system and the Qt event loop, or from
 * counters that move only when told. Callers reach the clock through reloj(), which reads one
 * atomic pointer that usar_reloj swaps. Real alarms wait in a timer owner kept per thread and fire
 * from that thread's event loop; fake ones wait in a list under a mutex and fire inside avanzar,
 * on the thread that calls it. The handle a caller gets holds no callback: it can only cancel, and
 * the callback is taken out of its store before it runs.
 */
#include "plataforma/reloj.hpp"

#include <QCoroTimer>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <thread>
#include <unordered_map>

#ifdef _WIN32
#include <windows.h>
#endif

namespace plataforma {

std::int64_t Reloj::unix_s() const {
    const std::int64_t ms = unix_ms();
    // Integer division cuts toward zero, so negative times are pushed down by hand: -1500 gives
    // -((1500 + 999) / 1000) = -2, while an exact -1000 stays -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::int64_t RelojSistema::unix_ms() const {
#ifdef _WIN32
    // File time: 100-ns intervals since 1601-01-01 00:00 UTC.
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    const std::int64_t t = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    constexpr std::int64_t EPOCA_UNIX = 116444736000000000;
    const std::int64_t d = t - EPOCA_UNIX;
    // Ten thousand 100-ns units make one millisecond. Times before the epoch round down as in
    // unix_s: d = -1 gives -1, not 0.
    return d >= 0 ? d / 10'000 : -((-d + 9'999) / 10'000);
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
#endif
}

std::chrono::steady_clock::time_point RelojSistema::monotono() const { return std::chrono::steady_clock::now(); }

void RelojSistema::dormir(std::chrono::milliseconds cuanto) { std::this_thread::sleep_for(cuanto); }

QCoro::Task<void> RelojSistema::esperar(std::chrono::milliseconds cuanto) { co_await QCoro::sleepFor(cuanto); }

namespace {

// One timer owner per thread: every OBS request arms and drops a wake-up, and
// a bare timer id costs far less than a QTimer object made and deleted each
// time.
class Despertador final : public QObject {
public:
    int armar(std::chrono::milliseconds espera, std::function<void()> aviso) {
        // Precise, because Qt's default coarse timers may be some percent off. An id of 0 means no
        // timer was started, so nothing is stored under it.
        const int id = startTimer(espera, Qt::PreciseTimer);
        if (id != 0) avisos_.emplace(id, std::move(aviso));
        return id;
    }
    void quitar(int id) {
        if (avisos_.erase(id) > 0) killTimer(id);
    }

protected:
    void timerEvent(QTimerEvent* e) override {
        auto it = avisos_.find(e->timerId());
        if (it == avisos_.end()) return;
        // Qt timers repeat, so the first tick has to stop this one. The callback is moved out and
        // its entry erased before the call, because arming another alarm can rehash the map and
        // leave `it` dangling.
        killTimer(e->timerId());
        auto aviso = std::move(it->second);
        avisos_.erase(it);
        aviso();  // may arm or drop other alarms
    }

private:
    std::unordered_map<int, std::function<void()>> avisos_;
};

// A Qt timer belongs to the thread of the object that started it, so each thread that arms alarms
// gets its own owner.
Despertador& despertador() {
    thread_local Despertador d;
    return d;
}

class AlarmaQt final : public Alarma {
public:
    AlarmaQt(std::chrono::milliseconds espera, std::function<void()> aviso)
        : id_(despertador().armar(espera, std::move(aviso))) {}
    // Asks for the owner of the thread running the destructor, which is why an alarm must be
    // dropped where it was armed: another thread's map does not hold it.
    ~AlarmaQt() override { despertador().quitar(id_); }

private:
    int id_;
};

}  // namespace

std::unique_ptr<Alarma> RelojSistema::alarma(std::chrono::steady_clock::time_point cuando,
                                             std::function<void()> aviso) {
    // Rounded up so that the alarm does not come early: 2.3 ms left becomes 3. A time already past
    // gives a negative value, raised to 0 below.
    const auto falta = std::chrono::ceil<std::chrono::milliseconds>(cuando - monotono());
    return std::make_unique<AlarmaQt>(std::max(falta, std::chrono::milliseconds(0)), std::move(aviso));
}

// ---- RelojFalso -------------------------------------------------------------

struct RelojFalso::Pendiente {
    Pendiente(std::chrono::steady_clock::time_point c, std::function<void()> a) : cuando(c), aviso(std::move(a)) {}
    const std::chrono::steady_clock::time_point cuando;
    std::function<void()> aviso;  // taken when it fires
    // Atomic because the handle clears it without taking the list's mutex. A cleared entry may
    // stay listed until the next sweep.
    std::atomic<bool> activa{true};
};

namespace {

// Holds only the pending alarm's flag, so it may outlive the clock.
class AlarmaFalsa final : public Alarma {
public:
    explicit AlarmaFalsa(std::weak_ptr<std::atomic<bool>> activa) : activa_(std::move(activa)) {}
    ~AlarmaFalsa() override {
        // The lock fails once avanzar has released the entry, and then there is nothing left to
        // cancel.
        if (auto a = activa_.lock()) *a = false;
    }

private:
    std::weak_ptr<std::atomic<bool>> activa_;
};

}  // namespace

RelojFalso::RelojFalso(std::int64_t unix_ms_inicial) : unix_ms_(unix_ms_inicial) {}

std::int64_t RelojFalso::unix_ms() const { return unix_ms_.load(); }

std::chrono::steady_clock::time_point RelojFalso::monotono() const {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotono_ms_.load()));
}

std::unique_ptr<Alarma> RelojFalso::alarma(std::chrono::steady_clock::time_point cuando,
                                           std::function<void()> aviso) {
    // Even an alarm already due is only listed here; the next move of time fires it, be it
    // avanzar(0).
    auto p = std::make_shared<Pendiente>(cuando, std::move(aviso));
    {
        std::lock_guard cerrado(alarmas_m_);
        // Dropped alarms leave only a cleared flag behind, so without this sweep the list would
        // grow in code that arms and drops while time stands still.
        std::erase_if(alarmas_, [](const auto& a) { return !a->activa; });
        alarmas_.push_back(p);
        ++creadas_;
    }
    // The handle reaches the flag through an aliasing pointer.
    return std::make_unique<AlarmaFalsa>(std::shared_ptr<std::atomic<bool>>(p, &p->activa));
}

void RelojFalso::avanzar(std::chrono::milliseconds cuanto) {
    // Steps from one alarm to the next, so each one sees its own time; this
    // call moves the clock by `cuanto` in all, whatever other threads add.
    std::int64_t resto = cuanto.count();
    // With the time at 0, alarms at 30 and 80 and a move of 100, the steps are 30, 50 and a last
    // 20. An alarm that the first callback arms for 70 fires in its place between them.
    for (;;) {
        std::function<void()> aviso;
        {
            std::lock_guard cerrado(alarmas_m_);
            std::erase_if(alarmas_, [](const auto& a) { return !a->activa; });
            // Worked out anew each round, so alarms armed by callbacks count too. A callback that
            // keeps arming another for the current instant would keep this loop from ending.
            const auto fin = monotono() + std::chrono::milliseconds(resto);
            // The first of equal times is the first armed.
            auto siguiente = std::min_element(alarmas_.begin(), alarmas_.end(),
                                              [](const auto& a, const auto& b) { return a->cuando < b->cuando; });
            if (siguiente == alarmas_.end() || (*siguiente)->cuando > fin) {
                unix_ms_ += resto;
                monotono_ms_ += resto;
                return;
            }
            // An overdue alarm gives a step of 0, so time does not go back. The clock counts whole
            // milliseconds, so an alarm 2.5 ms away takes a step of 3; `fin` is whole too, so the
            // step cannot exceed `resto`.
            const std::int64_t paso =
                std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>((*siguiente)->cuando - monotono()).count());
            unix_ms_ += paso;
            monotono_ms_ += paso;
            resto -= paso;
            auto a = std::move(*siguiente);
            alarmas_.erase(siguiente);
            // The exchange settles the race with a handle dropped on another thread. Once it has
            // won, a later drop no longer stops the callback.
            if (!a->activa.exchange(false)) continue;  // dropped just now
            aviso = std::move(a->aviso);
        }
        aviso();  // unlocked: it may arm or drop alarms
    }
}

std::size_t RelojFalso::alarmas_pendientes() const {
    std::lock_guard cerrado(alarmas_m_);
    return static_cast<std::size_t>(std::count_if(alarmas_.begin(), alarmas_.end(), [](const auto& a) { return a->activa.load(); }));
}

std::size_t RelojFalso::alarmas_creadas() const {
    std::lock_guard cerrado(alarmas_m_);
    return creadas_;
}

// Zero or negative when the earliest alarm is already due: one armed for 5 ms ago gives -5.
std::optional<std::chrono::milliseconds> RelojFalso::falta_para_alarma() const {
    std::lock_guard cerrado(alarmas_m_);
    std::optional<std::chrono::steady_clock::time_point> primera;
    for (const auto& a : alarmas_) {
        if (a->activa && (!primera || a->cuando < *primera)) primera = a->cuando;
    }
    if (!primera) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*primera - monotono());
}

// Alarms do not notice this, since they are measured on the monotonic time.
void RelojFalso::fijar_unix_ms(std::int64_t ms) { unix_ms_ = ms; }

std::chrono::milliseconds RelojFalso::esperado() const { return std::chrono::milliseconds(esperado_ms_.load()); }

void RelojFalso::dormir(std::chrono::milliseconds cuanto) {
    // Added before the time moves, so callbacks fired on the way already see it in esperado().
    esperado_ms_ += cuanto.count();
    avanzar(cuanto);
}

QCoro::Task<void> RelojFalso::esperar(std::chrono::milliseconds cuanto) {
    esperado_ms_ += cuanto.count();
    avanzar(cuanto);
    // A zero timer: one turn of the event loop, no wall-clock wait.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

namespace {

RelojSistema g_sistema;
// Never null: usar_reloj turns nullptr into the system clock, so reloj() can dereference it
// unchecked.
std::atomic<Reloj*> g_actual{&g_sistema};

}  // namespace

// Pairs with the release in usar_reloj: a thread that sees the new pointer also sees the clock it
// points to fully built.
Reloj& reloj() { return *g_actual.load(std::memory_order_acquire); }

std::shared_ptr<Reloj> reloj_sistema() {
    // Not owned: the system clock lives as long as the process.
    return std::shared_ptr<Reloj>(std::shared_ptr<Reloj>(), &g_sistema);
}

// Takes no ownership: `nuevo` must outlive its time in use. Nested swaps have to be undone in
// reverse order, or a clock already gone could be put back.
Reloj* usar_reloj(Reloj* nuevo) {
    return g_actual.exchange(nuevo != nullptr ? nuevo : &g_sistema, std::memory_order_acq_rel);
}

std::uint64_t ahora_unix() {
    // Without the check below, -1 would wrap to the largest 64-bit value.
    const std::int64_t s = reloj().unix_s();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace plataforma
