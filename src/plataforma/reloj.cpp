#include "plataforma/reloj.hpp"

#include <QCoroTimer>

#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace plataforma {

std::int64_t Reloj::unix_s() const {
    const std::int64_t ms = unix_ms();
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

std::int64_t RelojSistema::unix_ms() const {
#ifdef _WIN32
    // File time: 100-ns intervals since 1601-01-01 00:00 UTC.
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const std::int64_t t = static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    constexpr std::int64_t EPOCA_UNIX = 116444736000000000;
    const std::int64_t d = t - EPOCA_UNIX;
    return d >= 0 ? d / 10'000 : -((-d + 9'999) / 10'000);
#else
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
#endif
}

std::chrono::steady_clock::time_point RelojSistema::monotono() const { return std::chrono::steady_clock::now(); }

void RelojSistema::dormir(std::chrono::milliseconds cuanto) { std::this_thread::sleep_for(cuanto); }

QCoro::Task<void> RelojSistema::esperar(std::chrono::milliseconds cuanto) { co_await QCoro::sleepFor(cuanto); }

RelojFalso::RelojFalso(std::int64_t unix_ms_inicial) : unix_ms_(unix_ms_inicial) {}

std::int64_t RelojFalso::unix_ms() const { return unix_ms_.load(); }

std::chrono::steady_clock::time_point RelojFalso::monotono() const {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotono_ms_.load()));
}

void RelojFalso::avanzar(std::chrono::milliseconds cuanto) {
    unix_ms_ += cuanto.count();
    monotono_ms_ += cuanto.count();
}

void RelojFalso::fijar_unix_ms(std::int64_t ms) { unix_ms_ = ms; }

std::chrono::milliseconds RelojFalso::esperado() const { return std::chrono::milliseconds(esperado_ms_.load()); }

void RelojFalso::dormir(std::chrono::milliseconds cuanto) {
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
std::atomic<Reloj*> g_actual{&g_sistema};

}  // namespace

Reloj& reloj() { return *g_actual.load(std::memory_order_acquire); }

Reloj* usar_reloj(Reloj* nuevo) {
    return g_actual.exchange(nuevo != nullptr ? nuevo : &g_sistema, std::memory_order_acq_rel);
}

std::uint64_t ahora_unix() {
    const std::int64_t s = reloj().unix_s();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace plataforma
