// The rule-based decider and the name fixing, on one core: 100,000 mixed
// messages (plans, refusals, accents, numbers, long and blank ones), each
// decided and its names fixed against a studio of twelve scenes and thirty
// inputs, and the whole decision (catalogue check and the answer's JSON, logs
// off) the same way: messages per second (what the decision adds to a call).
// Last, with the harness's OBS, david_decidir through the command table
// against it, against its floor on a plain WebSocket: the reads every
// decision makes, done the simplest way (OBS's scenes, inputs and outputs as
// one batch, then the items of each scene listed as a second). It also prints
// the round trips each decision made and, apart, the two list reads alone.
// The aim: at most 5 % over the floor. Exits 1 when an aim is missed (or
// when OBS is not there).
//
//   build-bench/bench/bench_decisor
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_decisor

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "chat/comandos.hpp"
#include "chat/decidir.hpp"
#include "decisor/simulado.hpp"
#include "lib/despacho.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace {

const std::vector<std::string> MENSAJES = {
    "ponme la escena de juego",
    "Bórrame la escena Juego Principal",
    "silencia el micro",
    "Baja el volumen del micro a -10 dB",
    "Pon el bitrate a 6000",
    "Pon 1440 a 144 fps",
    "quita la webcam",
    "empieza a grabar para youtube",
    "corta el directo",
    "¿por qué se ve pixelado el stream?",
    "cómo va el stream",
    "vamos con la escena charla nocturna ya mismo",
    "hazme un script en python",
    "instálame obs studio",
    "cuéntame un chiste sobre cámaras y pantallas con muchísimas palabras para que el mensaje sea largo de verdad",
    "",
    "qué hay en la escena de pausa",
    "créame un overlay neón retro",
};

chat::ContextoObs estudio() {
    chat::ContextoObs c;
    for (const char* e : {"Gameplay", "Juego", "Juego Retro", "Charla Nocturna", "BRB", "Starting Soon", "Camera",
                          "Pantalla Completa", "Final", "Intro", "Pausa Larga", "Créditos"})
        c.escenas.emplace_back(e);
    for (int i = 0; i < 30; ++i) c.fuentes.push_back("Entrada " + std::to_string(i));
    c.fuentes.emplace_back("Micro");
    c.fuentes.emplace_back("Game Capture");
    return c;
}

}  // namespace

