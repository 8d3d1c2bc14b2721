// Three actions against the real OBS of the test harness, through the
// command layer as the front end calls them: a scene change, a source move
// and a volume change.
//
// For each it prints what the action sent (requests / round trips) and its
// median time through the command layer, then where a handler's time goes
// (the snapshot's capture, the lookups between it and the change, the
// change's batch, and what is left: writing the snapshot file and local
// work), and the floor: the snapshot's capture on its own (its batches)
// plus the change's requests as one batch, with what the floor sent. The aim
// is to stay within 1.2x of that floor. Writing the snapshot file (an atomic
// write synced to disk) must happen between the capture and the change, so a
// second floor adds the write of the same snapshot, and its ratio is printed
// too; the verdict is taken against the second floor (the write is part of
// every action), and the program exits 1 when an action misses it.
//
// Every timed change is a real one: between the timed runs OBS is put back
// (untimed, over a separate connection), so the floor does not replay a
// change that is already in place.
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_acciones [vueltas]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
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
#include "obs/respaldo/instantanea.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_directo.hpp"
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

using prueba::mediana;
using prueba::ms_desde;

// Passes everything on and keeps each round trip: its requests and its time.
class CanalCronometro final : public Canal {
public:
    struct Ida {
        std::vector<Pedido> pedidos;
        double ms = 0;
    };
    explicit CanalCronometro(Canal& real) : real_(real) {}
    std::vector<Ida> idas;

    std::size_t peticiones(std::size_t desde = 0, std::size_t hasta = SIZE_MAX) const {
        std::size_t n = 0;
        for (std::size_t i = desde; i < idas.size() && i < hasta; ++i) n += idas[i].pedidos.size();
        return n;
    }
    double ms(std::size_t desde = 0, std::size_t hasta = SIZE_MAX) const {
        double t = 0;
        for (std::size_t i = desde; i < idas.size() && i < hasta; ++i) t += idas[i].ms;
        return t;
    }

    std::string version_obs() const override { return real_.version_obs(); }
    QCoro::Task<obs::ResultadoObs<std::vector<Contestado>>> lote(std::vector<Pedido> p) override {
        idas.push_back({p, 0});
        const auto t = Reloj::now();
        auto r = co_await real_.lote(std::move(p));
        idas.back().ms = ms_desde(t);
        co_return r;
    }
    QCoro::Task<obs::ResultadoObs<std::vector<Contestado>>> lote_hasta_fallo(std::vector<Pedido> p) override {
        idas.push_back({p, 0});
        const auto t = Reloj::now();
        auto r = co_await real_.lote_hasta_fallo(std::move(p));
        idas.back().ms = ms_desde(t);
        co_return r;
    }
    // Judged and sent by the channel underneath in one go, as the program's
    // own channels pass it on (the gate's reads are part of its time).
    QCoro::Task<std::vector<Contestado>> lote_cada_uno(std::vector<Pedido> p) override {
        idas.push_back({p, 0});
        const auto t = Reloj::now();
        auto r = co_await real_.lote_cada_uno(std::move(p));
        idas.back().ms = ms_desde(t);
        co_return r;
    }
    QCoro::Task<Contestado> una(Pedido p) override {
        idas.push_back({{p}, 0});
        const auto t = Reloj::now();
        auto r = co_await real_.una(std::move(p));
        idas.back().ms = ms_desde(t);
        co_return r;
    }
    QCoro::Task<void> pausa(std::chrono::milliseconds c) override { co_await real_.pausa(c); }

private:
    Canal& real_;
};

struct Caso {
    const char* nombre;
    std::function<std::pair<std::string, Json>(int)> comando;  // command and arguments of round i
    std::function<QCoro::Task<obs::acciones::ResultadoRecibo>(Canal&, const std::filesystem::path&, int)> directo;
    std::function<Json(prueba::ObsDirecto&)> leer;               // the state the action changes
    std::function<void(prueba::ObsDirecto&, const Json&)> reponer;  // puts it back
};

struct Muestras {
    std::vector<double> comando, manejador, captura, busquedas, cambio, resto, suelo_captura, suelo_cambio,
        escritura, texto;
};

}  // namespace

