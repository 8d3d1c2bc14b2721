/*
 * Reads a fixed list of Windows settings into rows for a tab, and changes one of them at a time
 * through a validated one-step plan. leer_ajustes first fetches what several rows share, the
 * active power scheme and a single PowerShell run, then fills each row from those answers, the
 * registry or powercfg. A read that fails marks its own rows as not read and leaves the others
 * alone. cambiar_ajuste has plan_de_ajuste build the plan and runs it while a process-wide flag
 * refuses a second change. Without Windows, the rows all come back unread and changes are refused.
 */
#include "agente/mod/ajustes_pc.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "agente/pc/acciones.hpp"
#include "agente/pc/ajustes.hpp"
#include "agente/pc/guiones.hpp"
#include "agente/plan/pasos_pc.hpp"
#include "agente/plan/textos.hpp"
#include "agente/plan/validar.hpp"
#include "plataforma/windows_raiz.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"

namespace agente::mod {

namespace {

using nlohmann::json;

// The tab waits for these on its lane: short enough that one stuck tool does
// not hold the whole card for a minute.
constexpr std::chrono::seconds kLimitePowercfg{10};
// PowerShell compiles two small types before it answers.
constexpr std::chrono::seconds kLimitePowershell{30};

// powercfg is asked by GUID because the names it prints change with the language of Windows.
constexpr std::string_view kSubgrupoUsb = "2a737441-1930-4402-8d77-b2bebba308a3";
constexpr std::string_view kSuspensionUsb = "48e6b7a6-50f5-4782-a5d4-53bb8f07e226";

// `guid` is compared with the active scheme, `clave` goes out as the row's value, and `nombre` is
// both shown and compared with the name powercfg prints.
struct PlanEnergia {
    std::string_view guid, clave, nombre;
};
constexpr std::array<PlanEnergia, 4> kPlanes = {{
    {"381b4222-f694-41f0-9685-ff5bb260df2e", "equilibrado", "Equilibrado"},
    {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "alto_rendimiento", "Alto rendimiento"},
    {"a1841308-3541-4fab-bc81-f71556f20b4a", "ahorro", "Economizador"},
    {"e9a42b02-d5df-448d-aa00-03f14749eb61", "maximo", "Máximo rendimiento"},
}};

// Ignores case for ASCII letters only, whatever the locale. The sizes are compared first because
// std::equal reads as many characters from `b` as `a` has.
bool mismo_guid(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return baja(x) == baja(y);
           });
}

std::string_view titulo_de(std::string_view accion) {
    if (accion == "modo_juego") return "Modo juego";
    if (accion == "grabacion_xbox") return "Grabación de Xbox en segundo plano";
    if (accion == "notificaciones") return "Notificaciones";
    if (accion == "atenuar_comunicaciones") return "Bajar el volumen en las llamadas";
    if (accion == "gpu_programacion") return "Programación de GPU acelerada";
    if (accion == "energia") return "Plan de energía";
    if (accion == "usb_suspension") return "Suspensión selectiva de USB";
    if (accion == "raton_aceleracion") return "Aceleración del ratón";
    // Also the answer for a name without a line above, so a new action needs its own line or it
    // would show the microphone's title.
    return "Volumen del micro en Windows";
}

// Fills what is known without reading anything. An action the catalogue does not have gets no
// administrator mark.
FilaAjuste fila(std::string_view accion) {
    FilaAjuste f;
    f.accion = std::string(accion);
    f.titulo = std::string(titulo_de(accion));
    const auto* a = pc::buscar_accion(accion);
    f.admin = a && a->admin;
    return f;
}

// Sets the three read fields together, so nothing of an earlier or half-done read stays in the
// row. An empty `activado` means that neither on nor off can be said, and `valor` goes back to
// null unless one is given.
void poner(FilaAjuste& f, std::string estado, std::optional<bool> activado, json valor = nullptr) {
    f.estado = std::move(estado);
    f.activado = activado;
    f.valor = std::move(valor);
}

