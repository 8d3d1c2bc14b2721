#include "lib/ventana_modo.hpp"

#include <system_error>

#include "json/mensajes.hpp"
#include "json/variantes.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace lib {
namespace {

const std::vector<std::string> kVariantes = json::textos_de_variantes<ModoVentana>();

std::optional<ModoVentana> por_nombre(std::string_view nombre) {
    for (const auto& [modo, texto] : variantes_json(ModoVentana{}))
        if (texto == nombre) return modo;
    return std::nullopt;
}

}  // namespace

std::string_view texto_json(ModoVentana modo) { return json::texto_de(modo); }

std::string_view texto_visible(ModoVentana modo) { return modo == ModoVentana::Acoplada ? "Acoplada" : "Ancha"; }

Resultado<ModoVentana, std::string> modo_desde_json(const nlohmann::json& valor) {
    if (valor.is_string()) {
        const auto& nombre = valor.get_ref<const std::string&>();
        if (auto modo = por_nombre(nombre)) return *modo;
        return falla(json::variante_desconocida(nombre, kVariantes));
    }
    if (valor.is_object()) {
        // The externally tagged form of a unit variant: {"ancha": null}.
        if (valor.size() != 1) return falla(json::error_longitud(valor.size(), "map with a single key"));
        // The iterator outlives the two references (a pair bound to the
        // dereferenced temporary of items().begin() would dangle).
        const auto primero = valor.begin();
        const std::string& nombre = primero.key();
        const auto& contenido = primero.value();
        auto modo = por_nombre(nombre);
        if (!modo) return falla(json::variante_desconocida(nombre, kVariantes));
        if (!contenido.is_null()) return falla(json::error_tipo(json::describir(contenido), "unit variant"));
        return *modo;
    }
    return falla(json::error_tipo(json::describir(valor), "string or map"));
}

std::optional<std::string> validar_modo(const nlohmann::json& valor) {
    auto modo = modo_desde_json(valor);
    if (modo) return std::nullopt;
    return modo.error();
}

ModoVentana modo_desde_texto(std::string_view texto) {
    if (!utf8::valido(texto)) return ModoVentana::Ancha;
    auto valor = nlohmann::json::parse(utf8::recortar(texto), nullptr, /*allow_exceptions=*/false);
    if (valor.is_discarded()) return ModoVentana::Ancha;
    auto modo = modo_desde_json(valor);
    return modo ? *modo : ModoVentana::Ancha;
}

Resultado<std::filesystem::path> ruta_ventana() {
    return plataforma::preparar_datos("ventana.json");
}

ModoVentana leer_modo_ventana(const std::filesystem::path& ruta) {
    // The file holds one short word; anything larger is not ours.
    auto texto = leer_archivo(ruta, 4096);
    if (!texto.ok()) return ModoVentana::Ancha;
    return modo_desde_texto(*texto);
}

Resultado<void> guardar_modo_ventana(const std::filesystem::path& ruta, ModoVentana modo) {
    std::string contenido = "\"" + std::string(texto_json(modo)) + "\"";
    auto escrito = escribir_archivo_atomico(ruta, contenido);
    if (!escrito) return falla(escrito.error());
    return {};
}

}  // namespace lib
