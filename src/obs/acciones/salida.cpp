/*
 * Starts and stops the stream, the recording and the virtual camera, and changes the output size,
 * frame rate and bitrate. Each command reads the present state first, refuses with a text for the
 * streamer when the change makes no sense, sends the order and builds its receipt from what OBS
 * reports afterwards, not from what was asked. Stream and recording share mandar_y_mirar, which
 * waits for OBS's event before reading. The two settings changes write a snapshot before touching
 * OBS. A bitrate change during a stream also goes through a temporary profile and back.
 */
#include "obs/acciones/salida.hpp"

#include <array>
#include <cctype>
#include <charconv>
#include <chrono>

#include "lib/base/utf8.hpp"
#include "obs/error.hpp"
#include "obs/leer.hpp"
#include "obs/rangos.hpp"
#include "obs/servicio_emision.hpp"

namespace obs::acciones {

namespace {

using namespace std::chrono_literals;

lib::Falla<ErrorObs> rechazo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

// «Emisión parada»: the receipt's words agree with what they describe.
const char* vivo_texto(bool activo) { return activo ? "al aire" : "parada"; }
// A recording is not on air: it records, or it stands.
const char* grabacion_texto(bool activa) { return activa ? "grabando" : "parada"; }
const char* camara_texto(bool encendida) { return encendida ? "encendida" : "apagada"; }

// Text made only of blanks gives an empty view.
std::string_view recortar(std::string_view s) {
    constexpr std::string_view espacios = " \t\n\r\f\v";
    const auto a = s.find_first_not_of(espacios);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(espacios) - a + 1);
}

// "SimpleOutput"/"VBitrate" as a number: one leading "+" allowed, 0 when
// absent, not a number or too large.
std::uint64_t como_kbps(const std::optional<std::string>& valor) {
    if (!valor) return 0;
    std::string_view t = recortar(*valor);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::uint64_t n = 0;
    auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole text has to be digits: "+6000" gives 6000, while "6000k" stops at the k and gives
    // 0, as does a lone "+", which is empty by now.
    if (ec != std::errc() || fin != t.data() + t.size() || t.empty()) return 0;
    return n;
}

// A failed read and a missing parameter look the same to the caller: no value.
QCoro::Task<std::optional<std::string>> parametro(Canal& canal, const char* categoria, const char* nombre) {
    auto r = co_await canal.una(pedido_parametro(categoria, nombre));
    co_return leer::texto(leer::datos(r), "parameterValue");
}

std::string tamano(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + "×" + std::to_string(h); }

// A stream or a recording goes to the server and the folder of the profile
// OBS has on, which another plan or OBS's own menu may have switched: the
// receipt names it as OBS read it just before the start, or says it could
// not be read.
std::string con_perfil(const ResultadoObs<std::string>& perfil) {
    if (!perfil.ok() || perfil->empty()) return ", con el perfil que OBS tenga puesto (no pude leer cuál)";
    return ", con el perfil «" + *perfil + "» de OBS";
}

}  // namespace

bool es_palabra_detener(std::string_view escrita) {
    const std::string_view t = lib::utf8::recortar(escrita);
    // Equal lengths are required before the loop, which indexes both texts with the same i.
    if (t.size() != PALABRA_DETENER.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Folds only ASCII capitals, and only in what was typed, so PALABRA_DETENER itself has to
        // be in lower case for a match.
        const char c = (t[i] >= 'A' && t[i] <= 'Z') ? static_cast<char>(t[i] - 'A' + 'a') : t[i];
        if (c != PALABRA_DETENER[i]) return false;
    }
    return true;
}