void no_leido(FilaAjuste& f) { poner(f, std::string(kNoLeido), std::nullopt); }

// ---- The user's registry switches and GPU scheduling ------------------------

void leer_registro(FilaAjuste& f) {
    // This view points into the row's own accion, which poner never changes, so it stays valid
    // through the writes below.
    const std::string_view a = f.accion;
    if (a == "modo_juego") {
        // With no value stored, the row tells Windows' default instead of a failed read.
        const auto v = pc::leer_dword_hkcu("Software\\Microsoft\\GameBar", "AutoGameModeEnabled");
        if (!v) poner(f, "activado (por defecto)", true);
        else poner(f, *v != 0 ? "activado" : "desactivado", *v != 0);
    } else if (a == "grabacion_xbox") {
        const std::optional<std::uint32_t> valores[] = {
            pc::leer_dword_hkcu("System\\GameConfigStore", "GameDVR_Enabled"),
            pc::leer_dword_hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled"),
            pc::leer_dword_hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled")};
        bool alguno = false, activa = false;
        // One non-zero value is enough to call it on: 0, missing, 1 reads "activada", while 0,
        // missing, 0 reads "desactivada". Only when the three are missing does the row say it is
        // not configured.
        for (const auto& v : valores) {
            alguno = alguno || v.has_value();
            activa = activa || (v && *v != 0);
        }
        if (!alguno) poner(f, "sin configurar (Windows la trae activada)", true);
        else poner(f, activa ? "activada" : "desactivada", activa);
    } else if (a == "notificaciones") {
        const auto v = pc::leer_dword_hkcu("Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", "ToastEnabled");
        if (!v) poner(f, "activadas (por defecto)", true);
        else poner(f, *v != 0 ? "activadas" : "silenciadas", *v != 0);
    } else if (a == "atenuar_comunicaciones") {
        // 3 is «No hacer nada»; the others lower the rest of the sound.
        const auto v = pc::leer_dword_hkcu("Software\\Microsoft\\Multimedia\\Audio", "UserDuckingPreference");
        // `activado` here means that Windows lowers the sound, so 3 gives false, and a missing
        // value or any other number gives true.
        if (!v) poner(f, "baja el volumen (por defecto)", true);
        else poner(f, *v != 3 ? "baja el volumen" : "no baja el volumen", *v != 3);
    } else if (a == "gpu_programacion") {
        // Only 2 counts as on. With no value the driver decides, so the row claims neither on nor
        // off.
        const auto v = pc::leer_hwschmode();
        if (!v) poner(f, "por defecto del controlador", std::nullopt);
        else poner(f, *v == 2 ? "activada" : "desactivada", *v == 2);
    }
}

// ---- powercfg ---------------------------------------------------------------

// The active scheme's GUID and, for a scheme that is none of Windows' four,
// the name Windows prints for it between brackets.
struct Esquema {
    std::string guid;
    std::string nombre;
};

std::optional<Esquema> esquema_activo() {
    auto salida = pc::ejecutar_oculto("powercfg", {"/getactivescheme"}, kLimitePowercfg);
    if (!salida) return std::nullopt;
    // The GUID is looked for anywhere in the output, so the translated words around it do not
    // matter.
    auto guid = pc::primer_guid(*salida);
    if (!guid || pc::guid_invalido(*guid)) return std::nullopt;
    Esquema e{*guid, ""};
    // The search for the bracket starts at the GUID, so one printed before it is not taken for the
    // name. Output ending in "(Equilibrado)" gives that word; without brackets the name stays
    // empty and the scheme still counts as read.
    const auto abre = salida->find('(', salida->find(*guid));
    const auto cierra = abre == std::string::npos ? std::string::npos : salida->find(')', abre);
    if (cierra != std::string::npos)
        e.nombre = std::string(lib::utf8::recortar(std::string_view(*salida).substr(abre + 1, cierra - abre - 1)));
    return e;
}

void leer_energia(FilaAjuste& f, const std::optional<Esquema>& e) {
    if (!e) return no_leido(f);
    // A copy of a Windows plan has a GUID of its own but can keep the name, so either match is
    // enough to give the row that plan's key.
    for (const auto& p : kPlanes)
        if (mismo_guid(p.guid, e->guid) || (!e->nombre.empty() && p.nombre == e->nombre))
            return poner(f, std::string(p.nombre), std::nullopt, std::string(p.clave));
    // A plan that matches none of the four shows its own name, and its value stays null because
    // there is no key for it.
    poner(f, e->nombre.empty() ? "un plan propio" : e->nombre, std::nullopt);
}

void leer_usb(FilaAjuste& f, const std::optional<Esquema>& e) {
    if (!e) return no_leido(f);
    // USB selective suspend is a hidden setting on many PCs: /q leaves it
    // out, /qh shows hidden settings too.
    auto salida = pc::ejecutar_oculto(
        "powercfg", {"/qh", e->guid, std::string(kSubgrupoUsb), std::string(kSuspensionUsb)}, kLimitePowercfg);
    if (!salida) return no_leido(f);
    const auto indices = pc::valores_hex(*salida);
    // powercfg did answer, so fewer than two numbers is told as a machine without the setting and
    // not as a failed read.
    if (indices.size() < 2) return poner(f, "este equipo no lo tiene", std::nullopt);
    // The last two are the index on mains power and on battery.
    const bool ac = indices[indices.size() - 2] != 0;
    // Counted from the end, because the same output can print other hexadecimal numbers before
    // these two.
    const bool dc = indices.back() != 0;
    // When both agree, one word tells it. With 1 on mains and 0 on battery the text names each,
    // and `activado` follows the mains value.
    if (ac == dc) return poner(f, ac ? "activada" : "desactivada", ac);
    poner(f, ac ? "activada con el cargador, desactivada con batería" : "desactivada con el cargador, activada con batería",
          ac);
}

// ---- PowerShell: the mouse and the microphone in one run -------------------

// Two lines, "raton a,b,c" (or "raton -") and "micro <scalar>" (or
// "micro -" when Windows has no default microphone). Only reads: nothing
// is set.
std::string guion_lectura() {
    // The mouse and the microphone each have their own try, so a failure in one still prints the
    // other's line. $c is set before both because the second one uses it.
    std::string s = "$c = [Globalization.CultureInfo]::InvariantCulture; try { ";
    s += pc::guiones::TIPO_RATON;
    s += "; $v = New-Object int[] 3; if ([David.Raton]::SystemParametersInfo(3, 0, $v, 0)) { 'raton ' + ($v -join ',') } "
         "else { 'raton -' } } catch { 'raton -' }; try { ";
    s += pc::guiones::TIPO_MICROFONO;
    // Stop turns errors PowerShell would only report into ones that reach the catch. The invariant
    // culture writes the decimal with a point even where Windows uses a comma, so the number can
    // be parsed on any PC.
    s += "; $ErrorActionPreference = 'Stop'; 'micro ' + [David.Microfono]::Volumen.ToString('R', $c) } "
         "catch { 'micro -' }";
    return s;
}

// The line that begins with `clave` and a blank, without them.
std::optional<std::string_view> linea(std::string_view texto, std::string_view clave) {
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        // Trimming also takes off the carriage return that Windows output leaves at the end of
        // each line.
        const auto l = lib::utf8::recortar(texto.substr(0, fin));
        // The size test comes first so that the character after the key exists. Asking for a blank
        // there keeps "raton" from matching a longer word. The view returned points into `texto`,
        // which must outlive it.
        if (l.size() > clave.size() && l.substr(0, clave.size()) == clave && l[clave.size()] == ' ')
            return lib::utf8::recortar(l.substr(clave.size() + 1));
        texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);
    }
    return std::nullopt;
}

