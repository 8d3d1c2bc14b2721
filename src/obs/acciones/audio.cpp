/*
 * Resolves the streamer's name for a source to one OBS input, then reads or changes its volume and
 * mute. The actions that return a receipt share an order: respaldar_antes, the name resolved on
 * what that capture read, the write, and a read-back that decides whether the receipt counts as
 * verified. paso_de_volumen plans a relative step without talking to OBS, so mover_volumen can
 * refuse or cap it before writing. volumen_de_entrada and listar_audio take no snapshot, resolve
 * no names and return JSON. Batched replies are matched to their requests by position throughout.
 */
#include "obs/acciones/audio.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "lib/base/cuenta.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "obs/audio/filtros.hpp"
#include "obs/leer.hpp"
#include "lib/base/numeros.hpp"

namespace obs::acciones {

namespace {

lib::Falla<ErrorObs> rechazo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

// Works on decoded code points rather than bytes, so that letters outside ASCII are not split
// while their case is changed.
std::string minusculas(std::string_view s) {
    return lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(s)));
}

// Returns a view into `s`, which must outlive it; empty or all-blank input gives an empty view.
std::string_view recortar(std::string_view s) {
    constexpr std::string_view espacios = " \t\n\r\f\v";
    const auto a = s.find_first_not_of(espacios);
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(espacios) - a + 1);
}

// Fill both arrays completely when adding a row. A missing entry becomes an empty view, and an
// empty prefix matches every input kind.
struct Palabras {
    std::array<std::string_view, 4> palabras;
    std::array<std::string_view, 3> prefijos;
};

// The words must be in lower case because they are compared with a lowered query. Accents are not
// stripped, hence both spellings of «microfono». Kinds are matched by prefix, so one with a suffix
// after these names still counts.
constexpr std::array<Palabras, 2> PALABRAS_MEZCLADOR = {{
    {{"mic", "micro", "microfono", "micrófono"},
     {"wasapi_input_capture", "coreaudio_input_capture", "pulse_input_capture"}},
    {{"juego", "escritorio", "sonido del pc", "audio del escritorio"},
     {"wasapi_output_capture", "coreaudio_output_capture", "pulse_output_capture"}},
}};

// `tipo` may be empty here: listar_audio keeps an input that reports no kind, while
// fuente_del_mezclador drops it.
struct Entrada {
    std::string nombre;
    std::string tipo;
};

template <class E>
std::string unir(const std::vector<const E*>& v) {
    std::string s;
    for (const auto* e : v) s += (s.empty() ? "" : ", ") + e->nombre;
    return s;
}

// One decimal, or "en silencio total" below -99 dB.
std::string nivel(double db) {
    if (db < -99) return "en silencio total";
    return lib::en_db(std::round(db * 10) / 10, 1);
}

}  // namespace

// The step itself as said in the receipt ("3 dB", or how far it could go
// and why it stopped there), or the refusal when the level already sits at
// the end it would move towards.
PasoVolumen paso_de_volumen(double antes, double paso) {
    // The check that follows is a negated >=, so a NaN step is refused as well: every ordered
    // comparison with NaN is false.
    constexpr double MAXIMO = 0, MINIMO = -60;
    // A step the receipt would show as 0.0 dB moves nothing anyone hears: it
    // is not taken for a level already at an end.
    if (!(std::abs(paso) >= 0.05))
        return {std::nullopt, "Un paso de " + lib::en_db(paso) +
                                  " no cambia nada que se oiga: dime cuántos dB subo o bajo. No he cambiado nada"};
    // Rounded to a tenth first, then clamped. From -12.34 a step of 3 gives -9.34 and lands on
    // -9.3; from -2 a step of 5 gives 3 and lands on 0.
    const double objetivo = std::clamp(std::round((antes + paso) * 10) / 10, MINIMO, MAXIMO);
    // The change that would really happen, which can even run against `paso`. At 3 dB a step of +2
    // clamps to 0, so `real` is -3, and the check for upward steps refuses it instead of lowering
    // the source.
    const double real = objetivo - antes;
    // nivel() gives a phrase rather than a figure below -99, which would not fit after «Ya está
    // a».
    const std::string ya = antes < -99 ? "Ya está en silencio total" : "Ya está a " + nivel(antes);
    if (paso > 0 && real <= 0.05)
        return {std::nullopt, ya + ", lo más alto que pongo: por encima de 0 dB OBS amplifica y satura. No he "
                                   "cambiado nada"};
    if (paso < 0 && real >= -0.05)
        return {std::nullopt, ya + ", lo más bajo que pongo: por debajo de -60 dB ya no se oye nada. Para quitarle "
                                   "el sonido del todo, pídeme que la silencie. No he cambiado nada"};
    // From below the floor a step up lands on the floor when it would stay
    // under it; one that clears it is an ordinary step.
    if (antes < MINIMO && objetivo == MINIMO) return {objetivo, "hasta -60 dB, lo más bajo que pongo"};
    // Says the real change, not the one asked for: -2 with a step of 5 reports 2, and the next
    // line adds why it stopped.
    const std::string cuanto = lib::en_db(std::round(std::abs(real) * 10) / 10);
    // The sum is tested as well as the target, so a step that lands exactly on the end, such as -3
    // plus 3, gets no note about being cut short.
    if (objetivo == MAXIMO && antes + paso > MAXIMO) return {objetivo, cuanto + ", hasta 0 dB: más alto satura"};
    if (objetivo == MINIMO && antes + paso < MINIMO) return {objetivo, cuanto + ", hasta -60 dB: más bajo no se oye"};
    return {objetivo, cuanto};
}

