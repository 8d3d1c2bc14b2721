/*
 * Changes one Windows setting per call and answers a Spanish sentence, plus, for most changes, a
 * record that reverses it. cambiar_ajuste_windows, at the end, matches the action name and hands
 * over to one routine; forward actions and stored undo records come in through that same door, so
 * the JSON a routine writes into its InversoPc has to stay readable by the routine that the record
 * names. The old value is read before or during the write, because afterwards it is gone. Registry
 * switches go through escribir_registro, power and USB through powercfg, GPU scheduling through an
 * elevated reg.exe, and mouse and microphone through PowerShell scripts whose printed output
 * carries the old values. The constant tables also limit what an undo may touch: registry values
 * outside INTERRUPTORES are refused, and plans in PLANES are not deleted.
 */
#include "agente/pc/ajustes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "agente/pc/ayudantes.hpp"
#include "agente/pc/guiones.hpp"
#include "agente/pc/inicio.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"

namespace agente::pc {

namespace {

using nlohmann::json;
using Salida = lib::Resultado<ResultadoPc>;

// ---- Tables ----------------------------------------------------------------

// A DWORD of the current user that a switch writes. These are also the only
// values the undo `registro` touches.
struct Interruptor {
    // Several rows may share an action: grabacion_xbox has three, so one switch writes three
    // values.
    std::string_view accion;
    // Path below the current user's root, without the root itself. registro compares it and the
    // name exactly, letter case included, so stored undo records depend on this spelling.
    std::string_view ruta;
    std::string_view nombre;
    // Written when the switch is turned on; `no` is written when it is turned off. The two need
    // not be 1 and 0: atenuar_comunicaciones writes 1 or 3.
    std::uint32_t si;
    std::uint32_t no;
};

// Row order is the order of writing and of the entries in the undo record. An action added here
// also needs a row in FRASES, which interruptor looks up without a check for a miss, and its name
// in the dispatcher. Removing a row makes undo records already stored for it fail.
constexpr std::array<Interruptor, 6> INTERRUPTORES = {{
    {"modo_juego", "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", 1, 0},
    {"grabacion_xbox", "System\\GameConfigStore", "GameDVR_Enabled", 1, 0},
    {"grabacion_xbox", "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled", 1, 0},
    {"grabacion_xbox", "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled", 1, 0},
    {"notificaciones", "Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", "ToastEnabled", 1, 0},
    {"atenuar_comunicaciones", "Software\\Microsoft\\Multimedia\\Audio", "UserDuckingPreference", 1, 3},
}};

// The sentence of a switch: antes + estado + despues.
struct FraseInterruptor {
    std::string_view accion;
    // The pieces are joined with nothing between them, so this one carries its own trailing space
    // and `despues` its leading one: "en las llamadas Windows " + "ya no baja" + " el volumen".
    std::string_view antes;
    std::string_view si;
    std::string_view no;
    std::string_view despues;
};

constexpr std::array<FraseInterruptor, 4> FRASES = {{
    {"modo_juego", "modo juego ", "activado", "desactivado", ""},
    {"grabacion_xbox", "grabación de Xbox ", "activada", "desactivada", ""},
    {"notificaciones", "notificaciones ", "activadas", "silenciadas", ""},
    {"atenuar_comunicaciones", "en las llamadas Windows ", "baja", "ya no baja", " el volumen"},
}};

// `clave` is matched against the `plan` argument, `guid` goes to powercfg, and `nombre` appears in
// the sentences.
struct PlanEnergia {
    std::string_view clave;
    std::string_view guid;
    std::string_view nombre;
};

// The GUIDs Windows gives its built-in plans. Besides being the choices of energia, they are the
// plans that guid_de_windows keeps energia_guid from deleting.
constexpr std::array<PlanEnergia, 4> PLANES = {{
    {"equilibrado", "381b4222-f694-41f0-9685-ff5bb260df2e", "Equilibrado"},
    {"alto_rendimiento", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "Alto rendimiento"},
    {"ahorro", "a1841308-3541-4fab-bc81-f71556f20b4a", "Economizador"},
    {"maximo", "e9a42b02-d5df-448d-aa00-03f14749eb61", "Máximo rendimiento"},
}};

// powercfg takes the plan, then this subgroup, then the setting below, in that order.
constexpr std::string_view SUBGRUPO_USB = "2a737441-1930-4402-8d77-b2bebba308a3";
constexpr std::string_view SUSPENSION_USB = "48e6b7a6-50f5-4782-a5d4-53bb8f07e226";

// ---- Small readers ---------------------------------------------------------

const json* miembro(const json& argumentos, std::string_view clave) {
    // The pointer reaches into `argumentos` and lives no longer than it. A member holding JSON
    // null still gives a pointer, not nullptr; the readers that follow reject it by type.
    if (!argumentos.is_object()) return nullptr;
    const auto it = argumentos.find(std::string(clave));
    return it == argumentos.end() ? nullptr : &*it;
}

// A JSON number that is a whole number from 0 up (a float only when it has no
// fraction and fits), as it was: callers take its low 32 bits.
std::optional<std::uint64_t> entero_no_negativo(const json* v) {
    if (!v) return std::nullopt;
    // Must come before the signed test, which is also true for unsigned numbers:
    // 18446744073709551615 read as signed would become -1 and be refused.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer()) {
        const auto n = v->get<std::int64_t>();
        return n < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(n));
    }
    if (v->is_number_float()) {
        const double d = v->get<double>();
        // The last bound is 2^64, the first double that no longer fits; converting it would be
        // undefined behaviour. So 3.0 gives 3, while 3.5 and -1.0 give nothing.
        if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d >= 18446744073709551616.0) return std::nullopt;
        return static_cast<std::uint64_t>(d);
    }
    return std::nullopt;
}

