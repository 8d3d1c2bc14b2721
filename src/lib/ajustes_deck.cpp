#include "lib/ajustes_deck.hpp"

#include <cerrno>
#include <optional>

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

namespace {

bool leer_luz(const json::Valor& v, AjustesDeck& a) {
    if (v.tipo == json::Valor::Tipo::Nulo) return true;
    if (v.tipo != json::Valor::Tipo::Texto) return false;
    if (!utf8::recortar(v.texto).empty()) a.luz = v.texto;
    return true;
}

// The settings of a usable file, or nothing. The record is one JSON object
// and nothing else: an array of the same values is not it.
std::optional<AjustesDeck> leer_valor(const json::Valor& v) {
    using Tipo = json::Valor::Tipo;
    AjustesDeck a;
    if (v.tipo != Tipo::Objeto) return std::nullopt;
    bool encendido = false, token = false, luz = false;
    for (const auto& m : v.miembros) {
        if (m.clave == "encendido") {
            if (encendido || m.valor.tipo != Tipo::Booleano) return std::nullopt;
            encendido = true;
            a.encendido = m.valor.booleano;
        } else if (m.clave == "token") {
            if (token || m.valor.tipo != Tipo::Texto) return std::nullopt;
            token = true;
            a.token_guardado = m.valor.texto;
        } else if (m.clave == "luz") {
            if (luz || !leer_luz(m.valor, a)) return std::nullopt;
            luz = true;
        }
    }
    if (!encendido || !token) return std::nullopt;
    return a;
}

}  // namespace

AjustesDeck leer_ajustes_deck(const std::filesystem::path& ruta) {
    if (ruta.empty()) return {};
    auto bytes = leer_archivo(ruta, kTope);
    if (!bytes) return {};
    auto valor = json::analizar(*bytes);
    if (!valor) return {};
    return leer_valor(*valor).value_or(AjustesDeck{});
}

Resultado<void> guardar_luz_deck(const std::filesystem::path& ruta, std::optional<std::string> luz) {
    // What the reader would make of the file now: a usable object keeps every
    // member but `luz`; anything else readable (a missing file, an array, an
    // object the reader refuses) is written as the settings it gave,
    // so the file stays usable and says what the program already took it for.
    std::optional<nlohmann::json> objeto;
    AjustesDeck actuales;
    auto bytes = leer_archivo_codigo(ruta, kTope);
    if (bytes) {
        auto valor = json::analizar(*bytes);
        if (!valor.ok() || !valor->es_contenedor())
            return falla("Los ajustes de Stream Deck (" + ruta.filename().string() +
                         ") no se pueden leer, así que no los piso");
        if (auto usables = leer_valor(*valor)) {
            actuales = *usables;
            if (valor->tipo == json::Valor::Tipo::Objeto) objeto = json::a_nlohmann(*valor);
        }
    } else if (bytes.error() != ENOENT) {
        return falla("No pude leer los ajustes de Stream Deck: " + texto_error_os(bytes.error()));
    }
    nlohmann::json j = objeto ? std::move(*objeto)
                              : nlohmann::json{{"encendido", actuales.encendido}, {"token", actuales.token_guardado}};
    if (luz) j["luz"] = *luz;
    else j.erase("luz");
    return escribir_archivo_atomico(ruta, j.dump(2));
}

}  // namespace lib