namespace {

// `si_no` stands in for a missing figure. Callers pass the earlier level for a read-back, so an
// unreadable one shows as unchanged.
double db_de(const Contestado& c, double si_no) { return leer::numero(leer::datos(c), "inputVolumeDb").value_or(si_no); }

// A level read back on a source OBS keeps muted is a level nobody hears: the
// receipt says so beside it. Said only when OBS read it back muted.
std::string aun_silenciada(const Contestado& silencio) {
    return leer::booleano(leer::datos(silencio), "inputMuted").value_or(false) ? ", pero sigue silenciada: no se oye"
                                                                               : "";
}

// Steps 3 to 8 of the resolution: the inputs in OBS's order, those with sound flagged.
ResultadoObs<std::string> elegir_del_mezclador(const std::vector<completo::EntradaListada>& entradas,
                                               const std::string& fuente) {
    // These pointers lead into `entradas`, which outlives them here, and they keep its order. That
    // order decides between names that differ only in case.
    std::vector<const completo::EntradaListada*> con_sonido;
    for (const auto& e : entradas)
        if (e.con_sonido) con_sonido.push_back(&e);

    const std::string ayuda =
        con_sonido.empty() ? std::string("No hay ninguna entrada con sonido") : "Las que tienen sonido: " + unir(con_sonido);
    const std::string consulta(recortar(fuente));
    const std::string baja = minusculas(consulta);
    // The passes run from strict to loose and the first hit ends the search. With both «Mic» and
    // «mic» present, the exact spelling picks the right one, and an input really called «micro»
    // wins over the mixer word below.
    for (const auto* e : con_sonido)
        if (e->nombre == consulta) return e->nombre;
    for (const auto* e : con_sonido)
        if (minusculas(e->nombre) == baja) return e->nombre;
    // Once the query is a mixer word, this block settles it and the partial match below is never
    // tried. «mic» with two microphone captures is refused with both names listed, rather than
    // guessing one.
    for (const auto& p : PALABRAS_MEZCLADOR) {
        if (std::find(p.palabras.begin(), p.palabras.end(), baja) == p.palabras.end()) continue;
        std::vector<const completo::EntradaListada*> candidatas;
        for (const auto* e : con_sonido)
            for (auto pre : p.prefijos)
                if (e->tipo.starts_with(pre)) {
                    candidatas.push_back(e);
                    // Leaves just the prefix loop, so an input enters `candidatas` once at most.
                    break;
                }
        if (candidatas.size() == 1) return candidatas[0]->nombre;
        if (candidatas.empty()) return rechazo("No encuentro ninguna entrada de ese tipo en tu mezclador. " + ayuda);
        return rechazo("«" + fuente + "» puede ser varias: " + unir(candidatas) + ". " + ayuda);
    }
    // Last resort: part of a name, accepted when it fits exactly one input, as «jue» does for
    // «Sonido juego». An empty query is contained in every name, so it gets through here only when
    // a single input has sound.
    std::vector<const completo::EntradaListada*> candidatas;
    for (const auto* e : con_sonido)
        if (minusculas(e->nombre).find(baja) != std::string::npos) candidatas.push_back(e);
    if (candidatas.size() == 1) return candidatas[0]->nombre;
    return rechazo("No sé a qué fuente del mezclador te refieres con «" + fuente + "». " + ayuda);
}

}  // namespace

