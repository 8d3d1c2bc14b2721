#pragma once
// How the snapshot capture and the restore talk to OBS. Both read and write a
// lot of independent things, so they send them as request batches (one batch
// per phase whose requests only depend on earlier phases), run one after the
// other by OBS, each answer in its request's place. The live connection is one
// channel; the unit tests bring an in-memory one.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "obs/error.hpp"
#include "obs/protocolo.hpp"
#include "obs/puerta_unica.hpp"

namespace obs {

class ClienteObs;

using Pedido = protocolo::PeticionLote;
using Contestado = ResultadoObs<nlohmann::json>;

inline Pedido pedido(std::string tipo) { return Pedido{std::move(tipo), std::nullopt}; }
inline Pedido pedido(std::string tipo, nlohmann::json datos) { return Pedido{std::move(tipo), std::move(datos)}; }
// A request that says who built it, for the last gate before the wire.
inline Pedido pedido(std::string tipo, nlohmann::json datos, protocolo::Origen origen) {
    return Pedido{std::move(tipo), std::move(datos), origen};
}

// "GetProfileParameter" for one parameter of the current profile.
inline Pedido pedido_parametro(const char* categoria, const char* nombre) {
    return pedido("GetProfileParameter", {{"parameterCategory", categoria}, {"parameterName", nombre}});
}

// A number for a request's data: OBS's JSON has no infinities, so -inf dB (a
// fader at silence) and NaN travel as null.
inline nlohmann::json numero_o_nulo(double x) { return std::isfinite(x) ? nlohmann::json(x) : nlohmann::json(nullptr); }

class Canal {
public:
    virtual ~Canal() = default;

    // The obs-websocket version OBS announced; empty when it named none.
    virtual std::string version_obs() const = 0;
    // Whether OBS runs on this machine, so that a file it names can be looked
    // at here. A channel that cannot tell says no.
    virtual bool en_esta_maquina() const { return false; }
    // How the last gate reads the files of OBS's profiles, to weigh a switch
    // of profile: only those of an OBS on this machine.
    virtual puerta_unica::EnEsteEquipo equipo() const { return puerta_unica::de_este_equipo(en_esta_maquina()); }

    // Sends the requests in order as one batch. When OBS answered the batch:
    // one result per request, in the same order, each its own answer or
    // refusal. When the batch as a whole failed (the connection broke, OBS
    // stopped answering): the link's error, and nothing of the batch can be
    // trusted, not even which requests OBS ran.
    virtual QCoro::Task<ResultadoObs<std::vector<Contestado>>> lote(std::vector<Pedido> pedidos) = 0;

    // The same, stopped by OBS at the first request that fails: a change that
    // depends on the reads before it in the batch goes out only when they all
    // succeeded. The requests after the failed one were not run, and each
    // carries textos::NO_SE_ENVIO.
    virtual QCoro::Task<ResultadoObs<std::vector<Contestado>>> lote_hasta_fallo(std::vector<Pedido> pedidos) = 0;

    // Each request judged at the last gate once, a refused one kept home with
    // its own refusal and the others sent as one batch (lote_por_pedido
    // below). The live connection judges with its own reads, each within its
    // time; a channel of its own judges through lote().
    virtual QCoro::Task<std::vector<Contestado>> lote_cada_uno(std::vector<Pedido> pedidos);

    // One request on its own, for the few steps that must see each answer
    // before sending the next (the profile switch of the live bitrate).
    virtual QCoro::Task<Contestado> una(Pedido pedido) = 0;

    // A pause between two polls of OBS (the wait for scenes just created).
    virtual QCoro::Task<void> pausa(std::chrono::milliseconds cuanto) = 0;

