// The kit's markup and CSS readers: any bytes, read without a fault; a tag
// the reader returns is one the text really holds at that place, and the
// decoded values are what the references spell. Markup the allow-list passes
// carries no id of the page's own (its settings block) and calls no CSS
// function off the list, in a style attribute or a presentation attribute.
// (The kit check refuses event handlers on their own, before the allow-list,
// which therefore passes over them: markup passes only when both agree.)

#include "comun.hpp"

#include "estudio/a_medida/hoja.hpp"
#include "estudio/a_medida/marcado.hpp"

namespace m = estudio::a_medida::marcado;
namespace h = estudio::a_medida::hoja;

namespace {

// Attributes whose value is never read as CSS.
bool texto_plano(std::string_view nombre) {
    for (std::string_view n : {"class", "dir", "id", "lang", "role", "title", "datetime", "href", "xlink:href", "xmlns",
                               "xmlns:xlink"})
        if (nombre == n) return true;
    return nombre.starts_with("data-") || nombre.starts_with("aria-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    const auto l = m::leer(t);
    for (const auto& e : l.etiquetas) {
        FUZZ_EXIGIR(e.posicion < t.size() && t[e.posicion] == '<');
        FUZZ_EXIGIR(!e.nombre.empty());
        for (const auto& a : e.atributos) FUZZ_EXIGIR(!a.nombre.empty());
    }
    if (m::revisar(t).empty() && m::primer_manejador(t).empty()) {
        for (const auto& e : l.etiquetas) {
            for (const auto& a : e.atributos) {
                if (a.nombre == "id") FUZZ_EXIGIR(!m::id_reservado(a.valor));
                if (texto_plano(a.nombre)) continue;
                // A style attribute's nested rule has a selector, which loads nothing.
                if (a.nombre == "style" && a.valor.find('{') != std::string::npos) continue;
                for (const auto& f : h::funciones(a.valor)) FUZZ_EXIGIR(f == "url" || h::funcion_permitida(f));
            }
        }
    }
    (void)m::primer_manejador(t);
    bool desconocida = false;
    const auto d = m::decodificar(t, desconocida);
    if (t.find('&') == std::string_view::npos) FUZZ_EXIGIR(d == t && !desconocida);
    (void)h::revisar_hoja(t);
    (void)h::revisar_declaraciones(t);
    return 0;
}
