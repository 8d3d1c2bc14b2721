/*
 * Turns the window mode into JSON text and back, and keeps it in a file. Reading goes from file to
 * text to JSON value to mode, and a failure at any of these steps ends in the wide mode; writing
 * reports its failure to the caller instead.
 */
#include "lib/ventana_modo.hpp"

#include <system_error>

#include "json/variantes.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace lib {

std::string_view texto_json(ModoVentana modo) { return json::texto_de(modo); }

std::string_view texto_visible(ModoVentana modo) { return modo == ModoVentana::Acoplada ? "Acoplada" : "Ancha"; }

Resultado<ModoVentana, std::string> modo_desde_json(const nlohmann::json& valor) {
    return json::leer_variante<ModoVentana>(valor);
}

std::optional<std::string> validar_modo(const nlohmann::json& valor) {
    auto modo = modo_desde_json(valor);
    if (modo) return std::nullopt;
    return modo.error();
}

ModoVentana modo_desde_texto(std::string_view texto) {
    if (!utf8::valido(texto)) return ModoVentana::Ancha;
    // With exceptions off, bad JSON comes back as a discarded value, which must be tested before
    // use. Text after the value counts as bad too: `"ancha" x` gives the wide mode.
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
    // Plain quotes are enough, since neither mode's text has characters that JSON must escape.
    std::string contenido = "\"" + std::string(texto_json(modo)) + "\"";
    auto escrito = escribir_archivo_atomico(ruta, contenido);
    if (!escrito) return falla(escrito.error());
    return {};
}

}  // namespace lib