// `fuente` is taken by value so that the coroutine frame owns it across the awaits. `canal` is
// held by reference and must outlive the task.
QCoro::Task<ResultadoObs<std::string>> fuente_del_mezclador(Canal& canal, std::string fuente) {
    auto lista = co_await canal.una(pedido("GetInputList"));
    if (!lista.ok()) co_return lib::falla(lista.error());
    std::vector<completo::EntradaListada> entradas;
    for (const auto& e : leer::lista(*lista, "inputs")) {
        auto nombre = leer::texto(e, "inputName");
        auto tipo = leer::texto(e, "inputKind");
        // An input without a name or a kind is left out. The sound flag starts false and is set
        // from the probes below.
        if (nombre && tipo) entradas.push_back({std::move(*nombre), std::move(*tipo), false});
    }
    // Which inputs have sound: every probe in one batch, errors not reported.
    std::vector<Pedido> sondas;
    for (const auto& e : entradas) sondas.push_back(pedido("GetInputMute", {{"inputName", e.nombre}}));
    std::vector<Contestado> r;
    // An empty batch is not sent. `r` then stays empty, which is fine because `entradas` is empty
    // too and the loop below does not run.
    if (!sondas.empty()) r = co_await lote_por_pedido(canal, std::move(sondas));
    // A mute state can be read only from an input with audio, so the success of the probe is the
    // answer and its value is ignored. Probe i belongs to input i: the two lists must stay in
    // step.
    for (std::size_t i = 0; i < entradas.size(); ++i) entradas[i].con_sonido = r[i].ok();
    co_return elegir_del_mezclador(entradas, fuente);
}

QCoro::Task<ResultadoObs<std::string>> fuente_del_mezclador(Canal& canal, const obs::respaldo::Leido& leido,
                                                            std::string fuente) {
    if (leido.entradas) co_return elegir_del_mezclador(*leido.entradas, fuente);
    co_return co_await fuente_del_mezclador(canal, std::move(fuente));
}

QCoro::Task<ResultadoRecibo> ajustar_volumen(Canal& canal, std::filesystem::path carpeta, std::string fuente,
                                             double db, std::uint64_t cuando) {
    // Written as a negated range so that NaN is refused too. It comes before the snapshot, so a
    // bad figure leaves nothing behind.
    if (!(db >= -60 && db <= 0))
        co_return rechazo(lib::en_db(db) +
                          " no es un volumen que acepte: van de -60 a 0 dB. Por encima de 0 OBS amplifica y "
                          "satura; por debajo de -60 ya no se oye nada");
    // A failed snapshot ends the action here, before anything in OBS has been changed. The name is
    // then resolved on what that same capture read.
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    auto entrada = co_await fuente_del_mezclador(canal, respaldo->leido, fuente);
    if (!entrada.ok()) co_return lib::falla(entrada.error());
    const nlohmann::json nombre = {{"inputName", *entrada}};
    // The order matters: the first read must precede the write to give the old level, and the
    // second must follow it to show what OBS kept. The code below picks the replies by index.
    std::vector<Pedido> lote_17 = {pedido("GetInputVolume", nombre),
                                  pedido("SetInputVolume", {{"inputName", *entrada}, {"inputVolumeDb", db}}),
                                  pedido("GetInputVolume", nombre), pedido("GetInputMute", nombre)};
    auto r = co_await lote_hasta_fallo_por_pedido(canal, std::move(lote_17));
    // The mute read, r[3], is left out of this check. It feeds just a remark in the receipt, and
    // failing on it would report an error for a volume that has already been set.
    for (std::size_t i = 0; i < 3; ++i)
        if (!r[i].ok()) co_return lib::falla(r[i].error());
    const double antes = db_de(r[0], 0);
    const double despues = db_de(r[2], antes);
    // Both levels are compared in whole tenths, so a small difference in what OBS reads back still
    // passes: -12.34 asked and -12.3 read both round to -123.
    co_return recibo("audio.ajustar_volumen", "Volumen de " + *entrada, nivel(antes), nivel(despues) + aun_silenciada(r[3]),
                     std::round(despues * 10) == std::round(db * 10), respaldo->archivo, true, cuando);
}