int main() {
    const auto contexto = estudio();
    constexpr std::size_t N = 100000;

    std::size_t con_accion = 0;
    auto t0 = prueba::RelojMedida::now();
    for (std::size_t i = 0; i < N; ++i) {
        const auto& m = MENSAJES[i % MENSAJES.size()];
        auto p = decisor::simulado::decidir(m);
        chat::resolver_nombres(p, m, contexto);
        con_accion += p.accion.has_value();
    }
    double ms = prueba::ms_desde(t0);
    std::printf("decisor + nombres: %zu mensajes en %s ms (%zu con acción)\n", N, prueba::num(ms, 1).c_str(), con_accion);
    std::printf("  %s mensajes/s\n", prueba::num(N / (ms / 1000.0), 0).c_str());

    // The whole decision without its two log lines.
    const chat::Anotador sin_bitacora{};
    std::size_t planes = 0;
    t0 = prueba::RelojMedida::now();
    for (std::size_t i = 0; i < N; ++i) {
        auto e = chat::decidir(MENSAJES[i % MENSAJES.size()], contexto, sin_bitacora);
        planes += std::holds_alternative<chat::Plan>(e);
        auto j = chat::eleccion_en_json(e);
        (void)j;
    }
    ms = prueba::ms_desde(t0);
    std::printf("decisión completa: %zu mensajes en %s ms (%zu planes)\n", N, prueba::num(ms, 1).c_str(), planes);
    std::printf("  %s mensajes/s, %s µs por mensaje\n", prueba::num(N / (ms / 1000.0), 0).c_str(),
                prueba::num(ms * 1000.0 / N, 2).c_str());

    const char* arnes = std::getenv("DAVID_OBS_PRUEBA");
    if (!arnes || !std::filesystem::exists(std::filesystem::path(arnes) / "conexion.json")) {
        std::printf("david_decidir con OBS: sin el OBS de prueba (DAVID_OBS_PRUEBA), no se mide\n");
        return 1;
    }
    // The decisions' two logs go to a folder of their own, not the user's.
    const auto datos = std::filesystem::temp_directory_path() / "david-bench-decisor";
    std::filesystem::remove_all(datos);
    std::filesystem::create_directories(datos);
    ::setenv("APPDATA", datos.c_str(), 1);
    prueba::asegurar_aplicacion();
    auto real = prueba::obs_real();
    lib::Tabla tabla;
    lib::Estados estados;
    chat::registrar(tabla, estados);
    auto estado = estados.de<obs::EstadoObs>();
    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena));
    if (!c.ok()) {
        std::printf("no se pudo conectar: %s\n", c.error().mensaje.c_str());
        return 1;
    }
    (**estado->conexion->intentar()).emplace(std::move(c).valor());
    const auto* comando = tabla.buscar("david_decidir");
    prueba::ObsDirecto desnudo(std::chrono::seconds(10));
    if (!desnudo.conectar(real).ok()) return 1;
    const std::vector<std::pair<std::string, nlohmann::json>> listas = {{"GetSceneList", nullptr},
                                                                       {"GetInputList", nullptr}};
    const std::vector<std::pair<std::string, nlohmann::json>> primera = {
        {"GetSceneList", nullptr}, {"GetInputList", nullptr}, {"GetStreamStatus", nullptr}, {"GetRecordStatus", nullptr}};
    // The floor's second batch: the items of every scene the first listed.
    const auto lecturas_suelo = [&desnudo, &primera]() -> bool {
        auto r = desnudo.lote(primera);
        if (!r.ok() || r->empty() || !(*r)[0].ok) return false;
        std::vector<std::pair<std::string, nlohmann::json>> items;
        const auto& escenas = (*r)[0].datos;
        if (escenas.contains("scenes") && escenas["scenes"].is_array())
            for (const auto& e : escenas["scenes"])
                if (e.contains("sceneName") && e["sceneName"].is_string())
                    items.push_back({"GetSceneItemList", {{"sceneName", e["sceneName"]}}});
        return items.empty() || desnudo.lote(items).ok();
    };
    const auto idas_hechas = [&estado] {
        auto acceso = estado->conexion->intentar();
        return acceso && (**acceso).has_value() ? (**acceso)->contador : 0;
    };
    // Alternating, so that bursts of load on the machine hit all alike.
    std::vector<double> tiempos, suelo, dos_listas, idas;
    for (int i = 0; i < 200; ++i) {
        const auto antes = idas_hechas();
        const auto t = prueba::RelojMedida::now();
        auto r = prueba::correr(comando->asincrono(
            lib::Llamada{"david_decidir", {{"mensaje", MENSAJES[i % MENSAJES.size()]}}, &estados}));
        tiempos.push_back(prueba::ms_desde(t));
        if (!r.ok()) return 1;
        idas.push_back(static_cast<double>(idas_hechas() - antes));
        const auto t2 = prueba::RelojMedida::now();
        if (!lecturas_suelo()) return 1;
        suelo.push_back(prueba::ms_desde(t2));
        const auto t3 = prueba::RelojMedida::now();
        if (!desnudo.lote(listas).ok()) return 1;
        dos_listas.push_back(prueba::ms_desde(t3));
    }
    std::filesystem::remove_all(datos);
    std::printf("david_decidir: %s idas a OBS por mensaje (mediana; %s de media); sus dos listas solas en un lote: %s ms\n",
                prueba::num(prueba::mediana(idas), 0).c_str(),
                prueba::num(std::accumulate(idas.begin(), idas.end(), 0.0) / static_cast<double>(idas.size()), 2).c_str(),
                prueba::num(prueba::mediana(dos_listas), 3).c_str());
    const bool cumple = prueba::veredicto_proporcion(
        "david_decidir con OBS real (mediana de 200)", prueba::mediana(tiempos), prueba::mediana(suelo),
        "sus lecturas de siempre en dos lotes, WebSocket simple", 1.05);
    return cumple ? 0 : 1;
}
