// A plan of 10 Windows steps and 10 OBS steps, interleaved, against the real
// OBS of the test harness and a small Windows of fakes (the Windows steps are
// registry switches on its store file, so they cost little and the measure is
// the plan's own work). It prints the run's median time and the floor: the
// same 20 steps called one by one through their own executors (the Windows
// action ten times, the OBS step ten times), with no snapshot, events,
// journal, history line or pool. The aim is for the plan to stay within 1.2×
// that floor. It also prints where the plan's time goes (before its first
// step, in its steps, after its last, through the step events) and what the
// fixed parts of it cost alone.
//
// Between timed runs the plan is undone from its journal and the floor's
// changes put back (untimed), so every run changes OBS and the registry for
// real.
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_plan_pc [vueltas]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "agente/mod/ejecutar_plan.hpp"
#include "agente/pc/acciones.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/estado.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/instantanea.hpp"
#include <QCoroFuture>
#include "lib/pool.hpp"
#include "obs/canal.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/tarea.hpp"

using Json = nlohmann::json;
using namespace agente::plan;

namespace {

constexpr const char* SONIDO = "Bench pc sonido";

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(2));
}

Paso paso_obs(std::string peticion, Json datos) {
    Paso p;
    p.que = peticion;
    p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
    p.agente = "eco";
    p.reversible = true;
    return p;
}

Paso paso_pc(std::string accion, bool activar) {
    Paso p;
    p.que = accion;
    p.accion.que = accion::Pc{std::move(accion), Json{{"activar", activar}}};
    p.agente = "base";
    p.reversible = true;
    return p;
}