// Gives whether the output is active after the order, not whether the order worked: after a stop,
// false is the good answer. An error means that the order or a later state read failed. If ruta is
// given, it receives the recording's path, or an empty text.
QCoro::Task<ResultadoObs<bool>> mandar_y_mirar(Canal& canal, const char* orden, const char* estado,
                                               std::string* ruta) {
    // The direction comes from the order's name, so an order that does not begin with "Start" is
    // treated as a stop.
    const bool arrancar = std::string_view(orden).starts_with("Start");
    const std::string_view lectura(estado);
    const char* evento = lectura == "GetStreamStatus"         ? "StreamStateChanged"
                         : lectura == "GetReplayBufferStatus" ? "ReplayBufferStateChanged"
                                                              : "RecordStateChanged";
    // Taken before the order goes out: the event can arrive before the wait below begins, and a
    // later mark would miss it.
    const auto desde = canal.marca_eventos();
    auto r = co_await canal.una(pedido(orden));
    if (!r.ok()) co_return lib::falla(r.error());
    if (ruta) *ruta = leer::texto(*r, "outputPath").value_or("");
    // A start also ends its wait on a stopped output, since a start that fails finishes there and
    // waiting longer would gain nothing. Passing states such as starting or stopping do not end
    // the wait.
    auto llegado = co_await canal.esperar_evento(
        desde, evento,
        [arrancar](const nlohmann::json& d) {
            const auto s = leer::texto(d, "outputState");
            return s == SALIDA_PARADA || (arrancar && s == SALIDA_ARRANCADA);
        },
        ESPERA_SALIDA);
    // The path in the order's own answer wins; the event's is used only when that answer had none.
    if (ruta && ruta->empty() && llegado) *ruta = leer::texto(*llegado, "outputPath").value_or("");
    // True only when the event reports the state that was asked for. A start that ended stopped,
    // or a wait that ran out, gives false.
    const bool llego_a_su_sitio =
        llegado && leer::texto(*llegado, "outputState") == (arrancar ? SALIDA_ARRANCADA : SALIDA_PARADA);
    bool activa = !arrancar;
    for (int intento = 0; intento < LECTURAS_SALIDA; ++intento) {
        auto e = co_await canal.una(pedido(estado));
        if (!e.ok()) co_return lib::falla(e.error());
        activa = leer::booleano(*e, "outputActive").value_or(false);
        // Reading again helps only when the event announced the wanted state and the status still
        // lags behind it. Without that event one read decides, and after the last read there is no
        // pause.
        if (activa == arrancar || !llego_a_su_sitio || intento + 1 == LECTURAS_SALIDA) break;
        co_await canal.pausa(150ms);
    }
    co_return activa;
}

QCoro::Task<std::optional<std::string>> salida_activa(Canal& canal) {
    static constexpr std::array<std::pair<const char*, const char*>, 3> salidas = {{
        {"GetStreamStatus", "emitiendo"},
        {"GetRecordStatus", "grabando"},
        {"GetVirtualCamStatus", "con la cámara virtual encendida"},
    }};
    // Three independent reads: one batch; a failed one counts as inactive.
    std::vector<Pedido> lote_8 = {pedido(salidas[0].first), pedido(salidas[1].first), pedido(salidas[2].first)};
    auto r = co_await lote_por_pedido(canal, std::move(lote_8));
    // The order of salidas decides which one is named: when streaming and recording at once, the
    // answer is "emitiendo". The answers are matched to the outputs by position, so the batch must
    // keep the same order.
    for (std::size_t i = 0; i < salidas.size(); ++i)
        if (leer::booleano(leer::datos(r[i]), "outputActive").value_or(false)) co_return std::string(salidas[i].second);
    co_return std::nullopt;
}

// An answer without the name gives an empty text, not an error, so callers have to treat empty as
// unknown.
QCoro::Task<ResultadoObs<std::string>> perfil_actual(Canal& canal) {
    auto r = co_await canal.una(pedido("GetProfileList"));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return leer::texto(*r, "currentProfileName").value_or("");
}

QCoro::Task<ResultadoObs<void>> esperar_perfil(Canal& canal, std::string nombre) {
    // A profile switch may finish after OBS has answered the request, so the name is polled: 60
    // reads with 100 ms between them, about 6 seconds plus the calls. A failed read ends the wait
    // at once.
    for (int intento = 0; intento < 60; ++intento) {
        auto p = co_await perfil_actual(canal);
        if (!p.ok()) co_return lib::falla(p.error());
        if (*p == nombre) co_return lib::Resultado<void, ErrorObs>{};
        co_await canal.pausa(100ms);
    }
    co_return rechazo("OBS no cambió al perfil «" + nombre + "» a tiempo");
}

// OBS answers 604 to every request about a virtual camera it does not have
// (on Linux, without the loopback video module): say so and what to do,
// rather than OBS's «not in the state that it needs».
bool sin_camara_virtual(const ErrorObs& e) {
    // The code is recognised by the start of the message, so the text made with an empty detail
    // has to remain a prefix of the one made with a detail.
    return e.tipo == TipoErrorObs::Rechazada && e.mensaje.starts_with(textos::rechazada(604, ""));
}

