#pragma once
// A batch seam that passes everything on to another one and keeps what was
// sent and in how many round trips: the benchmarks compare an operation's
// time with the same requests sent as one batch.

#include <QCoroTask>

#include <chrono>
#include <string>
#include <vector>

#include "obs/canal.hpp"

namespace prueba {

class CanalContador final : public obs::Canal {
public:
    explicit CanalContador(obs::Canal& real) : real_(real) {}
    std::vector<obs::Pedido> enviados;
    int idas = 0;

    std::string version_obs() const override { return real_.version_obs(); }
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote(std::vector<obs::Pedido> p) override {
        ++idas;
        enviados.insert(enviados.end(), p.begin(), p.end());
        co_return co_await real_.lote(std::move(p));
    }
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote_hasta_fallo(std::vector<obs::Pedido> p) override {
        ++idas;
        enviados.insert(enviados.end(), p.begin(), p.end());
        co_return co_await real_.lote_hasta_fallo(std::move(p));
    }
    QCoro::Task<obs::Contestado> una(obs::Pedido p) override {
        ++idas;
        enviados.push_back(p);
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

}  // namespace prueba