// guid_invalido looks at characters alone and finds nothing wrong with an empty text, so the
// length has to be checked here as well.
bool guid_valido(std::string_view g) { return g.size() == 36 && !guid_invalido(g); }

// Hexadecimal digits mean the same in either case, so a GUID printed by powercfg can be matched
// with one from the table or a stored record.
bool mismo_guid(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (baja(a[i]) != baja(b[i])) return false;
    }
    return true;
}

// A result without a value means the tool could not be started, ran out of time or ended with a
// code other than 0; the error then holds the message or the tool's own output.
lib::Resultado<std::string> powercfg(std::vector<std::string> argumentos) {
    return ejecutar_oculto("powercfg", argumentos);
}

std::string decimal_entero(std::uint64_t n) { return std::to_string(n); }

// ---- Registry switches -----------------------------------------------------

Salida interruptor(std::string_view accion, bool activar) {
    // Gathers all the rows of the action first, so that escribir_registro handles them as one
    // batch and returns one record with their earlier values.
    std::vector<EscrituraRegistro> escrituras;
    for (const auto& f : INTERRUPTORES)
        if (f.accion == accion)
            escrituras.push_back({std::string(f.ruta), std::string(f.nombre), true, activar ? f.si : f.no});
    auto previos = escribir_registro(escrituras);
    if (!previos) return lib::falla(previos.error());
    const auto frase = std::find_if(FRASES.begin(), FRASES.end(), [&](const auto& f) { return f.accion == accion; });
    ResultadoPc r;
    r.texto = std::string(frase->antes) + std::string(activar ? frase->si : frase->no) + std::string(frase->despues);
    // `previos` already has the shape {"valores": [{ruta, nombre, valor}, …]} that registro reads,
    // so it is stored untouched.
    r.inverso = InversoPc{"registro", std::move(*previos)};
    return r;
}

// Undo of the switches: walks the stored list in order, putting back a number where there was one
// and deleting the value where there was none. It answers with no undo of its own.
Salida registro(const json& argumentos) {
    const json* valores = miembro(argumentos, "valores");
    if (!valores || !valores->is_array()) return ResultadoPc{"devuelto como estaba", std::nullopt, false};
    for (const auto& e : *valores) {
        const auto ruta = texto_argumento(e, "ruta").value_or("");
        const auto nombre = texto_argumento(e, "nombre").value_or("");
        // The record comes from storage, so path and name must both match the same row before
        // anything is written. A missing member reads as "" and matches no row.
        const bool permitido = std::any_of(INTERRUPTORES.begin(), INTERRUPTORES.end(),
                                           [&](const auto& f) { return f.ruta == ruta && f.nombre == nombre; });
        if (!permitido) return lib::falla("ese valor del registro no lo toco");
        // escribir_registro stores null for a value that did not exist; null gives no number here,
        // so the value is deleted below. A stored 0 is a number and is written as 0.
        const auto valor = entero_no_negativo(miembro(e, "valor"));
        const auto hecho =
            poner_o_borrar_dword(ruta, nombre, valor.has_value(), static_cast<std::uint32_t>(valor.value_or(0)));
        if (!hecho) return lib::falla(hecho.error());
    }
    return ResultadoPc{"devuelto como estaba", std::nullopt, false};
}

