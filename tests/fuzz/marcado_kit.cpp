// The kit's markup and CSS readers: any bytes, read without a fault; a tag
// the reader returns is one the text really holds at that place, and the
// decoded values are what the references spell.

#include "comun.hpp"

#include "estudio/a_medida/hoja.hpp"
#include "estudio/a_medida/marcado.hpp"

namespace m = estudio::a_medida::marcado;
namespace h = estudio::a_medida::hoja;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    const auto l = m::leer(t);
    for (const auto& e : l.etiquetas) {
        FUZZ_EXIGIR(e.posicion < t.size() && t[e.posicion] == '<');
        FUZZ_EXIGIR(!e.nombre.empty());
        for (const auto& a : e.atributos) FUZZ_EXIGIR(!a.nombre.empty());
    }
    (void)m::revisar(t);
    (void)m::primer_manejador(t);
    bool desconocida = false;
    const auto d = m::decodificar(t, desconocida);
    if (t.find('&') == std::string_view::npos) FUZZ_EXIGIR(d == t && !desconocida);
    (void)h::revisar_hoja(t);
    (void)h::revisar_declaraciones(t);
    return 0;
}
