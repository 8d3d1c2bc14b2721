/*
 * Implements a channel that owns no connection: each request awaits a turn, forwards the work to
 * the channel that came with it, and gives the turn back through dejar before answering. Pauses
 * take no turn. The factories use a first turn to copy what the channel must answer without the
 * lock, and the one over the shared connection also ties later turns to the session it found.
 */
#include "obs/turnos.hpp"

#include "plataforma/reloj.hpp"

namespace obs {

namespace {

lib::Falla<ErrorObs> sin_obs() { return error_obs(TipoErrorObs::Conexion, std::string(textos::NO_CONECTADO)); }

class CanalPorTurnos final : public Canal {
public:
    CanalPorTurnos(TomarTurno tomar, Pausar pausar, std::string version, bool aqui, std::uint64_t marca)
        : tomar_(std::move(tomar)), pausar_(std::move(pausar)), version_(std::move(version)), aqui_(aqui), marca_(marca) {}

    std::string version_obs() const override { return version_; }
    bool en_esta_maquina() const override { return aqui_; }

    QCoro::Task<ResultadoObs<std::vector<Contestado>>> lote(std::vector<Pedido> pedidos) override {
        auto turno = co_await tomar_();
        if (!turno) co_return sin_obs();
        auto r = co_await turno->canal->lote(std::move(pedidos));
        dejar(*turno);
        co_return r;
    }

    QCoro::Task<ResultadoObs<std::vector<Contestado>>> lote_hasta_fallo(std::vector<Pedido> pedidos) override {
        auto turno = co_await tomar_();
        if (!turno) co_return sin_obs();
        auto r = co_await turno->canal->lote_hasta_fallo(std::move(pedidos));
        dejar(*turno);
        co_return r;
    }

    // Judged and sent in one turn: nothing changes OBS between the gate's
    // reads and the batch.
    QCoro::Task<std::vector<Contestado>> lote_cada_uno(std::vector<Pedido> pedidos) override {
        const std::size_t n = pedidos.size();
        auto turno = co_await tomar_();
        // Each request gets its own failure, so three requests still give three answers and a
        // caller can pair them by index.
        if (!turno) co_return std::vector<Contestado>(n, Contestado(sin_obs()));
        auto r = co_await turno->canal->lote_cada_uno(std::move(pedidos));
        dejar(*turno);
        co_return r;
    }

    QCoro::Task<Contestado> una(Pedido p) override {
        auto turno = co_await tomar_();
        if (!turno) co_return sin_obs();
        auto r = co_await turno->canal->una(std::move(p));
        dejar(*turno);
        co_return r;
    }

    QCoro::Task<void> pausa(std::chrono::milliseconds cuanto) override { co_await pausar_(cuanto); }

    // The events counted by the last turn: an older mark only lets an older
    // event be looked at again, never hides a newer one.
    std::uint64_t marca_eventos() const override { return marca_; }
    bool espera_eventos() const override { return true; }

    // A look at what OBS already said, under the lock; then the wait, without
    // it; then one more look.
    QCoro::Task<std::optional<nlohmann::json>> esperar_evento(std::uint64_t desde, std::string tipo,
                                                              std::function<bool(const nlohmann::json&)> cumple,
                                                              std::chrono::milliseconds limite) override {
        // This look gets copies because the last one needs the same filter again. Both start from
        // the same `desde`, so an event that lands during the pause is found by the second look,
        // once the pause ends. The whole call can outlast `limite` by the two looks and their time
        // in the queue.
        if (auto e = co_await mirar(desde, tipo, cumple)) co_return e;
        co_await pausar_(limite);
        co_return co_await mirar(desde, std::move(tipo), std::move(cumple));
    }

private:
    QCoro::Task<std::optional<nlohmann::json>> mirar(std::uint64_t desde, std::string tipo,
                                                     std::function<bool(const nlohmann::json&)> cumple) {
        auto turno = co_await tomar_();
        // A lost connection gives the same empty result as an event that never came; the caller
        // cannot tell them apart here.
        if (!turno) co_return std::nullopt;
        // The short fixed time is used instead of the caller's limit because the lock is held
        // during this call.
        auto e = co_await turno->canal->esperar_evento(desde, std::move(tipo), std::move(cumple), MIRADA_EVENTOS);
        dejar(*turno);
        co_return e;
    }

    // The order matters: the mark is read while the inner channel still exists, and that channel
    // is destroyed before the lock goes, since it works over what the lock guards. An empty
    // `soltar` is skipped because calling an empty std::function throws.
    void dejar(Turno& turno) {
        marca_ = turno.canal->marca_eventos();
        turno.canal.reset();
        if (turno.soltar) turno.soltar();
    }

    TomarTurno tomar_;
    Pausar pausar_;
    std::string version_;
    bool aqui_ = false;
    std::uint64_t marca_ = 0;
};

// The session's own heartbeat handle tells it from a later one: a reconnect
// puts a new session in the same place.
using Sesion = std::shared_ptr<const std::chrono::steady_clock::time_point>;

QCoro::Task<std::optional<Turno>> turno_en(std::shared_ptr<ConexionCompartida> conexion, Sesion sesion) {
    auto acceso = co_await conexion->tomar();
    // A null `sesion` accepts whichever session is connected. On this exit `acceso` is destroyed,
    // which frees the lock for the next in the queue.
    if (!acceso->has_value() || (sesion && (**acceso).latido() != sesion)) co_return std::nullopt;
    auto canal = canal_de(**acceso);
    // std::function needs a copyable callable and the access is moved, so a shared pointer carries
    // it. The lock stays held until `soltar` runs or its last copy is gone.
    auto guardado = std::make_shared<ConexionCompartida::Acceso>(std::move(acceso));
    co_return Turno{std::move(canal), [guardado] { guardado->soltar(); }};
}

QCoro::Task<void> pausa_del_reloj(std::chrono::milliseconds cuanto) { co_await plataforma::reloj().esperar(cuanto); }

}  // namespace

QCoro::Task<std::unique_ptr<Canal>> canal_por_turnos(TomarTurno tomar, Pausar pausar) {
    auto turno = co_await tomar();
    if (!turno) co_return std::unique_ptr<Canal>();
    // `c` dangles once the channel is reset below, so version, place and mark are all read before
    // that.
    auto& c = *turno->canal;
    auto canal = std::make_unique<CanalPorTurnos>(tomar, std::move(pausar), c.version_obs(), c.en_esta_maquina(),
                                                  c.marca_eventos());
    turno->canal.reset();
    if (turno->soltar) turno->soltar();
    co_return canal;
}

QCoro::Task<std::unique_ptr<Canal>> canal_por_turnos(std::shared_ptr<ConexionCompartida> conexion) {
    Sesion sesion;
    {
        // This access has to end with the block: the first turn below queues for the same lock,
        // and would wait forever behind an access still held here.
        auto acceso = co_await conexion->tomar();
        if (!acceso->has_value()) co_return std::unique_ptr<Canal>();
        sesion = (**acceso).latido();
    }
    // The copies keep the connection alive as long as the channel. They also keep the old
    // heartbeat handle alive, so a later session's handle cannot reuse its address and pass for it
    // in turno_en.
    TomarTurno tomar = [conexion, sesion] { return turno_en(conexion, sesion); };
    co_return co_await canal_por_turnos(std::move(tomar), &pausa_del_reloj);
}

}  // namespace obs
