#include "agente/proveedor/peticion.hpp"

#include <QRandomGenerator>

#include <array>
#include <cstdint>

#include "json/escritor.hpp"

namespace agente::proveedor {

using nlohmann::json;

json mensajes_json(const std::vector<json>& mensajes) {
    json lista = json::array();
    for (const json& m : mensajes) lista.push_back(m);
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