void leer_raton(FilaAjuste& f, const lib::Resultado<std::string>& salida) {
    if (!salida) return no_leido(f);
    auto resto = linea(*salida, "raton");
    if (!resto) return no_leido(f);
    // Each call takes one number off the front of the rest, until none is left. "raton 6,10,1"
    // gives three numbers and the last one decides: activada. "raton -" does not give three, so
    // the row is told as not read.
    std::vector<std::int64_t> v;
    while (auto n = pc::siguiente_entero(*resto)) v.push_back(*n);
    if (v.size() != 3) return no_leido(f);
    poner(f, v[2] != 0 ? "activada" : "desactivada", v[2] != 0);
}

void leer_micro(FilaAjuste& f, const lib::Resultado<std::string>& salida) {
    if (!salida) return no_leido(f);
    const auto resto = linea(*salida, "micro");
    if (!resto) return no_leido(f);
    // The script prints the dash from its catch, so this is an answer and not a missing line, and
    // it gets its own wording.
    if (*resto == "-") return poner(f, "sin micro por defecto en Windows", std::nullopt);
    const auto p = pc::porcentaje_de_escalar(*resto);
    if (!p) return no_leido(f);
    // Hundredths of a percent at most: a float's tail does not show.
    const double visible = std::round(*p * 100) / 100;
    // The value kept is the rounded one, so text and number agree: 72.000003 is shown and stored
    // as 72.
    poner(f, lib::decimal_corto(visible) + " %", std::nullopt, visible);
}

