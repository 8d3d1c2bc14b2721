#include "obs/reloj.hpp"

#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <unordered_map>

namespace obs {
namespace {

// One timer owner per thread: every request arms and drops a wake-up, and a
// bare timer id costs far less than a QTimer object made and deleted each time.
class Despertador final : public QObject {
public:
    int armar(Duracion espera, std::function<void()> aviso) {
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
        killTimer(e->timerId());
        auto aviso = std::move(it->second);
        avisos_.erase(it);
        aviso();  // may arm or drop other alarms
    }

private:
    std::unordered_map<int, std::function<void()>> avisos_;
};

Despertador& despertador() {
    thread_local Despertador d;
    return d;
}

class AlarmaQt final : public Alarma {
public:
    AlarmaQt(Duracion espera, std::function<void()> aviso) : id_(despertador().armar(espera, std::move(aviso))) {}
    ~AlarmaQt() override { despertador().quitar(id_); }

private:
    int id_;
};

class RelojReal final : public Reloj {
public:
    Instante ahora() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<Alarma> alarma(Instante cuando, std::function<void()> aviso) override {
        auto falta = std::chrono::ceil<Duracion>(cuando - ahora());
        return std::make_unique<AlarmaQt>(std::max(falta, Duracion(0)), std::move(aviso));
    }
};

}  // namespace

std::shared_ptr<Reloj> reloj_real() {
    static const auto r = std::make_shared<RelojReal>();
    return r;
}

}  // namespace obs
