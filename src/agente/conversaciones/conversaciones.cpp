#include "agente/conversaciones/conversaciones.hpp"

#include <system_error>

#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente::conversaciones {

namespace {

// A record written as an array of its fields in key order counts as the
// object with those keys.
nlohmann::json como_objeto(const nlohmann::json& v, std::initializer_list<const char*> claves) {
    if (!v.is_array() || v.size() > claves.size()) return v;
    nlohmann::json o = nlohmann::json::object();
    std::size_t i = 0;
    for (const char* clave : claves) {
        if (i >= v.size()) break;
        o[clave] = v[i++];
    }
    return o;
}

nlohmann::json normalizar_forma(nlohmann::json v) {
    v = como_objeto(v, {"id", "empezada", "tokens", "recuerdos"});
    if (v.is_object() && v.contains("recuerdos") && v["recuerdos"].is_array())
        for (auto& r : v["recuerdos"]) r = como_objeto(r, {"de", "texto", "visible"});
    return v;
}

}  // namespace

void leer_json(json::Objeto& o, Recuerdo& r) {
    o.requerido("de", r.de);
    o.requerido("texto", r.texto);
    o.nulo_o("visible", r.visible);
}

void leer_json(json::Objeto& o, Conversacion& c) {
    o.requerido("id", c.id);
    o.requerido("empezada", c.empezada);
    o.requerido("tokens", c.tokens);
    o.requerido("recuerdos", c.recuerdos);
}

nlohmann::ordered_json a_json(const Conversacion& c) {
    nlohmann::ordered_json o;
    o["id"] = c.id;
    o["empezada"] = c.empezada;
    o["tokens"] = c.tokens;
    o["recuerdos"] = nlohmann::ordered_json::array();
    for (const auto& r : c.recuerdos) {
        nlohmann::ordered_json x;
        x["de"] = r.de;
        x["texto"] = r.texto;
        if (r.visible) x["visible"] = *r.visible;
        o["recuerdos"].push_back(std::move(x));
    }
    return o;
}

std::optional<std::string> revisar(const nlohmann::json& valor) {
    auto r = json::desde<Conversacion>(valor);
    if (!r) return r.error();
    return std::nullopt;
}

lib::Resultado<std::filesystem::path> carpeta_conversaciones() {
    auto respaldos = obs::respaldo::carpeta_respaldos();
    if (!respaldos) return lib::falla(respaldos.error());
    return respaldos->parent_path() / "conversaciones";
}

static std::optional<Conversacion> desde_texto(std::string_view texto) {
    auto valor = json::interpretar(texto);
    if (!valor) return std::nullopt;
    auto c = json::desde<Conversacion>(normalizar_forma(std::move(*valor)));
    if (!c) return std::nullopt;
    return std::move(c).valor();
}

std::optional<Conversacion> leer_actual(const std::filesystem::path& carpeta) {
    auto texto = lib::leer_archivo(carpeta / std::string(ACTUAL));
    if (!texto) return std::nullopt;
    return desde_texto(*texto);
}

lib::Resultado<void> guardar(const std::filesystem::path& carpeta, Conversacion c) {
    if (auto hecho = lib::crear_carpetas(carpeta); !hecho) return hecho;
    if (c.recuerdos.size() > MAXIMO_RECUERDOS)
        c.recuerdos.erase(c.recuerdos.begin(), c.recuerdos.end() - MAXIMO_RECUERDOS);
    return lib::escribir_archivo_atomico(carpeta / std::string(ACTUAL), json::compacto(a_json(c)));
}

std::string nombre_archivo(const Conversacion& c) {
    std::string id;
    for (char ch : c.id) {
        const bool ascii = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
        if (ascii) id += ch;
    }
    return std::to_string(c.empezada) + "-" + id;
}

lib::Resultado<void> archivar(const std::filesystem::path& carpeta) {
    const auto actual = carpeta / std::string(ACTUAL);
    auto texto = lib::leer_archivo(actual);
    if (!texto) return {};
    auto c = desde_texto(*texto);
    if (!c) return {};
    // Written under a name nobody holds (taken atomically), then the current
    // file goes: an older archive of the same name stays as it was.
    auto escrito = lib::escribir_archivo_nuevo(carpeta, nombre_archivo(*c), ".json", *texto);
    if (!escrito) return lib::falla(escrito.error());
    std::error_code ec;
    std::filesystem::remove(actual, ec);
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    return {};
}

}  // namespace agente::conversaciones