QCoro::Task<ResultadoRecibo> mover_volumen(Canal& canal, std::filesystem::path carpeta, std::string fuente,
                                           double paso, std::uint64_t cuando) {
    // Stops zero, NaN and infinity before the snapshot. A tiny step such as 0.01 passes here and
    // is refused later by paso_de_volumen.
    if (!std::isfinite(paso) || paso == 0)
        co_return rechazo("Dime cuánto subirla o bajarla, en decibelios, o a qué volumen la pongo");
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    auto entrada = co_await fuente_del_mezclador(canal, respaldo->leido, fuente);
    if (!entrada.ok()) co_return lib::falla(entrada.error());
    const nlohmann::json nombre = {{"inputName", *entrada}};
    // Read on its own rather than in the batch, because the level to write depends on it.
    auto leido = co_await canal.una(pedido("GetInputVolume", nombre));
    if (!leido.ok()) co_return lib::falla(leido.error());
    const double antes = leer::numero(*leido, "inputVolumeDb").value_or(0);
    // The step stops at the ends of the range the fixed volume takes: 0 dB
    // (above it OBS amplifies and clips) and -60 dB (nothing is heard).
    const auto plan = paso_de_volumen(antes, paso);
    if (!plan.objetivo) co_return rechazo(plan.texto);
    std::vector<Pedido> lote = {pedido("SetInputVolume", {{"inputName", *entrada}, {"inputVolumeDb", *plan.objetivo}}),
                                pedido("GetInputVolume", nombre), pedido("GetInputMute", nombre)};
    auto r = co_await lote_hasta_fallo_por_pedido(canal, std::move(lote));
    // As in ajustar_volumen, the mute read at the end, now r[2], may fail without failing the
    // action.
    for (std::size_t i = 0; i < 2; ++i)
        if (!r[i].ok()) co_return lib::falla(r[i].error());
    const double despues = db_de(r[1], antes);
    // The verb can follow the sign of `paso` because paso_de_volumen gives no target for a move
    // the other way. Verification uses the planned target, not antes + paso, so a step cut short
    // at 0 dB can still be verified.
    co_return recibo("audio.ajustar_volumen", (paso > 0 ? "Subo " : "Bajo ") + *entrada + " " + plan.texto,
                     nivel(antes), nivel(despues) + aun_silenciada(r[2]),
                     std::round(despues * 10) == std::round(*plan.objetivo * 10), respaldo->archivo, true, cuando);
}

QCoro::Task<ResultadoRecibo> silenciar_fuente(Canal& canal, std::filesystem::path carpeta, std::string fuente,
                                              bool silenciar, std::uint64_t cuando) {
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    auto entrada = co_await fuente_del_mezclador(canal, respaldo->leido, fuente);
    if (!entrada.ok()) co_return lib::falla(entrada.error());
    const nlohmann::json nombre = {{"inputName", *entrada}};
    auto leido = co_await canal.una(pedido("GetInputMute", nombre));
    if (!leido.ok()) co_return lib::falla(leido.error());
    // When OBS gives no mute state, the opposite of the request is assumed, so the action goes
    // ahead instead of being refused as already done.
    const bool antes = leer::booleano(*leido, "inputMuted").value_or(!silenciar);
    if (antes == silenciar)
        co_return rechazo("«" + *entrada + (silenciar ? "» ya está silenciada" : "» ya tiene sonido"));
    std::vector<Pedido> lote_18 = {pedido("SetInputMute", {{"inputName", *entrada}, {"inputMuted", silenciar}}),
                                  pedido("GetInputMute", nombre)};
    auto r = co_await lote_por_pedido(canal, std::move(lote_18));
    for (const auto& c : r)
        if (!c.ok()) co_return lib::falla(c.error());
    // Falls back to the old state, which differs from the requested one at this point, so an
    // unreadable read-back yields an unverified receipt.
    const bool despues = leer::booleano(*r[1], "inputMuted").value_or(antes);
    auto texto = [](bool m) { return m ? "silenciada" : "con sonido"; };
    co_return recibo("audio.silenciar_fuente", "Sonido de " + *entrada, texto(antes), texto(despues),
                     despues == silenciar, respaldo->archivo, true, cuando);
}

QCoro::Task<ResultadoObs<nlohmann::ordered_json>> volumen_de_entrada(Canal& canal, std::string entrada, double db) {
    if (!std::isfinite(db)) co_return rechazo("Ese volumen no es un número");
    // A finite level out of range is pulled in rather than refused, unlike in ajustar_volumen: 40
    // becomes 26. The finite check must come first, since clamp lets NaN through.
    const double objetivo = std::clamp(db, -100.0, 26.0);
    const nlohmann::json nombre = {{"inputName", entrada}};
    std::vector<Pedido> lote_19 = {pedido("GetInputVolume", nombre),
                                  pedido("SetInputVolume", {{"inputName", entrada}, {"inputVolumeDb", objetivo}}),
                                  pedido("GetInputVolume", nombre)};
    auto r = co_await lote_hasta_fallo_por_pedido(canal, std::move(lote_19));
    // The first read doubles as the test that the name is an input with audio, so its failure is
    // told in those words instead of passing on the OBS error.
    if (!r[0].ok()) co_return rechazo("En OBS no hay ninguna entrada de audio que se llame «" + entrada + "»");
    if (!r[1].ok()) co_return lib::falla(r[1].error());
    if (!r[2].ok()) co_return lib::falla(r[2].error());
    const double antes = db_de(r[0], 0);
    // Kept optional, with no fallback: a missing figure becomes a null `despuesDb` and
    // `verificado` is false.
    const auto despues = leer::numero(*r[2], "inputVolumeDb");
    nlohmann::ordered_json o;
    o["entrada"] = entrada;
    o["antesDb"] = antes;
    o["despuesDb"] = despues ? nlohmann::ordered_json(*despues) : nlohmann::ordered_json(nullptr);
    // Measured against the clamped target, not the level asked for; a read-back of -20.04 for -20
    // passes.
    o["verificado"] = despues && std::abs(*despues - objetivo) < 0.1;
    co_return o;
}

