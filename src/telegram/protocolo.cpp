/*
 * Turns Bot API JSON into plain structs and the bot's events back into JSON, keeping no state of
 * its own. Each element of a poll passes through leer_update, then elegir_updates picks the ones
 * to take and the offset that confirms them; the caller has to carry both that offset and
 * `repetida` into the next poll. Answers pass through leer_contestacion, whose result
 * es_conflicto_webhook inspects. Missing or wrongly typed optional fields become defaults, so one
 * odd field does not discard the rest.
 */
#include "telegram/protocolo.hpp"

#include <algorithm>
#include <limits>

#include "json/analizador.hpp"
#include "lib/base/utf8.hpp"

namespace telegram {

namespace {

bool ascii_digito(char c) { return c >= '0' && c <= '9'; }
bool ascii_letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<std::int64_t> entero64(const nlohmann::json* v) {
    if (!v) return std::nullopt;
    // Unsigned comes first because is_number_integer is also true for unsigned values, and a value
    // above INT64_MAX would otherwise turn negative. Floats and numeric strings give none.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

// Null for a non-object as well as a missing key, so lookups can be chained without checking the
// parent's type. The pointer refers into `o` and must not outlive it.
const nlohmann::json* clave(const nlohmann::json& o, std::string_view k) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(k);
    return it == o.end() ? nullptr : &*it;
}

}  // namespace

bool token_valido(std::string_view token) {
    // Splits at the first colon; a second one lands in the secret and fails its character check.
    const auto dos = token.find(':');
    if (dos == std::string_view::npos) return false;
    const std::string_view id = token.substr(0, dos), secreto = token.substr(dos + 1);
    if (id.size() < 5 || id.size() > 15 || secreto.size() < 30 || secreto.size() > 60) return false;
    for (char c : id)
        if (!ascii_digito(c)) return false;
    for (char c : secreto)
        if (!ascii_digito(c) && !ascii_letra(c) && c != '_' && c != '-') return false;
    return true;
}

std::string cortar_utf16(std::string_view texto, std::size_t maximo) {
    std::size_t unidades = 0, i = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    while (i < texto.size()) {
        const auto s = lib::utf8::secuencia(p + i, texto.size() - i);
        // A sequence reported with length 0 is stepped over as one byte, so the loop still
        // advances.
        const std::size_t largo = s.largo == 0 ? 1 : s.largo;
        const std::size_t cuesta = s.punto > 0xFFFF ? 2 : 1;
        // A code point above U+FFFF costs two units and is taken whole or not at all: with a
        // maximum of 3, "ab" plus an emoji would need 4, so only "ab" is returned.
        if (unidades + cuesta > maximo) break;
        unidades += cuesta;
        i += largo;
    }
    return std::string(texto.substr(0, i));
}

std::string cortar_caracteres(std::string_view texto, std::size_t maximo) {
    if (lib::utf8::valido(texto)) return std::string(lib::utf8::primeros(texto, maximo));
    auto inicio = lib::utf8::decodificar_inicio(texto, maximo);
    return lib::utf8::codificar(inicio.texto);
}

std::optional<MensajeTelegram> leer_update(const nlohmann::json& elemento) {
    if (!elemento.is_object()) return std::nullopt;
    auto id = entero64(clave(elemento, "update_id"));
    if (!id) return std::nullopt;
    MensajeTelegram m;
    m.update_id = *id;
    const nlohmann::json* mensaje = clave(elemento, "message");
    // An update without a message still goes back with its id, so that elegir_updates can move the
    // offset past it.
    if (!mensaje || !mensaje->is_object()) return m;
    const nlohmann::json* chat = clave(*mensaje, "chat");
    if (chat) {
        m.chat_id = entero64(clave(*chat, "id")).value_or(0);
        const nlohmann::json* tipo = clave(*chat, "type");
        m.privado = tipo && tipo->is_string() && tipo->get_ref<const std::string&>() == "private";
    }
    if (const nlohmann::json* de = clave(*mensaje, "from")) m.de = entero64(clave(*de, "id")).value_or(0);
    if (const nlohmann::json* t = clave(*mensaje, "text"); t && t->is_string())
        m.texto = cortar_caracteres(t->get_ref<const std::string&>(), kMaximoEntrada);
    return m;
}

Lote elegir_updates(std::int64_t offset, const std::vector<MensajeTelegram>& leidos,
                    std::optional<std::int64_t>& repetida) {
    constexpr std::int64_t kTope = std::numeric_limits<std::int64_t>::max();
    auto tomar = [](Lote& l, const MensajeTelegram& m) {
        l.nuevos.push_back(m);
        l.offset = std::max(l.offset, m.update_id + 1);
    };
    Lote lote;
    lote.offset = offset;
    // First usable id of this answer, old or new; it identifies a repeated answer.
    std::optional<std::int64_t> cabeza;
    for (const auto& m : leidos) {
        if (m.update_id < 0 || m.update_id == kTope) continue;
        if (!cabeza) cabeza = m.update_id;
        if (m.update_id >= offset) tomar(lote, m);
    }
    // Something new, or nothing usable at all, breaks the run of old answers, so the remembered
    // head is dropped.
    if (!lote.nuevos.empty() || !cabeza) {
        repetida.reset();
        return lote;
    }
    // First sighting of this old head: remember it and keep the offset. With offset 500 and ids 10
    // and 11, nothing is taken now; if the next answer starts with 10 again, both are taken and
    // the offset becomes 12.
    if (repetida != cabeza) {
        repetida = cabeza;
        return lote;
    }
    // The same old head twice: Telegram did not take the offset, so its queue
    // starts below it. Follow the new numbering from that head.
    repetida.reset();
    // Has to restart at 0 because `tomar` only raises the offset; left at 500, it would stay ahead
    // of the new numbering.
    lote.offset = 0;
    lote.renumerado = true;
    for (const auto& m : leidos)
        if (m.update_id >= 0 && m.update_id != kTope) tomar(lote, m);
    return lote;
}

std::int64_t acotar_reintento(std::int64_t segundos) { return std::clamp<std::int64_t>(segundos, 1, kEsperaMaxima); }

std::optional<Contestacion> leer_contestacion(int estado, std::string_view cuerpo) {
    auto valor = json::interpretar(cuerpo);
    if (!valor.ok() || !valor->is_object()) return std::nullopt;
    const nlohmann::json& o = *valor;
    Contestacion c;
    c.estado = estado;
    const nlohmann::json* ok = clave(o, "ok");
    c.ok = ok && ok->is_boolean() && ok->get<bool>();
    auto codigo = entero64(clave(o, "error_code"));
    // An error_code outside 1 to 999 is replaced by the HTTP status; the range check also keeps
    // the cast to int lossless.
    c.codigo = codigo && *codigo > 0 && *codigo < 1000 ? static_cast<int>(*codigo) : estado;
    if (const nlohmann::json* d = clave(o, "description"); d && d->is_string()) c.descripcion = d->get<std::string>();
    if (const nlohmann::json* p = clave(o, "parameters")) {
        auto r = entero64(clave(*p, "retry_after"));
        // A zero wait is kept here; acotar_reintento raises it to one second.
        if (r && *r >= 0) c.reintentar = *r;
    }
    if (const nlohmann::json* r = clave(o, "result")) c.resultado = *r;
    return c;
}

bool es_conflicto_webhook(const Contestacion& c) {
    // The search is case-sensitive, and a 409 whose description lacks "webhook" gives false, which
    // leaves it to be read as the other kind of conflict.
    return c.codigo == 409 && c.descripcion.find("webhook") != std::string::npos &&
           c.descripcion.find("terminated by setWebhook") == std::string::npos;
}

std::string resto_de_vincular(std::string_view texto) {
    std::string_view t = lib::utf8::recortar(texto);
    // No blank is required after the command: "/vincular123456" and "/vincular /vincular 123456"
    // both give "123456".
    constexpr std::string_view orden = "/vincular";
    while (t.substr(0, orden.size()) == orden) t = lib::utf8::recortar(t.substr(orden.size()));
    return std::string(t);
}

std::string codigo_de(std::uint32_t n) {
    std::string s(6, '0');
    std::uint32_t r = n % 1'000'000;
    // Filled from the last digit backwards, so the leading zeros stay: 1000042 leaves 42 and gives
    // "000042".
    for (int i = 5; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = static_cast<char>('0' + r % 10);
        r /= 10;
    }
    return s;
}

nlohmann::ordered_json evento_en_json(const EventoTelegram& e) {
    nlohmann::ordered_json o;
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, evento::Escuchando>) {
                o["tipo"] = "escuchando";
                o["bot"] = x.bot;
            } else if constexpr (std::is_same_v<T, evento::Vinculado>) {
                o["tipo"] = "vinculado";
                o["chat_id"] = x.chat_id;
            } else if constexpr (std::is_same_v<T, evento::Intruso>) {
                o["tipo"] = "intruso";
            } else if constexpr (std::is_same_v<T, evento::Caido>) {
                o["tipo"] = "caido";
                o["motivo"] = x.motivo;
            } else if constexpr (std::is_same_v<T, evento::Esperando>) {
                o["tipo"] = "esperando";
                o["hasta"] = x.hasta;
            } else if constexpr (std::is_same_v<T, evento::Codigo>) {
                o["tipo"] = "codigo";
                o["codigo"] = x.codigo;
                o["vence"] = x.vence;
            } else {
                // Mensaje is the one alternative left for this branch. A new event type needs its
                // own branch above, or it lands here and compiles only if it has `de` and `texto`.
                o["tipo"] = "mensaje";
                o["de"] = x.de;
                o["texto"] = x.texto;
            }
        },
        e);
    return o;
}

}  // namespace telegram
