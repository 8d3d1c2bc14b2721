/*
 * Turns one proposed Windows action into a plan step, and decides which undo records a step
 * already run may leave. Compilation looks the name up in the PC action table, parses the
 * arguments once, checks them per action and builds the step from the table row plus a card text.
 * The undo side is separate: a table of name pairs comes first, then a look at the arguments for
 * the records that say what they touch. No state is kept between calls, and a refusal travels back
 * as text for the caller.
 */
#include "agente/plan/pasos_pc.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "agente/pc/ajustes.hpp"
#include "agente/pc/ayudantes.hpp"
#include "lib/base/utf8.hpp"
#include "programas/abrir.hpp"

namespace agente::plan {

namespace {

using nlohmann::json;

// `clave` is the value accepted in `plan`; `nombre` only appears on the card.
struct PlanEnergia {
    std::string_view clave, nombre;
};
constexpr std::array<PlanEnergia, 4> PLANES = {{{"alto_rendimiento", "Alto rendimiento"},
                                                 {"equilibrado", "Equilibrado"},
                                                 {"ahorro", "Economizador"},
                                                 {"maximo", "Máximo rendimiento"}}};

// The pointer refers into `o`, so it is good only while that object lives unchanged. A member
// holding JSON null still gives a non-null pointer; only absence, or an `o` that is no object,
// gives nullptr.
const json* miembro(const json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

// A missing member and one of another type both come back as empty text, so callers compare the
// result with a list of accepted values or test it for emptiness.
std::string texto_de(const json& o, const char* clave) {
    const json* v = miembro(o, clave);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A whole number written without decimals (42.7 → 43).
std::string sin_decimales(double x) {
    // Halves round away from zero (42.5 gives 43). The cast needs a value that fits, which the 0
    // to 100 check in micro_volumen ensures before the call.
    const double r = std::round(x);
    return std::to_string(static_cast<long long>(r));
}

std::string lista_ofrecidas() {
    std::string o;
    for (const auto& a : pc::kAccionesPc) {
        // Internal rows are left out because compilar_pc refuses them, so a refusal does not
        // suggest them.
        if (a.interna) continue;
        if (!o.empty()) o += ", ";
        o += a.nombre;
    }
    return o;
}

// `agente` stays "base" unless a branch names another, as the power, game mode, Xbox recording and
// GPU scheduling ones do with "turbo".
struct Tarjeta {
    std::string que;
    std::string agente = "base";
};

// The checks of one action and its fallback card text.
lib::Resultado<Tarjeta> revisar(std::string_view accion, const json& a, const Contexto& contexto) {
    auto activar = [&]() { return leer_activar(a); };
    auto verbo = [](bool si, std::string_view s, std::string_view no) { return std::string(si ? s : no); };
    if (accion == "energia") {
        const std::string plan = texto_de(a, "plan");
        for (const auto& p : PLANES)
            if (p.clave == plan) return Tarjeta{"Plan de energía: " + std::string(p.nombre), "turbo"};
        return lib::falla(std::string("`plan` tiene que ser alto_rendimiento, equilibrado, ahorro o maximo"));
    }
    if (accion == "modo_juego" || accion == "grabacion_xbox" || accion == "gpu_programacion") {
        auto v = activar();
        if (!v) return lib::falla(v.error());
        // The leading space matters: the verb is glued straight in front, giving "Activar el modo
        // juego de Windows".
        const std::string que = accion == "modo_juego"       ? " el modo juego de Windows"
                                : accion == "grabacion_xbox" ? " la grabación en segundo plano de Xbox"
                                                             : " la programación de GPU acelerada (pide permiso y reiniciar)";
        return Tarjeta{verbo(*v, "Activar", "Desactivar") + que, "turbo"};
    }
    if (accion == "notificaciones") {
        auto v = activar();
        if (!v) return lib::falla(v.error());
        return Tarjeta{*v ? "Volver a mostrar las notificaciones de Windows" : "Silenciar las notificaciones de Windows"};
    }
    if (accion == "inicio") {
        auto nombres = pc::nombres_de_programas(a);
        if (!nombres) return lib::falla(nombres.error());
        auto v = activar();
        if (!v) return lib::falla(v.error());
        return Tarjeta{verbo(*v, "Permitir", "Quitar") + " que " + pc::lista_con_y(*nombres) +
                       (nombres->size() == 1 ? " arranque" : " arranquen") + " con Windows"};
    }
    if (accion == "reiniciar_obs") return Tarjeta{"Reiniciar OBS"};
    if (accion == "ordenar_ventanas") return Tarjeta{"Minimizar todo menos OBS y david"};
    if (accion == "prioridad_obs") {
        const std::string p = texto_de(a, "prioridad");
        if (p == "normal") return Tarjeta{"Prioridad de OBS: normal"};
        if (p == "por_encima") return Tarjeta{"Prioridad de OBS: por encima de lo normal"};
        return lib::falla(std::string("`prioridad` tiene que ser normal o por_encima"));
    }
    if (accion == "usb_suspension" || accion == "raton_aceleracion") {
        auto v = activar();
        if (!v) return lib::falla(v.error());
        if (accion == "usb_suspension") return Tarjeta{verbo(*v, "Activar", "Desactivar") + " la suspensión selectiva de USB"};
        return Tarjeta{verbo(*v, "Activar", "Quitar") + " la aceleración del ratón"};
    }
    if (accion == "micro_volumen") {
        const json* p = miembro(a, "porcentaje");
        // The range is written as a negated "inside" test so that a NaN, for which both
        // comparisons are false, is refused too. Both 0 and 100 are accepted.
        if (!p || !p->is_number() || !(p->get<double>() >= 0 && p->get<double>() <= 100))
            return lib::falla(std::string("`porcentaje` tiene que ser de 0 a 100"));
        return Tarjeta{"Volumen del micro en Windows al " + sin_decimales(p->get<double>()) + " %"};
    }
    if (accion == "atenuar_comunicaciones") {
        auto v = activar();
        if (!v) return lib::falla(v.error());
        return Tarjeta{*v ? "Que Windows baje el volumen en las llamadas" : "Que Windows no baje el volumen en las llamadas"};
    }
    if (accion == "abrir_ajustes") {
        const std::string pagina = texto_de(a, "pagina");
        for (const auto& p : pc::kPaginasAjustes)
            if (p.clave == pagina) return Tarjeta{"Abrir Ajustes de Windows: " + pagina};
        return lib::falla(std::string("`pagina` no es una de las que hay"));
    }
    if (accion == "abrir_programa") {
        const std::string programa = texto_de(a, "programa");
        if (lib::utf8::recortar(programa).empty()) return lib::falla(std::string("falta `programa`"));
        // The lookup serves only to refuse a program that cannot be found; its result is not kept,
        // and the step carries the name as given.
        auto hallado = programas::encontrar_con_otros(programa);
        if (!hallado) return lib::falla(hallado.error());
        return Tarjeta{"Abrir " + programa};
    }
    if (accion == "instalar_programa") {
        const std::string id = texto_de(a, "id");
        // The id must equal an entry of the context exactly, so with an empty list every install
        // is refused.
        for (const auto& ofrecido : contexto.ids_winget)
            if (ofrecido == id) return Tarjeta{"Instalar " + id};
        return lib::falla(
            std::string("sólo instalo un id que haya salido de buscar_programa en esta conversación; busca primero"));
    }
    // Reached when no branch above handles the name. A new row in the action table therefore needs
    // its own branch here, or its steps are refused.
    return lib::falla("«" + std::string(accion) + "» no es una acción de Windows. Las que hay: " + lista_ofrecidas());
}

}  // namespace

const pc::AccionPc* buscar_accion_pc(std::string_view nombre) { return pc::buscar_accion(nombre); }

lib::Resultado<bool> leer_activar(const json& argumentos) {
    const json* v = miembro(argumentos, "activar");
    // Only a JSON boolean counts: 1 or "true" is refused. Callers test the result for failure
    // first and then read `*v`, since false is a valid answer.
    if (!v || !v->is_boolean()) return lib::falla(std::string("falta `activar` (true o false)"));
    return v->get<bool>();
}

lib::Resultado<Paso> compilar_pc(const PasoCrudo& crudo, std::size_t n, Trabajo&, const Contexto& contexto) {
    const pc::AccionPc* fila = buscar_accion_pc(crudo.accion);
    if (!fila)
        return lib::falla(prefijo_paso(n) + "«" + limpiar_texto(crudo.accion, "") +
                          "» no es una acción de Windows. Las que hay: " + lista_ofrecidas());
    if (fila->interna) return lib::falla(prefijo_paso(n) + "«" + crudo.accion + "» no se puede pedir");
    // The same parsed object is checked and then stored in the step, so what was checked is what
    // the step holds.
    const json argumentos = datos_de_texto(crudo.argumentos);
    auto tarjeta = revisar(fila->nombre, argumentos, contexto);
    if (!tarjeta) return lib::falla(prefijo_paso(n) + tarjeta.error());
    Paso p;
    p.que = limpiar_texto(crudo.que, tarjeta->que);
    p.accion.que = accion::Pc{std::string(fila->nombre), argumentos};
    p.riesgo = Riesgo::cambia;
    p.agente = tarjeta->agente;
    // Admin and reversible come from the table row, so the proposal cannot change them.
    p.admin = fila->admin;
    p.reversible = fila->reversible;
    return p;
}

bool inverso_de_accion(std::string_view accion, std::string_view inverso) {
    // An action may appear twice when it can leave either of two records, as `inicio` and
    // `gpu_programacion` do.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> PARES = {{
        {"modo_juego", "registro"},
        {"grabacion_xbox", "registro"},
        {"notificaciones", "registro"},
        {"atenuar_comunicaciones", "registro"},
        {"energia", "energia_guid"},
        {"usb_suspension", "usb_valores"},
        {"gpu_programacion", "gpu_programacion"},
        {"gpu_programacion", "gpu_por_defecto"},
        {"raton_aceleracion", "raton_valores"},
        {"micro_volumen", "micro_volumen"},
        {"inicio", "inicio"},
        {"inicio", "inicio_lista"},
        {"ordenar_ventanas", "restaurar_ventanas"},
        {"prioridad_obs", "prioridad_valor"},
    }};
    for (const auto& [a, i] : PARES)
        if (a == accion && i == inverso) return true;
    return false;
}

bool inverso_de_paso(const accion::Pc& paso, std::string_view inverso, const json& argumentos) {
    // The name pair is checked first; the argument checks below only narrow it further.
    if (!inverso_de_accion(paso.accion, inverso)) return false;
    if (inverso == "registro") {
        const json* valores = miembro(argumentos, "valores");
        if (!valores || !valores->is_array()) return false;
        const auto propios = pc::valores_de_interruptor(paso.accion);
        // One value outside the switch's own list rejects the whole record; path and name must
        // match together, as a pair.
        for (const auto& v : *valores) {
            const std::string ruta = texto_de(v, "ruta"), nombre = texto_de(v, "nombre");
            if (std::find(propios.begin(), propios.end(), std::pair<std::string_view, std::string_view>(ruta, nombre)) ==
                propios.end())
                return false;
        }
        return true;
    }
    // The mere presence of `borrar` triggers this check, whatever its value. Without it, an
    // `energia` step with any plan may leave the record.
    if (inverso == "energia_guid" && miembro(argumentos, "borrar")) return texto_de(paso.argumentos, "plan") == "maximo";
    return true;
}

}  // namespace agente::plan
