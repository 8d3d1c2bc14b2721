/*
 * Supplies a steady clock and one-shot alarms built on Qt timers, so the thread that makes an
 * alarm needs a running Qt event loop. Dropping the returned alarm cancels its callback.
 */
#include "obs/reloj.hpp"

#include <QTimer>

#include <algorithm>

namespace obs {
namespace {

class AlarmaQt final : public Alarma {
public:
    AlarmaQt(Duracion espera, std::function<void()> aviso) : t_(new QTimer) {
        t_->setSingleShot(true);
        t_->setTimerType(Qt::PreciseTimer);
        QObject::connect(t_, &QTimer::timeout, t_, std::move(aviso));
        t_->start(espera);
    }
    ~AlarmaQt() override {
        // The alarm is often dropped from inside its own timeout.
        t_->stop();
        t_->disconnect();
        // Deleting the timer at once could destroy it while it is still emitting.
        t_->deleteLater();
    }

private:
    QTimer* t_;
};

class RelojReal final : public Reloj {
public:
    Instante ahora() const override { return std::chrono::steady_clock::now(); }
    std::unique_ptr<Alarma> alarma(Instante cuando, std::function<void()> aviso) override {
        // Rounding up avoids waking before `cuando`; a moment already past waits zero.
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
