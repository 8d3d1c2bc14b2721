/*
 * Holds the table of named PC actions and the code that turns an action name plus its JSON
 * arguments into a result or an error text. ejecutar is the way in: it handles opening a settings
 * page, installing and opening programs itself, through the callbacks in Llamadas, and passes any
 * other name to cambiar_ajuste. That one offers the name to the settings handler, then to the
 * window handler, and answers with an error when neither takes it. The dispatch compares names
 * directly and does not consult the table, so a new row in kAccionesPc does nothing until a branch
 * or handler knows its name.
 */
#include "agente/pc/acciones.hpp"

#include <algorithm>

#include "agente/pc/ajustes.hpp"
#include "agente/pc/ayudantes.hpp"
#include "agente/pc/ventanas.hpp"

namespace agente::pc {

// Rows are filled by position: name, description, arguments, then flags, and a row that stops
// early leaves the remaining flags at their defaults. The undo rows carry empty texts and set the
// last two flags. The first flag is true for gpu_programacion, whose text says it asks for Windows
// permission, and for its undo gpu_por_defecto.
const std::vector<AccionPc> kAccionesPc = {
    {"energia", "Cambia el plan de energía", "plan: alto_rendimiento | equilibrado | ahorro | maximo"},
    {"modo_juego", "Activa o desactiva el modo juego de Windows", "activar: true|false"},
    {"grabacion_xbox",
     "Activa o desactiva la grabación en segundo plano de la Xbox Game Bar (cuesta rendimiento)",
     "activar: true|false"},
    {"notificaciones", "Activa o silencia las notificaciones de Windows (para que no salgan en el directo)",
     "activar: true|false"},
    {"inicio",
     "Activa o desactiva que uno o varios programas arranquen con Windows. Varios van en UN solo paso con "
     "«programas»",
     "programa: nombre tal y como sale en «inicio», o programas: [nombres] para varios a la vez; activar: "
     "true|false"},
    {"gpu_programacion",
     "Activa o desactiva la programación de GPU acelerada por hardware. Pide permiso de Windows y hace falta "
     "reiniciar",
     "activar: true|false", true},
    {"reiniciar_obs",
     "Cierra OBS bien (como la X: guarda todo y no salta el «modo seguro») y lo vuelve a abrir; david se reconecta "
     "solo. No se hace emitiendo ni grabando",
     "(ninguno)"},
    {"ordenar_ventanas", "Minimiza todas las ventanas menos OBS y david, para dejar el escritorio limpio",
     "(ninguno)"},
    {"prioridad_obs",
     "Prioridad de OBS en Windows: normal, o por_encima (por encima de lo normal: ayuda con «codificación "
     "sobrecargada» con x264, aunque puede quitarle algo al juego). Vuelve a normal al cerrar OBS",
     "prioridad: normal | por_encima"},
    {"usb_suspension",
     "Suspensión selectiva de USB del plan de energía activo. Desactivarla evita que el micro, la capturadora o la "
     "cámara se desconecten solos",
     "activar: true|false"},
    {"raton_aceleracion", "Aceleración del ratón («Mejorar precisión del puntero»). Se aplica al momento",
     "activar: true|false"},
    {"micro_volumen",
     "Volumen de entrada del micro por defecto de Windows (el de Sonido → Grabar). Es el arreglo de raíz de un "
     "micro saturado (bajarlo) o muy bajo (subirlo); mira antes el actual con mirar_pc audio",
     "porcentaje: 0-100"},
    {"atenuar_comunicaciones",
     "Que Windows baje el volumen de todo al detectar una llamada (Discord, Teams). Desactivarla = «No hacer "
     "nada» en Sonido → Comunicaciones",
     "activar: true|false"},
    {"abrir_ajustes",
     "Abre una pantalla de Ajustes de Windows para que el usuario la vea (sonido_clasico = el panel de Sonido "
     "clásico, en la pestaña Grabar)",
     "pagina: sonido | sonido_clasico | pantalla | graficos | juegos | notificaciones | inicio | energia | "
     "almacenamiento | windows_update | optimizacion_entrega | camaras | privacidad_micro | privacidad_camara"},
    {"abrir_programa", "Abre un programa que ya está instalado", "programa: nombre como lo diría el usuario"},
    {"instalar_programa",
     "Instala un programa con winget. Sólo con un id que salió de mirar_pc buscar_programa en esta conversación",
     "id: identificador exacto de winget", false, false},
    // The undo actions.
    {"energia_guid", "", "", false, true, true},
    {"registro", "", "", false, true, true},
    {"restaurar_ventanas", "", "", false, true, true},
    {"gpu_por_defecto", "", "", true, true, true},
    {"usb_valores", "", "", false, true, true},
    {"raton_valores", "", "", false, true, true},
    {"prioridad_valor", "", "", false, true, true},
    {"inicio_lista", "", "", false, true, true},
};

// Exact, case-sensitive lookup; an unknown name gives null, so callers must test the result. The
// pointer refers to the element inside the constant table, not to a copy, so it stays valid as
// long as the table lives and must not be deleted.
const AccionPc* buscar_accion(std::string_view nombre) {
    const auto it = std::find_if(kAccionesPc.begin(), kAccionesPc.end(),
                                 [&](const AccionPc& a) { return a.nombre == nombre; });
    return it == kAccionesPc.end() ? nullptr : &*it;
}

// The keys have to match the page names offered in the arguments text of abrir_ajustes, or a
// listed page would be answered as unknown. A target starting with "control:" goes to the classic
// Control Panel; the others are ms-settings addresses.
const std::vector<PaginaAjustes> kPaginasAjustes = {
    {"sonido", "ms-settings:sound"},
    {"pantalla", "ms-settings:display"},
    {"graficos", "ms-settings:display-advancedgraphics"},
    {"juegos", "ms-settings:gaming-gamemode"},
    {"notificaciones", "ms-settings:notifications"},
    {"inicio", "ms-settings:startupapps"},
    {"energia", "ms-settings:powersleep"},
    {"almacenamiento", "ms-settings:storagesense"},
    {"windows_update", "ms-settings:windowsupdate"},
    {"optimizacion_entrega", "ms-settings:delivery-optimization"},
    {"camaras", "ms-settings:camera"},
    {"sonido_clasico", "control:mmsys.cpl,,1"},
    {"privacidad_micro", "ms-settings:privacy-microphone"},
    {"privacidad_camara", "ms-settings:privacy-webcam"},
};

namespace {

lib::Resultado<ResultadoPc> abrir_ajustes(const nlohmann::json& argumentos, const Llamadas& llamadas) {
    const auto pagina = texto_argumento(argumentos, "pagina");
    // A missing "pagina" matches no row, so it ends in the same error as an unknown page. Past
    // that check pagina is known to hold a value, which makes the later *pagina valid.
    const auto fila = std::find_if(kPaginasAjustes.begin(), kPaginasAjustes.end(),
                                   [&](const PaginaAjustes& p) { return pagina && p.clave == *pagina; });
    if (fila == kPaginasAjustes.end()) return lib::falla("página desconocida");
    constexpr std::string_view kControl = "control:";
    const bool panel = fila->destino.starts_with(kControl);
    const std::string programa = panel ? "control.exe" : "explorer.exe";
    // The "control:" prefix is only a marker of this table and is cut off before the call:
    // "control:mmsys.cpl,,1" runs control.exe with "mmsys.cpl,,1", while "ms-settings:sound" goes
    // whole to explorer.exe.
    const std::string destino(panel ? fila->destino.substr(kControl.size()) : fila->destino);
    // explorer.exe ends with a non-zero code even when it opened the page, and
    // says nothing: only an error with words is one.
    const auto hecho = llamadas.oculto(programa, {destino});
    // This applies to control.exe too: a failure with an empty error text counts as opened.
    if (!hecho && !hecho.error().empty()) return lib::falla(hecho.error());
    return ResultadoPc{"abierta la pantalla de " + *pagina, std::nullopt, false};
}

// Turns the receipt of an install or a program launch into this module's result: its despues text
// becomes the message, and an error passes through unchanged.
lib::Resultado<ResultadoPc> desde_recibo(lib::Resultado<obs::acciones::Recibo> recibo) {
    if (!recibo) return lib::falla(std::move(recibo).error());
    return ResultadoPc{recibo->despues, std::nullopt, false};
}

}  // namespace

lib::Resultado<ResultadoPc> ejecutar(std::string_view nombre, const nlohmann::json& argumentos,
                                     const Llamadas& llamadas) {
    // Read before the dispatch for every action, though only cambiar_ajuste receives it.
    const bool activar = leer_activar(argumentos);
    if (nombre == "abrir_ajustes") return abrir_ajustes(argumentos, llamadas);
    // A missing "id" is not refused here but handed on as an empty text, as is a missing
    // "programa" below; the callback's answer decides the outcome.
    if (nombre == "instalar_programa")
        return desde_recibo(llamadas.instalar(texto_argumento(argumentos, "id").value_or(""), llamadas.ahora()));
    if (nombre == "abrir_programa")
        return desde_recibo(
            llamadas.abrir_programa(texto_argumento(argumentos, "programa").value_or(""), llamadas.ahora()));
    return cambiar_ajuste(nombre, argumentos, activar);
}

// Also takes the undo names, since they arrive by the same route as the ordinary actions.
lib::Resultado<ResultadoPc> cambiar_ajuste(std::string_view nombre, const nlohmann::json& argumentos, bool activar) {
    // The order matters: the first handler to give an answer ends the search, and the window
    // handler sees only names this one left unanswered.
    if (auto ajuste = cambiar_ajuste_windows(nombre, argumentos, activar)) return std::move(*ajuste);
    if (auto r = cambiar_ventanas_obs(nombre, argumentos, activar)) return std::move(*r);
    // The setting changes, start-up programs and window and OBS process
    // actions come with their undo in the next version; until then they say
    // so instead of pretending to be unknown.
    static constexpr std::string_view kPendientes[] = {
        "energia",        "energia_guid",    "usb_suspension",   "usb_valores",       "modo_juego",
        "grabacion_xbox", "notificaciones",  "atenuar_comunicaciones", "registro",    "gpu_programacion",
        "gpu_por_defecto", "raton_aceleracion", "raton_valores",  "micro_volumen",     "inicio",
        "inicio_lista",   "ordenar_ventanas", "restaurar_ventanas", "reiniciar_obs",  "prioridad_obs",
        "prioridad_valor",
    };
    // Reached only when both handlers passed, so a listed name that a handler does answer never
    // gets the pending message. The list holds every name in kAccionesPc except the three ejecutar
    // handles itself; a new action left out of it and of the handlers would be reported as not
    // being a Windows action.
    if (std::find(std::begin(kPendientes), std::end(kPendientes), nombre) != std::end(kPendientes))
        return lib::falla(std::string(kCambioPendiente));
    return lib::falla("«" + std::string(nombre) + "» no es una acción de Windows");
}

}  // namespace agente::pc