    // OBS's own word that something happened, for the changes OBS finishes
    // after answering the order (an output starting or stopping). Take the
    // mark before sending the order, so that an older event never answers
    // for it; then wait for the first event of type `tipo` after the mark
    // whose eventData `cumple` accepts, up to `limite`. Nothing when the time
    // runs out or the link broke (the next request says how). A channel that
    // carries no events answers nothing at once.
    virtual std::uint64_t marca_eventos() const { return 0; }
    // Whether esperar_evento really waits for OBS up to its limit (the live
    // connection does): a poll between two waits needs no pause of its own.
    virtual bool espera_eventos() const { return false; }
    virtual QCoro::Task<std::optional<nlohmann::json>> esperar_evento(std::uint64_t desde, std::string tipo,
                                                                      std::function<bool(const nlohmann::json&)> cumple,
                                                                      std::chrono::milliseconds limite);
};

// A batch whose outcome is spread over its requests: when the batch as a whole
// failed, every request carries the link's error. For the restore, which
// records each request's outcome as a step of its own. A request the last
// gate refuses (a number OBS cannot take, a setting the table does not
// allow, what OBS would end up holding) stays home with its own refusal, and
// the others go: in such a batch they go on after a failed one all the same.
QCoro::Task<std::vector<Contestado>> lote_por_pedido(Canal& canal, std::vector<Pedido> pedidos);

// OBS answers a look at its scenes from its window's own list, which the
// window updates on a thread of its own after a scene is removed: a look sent
// meanwhile has ended OBS (a busy machine makes the window late). After a
// removal, wait for OBS's word that the list changed, `desde` being the mark
// taken before the removal was sent; a link without events, or a word that
// never comes, goes on after the wait. With several scenes removed at once,
// `idas` names them (names or uuids): the wait ends at the word whose list
// holds none of them, since OBS says so once per scene; a word without a
// readable list ends it all the same. True when the word came.
QCoro::Task<bool> esperar_lista_de_escenas(Canal& canal, std::uint64_t desde, std::vector<std::string> idas = {});
// A source a removal took away, for the wait below: looked up by uuid when
// one is known, else by name; the name is what the streamer reads.
struct Ida {
    std::string nombre;
    std::string uuid;
    bool operator==(const Ida&) const = default;
};

// OBS answers RemoveInput and RemoveScene at once but lets the source go on a
// later video frame: until then reads still find it and its name is taken.
// Work that reads OBS or reuses a name after a removal waits here: one look
// per source (GetSourceActive, which OBS answers "not found" only once the
// source is gone for good), repeated for those still there, at most
// LECTURAS_SOLTAR looks PAUSA_SOLTAR apart through the channel's own pause,
// so the event loop runs meanwhile. A look OBS answers otherwise (a broken
// link, a refusal) ends the wait for that source unconfirmed. What OBS had not
// let go by then (or could not say) is returned; empty when everything is gone.
inline constexpr int LECTURAS_SOLTAR = 30;
inline constexpr std::chrono::milliseconds PAUSA_SOLTAR{100};
QCoro::Task<std::vector<Ida>> esperar_que_suelte(Canal& canal, std::vector<Ida> idas);
// The removed input or scene that the request's data names (inputName,
// inputUuid, sceneName or sceneUuid); nothing when it names none.
std::optional<Ida> ida_de(const nlohmann::json& datos);
// Why the removal of `quedan` (not empty) cannot be counted as done yet.
// Every such reason opens with SIN_SOLTAR, which a journal's undo reads to
// know the removal ended with OBS still holding the source.
inline constexpr std::string_view SIN_SOLTAR = "OBS lo quitó, pero";
std::string sin_soltar(const std::vector<Ida>& quedan);

// The same over lote_hasta_fallo: reads, then the change that needs them,
// then its read-back, in one round trip.
QCoro::Task<std::vector<Contestado>> lote_hasta_fallo_por_pedido(Canal& canal, std::vector<Pedido> pedidos);

// The channel over a live connection; the connection must outlive it. Pauses
// go through the process clock, so tests on the fake clock do not wait.
std::unique_ptr<Canal> canal_de(ClienteObs& cliente);

}  // namespace obs