lib::Falla<ErrorObs> falta_camara_virtual() {
    return rechazo("Este OBS no tiene cámara virtual, así que no hay ninguna que encender ni apagar. En Windows y en "
                   "Mac viene con OBS; en Linux hace falta instalar el módulo de vídeo v4l2loopback y abrir OBS otra "
                   "vez. Cuando en OBS aparezca «Iniciar cámara virtual», pídemelo de nuevo.");
}

QCoro::Task<ResultadoRecibo> camara_virtual(Canal& canal, bool encender, std::uint64_t cuando) {
    auto r = co_await canal.una(pedido("GetVirtualCamStatus"));
    if (!r.ok() && sin_camara_virtual(r.error())) co_return falta_camara_virtual();
    if (!r.ok()) co_return lib::falla(r.error());
    // If the field is missing, the camera is taken to be in the opposite state, so the order is
    // still sent instead of being refused as already done.
    const bool antes = leer::booleano(*r, "outputActive").value_or(!encender);
    if (antes == encender)
        co_return rechazo(encender ? "La cámara virtual ya está encendida" : "La cámara virtual ya está apagada");
    auto orden = co_await canal.una(pedido(encender ? "StartVirtualCam" : "StopVirtualCam"));
    if (!orden.ok() && sin_camara_virtual(orden.error())) co_return falta_camara_virtual();
    if (!orden.ok()) co_return lib::falla(orden.error());
    bool despues = antes;
    // Up to 20 reads with 150 ms between them, about 3 seconds. If the camera never gets there,
    // the receipt still goes out, with the last state read and not verified.
    for (int intento = 0; intento < 20; ++intento) {
        auto e = co_await canal.una(pedido("GetVirtualCamStatus"));
        if (!e.ok()) co_return lib::falla(e.error());
        despues = leer::booleano(*e, "outputActive").value_or(antes);
        if (despues == encender) break;
        co_await canal.pausa(150ms);
    }
    co_return recibo("obs.camara_virtual", "Cámara virtual", camara_texto(antes), camara_texto(despues),
                     despues == encender, "", true, cuando);
}

QCoro::Task<ResultadoRecibo> iniciar_grabacion(Canal& canal, std::uint64_t cuando) {
    auto grabando = co_await estado_grabacion(canal);
    if (!grabando.ok()) co_return lib::falla(grabando.error());
    if (*grabando) co_return rechazo("Ya estás grabando");
    // Read before the start, so that the name is that of the profile in use when the order goes
    // out. A failed read does not stop the recording; it only changes the words of the receipt.
    auto perfil = co_await perfil_actual(canal);
    auto ahora = co_await mandar_y_mirar(canal, "StartRecord", "GetRecordStatus");
    if (!ahora.ok()) co_return lib::falla(ahora.error());
    co_return recibo("obs.iniciar_grabacion", "Grabación", grabacion_texto(false),
                     grabacion_texto(*ahora) + con_perfil(perfil), *ahora, "", true, cuando);
}

QCoro::Task<ResultadoRecibo> detener_grabacion(Canal& canal, std::uint64_t cuando) {
    auto grabando = co_await estado_grabacion(canal);
    if (!grabando.ok()) co_return lib::falla(grabando.error());
    if (!*grabando) co_return rechazo("No hay ninguna grabación en marcha");
    std::string ruta;
    auto ahora = co_await mandar_y_mirar(canal, "StopRecord", "GetRecordStatus", &ruta);
    if (!ahora.ok()) co_return lib::falla(ahora.error());
    // With no path from OBS, the receipt falls back to the state that was read.
    const std::string despues = ruta.empty() ? grabacion_texto(*ahora) : "guardada en " + ruta;
    // A stop is verified by the output being inactive, hence the negation.
    co_return recibo("obs.detener_grabacion", "Grabación", grabacion_texto(true), despues, !*ahora, "", true, cuando);
}

