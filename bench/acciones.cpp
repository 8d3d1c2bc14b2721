// Three actions against the real OBS of the test harness, through the
// command layer as the front end calls them: a scene change, a source move
// and a volume change. For each it prints the requests and round trips the
// action needed, its median time, and two floors: the very same requests
// (snapshot and change) sent as one obs-websocket batch, which no action can
// reach (the snapshot's phases depend on each other), and the snapshot's own
// capture in its batches plus the change's requests as one batch. The aim is
// to stay within 1.2x of the second.
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build/bench/bench_acciones

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/despacho.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/acciones/comandos.hpp"
#include "obs/acciones/escenas.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"
#include "obs/respaldo/captura.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/canal_contador.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

using obs::Canal;
using obs::Contestado;
using obs::Pedido;
using Json = nlohmann::json;
using Reloj = std::chrono::steady_clock;

namespace {

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(2));
}

using Contador = prueba::CanalContador;

using prueba::mediana;
using prueba::ms_desde;

struct Caso {
    const char* nombre;
    std::function<std::pair<std::string, Json>(int)> comando;  // command and arguments of round i
    std::function<QCoro::Task<obs::acciones::ResultadoRecibo>(Canal&, const std::filesystem::path&, int)> directo;
};

}  // namespace

int main() {
    prueba::asegurar_aplicacion();
    const auto carpeta = std::filesystem::temp_directory_path() / ("bench-acciones-" + std::to_string(::getpid()));
    ::setenv("APPDATA", carpeta.c_str(), 1);
    const int vueltas = 9;

    auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(60));
    if (!d.conectar(real).ok()) return 1;
    if (!d.crear_escena("BA Uno").ok() || !d.crear_escena("BA Dos").ok()) return 1;
    (void)d.crear_color("BA Uno", "BA Caja", 0xff2040c0u, 32, 18);
    (void)d.crear_entrada("BA Uno", "BA Micro", "pulse_input_capture", {{"device_id", "default"}});

    lib::Tabla tabla;
    lib::Estados estados;
    obs::acciones::registrar(tabla, estados);
    auto estado = estados.de<obs::EstadoObs>();
    auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
    if (!c.ok()) {
        std::fprintf(stderr, "%s\n", c.error().mensaje.c_str());
        return 1;
    }
    (**estado->conexion->intentar()).emplace(std::move(c).valor());

    const std::vector<Caso> casos = {
        {"escena",
         [](int i) { return std::pair{std::string("obs_cambiar_escena"), Json{{"escena", i % 2 ? "BA Uno" : "BA Dos"}}}; },
         [](Canal& k, const std::filesystem::path& f, int i) {
             return obs::acciones::cambiar_escena(k, f, i % 2 ? "BA Uno" : "BA Dos", 1);
         }},
        {"mover",
         [](int i) {
             return std::pair{std::string("obs_mover_fuente"),
                              Json{{"escena", "BA Uno"}, {"fuente", "BA Caja"}, {"x", 10 * i}, {"y", 5}}};
         },
         [](Canal& k, const std::filesystem::path& f, int i) {
             return obs::acciones::mover_fuente(k, f, std::string("BA Uno"), "BA Caja", 10.0 * i, 5, 1);
         }},
        {"volumen",
         [](int i) { return std::pair{std::string("obs_ajustar_volumen"), Json{{"fuente", "BA Micro"}, {"db", -1.0 * i}}}; },
         [](Canal& k, const std::filesystem::path& f, int i) {
             return obs::acciones::ajustar_volumen(k, f, "BA Micro", -1.0 * i, 1);
         }},
    };

    // "manejador ms": the handler alone (snapshot file included), without the
    // command layer's lock, history line and answer.
    std::printf("%-9s %10s %6s %10s %13s %10s %7s %14s %7s\n", "acción", "peticiones", "idas", "ms", "manejador ms",
                "suelo ms", "razón", "respaldo+cambio", "razón");
    for (const auto& caso : casos) {
        std::vector<double> t_cmd, t_suelo, t_man, t_suelo2;
        std::size_t peticiones = 0;
        int idas = 0;
        for (int i = 0; i < vueltas; ++i) {
            auto [nombre, args] = caso.comando(i);
            const auto* fila = tabla.buscar(nombre);
            auto leidos = lib::leer_argumentos(*fila, lib::Peticion{nombre, args});
            auto t = Reloj::now();
            auto r = esperar(fila->asincrono(lib::Llamada{nombre, *leidos, &estados}));
            t_cmd.push_back(ms_desde(t));
            if (!r.ok()) std::fprintf(stderr, "%s: %s\n", caso.nombre, r.error().dump().c_str());

            // The same action on a counting channel, to learn its requests,
            // then those requests as one batch: the floor.
            auto acceso = esperar([](auto e) -> QCoro::Task<obs::ConexionCompartida::Acceso> {
                co_return co_await e->conexion->tomar();
            }(estado));
            auto vivo = obs::canal_de(**acceso);
            Contador k(*vivo);
            auto t1 = Reloj::now();
            (void)esperar(caso.directo(k, carpeta / "directo", i));
            t_man.push_back(ms_desde(t1));
            peticiones = k.enviados.size();
            idas = k.idas;
            auto t2 = Reloj::now();
            auto s = esperar(obs::protocolo::lote(**acceso, k.enviados));
            t_suelo.push_back(ms_desde(t2));
            if (!s.ok()) std::fprintf(stderr, "suelo: %s\n", s.error().mensaje.c_str());

            // The second floor: the snapshot's capture on its own (its phases,
            // nothing written), then the change's requests as one batch.
            Contador kc(*vivo);
            auto t3 = Reloj::now();
            (void)esperar(obs::respaldo::capturar(kc, 0));
            const double captura = ms_desde(t3);
            const std::size_t del_respaldo = std::min(kc.enviados.size(), k.enviados.size());
            std::vector<Pedido> cambio(k.enviados.begin() + static_cast<std::ptrdiff_t>(del_respaldo), k.enviados.end());
            auto t4 = Reloj::now();
            if (!cambio.empty()) (void)esperar(obs::protocolo::lote(**acceso, cambio));
            t_suelo2.push_back(captura + ms_desde(t4));
        }
        const double a = mediana(t_cmd), b = mediana(t_suelo), m = mediana(t_man), b2 = mediana(t_suelo2);
        std::printf("%-9s %10zu %6d %10.2f %13.2f %10.2f %7.2f %14.2f %7.2f\n", caso.nombre, peticiones, idas, a, m, b,
                    a / b, b2, a / b2);
    }
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
    d.deshacer();
    std::filesystem::remove_all(carpeta);
    return 0;
}