// OBS, Windows, OBS, Windows…: the input's volume and mute, the four
// registry switches.
std::vector<Paso> veinte_pasos() {
    const char* interruptores[] = {"modo_juego", "notificaciones", "atenuar_comunicaciones", "grabacion_xbox"};
    std::vector<Paso> v;
    for (int i = 0; i < 10; ++i) {
        if (i % 2 == 0) {
            v.push_back(paso_obs("SetInputVolume", {{"inputName", SONIDO}, {"inputVolumeMul", 0.1 * (i + 1)}}));
        } else {
            v.push_back(paso_obs("SetInputMute", {{"inputName", SONIDO}, {"inputMuted", i % 4 == 1}}));
        }
        v.push_back(paso_pc(interruptores[i % 4], i % 3 != 0));
    }
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    // A number of rounds; anything else (the options scripts/bench.sh hands
    // every benchmark) keeps the default.
    const int pedidas = argc > 1 ? std::atoi(argv[1]) : 0;
    const int vueltas = pedidas > 0 ? pedidas : 7;
    prueba::asegurar_aplicacion();
    prueba::RaizWindows raiz;
    const auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(60));
    if (!d.conectar(real).ok()) return 1;
    if (!d.crear_entrada("Escena", SONIDO, "ffmpeg_source").ok()) return 1;

    const auto carpeta = std::filesystem::temp_directory_path() / ("bench-plan-pc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(carpeta);
    auto estado = std::make_shared<obs::EstadoObs>();
    auto agente = std::make_shared<agente::EstadoAgente>();
    {
        auto c = esperar(obs::cliente::conectar(real.url, real.contrasena));
        if (!c.ok()) return 1;
        auto acceso = estado->conexion->intentar();
        (**acceso).emplace(std::move(c).valor());
    }
    Entorno entorno;
    entorno.carpeta = [carpeta]() -> lib::Resultado<std::filesystem::path> { return carpeta; };
    // The step events mark where the run's time goes: before the first
    // step, in the steps, after the last.
    std::vector<prueba::RelojMedida::time_point> marcas;
    entorno.avisar = [&marcas](const AvisoPaso&) { marcas.push_back(prueba::RelojMedida::now()); };
    auto dar_carpeta = [carpeta]() -> lib::Resultado<std::filesystem::path> { return carpeta; };

    const auto pasos = veinte_pasos();
    std::vector<double> antes_ms, despues_ms, pasos_obs_ms, pasos_pc_ms, suelo_obs_ms, suelo_pc_ms;
    std::vector<double> plan_ms, suelo_ms, foto_ms, guardar_foto_ms, diario_ms, historial_ms, pool_ms;
    for (int v = 0; v < vueltas; ++v) {
        const std::string id = "benchpc" + std::to_string(v);
        {
            auto g = agente->cerrojo_planes.intentar();
            agente->planes[id] = Plan{id, "Bench", pasos, std::nullopt, 1};
        }
        marcas.clear();
        auto t0 = prueba::RelojMedida::now();
        auto r = esperar(::agente::mod::ejecutar_plan(estado, agente, id, std::nullopt, entorno));
        plan_ms.push_back(prueba::ms_desde(t0));
        if (marcas.size() == 2 * pasos.size()) {
            const auto fin = t0 + std::chrono::duration_cast<prueba::RelojMedida::duration>(
                                      std::chrono::duration<double, std::milli>(plan_ms.back()));
            using Ms = std::chrono::duration<double, std::milli>;
            antes_ms.push_back(Ms(marcas.front() - t0).count());
            despues_ms.push_back(Ms(fin - marcas.back()).count());
            double obs = 0, pc = 0;
            for (std::size_t k = 0; k < pasos.size(); ++k) {
                const double t = Ms(marcas[2 * k + 1] - marcas[2 * k]).count();
                (std::holds_alternative<accion::Obs>(pasos[k].accion.que) ? obs : pc) += t;
            }
            pasos_obs_ms.push_back(obs);
            pasos_pc_ms.push_back(pc);
        }
        if (!r.ok() || r->hechos != pasos.size() || !r->deshacer) {
            std::fprintf(stderr, "el plan no salió entero: %s\n",
                         r.ok() ? resultado_ejecucion(*r).c_str() : r.error().c_str());
            return 1;
        }
        auto u = esperar(deshacer_plan(estado, *r->deshacer, std::nullopt, dar_carpeta));
        if (!u.ok() || u->fallidos) {
            std::fprintf(stderr, "no se deshizo: %s\n", u.ok() ? "pasos fallidos" : u.error().c_str());
            return 1;
        }

        // The floor: each step through its own executor, one after another.
        double suelo_obs = 0, suelo_pc = 0;
        auto t1 = prueba::RelojMedida::now();
        for (const auto& p : pasos) {
            auto tp = prueba::RelojMedida::now();
            if (const auto* o = std::get_if<accion::Obs>(&p.accion.que)) {
                if (!esperar(ejecutar_paso_obs(estado, o->peticion, o->datos)).ok) return 1;
                suelo_obs += prueba::ms_desde(tp);
            } else {
                const auto& pc = std::get<accion::Pc>(p.accion.que);
                if (!agente::pc::ejecutar(pc.accion, pc.argumentos).ok()) return 1;
                suelo_pc += prueba::ms_desde(tp);
            }
        }
        suelo_ms.push_back(prueba::ms_desde(t1));
        suelo_obs_ms.push_back(suelo_obs);
        suelo_pc_ms.push_back(suelo_pc);

        // Where the difference goes: the snapshot read before the first
        // OBS step and written with its tag, the journal with its tag, the
        // history line, the hops of the Windows steps to the pool.
        {
            auto acceso = estado->conexion->intentar();
            auto canal = obs::canal_de(***acceso);
            auto t2 = prueba::RelojMedida::now();
            auto foto = esperar(obs::respaldo::capturar(*canal, 1));
            foto_ms.push_back(prueba::ms_desde(t2));
            canal.reset();
            if (!foto.ok()) return 1;
            auto t3 = prueba::RelojMedida::now();
            (void)obs::respaldo::guardar(*foto, carpeta);
            guardar_foto_ms.push_back(prueba::ms_desde(t3));
        }
        {
            auto diario = abrir_diario(carpeta, *r->deshacer);
            if (!diario.ok()) return 1;
            diario->plan.id += "x";
            auto t4 = prueba::RelojMedida::now();
            (void)guardar_diario(carpeta, *diario);
            diario_ms.push_back(prueba::ms_desde(t4));
            auto t5 = prueba::RelojMedida::now();
            (void)obs::acciones::historial::anotar(carpeta, obs::acciones::recibo("david.plan", "Bench", "a", "b", true, "", false, 1));
            historial_ms.push_back(prueba::ms_desde(t5));
            auto t6 = prueba::RelojMedida::now();
            for (int k = 0; k < 10; ++k) {
                auto tarea = lib::en_pool([] { return 0; });
                (void)esperar([](auto t) -> QCoro::Task<int> { co_return co_await std::move(t); }(std::move(tarea)));
            }
            pool_ms.push_back(prueba::ms_desde(t6));
        }
        (void)d.pedir("SetInputVolume", {{"inputName", SONIDO}, {"inputVolumeMul", 1.0}});
        (void)d.pedir("SetInputMute", {{"inputName", SONIDO}, {"inputMuted", false}});
    }
    const double plan = prueba::mediana(plan_ms), suelo = prueba::mediana(suelo_ms);
    std::printf("plan de %zu pasos (10 de Windows, 10 de OBS): %.1f ms (mediana de %d)\n", pasos.size(), plan, vueltas);
    std::printf("los mismos pasos uno a uno: %.1f ms\n", suelo);
    std::printf("de la diferencia: leer el respaldo de OBS %.1f ms, escribirlo %.1f ms, el diario %.1f ms, "
                "la línea del historial %.1f ms, diez saltos al pool %.1f ms\n",
                prueba::mediana(foto_ms), prueba::mediana(guardar_foto_ms), prueba::mediana(diario_ms),
                prueba::mediana(historial_ms), prueba::mediana(pool_ms));
    if (!antes_ms.empty()) {
        std::printf("dentro del plan: antes del primer paso %.1f ms, pasos de OBS %.1f ms (uno a uno %.1f), "
                    "pasos de Windows %.1f ms (uno a uno %.1f), después del último %.1f ms\n",
                    prueba::mediana(antes_ms), prueba::mediana(pasos_obs_ms), prueba::mediana(suelo_obs_ms),
                    prueba::mediana(pasos_pc_ms), prueba::mediana(suelo_pc_ms), prueba::mediana(despues_ms));
    }
    const bool cumple = prueba::veredicto_proporcion("plan de 10 pasos de Windows y 10 de OBS", plan, suelo,
                                                     "los mismos pasos uno a uno", 1.2);
    d.deshacer();
    std::filesystem::remove_all(carpeta);
    return cumple ? 0 : 1;
}