QCoro::Task<ResultadoRecibo> iniciar_emision(Canal& canal, std::uint64_t cuando) {
    auto vivo = co_await estado_emision(canal);
    if (!vivo.ok()) co_return lib::falla(vivo.error());
    if (*vivo) co_return rechazo("Ya estás emitiendo. Si querías empezar otra, hay que detener esta primero");
    auto perfil = co_await perfil_actual(canal);
    // A profile with nowhere to send to: OBS would take the start and stay
    // stopped without a word. Unread, the start goes ahead as before.
    const auto servicio = co_await servicio_emision(canal);
    if (servicio)
        if (auto falta = falta_para_emitir(*servicio, perfil.ok() ? *perfil : std::string()))
            co_return rechazo(*falta + " No he empezado nada.");
    auto ahora = co_await mandar_y_mirar(canal, "StartStream", "GetStreamStatus");
    if (!ahora.ok()) co_return lib::falla(ahora.error());
    std::string despues = vivo_texto(*ahora) + con_perfil(perfil);
    // Read back stopped: what it read, why that is most often, and what next.
    if (!*ahora)
        despues += std::string(": OBS dice que sigue sin emitir, pasados ") +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(ESPERA_SALIDA).count()) +
                   " s. Suele ser que el servidor no responde o no acepta la clave: revísalos " + DONDE_SERVICIO +
                   ", mira el aviso que muestre OBS y vuelve a probar";
    co_return recibo("obs.iniciar_emision", "Emisión", vivo_texto(false), std::move(despues), *ahora, "", true, cuando);
}

QCoro::Task<ResultadoRecibo> detener_emision(Canal& canal, std::optional<std::string> confirmacion,
                                             std::uint64_t cuando) {
    auto vivo = co_await estado_emision(canal);
    if (!vivo.ok()) co_return lib::falla(vivo.error());
    if (!*vivo) co_return rechazo("No hay ninguna emisión al aire");
    // Asked only once the stream is known to be live, so nobody has to confirm a stop with nothing
    // on air. A missing confirmation counts as an empty text and gets the same warning as a wrong
    // word.
    if (!es_palabra_detener(confirmacion.value_or("")))
        co_return error_obs(TipoErrorObs::Confirmar,
                            "Esto CORTA tu directo y los espectadores lo ven caerse. No se deshace con ningún "
                            "respaldo. Si estás seguro, escribe «" +
                                std::string(PALABRA_DETENER) + "».");
    auto ahora = co_await mandar_y_mirar(canal, "StopStream", "GetStreamStatus");
    if (!ahora.ok()) co_return lib::falla(ahora.error());
    // Marked as not reversible and with no snapshot: no saved setting brings back a broadcast that
    // was cut.
    co_return recibo("obs.detener_emision", "Emisión", "al aire", vivo_texto(*ahora), !*ahora, "", false, cuando);
}

QCoro::Task<ResultadoRecibo> cambiar_salida(Canal& canal, std::filesystem::path carpeta, std::uint64_t ancho,
                                            std::uint64_t alto, std::uint64_t fps, std::uint64_t cuando) {
    if (ancho == 0 || alto == 0 || fps == 0)
        co_return rechazo("Una resolución o unos fotogramas en cero no son un ajuste válido");
    // Before the snapshot: a size or rate OBS cannot hold touches nothing.
    const nlohmann::json pedidos = {
        {"outputWidth", ancho}, {"outputHeight", alto}, {"fpsNumerator", fps}, {"fpsDenominator", 1}};
    if (auto e = rangos::revisar("SetVideoSettings", pedidos)) co_return rechazo("No lo cambio: " + *e);
    // Checked before the snapshot, so this refusal writes no file.
    if (auto activa = co_await salida_activa(canal))
        co_return rechazo("Estás " + *activa +
                          ": OBS no deja cambiar la resolución ni los FPS con una salida activa. Se cambia al acabar");
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    const auto& v = respaldo->instantanea.video;
    // The canvas size comes from the snapshot, so this refusal does leave one behind. Either side
    // is enough to refuse: on a 1920×1080 canvas, 1280×720 goes ahead and 1280×1200 does not.
    if (ancho > v.anchoBase || alto > v.altoBase)
        co_return rechazo("No se puede sacar " + tamano(ancho, alto) + " de un lienzo de " +
                          tamano(v.anchoBase, v.altoBase) +
                          ". Eso obligaría a cambiar la resolución base y reescalar todas tus escenas, y eso david "
                          "no lo hace solo");
    // Whole frames only: 60000/1001 is shown as 59. A zero denominator gives 0 instead of a
    // division by zero.
    const std::uint64_t fps_antes = v.fpsDenominador == 0 ? 0 : v.fpsNumerador / v.fpsDenominador;
    const std::string antes = tamano(v.anchoSalida, v.altoSalida) + " a " + std::to_string(fps_antes) + " fps";
    // The canvas size is sent back as it was, so only the output size and the rate change. The
    // read follows the write in the same batch, and its answer feeds the receipt.
    std::vector<Pedido> lote_9 = {pedido("SetVideoSettings", {{"baseWidth", v.anchoBase},
                                                             {"baseHeight", v.altoBase},
                                                             {"outputWidth", ancho},
                                                             {"outputHeight", alto},
                                                             {"fpsNumerator", fps},
                                                             {"fpsDenominator", 1}}),
                                  pedido("GetVideoSettings")};
    auto r = co_await lote_por_pedido(canal, std::move(lote_9));
    if (!r[0].ok()) co_return lib::falla(r[0].error());
    if (!r[1].ok()) co_return lib::falla(r[1].error());
    const auto& d = *r[1];
    const std::uint64_t w = leer::entero_positivo(d, "outputWidth").value_or(0);
    const std::uint64_t h = leer::entero_positivo(d, "outputHeight").value_or(0);
    const std::uint64_t num = leer::entero_positivo(d, "fpsNumerator").value_or(0);
    std::uint64_t den = leer::entero_positivo(d, "fpsDenominator").value_or(1);
    if (den == 0) den = 1;
    const std::uint64_t f = num / den;
    // Verified only if width, height and rate all match the request. The rate was sent over a
    // denominator of 1, so the division gives back fps exactly when OBS kept it.
    co_return recibo("obs.cambiar_salida", "Resolución y fotogramas de salida", antes,
                     tamano(w, h) + " a " + std::to_string(f) + " fps", w == ancho && h == alto && f == fps,
                     respaldo->archivo, true, cuando);
}

