// A 20-step plan against the real OBS of the test harness: one snapshot
// (captured in batches), then each step: its undo read, its note in the
// journal, then its change. It prints the run's median time and the floor:
// the plan's own requests in the batches it sends (the snapshot's reads,
// each step's resolution, read and change, and the new scene's look),
// recorded once through a counting seam and replayed bare, and between them,
// where the design puts them, the files it requires on disk, written bare
// with its own bytes through the same whole-file writer (each one flushed):
// the snapshot and its tag once it is read, then each step's note (the
// journal with the results before it and the step on its way, the first one
// with the mark of a running plan) between its read and its change, and the
// last journal with every result. OBS saves its own files as it changes, so
// a flushed write costs more after a change than after a read: the floor
// pays that where the plan does. What is left is the plan's own cost
// (progress, the journal's text, handing its writes to a worker and back,
// what it writes beyond that); the aim is at most 50 % over the floor (exits
// 1 above it). It also prints how many flushed writes a run made against
// those the design requires.
//
// Between timed runs the plan is undone from its journal (untimed), so every
// run changes OBS for real.
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_plan_ejecutar [vueltas]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>
#include <string>
#include <vector>

#include "agente/plan/estado.hpp"
#include "agente/obs_puerta/deshacer_obs.hpp"
#include "agente/mod/ejecutar_plan.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/interrumpidos.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/firma.hpp"
#include "soporte/canal_contador.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

using Json = nlohmann::json;
using namespace agente::plan;

