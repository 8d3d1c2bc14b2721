// The stock design pages: build the seven designs of one theme with full data
// (every text at its limit, six handles, ten messages) and write them whole
// into a temporary folder, for each stock theme and a derived one. Prints the
// median of 50 runs per theme; the aim is at most 20 ms for the whole set
// (no floor; exits 1 above it).
// With DAVID_BENCH_DISENOS=<folder> the pages are left there to open in a
// browser.
//
//   build-bench/bench/bench_disenos

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "estudio/disenos/pagina.hpp"
#include "lib/base/archivos.hpp"
#include "soporte/medida.hpp"

namespace ed = estudio::disenos;
namespace fs = std::filesystem;

int main() {
    ed::Datos d;
    d.nombre = std::string(38, 'n') + "😀";
    d.titulo = "Empezamos con <todo> & más " + std::string(30, 't');
    d.subtitulo = std::string(118, 's') + "é";
    d.minutos = 15;
    for (int i = 0; i < 6; ++i) d.redes.push_back("@red_" + std::to_string(i) + std::string(30, 'r'));
    for (int i = 0; i < 10; ++i) d.mensajes.push_back("Mensaje " + std::to_string(i) + " " + std::string(90, 'm'));

    const char* fijo = std::getenv("DAVID_BENCH_DISENOS");
    const fs::path base = fijo ? fs::path(fijo) : fs::temp_directory_path() / "david-bench-disenos";

    std::vector<ed::Tema> temas(ed::temas_stock().begin(), ed::temas_stock().end());
    temas.push_back(*ed::tema_derivado("#8b5cf6", "acogedor"));
    double peor = 0;
    for (const auto& tema : temas) {
        std::vector<double> muestras, solo_construir;
        std::size_t bytes = 0;
        for (int vuelta = 0; vuelta < 50; ++vuelta) {
            const auto t = prueba::RelojMedida::now();
            std::vector<std::string> paginas;
            for (auto pieza : ed::kPiezas) paginas.push_back(ed::html_diseno(pieza, tema, d, true));
            solo_construir.push_back(prueba::ms_desde(t));
            bytes = 0;
            for (std::size_t i = 0; i < paginas.size(); ++i) {
                bytes += paginas[i].size();
                auto r = lib::escribir_archivo_atomico(base / tema.id / (ed::escribir_pieza(ed::kPiezas[i]) + ".html"),
                                                       paginas[i]);
                if (!r) {
                    std::fprintf(stderr, "no se pudo escribir: %s\n", r.error().c_str());
                    return 1;
                }
            }
            muestras.push_back(prueba::ms_desde(t));
        }
        const double m = prueba::mediana(muestras);
        if (m > peor) peor = m;
        std::printf("%-9s 7 páginas, %zu bytes: construir %.3f ms, construir y escribir %.3f ms (medianas)\n",
                    tema.id.c_str(), bytes, prueba::mediana(solo_construir), m);
    }
    const bool cumple = prueba::veredicto_limite("diseños, peor tema (7 páginas construidas y escritas)", peor, -1, "", 20.0);
    if (!fijo) {
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    return cumple ? 0 : 1;
}
