/*
 * Turns a streamed model reply into one RespuestaModelo, and a failed HTTP answer into one error
 * text. LectorFlujo::anadir cuts events out of the incoming bytes and hands them to leer_evento,
 * which updates an EstadoFlujo; acabar applies what is left over and passes the state to terminar,
 * which closes the blocks, prices the usage and builds the result. Tool input arrives in fragments
 * that gather under a temporary member of their block until cerrar_bloque parses them into
 * "input". An error text from any of these steps ends the reply. Events that are malformed or of
 * an unknown type are skipped instead.
 */
#include "agente/proveedor/flujo.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "lib/base/utf8.hpp"
#include "nube/alta.hpp"
#include "nube/config_ia.hpp"
#include "obs/json_rapido.hpp"

namespace agente::proveedor {

UsoModelo& UsoModelo::operator+=(const UsoModelo& o) {
    entrada += o.entrada;
    salida += o.salida;
    cache += o.cache;
    escrito += o.escrito;
    escrito1h += o.escrito1h;
    dolares += o.dolares;
    // One estimated request makes the whole sum an estimate.
    estimado = estimado || o.estimado;
    return *this;
}

namespace {

using nlohmann::json;

// Null stands for both "not an object" and "no such member", so lookups can be chained without
// type checks. The pointer goes into `objeto` and lasts no longer than the member it points to.
const json* miembro(const json& objeto, const char* nombre) {
    if (!objeto.is_object()) return nullptr;
    auto it = objeto.find(nombre);
    return it == objeto.end() ? nullptr : &*it;
}

// A count: a non-negative integer, or nothing.
std::optional<std::uint64_t> cuenta(const json* valor) {
    if (!valor) return std::nullopt;
    if (valor->is_number_unsigned()) return valor->get<std::uint64_t>();
    if (valor->is_number_integer() && valor->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(valor->get<std::int64_t>());
    return std::nullopt;
}

// The view points into the value itself, so it must not outlive it or be used after the string
// changes. Missing, non-string and empty text all look the same to the caller.
std::string_view texto_de(const json* valor) {
    if (!valor || !valor->is_string()) return {};
    return valor->get_ref<const std::string&>();
}

bool es_blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The payload of the event's "data:" lines joined by line feeds; none when
// it has no such line. A single line (the usual case) is not copied: the view
// points into the event, `unido` stays empty.
std::optional<std::string_view> datos_del_evento(std::string_view evento, std::string& unido) {
    std::optional<std::string_view> primera;
    bool varias = false;
    std::size_t pos = 0;
    while (pos < evento.size()) {
        std::size_t fin = evento.find('\n', pos);
        if (fin == std::string_view::npos) fin = evento.size();
        std::string_view linea = evento.substr(pos, fin - pos);
        pos = fin + 1;
        if (linea.substr(0, 5) != "data:") continue;
        linea.remove_prefix(5);
        while (!linea.empty() && es_blanco(linea.front())) linea.remove_prefix(1);
        if (!primera) {
            primera = linea;
            continue;
        }
        if (!varias) {
            // A second data line is the point where copying starts: "data: a" and "data: b" give
            // "a\nb". The first line is copied in before the others are appended.
            unido.assign(*primera);
            varias = true;
        }
        unido.push_back('\n');
        unido.append(linea);
    }
    if (varias) return std::string_view(unido);
    return primera;
}

std::string cortada(const char* motivo) { return std::string(kCortada) + motivo; }

// Whether `valor` nests more than `limite` lists and objects deep (the value
// itself is level 1). Values here come from the event reader, whose own
// limit bounds the recursion.
bool mas_hondo_que(const json& valor, int limite) {
    // Scalars add no level. For {"a":[1]} a limit of 1 is exceeded, because the list is level 2,
    // while a limit of 2 is not.
    if (!valor.is_array() && !valor.is_object()) return false;
    if (limite <= 0) return true;
    for (const json& e : valor)
        if (mas_hondo_que(e, limite - 1)) return true;
    return false;
}

// Adds first and compares afterwards: a reply of exactly kTextoMaximo bytes passes, one byte more
// ends it.
std::optional<std::string> contar_texto(EstadoFlujo& estado, std::size_t bytes) {
    estado.texto += bytes;
    if (estado.texto > kTextoMaximo) return cortada(kTextoGrande);
    return std::nullopt;
}

}  // namespace

void anadir_a_miembro(json& bloque, const char* nombre, std::string_view fragmento) {
    if (bloque.is_null()) bloque = json::object();
    if (!bloque.is_object()) return;
    json& m = bloque[nombre];
    // operator[] has just created a missing member as null, so this turns it into an empty string
    // that can be appended to.
    if (!m.is_string()) m = std::string();
    m.get_ref<std::string&>().append(fragmento);
}

std::optional<std::string> cerrar_bloque(json& bloque) {
    if (!bloque.is_object()) return std::nullopt;
    auto it = bloque.find("__json_a_medias");
    // Without gathered fragments the block keeps the "input" it started with, which is also why
    // closing a block twice is harmless.
    if (it == bloque.end()) return std::nullopt;
    // The text is moved out before the erase, which destroys the member holding it. Erasing also
    // keeps the temporary member out of the content sent back to the model.
    std::string texto = it->is_string() ? std::move(it->get_ref<std::string&>()) : std::string();
    bloque.erase(it);
    const std::string_view recortado = lib::utf8::recortar(texto);
    json entrada = json::object();
    if (!recortado.empty()) {
        // Read as the page's arguments are, with the same nesting limit:
        // whatever comes in is written back to the model on the next request.
        auto leido = ::json::analizar(recortado);
        if (leido) entrada = ::json::a_nlohmann(*leido);
        else if (leido.error().mensaje == ::json::kMensajeProfundidad) return cortada(kEntradaHonda);
    }
    // Reached with {} when the text was blank or not valid JSON; excessive nesting is the one
    // parse error that stops the reply.
    bloque["input"] = std::move(entrada);
    return std::nullopt;
}

// `datos` may point into `evento`, `unido` or `saneado`, so both local strings have to live until
// the end of the function.
std::optional<std::string> leer_evento(EstadoFlujo& estado, std::string_view evento) {
    std::string unido;
    auto datos = datos_del_evento(evento, unido);
    if (!datos) return std::nullopt;
    // Invalid bytes become U+FFFD, as the text of the event is read as UTF-8.
    std::string saneado;
    if (!lib::utf8::valido(*datos)) {
        saneado = ::json::utf8_saneado(*datos);
        datos = saneado;
    }
    // The one-pass reader: events come by the thousand, and nlohmann's own
    // parser would be most of the cost of a long reply.
    auto leido = obs::protocolo::leer_json(*datos);
    if (!leido || !leido->is_object()) return std::nullopt;
    const json& e = *leido;
    const json* tipo = miembro(e, "type");
    if (!tipo || !tipo->is_string()) return std::nullopt;
    const std::string& t = tipo->get_ref<const std::string&>();

    // A missing or invalid index counts as block 0. The limit is checked before the resize below,
    // which would otherwise allocate up to the number the server named.
    std::uint64_t indice = cuenta(miembro(e, "index")).value_or(0);
    const bool de_bloque = t == "content_block_start" || t == "content_block_delta" || t == "content_block_stop";
    if (de_bloque && indice > kIndiceMaximo) return cortada(kIndiceFuera);
    const std::size_t i = static_cast<std::size_t>(indice);

    if (t == "message_start") {
        const json* mensaje = miembro(e, "message");
        estado.modelo = mensaje ? std::string(texto_de(miembro(*mensaje, "model"))) : std::string();
        // A null value stands in when there is no usage, so the lookups below find nothing and
        // give 0. Unlike "message_delta", this event resets counts that are absent.
        const json vacio;
        const json& uso = mensaje && miembro(*mensaje, "usage") ? *miembro(*mensaje, "usage") : vacio;
        estado.entrada = cuenta(miembro(uso, "input_tokens")).value_or(0);
        estado.cache = cuenta(miembro(uso, "cache_read_input_tokens")).value_or(0);
        estado.escrito = cuenta(miembro(uso, "cache_creation_input_tokens")).value_or(0);
        const json* creacion = miembro(uso, "cache_creation");
        estado.escrito1h = creacion ? cuenta(miembro(*creacion, "ephemeral_1h_input_tokens")).value_or(0) : 0;
        estado.salida = cuenta(miembro(uso, "output_tokens")).value_or(0);
    } else if (t == "content_block_start") {
        const json* bloque = miembro(e, "content_block");
        // The counter goes up for tool_use blocks alone, thanks to the short circuit. The 64th
        // call is accepted and the 65th ends the reply.
        if (bloque && texto_de(miembro(*bloque, "type")) == "tool_use" && ++estado.llamadas > kLlamadasMaximas)
            return cortada(kDemasiadasLlamadas);
        // One level more than the limit, because the block itself is level 1 and its input starts
        // at level 2.
        if (bloque && mas_hondo_que(*bloque, ::json::kProfundidadMaxima + 1)) return cortada(kEntradaHonda);
        // The size of the whole event is counted, not just its text, since the entire block is
        // stored.
        if (auto error = contar_texto(estado, datos->size())) return error;
        // Skipped indices are filled with empty objects: index 3 on an empty list makes four
        // blocks. Fillers have no type, so se_puede_devolver keeps them out of the content. A
        // second start for the same index replaces the block.
        if (estado.bloques.size() <= i) estado.bloques.resize(i + 1, json::object());
        estado.bloques[i] = bloque ? *bloque : json(nullptr);
    } else if (t == "content_block_delta") {
        // A fragment for an index beyond the blocks started so far is dropped, so deltas never
        // make the list grow.
        if (i >= estado.bloques.size()) return std::nullopt;
        json& bloque = estado.bloques[i];
        // A block the server started as something other than an object
        // takes no fragments.
        if (!bloque.is_object() && !bloque.is_null()) return std::nullopt;
        const json* delta = miembro(e, "delta");
        if (!delta) return std::nullopt;
        const std::string_view clase = texto_de(miembro(*delta, "type"));
        if (clase == "text_delta") {
            const auto fragmento = texto_de(miembro(*delta, "text"));
            if (auto error = contar_texto(estado, fragmento.size())) return error;
            anadir_a_miembro(bloque, "text", fragmento);
        } else if (clase == "thinking_delta") {
            const auto fragmento = texto_de(miembro(*delta, "thinking"));
            if (auto error = contar_texto(estado, fragmento.size())) return error;
            anadir_a_miembro(bloque, "thinking", fragmento);
        } else if (clase == "input_json_delta") {
            const auto fragmento = texto_de(miembro(*delta, "partial_json"));
            const auto reunido = bloque.is_object() ? texto_de(miembro(bloque, "__json_a_medias")) : std::string_view{};
            // Tool input has its own limit per block and is not counted in estado.texto. The sum
            // is checked before appending, so the stored text never exceeds kEntradaMaxima.
            if (reunido.size() + fragmento.size() > kEntradaMaxima) return cortada(kEntradaGrande);
            anadir_a_miembro(bloque, "__json_a_medias", fragmento);
        } else if (clase == "signature_delta") {
            const json* firma = miembro(*delta, "signature");
            // Kept whatever its type: the whole event counts.
            if (auto error = contar_texto(estado, datos->size())) return error;
            if (bloque.is_null()) bloque = json::object();
            // The signature replaces the previous one, whereas text and thinking fragments are
            // appended.
            bloque["signature"] = firma ? *firma : json(nullptr);
        }
    } else if (t == "content_block_stop") {
        // Blocks whose stop event never arrives are closed later by terminar.
        if (i < estado.bloques.size()) return cerrar_bloque(estado.bloques[i]);
    } else if (t == "message_delta") {
        const json* delta = miembro(e, "delta");
        if (delta) {
            const json* razon = miembro(*delta, "stop_reason");
            if (razon && razon->is_string()) estado.stop_reason = razon->get<std::string>();
        }
        // The counts here are running totals: each replaces what came before.
        if (const json* uso = miembro(e, "usage")) {
            if (auto n = cuenta(miembro(*uso, "output_tokens"))) estado.salida = *n;
            if (auto n = cuenta(miembro(*uso, "input_tokens"))) estado.entrada = *n;
            if (auto n = cuenta(miembro(*uso, "cache_read_input_tokens"))) estado.cache = *n;
            if (auto n = cuenta(miembro(*uso, "cache_creation_input_tokens"))) estado.escrito = *n;
            if (const json* creacion = miembro(*uso, "cache_creation"))
                if (auto n = cuenta(miembro(*creacion, "ephemeral_1h_input_tokens"))) estado.escrito1h = *n;
        }
    } else if (t == "message_stop") {
        // This just records the event: terminar builds its result whether or not the flag is set.
        estado.cerrado = true;
    } else if (t == "error") {
        const json* error = miembro(e, "error");
        // An overload gets its own text, without the kErrorEvento prefix and without the server's
        // message.
        if (error && texto_de(miembro(*error, "type")) == "overloaded_error") return std::string(kSaturado);
        return std::string(kErrorEvento) + std::string(error ? texto_de(miembro(*error, "message")) : "");
    }
    return std::nullopt;
}

// Expects closed blocks, since "input" is filled in by cerrar_bloque. A call without a string id
// and name is skipped; one whose input is not an object is kept with {}.
std::vector<LlamadaHerramienta> llamadas_herramienta(const std::vector<json>& bloques) {
    std::vector<LlamadaHerramienta> llamadas;
    for (const json& b : bloques) {
        if (texto_de(miembro(b, "type")) != "tool_use") continue;
        const json* id = miembro(b, "id");
        const json* nombre = miembro(b, "name");
        if (!id || !id->is_string() || !nombre || !nombre->is_string()) continue;
        const json* entrada = miembro(b, "input");
        llamadas.push_back({id->get<std::string>(), nombre->get<std::string>(),
                            entrada && entrada->is_object() ? *entrada : json::object()});
    }
    return llamadas;
}

// Matches by prefix, so a name with a suffix after it gets the same price. An unlisted model costs
// 0, and a turn that costs 0 gets no line in the cost log.
Precio precio_de(std::string_view modelo) {
    if (modelo.substr(0, 16) == "claude-haiku-5-5") return {0.1, 0.5};
    if (modelo.substr(0, 15) == "claude-sonnet-5") return {2, 10};
    return {};
}

double coste(std::string_view modelo, const UsoModelo& uso) {
    const Precio p = precio_de(modelo);
    // escrito1h is a part of escrito. Capping it keeps the unsigned subtraction on the next line
    // from wrapping around if the server reports a part larger than the whole.
    const std::uint64_t w1 = std::min(uso.escrito, uso.escrito1h);
    const std::uint64_t w5 = uso.escrito - w1;
    // Cache reads cost 0.1 of the input price, cache writes 1.25, and the one-hour ones 2. At
    // prices 2 and 10, entrada 1000, salida 500, escrito 1000 and escrito1h 400 give 2000 + 5000 +
    // 1500 + 1600 = 10100, divided by a million: 0.0101 dollars.
    return (static_cast<double>(uso.entrada) * p.entrada + static_cast<double>(uso.salida) * p.salida +
            static_cast<double>(uso.cache) * p.entrada * 0.1 + static_cast<double>(w5) * p.entrada * 1.25 +
            static_cast<double>(w1) * p.entrada * 2) /
           1'000'000;
}

lib::Resultado<RespuestaModelo> terminar(EstadoFlujo estado) {
    // Closing comes first because both the list of calls and se_puede_devolver look at "input".
    for (json& b : estado.bloques)
        if (auto error = cerrar_bloque(b)) return lib::falla(std::move(*error));
    // A reply without blocks but with a stop reason is still a result, for example a refusal that
    // carries no text.
    if (estado.bloques.empty() && estado.stop_reason.empty()) return lib::falla(kVacio);
    RespuestaModelo r;
    for (const json& b : estado.bloques)
        if (texto_de(miembro(b, "type")) == "text") r.texto += texto_de(miembro(b, "text"));
    r.llamadas = llamadas_herramienta(estado.bloques);
    r.modelo = std::move(estado.modelo);
    r.rechazada = estado.stop_reason == "refusal";
    r.cortada = estado.stop_reason == "max_tokens";
    r.uso.entrada = estado.entrada;
    r.uso.salida = estado.salida;
    r.uso.cache = estado.cache;
    r.uso.escrito = estado.escrito;
    r.uso.escrito1h = estado.escrito1h;
    // Needs the model and the counts above already in place, as the price is worked out from both.
    r.uso.dolares = coste(r.modelo, r.uso);
    r.uso.estimado = true;
    r.contenido = json::array();
    // Has to be the last use of the blocks, since it moves them out; the text and the calls were
    // copied from them before.
    for (json& b : estado.bloques)
        if (se_puede_devolver(b)) r.contenido.push_back(std::move(b));
    return r;
}

bool se_puede_devolver(const json& b) {
    const std::string_view tipo = texto_de(miembro(b, "type"));
    if (tipo.empty()) return false;
    if (tipo == "text") return !texto_de(miembro(b, "text")).empty();
    if (tipo == "thinking") return !texto_de(miembro(b, "signature")).empty();
    if (tipo == "redacted_thinking") return !texto_de(miembro(b, "data")).empty();
    if (tipo == "tool_use") {
        const json* entrada = miembro(b, "input");
        return !texto_de(miembro(b, "id")).empty() && !texto_de(miembro(b, "name")).empty() && entrada &&
               entrada->is_object();
    }
    // Block types not listed above go back unchanged.
    return true;
}

// After an error the reader must not be fed again: inicio_ has not moved past the failed event, so
// another call would apply it a second time.
std::optional<std::string> LectorFlujo::anadir(std::string_view trozo) {
    // Carriage returns are dropped on the way in, so "\r\n\r\n" ends an event
    // like "\n\n" does, wherever the chunks split it.
    const char* p = trozo.data();
    const char* fin = p + trozo.size();
    while (p < fin) {
        const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(fin - p));
        const char* hasta = cr ? static_cast<const char*>(cr) : fin;
        buffer_.append(p, static_cast<std::size_t>(hasta - p));
        p = cr ? hasta + 1 : fin;
    }
    // Resumes where the last search stopped, so bytes of a long event are not scanned again with
    // each chunk.
    std::size_t pos = std::max(inicio_, buscado_);
    while (pos < buffer_.size()) {
        const void* lf = std::memchr(buffer_.data() + pos, '\n', buffer_.size() - pos);
        if (!lf) {
            pos = buffer_.size();
            break;
        }
        const std::size_t i = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
        if (i + 1 >= buffer_.size()) {
            // With "data: x\n" in one chunk and "\n" in the next, the search stops at index 7, the
            // line feed itself, and finds the pair when it resumes there.
            pos = i;  // the pair may be completed by the next chunk
            break;
        }
        if (buffer_[i + 1] != '\n') {
            pos = i + 1;
            continue;
        }
        auto error = leer_evento(estado_, std::string_view(buffer_).substr(inicio_, i + 2 - inicio_));
        if (error) return error;
        inicio_ = i + 2;
        pos = inicio_;
    }
    buscado_ = pos;
    if (inicio_ > 0) {
        // Consumed events are erased once per call, not one by one, which would shift the rest of
        // the buffer for each event. `pos` is never behind inicio_, so the subtraction below
        // cannot wrap.
        buffer_.erase(0, inicio_);
        buscado_ -= inicio_;
        inicio_ = 0;
    }
    // By now the whole events are gone, so the limit measures the one unfinished event and not a
    // chunk that carried many small ones.
    if (buffer_.size() > kEventoMaximo) return cortada(kEventoGrande);
    return std::nullopt;
}

// Call it once, at the end: it moves the state out, so estado() is no longer meaningful
// afterwards.
lib::Resultado<RespuestaModelo> LectorFlujo::acabar() {
    if (!buffer_.empty()) {
        auto error = leer_evento(estado_, buffer_);
        buffer_.clear();
        if (error) return lib::falla(std::move(*error));
    }
    return terminar(std::move(estado_));
}

namespace {

std::optional<std::uint64_t> segundos_de_espera(std::string_view cabecera) {
    while (!cabecera.empty() && es_blanco(cabecera.front())) cabecera.remove_prefix(1);
    while (!cabecera.empty() && es_blanco(cabecera.back())) cabecera.remove_suffix(1);
    // Nine digits at most, so the number cannot overflow. Signs, decimals and the date form of the
    // header are refused by the digit check below.
    if (cabecera.empty() || cabecera.size() > 9) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : cabecera) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// Minutes and hours are rounded up, so the text never names a shorter wait than the server asked
// for: 119 stays in seconds, 121 gives 3 minutes, 3600 gives 60 minutes and 3601 gives 2 hours.
std::string texto_espera(std::uint64_t segundos) {
    std::string cuando;
    if (segundos <= 1) cuando = "en un segundo";
    else if (segundos < 120) cuando = "en " + std::to_string(segundos) + " segundos";
    else if (segundos <= 3600) cuando = "en " + std::to_string((segundos + 59) / 60) + " minutos";
    else cuando = "en " + std::to_string((segundos + 3599) / 3600) + " horas";
    return std::string(kEspera) + cuando + ".";
}

}  // namespace

// The order of the rules decides the text: a refused device token, then the spend limit, then the
// wait time, then the server's own message, and last the fixed texts by status.
TextoHttp texto_error_http(std::string_view clave, int estado, std::string_view cuerpo, std::string_view reintentar) {
    const std::string prefijo = std::string(nube::kPrefijoToken) + ".";
    // The prefix is compared with its dot, so a key that merely begins with the same letters does
    // not match.
    if (estado == 401 && clave.substr(0, prefijo.size()) == prefijo) return {kReconectar, true};
    std::optional<std::string> mensaje;
    bool tope_de_gasto = false;
    // Parsing without exceptions: a body that is not JSON, such as an HTML page from a proxy,
    // gives a discarded value and leaves `mensaje` empty.
    json valor = json::parse(cuerpo, nullptr, false);
    if (!valor.is_discarded()) {
        if (const json* error = miembro(valor, "error")) {
            const json* m = miembro(*error, "message");
            if (m && m->is_string()) mensaje = std::string(lib::utf8::primeros(m->get_ref<const std::string&>(), 200));
            if (const json* detalles = miembro(*error, "details"))
                tope_de_gasto = texto_de(miembro(*detalles, "error_code")) == "enforced_spend_limit_reached";
        }
    }
    // The spend limit lasts until the plan renews: no time to wait is given.
    if (estado == 429 && tope_de_gasto) return {kTopeDeGasto};
    if (estado == 429 || estado == 529)
        if (auto segundos = segundos_de_espera(reintentar)) return {texto_espera(*segundos)};
    // 401 and 529 are absent, so the server's message is not shown for them: they end in
    // kRechazoClave and, without a usable wait time, kSaturado.
    const bool con_mensaje = estado == 400 || estado == 403 || estado == 413 || estado == 429 || estado == 503;
    if (con_mensaje && mensaje && !mensaje->empty()) return {*mensaje};
    if (estado == 401 || estado == 403) return {kRechazoClave};
    if (estado == 429 || estado == 529) return {kSaturado};
    return {"El servicio de IA devolvió un error (" + std::to_string(estado) + "). " + mensaje.value_or("")};
}

std::string error_http(const Proveedor& ajustes, int estado, std::string_view cuerpo, std::string_view reintentar) {
    TextoHttp t = texto_error_http(ajustes.clave, estado, cuerpo, reintentar);
    // The stored token is forgotten only when it is the very credential that
    // was refused: a developer's session of the same form, or a token that a
    // new sign-up has replaced meanwhile, leaves beta.json alone.
    if (t.reconectar) (void)nube::olvidar_token_tras_401(nube::Proveedor{ajustes.base, ajustes.clave, ajustes.token_del_dispositivo});
    // The explicit move is needed because a member of a local variable is not moved implicitly on
    // return.
    return std::move(t.texto);
}

}  // namespace agente::proveedor
