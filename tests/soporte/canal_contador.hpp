#pragma once
// A batch seam that passes everything on to another one and keeps what was
// sent and in how many round trips: the benchmarks compare an operation's
// time with the same requests sent as one batch, or in the same batches
// (`tandas`, replayed by reenviar).

#include <QCoroTask>

#include <chrono>
#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/puerta_unica.hpp"

namespace prueba {

class CanalContador final : public obs::Canal {
public:
    explicit CanalContador(obs::Canal& real) : real_(real) {}
    std::vector<obs::Pedido> enviados;
    int idas = 0;
    struct Tanda {
        std::vector<obs::Pedido> pedidos;
        bool hasta_fallo = false;  // sent with haltOnFailure
    };
    std::vector<Tanda> tandas;

    std::string version_obs() const override { return real_.version_obs(); }
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote(std::vector<obs::Pedido> p) override {
        ++idas;
        enviados.insert(enviados.end(), p.begin(), p.end());
        tandas.push_back({p, false});
        co_return co_await real_.lote(std::move(p));
    }
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote_hasta_fallo(std::vector<obs::Pedido> p) override {
        ++idas;
        enviados.insert(enviados.end(), p.begin(), p.end());
        tandas.push_back({p, true});
        co_return co_await real_.lote_hasta_fallo(std::move(p));
    }
    // Judged and sent by the channel underneath, as the program's own
    // channels pass it on: the gate judges the batch once, with reads of its
    // own, and what it let through is kept as one round trip. A request it
    // refused never left, and is not kept.
    QCoro::Task<std::vector<obs::Contestado>> lote_cada_uno(std::vector<obs::Pedido> p) override {
        auto r = co_await real_.lote_cada_uno(p);
        std::vector<obs::Pedido> van;
        for (std::size_t i = 0; i < p.size() && i < r.size(); ++i)
            if (r[i].ok() || !obs::puerta_unica::rechazo_de_la_puerta(r[i].error())) van.push_back(p[i]);
        if (!van.empty()) {
            ++idas;
            enviados.insert(enviados.end(), van.begin(), van.end());
            tandas.push_back({std::move(van), false});
        }
        co_return r;
    }
    QCoro::Task<obs::Contestado> una(obs::Pedido p) override {
        ++idas;
        enviados.push_back(p);
        tandas.push_back({{p}, false});
        co_return co_await real_.una(std::move(p));
    }
    QCoro::Task<void> pausa(std::chrono::milliseconds c) override { co_await real_.pausa(c); }
    std::uint64_t marca_eventos() const override { return real_.marca_eventos(); }
    QCoro::Task<std::optional<nlohmann::json>> esperar_evento(std::uint64_t desde, std::string tipo,
                                                              std::function<bool(const nlohmann::json&)> cumple,
                                                              std::chrono::milliseconds limite) override {
        co_return co_await real_.esperar_evento(desde, std::move(tipo), std::move(cumple), limite);
    }

private:
    obs::Canal& real_;
};

// Sends the recorded batches again, in order and shaped as they were.
inline QCoro::Task<void> reenviar(obs::Canal& canal, std::vector<CanalContador::Tanda> tandas) {
    for (auto& t : tandas) {
        if (t.pedidos.size() == 1 && !t.hasta_fallo) {
            (void)co_await canal.una(std::move(t.pedidos.front()));
        } else if (t.hasta_fallo) {
            (void)co_await canal.lote_hasta_fallo(std::move(t.pedidos));
        } else {
            (void)co_await canal.lote(std::move(t.pedidos));
        }
    }
}

}  // namespace prueba
