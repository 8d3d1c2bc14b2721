/*
 * Reads the stream's status once for the live bar and turns it into a Lectura. leer takes the
 * shared connection under one deadline, sends the request and passes the answer to
 * de_estado_emision; when the connection or the time runs out, sin_turno judges by the last sign
 * of life. EstadoVivo carries the previous byte sample and that sign of life from one read to the
 * next. en_json gives the result its form for the page.
 */
#include "obs/vivo.hpp"

#include <cmath>
#include <vector>

#include "obs/leer.hpp"
#include "obs/peticion.hpp"

namespace obs::vivo {

namespace {

using Instante = std::chrono::steady_clock::time_point;

const char* texto(Respuesta r) {
    switch (r) {
        case Respuesta::responde: return "responde";
        case Respuesta::no_responde: return "no_responde";
        case Respuesta::ocupado: return "ocupado";
        case Respuesta::desconectado: return "desconectado";
    }
    return "desconectado";
}

}  // namespace

Lectura de_estado_emision(const nlohmann::json& estado, std::optional<EstadoVivo::Muestra>& anterior, Instante ahora) {
    Lectura l;
    l.obs = Respuesta::responde;
    l.emitiendo = leer::booleano(estado, "outputActive").value_or(false);
    // Dropping the sample keeps the next stream from being measured against this one's bytes.
    if (!l.emitiendo) {
        anterior.reset();
        return l;
    }
    l.duracionMs = leer::entero_positivo(estado, "outputDuration").value_or(0);
    l.perdidos = leer::entero_positivo(estado, "outputSkippedFrames").value_or(0);
    l.totales = leer::entero_positivo(estado, "outputTotalFrames").value_or(0);
    if (l.totales > 0)
        l.porcentajePerdidos = std::round(static_cast<double>(l.perdidos) / static_cast<double>(l.totales) * 1000.0) / 10.0;
    const auto bytes = leer::entero_positivo(estado, "outputBytes");
    // A rate needs an earlier sample, a counter that did not shrink and time elapsed. For example,
    // 750000 bytes more in 1000 ms gives 6000 kbps.
    if (bytes && anterior && *bytes >= anterior->bytes && ahora > anterior->cuando) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ahora - anterior->cuando).count();
        // bytes per millisecond × 8 = kilobits per second
        l.kbps = static_cast<std::uint64_t>(
            std::llround(static_cast<double>(*bytes - anterior->bytes) * 8.0 / static_cast<double>(ms)));
    }
    // A counter that went back is a new stream: start measuring again.
    if (bytes) anterior = EstadoVivo::Muestra{*bytes, ahora};
    else anterior.reset();
    return l;
}

// The limit is exclusive: a message 2999 ms old means busy, one 3000 ms old means no answer.
// Without any known message the verdict is also no answer.
Respuesta sin_turno(const std::shared_ptr<const Instante>& latido, Instante ahora) {
    if (latido && ahora - *latido < LIMITE) return Respuesta::ocupado;
    return Respuesta::no_responde;
}

QCoro::Task<Lectura> leer(std::shared_ptr<EstadoObs> estado, std::shared_ptr<EstadoVivo> vivo) {
    Lectura l;
    if (!estado || !vivo) co_return l;
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE;
    // A first look without waiting: a missing or closed session is reported at once, and a live
    // one leaves its latido for sin_turno. The look goes out of scope before the wait below asks
    // for the same lock.
    if (auto mirada = estado->conexion->intentar()) {
        if (!(*mirada)->has_value() || (**mirada)->cerrada()) co_return l;
        vivo->latido = (**mirada)->latido();
    }
    // The wait is made in statements of its own: GCC 12 destroys a lambda
    // temporary inside a co_await expression twice (and with it the clock
    // it holds).
    lib::CerrojoAsync::Armar armar = [reloj, limite](std::function<void()> aviso) {
        return std::shared_ptr<void>(reloj->alarma(limite, std::move(aviso)));
    };
    auto espera = estado->conexion->tomar_hasta(std::move(armar));
    auto acceso = co_await std::move(espera);
    if (!acceso) {
        l.obs = sin_turno(vivo->latido, reloj->monotono());
        co_return l;
    }
    // Checked again because the session may have closed or gone while this read waited its turn.
    if (!(*acceso)->has_value() || (**acceso)->cerrada()) co_return l;
    vivo->latido = (**acceso)->latido();
    // OBS gets only what the wait left over: after 1200 ms in the queue, 1800 ms remain.
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (queda.count() <= 0) {
        l.obs = sin_turno((**acceso)->latido(), reloj->monotono());
        co_return l;
    }
    std::vector<protocolo::PeticionLote> peticiones(1);
    peticiones[0].tipo = "GetStreamStatus";
    auto lote = co_await protocolo::lote(***acceso, std::move(peticiones), queda);
    // Released as soon as the answer is in, so other commands need not wait for the figures to be
    // worked out.
    acceso->soltar();
    if (!lote.ok()) {
        // Out of time: OBS does not answer. Anything else ended the link,
        // which the page's own watch then picks up.
        l.obs = lote.error().tipo == TipoErrorObs::Tiempo ? Respuesta::no_responde : Respuesta::desconectado;
        co_return l;
    }
    if (lote->size() != 1 || !(*lote)[0].ok()) {
        // OBS answered, only not with the figures.
        l.obs = Respuesta::responde;
        // Without figures there is no sample for this read, so the next one starts the bitrate
        // afresh.
        vivo->anterior.reset();
        co_return l;
    }
    co_return de_estado_emision(*(*lote)[0], vivo->anterior, reloj->monotono());
}

// kbps is null, not 0, when no rate could be measured, so the page can tell the two apart.
nlohmann::ordered_json en_json(const Lectura& l) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["obs"] = texto(l.obs);
    o["emitiendo"] = l.emitiendo;
    o["duracionMs"] = l.duracionMs;
    o["kbps"] = l.kbps ? nlohmann::ordered_json(*l.kbps) : nlohmann::ordered_json(nullptr);
    o["perdidos"] = l.perdidos;
    o["totales"] = l.totales;
    o["porcentajePerdidos"] = l.porcentajePerdidos;
    return o;
}

}  // namespace obs::vivo
