/*
 * Turns the bytes a connection has sent into checked actions, and results into reply lines. On the
 * way in, data passes through cortar_linea, leer_pedido and decodificar_accion; linea_respuesta
 * makes the way out. The token comparison, the greeting proof and the rate window stand apart from
 * that path and do not call it. No state is global: the buffer and the VentanaRitmo belong to the
 * caller. Bad input comes back as an empty optional, false or a refusal text, not as an exception.
 */
#include "streamdeck/protocolo.hpp"

#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <set>

#include "lib/base/utf8.hpp"

namespace streamdeck {

namespace {

using nlohmann::json;

// Looks only at the keys of the outer object: a key given twice there makes
// the line not a request (the plain parser would keep the last one).
class ClavesUnicas : public nlohmann::json_sax<json> {
public:
    bool repetida = false;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        ++hondura_;
        return true;
    }
    bool key(string_t& k) override {
        // Depth 1 is the outer object. {"id":1,"id":2} stops at the second "id", while
        // {"parametros":{"a":1,"a":2}} passes because those keys are at depth 2. Returning false
        // ends the parse.
        if (hondura_ == 1 && !vistas_.insert(k).second) {
            repetida = true;
            return false;
        }
        return true;
    }
    bool end_object() override {
        --hondura_;
        return true;
    }
    bool start_array(std::size_t) override {
        // Arrays add depth too, so an object inside an outer array has its keys at depth 2 and
        // they are not checked.
        ++hondura_;
        return true;
    }
    bool end_array() override {
        --hondura_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    int hondura_ = 0;
    std::set<std::string> vistas_;
};

bool leer_id(const json& v, std::uint64_t& id) {
    // The parser stores an integer above 2^64-1 as a float, so that is refused here as well
    // instead of wrapping around.
    if (!v.is_number_unsigned()) return false;  // -1, 1.5, 1.0, 1e3 and texts are not ids
    id = v.get<std::uint64_t>();
    return true;
}

bool leer_texto(const json& v, std::string& t) {
    if (!v.is_string()) return false;
    t = v.get<std::string>();
    return true;
}

bool es_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<Pedido> leer_pedido(std::string_view linea) {
    ClavesUnicas claves;
    // The line is parsed twice: this pass builds nothing and looks for bad syntax and repeated
    // keys, and the next one builds the value with exceptions turned off.
    if (!json::sax_parse(linea.begin(), linea.end(), &claves) || claves.repetida) return std::nullopt;
    json v = json::parse(linea.begin(), linea.end(), nullptr, false);
    if (v.is_discarded()) return std::nullopt;
    Pedido p;
    if (v.is_object()) {
        bool con_accion = false;
        // Unknown keys are skipped. A missing id stays 0 and a missing token stays empty, which
        // token_igual never matches.
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string& k = it.key();
            if (k == "id") {
                if (!leer_id(*it, p.id)) return std::nullopt;
            } else if (k == "token") {
                if (!leer_texto(*it, p.token)) return std::nullopt;
            } else if (k == "accion") {
                if (!leer_texto(*it, p.accion)) return std::nullopt;
                con_accion = true;
            } else if (k == "parametros") {
                // Any JSON type is taken here; decodificar_accion looks at its shape later, and
                // only for "escena".
                p.parametros = *it;
            } else if (k == "reto" && it->is_string()) {
                p.reto = it->get<std::string>();
            }
        }
        if (!con_accion) return std::nullopt;
        return p;
    }
    if (v.is_array()) {
        // The array form has no place for `reto`, so a greeting has to come as an object.
        if (v.size() < 3 || v.size() > 4) return std::nullopt;
        if (!leer_id(v[0], p.id) || !leer_texto(v[1], p.token) || !leer_texto(v[2], p.accion)) return std::nullopt;
        if (v.size() == 4) p.parametros = v[3];
        return p;
    }
    return std::nullopt;
}

CorteLinea cortar_linea(std::string& buffer) {
    CorteLinea c;
    const auto lf = buffer.find('\n');
    // The LF counts towards the limit: at index 4095 the line is taken, 4095 bytes plus LF. At
    // index 4096 this test fails, the buffer holds at least 4097 bytes, and the result is
    // Demasiado with the buffer untouched.
    if (lf != std::string::npos && lf + 1 <= LARGO_MAXIMO) {
        c.tipo = CorteLinea::Tipo::Linea;
        c.linea = buffer.substr(0, lf);
        buffer.erase(0, lf + 1);
    } else if (buffer.size() > LARGO_MAXIMO) {
        c.tipo = CorteLinea::Tipo::Demasiado;
    }
    return c;
}

std::string_view palabra(AccionDeck::Tipo tipo) {
    switch (tipo) {
        case AccionDeck::Tipo::Escena: return "escena";
        case AccionDeck::Tipo::Clip: return "clip";
        case AccionDeck::Tipo::Micro: return "micro";
        case AccionDeck::Tipo::Luz: return "luz";
        case AccionDeck::Tipo::Estado: return "estado";
    }
    return "";
}

std::variant<AccionDeck, std::string> decodificar_accion(const Pedido& pedido) {
    using T = AccionDeck::Tipo;
    // These four take no parameters; whatever the request carries in them is ignored.
    for (T t : {T::Clip, T::Micro, T::Luz, T::Estado})
        if (pedido.accion == palabra(t)) return AccionDeck{t, {}};
    if (pedido.accion == "escena") {
        std::string nombre;
        // Missing or wrongly typed parameters leave the name empty, and the length check below
        // turns that into the refusal.
        if (pedido.parametros.is_object()) {
            auto e = pedido.parametros.find("escena");
            if (e != pedido.parametros.end() && e->is_string()) nombre = e->get<std::string>();
        }
        const std::string_view recortado = lib::utf8::recortar(nombre);
        const std::u32string puntos = lib::utf8::decodificar(recortado);
        // The limit counts code points, not bytes: a name of 100 "ñ" takes 200 bytes and still
        // passes.
        bool limpio = !puntos.empty() && puntos.size() <= 100;
        for (char32_t c : puntos) limpio = limpio && !es_control(c);
        if (!limpio) return std::string(textos::FALTA_ESCENA);
        return AccionDeck{T::Escena, std::string(recortado)};
    }
    return "david no tiene ninguna acción «" + std::string(lib::utf8::primeros(pedido.accion, 40)) +
           "» para el Stream Deck";
}

std::string linea_respuesta(const RespuestaDeck& r) {
    // The ordered type keeps the keys as inserted; the default one would sort them and put estado
    // before id.
    nlohmann::ordered_json j;
    j["id"] = r.id;
    j["ok"] = r.ok;
    j["mensaje"] = r.mensaje;
    if (r.estado) j["estado"] = *r.estado;
    // A text that is not valid UTF-8 (an OBS name cut badly) still makes a line.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool token_igual(std::string_view recibido, std::string_view canal) {
    if (canal.empty() || recibido.size() != canal.size()) return false;
    unsigned char diferencia = 0;
    // Differences are gathered over the whole length instead of returning at the first one, which
    // is what keeps the time independent of where they are.
    for (std::size_t i = 0; i < canal.size(); ++i)
        diferencia |= static_cast<unsigned char>(recibido[i]) ^ static_cast<unsigned char>(canal[i]);
    return diferencia == 0;
}

namespace {
std::string en_hex(const unsigned char* p, std::size_t n) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        // High half first, so 0x3F becomes "3f".
        s.push_back(kHex[p[i] >> 4]);
        s.push_back(kHex[p[i] & 0xF]);
    }
    return s;
}
}  // namespace