// ---- Power plan ------------------------------------------------------------

Salida energia(const json& argumentos) {
    const auto clave = texto_argumento(argumentos, "plan");
    // The lambda tests `clave` before using it, so a missing or non-text `plan` matches no row and
    // ends as an unknown plan.
    const auto fila =
        std::find_if(PLANES.begin(), PLANES.end(), [&](const auto& p) { return clave && p.clave == *clave; });
    if (fila == PLANES.end()) return lib::falla("plan desconocido");
    // Has to be read before /setactive; afterwards powercfg would name the new plan and the undo
    // would lead nowhere.
    auto antes = plan_activo();
    if (!antes) return lib::falla(antes.error());
    json inverso = {{"guid", *antes}};
    if (!powercfg({"/setactive", std::string(fila->guid)})) {
        if (fila->clave != "maximo")
            return lib::falla("Este equipo no tiene el plan «" + std::string(fila->nombre) +
                              "» (los portátiles modernos sólo traen Equilibrado). Te puedo abrir Energía en Ajustes.");
        // Windows keeps Máximo rendimiento as a hidden template: make a copy
        // of it and use the copy. The undo removes the copy again, or every
        // change would leave one more plan behind.
        auto copia = powercfg({"-duplicatescheme", std::string(fila->guid)});
        if (!copia) return lib::falla(copia.error());
        // powercfg prints the new plan's GUID inside a sentence, so the first GUID-shaped piece is
        // taken and then checked digit by digit before it goes back to powercfg as an argument.
        const auto nuevo = primer_guid(*copia);
        if (!nuevo || !guid_valido(*nuevo)) return lib::falla("Windows no dejó crear el plan Máximo rendimiento");
        // A copy that cannot be activated is deleted at once. The result of that deletion is
        // ignored, because the activation error is the one worth reporting.
        if (auto r = powercfg({"/setactive", *nuevo}); !r) {
            (void)powercfg({"/delete", *nuevo});
            return lib::falla(r.error());
        }
        // The undo activates `guid` and then deletes `borrar`; were both the same plan, it would
        // be asked to delete the one it had just restored.
        if (!mismo_guid(*nuevo, *antes)) inverso["borrar"] = *nuevo;
    }
    return ResultadoPc{"plan de energía: " + std::string(fila->nombre), InversoPc{"energia_guid", std::move(inverso)},
                       false};
}

bool guid_de_windows(std::string_view g) {
    return std::any_of(PLANES.begin(), PLANES.end(), [&](const auto& p) { return mismo_guid(p.guid, g); });
}

// Activation comes before deletion because powercfg does not delete the active plan, and until
// then the copy may be the active one.
Salida energia_guid(const json& argumentos) {
    const auto guid = texto_argumento(argumentos, "guid");
    if (!guid || !guid_valido(*guid)) return lib::falla("plan no válido");
    if (auto r = powercfg({"/setactive", *guid}); !r) return lib::falla(r.error());
    // The copy a change made: removed once it is no longer the active plan,
    // and never one of Windows' own plans.
    const auto borrar = texto_argumento(argumentos, "borrar");
    if (borrar && guid_valido(*borrar) && !mismo_guid(*borrar, *guid) && !guid_de_windows(*borrar)) {
        // The earlier plan is already back at this point, so a copy that stays behind is told in
        // the sentence and the step still counts as done.
        if (auto r = powercfg({"/delete", *borrar}); !r)
            return ResultadoPc{"plan de energía devuelto; la copia de Máximo rendimiento no se pudo borrar: " + r.error(),
                               std::nullopt, false};
    }
    return ResultadoPc{"plan de energía devuelto", std::nullopt, false};
}

// ---- USB selective suspend -------------------------------------------------

