#include "obs/canal.hpp"

#include "obs/cliente.hpp"
#include "obs/peticion.hpp"
#include "plataforma/reloj.hpp"

namespace obs {

namespace {

class CanalCliente final : public Canal {
public:
    explicit CanalCliente(ClienteObs& cliente) : cliente_(cliente) {}

    std::string version_obs() const override { return cliente_.version; }

    QCoro::Task<std::vector<Contestado>> lote(std::vector<Pedido> pedidos) override {
        const std::size_t n = pedidos.size();
        if (n == 0) co_return std::vector<Contestado>{};
        auto r = co_await obs::protocolo::lote(cliente_, std::move(pedidos));
        if (r.ok()) co_return std::move(r).valor();
        // The batch as a whole failed: every request in it carries that error.
        std::vector<Contestado> todos;
        todos.reserve(n);
        for (std::size_t i = 0; i < n; ++i) todos.push_back(lib::Falla<ErrorObs>{r.error()});
        co_return todos;
    }

    QCoro::Task<Contestado> una(Pedido p) override {
        co_return co_await obs::protocolo::peticion(cliente_, std::move(p.tipo), std::move(p.datos));
    }

    QCoro::Task<void> pausa(std::chrono::milliseconds cuanto) override {
        co_await plataforma::reloj().esperar(cuanto);
    }

private:
    ClienteObs& cliente_;
};

}  // namespace

std::unique_ptr<Canal> canal_de(ClienteObs& cliente) { return std::make_unique<CanalCliente>(cliente); }

}  // namespace obs
