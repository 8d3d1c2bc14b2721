// The snapshot list with hundreds of snapshots in the folder: the first
// listing (every file read, on the worker pool, by the summary reader), a
// listing once the summaries are known, and, for comparison, reading every
// file with the full snapshot reader on one thread (the floor). The aims: the
// first listing no slower than that floor, and a known one within a frame
// (16 ms), quick enough for a synchronous command on the main thread. Exits 1
// when one is missed.
//
//   build-bench/bench/bench_respaldo_lista [snapshots=300] [scenes=20]

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "obs/respaldo/instantanea.hpp"
#include "soporte/medida.hpp"

using namespace obs::respaldo;
using Reloj = std::chrono::steady_clock;

namespace {

Instantanea ejemplo(int escenas) {
    Instantanea i;
    i.versionObs = "5.1.0";
    i.escenaActual = "Escena 0";
    i.cobertura = cobertura_fija();
    Completo c;
    for (int s = 0; s < escenas; ++s) {
        EscenaGuardada e{"Escena " + std::to_string(s), {}};
        EscenaCompleta ec{e.nombre, {}};
        for (int k = 0; k < 5; ++k) {
            std::string f = "Fuente " + std::to_string(s) + "-" + std::to_string(k);
            e.fuentes.push_back({k + 1, f, true, std::array<double, 2>{10.5 * k, 20.25 * k}});
            ec.elementos.push_back({f, {{"alignment", 5}, {"boundsType", "OBS_BOUNDS_NONE"}, {"positionX", 10.5 * k},
                                        {"positionY", 20.25 * k}, {"rotation", 0.0}, {"scaleX", 1.0}, {"scaleY", 1.0},
                                        {"cropLeft", 0}, {"cropTop", 0}, {"sourceWidth", 1920.0}, {"width", 1920.0}},
                                    true, false});
            EntradaCompleta en{f, "color_source_v3", {{"color", 4278190335u}, {"width", 1920}, {"height", 1080}}, std::nullopt, {}};
            en.filtros = {{"Color", "color_filter_v2", {{"opacity", 0.9}, {"gamma", 0.1}}, true},
                          {"Recorte", "crop_filter", {{"left", 1}, {"top", 2}}, true}};
            c.entradas.push_back(en);
        }
        i.escenas.push_back(e);
        c.escenas.push_back(ec);
    }
    i.completo = c;
    return i;
}

double ms(Reloj::time_point t) { return std::chrono::duration<double, std::milli>(Reloj::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Positional numbers only: scripts/bench.sh hands every benchmark the same
    // options, and those meant for the others are not ours.
    auto numero = [&](int i, int defecto) {
        const int v = argc > i ? std::atoi(argv[i]) : 0;
        return v > 0 ? v : defecto;
    };
    const int n = numero(1, 300);
    const int escenas = numero(2, 20);
    const auto carpeta = std::filesystem::temp_directory_path() / ("bench-respaldos-" + std::to_string(::getpid()));
    std::filesystem::remove_all(carpeta);
    Instantanea i = ejemplo(escenas);
    const std::string texto = a_texto(i);
    for (int k = 0; k < n; ++k) {
        i.cuando = 1'700'000'000 + k;
        if (!guardar(i, carpeta).ok()) return 1;
    }
    std::printf("%d respaldos de %zu KB (%d escenas)\n", n, texto.size() / 1024, escenas);

    auto t = Reloj::now();
    auto lista = chat::listar_carpeta(carpeta);
    const double primera = ms(t);
    std::printf("primera lista:            %8.1f ms (%zu)\n", primera, lista.size());
    t = Reloj::now();
    lista = chat::listar_carpeta(carpeta);
    const double conocida = ms(t);
    std::printf("lista ya conocida:        %8.1f ms (%zu)\n", conocida, lista.size());
    t = Reloj::now();
    std::size_t leidos = 0;
    for (const auto& e : std::filesystem::directory_iterator(carpeta)) leidos += leer_instantanea(e.path()).ok();
    const double completo = ms(t);
    std::printf("lector completo, un hilo: %8.1f ms (%zu)\n", completo, leidos);
    std::filesystem::remove_all(carpeta);
    bool cumple = prueba::veredicto_proporcion("primera lista de respaldos", primera, completo,
                                               "el lector completo en un hilo", 1.0);
    cumple = prueba::veredicto_limite("lista de respaldos ya conocida", conocida, -1, "", 16.0) && cumple;
    return cumple ? 0 : 1;
}
