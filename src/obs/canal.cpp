/*
 * Carries requests to OBS and waits for what OBS finishes late. The live channel forwards to the
 * protocol functions over one connection, while a channel that does not override them inherits a
 * batch judged request by request and an event wait that answers nothing. The per-request helpers
 * spread a batch-wide failure over the requests, so callers can pair results and requests by
 * position. After a removal, one helper waits for the scene list event and another polls until the
 * sources are gone.
 */
#include "obs/canal.hpp"

#include <algorithm>

#include "obs/cliente.hpp"
#include "obs/peticion.hpp"
#include "obs/puerta_unica.hpp"
#include "plataforma/reloj.hpp"

namespace obs {

namespace {

// Keeps nothing but the reference, so version, place and event mark are read from the connection
// at each call.
class CanalCliente final : public Canal {
public:
    explicit CanalCliente(ClienteObs& cliente) : cliente_(cliente) {}

    std::string version_obs() const override { return cliente_.version; }
    bool en_esta_maquina() const override { return cliente_.en_esta_maquina(); }

    QCoro::Task<ResultadoObs<std::vector<Contestado>>> lote(std::vector<Pedido> pedidos) override {
        co_return co_await obs::protocolo::lote(cliente_, std::move(pedidos));
    }

    QCoro::Task<ResultadoObs<std::vector<Contestado>>> lote_hasta_fallo(std::vector<Pedido> pedidos) override {
        co_return co_await obs::protocolo::lote_hasta_fallo(cliente_, std::move(pedidos));
    }

    QCoro::Task<Contestado> una(Pedido p) override {
        co_return co_await obs::protocolo::peticion(cliente_, std::move(p.tipo), std::move(p.datos), p.origen);
    }

    QCoro::Task<std::vector<Contestado>> lote_cada_uno(std::vector<Pedido> pedidos) override {
        co_return co_await obs::protocolo::lote_por_pedido(cliente_, std::move(pedidos));
    }

    QCoro::Task<void> pausa(std::chrono::milliseconds cuanto) override {
        co_await plataforma::reloj().esperar(cuanto);
    }

    std::uint64_t marca_eventos() const override { return cliente_.eventos_guardados(); }
    bool espera_eventos() const override { return true; }