int main(int argc, char** argv) {
    prueba::asegurar_aplicacion();
    const auto carpeta = std::filesystem::temp_directory_path() / ("bench-acciones-" + std::to_string(::getpid()));
    ::setenv("APPDATA", carpeta.c_str(), 1);
    const int vueltas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(60));
    if (!d.conectar(real).ok()) return 1;
    if (!d.crear_escena("BA Uno").ok() || !d.crear_escena("BA Dos").ok()) return 1;
    const auto caja = d.crear_color("BA Uno", "BA Caja", 0xff2040c0u, 32, 18);
    (void)d.crear_entrada("BA Uno", "BA Micro", "pulse_input_capture", {{"device_id", "default"}});
    if (!caja.ok()) return 1;
    const int id_caja = *caja;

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

    const Json item_caja = {{"sceneName", "BA Uno"}, {"sceneItemId", id_caja}};
    const std::vector<Caso> casos = {
        {"escena",
         [](int i) { return std::pair{std::string("obs_cambiar_escena"), Json{{"escena", i % 2 ? "BA Uno" : "BA Dos"}}}; },
         [](Canal& k, const std::filesystem::path& f, int i) {
             return obs::acciones::cambiar_escena(k, f, i % 2 ? "BA Uno" : "BA Dos", 1);
         },
         [](prueba::ObsDirecto& o) { return o.exigir("GetCurrentProgramScene"); },
         [](prueba::ObsDirecto& o, const Json& e) {
             o.exigir("SetCurrentProgramScene", {{"sceneName", e["currentProgramSceneName"]}});
         }},
        {"mover",
         [](int i) {
             return std::pair{std::string("obs_mover_fuente"),
                              Json{{"escena", "BA Uno"}, {"fuente", "BA Caja"}, {"x", 10 * (i + 1)}, {"y", 5}}};
         },
         [](Canal& k, const std::filesystem::path& f, int i) {
             return obs::acciones::mover_fuente(k, f, std::string("BA Uno"), "BA Caja", 10.0 * (i + 1), 5, 1);
         },
         [item_caja](prueba::ObsDirecto& o) { return o.exigir("GetSceneItemTransform", item_caja); },
         [item_caja](prueba::ObsDirecto& o, const Json& t) {
             Json d = item_caja;
             d["sceneItemTransform"] = {{"positionX", t["sceneItemTransform"]["positionX"]},
                                        {"positionY", t["sceneItemTransform"]["positionY"]}};
             o.exigir("SetSceneItemTransform", d);
         }},
        {"volumen",
         [](int i) { return std::pair{std::string("obs_ajustar_volumen"), Json{{"fuente", "BA Micro"}, {"db", -1.0 * (i + 1)}}}; },
         [](Canal& k, const std::filesystem::path& f, int i) {
             return obs::acciones::ajustar_volumen(k, f, "BA Micro", -1.0 * (i + 1), 1);
         },
         [](prueba::ObsDirecto& o) { return o.exigir("GetInputVolume", {{"inputName", "BA Micro"}}); },
         [](prueba::ObsDirecto& o, const Json& v) {
             o.exigir("SetInputVolume", {{"inputName", "BA Micro"}, {"inputVolumeDb", v["inputVolumeDb"]}});
         }},
    };

    std::printf("medianas de %d vueltas, en ms\n\n", vueltas);
    std::printf("%-8s %14s %9s %10s | %8s %9s %7s %7s | %14s %8s %7s | %9s %6s %7s\n", "acción", "pet./idas",
                "comando", "manejador", "captura", "búsquedas", "cambio", "resto", "suelo pet./idas", "suelo", "razón",
                "escritura", "texto", "razón+e");
    std::vector<std::tuple<std::string, double, double>> veredictos;  // name, median, floor with the write
    for (const auto& caso : casos) {
        Muestras m;
        std::size_t pet = 0, idas = 0, pet_suelo = 0, idas_suelo = 0;
        for (int i = -1; i < vueltas; ++i) {  // round -1 warms up, uncounted
            const bool cuenta = i >= 0;
            const int v = i < 0 ? vueltas : i;
            const Json antes = caso.leer(d);

            // 1. Through the command layer.
            auto [nombre, args] = caso.comando(v);
            const auto* fila = tabla.buscar(nombre);
            auto leidos = lib::leer_argumentos(*fila, lib::Peticion{nombre, args});
            auto t = Reloj::now();
            auto r = esperar(fila->asincrono(lib::Llamada{nombre, *leidos, &estados}));
            const double t_comando = ms_desde(t);
            if (!r.ok()) std::fprintf(stderr, "%s: %s\n", caso.nombre, r.error().dump().c_str());
            caso.reponer(d, antes);

            // 2. The handler alone on a timing channel: where its time goes.
            auto acceso = esperar([](auto e) -> QCoro::Task<obs::ConexionCompartida::Acceso> {
                co_return co_await e->conexion->tomar();
            }(estado));
            auto vivo = obs::canal_de(**acceso);
            CanalCronometro k(*vivo);
            auto t1 = Reloj::now();
            (void)esperar(caso.directo(k, carpeta / "directo", v));
            const double t_manejador = ms_desde(t1);
            caso.reponer(d, antes);

            // 3. The floor: the capture on its own, then the change's batch
            // (the handler's last round trip) as one batch; and, apart, the
            // write of the captured snapshot.
            CanalCronometro kc(*vivo);
            auto t3 = Reloj::now();
            auto foto = esperar(obs::respaldo::capturar(kc, 1));
            const double t_captura = ms_desde(t3);
            const std::size_t n_captura = kc.idas.size();
            const std::vector<Pedido> cambio = k.idas.back().pedidos;
            auto t4 = Reloj::now();
            auto s = esperar(obs::protocolo::lote(**acceso, cambio));
            const double t_cambio = ms_desde(t4);
            if (!s.ok()) std::fprintf(stderr, "suelo: %s\n", s.error().mensaje.c_str());
            double t_escritura = 0, t_texto = 0;
            if (foto.ok()) {
                auto t6 = Reloj::now();
                const auto bytes = obs::respaldo::a_texto(*foto);
                t_texto = ms_desde(t6);
                if (bytes.empty()) std::fprintf(stderr, "respaldo vacío\n");
                auto t5 = Reloj::now();
                auto e = obs::respaldo::guardar(*foto, carpeta / "suelo");
                t_escritura = ms_desde(t5);
                if (!e.ok()) std::fprintf(stderr, "escritura: %s\n", e.error().c_str());
            }
            acceso.soltar();
            caso.reponer(d, antes);
            if (!cuenta) continue;

            pet = k.peticiones();
            idas = k.idas.size();
            pet_suelo = kc.peticiones() + cambio.size();
            idas_suelo = n_captura + 1;
            m.comando.push_back(t_comando);
            m.manejador.push_back(t_manejador);
            m.captura.push_back(k.ms(0, n_captura));
            m.busquedas.push_back(k.ms(n_captura, k.idas.size() - 1));
            m.cambio.push_back(k.idas.back().ms);
            m.resto.push_back(t_manejador - k.ms());
            m.suelo_captura.push_back(t_captura);
            m.suelo_cambio.push_back(t_cambio);
            m.escritura.push_back(t_escritura);
            m.texto.push_back(t_texto);
        }
        std::vector<double> suelo, suelo_e;
        for (std::size_t j = 0; j < m.suelo_captura.size(); ++j) {
            suelo.push_back(m.suelo_captura[j] + m.suelo_cambio[j]);
            suelo_e.push_back(suelo.back() + m.escritura[j]);
        }
        const double a = mediana(m.comando), b = mediana(suelo), be = mediana(suelo_e);
        const std::string pi = std::to_string(pet) + "/" + std::to_string(idas);
        const std::string ps = std::to_string(pet_suelo) + "/" + std::to_string(idas_suelo);
        std::printf("%-8s %14s %9.2f %10.2f | %8.2f %9.2f %7.2f %7.2f | %14s %8.2f %7.2f | %9.2f %6.2f %7.2f\n",
                    caso.nombre, pi.c_str(), a, mediana(m.manejador), mediana(m.captura), mediana(m.busquedas),
                    mediana(m.cambio), mediana(m.resto), ps.c_str(), b, a / b, mediana(m.escritura), mediana(m.texto),
                    a / be);
        veredictos.push_back({caso.nombre, a, be});
    }
    bool cumple = true;
    for (const auto& [nombre, a, be] : veredictos)
        cumple = prueba::veredicto_proporcion(std::string("acción ") + nombre, a, be,
                                              "su captura, su escritura y su cambio en un lote", 1.2) &&
                 cumple;
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
    d.deshacer();
    std::filesystem::remove_all(carpeta);
    return cumple ? 0 : 1;
}