std::string prueba_servidor(std::string_view token, std::string_view reto) {
    const std::string mensaje = "david-streamdeck:" + std::string(reto);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    // The key is the token's text as it stands, not the bytes its hex digits spell. SHA-256 gives
    // 32 bytes, so the proof has 64 characters.
    HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
         reinterpret_cast<const unsigned char*>(mensaje.data()), mensaje.size(), mac, &largo);
    return en_hex(mac, largo);
}

bool reto_valido(std::string_view reto) {
    // Capitals are refused too: the challenge enters the HMAC as text, so "A" and "a" would give
    // different proofs.
    if (reto.size() != 64) return false;
    for (char c : reto)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string token_nuevo() {
    unsigned char bytes[32];
    // The system's generator; OpenSSL refills it from the OS and fails only
    // when the OS gives nothing, which leaves no sound way to go on.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("sin bytes aleatorios del sistema");
    return en_hex(bytes, sizeof bytes);
}

bool VentanaRitmo::aceptar(std::chrono::steady_clock::time_point ahora) {
    using namespace std::chrono;
    // The oldest time is at the front, so the loop can stop at the first one still in the window.
    // With ten accepted at 0 ms, a request at 1000 ms is refused, while one at 1001 ms drops all
    // ten and is accepted.
    while (!tiempos_.empty()) {
        const auto edad = ahora > tiempos_.front() ? ahora - tiempos_.front() : steady_clock::duration::zero();
        if (edad <= seconds(1)) break;
        tiempos_.pop_front();
    }
    // A refused request is not recorded, so insisting does not lengthen the wait.
    if (tiempos_.size() >= RITMO_MAXIMO) return false;
    tiempos_.push_back(ahora);
    return true;
}

}  // namespace streamdeck