Salida usb(const json& argumentos, bool activar, bool valores_dados) {
    // Serves both the switch and its undo. With `valores_dados` false, `activar` sets the same
    // value for mains and battery; with it true, `ac` and `dc` come from the arguments and
    // `activar` plays no part.
    std::string esquema;
    // An undo names the plan it was recorded for, so the values return to that plan even if
    // another one has become active since. Without a valid GUID the active plan is used.
    if (auto g = texto_argumento(argumentos, "guid"); g && guid_valido(*g)) {
        esquema = *g;
    } else {
        auto activo = plan_activo();
        if (!activo) return lib::falla(activo.error());
        esquema = *activo;
    }
    // A hidden setting on many PCs: /q leaves it out, /qh does not.
    auto consulta = powercfg({"/qh", esquema, std::string(SUBGRUPO_USB), std::string(SUSPENSION_USB)});
    if (!consulta) return lib::falla(consulta.error());
    // The words around the numbers depend on the Windows language, so values are found by their 0x
    // prefix. The last two are taken as mains and battery: output ending in 0x00000001 and
    // 0x00000000 gives ac_antes 1 and dc_antes 0.
    const auto indices = valores_hex(*consulta);
    if (indices.size() < 2) return lib::falla("este equipo no tiene el ajuste de suspensión USB");
    const std::uint32_t ac_antes = indices[indices.size() - 2];
    const std::uint32_t dc_antes = indices.back();

    std::uint32_t ac = activar ? 1 : 0;
    std::uint32_t dc = ac;
    if (valores_dados) {
        ac = static_cast<std::uint32_t>(entero_no_negativo(miembro(argumentos, "ac")).value_or(1));
        dc = static_cast<std::uint32_t>(entero_no_negativo(miembro(argumentos, "dc")).value_or(1));
    }
    // /setactive goes last on purpose: powercfg stores a new index in the plan, and Windows
    // applies it when the plan is activated again.
    const std::vector<std::vector<std::string>> ordenes = {
        {"/setacvalueindex", esquema, std::string(SUBGRUPO_USB), std::string(SUSPENSION_USB), decimal_entero(ac)},
        {"/setdcvalueindex", esquema, std::string(SUBGRUPO_USB), std::string(SUSPENSION_USB), decimal_entero(dc)},
        {"/setactive", esquema},
    };
    for (const auto& o : ordenes)
        if (auto r = powercfg(o); !r) return lib::falla(r.error());
    ResultadoPc r;
    r.texto = std::string("suspensión selectiva de USB ") + (ac != 0 ? "activada" : "desactivada");
    // Holds the two earlier values separately, since mains and battery may have differed before
    // the switch made them equal.
    r.inverso = InversoPc{"usb_valores", json{{"guid", esquema}, {"ac", ac_antes}, {"dc", dc_antes}}};
    return r;
}

// ---- GPU scheduling --------------------------------------------------------

std::string clave_graficos() { return "HKLM\\" + std::string(kClaveGraficos); }

// Writes a machine-wide value, so Windows asks for permission; the earlier value is read
// beforehand, without elevation. 2 turns scheduling on and 1 turns it off.
Salida gpu_programacion(bool activar) {
    const auto antes = leer_hwschmode();
    const auto hecho = reg_elevado(
        {"add", clave_graficos(), "/v", "HwSchMode", "/t", "REG_DWORD", "/d", activar ? "2" : "1", "/f"});
    if (!hecho) return lib::falla(hecho.error());
    ResultadoPc r;
    r.texto = std::string("programación de GPU ") + (activar ? "activada" : "desactivada") + " (se nota al reiniciar)";
    r.reiniciar = true;
    // A value of 2 before gives an undo that turns it on, another number one that turns it off.
    // When no number was there, the undo deletes the value instead, which returns the choice to
    // the driver.
    r.inverso = antes ? InversoPc{"gpu_programacion", json{{"activar", *antes == 2}}}
                      : InversoPc{"gpu_por_defecto", json::object()};
    return r;
}

// Undo for a PC where HwSchMode did not exist. It also needs the permission prompt, and a restart
// before it shows.
Salida gpu_por_defecto() {
    const auto hecho = reg_elevado({"delete", clave_graficos(), "/v", "HwSchMode", "/f"});
    if (!hecho) return lib::falla(hecho.error());
    return ResultadoPc{"programación de GPU como venía (la decide el controlador)", std::nullopt, true};
}

