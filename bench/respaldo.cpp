// Snapshot capture and full restore against the real OBS of the test harness,
// on collections of growing size (N scenes of 5 colour inputs, each input with
// two filters). For each it prints the requests sent, the round trips, the
// time, and the floor: the very same requests sent as one obs-websocket batch
// (op 8), with the ratio to it. Three operations: the capture, a restore right
// after it (nothing changed), and a restore after a fifth of the scenes (at
// least one) were removed with their inputs, which it makes again. Each
// capture is written as the program writes its snapshots (tagged, into a data
// folder of the run's own) and read back from the file, so that it is put
// back as the streamer's own snapshots are; the file's write and read are not
// measured. The aims:
// capture within 2x of its floor, each restore within 1.2x; exits 1 when one
// is missed.
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_respaldo [5 20 50]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "obs/cliente.hpp"
#include "obs/peticion.hpp"
#include "obs/canal.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/restaurar.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/canal_contador.hpp"
#include "soporte/datos_aislados.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

using namespace obs::respaldo;
using obs::Canal;
using obs::Contestado;
using obs::Pedido;
using obs::pedido;
using Json = nlohmann::json;
using Reloj = std::chrono::steady_clock;

namespace {

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(5));
}

using Contador = prueba::CanalContador;

using prueba::mediana;
using prueba::ms_desde;

std::string escena(int i) { return "B" + std::to_string(i); }
std::string entrada(int i, int k) { return "B" + std::to_string(i) + "-" + std::to_string(k); }

bool construir(prueba::ObsDirecto& d, int n) {
    std::vector<std::pair<std::string, Json>> p;
    for (int i = 0; i < n; ++i) p.push_back({"CreateScene", {{"sceneName", escena(i)}}});
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 5; ++k) {
            p.push_back({"CreateInput", {{"sceneName", escena(i)},
                                         {"inputName", entrada(i, k)},
                                         {"inputKind", "color_source_v3"},
                                         {"inputSettings", {{"color", 4278190335u + k}, {"width", 32}, {"height", 18}}}}});
            p.push_back({"CreateSourceFilter", {{"sourceName", entrada(i, k)}, {"filterName", "Color"},
                                                {"filterKind", "color_filter_v2"}, {"filterSettings", {{"opacity", 0.9}}}}});
            p.push_back({"CreateSourceFilter", {{"sourceName", entrada(i, k)}, {"filterName", "Recorte"},
                                                {"filterKind", "crop_filter"}, {"filterSettings", {{"left", 1}}}}});
        }
    auto r = d.lote(p);
    if (!r.ok()) return false;
    for (const auto& x : *r)
        if (!x.ok) {
            std::fprintf(stderr, "%s: %s\n", x.tipo.c_str(), x.comentario.c_str());
            return false;
        }
    return true;
}

// Removes the first `k` scenes and their inputs, in the order OBS survives
// (the scene, once it is gone its inputs), and waits until they are gone.
void quitar_escenas(prueba::ObsDirecto& d, int k) {
    std::vector<std::pair<std::string, Json>> p;
    for (int i = 0; i < k; ++i) p.push_back({"RemoveScene", {{"sceneName", escena(i)}}});
    (void)d.lote(p);
    for (int i = 0; i < k; ++i) (void)d.esperar_ausente(escena(i));
    p.clear();
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < 5; ++j) p.push_back({"RemoveInput", {{"inputName", entrada(i, j)}}});
    (void)d.lote(p);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < 5; ++j) (void)d.esperar_ausente(entrada(i, j));
}

// The floor: the same requests as one batch.
double suelo(obs::ClienteObs& cliente, const std::vector<Pedido>& pedidos) {
    auto t = Reloj::now();
    auto r = esperar(obs::protocolo::lote(cliente, pedidos));
    double ms = ms_desde(t);
    if (!r.ok()) std::fprintf(stderr, "suelo: %s\n", r.error().mensaje.c_str());
    return ms;
}

// The snapshot as the restore from the list gets it: written by the program
// (with its tag) and read back from its file.
std::optional<Instantanea> del_archivo(const Instantanea& inst, const std::filesystem::path& carpeta) {
    auto ruta = guardar(inst, carpeta);
    if (!ruta) {
        std::fprintf(stderr, "no se guardó el respaldo: %s\n", ruta.error().c_str());
        return std::nullopt;
    }
    auto leida = leer_instantanea(*ruta, std::nullopt);
    if (!leida) {
        std::fprintf(stderr, "no se leyó el respaldo: %s\n", leida.error().texto.c_str());
        return std::nullopt;
    }
    if (!leida->procedencia.firmada) {
        std::fprintf(stderr, "el respaldo leído no cuenta como del programa\n");
        return std::nullopt;
    }
    return std::move(leida).valor();
}

}  // namespace

