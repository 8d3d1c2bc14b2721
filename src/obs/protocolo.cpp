/*
 * Builds the messages sent to OBS and interprets the ones received, with no input or output of its
 * own. The readers check a member's presence and type before using it, and answer with an empty
 * value, false or a failed Contestacion when the shape is wrong. Ids tie both directions together:
 * request_batch numbers the inner requests through id_en_lote, and leer_lote turns those numbers
 * back into positions.
 */
#include "obs/protocolo.hpp"

#include "obs/leer.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <charconv>

namespace obs::protocolo {
namespace {

// Encodes the 32 raw digest bytes, not their hexadecimal form.
std::string sha256_b64(std::string_view datos) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(datos.data()), datos.size(), digest);
    // For 32 bytes this is 4 * 11 + 1 = 45: 44 characters and the closing zero that
    // EVP_EncodeBlock writes. The count it returns, 44, leaves the zero out.
    unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
    const int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(b64), static_cast<std::size_t>(n));
}

}  // namespace

// One line without indentation. Bytes that aren't valid UTF-8 are replaced, where the default
// handler would throw.
std::string escribir(const json& mensaje) { return mensaje.dump(-1, ' ', false, json::error_handler_t::replace); }

std::optional<std::uint64_t> op_de(const json& mensaje) {
    const json* op = leer::miembro(mensaje, "op");
    return op ? leer::entero_positivo(*op) : std::nullopt;
}

// Both texts or nothing; the pair is challenge first, then salt.
std::optional<std::pair<std::string, std::string>> leer_autenticacion(const json& a) {
    const json* challenge = leer::miembro(a, "challenge");
    const json* salt = leer::miembro(a, "salt");
    if (!challenge || !salt || !challenge->is_string() || !salt->is_string()) return std::nullopt;
    return std::pair{challenge->get<std::string>(), salt->get<std::string>()};
}

// Two rounds: the password and salt are hashed, then the Base64 text of that hash, not its bytes,
// is joined with the challenge and hashed again. Changing either order gives an answer OBS
// rejects.
std::string autenticacion(std::string_view contrasena, std::string_view salt, std::string_view challenge) {
    std::string secreto = sha256_b64(std::string(contrasena) + std::string(salt));
    return sha256_b64(secreto + std::string(challenge));
}

json identify(const std::optional<std::string>& autenticacion, std::optional<std::uint64_t> mascara_eventos) {
    json d = {{"rpcVersion", 1}};
    if (autenticacion) d["authentication"] = *autenticacion;
    if (mascara_eventos) d["eventSubscriptions"] = *mascara_eventos;
    return {{"op", IDENTIFY}, {"d", std::move(d)}};
}

json request(std::string_view id, std::string_view tipo, const std::optional<json>& datos) {
    json d = {{"requestId", id}, {"requestType", tipo}};
    if (datos) d["requestData"] = *datos;
    return {{"op", REQUEST}, {"d", std::move(d)}};
}

// Writes the same text as escribir(request(...)) without copying datos into a tree, which matters
// for large settings. A change to the members in request has to be made here too.
std::string texto_request(std::string_view id, std::string_view tipo, const std::optional<json>& datos) {
    // Members in the order escribir gives them (ascending), texts escaped by
    // the same writer.
    std::string t = R"({"d":{)";
    if (datos) {
        t += R"("requestData":)";
        t += escribir(*datos);
        // The comma belongs to requestData alone, as requestId always follows it.
        t += ',';
    }
    t += R"("requestId":)";
    t += escribir(json(id));
    t += R"(,"requestType":)";
    t += escribir(json(tipo));
    t += R"(},"op":)";
    t += std::to_string(static_cast<std::uint64_t>(REQUEST));
    t += '}';
    return t;
}

// Batch "x7" and position 2 give "x7.2"; leer_lote parses this form back.
std::string id_en_lote(std::string_view id_lote, std::size_t posicion) {
    return std::string(id_lote) + "." + std::to_string(posicion);
}

json request_batch(std::string_view id, const std::vector<PeticionLote>& peticiones, bool parar_al_fallar) {
    json lista = json::array();
    for (std::size_t i = 0; i < peticiones.size(); ++i) {
        json p = {{"requestId", id_en_lote(id, i)}, {"requestType", peticiones[i].tipo}};
        if (peticiones[i].datos) p["requestData"] = *peticiones[i].datos;
        lista.push_back(std::move(p));
    }
    // Execution type 0 is serial: OBS runs the requests one after the other, which leer_lote
    // counts on for results without an id.
    json d = {{"executionType", 0}, {"haltOnFailure", parar_al_fallar}, {"requestId", id}, {"requests", std::move(lista)}};
    return {{"op", REQUEST_BATCH}, {"d", std::move(d)}};
}