// ---- Mouse -----------------------------------------------------------------

Salida raton(std::array<std::int64_t, 3> nuevos) {
    // The script receives the three new numbers and prints the earlier ones, separated by commas.
    // The switch and the undo both pass through here, so an undo yields an undo of its own.
    auto salida = powershell(guiones::raton(nuevos[0], nuevos[1], nuevos[2]));
    if (!salida) return lib::falla("Windows no dejó cambiar el ratón");
    std::vector<std::int64_t> antes;
    std::string_view resto = lib::utf8::recortar(*salida);
    while (auto n = siguiente_entero(resto)) antes.push_back(*n);
    ResultadoPc r;
    r.texto = std::string("aceleración del ratón ") + (nuevos[2] != 0 ? "activada" : "quitada");
    // Output such as "6,10,1" gives three numbers and an undo. With any other count the change
    // still stands, but no record is made from values that were not understood.
    if (antes.size() == 3) r.inverso = inverso_raton(antes[0], antes[1], antes[2]);
    return r;
}

// leer_valores_raton drops elements that are not whole numbers, so a list with a wrong element
// shows up here as a count other than 3.
Salida raton_valores(const json& argumentos) {
    const auto v = leer_valores_raton(argumentos);
    if (v.size() != 3 || std::any_of(v.begin(), v.end(), [](std::int64_t n) { return n < 0 || n > 20; }))
        return lib::falla("valores del ratón no válidos");
    return raton({v[0], v[1], v[2]});
}

// ---- Microphone ------------------------------------------------------------

// A percentage for the sentence: hundredths of a percent at most, so that a
// float's tail does not show.
std::string porcentaje_visible(double p) { return lib::decimal_corto(std::round(p * 100) / 100); }

// Checks the range before a script is built, then sets the default microphone's volume. The undo
// uses this same action with the earlier percentage.
Salida micro_volumen(const json& argumentos) {
    const json* v = miembro(argumentos, "porcentaje");
    if (!v || !v->is_number()) return lib::falla("porcentaje no válido");
    double pedido = v->get<double>();
    if (!std::isfinite(pedido) || pedido < 0 || pedido > 100) return lib::falla("porcentaje no válido");
    if (pedido == 0) pedido = 0;  // -0 is written as 0

    auto salida = powershell(guiones::micro_volumen(escalar_de_porcentaje(pedido)));
    if (!salida) return lib::falla(error_micro(salida.error()));

    // Two lines: the volume before and the one Windows kept.
    std::vector<std::string_view> lineas;
    std::string_view resto = lib::utf8::recortar(*salida);
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        // Trimming removes the carriage return of Windows line ends, and empty lines are left out,
        // so positions 0 and 1 are the two printed values.
        const auto linea = lib::utf8::recortar(resto.substr(0, fin));
        if (!linea.empty()) lineas.push_back(linea);
        resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
    }
    double despues = pedido;
    // Windows may keep a slightly different volume from the one asked for, so the sentence prefers
    // the printed value and falls back to the request when there is none.
    if (lineas.size() > 1) despues = porcentaje_de_escalar(lineas[1]).value_or(pedido);

    ResultadoPc r;
    r.texto = "volumen del micro en Windows: ";
    // Lines "0.5" and "0.38" give "50 % → 38 %" and an undo to 50. If the first cannot be read,
    // the sentence shows the new volume alone and no undo is offered.
    if (const auto antes = lineas.empty() ? std::nullopt : porcentaje_de_escalar(lineas[0])) {
        r.texto += porcentaje_visible(*antes) + " % → ";
        r.inverso = inverso_micro(*antes);
    }
    r.texto += porcentaje_visible(despues) + " %";
    return r;
}

}  // namespace

