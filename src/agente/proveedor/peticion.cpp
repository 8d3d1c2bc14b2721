#include "agente/proveedor/peticion.hpp"

#include <QRandomGenerator>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/escritor.hpp"
#include "lib/redactor.hpp"

namespace agente::proveedor {

using nlohmann::json;

namespace {

// Members that name or tie blocks together, never text anyone wrote.
bool miembro_de_forma(const std::string& clave) {
    return clave == "type" || clave == "role" || clave == "id" || clave == "tool_use_id" || clave == "signature";
}

// A block whose whole text is one of the program's own markers
// («{{david:guia:…}}», which the cloud replaces with its guide): written by
// the program, never by anyone who could type a secret into it, and a piece
// of a short secret inside it («sion» of a session «sesion») would leave
// the cloud a marker it does not know.
bool marcador_propio(std::string_view texto) {
    constexpr std::string_view inicio = "{{david:", fin = "}}";
    if (!texto.starts_with(inicio) || !texto.ends_with(fin) || texto.size() <= inicio.size() + fin.size()) return false;
    for (char c : texto.substr(inicio.size(), texto.size() - inicio.size() - fin.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '-')) return false;
    return true;
}

json sin_conocidos(const json& valor, const std::vector<std::string>& conocidos) {
    switch (valor.type()) {
        case json::value_t::string:
            if (marcador_propio(valor.get_ref<const std::string&>())) return valor;
            return lib::sin_secretos_conocidos(valor.get_ref<const std::string&>(), conocidos);
        case json::value_t::array: {
            json lista = json::array();
            for (const json& v : valor) lista.push_back(sin_conocidos(v, conocidos));
            return lista;
        }
        case json::value_t::object: {
            // The model's thinking goes back as it came: its signature covers it.
            if (auto tipo = valor.find("type"); tipo != valor.end() && tipo->is_string() &&
                                                (*tipo == "thinking" || *tipo == "redacted_thinking"))
                return valor;
            const bool llamada = valor.value("type", json()) == "tool_use";
            json objeto = json::object();
            for (auto it = valor.begin(); it != valor.end(); ++it) {
                const bool tal_cual = miembro_de_forma(it.key()) || (llamada && it.key() == "name");
                objeto[it.key()] = tal_cual ? it.value() : sin_conocidos(it.value(), conocidos);
            }
            return objeto;
        }
        default: return valor;
    }
}

}  // namespace

// Every text of the conversation passes here on its way to the model: the
// streamer's messages (already redacted by the whole rules, read as a
// conversation, where the turn was put together), the context of the turn,
// what the tools read (a text source of OBS may hold its password), earlier
// turns. The secrets the program knows go, whatever brought them.
json mensajes_json(const std::vector<json>& mensajes) {
    const std::vector<std::string> conocidos = lib::secretos_conocidos();
    json lista = json::array();
    for (const json& m : mensajes) lista.push_back(sin_conocidos(m, conocidos));
    return lista;
}

json objeto_david(const Proveedor& a) {
    json david = json::object();
    david["potente"] = a.potente;
    if (a.tarea) david["tarea"] = *a.tarea;
    if (a.disena) david["disena"] = true;
    if (a.peticion) david["peticion"] = *a.peticion;
    return david;
}

void poner_textos(const Proveedor& a, json& cuerpo, std::string_view sistema) {
    json textos = json::object();
    textos["version"] = a.version ? json(*a.version) : json(kVersionTextos);
    textos["sistema"] = std::string(sistema);
    cuerpo["david"]["textos"] = std::move(textos);
}

namespace {

json comun(const Proveedor& a, const std::vector<json>& mensajes) {
    json cuerpo = json::object();
    cuerpo["model"] = a.modelo;
    cuerpo["max_tokens"] = a.max_tokens;
    cuerpo["messages"] = mensajes_json(mensajes);
    return cuerpo;
}

void resto(const Proveedor& a, json& cuerpo, std::string_view sistema) {
    cuerpo["thinking"] = {{"type", "adaptive"}};
    cuerpo["output_config"] = {{"effort", a.esfuerzo}};
    cuerpo["david"] = objeto_david(a);
    poner_textos(a, cuerpo, sistema);
    cuerpo["stream"] = true;
}

}  // namespace

json cuerpo_agente(const Proveedor& a, const std::vector<json>& mensajes, bool herramientas_permitidas) {
    json cuerpo = comun(a, mensajes);
    cuerpo["cache_control"] = {{"type", "ephemeral"}};
    if (!herramientas_permitidas) cuerpo["tool_choice"] = {{"type", "none"}};
    resto(a, cuerpo, "agente");
    return cuerpo;
}

json cuerpo_disenador(const Proveedor& a, const std::vector<json>& mensajes) {
    json cuerpo = comun(a, mensajes);
    resto(a, cuerpo, "disenador");
    return cuerpo;
}

// nlohmann::json keeps object keys in a std::map of std::string, whose order
// is the byte order: every level of the body comes out sorted.
std::string texto_cuerpo(const json& cuerpo) { return ::json::compacto(cuerpo); }

std::string uuid_v4() {
    std::array<std::uint32_t, 4> palabras{};
    QRandomGenerator::system()->fillRange(palabras.data(), palabras.size());
    std::array<unsigned char, 16> b{};
    for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<unsigned char>(palabras[i / 4] >> (8 * (i % 4)));
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char* kHex = "0123456789abcdef";
    std::string texto;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) texto.push_back('-');
        texto.push_back(kHex[b[i] >> 4]);
        texto.push_back(kHex[b[i] & 0x0F]);
    }
    return texto;
}

}  // namespace agente::proveedor