// Makes a running stream take the bitrate already stored in the profile: it creates the temporary
// profile, which OBS switches to, gives it the same bitrate and goes back to the user's. The value
// has to be written before this call, as cambiar_bitrate does.
QCoro::Task<ResultadoObs<void>> bitrate_en_directo(Canal& canal) {
    const std::string puente(PERFIL_PUENTE);
    auto leido = co_await perfil_actual(canal);
    if (!leido.ok()) co_return lib::falla(leido.error());
    const std::string perfil = *leido;
    // The name is needed to come back. If the temporary profile is the one in use, the user's own
    // is unknown, and going on would mean removing the current profile.
    if (perfil.empty() || perfil == puente) co_return rechazo("No sé en qué perfil está OBS");
    // Read while the user's profile is still the current one; after the switch the same request
    // would read the temporary profile.
    const auto bitrate = co_await parametro(canal, "SimpleOutput", "VBitrate");
    // A leftover of an interrupted earlier switch goes first.
    Pedido peticion_10 = pedido("RemoveProfile", {{"profileName", puente}}, protocolo::Origen::perfil_puente);
    (void)co_await canal.una(std::move(peticion_10));
    Pedido peticion_11 = pedido("CreateProfile", {{"profileName", puente}});
    auto creado = co_await canal.una(std::move(peticion_11));
    if (!creado.ok()) co_return lib::falla(creado.error());

    // The steps sit in their own coroutine so that an early exit from them still reaches the
    // clean-up below. It captures by reference, so it must stay a named local and be awaited to
    // its end here.
    auto cambio = [&]() -> QCoro::Task<ResultadoObs<void>> {
        // The parameter request names no profile and acts on the current one, so the switch has to
        // be complete before the bitrate is written.
        auto a = co_await esperar_perfil(canal, puente);
        if (!a.ok()) co_return a;
        if (bitrate) {
            Pedido peticion_12 = pedido("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                                      {"parameterName", "VBitrate"},
                                                                      {"parameterValue", *bitrate}});
            auto b = co_await canal.una(std::move(peticion_12));
            if (!b.ok()) co_return lib::falla(b.error());
        }
        Pedido peticion_13 = pedido("SetCurrentProfile", {{"profileName", perfil}});
        auto c = co_await canal.una(std::move(peticion_13));
        if (!c.ok()) co_return lib::falla(c.error());
        co_return co_await esperar_perfil(canal, perfil);
    };
    auto resultado = co_await cambio();

    // Whatever happened above, the user's profile comes back and the
    // temporary one goes.
    auto ahora = co_await perfil_actual(canal);
    // A failed read counts as not being back, so the switch is sent again in that case too.
    if (!ahora.ok() || *ahora != perfil) {
        Pedido peticion_14 = pedido("SetCurrentProfile", {{"profileName", perfil}});
        (void)co_await canal.una(std::move(peticion_14));
        (void)co_await esperar_perfil(canal, perfil);
    }
    // Last, once the user's profile has been asked for again, so that the profile being removed is
    // not the one in use.
    Pedido peticion_15 = pedido("RemoveProfile", {{"profileName", puente}}, protocolo::Origen::perfil_puente);
    (void)co_await canal.una(std::move(peticion_15));
    // The answer is that of the switch itself; what the clean-up gets back does not alter it.
    co_return resultado;
}