namespace {

template <class T>
T esperar(QCoro::Task<T> tarea) {
    return prueba::correr(std::move(tarea), std::chrono::minutes(2));
}

Paso paso(std::string peticion, Json datos) {
    Paso p;
    p.que = peticion;
    p.accion.que = accion::Obs{std::move(peticion), std::move(datos)};
    p.agente = "cuadro";
    p.reversible = true;
    return p;
}

std::vector<Paso> veinte_pasos() {
    std::vector<Paso> v;
    v.push_back(paso("CreateScene", {{"sceneName", "Bench plan"}}));
    v.push_back(paso("CreateInput", {{"sceneName", "Bench plan"}, {"inputName", "Bench color"}, {"inputKind", "color_source_v3"},
                                     {"inputSettings", {{"width", 16}, {"height", 9}}}}));
    for (int i = 0; i < 6; ++i) {
        v.push_back(paso("SetSceneItemTransform", {{"sceneName", "Bench plan"}, {"sourceName", "Bench color"},
                                                   {"sceneItemTransform", {{"positionX", 10 * i}, {"positionY", 5 * i}}}}));
    }
    for (int i = 0; i < 4; ++i) v.push_back(paso("SetInputVolume", {{"inputName", "Bench sonido"}, {"inputVolumeMul", 0.2 * (i + 1)}}));
    for (int i = 0; i < 4; ++i) v.push_back(paso("SetInputMute", {{"inputName", "Bench sonido"}, {"inputMuted", i % 2 == 0}}));
    for (int i = 0; i < 2; ++i) {
        v.push_back(paso("SetSceneItemEnabled", {{"sceneName", "Bench plan"}, {"sourceName", "Bench color"}, {"sceneItemEnabled", i == 1}}));
    }
    for (int i = 0; i < 2; ++i) v.push_back(paso("SetCurrentSceneTransitionDuration", {{"transitionDuration", 300 + 100 * i}}));
    return v;
}

// The batches the plan sends, as it sends them: its snapshot and each step
// run once through a counting seam (this changes OBS; the caller puts it back).
// Each step notes its journal before its change goes out, as a plan does, so
// its undo read and its change are two trips here too; where each note falls
// among the batches is kept for the floor's writes.
struct Recorrido {
    std::vector<prueba::CanalContador::Tanda> tandas;
    std::size_t tras_foto = 0;        // the batches of the snapshot
    std::vector<std::size_t> notas;   // the batches before each step's note
};

Recorrido tandas_del_plan(obs::ClienteObs& cliente, const std::vector<Paso>& pasos) {
    auto vivo = obs::canal_de(cliente);
    prueba::CanalContador contador(*vivo);
    Recorrido r;
    (void)esperar(obs::respaldo::capturar(contador, 1));
    r.tras_foto = contador.tandas.size();
    for (const auto& p : pasos) {
        const auto& o = std::get<accion::Obs>(p.accion.que);
        AntesDeEnviar anotar = [&](EnVuelo) -> QCoro::Task<bool> {
            r.notas.push_back(contador.tandas.size());
            co_return true;
        };
        (void)esperar(paso_obs_en(contador, o.peticion, o.datos, std::move(anotar)));
    }
    r.tandas = std::move(contador.tandas);
    return r;
}

// The files the design of a run writes, with the bytes of the run that
// wrote `diario` into `carpeta`, in order: [name, bytes] of the snapshot and
// its tag, then of each step's note (the mark after the first), then of the
// last journal.
struct Escrituras {
    std::vector<std::pair<std::string, std::string>> foto;
    std::vector<std::vector<std::pair<std::string, std::string>>> notas;
    std::pair<std::string, std::string> ultima;
    std::size_t cuantas() const {
        std::size_t n = foto.size() + 1;
        for (const auto& v : notas) n += v.size();
        return n;
    }
};

std::optional<Escrituras> escrituras_requeridas(const std::filesystem::path& carpeta, const std::string& diario) {
    auto d = abrir_diario(carpeta, diario);
    if (!d.ok() || !d->respaldo) return std::nullopt;
    Escrituras v;
    const auto foto = carpeta / *d->respaldo;
    v.foto.emplace_back("suelo-" + *d->respaldo, lib::leer_archivo(foto).valor());
    v.foto.emplace_back("suelo-" + *d->respaldo + ".firma", lib::leer_archivo(obs::respaldo::ruta_firma(foto)).valor());
    const std::string nombre = "suelo-" + diario;
    auto version = [&](std::size_t hechas) {
        Diario parte = *d;
        parte.entradas.resize(hechas);
        if (hechas < d->entradas.size()) parte.enVuelo = EnVuelo{hechas, std::nullopt, std::nullopt};
        return std::pair<std::string, std::string>(nombre, obs::respaldo::con_firma_dentro(nombre, escribir_diario(parte)).valor());
    };
    for (std::size_t i = 0; i < d->entradas.size(); ++i) {
        v.notas.push_back({version(i)});
        if (i == 0) v.notas.back().emplace_back("suelo-" + marca_en_curso(carpeta, diario).filename().string(), "");
    }
    v.ultima = version(d->entradas.size());
    return v;
}

bool escribir(const std::filesystem::path& carpeta, const std::vector<std::pair<std::string, std::string>>& archivos) {
    for (const auto& [nombre, bytes] : archivos) {
        if (!lib::escribir_archivo_atomico(carpeta / nombre, bytes).ok()) return false;
    }
    return true;
}

// The floor: the plan's batches replayed, each file written where the
// design puts it.
bool correr_suelo(obs::Canal& canal, const Recorrido& recorrido, const Escrituras& escrituras,
                  const std::filesystem::path& carpeta) {
    auto tramo = [&](std::size_t desde, std::size_t hasta) {
        std::vector<prueba::CanalContador::Tanda> parte(recorrido.tandas.begin() + static_cast<std::ptrdiff_t>(desde),
                                                        recorrido.tandas.begin() + static_cast<std::ptrdiff_t>(hasta));
        esperar(prueba::reenviar(canal, std::move(parte)));
    };
    tramo(0, recorrido.tras_foto);
    if (!escribir(carpeta, escrituras.foto)) return false;
    std::size_t desde = recorrido.tras_foto;
    for (std::size_t i = 0; i < escrituras.notas.size(); ++i) {
        tramo(desde, recorrido.notas[i]);
        if (!escribir(carpeta, escrituras.notas[i])) return false;
        desde = recorrido.notas[i];
    }
    tramo(desde, recorrido.tandas.size());
    return escribir(carpeta, {escrituras.ultima});
}

}  // namespace

