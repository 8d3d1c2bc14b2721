#include "agente/pc/ventanas.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "agente/pc/ayudantes.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/ventanas.hpp"
#include "programas/abrir.hpp"
#include "programas/descubrir.hpp"

namespace agente::pc {

namespace {

// Windows whose process is one of these stay as they are: OBS, this program,
// the WebView2 runtime and the Windows shell.
constexpr std::array<std::string_view, 5> kExentos = {"david.exe", "obs64.exe", "obs32.exe", "explorer.exe",
                                                      "msedgewebview2.exe"};

constexpr std::string_view kObs = "obs64.exe";

// Closing OBS asks it to save and quit; it may take a while with many
// scenes. Its start can take as long again before its process shows.
constexpr std::chrono::milliseconds kPaso{250};
constexpr int kPasosCierre = 80;    // 20 s
constexpr int kPasosApertura = 40;  // 10 s
constexpr std::chrono::seconds kLimiteHerramienta{30};

ResultadoPc hecho(std::string texto, std::optional<InversoPc> inverso = std::nullopt) {
    ResultadoPc r;
    r.texto = std::move(texto);
    r.inverso = std::move(inverso);
    r.reiniciar = false;
    return r;
}

// ---- OBS restart ------------------------------------------------------------

std::vector<plataforma::Proceso> procesos_de_obs() {
    std::vector<plataforma::Proceso> obs;
    for (auto& p : plataforma::procesos_con_ruta())
        if (nombre_de_imagen(p.ruta) == kObs) obs.push_back(std::move(p));
    return obs;
}

bool sigue_vivo(const plataforma::Proceso& obs) {
    for (const auto& p : plataforma::procesos_con_ruta())
        if (p.pid == obs.pid && lib::ascii::iguales(p.ruta, obs.ruta)) return true;
    return false;
}

// Whether the assistant could start this file again: the checks opening it
// makes (an ordinary program, in the installed-program list, not in a folder
// under a drive's root that another account made).
bool se_puede_reabrir(std::string_view ruta) {
    if (!programas::es_programa(ruta)) return false;
    if (auto carpeta = programas::carpeta_bajo_raiz(ruta); carpeta && !programas::dueno_confiable(*carpeta))
        return false;
    const auto lista = programas::listar_instalados();
    return std::any_of(lista.begin(), lista.end(),
                       [&](const programas::ProgramaInstalado& p) { return lib::ascii::iguales(p.ruta, ruta); });
}

// Waits in steps of kPaso until `listo` holds or `pasos` steps went by.
template <class F>
bool esperar(int pasos, F listo) {
    for (int i = 0; i < pasos; ++i) {
        plataforma::reloj().dormir(kPaso);
        if (listo()) return true;
    }
    return false;
}

// ---- Priority ----------------------------------------------------------------

struct Clase {
    std::string_view powershell;
    std::string_view texto;  // as the streamer reads it after "OBS con prioridad "
};

// Every class Windows can report; only the first four may be set.
constexpr std::array<Clase, 6> kClases = {{
    {"Normal", "normal"},
    {"AboveNormal", "por encima de lo normal"},
    {"BelowNormal", "por debajo de lo normal"},
    {"High", "alta"},
    {"Idle", "baja"},
    {"RealTime", "en tiempo real"},
}};
constexpr std::size_t kClasesQueSePonen = 4;

// What the priority script prints when no obs64 process runs.
constexpr std::string_view kSinObs = "sin-obs";

const Clase* clase_conocida(std::string_view nombre, std::size_t hasta = kClases.size()) {
    for (std::size_t i = 0; i < hasta; ++i)
        if (kClases[i].powershell == nombre) return &kClases[i];
    return nullptr;
}

// The two words the script prints: the class before and the class after.
std::optional<std::pair<const Clase*, const Clase*>> leer_antes_y_despues(std::string_view salida) {
    std::vector<std::string_view> palabras;
    std::string_view resto = lib::utf8::recortar(salida);
    while (!resto.empty()) {
        const auto fin = resto.find_first_of(" \t\r\n");
        palabras.push_back(resto.substr(0, fin));
        if (fin == std::string_view::npos) break;
        resto = lib::utf8::recortar(resto.substr(fin));
    }
    if (palabras.size() != 2) return std::nullopt;
    const Clase* antes = clase_conocida(palabras[0]);
    const Clase* despues = clase_conocida(palabras[1]);
    if (!antes || !despues) return std::nullopt;
    return std::pair{antes, despues};
}

}  // namespace

std::string nombre_de_imagen(std::string_view ruta) {
    const auto barra = ruta.find_last_of("\\/");
    return lib::ascii::minusculas(barra == std::string_view::npos ? ruta : ruta.substr(barra + 1));
}

lib::Resultado<ResultadoPc> ordenar_ventanas() {
    // One look at the processes for all windows; a process missing from it
    // could not be opened (a protected one), and its windows stay as they are.
    std::unordered_map<std::uint32_t, std::string> imagen;
    for (const auto& p : plataforma::procesos_con_ruta()) imagen.emplace(p.pid, nombre_de_imagen(p.ruta));

    nlohmann::json minimizadas = nlohmann::json::array();
    for (const auto& v : plataforma::ventanas()) {
        if (!ventana_visible(v)) continue;
        const auto p = imagen.find(v.pid);
        if (p == imagen.end()) continue;
        if (std::find(kExentos.begin(), kExentos.end(), p->second) != kExentos.end()) continue;
        if (plataforma::minimizar_ventana(v.id)) minimizadas.push_back(v.id);
    }
    const std::size_t n = minimizadas.size();
    return hecho(lib::cuenta(n, "ventana minimizada", "ventanas minimizadas"),
                 InversoPc{"restaurar_ventanas", {{"ventanas", std::move(minimizadas)}}});
}

lib::Resultado<ResultadoPc> restaurar_ventanas(const nlohmann::json& argumentos) {
    std::size_t n = 0;
    if (argumentos.is_object() && argumentos.contains("ventanas") && argumentos["ventanas"].is_array()) {
        for (const auto& v : argumentos["ventanas"]) {
            if (!v.is_number_integer()) continue;
            // A window that no longer exists is simply not found by Windows.
            const auto id = v.is_number_unsigned() ? v.get<std::uint64_t>()
                                                   : static_cast<std::uint64_t>(v.get<std::int64_t>());
            (void)plataforma::restaurar_ventana(id);
            ++n;
        }
    }
    return hecho(lib::cuenta(n, "ventana devuelta", "ventanas devueltas"));
}

lib::Resultado<ResultadoPc> reiniciar_obs() {
    const auto obs = procesos_de_obs();
    if (obs.empty()) return lib::falla("OBS no está abierto: si quieres, lo abro");
    // Closing every obs64.exe would also close an OBS this program does not
    // talk to; with more than one there is no telling which is ours.
    if (obs.size() > 1)
        return lib::falla("Hay " + std::to_string(obs.size()) +
                          " OBS abiertos y no sé con cuál hablo yo, así que no cierro ninguno. Cierra los que "
                          "sobren y vuelve a pedírmelo.");
    const plataforma::Proceso& abierto = obs.front();
    // Checked before anything is closed: an OBS that could not be started
    // again would be left closed in the middle of the streamer's set-up.
    if (!se_puede_reabrir(abierto.ruta))
        return lib::falla(
            "No reinicio OBS: no sabría volver a abrirlo, porque no lo encuentro entre los programas instalados de "
            "este equipo. Ciérralo y ábrelo tú.");

    // No force switch: Windows asks OBS to close as its close button does, so
    // it saves its state and does not start in safe mode next time.
    auto cierre = ejecutar_oculto("taskkill.exe", {"/pid", std::to_string(abierto.pid)}, kLimiteHerramienta);
    if (!cierre) return lib::falla(std::move(cierre).error());

    if (!esperar(kPasosCierre, [&] { return !sigue_vivo(abierto); }))
        return lib::falla(
            "OBS no se cerró en 20 s: puede que tenga una ventana abierta esperando respuesta. No lo fuerzo para no "
            "perder nada");

    if (auto abrir = programas::abrir(abierto.ruta); !abrir)
        return lib::falla("Cerré OBS, pero no pude abrirlo de nuevo: " + abrir.error());

    if (esperar(kPasosApertura, [&] { return programas::esta_abierto(abierto.ruta); }))
        return hecho("OBS cerrado y abierto de nuevo");
    return hecho("OBS cerrado; lo mandé abrir, pero todavía no aparece");
}

std::optional<std::string_view> clase_pedida(std::string_view nombre, const nlohmann::json& argumentos) {
    if (nombre == "prioridad_obs") {
        const auto prioridad = texto_argumento(argumentos, "prioridad");
        if (prioridad == "normal") return kClases[0].powershell;
        if (prioridad == "por_encima") return kClases[1].powershell;
        return std::nullopt;
    }
    if (nombre == "prioridad_valor") {
        const auto valor = texto_argumento(argumentos, "valor");
        if (!valor) return std::nullopt;
        if (const Clase* c = clase_conocida(*valor, kClasesQueSePonen)) return c->powershell;
    }
    return std::nullopt;
}

std::string guion_prioridad(std::string_view clase) {
    // `clase` is one of the constants above, never the caller's text. The
    // class is read back after it is set, so the answer tells what Windows
    // really did.
    // No OBS is said in the output, so that PowerShell failing to start or
    // to finish is not taken for OBS being closed.
    return "$p = @(Get-Process obs64 -ErrorAction SilentlyContinue); if ($p.Count -eq 0) { '" +
           std::string(kSinObs) +
           "' } else { $antes = $p[0].PriorityClass; $p | ForEach-Object { $_.PriorityClass = '" + std::string(clase) +
           "' }; $p[0].Refresh(); \"$antes $($p[0].PriorityClass)\" }";
}

lib::Resultado<ResultadoPc> poner_prioridad_obs(std::string_view clase) {
    const Clase* pedida = clase_conocida(clase, kClasesQueSePonen);
    if (!pedida) return lib::falla("prioridad no válida");
    auto salida = ejecutar_oculto("powershell", argumentos_powershell(guion_prioridad(pedida->powershell)),
                                  kLimiteHerramienta);
    if (!salida) return lib::falla("No pude cambiar la prioridad de OBS: " + salida.error());
    if (lib::utf8::recortar(*salida) == kSinObs) return lib::falla(error_prioridad(*salida));
    const auto leidas = leer_antes_y_despues(*salida);
    if (!leidas) return lib::falla("Windows no me dijo qué prioridad tiene OBS ahora, así que no sé si cambió.");
    const auto [antes, despues] = *leidas;
    if (despues != pedida)
        return lib::falla("Windows no dejó cambiar la prioridad de OBS: sigue con prioridad " +
                          std::string(despues->texto));
    return hecho("OBS con prioridad " + std::string(despues->texto),
                 InversoPc{"prioridad_valor", {{"valor", std::string(antes->powershell)}}});
}

std::optional<lib::Resultado<ResultadoPc>> cambiar_ventanas_obs(std::string_view nombre,
                                                                const nlohmann::json& argumentos, bool activar) {
    (void)activar;  // none of these actions is switched on or off
    if (nombre == "ordenar_ventanas") return ordenar_ventanas();
    if (nombre == "restaurar_ventanas") return restaurar_ventanas(argumentos);
    if (nombre == "reiniciar_obs") return reiniciar_obs();
    if (nombre == "prioridad_obs" || nombre == "prioridad_valor") {
        const auto clase = clase_pedida(nombre, argumentos);
        if (!clase) return lib::Resultado<ResultadoPc>(lib::falla("prioridad no válida"));
        return poner_prioridad_obs(*clase);
    }
    return std::nullopt;
}

}  // namespace agente::pc
