#include "lib/ajustes_deck.hpp"

#include <cerrno>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace lib {

namespace {
// A settings file of a few hundred bytes; anything much larger is not ours.
constexpr std::size_t kTope = 64u << 10;
}  // namespace

std::filesystem::path ruta_ajustes_deck() { return plataforma::ruta_datos("streamdeck.json"); }

AjustesDeck leer_ajustes_deck(const std::filesystem::path& ruta) {
    AjustesDeck a;
    if (ruta.empty()) return a;
    auto bytes = leer_archivo(ruta, kTope);
    if (!bytes) return a;
    auto valor = json::interpretar(*bytes);
    if (!valor.ok() || !valor->is_object()) return a;
    const nlohmann::json& j = *valor;
    if (auto e = j.find("encendido"); e != j.end() && e->is_boolean()) a.encendido = e->get<bool>();
    if (auto l = j.find("luz"); l != j.end() && l->is_string()) {
        std::string texto = l->get<std::string>();
        if (!utf8::recortar(texto).empty()) a.luz = std::move(texto);
    }
    return a;
}

Resultado<void> guardar_luz_deck(const std::filesystem::path& ruta, std::optional<std::string> luz) {
    nlohmann::json j = nlohmann::json::object();
    auto bytes = leer_archivo_codigo(ruta, kTope);
    if (bytes) {
        auto valor = json::interpretar(*bytes);
        if (!valor.ok() || !valor->is_object())
            return falla("Los ajustes de Stream Deck (" + ruta.filename().string() +
                         ") no se pueden leer, así que no los piso");
        j = std::move(valor).valor();
    } else if (bytes.error() != ENOENT) {
        return falla("No pude leer los ajustes de Stream Deck: " + texto_error_os(bytes.error()));
    }
    if (luz) j["luz"] = *luz;
    else j.erase("luz");
    return escribir_archivo_atomico(ruta, j.dump(2));
}

}  // namespace lib