// One row's read, a surprise in it told like a read that did not answer.
void a_salvo(FilaAjuste& f, const std::function<void(FilaAjuste&)>& leer) {
    try {
        leer(f);
    } catch (const std::exception&) {
        // Overwrites whatever the read had already put in the row before it threw.
        no_leido(f);
    }
}

// The one change running now: a second waits for nothing, it is refused.
bool g_cambiando = false;

// Holds the flag for as long as it lives and lets go on every way out, exceptions included. It
// cannot be copied, since the first copy destroyed would free the flag too early. The flag is a
// plain bool with no lock, so changes have to start and end on one thread.
struct Ocupado {
    Ocupado() { g_cambiando = true; }
    ~Ocupado() { g_cambiando = false; }
    Ocupado(const Ocupado&) = delete;
    Ocupado& operator=(const Ocupado&) = delete;
};

}  // namespace

bool hay_windows() { return plataforma::hay_windows(); }

// Blocks its caller while the tools run: up to 10 seconds for the scheme, 30 for PowerShell and 10
// for USB, about 50 at worst. It belongs on a lane that can wait, not on the interface's thread.
std::vector<FilaAjuste> leer_ajustes() {
    std::vector<FilaAjuste> filas;
    for (auto a : kAjustesDeLaPestana) filas.push_back(fila(a));
    if (!hay_windows()) {
        for (auto& f : filas) no_leido(f);
        return filas;
    }
    // Asked once for the energy and USB rows. If it fails or throws it stays empty, and both rows
    // are told as not read.
    std::optional<Esquema> esquema;
    try {
        esquema = esquema_activo();
    } catch (const std::exception&) {
    }
    // Starts as a failure, so an exception below leaves the mouse and microphone rows unread
    // instead of without a state.
    lib::Resultado<std::string> guion = lib::falla(std::string());
    try {
        guion = pc::ejecutar_oculto("powershell", pc::argumentos_powershell(guion_lectura()), kLimitePowershell);
    } catch (const std::exception&) {
    }
    for (auto& f : filas) {
        const std::string_view a = f.accion;
        // The lambdas may capture by reference because a_salvo calls them before it returns. A
        // name without a branch here goes to leer_registro, which leaves a row it does not know as
        // fila made it.
        if (a == "energia") a_salvo(f, [&](FilaAjuste& x) { leer_energia(x, esquema); });
        else if (a == "usb_suspension") a_salvo(f, [&](FilaAjuste& x) { leer_usb(x, esquema); });
        else if (a == "raton_aceleracion") a_salvo(f, [&](FilaAjuste& x) { leer_raton(x, guion); });
        else if (a == "micro_volumen") a_salvo(f, [&](FilaAjuste& x) { leer_micro(x, guion); });
        else a_salvo(f, leer_registro);
    }
    return filas;
}

