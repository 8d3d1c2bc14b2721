// The redactor on 1 MB of text of three shapes, against a plain copy of the
// same bytes as the floor: ordinary log and chat lines in Spanish, "pin."
// repeated (a soft keyword again and again in one piece) and "x" followed by
// "eyJ" repeated (the start of a JSON Web Token again and again). The last
// two once cost the square of their length (minutes for 1 MB). The aims: at
// most 5× the copy, and each shape at most 5× the ordinary text of the same
// size (the cost grows with the length alone, not with what repeats in it).
// Exits 1 when an aim is missed.
//
//   build/bench/bench_redactor

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lib/redactor.hpp"
#include "soporte/medida.hpp"

namespace {

constexpr std::size_t MEGA = 1u << 20;

std::string hasta_un_mega(std::string_view inicio, std::string_view trozo) {
    std::string t(inicio);
    while (t.size() + trozo.size() <= MEGA) t += trozo;
    return t;
}

// Median milliseconds of `veces` runs of `f`.
template <class F>
double medir(int veces, F f) {
    std::vector<double> tiempos;
    for (int i = 0; i < veces; ++i) {
        const auto t = prueba::RelojMedida::now();
        f();
        tiempos.push_back(prueba::ms_desde(t));
    }
    return prueba::mediana(tiempos);
}

}  // namespace

int main() {
    const std::string ordinario = hasta_un_mega(
        "", "1700000123 [ventana] v0.3.7 No pude conectar con OBS: tiempo agotado (intento 3 de 5)\n"
            "Cambié la escena a «Juego» y bajé el micro a −10 dB; se puede deshacer desde el historial.\n"
            "¿por qué se ve pixelado el stream? el bitrate está en 6000 kbps y la CPU al 80 %\n"
            "el token de la alerta no sale en pantalla, ¿lo miras? mi clave del wifi es otra cosa\n");
    const struct {
        const char* nombre;
        std::string texto;
    } formas[] = {
        {"texto ordinario", ordinario},
        {"«pin.» repetido", hasta_un_mega("", "pin.")},
        {"«x» y «eyJ» repetido", hasta_un_mega("x", "eyJ")},
    };
    bool cumple = true;
    double tiempo_ordinario = 0;
    for (const auto& f : formas) {
        std::size_t largo = 0;
        const double redactar = medir(5, [&] { largo += lib::redactar(f.texto, {}).size(); });
        const double copia = medir(200, [&] {
            std::string c(f.texto);
            largo += c.size();
        });
        std::printf("%s: %zu bytes, redactados en %s ms, copiados en %s ms (%zu)\n", f.nombre, f.texto.size(),
                    prueba::num(redactar, 3).c_str(), prueba::num(copia, 3).c_str(), largo);
        cumple = prueba::veredicto_proporcion(std::string("redactar 1 MB de ") + f.nombre, redactar, copia,
                                              "una copia de los mismos bytes", 5.0) &&
                 cumple;
        if (tiempo_ordinario == 0) tiempo_ordinario = redactar;
        else
            cumple = prueba::veredicto_proporcion(std::string("redactar 1 MB de ") + f.nombre, redactar, tiempo_ordinario,
                                                  "redactar 1 MB de texto ordinario", 5.0) &&
                     cumple;
    }
    return cumple ? 0 : 1;
}
