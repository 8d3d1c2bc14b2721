/*
 * Builds request lines, sorts incoming lines and matches loosely typed scene names, all without
 * I/O or state kept between calls. linea_peticion and leer_linea are the two ends of a request,
 * joined by the id. pares_escena draws ids and names from a result, and resolver_nombre compares
 * such names through clave_nombre, from the strictest match to the loosest. JSON types are checked
 * before values are read, so input of another shape gives a skipped entry, a non-reply or an error
 * text.
 */
#include "streamlabs/protocolo.hpp"

#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

namespace streamlabs {

std::string linea_peticion(std::uint64_t id, std::string_view recurso, std::string_view metodo,
                           const std::vector<nlohmann::json>& args) {
    // nlohmann::json keeps keys in byte order, which is the order the line needs.
    nlohmann::json j = {{"id", id},
                        {"jsonrpc", "2.0"},
                        {"method", std::string(metodo)},
                        {"params", {{"args", nlohmann::json(args)}, {"resource", std::string(recurso)}}}};
    if (args.empty()) j["params"]["args"] = nlohmann::json::array();
    // The line feed is what ends a message on the pipe.
    return json::compacto(j) + "\n";
}

Respuesta leer_linea(std::string_view linea, std::uint64_t id) {
    Respuesta r;
    auto valor = json::interpretar(lib::utf8::recortar(linea));
    // An unreadable line counts as not the reply, so the client goes on reading until its
    // deadline.
    if (!valor || !valor->is_object()) return r;
    auto it = valor->find("id");
    auto e = valor->find("error");
    // This must come before the id comparison, which a null id would fail, leaving the request to
    // wait for its timeout.
    if (it != valor->end() && it->is_null() && e != valor->end()) {
        r.es_la_respuesta = true;
        const auto m = e->is_object() ? e->value("message", nlohmann::json()) : nlohmann::json();
        if (m.is_string() && m.get_ref<const std::string&>().find("busy") != std::string::npos) {
            r.ocupado = true;
            r.resultado = lib::falla("Streamlabs está ocupado");
        } else {
            r.resultado = lib::falla("Streamlabs no entendió la petición");
        }
        return r;
    }
    // The id must be an unsigned number equal to ours; the text "7" does not match 7. Of the lines
    // that fail this, only events are handed back.
    if (it == valor->end() || !it->is_number_unsigned() || it->get<std::uint64_t>() != id) {
        if (auto res = valor->find("result"); res != valor->end() && res->is_object() &&
                                              res->value("_type", nlohmann::json()) == "EVENT")
            r.evento = *res;
        return r;
    }
    r.es_la_respuesta = true;
    // An error wins over a result when a line has both.
    if (e != valor->end()) {
        if (e->is_object()) {
            auto m = e->find("message");
            if (m != e->end() && m->is_string()) {
                r.resultado = lib::falla(std::string(lib::utf8::primeros(m->get_ref<const std::string&>(), 200)));
                return r;
            }
        }
        r.resultado = lib::falla("error de Streamlabs");
        return r;
    }
    // A reply without a result is still a success, with the null that resultado starts with.
    if (auto res = valor->find("result"); res != valor->end()) r.resultado = *res;
    return r;
}

std::vector<std::pair<std::string, std::string>> pares_escena(const nlohmann::json& resultado) {
    std::vector<std::pair<std::string, std::string>> pares;
    if (!resultado.is_array()) return pares;
    for (const auto& e : resultado) {
        if (!e.is_object()) continue;
        auto id = e.find("id");
        auto nombre = e.find("name");
        // Incomplete entries are skipped and the others keep their order, on which the choice
        // between equal names depends.
        if (id == e.end() || nombre == e.end() || !id->is_string() || !nombre->is_string()) continue;
        pares.emplace_back(id->get<std::string>(), nombre->get<std::string>());
    }
    return pares;
}

lib::Resultado<std::vector<std::string>> lista_de_texto(std::string_view texto) {
    auto v = json::interpretar(texto);
    if (!v) return lib::falla(v.error());
    if (!v->is_array()) return lib::falla("invalid type: expected a sequence");
    std::vector<std::string> salida;
    for (const auto& e : *v) {
        // One element that is not a text fails the whole list, unlike pares_escena, which skips
        // it.
        if (!e.is_string()) return lib::falla("invalid type: expected a string");
        salida.push_back(e.get<std::string>());
    }
    return salida;
}

std::vector<std::string> lista_o_vacia(lib::Resultado<std::vector<std::string>> lectura) {
    // The error text is lost here: the caller cannot tell a failed reading from an empty list.
    if (!lectura) return {};
    return std::move(lectura).valor();
}

// The result is a view into the caller's text, so it must not outlive it.
std::string_view quitar_cierres(std::string_view texto) {
    while (texto.ends_with(']')) texto.remove_suffix(1);
    return texto;
}

namespace {

// Expects lower case, since capitals are not listed; clave_nombre folds case first.
char32_t sin_acento(char32_t c) {
    switch (c) {
        case U'à': case U'á': case U'â': case U'ä': return U'a';
        case U'è': case U'é': case U'ê': case U'ë': return U'e';
        case U'ì': case U'í': case U'î': case U'ï': return U'i';
        case U'ñ': return U'n';
        case U'ò': case U'ó': case U'ô': case U'ö': return U'o';
        case U'ù': case U'ú': case U'û': case U'ü': return U'u';
        default: return c;
    }
}

}  // namespace

std::string clave_nombre(std::string_view nombre) {
    std::u32string plegado = lib::unicode::minusculas(lib::utf8::decodificar(nombre));
    std::u32string clave;
    bool espacio = false;
    for (char32_t c : plegado) {
        c = sin_acento(c);
        if (lib::unicode::es_letra_o_digito(c)) {
            // The space is written only once another letter or digit follows, so runs shrink to
            // one and none is left at the ends: "Cámara -- 2!" gives "camara 2".
            if (espacio && !clave.empty()) clave.push_back(U' ');
            espacio = false;
            clave.push_back(c);
        } else {
            espacio = true;
        }
    }
    return lib::utf8::codificar(clave);
}

std::optional<std::string> resolver_nombre(std::string_view consulta, const std::vector<std::string>& nombres) {
    // The exact pass comes first so that "Juego" and "juego", which share a key, can each be
    // chosen.
    for (const auto& n : nombres)
        if (n == consulta) return n;
    const std::string clave = clave_nombre(consulta);
    // An empty key, as from "!!!", would be found inside every name.
    if (clave.empty()) return std::nullopt;
    std::vector<std::string> claves;
    for (const auto& n : nombres) claves.push_back(clave_nombre(n));
    for (std::size_t i = 0; i < nombres.size(); ++i)
        if (claves[i] == clave) return nombres[i];
    std::optional<std::string> unico;
    std::size_t cuantos = 0;
    for (std::size_t i = 0; i < nombres.size(); ++i) {
        const auto& k = claves[i];
        if (k.empty()) continue;
        // The query "mi juego" finds a scene "Juego" by the second test. Keys under three bytes
        // are left out of it, as a scene "A" would be found inside many queries.
        if (k.find(clave) != std::string::npos || (k.size() >= 3 && clave.find(k) != std::string::npos)) {
            ++cuantos;
            unico = nombres[i];
        }
    }
    // With "Cámara 1" and "Cámara 2", the query "camara" fits both, so none is chosen.
    if (cuantos == 1) return unico;
    return std::nullopt;
}

}  // namespace streamlabs