nlohmann::ordered_json ajustes_en_json(const std::vector<FilaAjuste>& filas) {
    // Made as an array from the start, so no rows give [] and not null.
    auto o = nlohmann::ordered_json::array();
    for (const auto& f : filas) {
        nlohmann::ordered_json x;
        x["accion"] = f.accion;
        x["titulo"] = f.titulo;
        x["estado"] = f.estado;
        // null is kept apart from false: it says that the setting is no plain switch or could not
        // be read.
        x["activado"] = f.activado ? nlohmann::ordered_json(*f.activado) : nlohmann::ordered_json(nullptr);
        // `valor` is plain json, a different type from ordered_json, so it crosses over as text.
        x["valor"] = nlohmann::ordered_json::parse(f.valor.dump());
        x["admin"] = f.admin;
        o.push_back(std::move(x));
    }
    return o;
}

nlohmann::ordered_json inicio_en_json(const std::vector<pc::ProgramaInicio>& programas) {
    auto o = nlohmann::ordered_json::array();
    for (const auto& p : programas) {
        nlohmann::ordered_json x;
        x["nombre"] = p.nombre;
        x["activado"] = p.activado;
        x["deMaquina"] = p.de_maquina;
        x["origen"] = std::string(pc::nombre_origen(p));
        o.push_back(std::move(x));
    }
    return o;
}

lib::Resultado<plan::Plan> plan_de_ajuste(std::string_view accion, const json& argumentos) {
    // Besides the tab's rows, only "inicio" passes, for the programs that start with Windows.
    // Other names are refused before any step is built.
    const bool permitida =
        accion == "inicio" ||
        std::find(kAjustesDeLaPestana.begin(), kAjustesDeLaPestana.end(), accion) != kAjustesDeLaPestana.end();
    if (!permitida) return lib::falla(std::string(kSoloAjustes));
    plan::PasoCrudo crudo;
    crudo.tipo = "pc";
    crudo.accion = std::string(accion);
    crudo.argumentos = argumentos;
    plan::Contexto contexto;
    contexto.pc = plan::compilar_pc;
    auto hecho = plan::validar_plan("", {crudo}, contexto);
    if (!hecho) {
        // One step: its number says nothing here.
        std::string error = std::move(hecho).error();
        const std::string prefijo = plan::prefijo_paso(1);
        // rfind from position 0 is a test for "begins with", so an error without the step prefix
        // passes through whole.
        if (error.rfind(prefijo, 0) == 0) error.erase(0, prefijo.size());
        return lib::falla(std::move(error));
    }
    plan::Plan p = std::move(hecho).valor();
    // The plan was validated with an empty title, so it takes the text of its only step. front()
    // relies on a validated plan having that step.
    p.titulo = p.pasos.front().que;
    return p;
}

QCoro::Task<lib::Resultado<plan::ResultadoPlan>> cambiar_ajuste(std::shared_ptr<obs::EstadoObs> estado,
                                                                std::string accion, json argumentos,
                                                                plan::Entorno entorno) {
    // Nothing suspends between this test and the creation of Ocupado, so no other change on the
    // same thread can slip in between.
    if (g_cambiando) co_return lib::falla(std::string(kOtroCambio));
    if (!hay_windows()) co_return lib::falla(std::string(kSinWindowsCambiar));
    auto p = plan_de_ajuste(accion, argumentos);
    if (!p) co_return lib::falla(std::move(p).error());
    // Taken only after validation, so a refused request never holds the flag. It lives in the
    // coroutine's frame across the co_await below and frees the flag when the plan has ended.
    Ocupado ocupado;
    // Nobody follows this run step by step: the answer says it all.
    if (!entorno.avisar) entorno.avisar = [](const plan::AvisoPaso&) {};
    co_return co_await plan::correr_plan(std::move(estado), std::move(p).valor(), std::nullopt, std::move(entorno));
}

}  // namespace agente::mod
