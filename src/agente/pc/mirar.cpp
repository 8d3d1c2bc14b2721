/*
 * Answers a named read of the PC as Spanish text, from direct C++ reads or by running a fixed
 * PowerShell script in a hidden process. The two entry points share the script lookup, and each
 * checks its own list of names before running anything, which is what keeps free reads and reads
 * needing permission apart. Failures are turned into text on the way, so callers have no error to
 * handle. Script, power, start-up and game-settings answers are masked and cut before they leave;
 * the game, program and winget answers are returned as built.
 */
#include "agente/pc/mirar.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "agente/obs_puerta/tachar.hpp"
#include "agente/pc/ayudantes.hpp"
#include "agente/pc/lecturas_guiones.hpp"
#include "guardas/juego.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/utf8.hpp"
#include "programas/descubrir.hpp"
#include "winget/winget.hpp"

namespace agente::pc {

namespace {

// What the model gets back is cut, so one read never fills its context.
constexpr std::size_t kTopeLibre = 4000;
constexpr std::size_t kTopePermiso = 8000;

// A read that has not answered by then is given up: the model's turn waits
// for it, and PowerShell's CIM and event-log queries can hang on a sick PC.
constexpr std::chrono::seconds kLimiteLectura{30};

// The only names mirar_con_permiso will run. mirar does not look here: it refuses these because
// they are absent from LECTURAS_LIBRES, so adding one there would make it free.
constexpr std::array<std::string_view, 8> kConPermiso = {
    "procesos_todos", "hardware", "red", "servicios", "registro_obs", "errores_windows", "arranque", "camaras"};

// One cache for the whole process, so successive game reads share it. The language makes its
// creation safe across threads, but not its later use.
guardas::CacheJuego& cache_juego() {
    static guardas::CacheJuego cache;
    return cache;
}

std::string unir(const std::vector<std::string>& v, std::string_view sep) {
    std::string o;
    for (const auto& s : v) {
        if (!o.empty()) o += sep;
        o += s;
    }
    return o;
}

// Personal folders and web addresses masked, then the first `tope` characters.
std::string dar_forma(std::string_view texto, std::size_t tope) {
    // Masking has to come before the cut: a path or address split at the limit might no longer be
    // recognised and would leave in part. The cut counts characters, so no accented letter is
    // broken in half.
    const std::string tapado = obs_puerta::tapar_rutas(texto);
    return std::string(lib::utf8::primeros(tapado, tope));
}

std::string leido(const lib::Resultado<std::string>& r) {
    if (r) return *r;
    return "No pude leerlo: " + r.error();
}

std::string correr_guion(std::string_view guion) {
    return leido(ejecutar_oculto("powershell", argumentos_powershell(guion), kLimiteLectura));
}

std::string leer_energia() { return leido(ejecutar_oculto("powercfg", {"/list"}, kLimiteLectura)); }

std::string leer_inicio() {
    std::vector<std::string> lineas;
    for (const auto& p : programas_de_inicio())
        lineas.push_back("- " + p.nombre + ": " + (p.activado ? "activado" : "desactivado") +
                         (p.de_maquina ? " (de todos los usuarios: pide permiso de Windows)" : ""));
    return unir(lineas, "\n");
}

std::string leer_ajustes_juego() {
    const auto modo = leer_dword_hkcu("Software\\Microsoft\\GameBar", "AutoGameModeEnabled");
    // A missing value is not the same as 0: Windows writes it only once the setting has been
    // touched, so a missing one is told as the default.
    const std::string a = !modo ? "activado (por defecto)" : *modo != 0 ? "activado" : "desactivado";

    const std::optional<std::uint32_t> grabacion[] = {
        leer_dword_hkcu("System\\GameConfigStore", "GameDVR_Enabled"),
        leer_dword_hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled"),
        leer_dword_hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled")};
    // Recording counts as on when any of the three values is non-zero, and as not configured only
    // when all three are missing. With 0, 1 and a missing one, `alguno` and `activa` are both true
    // and the answer is "activada"; with 0 and two missing it is "desactivada".
    bool alguno = false, activa = false;
    for (const auto& v : grabacion) {
        alguno = alguno || v.has_value();
        activa = activa || (v && *v != 0);
    }
    const std::string b = !alguno ? "sin configurar (Windows la trae activada)" : activa ? "activada" : "desactivada";

    const auto avisos = leer_dword_hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", "ToastEnabled");
    const std::string c = !avisos ? "activadas (por defecto)" : *avisos != 0 ? "activadas" : "silenciadas";

    const auto gpu = leer_hwschmode();
    // Only 2 means on here; any other stored value, 1 included, reads as off.
    const std::string d = !gpu ? "por defecto del controlador" : *gpu == 2 ? "activada" : "desactivada";

    return "Modo juego: " + a + "\nGrabación de Xbox en segundo plano: " + b + "\nNotificaciones: " + c +
           "\nProgramación de GPU acelerada: " + d;
}

std::string leer_programas() {
    const auto lista = programas::listar_instalados();
    std::vector<std::string> nombres;
    // At most 80 names are listed, but the count comes from the full list: with 200 programs the
    // text says 200 and names the first 80.
    for (std::size_t i = 0; i < lista.size() && i < 80; ++i) nombres.push_back(lista[i].nombre);
    return lib::cuenta(lista.size(), "programa que sé abrir", "programas que sé abrir") + ": " + unir(nombres, ", ");
}

Lectura buscar_programa(std::string_view consulta) {
    auto r = winget::buscar(consulta);
    if (!r) return {r.error(), {}};
    if (r->empty()) return {"winget no encontró nada con «" + std::string(consulta) + "»", {}};
    Lectura l;
    std::vector<std::string> lineas;
    for (const auto& p : *r) {
        lineas.push_back("- " + p.nombre + " — id " + p.id + " (versión " + p.version + ")");
        // Pushed in step with the lines, so the ids keep the order of the text. On an error or an
        // empty result the list stays empty.
        l.ids.push_back(p.id);
    }
    l.texto = unir(lineas, "\n");
    return l;
}

}  // namespace

std::string mirar_juego() {
    auto juego = guardas::juego_protegido(cache_juego());
    if (!juego) return "No hay ningún juego conocido abierto.";
    return "Hay un juego abierto: " + juego->nombre + (juego->antitrampas ? " (por su anticheat)" : "") +
           ". No se toca nada del juego.";
}

Lectura mirar(std::string_view que, std::string_view consulta) {
    if (que == "juego") return {mirar_juego(), {}};
    if (que == "programas") return {leer_programas(), {}};
    if (que == "buscar_programa") return buscar_programa(consulta);
    if (que == "energia") return {dar_forma(leer_energia(), kTopeLibre), {}};
    if (que == "inicio") return {dar_forma(leer_inicio(), kTopeLibre), {}};
    if (que == "ajustes_juego") return {dar_forma(leer_ajustes_juego(), kTopeLibre), {}};
    // A script alone is not enough: "hardware" has one but is not in the free list, so it falls
    // through to the text that names what can be read. The reads answered above have no script and
    // must be handled before this point.
    const bool libre = std::find(LECTURAS_LIBRES.begin(), LECTURAS_LIBRES.end(), que) != LECTURAS_LIBRES.end();
    if (auto guion = guion_de_lectura(que); guion && libre) return {dar_forma(correr_guion(*guion), kTopeLibre), {}};
    std::string lista;
    for (auto nombre : LECTURAS_LIBRES) {
        if (!lista.empty()) lista += ", ";
        lista += nombre;
    }
    return {"No sé mirar «" + std::string(que) + "». Puedo mirar: " + lista, {}};
}

std::string mirar_con_permiso(std::string_view que) {
    // The same check the other way round: "resumen" has a script but is not in kConPermiso, so it
    // is refused here.
    const bool tiene = std::find(kConPermiso.begin(), kConPermiso.end(), que) != kConPermiso.end();
    if (auto guion = guion_de_lectura(que); guion && tiene) return dar_forma(correr_guion(*guion), kTopePermiso);
    return "No hay ninguna lectura «" + std::string(que) + "».";
}

}  // namespace agente::pc
