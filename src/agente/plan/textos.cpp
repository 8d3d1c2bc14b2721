/*
 * Prepares the texts and arguments that plan steps are built from. Card texts go through one pass
 * that drops control characters, mends broken UTF-8 and notes where the length limit falls;
 * arguments are brought to a JSON object whatever form they came in.
 */
#include "agente/plan/textos.hpp"

#include "json/analizador.hpp"
#include "lib/base/utf8.hpp"

namespace agente::plan {

std::string prefijo_paso(std::size_t n) { return "paso " + std::to_string(n) + ": "; }

namespace {

const auto* bytes(std::string_view t) { return reinterpret_cast<const unsigned char*>(t.data()); }

// The ranges hold line breaks and tabs too, and these are dropped with no space in their place:
// "a", newline, "b" becomes "ab".
bool es_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string limpiar_texto(std::string_view texto, std::string_view respaldo) {
    const std::string_view recortado = lib::utf8::recortar(texto);
    std::string limpio;
    limpio.reserve(recortado.size());
    std::size_t caracteres = 0;
    std::size_t corte = std::string::npos;  // byte length of the first 120 characters
    for (std::size_t i = 0; i < recortado.size();) {
        const auto s = lib::utf8::secuencia(bytes(recortado) + i, recortado.size() - i);
        if (!s.valida) {
            limpio += lib::utf8::kReemplazo;
        } else if (!es_control(s.punto)) {
            limpio.append(recortado.substr(i, s.largo));
        } else {
            i += s.largo;
            continue;
        }
        i += s.largo;
        // Counts what was kept, not bytes read. A text of exactly 120 characters stays whole; the
        // 121st makes the cut happen here.
        if (++caracteres == LARGO_TEXTO_TARJETA) corte = limpio.size();
    }
    if (limpio.empty()) return std::string(respaldo);
    if (caracteres <= LARGO_TEXTO_TARJETA) return limpio;
    limpio.resize(corte);
    // The 61 is a byte offset. With spaces at bytes 40 and 118 the cut moves back to 118; with
    // only the one at 40 it stays where it was, inside a word.
    if (const auto espacio = limpio.rfind(' '); espacio != std::string::npos && espacio >= 61) limpio.resize(espacio);
    while (!limpio.empty()) {
        const char c = limpio.back();
        if (c != ' ' && c != ',' && c != ':' && c != ';') break;
        limpio.pop_back();
    }
    limpio += "…";
    return limpio;
}

nlohmann::json datos_de_texto(const nlohmann::json& valor) {
    if (valor.is_object()) return valor;
    if (valor.is_string()) {
        auto leido = json::interpretar(valor.get_ref<const std::string&>());
        if (leido && leido->is_object()) return std::move(leido).valor();
    }
    return nlohmann::json::object();
}

}  // namespace agente::plan