int main(int argc, char** argv) {
    prueba::DatosAislados datos;
    prueba::asegurar_aplicacion();
    const auto respaldos = carpeta_respaldos();
    if (!respaldos) {
        std::fprintf(stderr, "sin carpeta de respaldos: %s\n", respaldos.error().c_str());
        return 1;
    }
    const std::filesystem::path carpeta = *respaldos;
    std::vector<int> tamanos;
    for (int i = 1; i < argc; ++i) tamanos.push_back(std::atoi(argv[i]));
    if (tamanos.empty()) tamanos = {5, 20, 50};
    const int vueltas = 5;

    auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(60));
    if (!d.conectar(real).ok()) return 1;
    auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
    if (!c.ok()) {
        std::fprintf(stderr, "%s\n", c.error().mensaje.c_str());
        return 1;
    }
    obs::ClienteObs cliente = std::move(c).valor();
    auto canal = canal_de(cliente);

    std::printf("%-8s %-12s %9s %6s %10s %10s %7s\n", "escenas", "operación", "peticiones", "idas", "ms", "suelo ms",
                "razón");
    bool cumple = true;
    for (int n : tamanos) {
        if (!construir(d, n)) return 1;
        std::vector<double> t_cap, s_cap, t_res, s_res, t_rec, s_rec;
        std::size_t pet_cap = 0, pet_res = 0, pet_rec = 0;
        int idas_cap = 0, idas_res = 0, idas_rec = 0;
        const int quitadas = std::max(1, n / 5);
        for (int v = 0; v < vueltas; ++v) {
            Contador cap(*canal);
            auto t = Reloj::now();
            auto capturada = esperar(capturar(cap, 1));
            t_cap.push_back(ms_desde(t));
            if (!capturada.ok()) return 1;
            auto inst = del_archivo(*capturada, carpeta);
            if (!inst) return 1;
            pet_cap = cap.enviados.size();
            idas_cap = cap.idas;
            s_cap.push_back(suelo(cliente, cap.enviados));

            Contador res(*canal);
            t = Reloj::now();
            auto r = esperar(aplicar(*inst, res));
            t_res.push_back(ms_desde(t));
            if (!r.ok() || r->fallidos != 0) {
                std::fprintf(stderr, "la restauración falló en %llu pasos\n",
                             static_cast<unsigned long long>(r.ok() ? r->fallidos : 0));
                for (const auto& p : r->pasos)
                    if (!p.ok) std::fprintf(stderr, "  %s: %s\n", p.que.c_str(), p.detalle.value_or("").c_str());
                return 1;
            }
            pet_res = res.enviados.size();
            idas_res = res.idas;
            s_res.push_back(suelo(cliente, res.enviados));

            // Removed scenes and inputs made again; for the floor they are
            // removed once more and the same requests sent as one batch.
            quitar_escenas(d, quitadas);
            Contador rec(*canal);
            t = Reloj::now();
            auto r2 = esperar(aplicar(*inst, rec));
            t_rec.push_back(ms_desde(t));
            if (!r2.ok() || r2->fallidos != 0) {
                std::fprintf(stderr, "la restauración de lo quitado falló\n");
                if (r2.ok())
                    for (const auto& p : r2->pasos)
                        if (!p.ok) std::fprintf(stderr, "  %s: %s\n", p.que.c_str(), p.detalle.value_or("").c_str());
                return 1;
            }
            pet_rec = rec.enviados.size();
            idas_rec = rec.idas;
            quitar_escenas(d, quitadas);
            s_rec.push_back(suelo(cliente, rec.enviados));
        }
        const double cap_ms = mediana(t_cap), cap_suelo = mediana(s_cap);
        const double res_ms = mediana(t_res), res_suelo = mediana(s_res);
        std::printf("%-8d %-12s %9zu %6d %10.1f %10.1f %6.2fx\n", n, "captura", pet_cap, idas_cap, cap_ms, cap_suelo,
                    cap_ms / cap_suelo);
        std::printf("%-8d %-12s %9zu %6d %10.1f %10.1f %6.2fx\n", n, "restaurar", pet_res, idas_res, res_ms, res_suelo,
                    res_ms / res_suelo);
        const double rec_ms = mediana(t_rec), rec_suelo = mediana(s_rec);
        std::printf("%-8d %-12s %9zu %6d %10.1f %10.1f %6.2fx  (%d escenas y sus entradas quitadas)\n", n, "rehacer",
                    pet_rec, idas_rec, rec_ms, rec_suelo, rec_ms / rec_suelo, quitadas);
        std::fflush(stdout);
        const std::string de = std::to_string(n) + " escenas";
        cumple = prueba::veredicto_proporcion("captura, " + de, cap_ms, cap_suelo, "sus peticiones en un lote", 2.0) &&
                 cumple;
        cumple = prueba::veredicto_proporcion("restaurar sin cambios, " + de, res_ms, res_suelo,
                                              "sus peticiones en un lote", 1.2) &&
                 cumple;
        cumple = prueba::veredicto_proporcion("restaurar lo quitado, " + de, rec_ms, rec_suelo,
                                              "sus peticiones en un lote", 1.2) &&
                 cumple;
        quitar_escenas(d, n);
    }
    obs::cliente::cerrar(std::move(cliente));
    return cumple ? 0 : 1;
}
