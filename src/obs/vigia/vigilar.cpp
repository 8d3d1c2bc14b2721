/*
 * Decides when a live moment becomes a clip, and runs the loop that feeds those decisions. vigilar
 * takes OBS and chat messages one at a time and hands them to Vigia, whose detectors turn levels
 * and messages into triggers; decidir_sonido and decidir_chat then either add a value to the last
 * clip or call guardar. Both paths share clips_, which also gives the hourly limit and the summary
 * when the stream ends. Vigia reaches the outside only through Puerto, which puerto_de ties to a
 * session and a publisher.
 */
#include "obs/vigia/vigilar.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "obs/acciones/clips.hpp"
#include "obs/canal.hpp"
#include "obs/peticion.hpp"
#include "plataforma/reloj.hpp"

namespace obs::vigia {

using nlohmann::json;

namespace {

constexpr std::string_view PREFIJO_RUTA = "guardado en ";
constexpr std::string_view SIN_OBS = "OBS no está conectado ahora mismo";

// Reads a counter without ever failing: a missing key, a fractional number or a negative one gives
// 0. Unsigned values are read as such, because those above the int64 maximum would not survive the
// signed read.
std::uint64_t entero_o_cero(const json& j, const char* clave) {
    if (!j.is_object()) return 0;
    auto it = j.find(clave);
    if (it == j.end() || !it->is_number_integer()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    const auto v = it->get<std::int64_t>();
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
}

}  // namespace

// A missing value adds nothing. For example, 6 dB over the base alone scores 0.5, while 6 dB
// together with a chat factor of 3 scores 0.5 + 1 + 1 = 2.5.
float puntuacion(const ClipGuardado& c) {
    float p = 0;
    if (c.sobreBaseDb) p += *c.sobreBaseDb / 12.0f;
    if (c.chatX) p += *c.chatX / 3.0f;
    if (c.sobreBaseDb && c.chatX) p += 1.0f;
    return p;
}

// Greedy choice: clips are tried from the best score down, and each is kept only if it is far
// enough from those already kept. With clips at seconds 100, 150 and 300 scoring 2, 3 and 1, 150
// goes in first, 100 is dropped for being 50 s away, and 300 goes in, so the result is 150, 300.
// The pointers refer to the caller's list, which must not change meanwhile.
std::vector<MejorClip> mejores_clips(const std::vector<ClipGuardado>& clips) {
    std::vector<const ClipGuardado*> orden;
    orden.reserve(clips.size());
    for (const auto& c : clips) orden.push_back(&c);
    std::stable_sort(orden.begin(), orden.end(),
                     [](const ClipGuardado* a, const ClipGuardado* b) { return puntuacion(*a) > puntuacion(*b); });
    std::vector<const ClipGuardado*> elegidos;
    for (const auto* c : orden) {
        if (elegidos.size() == 3) break;
        const bool lejos = std::all_of(elegidos.begin(), elegidos.end(), [&](const ClipGuardado* e) {
            // The seconds are unsigned, so the smaller is taken from the larger; the other way
            // round would wrap to a huge distance.
            const auto d = c->segundo > e->segundo ? c->segundo - e->segundo : e->segundo - c->segundo;
            return d >= 90;
        });
        if (lejos) elegidos.push_back(c);
    }
    std::stable_sort(elegidos.begin(), elegidos.end(),
                     [](const ClipGuardado* a, const ClipGuardado* b) { return a->segundo < b->segundo; });
    std::vector<MejorClip> out;
    for (const auto* c : elegidos) out.push_back(MejorClip{c->segundo, c->ruta, c->sobreBaseDb, c->chatX});
    return out;
}

std::optional<float> nivel_de(const json& datos, const std::string& entrada) {
    if (!datos.is_object()) return std::nullopt;
    auto entradas = datos.find("inputs");
    if (entradas == datos.end() || !entradas->is_array()) return std::nullopt;
    for (const json& e : *entradas) {
        if (!e.is_object()) continue;
        auto nombre = e.find("inputName");
        if (nombre == e.end() || !nombre->is_string() || nombre->get_ref<const std::string&>() != entrada) continue;
        auto niveles = e.find("inputLevelsMul");
        // The first input with the right name settles the answer; later entries are not searched
        // even if this one has no levels.
        if (niveles == e.end() || !niveles->is_array()) return std::nullopt;
        std::optional<float> mayor;
        for (const json& canal : *niveles) {
            // Only the first number of each channel is used. Channels that are empty or not
            // numeric are skipped, and if none is left the result is none, which medidores treats
            // as no sample.
            if (!canal.is_array() || canal.empty() || !canal.front().is_number()) continue;
            const float v = canal.front().get<float>();
            // A NaN gives way to the other number.
            if (!mayor || std::isnan(*mayor) || (!std::isnan(v) && v > *mayor)) mayor = v;
        }
        return mayor;
    }
    return std::nullopt;
}

float a_decibelios(float nivel) {
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // lands here. An ordinary level of 0.5 gives about -6 dB, and 0.000001 would give -120 and is
    // raised to -100.
    if (!(nivel > 0.0f) || !std::isfinite(nivel)) return -100.0f;
    return std::max(20.0f * std::log10(nivel), -100.0f);
}

Vigia::Vigia(std::string entrada, AjustesVigia ajustes, chat_twitch::AjustesChat ajustes_chat, bool en_directo,
             Puerto puerto)
    : entrada_(std::move(entrada)),
      puerto_(std::move(puerto)),
      en_directo_(en_directo),
      sonido_(ajustes),
      hype_(ajustes_chat) {}

void Vigia::empezar() { puerto_.publicar(Escuchando{entrada_}); }

// Anything that lacks the expected shape is ignored without an error. In the OBS WebSocket
// protocol op 5 marks an event, so answers to requests stop at that check.
QCoro::Task<void> Vigia::mensaje_obs(json m) {
    if (!m.is_object()) co_return;
    auto op = m.find("op");
    if (op == m.end() || !op->is_number_integer() || op->get<std::int64_t>() != 5) co_return;
    auto d = m.find("d");
    if (d == m.end() || !d->is_object()) co_return;
    auto tipo = d->find("eventType");
    if (tipo == d->end() || !tipo->is_string()) co_return;
    const std::string& t = tipo->get_ref<const std::string&>();
    json datos;
    // Only eventData is moved out of the message; t still refers to the text of eventType inside
    // m, which lives until this coroutine ends.
    if (auto ed = d->find("eventData"); ed != d->end()) datos = std::move(*ed);
    if (t == "InputVolumeMeters") {
        co_await medidores(std::move(datos));
    } else if (t == "StreamStateChanged") {
        estado_salida(datos);
    }
}

// Each meters event also drives the frame poll, so no timer is needed, but without meters there is
// no poll either. The poll comes before the level is looked up and therefore runs even when the
// input is missing from the event.
QCoro::Task<void> Vigia::medidores(json datos) {
    if (en_directo_) {
        const std::uint64_t ahora = puerto_.ahora_ms();
        // The min keeps the unsigned subtraction from wrapping if the clock reads less than the
        // last poll.
        if (ahora - std::min(ahora, ultimo_sondeo_) >= SONDEO_MS) {
            // Noted before the request, so a failed poll also waits the full interval before the
            // next one.
            ultimo_sondeo_ = ahora;
            std::optional<json> estado = co_await puerto_.estado_stream();
            if (estado) {
                auto aviso = avisos_.frames(entero_o_cero(*estado, "outputSkippedFrames"),
                                            entero_o_cero(*estado, "outputTotalFrames"));
                if (aviso) puerto_.publicar(*aviso);
            }
        }
    } else {
        avisos_.sin_frames();
    }
    const auto nivel = nivel_de(datos, entrada_);
    if (!nivel) co_return;
    const float db = a_decibelios(*nivel);
    // Read again because the poll above may have taken time.
    const std::uint64_t ahora = puerto_.ahora_ms();
    if (en_directo_) {
        auto avisos = avisos_.muestra(ahora, db, entrada_);
        if (avisos.mudo) puerto_.publicar(*avisos.mudo);
        if (avisos.satura) puerto_.publicar(std::move(*avisos.satura));
    } else {
        avisos_.sin_directo();
    }
    // The sound detector gets its sample on air or not; only the live warnings depend on
    // en_directo_.
    if (auto sobre = sonido_.muestra(ahora, db)) co_await decidir_sonido(*sobre);
}

// Builds the same data as an OBS stream event, so both routes share the end-of-stream handling.
void Vigia::fijar_directo(bool en_directo) { estado_salida(json{{"outputActive", en_directo}}); }

void Vigia::estado_salida(const json& datos) {
    if (!datos.is_object()) return;
    auto activo = datos.find("outputActive");
    if (activo == datos.end() || !activo->is_boolean()) return;
    const bool nuevo = activo->get<bool>();
    // Only the change from live to off air sums up, so a repeated "not active" publishes nothing
    // twice. The total counts all the clips, not just the ones picked. Clearing the list also
    // restarts the hourly count and leaves no clip to reinforce.
    if (en_directo_ && !nuevo && !clips_.empty()) {
        puerto_.publicar(DirectoTerminado{mejores_clips(clips_), clips_.size()});
        clips_.clear();
    }
    en_directo_ = nuevo;
}

QCoro::Task<void> Vigia::mensaje_chat(chat_twitch::MensajeChat m) {
    std::uint64_t cuando = m.llegada && puerto_.ms_de ? puerto_.ms_de(*m.llegada) : puerto_.ahora_ms();
    // The detector takes times that never go back.
    cuando = std::max(cuando, ultimo_chat_);
    ultimo_chat_ = cuando;
    if (auto x = hype_.mensaje(cuando, m.usuario, m.texto)) co_await decidir_chat(*x);
}

std::size_t Vigia::clips_ultima_hora(std::uint64_t ahora) const {
    return static_cast<std::size_t>(
        std::count_if(clips_.begin(), clips_.end(), [&](const ClipGuardado& c) { return ahora - c.t < HORA_MS; }));
}

// A recent clip that has no sound value yet takes this one, and no event is published for it. If
// the last clip already has one, the trigger goes on to a new clip even inside the window, subject
// to the hourly limit.
QCoro::Task<void> Vigia::decidir_sonido(float sobre) {
    const std::uint64_t ahora = puerto_.ahora_ms();
    if (!clips_.empty()) {
        auto& ultimo = clips_.back();
        if (ahora - ultimo.t <= REFUERZO_SONIDO_MS && !ultimo.sobreBaseDb) {
            ultimo.sobreBaseDb = sobre;
            co_return;
        }
    }
    if (clips_ultima_hora(ahora) >= CLIPS_POR_HORA) co_return;
    std::optional<float> con_sonido = sobre, sin_chat;
    co_await guardar(con_sonido, sin_chat);
}

QCoro::Task<void> Vigia::decidir_chat(float x) {
    const std::uint64_t ahora = puerto_.ahora_ms();
    if (!clips_.empty()) {
        auto& ultimo = clips_.back();
        // Unlike with sound, any chat trigger inside the window ends here: the first fills the gap
        // and is published, later ones are dropped.
        if (ahora - ultimo.t <= REFUERZO_CHAT_MS) {
            if (!ultimo.chatX) {
                ultimo.chatX = x;
                puerto_.publicar(Reforzado{x});
            }
            co_return;
        }
    }
    if (clips_ultima_hora(ahora) >= CLIPS_POR_HORA) co_return;
    std::optional<float> sin_sonido, con_chat = x;
    co_await guardar(sin_sonido, con_chat);
}

// Adds to clips_ only when the receipt is verified and carries a path; a failed save therefore
// uses up none of the hourly limit and cannot be reinforced.
QCoro::Task<void> Vigia::guardar(std::optional<float> sobre, std::optional<float> x) {
    const std::uint64_t cuando = puerto_.ahora_unix();
    acciones::ResultadoRecibo r = co_await puerto_.guardar_clip(cuando);
    if (!r) {
        puerto_.publicar(ClipFallido{r.error().mensaje});
        co_return;
    }
    const acciones::Recibo& recibo = *r;
    const std::string_view despues = recibo.despues;
    // The path is whatever follows the prefix: "guardado en /v/a.mkv" gives "/v/a.mkv". A text
    // with the prefix and nothing after it counts as a failure.
    if (recibo.verificado && despues.size() > PREFIJO_RUTA.size() && despues.substr(0, PREFIJO_RUTA.size()) == PREFIJO_RUTA) {
        // Taken after the save, so the reinforcement windows start when the clip is ready, not
        // when the trigger came.
        const std::uint64_t ahora = puerto_.ahora_ms();
        clips_.push_back(ClipGuardado{ahora, std::string(despues.substr(PREFIJO_RUTA.size())), sobre, x, ahora / 1000});
        puerto_.publicar(Clip{sobre, x, recibo});
        co_return;
    }
    puerto_.publicar(ClipFallido{recibo.despues});
}

namespace {

QCoro::Task<std::optional<json>> pedir_estado(ClienteObs& conexion) {
    std::string tipo = "GetStreamStatus";
    auto r = co_await protocolo::peticion(conexion, std::move(tipo));
    if (!r) co_return std::nullopt;
    co_return std::move(*r);
}

// An already decided "none" in task form, for a caller that must return a task without having a
// session to ask.
QCoro::Task<std::optional<json>> sin_estado() { co_return std::nullopt; }

// Takes the shared pointer by value so that the coroutine itself keeps the holder alive while the
// save is in progress.
QCoro::Task<acciones::ResultadoRecibo> guardar_en(std::shared_ptr<std::optional<ClienteObs>> conexion,
                                                  std::uint64_t cuando) {
    if (!conexion->has_value()) co_return error_obs(TipoErrorObs::Conexion, std::string(SIN_OBS));
    auto canal = canal_de(**conexion);
    co_return co_await clips::guardar_clip(*canal, cuando);
}

}  // namespace

Puerto puerto_de(std::shared_ptr<std::optional<ClienteObs>> conexion, Publicador publicador) {
    Puerto puerto;
    puerto.estado_stream = [conexion]() -> QCoro::Task<std::optional<json>> {
        if (!conexion->has_value()) return sin_estado();
        return pedir_estado(**conexion);
    };
    puerto.guardar_clip = [conexion](std::uint64_t cuando) -> QCoro::Task<acciones::ResultadoRecibo> {
        return guardar_en(conexion, cuando);
    };
    puerto.publicar = [pub = std::move(publicador)](EventoAutoclip e) { publicar(pub, std::move(e)); };
    // One origin serves both ms_de and ahora_ms, so chat arrivals and the watcher's own times can
    // be compared. Instants before it become 0 instead of a negative count.
    const auto origen = plataforma::reloj().monotono();
    puerto.ms_de = [origen](std::chrono::steady_clock::time_point t) -> std::uint64_t {
        if (t <= origen) return 0;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t - origen).count());
    };
    puerto.ahora_ms = [de = puerto.ms_de]() -> std::uint64_t { return de(plataforma::reloj().monotono()); };
    puerto.ahora_unix = [] { return plataforma::ahora_unix(); };
    return puerto;
}