QCoro::Task<ResultadoObs<nlohmann::ordered_json>> listar_audio(Canal& canal) {
    auto lista = co_await canal.una(pedido("GetInputList"));
    if (!lista.ok()) co_return lib::falla(lista.error());
    std::vector<Entrada> entradas;
    for (const auto& e : leer::lista(*lista, "inputs"))
        if (auto n = leer::texto(e, "inputName")) entradas.push_back({*n, leer::texto(e, "inputKind").value_or("")});
    // Three independent reads per input, all in one batch.
    std::vector<Pedido> pedidos;
    // The replies are found by arithmetic below: input i owns 3i for volume, 3i + 1 for mute and
    // 3i + 2 for filters, so input 2 has replies 6, 7 and 8. Adding a read or changing the order
    // means changing those indexes too.
    for (const auto& e : entradas) {
        const nlohmann::json nombre = {{"inputName", e.nombre}};
        pedidos.push_back(pedido("GetInputVolume", nombre));
        pedidos.push_back(pedido("GetInputMute", nombre));
        pedidos.push_back(pedido("GetSourceFilterList", {{"sourceName", e.nombre}}));
    }
    std::vector<Contestado> r;
    if (!pedidos.empty()) r = co_await lote_por_pedido(canal, std::move(pedidos));
    nlohmann::ordered_json salida = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const auto& vol = r[3 * i];
        if (!vol.ok()) continue;  // no sound: an image, a scene, a text
        nlohmann::ordered_json o;
        o["nombre"] = entradas[i].nombre;
        o["tipo"] = entradas[i].tipo;
        o["volumenDb"] = db_de(vol, 0);
        o["silenciada"] = leer::booleano(leer::datos(r[3 * i + 1]), "inputMuted").value_or(false);
        nlohmann::ordered_json filtros = nlohmann::ordered_json::array();
        // A filter list that could not be read leaves an empty array; the input is still listed.
        if (r[3 * i + 2].ok())
            for (auto& f : audio::leer_filtros(*r[3 * i + 2])) filtros.push_back(std::move(f));
        o["filtros"] = std::move(filtros);
        salida.push_back(std::move(o));
    }
    co_return salida;
}

ResultadoRecibo recibo_preparar_micro(const ResultadoObs<audio::CadenaMicro>& cadena, std::uint64_t cuando) {
    if (!cadena.ok()) return lib::falla(cadena.error());
    const auto& c = *cadena;
    std::string despues = lib::cuenta(c.filtrosCreados.size(), "filtro", "filtros");
    // The names shown are those that failed if there are any, otherwise those created. Three
    // created and none left out gives the count and the three names; two created and one left out
    // gives the count and just the missing one.
    const auto& lista = c.omitidos.empty() ? c.filtrosCreados : c.omitidos;
    despues += c.omitidos.empty() ? ": " : "; no se pudieron poner: ";
    for (std::size_t i = 0; i < lista.size(); ++i) despues += (i ? ", " : "") + lista[i];
    return recibo("audio.preparar_micro", "Filtros del micro «" + c.entrada + "»", "sin la cadena de david",
                  std::move(despues), c.verificado, c.archivo, true, cuando);
}

bool palabra_del_mezclador(std::string_view fuente) {
    // Trimmed and lowered as in elegir_del_mezclador, so both recognise the same words. The whole
    // text must match: «Micro » does, «micro nuevo» does not.
    const std::string baja = minusculas(recortar(fuente));
    for (const auto& p : PALABRAS_MEZCLADOR)
        if (std::find(p.palabras.begin(), p.palabras.end(), baja) != p.palabras.end()) return true;
    return false;
}

}  // namespace obs::acciones