int main(int argc, char** argv) {
    const int vueltas = argc > 1 ? std::atoi(argv[1]) : 5;
    prueba::asegurar_aplicacion();
    const auto real = prueba::obs_real();
    prueba::ObsDirecto d(std::chrono::seconds(60));
    if (!d.conectar(real).ok()) return 1;
    if (!d.crear_entrada("Escena", "Bench sonido", "ffmpeg_source").ok()) return 1;

    const auto carpeta = std::filesystem::temp_directory_path() / ("bench-plan-" + std::to_string(::getpid()));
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
    entorno.avisar = [](const AvisoPaso&) {};
    auto dar_carpeta = [carpeta]() -> lib::Resultado<std::filesystem::path> { return carpeta; };

    const Json duracion = d.exigir("GetCurrentSceneTransition").value("transitionDuration", Json(300));
    const auto pasos = veinte_pasos();
    std::vector<double> plan_ms, suelo_ms, solo_obs_ms;
    std::size_t pedidas = 0, escritas = 0, requeridas = 0;
    Recorrido recorrido;
    auto poner_como_estaba = [&] {
        (void)d.pedir("RemoveInput", {{"inputName", "Bench color"}});
        (void)d.pedir("RemoveScene", {{"sceneName", "Bench plan"}});
        (void)d.pedir("SetInputVolume", {{"inputName", "Bench sonido"}, {"inputVolumeMul", 1.0}});
        (void)d.pedir("SetInputMute", {{"inputName", "Bench sonido"}, {"inputMuted", false}});
        (void)d.pedir("SetCurrentSceneTransitionDuration", {{"transitionDuration", duracion}});
        (void)d.esperar_ausente("Bench plan");
        (void)d.esperar_ausente("Bench color");
    };
    {
        auto acceso = estado->conexion->intentar();
        recorrido = tandas_del_plan(***acceso, pasos);
    }
    poner_como_estaba();
    if (recorrido.notas.size() != pasos.size()) {
        std::fprintf(stderr, "no todos los pasos anotaron su diario\n");
        return 1;
    }
    for (const auto& t : recorrido.tandas) pedidas += t.pedidos.size();
    for (int v = 0; v < vueltas; ++v) {
        const std::string id = "bench" + std::to_string(v);
        {
            auto g = agente->cerrojo_planes.intentar();
            agente->planes[id] = Plan{id, "Bench", pasos, std::nullopt, 1};
        }
        const auto escritas_antes = lib::pasadas_por("temporal-escrito");
        auto t0 = prueba::RelojMedida::now();
        auto r = esperar(::agente::mod::ejecutar_plan(estado, agente, id, std::nullopt, entorno));
        plan_ms.push_back(prueba::ms_desde(t0));
        escritas = lib::pasadas_por("temporal-escrito") - escritas_antes;
        if (!r.ok() || r->hechos != pasos.size() || !r->deshacer) {
            std::fprintf(stderr, "el plan no salió entero: %s\n", r.ok() ? resultado_ejecucion(*r).c_str() : r.error().c_str());
            return 1;
        }
        const auto escrituras = escrituras_requeridas(carpeta, *r->deshacer);
        if (!escrituras || escrituras->notas.size() != pasos.size()) {
            std::fprintf(stderr, "no pude leer el diario del plan\n");
            return 1;
        }
        requeridas = escrituras->cuantas();
        auto u = esperar(deshacer_plan(estado, *r->deshacer, std::string("terminar"), dar_carpeta));
        if (!u.ok() || u->fallidos) {
            std::fprintf(stderr, "no se deshizo: %s\n", u.ok() ? "pasos fallidos" : u.error().c_str());
            return 1;
        }
        (void)d.esperar_ausente("Bench plan");
        (void)d.esperar_ausente("Bench color");

        // The floor, then put back (untimed); and its requests alone.
        {
            auto acceso = estado->conexion->intentar();
            auto canal = obs::canal_de(***acceso);
            auto t1 = prueba::RelojMedida::now();
            if (!correr_suelo(*canal, recorrido, *escrituras, carpeta)) return 1;
            suelo_ms.push_back(prueba::ms_desde(t1));
        }
        poner_como_estaba();
        {
            auto acceso = estado->conexion->intentar();
            auto canal = obs::canal_de(***acceso);
            auto t2 = prueba::RelojMedida::now();
            esperar(prueba::reenviar(*canal, recorrido.tandas));
            solo_obs_ms.push_back(prueba::ms_desde(t2));
        }
        poner_como_estaba();
    }
    const double plan = prueba::mediana(plan_ms), suelo = prueba::mediana(suelo_ms);
    std::printf("plan de %zu pasos (mediana de %d); sus %zu peticiones en %zu idas\n", pasos.size(), vueltas, pedidas,
                recorrido.tandas.size());
    std::printf("escrituras a disco de un plan: %zu; las que su diseño pide: %zu\n", escritas, requeridas);
    std::printf("suelo sin sus archivos (solo sus peticiones): %.3f ms, proporción %.2fx\n", prueba::mediana(solo_obs_ms),
                plan / prueba::mediana(solo_obs_ms));
    const bool cumple =
        prueba::veredicto_proporcion("plan de 20 pasos", plan, suelo, "sus peticiones en sus lotes y sus archivos", 1.5);
    d.deshacer();
    std::filesystem::remove_all(carpeta);
    return cumple ? 0 : 1;
}