// Stop is checked before each message and after each timed-out wait. Messages already queued are
// handled first; the session is only waited on when both queues are empty.
QCoro::Task<std::optional<std::string>> vigilar(ClienteObs& conexion, Vigia& vigia, const Escucha& parada,
                                                chat_twitch::ReceptorChat* chat) {
    bool turno_chat = false;  // which source goes first when both are ready
    for (;;) {
        if (parada.pedida()) co_return std::nullopt;
        const bool hay_chat = chat && chat->pendientes() > 0;
        const bool hay_evento = !conexion.eventos().empty();
        // When both are ready the sources alternate, so a flood of one cannot starve the other.
        // With turno_chat false the OBS event goes first and sets it to true; the next round takes
        // the chat message and sets it back.
        if (hay_chat && (!hay_evento || turno_chat)) {
            turno_chat = false;
            auto m = chat->tomar();
            co_await vigia.mensaje_chat(std::move(*m));
            continue;
        }
        if (hay_evento) {
            turno_chat = true;
            auto e = conexion.sacar_evento();
            co_await vigia.mensaje_obs(std::move(*e));
            continue;
        }
        const auto espera = chat && !chat->acabada() ? ESPERA_CON_CHAT : ESPERA_OBS;
        auto r = co_await cliente::recibir(conexion, espera);
        if (!r) {
            // A quiet OBS is no error: the loop goes round to look at the stop and the chat again.
            if (r.error().tipo == TipoErrorObs::Tiempo) continue;
            co_return r.error().mensaje;
        }
        turno_chat = true;
        co_await vigia.mensaje_obs(std::move(*r));
    }
}

}  // namespace obs::vigia
