// Mounting a five-scene set-up against the real OBS of the test harness,
// against the floor: the same requests sent as one batch.
//
// The set-up has the shape of the stock one (2, 5, 3, 2 and 1 items, one
// input shown in four scenes and one in two, a transform on every item) in
// colour sources, which this OBS has and renders cheaply. Each round mounts
// it (timed, with the record file it writes), takes it away again (untimed),
// then sends every request the mount sent, in the same order, as one batch
// (timed: new scenes number their items from 1 again, so the same item ids
// hold), and takes that away too. It prints the requests and round trips of
// the mount, both medians and their ratio; the aim is at most 1.5x (exits 1
// above it).
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_montaje [vueltas]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "soporte/canal_contador.hpp"
#include "soporte/medida.hpp"
#include "soporte/montaje_colores.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

using namespace obs::montaje;
using Json = nlohmann::json;

namespace {

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(2));
}

// Takes a montage away and waits until OBS lists none of its names.
void quitar(obs::Canal& canal, prueba::ObsDirecto& d, const Montaje& m) {
    const Quitado q = esperar(quitar_montaje(canal, m));
    for (const auto& f : q.fallidas) std::fprintf(stderr, "quitar: %s\n", f.c_str());
    for (const auto& n : m.escenasCreadas) (void)d.esperar_ausente(n);
    for (const auto& n : m.fuentesCreadas) (void)d.esperar_ausente(n);
}

}  // namespace

int main(int argc, char** argv) {
    prueba::asegurar_aplicacion();
    const auto carpeta = std::filesystem::temp_directory_path() / ("bench-montaje-" + std::to_string(::getpid()));
    ::setenv("APPDATA", carpeta.c_str(), 1);
    const int vueltas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(60));
    if (!d.conectar(real).ok()) return 1;
    auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
    if (!c.ok()) {
        std::fprintf(stderr, "%s\n", c.error().mensaje.c_str());
        return 1;
    }
    obs::ClienteObs cliente = std::move(c).valor();
    auto canal = obs::canal_de(cliente);

    std::vector<double> montaje, suelo;
    std::size_t peticiones = 0;
    int idas = 0;
    for (int i = 0; i < vueltas; ++i) {
        prueba::CanalContador contador(*canal);
        const auto t = prueba::RelojMedida::now();
        auto m = esperar(montar(contador, carpeta / "montajes", prueba::cinco_escenas_de_color("BM"), 1000 + i));
        montaje.push_back(prueba::ms_desde(t));
        if (!m.ok()) {
            std::fprintf(stderr, "montar: %s\n", m.error().mensaje.c_str());
            return 1;
        }
        peticiones = contador.enviados.size();
        idas = contador.idas;
        quitar(*canal, d, *m);

        const auto t2 = prueba::RelojMedida::now();
        auto lote = esperar(canal->lote(contador.enviados));
        suelo.push_back(prueba::ms_desde(t2));
        if (!lote.ok()) {
            std::fprintf(stderr, "suelo: %s\n", lote.error().mensaje.c_str());
            return 1;
        }
        for (std::size_t k = 0; k < lote->size(); ++k)
            if (!(*lote)[k].ok())
                std::fprintf(stderr, "suelo %s: %s\n", contador.enviados[k].tipo.c_str(), (*lote)[k].error().mensaje.c_str());
        quitar(*canal, d, *m);
    }
    std::filesystem::remove_all(carpeta);

    const double a = prueba::mediana(montaje), b = prueba::mediana(suelo);
    std::printf("montaje de cinco escenas, medianas de %d vueltas\n", vueltas);
    std::printf("  montar:          %8.2f ms  (%zu peticiones en %d idas)\n", a, peticiones, idas);
    std::printf("  las mismas en un lote: %8.2f ms\n", b);
    return prueba::veredicto_proporcion("montaje de cinco escenas", a, b, "sus peticiones en un lote", 1.5) ? 0 : 1;
}
