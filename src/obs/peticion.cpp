/*
 * Runs the exchanges with OBS as coroutines over one ClienteObs: the handshake, then single
 * requests, batches and waits for an event. Each request is judged by puerta_unica before it is
 * sent, and the gate's own reads come back through lectora into lote_con, on the same connection.
 * Every send takes a fresh id from the client's counter, and the receive loop after it stores
 * events in the client's ring and drops answers with another id. Two exchanges at once on one
 * client would therefore drop each other's answers.
 */
#include "obs/peticion.hpp"

#include "obs/flujo.hpp"

#include <algorithm>

#include "lib/redactor.hpp"
#include "obs/puerta_unica.hpp"

namespace obs::protocolo {

using nlohmann::json;

namespace {

// The op as text for an error message, or "?" when op_de finds no usable number.
std::string op_para_texto(const json& mensaje) {
    if (auto op = op_de(mensaje)) return std::to_string(*op);
    return "?";
}

// Success hands over the data, moved out because c is this function's own copy; failure becomes a
// Rechazada carrying OBS's code and comment.
ResultadoObs<json> como_resultado(Contestacion c) {
    if (c.exito) return std::move(c.datos);
    return error_obs(TipoErrorObs::Rechazada, textos::rechazada(c.codigo, c.comentario));
}

// op_de gives an optional, and an empty one never equals EVENT, so a message without an op is not
// taken for an event.
bool es_evento(const json& mensaje) { return op_de(mensaje) == EVENT; }

// Raises the counter before using it: from 4, the next id ends in 5 and the counter stays at 5.
// Single requests and batches share it, so no id repeats on a client and a late answer can't pass
// for the current one.
std::string siguiente_id(ClienteObs& cliente) {
    ++cliente.contador;
    return std::string(PREFIJO_ID) + std::to_string(cliente.contador);
}

}  // namespace

// What the last gate refuses without reading anything from OBS: a number OBS
// would take wrongly (a frame rate past 32 bits arrives as 0 and OBS divides
// by it), and for a write of settings whatever the table refuses from the
// request alone.
std::optional<ErrorObs> fuera_de_rango(const PeticionLote& p) {
    if (auto motivo = puerta_unica::sin_leer(p))
        return ErrorObs{TipoErrorObs::Rechazada, "No lo mando a OBS: " + *motivo};
    return std::nullopt;
}

// Wraps the pair as a PeticionLote so that both overloads apply the same check; the origin keeps
// the struct's default.
std::optional<ErrorObs> fuera_de_rango(std::string_view tipo, const std::optional<json>& datos) {
    return fuera_de_rango(PeticionLote{std::string(tipo), datos});
}

// Must be the first exchange on a connection, since the server speaks first with its Hello.
// cliente.version is cleared and filled from that Hello, before the password is tried.
QCoro::Task<ResultadoObs<void>> identificarse(std::optional<std::uint64_t> mascara_eventos, ClienteObs& cliente,
                                              std::optional<std::string> contrasena) {
    auto hello = co_await cliente::recibir(cliente, LIMITE_SALUDO);
    if (!hello) co_return lib::Falla<ErrorObs>{hello.error()};
    const json& h = *hello;
    // The "d" check also protects h.at("d") below, which throws when the key is absent.
    if (op_de(h) != HELLO || !h.contains("d")) {
        co_return error_obs(TipoErrorObs::Protocolo, std::string(textos::NO_FUE_HELLO));
    }

    // Stays empty when the Hello asks for no authentication; Identify then goes out without an
    // answer, even if the caller gave a password.
    std::optional<std::pair<std::string, std::string>> reto;  // (challenge, salt)
    cliente.version.clear();
    if (const json& d = h.at("d"); d.is_object() && !d.empty()) {
        if (auto v = d.find("obsWebSocketVersion"); v != d.end() && v->is_string()) cliente.version = v->get<std::string>();
        if (auto a = d.find("authentication"); a != d.end()) reto = leer_autenticacion(*a);
    }

    std::optional<std::string> respuesta;
    if (reto) {
        // Stops before Identify is sent: OBS asked for a password and there is none to answer
        // with.
        if (!contrasena) co_return error_obs(TipoErrorObs::Clave, std::string(textos::SIN_CLAVE));
        // The pair holds the challenge first, while autenticacion takes the salt first, hence
        // second before first.
        respuesta = autenticacion(*contrasena, reto->second, reto->first);
    }

    // Without a mask the field is left out, and obs-websocket applies its default subscriptions.
    if (auto e = cliente::enviar(cliente, identify(respuesta, mascara_eventos)); !e) {
        co_return lib::Falla<ErrorObs>{e.error()};
    }

    // This wait has a full LIMITE_SALUDO of its own, so the two waits of the handshake can add up
    // to 8000 ms.
    auto identificado = co_await cliente::recibir(cliente, LIMITE_SALUDO);
    if (!identificado) {
        // OBS answers a wrong password by closing the session with its own
        // status; a socket that merely dropped says nothing about the password.
        if (identificado.error().tipo == TipoErrorObs::Conexion) {
            const auto& fin = cliente.flujo().fin();
            if (fin && fin->codigo == CIERRE_AUTENTICACION)
                co_return error_obs(TipoErrorObs::Clave, textos::clave_no_coincide(identificado.error().mensaje));
            co_return error_obs(TipoErrorObs::Conexion, textos::cortada_al_identificarnos(identificado.error().mensaje));
        }
        co_return lib::Falla<ErrorObs>{identificado.error()};
    }
    if (op_de(*identificado) != IDENTIFIED) {
        co_return error_obs(TipoErrorObs::Protocolo, textos::op_inesperado(op_para_texto(*identificado)));
    }
    co_return lib::Nada{};
}

namespace {

// Declared ahead because the calls form a circle: lote_con hands lectora to the gate, and the
// function lectora returns calls lote_con.
QCoro::Task<ResultadoObs<ResultadosLote>> lote_con(ClienteObs& cliente, std::vector<PeticionLote> peticiones,
                                                   std::chrono::milliseconds plazo, bool parar_al_fallar);
puerta_unica::Leer lectora(ClienteObs& cliente);

QCoro::Task<ResultadoObs<ResultadosLote>> mandar_lote(ClienteObs& cliente, std::vector<PeticionLote> peticiones,
                                                      std::chrono::milliseconds plazo, bool parar_al_fallar);

// Gate first, then the wire. The gate's reads re-enter here as a batch of their own, so the
// recursion ends only when a judged batch needs no reads. plazo starts to count in mandar_lote;
// the gate's reads have PLAZO_LECTURAS instead.
QCoro::Task<ResultadoObs<ResultadosLote>> lote_con(ClienteObs& cliente, std::vector<PeticionLote> peticiones,
                                                   std::chrono::milliseconds plazo, bool parar_al_fallar) {
    // An empty batch succeeds with an empty list: no verdict, no id used, nothing sent.
    if (peticiones.empty()) co_return ResultadosLote{};
    // One refused request keeps the whole batch home: its other requests may
    // depend on that one.
    puerta_unica::EnEsteEquipo equipo = puerta_unica::de_este_equipo(cliente.en_esta_maquina());
    auto juicio = puerta_unica::juzgar_lote(peticiones, lectora(cliente), std::move(equipo));
    if (auto e = co_await std::move(juicio)) co_return lib::Falla<ErrorObs>{std::move(*e)};
    // The vector is given away only after the verdict, because the gate was handed the same one.
    co_return co_await mandar_lote(cliente, std::move(peticiones), plazo, parar_al_fallar);
}

// A batch the last gate already let through, on the wire.
QCoro::Task<ResultadoObs<ResultadosLote>> mandar_lote(ClienteObs& cliente, std::vector<PeticionLote> peticiones,
                                                      std::chrono::milliseconds plazo, bool parar_al_fallar) {
    ResultadosLote salida;
    // milliseconds::max() means no overall limit. It is kept apart because adding it to the
    // present time would overflow.
    const bool acotado = plazo != std::chrono::milliseconds::max();
    const auto fin = acotado ? cliente.reloj().monotono() + plazo : std::chrono::steady_clock::time_point::max();
    const std::string id = siguiente_id(cliente);
    if (auto e = cliente::enviar(cliente, request_batch(id, peticiones, parar_al_fallar)); !e)
        co_return lib::Falla<ErrorObs>{e.error()};
    for (;;) {
        // The wait for one message is LIMITE_RESPUESTA, cut to what is left of plazo. With a plazo
        // of 3000 ms and 1200 gone, it is min(10000, 1800) = 1800. With no plazo, arriving events
        // keep renewing the wait.
        auto limite = LIMITE_RESPUESTA;
        if (acotado) {
            const auto queda =
                std::chrono::duration_cast<std::chrono::milliseconds>(fin - cliente.reloj().monotono());
            // The cast drops fractions, so less than one whole millisecond left already counts as
            // time run out.
            if (queda.count() <= 0)
                co_return error_obs(TipoErrorObs::Tiempo, std::string(textos::DEJO_DE_CONTESTAR));
            limite = std::min(limite, queda);
        }
        auto m = co_await cliente::recibir(cliente, limite);
        if (!m) co_return lib::Falla<ErrorObs>{std::move(m).error()};
        json& mensaje = *m;
        if (es_evento(mensaje)) {
            cliente.guardar_evento(std::move(mensaje));
            continue;
        }
        // Answers to batches or requests that timed out earlier still arrive on this connection;
        // their ids differ, so they are passed over.
        if (!es_respuesta_de_lote_a(mensaje, id)) continue;
        // One slot for each request, in request order, empty where OBS gave no usable result.
        auto contestaciones = leer_lote(mensaje, id, peticiones.size());
        salida.reserve(peticiones.size());
        // Tells the two reasons for an empty slot apart. Say the first of three requests succeeds,
        // the second fails and the third has no result: with parar_al_fallar the third gets
        // NO_SE_ENVIO, because OBS stopped there; without it, the gap is a Protocolo error.
        bool fallo_antes = false;
        for (std::size_t i = 0; i < peticiones.size(); ++i) {
            if (contestaciones[i]) {
                fallo_antes = fallo_antes || !contestaciones[i]->exito;
                salida.push_back(como_resultado(std::move(*contestaciones[i])));
            } else if (parar_al_fallar && fallo_antes) {
                salida.push_back(error_obs(TipoErrorObs::Rechazada, std::string(textos::NO_SE_ENVIO)));
            } else {
                salida.push_back(error_obs(TipoErrorObs::Protocolo,
                                           "OBS no devolvió el resultado de «" + peticiones[i].tipo + "» dentro del lote"));
            }
        }
        co_return salida;
    }
}

// The door's own reads go out on the same connection, within their time.
puerta_unica::Leer lectora(ClienteObs& cliente) {
    // Holds cliente by reference, so the client must outlive the returned function. The reads
    // themselves are moved into lote_con's own frame. A failed read does not stop the others, as
    // parar_al_fallar is false.
    return [&cliente](std::vector<PeticionLote> lecturas) {
        return lote_con(cliente, std::move(lecturas), puerta_unica::PLAZO_LECTURAS, false);
    };
}

}  // namespace

// Judged as a batch of one, then sent alone. There is no overall limit: each message that arrives,
// even an event, starts a new LIMITE_RESPUESTA.
QCoro::Task<ResultadoObs<json>> peticion(ClienteObs& cliente, std::string tipo, std::optional<json> datos,
                                         Origen origen) {
    {
        // Copies, because tipo and datos are needed again for the text sent below; the block frees
        // them before the wait for OBS.
        std::vector<PeticionLote> sola = {PeticionLote{tipo, datos, origen}};
        puerta_unica::EnEsteEquipo equipo = puerta_unica::de_este_equipo(cliente.en_esta_maquina());
        auto juicio = puerta_unica::juzgar_lote(sola, lectora(cliente), std::move(equipo));
        if (auto e = co_await std::move(juicio)) co_return lib::Falla<ErrorObs>{std::move(*e)};
    }
    const std::string id = siguiente_id(cliente);
    // The text is written straight from datos, without first copying it into a message tree.
    if (auto e = cliente::enviar_texto(cliente, texto_request(id, tipo, datos)); !e) co_return lib::Falla<ErrorObs>{e.error()};
    for (;;) {
        auto m = co_await cliente::recibir(cliente, LIMITE_RESPUESTA);
        if (!m) co_return lib::Falla<ErrorObs>{std::move(m).error()};
        json& mensaje = *m;
        if (es_evento(mensaje)) {
            cliente.guardar_evento(std::move(mensaje));
            continue;
        }
        // Answers to requests that gave up earlier carry older ids and are skipped.
        if (es_respuesta_a(mensaje, id)) co_return como_resultado(leer_contestacion(std::move(mensaje.at("d"))));
    }
}

// No overall limit, though each message must still arrive within LIMITE_RESPUESTA.
QCoro::Task<ResultadoObs<ResultadosLote>> lote(ClienteObs& cliente, std::vector<PeticionLote> peticiones) {
    co_return co_await lote_con(cliente, std::move(peticiones), std::chrono::milliseconds::max(), false);
}

QCoro::Task<ResultadoObs<ResultadosLote>> lote(ClienteObs& cliente, std::vector<PeticionLote> peticiones,
                                               std::chrono::milliseconds plazo) {
    co_return co_await lote_con(cliente, std::move(peticiones), plazo, false);
}

// The true reaches OBS as haltOnFailure, and also makes mandar_lote report the requests after the
// failure as not run.
QCoro::Task<ResultadoObs<ResultadosLote>> lote_hasta_fallo(ClienteObs& cliente, std::vector<PeticionLote> peticiones) {
    co_return co_await lote_con(cliente, std::move(peticiones), std::chrono::milliseconds::max(), true);
}

// peticiones lives in this coroutine's frame, so it stays valid through the whole await even if
// the gate keeps only a reference to it.
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar(ClienteObs& cliente, std::vector<PeticionLote> peticiones) {
    puerta_unica::EnEsteEquipo equipo = puerta_unica::de_este_equipo(cliente.en_esta_maquina());
    auto juicio = puerta_unica::juzgar(peticiones, lectora(cliente), std::move(equipo));
    co_return co_await std::move(juicio);
}

// Here equipo comes from the caller, where the other exchanges build it from the client.
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar_pasos(ClienteObs& cliente, std::vector<PeticionLote> pasos,
                                                              std::vector<bool> a_la_vista,
                                                              puerta_unica::EnEsteEquipo equipo) {
    auto juicio = puerta_unica::juzgar_pasos(pasos, std::move(a_la_vista), lectora(cliente), std::move(equipo));
    co_return co_await std::move(juicio);
}

// Splits by verdict, sends what passed and merges both in request order. If the second of three is
// refused, van holds the first and third, and the result is enviados[0], the refusal, enviados[1].
// It calls mandar_lote directly: lote_con would judge again, and a single refusal there stops the
// whole batch.
QCoro::Task<ResultadosLote> lote_por_pedido(ClienteObs& cliente, std::vector<PeticionLote> peticiones) {
    const std::size_t n = peticiones.size();
    // Each request judged once, the gate's reads within their time.
    puerta_unica::EnEsteEquipo equipo = puerta_unica::de_este_equipo(cliente.en_esta_maquina());
    auto juicio = puerta_unica::juzgar(peticiones, lectora(cliente), std::move(equipo));
    auto veredictos = co_await std::move(juicio);
    std::vector<PeticionLote> van;
    for (std::size_t i = 0; i < n; ++i)
        if (!veredictos[i]) van.push_back(std::move(peticiones[i]));
    ResultadosLote enviados;
    // With every request refused, nothing goes on the wire.
    if (!van.empty()) {
        // Counted before van is moved away, for the failure branch below.
        const std::size_t m = van.size();
        auto r = co_await mandar_lote(cliente, std::move(van), std::chrono::milliseconds::max(), false);
        // Either branch must leave one entry in enviados for each request sent, since the merge
        // below indexes it without a check.
        if (r.ok()) enviados = std::move(r).valor();
        else
            for (std::size_t i = 0; i < m; ++i) enviados.push_back(lib::Falla<ErrorObs>{r.error()});
    }
    ResultadosLote todos;
    todos.reserve(n);
    // Advances only on requests that were sent, so it stays in step with enviados while the loop
    // walks all the verdicts.
    std::size_t k = 0;
    for (auto& v : veredictos) {
        if (v) todos.push_back(lib::Falla<ErrorObs>{std::move(*v)});
        else todos.push_back(std::move(enviados[k++]));
    }
    co_return todos;
}

// Searches the ring first, then the wire. A caller that takes desde before sending the request
// that sets the event off also finds an event that arrived ahead of that request's answer.
QCoro::Task<std::optional<json>> esperar_evento(ClienteObs& cliente, std::uint64_t desde, std::string tipo,
                                                std::function<bool(const json&)> cumple,
                                                std::chrono::milliseconds limite) {
    // Returns a copy of the event's data when type and cumple both agree. Missing or non-object
    // eventData becomes an empty object, so cumple is always given an object.
    auto datos_si_encaja = [&](const json& mensaje) -> std::optional<json> {
        const auto d = mensaje.find("d");
        if (d == mensaje.end() || !d->is_object()) return std::nullopt;
        const auto t = d->find("eventType");
        if (t == d->end() || !t->is_string() || t->get_ref<const std::string&>() != tipo) return std::nullopt;
        const auto datos = d->find("eventData");
        json e = datos != d->end() && datos->is_object() ? *datos : json::object();
        if (!cumple(e)) return std::nullopt;
        return e;
    };
    // What came while earlier requests waited.
    const auto& anillo = cliente.eventos();
    // How many events have already left the ring, which gives each kept one its number. With 130
    // stored and 100 kept this is 30, so anillo[0] is event 31; with desde at 35, the first one
    // looked at is anillo[5], event 36.
    const std::uint64_t antes_del_anillo = cliente.eventos_guardados() - anillo.size();
    for (std::size_t i = 0; i < anillo.size(); ++i) {
        if (antes_del_anillo + i + 1 <= desde) continue;
        if (auto e = datos_si_encaja(anillo[i])) co_return e;
    }
    // One fixed end for the whole wait: events that don't match do not extend it, unlike the waits
    // for an answer.
    const auto fin = cliente.reloj().monotono() + limite;
    for (;;) {
        const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - cliente.reloj().monotono());
        if (queda.count() <= 0) co_return std::nullopt;
        auto m = co_await cliente::recibir(cliente, queda);
        if (!m) co_return std::nullopt;
        // Anything else is the late answer of a request that gave up: nobody
        // waits for it any more.
        if (!es_evento(*m)) continue;
        // Tested before the message is moved into the ring; e is a copy, so it survives the move.
        // The matching event is stored too, and a later wait can still find it.
        auto e = datos_si_encaja(*m);
        cliente.guardar_evento(std::move(*m));
        if (e) co_return e;
    }
}

}  // namespace obs::protocolo

namespace obs::cliente {

// The client is handed out only once identified, because obs-websocket accepts no requests before
// that. The caller then owns the connection.
QCoro::Task<ResultadoObs<ClienteObs>> conectar(std::string url, std::optional<std::string> contrasena,
                                               std::shared_ptr<plataforma::Reloj> reloj) {
    // Every way in (the command, a plan's reconnection after a restart) passes
    // here: the password in use is hidden from then on wherever text is
    // redacted, the logs of typed messages included.
    if (contrasena) lib::recordar_secreto(*contrasena);
    auto abierto = co_await abrir(url, std::move(reloj));
    if (!abierto) co_return abierto;
    ClienteObs cliente = std::move(abierto).valor();
    auto saludo = co_await protocolo::identificarse(std::nullopt, cliente, std::move(contrasena));
    // A failed handshake drops the connection here, without a close frame.
    if (!saludo) co_return lib::Falla<ErrorObs>{saludo.error()};
    co_return cliente;
}

}  // namespace obs::cliente