// Takes responseData out before the const overload sees the object, so a large answer is moved,
// not copied. The casts to const pick that overload; without them this one would call itself. Data
// that came with a failed answer is dropped.
Contestacion leer_contestacion(json&& d) {
    if (d.is_object()) {
        if (auto datos = d.find("responseData"); datos != d.end()) {
            json tomado = std::move(*datos);
            d.erase(datos);
            Contestacion c = leer_contestacion(static_cast<const json&>(d));
            if (c.exito) c.datos = std::move(tomado);
            return c;
        }
    }
    return leer_contestacion(static_cast<const json&>(d));
}

// Only a result that is the boolean true counts as success. Anything else is a failure, with code
// 0 and "sin detalle" where OBS gave no usable code or comment.
Contestacion leer_contestacion(const json& d) {
    Contestacion c;
    const json* estado = leer::miembro(d, "requestStatus");
    const json* resultado = estado ? leer::miembro(*estado, "result") : nullptr;
    if (resultado && resultado->is_boolean() && resultado->get<bool>()) {
        c.exito = true;
        const json* datos = leer::miembro(d, "responseData");
        c.datos = datos ? *datos : json(nullptr);
        return c;
    }
    const json* codigo = estado ? leer::miembro(*estado, "code") : nullptr;
    const json* comentario = estado ? leer::miembro(*estado, "comment") : nullptr;
    c.codigo = codigo ? leer::entero_positivo(*codigo).value_or(0) : 0;
    c.comentario = comentario && comentario->is_string() ? comentario->get<std::string>() : "sin detalle";
    return c;
}

namespace {
// obligatorio names a member "d" must also have, or is null when the id is enough, as for a batch.
bool respuesta_con_id(const json& mensaje, std::uint64_t op, std::string_view id, const char* obligatorio) {
    if (op_de(mensaje) != op) return false;
    const json* d = leer::miembro(mensaje, "d");
    if (!d || !d->is_object() || d->empty()) return false;
    if (obligatorio && !d->contains(obligatorio)) return false;
    const json* rid = leer::miembro(*d, "requestId");
    return rid && rid->is_string() && rid->get_ref<const std::string&>() == id;
}
}  // namespace

bool es_respuesta_a(const json& mensaje, std::string_view id) {
    return respuesta_con_id(mensaje, REQUEST_RESPONSE, id, "requestStatus");
}

bool es_respuesta_de_lote_a(const json& mensaje, std::string_view id) {
    return respuesta_con_id(mensaje, REQUEST_BATCH_RESPONSE, id, nullptr);
}

// Always returns cuantas slots, so the caller can index by request; a slot stays empty when no
// usable result was found for it.
std::vector<std::optional<Contestacion>> leer_lote(const json& mensaje, std::string_view id, std::size_t cuantas) {
    std::vector<std::optional<Contestacion>> salida(cuantas);
    const json* d = leer::miembro(mensaje, "d");
    const json* resultados = d ? leer::miembro(*d, "results") : nullptr;
    if (!resultados || !resultados->is_array()) return salida;
    const std::string prefijo = std::string(id) + ".";
    for (std::size_t k = 0; k < resultados->size(); ++k) {
        const json& r = (*resultados)[k];
        if (!r.is_object()) continue;
        // Our inner ids say where a result belongs; without one, OBS's own
        // order (serial execution answers in request order) does.
        std::size_t pos = k;
        const json* rid = leer::miembro(r, "requestId");
        if (rid && rid->is_string()) {
            const auto& t = rid->get_ref<const std::string&>();
            // An id that doesn't start with this batch's prefix belongs to something else, and the
            // result is skipped.
            if (t.rfind(prefijo, 0) != 0) continue;
            const char* ini = t.data() + prefijo.size();
            const char* fin = t.data() + t.size();
            // Everything after the prefix must be a number: "x7.2" gives position 2 wherever it
            // stands in the list, while "x7." and "x7.2a" are skipped.
            auto [p, ec] = std::from_chars(ini, fin, pos);
            if (ec != std::errc() || p != fin) continue;
        }
        // Positions past the end are ignored, and of two results for one position the first is
        // kept. One without requestStatus leaves its slot empty instead of counting as a failure.
        if (pos < cuantas && !salida[pos] && leer::miembro(r, "requestStatus")) salida[pos] = leer_contestacion(r);
    }
    return salida;
}

}  // namespace obs::protocolo