QCoro::Task<ResultadoRecibo> cambiar_bitrate(Canal& canal, std::filesystem::path carpeta, std::uint64_t kbps,
                                             std::uint64_t cuando) {
    // Both ends are allowed: 500 and 50000 pass, 499 and 50001 do not.
    if (kbps < 500 || kbps > 50000)
        co_return rechazo(std::to_string(kbps) + " kbps está fuera de lo razonable para emitir (500 a 50000)");
    // The output mode, whether the stream is live and whether the replay
    // buffer runs, independent reads: one batch. A failed mode read refuses;
    // a failed status read counts as not running.
    std::vector<Pedido> previas = {pedido_parametro("Output", "Mode"), pedido("GetStreamStatus"),
                                   pedido("GetReplayBufferStatus")};
    auto leidas = co_await lote_por_pedido(canal, std::move(previas));
    const auto modo = leer::texto(leer::datos(leidas[0]), "parameterValue");
    // A mode that could not be read is an empty optional, which differs from "Simple" and so is
    // refused here as well.
    if (modo != "Simple")
        co_return rechazo(
            "Tu OBS está en modo de salida «Avanzado»: ahí el bitrate vive dentro del codificador y OBS no deja "
            "cambiarlo desde fuera. Cámbialo en Ajustes → Salida → Emisión → Tasa de bits, o pasa el modo de "
            "salida a «Sencillo» y te lo ajusto yo.");
    const bool vivo = leer::booleano(leer::datos(leidas[1]), "outputActive").value_or(false);
    const bool repeticion = leer::booleano(leer::datos(leidas[2]), "outputActive").value_or(false);
    // After every refusal that depends on the request or the mode, and before the first write, so
    // the snapshot holds the old bitrate.
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    // Before, change and read-back in one batch.
    std::vector<Pedido> lote_16 = {pedido_parametro("SimpleOutput", "VBitrate"),
                                  pedido("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                                 {"parameterName", "VBitrate"},
                                                                 {"parameterValue", std::to_string(kbps)}}),
                                  pedido_parametro("SimpleOutput", "VBitrate")};
    auto r = co_await lote_por_pedido(canal, std::move(lote_16));
    // Only a failed write stops the command. A failed read on either side of it becomes 0 kbps in
    // the receipt, and a 0 in the second one leaves the change unverified.
    if (!r[1].ok()) co_return lib::falla(r[1].error());
    const std::uint64_t antes = como_kbps(leer::texto(leer::datos(r[0]), "parameterValue"));
    const std::uint64_t despues = como_kbps(leer::texto(leer::datos(r[2]), "parameterValue"));
    std::string nota = "se aplica al empezar el próximo directo";
    // Applied live through another profile, which OBS would hand a running
    // replay buffer too: the last gate refuses that switch.
    if (vivo && despues == kbps && repeticion) {
        nota += ": con la repetición en marcha no lo aplico al directo; detén la repetición y pídemelo de nuevo si "
                "lo quieres ya";
    } else if (vivo && despues == kbps) {
        // Reached only when the stream is live, the value read back is the one asked for and no
        // replay buffer is running. If the value did not match, the note keeps its first text and
        // the live stream is left alone.
        auto aplicado = co_await bitrate_en_directo(canal);
        if (!aplicado.ok()) co_return lib::falla(aplicado.error());
        nota = "aplicado al directo, sin cortarlo";
    }
    co_return recibo("obs.cambiar_bitrate", "Bitrate de la emisión", std::to_string(antes) + " kbps",
                     std::to_string(despues) + " kbps (" + nota + ")", despues == kbps, respaldo->archivo, true,
                     cuando);
}

}  // namespace obs::acciones