// Works on the digits as text: 37.5 splits into "37" and "5", the whole part is padded to "037",
// its last two digits move over the point, and "0" and "375" remain. Expects a number from 0 to
// 100; a minus sign would be moved about like a digit.
std::string escalar_de_porcentaje(double porcentaje) {
    // Moving the point in the shortest decimal text keeps the value exactly
    // as written; dividing by 100 in binary would not (33.3 / 100 is
    // 0.33299999999999996).
    const std::string texto = lib::decimal_corto(porcentaje);
    const auto punto = texto.find('.');
    std::string enteros = texto.substr(0, punto);
    std::string decimales = punto == std::string::npos ? "" : texto.substr(punto + 1);
    // Three digits leave at least one in front once two have moved: 5 becomes "005", then "0" and
    // "05", so 0.05.
    if (enteros.size() < 3) enteros.insert(0, 3 - enteros.size(), '0');
    decimales.insert(0, enteros.substr(enteros.size() - 2));
    enteros.erase(enteros.size() - 2);
    // Drops leading zeros but keeps the last digit, so "0" stays "0". If the text is all zeros the
    // search gives npos, and the minimum picks size - 1.
    enteros.erase(0, std::min(enteros.find_first_not_of('0'), enteros.size() - 1));
    while (!decimales.empty() && decimales.back() == '0') decimales.pop_back();
    return decimales.empty() ? enteros : enteros + "." + decimales;
}

// Reverse of escalar_de_porcentaje, for text that PowerShell printed. Values outside 0 to 1 give
// nothing, so the caller treats them as unread.
std::optional<double> porcentaje_de_escalar(std::string_view texto) {
    const auto escalar = lib::leer_decimal(texto);
    if (!escalar || !std::isfinite(*escalar) || *escalar < 0 || *escalar > 1) return std::nullopt;
    if (*escalar == 0) return 0.0;  // "-0" too
    // A plain decimal ("0.38") moves its point two places, exactly; other
    // forms ("1E-05") are multiplied.
    const bool plano = std::all_of(texto.begin(), texto.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    if (!plano) return *escalar * 100;
    const auto punto = texto.find('.');
    std::string enteros(texto.substr(0, punto));
    std::string decimales = punto == std::string_view::npos ? "" : std::string(texto.substr(punto + 1));
    // Two decimals must exist before they can move: "0.5" becomes "50" and then "050", read as 50;
    // "1" becomes "100"; "0.375" leaves "037" and "5", read as 37.5.
    if (decimales.size() < 2) decimales.append(2 - decimales.size(), '0');
    enteros += decimales.substr(0, 2);
    decimales.erase(0, 2);
    return lib::leer_decimal(decimales.empty() ? enteros : enteros + "." + decimales);
}

// The views point at the constant table's literals, so they stay valid for the whole run of the
// program.
std::vector<std::pair<std::string_view, std::string_view>> valores_de_interruptor(std::string_view accion) {
    std::vector<std::pair<std::string_view, std::string_view>> v;
    for (const auto& f : INTERRUPTORES)
        if (f.accion == accion) v.emplace_back(f.ruta, f.nombre);
    return v;
}

// An empty optional means the name is not handled here, which differs from a Resultado holding an
// error: that one means the action was tried and failed. `activar` matters to the switches; the
// undo rows take their values from `argumentos`.
std::optional<lib::Resultado<ResultadoPc>> cambiar_ajuste_windows(std::string_view nombre, const json& argumentos,
                                                                  bool activar) {
    if (nombre == "modo_juego" || nombre == "grabacion_xbox" || nombre == "notificaciones" ||
        nombre == "atenuar_comunicaciones")
        return interruptor(nombre, activar);
    if (nombre == "registro") return registro(argumentos);
    if (nombre == "energia") return energia(argumentos);
    if (nombre == "energia_guid") return energia_guid(argumentos);
    if (nombre == "usb_suspension") return usb(argumentos, activar, false);
    if (nombre == "usb_valores") return usb(argumentos, activar, true);
    if (nombre == "gpu_programacion") return gpu_programacion(activar);
    if (nombre == "gpu_por_defecto") return gpu_por_defecto();
    // The three numbers are passed on to the script in this order; the third also decides whether
    // raton says the acceleration was turned on or removed.
    if (nombre == "raton_aceleracion")
        return raton(activar ? std::array<std::int64_t, 3>{6, 10, 1} : std::array<std::int64_t, 3>{0, 0, 0});
    if (nombre == "raton_valores") return raton_valores(argumentos);
    if (nombre == "micro_volumen") return micro_volumen(argumentos);
    if (nombre == "inicio") return cambiar_inicio(argumentos, activar);
    if (nombre == "inicio_lista") return volver_inicio(argumentos);
    return std::nullopt;
}

}  // namespace agente::pc