    QCoro::Task<std::optional<nlohmann::json>> esperar_evento(std::uint64_t desde, std::string tipo,
                                                              std::function<bool(const nlohmann::json&)> cumple,
                                                              std::chrono::milliseconds limite) override {
        co_return co_await obs::protocolo::esperar_evento(cliente_, desde, std::move(tipo), std::move(cumple), limite);
    }

private:
    ClienteObs& cliente_;
};

// `n` is the number of requests sent and counts only when the batch failed as a whole: with n = 3
// the caller gets three copies of the link's error. Answers of a batch that went through pass
// unchanged.
std::vector<Contestado> por_pedido(ResultadoObs<std::vector<Contestado>> r, std::size_t n) {
    if (r.ok()) return std::move(r).valor();
    std::vector<Contestado> todos;
    todos.reserve(n);
    for (std::size_t i = 0; i < n; ++i) todos.push_back(lib::Falla<ErrorObs>{r.error()});
    return todos;
}

}  // namespace

QCoro::Task<std::optional<nlohmann::json>> Canal::esperar_evento(std::uint64_t, std::string,
                                                                 std::function<bool(const nlohmann::json&)>,
                                                                 std::chrono::milliseconds) {
    co_return std::nullopt;
}

QCoro::Task<bool> esperar_lista_de_escenas(Canal& canal, std::uint64_t desde, std::vector<std::string> idas) {
    // Accepts an event once no removed scene is left in its list: with A and B removed, a list
    // that still holds B is turned down and the wait goes on. With no names given, any such event
    // will do.
    std::function<bool(const nlohmann::json&)> sin_ellas = [idas = std::move(idas)](const nlohmann::json& datos) {
        const auto lista = datos.find("scenes");
        if (idas.empty() || lista == datos.end() || !lista->is_array()) return true;
        for (const auto& e : *lista) {
            if (!e.is_object()) continue;
            for (const char* clave : {"sceneName", "sceneUuid"}) {
                const auto v = e.find(clave);
                if (v != e.end() && v->is_string() &&
                    std::find(idas.begin(), idas.end(), v->get_ref<const std::string&>()) != idas.end())
                    return false;
            }
        }
        return true;
    };
    co_return (co_await canal.esperar_evento(desde, std::string("SceneListChanged"), std::move(sin_ellas),
                                             std::chrono::seconds(3)))
        .has_value();
}

// Each round sorts the sources three ways: an answer means still there and looked at again, a
// "gone" error drops the source, and another error puts it in `quedan` without a second look. The
// last look breaks off before the pause, so 30 looks make 29 pauses, about 2.9 seconds plus the
// time of the looks themselves.
QCoro::Task<std::vector<Ida>> esperar_que_suelte(Canal& canal, std::vector<Ida> idas) {
    std::vector<Ida> quedan;  // not confirmed gone: OBS could not tell
    for (int lectura = 1; !idas.empty(); ++lectura) {
        std::vector<Pedido> miradas;
        for (const auto& i : idas)
            miradas.push_back(i.uuid.empty() ? pedido("GetSourceActive", {{"sourceName", i.nombre}})
                                             : pedido("GetSourceActive", {{"sourceUuid", i.uuid}}));
        auto r = co_await lote_por_pedido(canal, std::move(miradas));
        std::vector<Ida> siguen;
        // Relies on one answer per look in the order sent: `r[k]` belongs to `idas[k]`.
        for (std::size_t k = 0; k < idas.size(); ++k) {
            if (r[k].ok())
                siguen.push_back(std::move(idas[k]));
            else if (!ya_no_esta(r[k].error()))
                quedan.push_back(std::move(idas[k]));
        }
        idas = std::move(siguen);
        if (idas.empty() || lectura == LECTURAS_SOLTAR) break;
        co_await canal.pausa(PAUSA_SOLTAR);
    }
    quedan.insert(quedan.end(), std::make_move_iterator(idas.begin()), std::make_move_iterator(idas.end()));
    co_return quedan;
}

// The input pair is tried before the scene pair, so data with both `sceneName` and `inputName`
// yields the input. A name or a uuid alone is enough; a value that is not text counts as absent.
std::optional<Ida> ida_de(const nlohmann::json& datos) {
    if (!datos.is_object()) return std::nullopt;
    auto texto = [&datos](const char* clave) {
        const auto v = datos.find(clave);
        return v != datos.end() && v->is_string() ? v->get<std::string>() : std::string();
    };
    for (const auto& [nombre, uuid] : {std::pair{"inputName", "inputUuid"}, std::pair{"sceneName", "sceneUuid"}}) {
        Ida i{texto(nombre), texto(uuid)};
        if (!i.nombre.empty() || !i.uuid.empty()) return i;
    }
    return std::nullopt;
}

std::string sin_soltar(const std::vector<Ida>& quedan) {
    // A uuid is no name for the streamer: what has only one goes unnamed.
    std::string nombres;
    for (const auto& i : quedan)
        if (!i.nombre.empty()) nombres += (nombres.empty() ? " «" : ", «") + i.nombre + "»";
    // Whole seconds by integer division: 30 looks of 100 ms give 3, and a fraction would be
    // dropped.
    const auto segundos = LECTURAS_SOLTAR * PAUSA_SOLTAR.count() / 1000;
    return std::string(SIN_SOLTAR) + " tras " + std::to_string(segundos) + " segundos aún no ha soltado" +
           (nombres.empty() ? std::string(" lo quitado") : nombres) +
           ": espera un momento antes de volver a usar ese nombre o de deshacer";
}

QCoro::Task<std::vector<Contestado>> lote_por_pedido(Canal& canal, std::vector<Pedido> pedidos) {
    co_return co_await canal.lote_cada_uno(std::move(pedidos));
}

QCoro::Task<std::vector<Contestado>> Canal::lote_cada_uno(std::vector<Pedido> pedidos) {
    Canal& canal = *this;
    const std::size_t n = pedidos.size();
    // Each request's own verdict at the gate, its reads through the channel
    // (reads alone pass the gate with nothing to read): a refused one stays
    // home and the others go, through the channel's own batch.
    puerta_unica::Leer leer = [&canal](std::vector<Pedido> lecturas) { return canal.lote(std::move(lecturas)); };
    puerta_unica::EnEsteEquipo equipo = canal.equipo();
    // Judging has to come before the loop below, which moves the accepted requests out of
    // `pedidos`. The reader borrows the channel, which works because the verdicts are awaited
    // here.
    auto juicio = puerta_unica::juzgar(pedidos, std::move(leer), std::move(equipo));
    auto veredictos = co_await std::move(juicio);
    std::vector<std::optional<Contestado>> en_casa(n);
    std::vector<Pedido> van;
    for (std::size_t i = 0; i < n; ++i) {
        if (veredictos[i])
            en_casa[i] = lib::Falla<ErrorObs>{std::move(*veredictos[i])};
        else
            van.push_back(std::move(pedidos[i]));
    }
    // Counted before the move; when every request was refused, nothing is sent.
    const std::size_t m = van.size();
    std::vector<Contestado> enviados;
    if (m > 0) enviados = por_pedido(co_await canal.lote(std::move(van)), m);
    std::vector<Contestado> todos;
    todos.reserve(n);
    std::size_t k = 0;
    // Puts refusals and answers back in request order. With three requests and the second refused,
    // `enviados` holds two answers and the result is answer 0, the refusal, answer 1; `k` advances
    // only on requests that were sent.
    for (auto& c : en_casa) todos.push_back(c ? std::move(*c) : std::move(enviados[k++]));
    co_return todos;
}

QCoro::Task<std::vector<Contestado>> lote_hasta_fallo_por_pedido(Canal& canal, std::vector<Pedido> pedidos) {
    // Taken before the move, since the vector's size cannot be relied on afterwards.
    const std::size_t n = pedidos.size();
    co_return por_pedido(co_await canal.lote_hasta_fallo(std::move(pedidos)), n);
}

std::unique_ptr<Canal> canal_de(ClienteObs& cliente) { return std::make_unique<CanalCliente>(cliente); }

}  // namespace obs
