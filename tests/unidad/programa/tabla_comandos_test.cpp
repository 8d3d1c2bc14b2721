// The command table against the front end's vocabulary: every registered
// command must have exactly the name, kind, managed states and arguments (key
// and reader, in parameter order) that the front end relies on, and every
// command of that vocabulary is registered.

#include <gtest/gtest.h>

#include <set>

#include "lib/despacho.hpp"
#include "programa/programa.hpp"

namespace unidad_programa_tabla_comandos_test {

namespace {

using L = lib::Lector;
// Compares the commands the program registers with a table of the commands the front end uses, in
// both directions. programa::registrar_todos fills a fresh lib::Tabla in each test. One test goes
// from the registered commands to the table and compares kind, states, arguments and bodies;
// another goes from the table to the registered commands and lists those that are absent. A change
// to a command's name, kind, states or arguments therefore has to be made in the registration and
// in this table together.
constexpr lib::Clase S = lib::Clase::Sincrona;
constexpr lib::Clase A = lib::Clase::Asincrona;

// One expected command. Both lists are compared as vectors, so their order counts as well as their
// contents.
struct Fila {
    const char* nombre;
    lib::Clase clase;
    // Names of the managed states the command takes, in order; an empty list means that it must
    // take none. obs_vivo, for instance, expects EstadoObs first and EstadoVivo second.
    std::vector<std::string> estados;
    // The key is the exact name the front end sends, capitals included, as in confirmarAjeno. The
    // reader says which type is accepted and whether the argument may be left out: Texto and
    // TextoOpcional are different entries and do not match each other.
    std::vector<std::pair<std::string, L>> argumentos;
};

const std::vector<Fila>& vocabulario() {
    // Built on the first call and kept until the program ends, so the pointers that fila_de hands
    // out stay valid. A new command gets its row here, with its arguments in the order of the
    // parameters.
    static const std::vector<Fila> filas = {
    {"append_frontend_log", S, {}, {{"level", L::Texto}, {"message", L::Texto}}},
    {"errores_desde", S, {}, {{"desde", L::U64}}},
    {"exit_app", S, {}, {}},
    {"get_autostart", S, {}, {}},
    {"get_device_hash", S, {}, {}},
    {"get_hwid", S, {}, {}},
    {"read_logs", S, {}, {}},
    {"set_autostart", S, {}, {{"enabled", L::Booleano}}},
    {"ventana_acoplar", S, {}, {{"modo", L::Estructura}}},
    {"ventana_modo", S, {}, {}},
    {"obs_chequeo_previo", A, {"EstadoObs"}, {}},
    {"obs_conectar", A, {"EstadoObs"}, {{"url", L::TextoOpcional}, {"contrasena", L::TextoOpcional}}},
    {"obs_desconectar", A, {"EstadoObs"}, {}},
    {"obs_diagnosticar", A, {"EstadoObs"}, {}},
    {"obs_enlace", A, {"EstadoObs"}, {}},
    {"obs_estado", A, {"EstadoObs"}, {}},
    {"obs_listar_escenas", A, {"EstadoObs"}, {}},
    {"obs_listar_fuentes", A, {"EstadoObs"}, {{"escena", L::Texto}}},
    {"obs_salud", A, {"EstadoObs"}, {}},
    {"obs_version", A, {"EstadoObs"}, {}},
    {"obs_vivo", A, {"EstadoObs", "EstadoVivo"}, {}},
    {"obs_respaldar", A, {"EstadoObs"}, {}},
    {"obs_respaldos", S, {}, {}},
    {"obs_restaurar", A, {"EstadoObs"}, {{"archivo", L::Texto}, {"confirmarAjeno", L::TextoOpcional}}},
    {"audio_cadenas", S, {}, {}},
    {"audio_listar", A, {"EstadoObs"}, {}},
    {"audio_preparar_micro", A, {"EstadoObs"}, {{"entrada", L::TextoOpcional}, {"perfil", L::Estructura}, {"apilar", L::BooleanoOpcional}}},
    {"audio_quitar_cadena", A, {"EstadoObs"}, {{"archivo", L::Texto}, {"confirmarAjeno", L::TextoOpcional}}},
    {"audio_volumen", A, {"EstadoObs"}, {{"entrada", L::Texto}, {"db", L::Numero}}},
    {"catalogo_acciones", S, {}, {}},
    {"historial_listar", S, {}, {{"agente", L::TextoOpcional}}},
    {"historial_ultimos", S, {}, {}},
    {"obs_activar_clips", A, {"EstadoObs"}, {}},
    {"obs_ajustar_volumen", A, {"EstadoObs"}, {{"fuente", L::Texto}, {"db", L::Numero}}},
    {"obs_aplicar_recomendacion", A, {"EstadoObs"}, {{"plataforma", L::Estructura}, {"subidaMbps", L::Numero}, {"prioridad", L::Estructura}, {"confirmado", L::Booleano}}},
    {"obs_borrar_escena", A, {"EstadoObs"}, {{"escena", L::Texto}, {"confirmado", L::BooleanoOpcional}}},
    {"obs_borrar_fuente", A, {"EstadoObs"}, {{"escena", L::TextoOpcional}, {"fuente", L::Texto}, {"confirmado", L::BooleanoOpcional}}},
    {"obs_camara_virtual", A, {"EstadoObs"}, {{"encender", L::Booleano}}},
    {"obs_cambiar_bitrate", A, {"EstadoObs"}, {{"kbps", L::U64}, {"confirmado", L::BooleanoOpcional}}},
    {"obs_cambiar_escena", A, {"EstadoObs"}, {{"escena", L::Texto}}},
    {"obs_cambiar_salida", A, {"EstadoObs"}, {{"ancho", L::U64}, {"alto", L::U64}, {"fps", L::U64}, {"confirmado", L::BooleanoOpcional}}},
    {"obs_detener_emision", A, {"EstadoObs"}, {{"confirmacion", L::TextoOpcional}}},
    {"obs_detener_grabacion", A, {"EstadoObs"}, {}},
    {"obs_guardar_clip", A, {"EstadoObs"}, {}},
    {"obs_iniciar_emision", A, {"EstadoObs"}, {}},
    {"obs_iniciar_grabacion", A, {"EstadoObs"}, {}},
    {"obs_mover_fuente", A, {"EstadoObs"}, {{"escena", L::TextoOpcional}, {"fuente", L::Texto}, {"x", L::Numero}, {"y", L::Numero}}},
    {"obs_recomendar", A, {"EstadoObs"}, {{"plataforma", L::Estructura}, {"subidaMbps", L::Numero}, {"prioridad", L::Estructura}}},
    {"obs_silenciar_fuente", A, {"EstadoObs"}, {{"fuente", L::Texto}, {"silenciar", L::Booleano}}},
    {"obs_ver_fuente", A, {"EstadoObs"}, {{"escena", L::TextoOpcional}, {"fuente", L::Texto}, {"visible", L::Booleano}}},
    {"estudio_disenar_a_medida", A, {"EstadoObs"}, {{"ficha", L::Texto}, {"cambio", L::TextoOpcional}, {"idioma", L::TextoOpcional}}},
    {"estudio_volver_kit_anterior", A, {}, {}},
    {"pedidos_no_cubiertos", S, {}, {}},
    {"telemetria_pendientes", S, {}, {}},
    {"telemetria_resumen", S, {}, {}},
    {"david_decidir", A, {"EstadoObs"}, {{"mensaje", L::Texto}}},
    {"david_deshacer", A, {"EstadoObs"},
     {{"archivo", L::Texto}, {"titulo", L::TextoOpcional}, {"palabra", L::TextoOpcional}, {"confirmado", L::BooleanoOpcional},
      {"confirmarAjeno", L::TextoOpcional}, {"soloEsto", L::BooleanoOpcional}}},
    {"david_ejecutar", A, {"EstadoObs"}, {{"accion", L::Texto}, {"argumentos", L::Objeto}, {"confirmacion", L::TextoOpcional}}},
    {"david_leer", A, {"EstadoObs"}, {{"accion", L::Texto}, {"argumentos", L::Objeto}}},
    {"costos_informe", S, {}, {{"precioPlan", L::NumeroOpcional}}},
    {"ia_estado", S, {}, {}},
    {"ia_guardar_clave", S, {}, {{"clave", L::Texto}, {"modelo", L::TextoOpcional}}},
    {"ia_olvidar_clave", S, {}, {}},
    {"david_conversacion_archivar", S, {}, {}},
    {"david_conversacion_cargar", S, {}, {}},
    {"david_conversacion_guardar", S, {}, {{"conversacion", L::Estructura}}},
    {"david_conversar", A, {"EstadoObs", "EstadoAgente"}, {{"historial", L::Estructura}, {"mensaje", L::Texto}}},
    {"david_cuaderno", S, {}, {}},
    {"david_cuaderno_olvidar", S, {}, {}},
    {"david_deshacer_plan", A, {"EstadoObs"}, {{"archivo", L::Texto}, {"palabra", L::TextoOpcional}, {"confirmarAjeno", L::TextoOpcional}}},
    {"david_plan_clips", A, {"EstadoObs", "EstadoAgente"}, {}},
    {"david_permiso", A, {"EstadoAgente"}, {{"id", L::Texto}, {"aceptar", L::Booleano}}},
    {"david_arreglo_rapido", A, {"EstadoObs"}, {{"tipo", L::Texto}}},
    {"david_ejecutar_plan", A, {"EstadoObs", "EstadoAgente"}, {{"id", L::Texto}, {"palabra", L::TextoOpcional}}},
    {"estudio_camaras", A, {"EstadoObs"}, {{"fuente", L::Texto}}},
    {"estudio_deshacer_montaje", A, {"EstadoObs"}, {{"archivo", L::Texto}, {"confirmarAjeno", L::TextoOpcional}}},
    {"estudio_elegir_camara", A, {"EstadoObs"}, {{"fuente", L::Texto}, {"id", L::Texto}}},
    {"estudio_disenos_en_obs", A, {"EstadoObs"}, {{"tema", L::Texto}}},
    {"estudio_montaje_previsto", A, {"EstadoObs"}, {}},
    {"estudio_montajes", S, {}, {}},
    {"estudio_montar", A, {"EstadoObs"}, {{"tema", L::Texto}, {"datos", L::Estructura}}},
    {"estudio_catalogo", S, {}, {}},
    {"estudio_escribir", S, {}, {{"tema", L::Texto}, {"datos", L::Estructura}}},
    {"estudio_ultimo", S, {}, {}},
    {"estudio_vista_previa", S, {}, {{"diseno", L::Estructura}, {"tema", L::Texto}, {"datos", L::Estructura}}},
    {"elgato_leer", A, {}, {{"direccion", L::Texto}}},
    {"elgato_luz_planes", A, {}, {}},
    {"elgato_poner", A, {}, {{"direccion", L::Texto}, {"luz", L::Estructura}}},
    {"elgato_usar_en_planes", A, {}, {{"direccion", L::Texto}}},
    {"goxlr_aplicar", A, {}, {{"cambio", L::Estructura}}},
    {"goxlr_estado", A, {}, {}},
    {"voicemeeter_aplicar", A, {}, {{"cambio", L::Estructura}}},
    {"voicemeeter_deshacer", A, {}, {{"parametro", L::Texto}, {"antes", L::NumeroF32}}},
    {"voicemeeter_estado", A, {}, {}},
    {"streamlabs_estado", A, {}, {}},
    {"alertas_apagar", A, {"EstadoAlertas"}, {}},
    {"alertas_conectar_externa", A, {"EstadoObs"}, {{"escena", L::TextoOpcional}, {"url", L::Texto}}},
    {"alertas_encender", A, {"EstadoObs", "EstadoAlertas"}, {{"canal", L::Texto}}},
    {"alertas_estado", A, {"EstadoAlertas"}, {}},
    {"alertas_probar", A, {"EstadoObs"}, {{"tipo", L::Estructura}}},
    {"autoclip_abrir", A, {"EstadoAutoclip"}, {{"ruta", L::Texto}, {"carpeta", L::Booleano}}},
    {"autoclip_apagar", A, {"EstadoAutoclip"}, {}},
    {"autoclip_encender", A, {"EstadoObs", "EstadoAutoclip"}, {{"sensibilidad", L::EnumeracionOpcional}, {"canal", L::TextoOpcional}}},
    {"autoclip_estado", A, {"EstadoAutoclip"}, {}},
    {"twitch_conectar", A, {}, {}},
    {"twitch_desconectar", A, {}, {}},
    {"twitch_estado", S, {}, {}},
    {"twitch_guardar_client_id", S, {}, {{"clientId", L::Texto}}},
    {"twitch_quitar_client_id", S, {}, {}},
    {"streamdeck_apagar", A, {"EstadoDeck"}, {}},
    {"streamdeck_encender", A, {"EstadoObs", "EstadoDeck"}, {}},
    {"streamdeck_estado", A, {"EstadoDeck"}, {}},
    {"streamdeck_guardar_luz", A, {"EstadoDeck"}, {{"direccion", L::TextoOpcional}}},
    {"streamdeck_instalar_plugin", S, {}, {}},
    {"streamdeck_nuevo_token", A, {"EstadoObs", "EstadoDeck"}, {}},
    {"streamdeck_ver_token", A, {"EstadoDeck"}, {}},
    {"telegram_apagar", A, {"EstadoTelegram"}, {}},
    {"telegram_encender", A, {"EstadoTelegram"}, {}},
    {"telegram_estado", A, {"EstadoTelegram"}, {}},
    {"telegram_guardar_token", A, {"EstadoTelegram"}, {{"token", L::Texto}}},
    {"telegram_olvidar", A, {"EstadoTelegram"}, {}},
    {"sistema_abrir_programa", S, {}, {{"programa", L::Texto}}},
    {"sistema_abrir_windows_update", S, {}, {}},
    {"sistema_ajustes", S, {}, {}},
    {"sistema_cambiar_ajuste", A, {"EstadoObs"}, {{"accion", L::Texto}, {"argumentos", L::Objeto}}},
    {"sistema_inicio", S, {}, {}},
    {"sistema_buscar_programa", S, {}, {{"programa", L::Texto}}},
    {"sistema_instalar_programa", S, {}, {{"id", L::Texto}}},
    {"sistema_juego", A, {}, {}},
    {"sistema_programas", S, {}, {}},
    {"sistema_proponer_apertura", S, {}, {{"programa", L::Texto}}},
    {"check_connectivity", A, {}, {}},
    {"check_for_update", A, {}, {}},
    {"fetch_api_version", A, {}, {}},
    {"get_diagnostic_report", A, {}, {}},
    {"get_system_info", A, {}, {}},
    {"install_update", A, {}, {}},
    {"plugin:updater|check", A, {}, {}},
    {"plugin:updater|download", A, {}, {}},
    {"plugin:updater|install", A, {}, {}},
    {"plugin:updater|download_and_install", A, {}, {}},
    {"shell_collect_device_report", A, {}, {}},
    {"shell_kill_switch_status", A, {}, {}},
    {"david_anuncio_evento", A, {}, {{"version", L::Texto}, {"evento", L::Texto}, {"boton", L::TextoOpcional}}},
    {"david_aviso_evento", A, {}, {{"id", L::Texto}, {"tipo", L::Texto}}},
    {"david_avisos", A, {}, {}},
    {"david_cuenta_eliminar", A, {}, {}},
    {"david_cuenta_entrar", A, {}, {{"proveedor", L::Texto}, {"idioma", L::TextoOpcional}}},
    {"david_cuenta_estado", A, {}, {}},
    {"david_cuenta_quitar", A, {}, {{"proveedor", L::Texto}}},
    {"david_cuenta_salir", A, {}, {}},
    {"david_cuestionario_guardar", A, {}, {{"respuestas", L::ValorJson}}},
    {"david_cuestionario_leer", A, {}, {}},
    {"david_reportar", A, {}, {{"motivo", L::Texto}, {"respuesta", L::Texto}, {"pedido", L::TextoOpcional}, {"comentario", L::TextoOpcional}}},
    {"david_sello_anadir", A, {"EstadoObs"}, {{"formato", L::TextoOpcional}}},
    {"david_servidores", A, {}, {}},
    {"david_servidores_meter", A, {}, {{"idioma", L::TextoOpcional}, {"canal", L::TextoOpcional}}},
    {"david_servidores_quitar", A, {}, {{"id", L::Texto}}},
    {"david_uso_app", A, {}, {{"sesion", L::Texto}, {"abiertaS", L::U32}, {"primerPlanoS", L::U32}}},
    };
    return filas;
}

// Looks a command up by its exact name, capitals included. The result points into the static
// table, so the caller must not free it.
const Fila* fila_de(const std::string& nombre) {
    for (const auto& f : vocabulario()) {
        // One side is a std::string, so this compares the text and not the addresses. If two rows
        // had the same name, only the first would ever be used.
        if (f.nombre == nombre) return &f;
    }
    // Null means that the front end has no such command. The caller must check this before reading
    // the row.
    return nullptr;
}

TEST(TablaDeComandos, CadaComandoRegistradoEsElQueEsperaElFrontEnd) {
    lib::Tabla tabla;
    lib::Estados estados;
    // Both objects are new in this test, so nothing registered by another test can hide a missing
    // or repeated command.
    programa::registrar_todos(tabla, estados);
    // With an empty table the loop below would check nothing and the test would pass, so this has
    // to stop it first.
    ASSERT_FALSE(tabla.filas().empty());
    std::set<std::string> vistos;
    for (const lib::Comando& c : tabla.filas()) {
        // Adds the command's name to the failures reported inside this round; most of the checks
        // below do not name it themselves.
        SCOPED_TRACE(c.nombre);
        // insert reports false in second when the name was already in the set, which is how a
        // repeated registration shows up.
        EXPECT_TRUE(vistos.insert(c.nombre).second) << "registered twice";
        const Fila* esperada = fila_de(c.nombre);
        // This has to be an ASSERT, because the next lines read through the pointer. It ends the
        // whole test, so the commands after an unknown one are not checked in that run.
        ASSERT_NE(esperada, nullptr) << "not a command of the front end";
        EXPECT_EQ(c.clase, esperada->clase);
        // The order counts here too: david_conversar with EstadoAgente before EstadoObs would
        // fail.
        EXPECT_EQ(c.estados, esperada->estados);
        std::vector<std::pair<std::string, L>> argumentos;
        // The registered argument also carries a validator, so only its key and reader are copied
        // into pairs that can be compared with the row.
        for (const auto& a : c.argumentos) argumentos.emplace_back(a.clave, a.lector);
        // A missing, extra, renamed or reordered argument fails here. For obs_ver_fuente the list
        // must be escena as TextoOpcional, fuente as Texto and visible as Booleano, in that order.
        EXPECT_EQ(argumentos, esperada->argumentos);
        // The body matches the kind, and records/enumerations can be checked.
        if (c.clase == S) {
            // Exactly one body may be set. A synchronous command without its synchronous body
            // would have nothing to run, and a second body would leave it unclear which one
            // counts.
            EXPECT_TRUE(c.sincrono && !c.asincrono);
        } else {
            // The mirror case: an asynchronous command has its asynchronous body and no other.
            EXPECT_TRUE(c.asincrono && !c.sincrono);
            EXPECT_FALSE(c.en_carril) << "only synchronous bodies go to the lane";
        }
        for (const auto& a : c.argumentos) {
            // For these two readers the kind alone does not say which values are valid, so the
            // command must bring its own check. Examples are modo of ventana_acoplar and
            // sensibilidad of autoclip_encender. Objeto and ValorJson are not held to this.
            if (a.lector == L::Estructura || a.lector == L::EnumeracionOpcional) {
                EXPECT_TRUE(a.validar) << a.clave;
            }
        }
    }
}

// Commands whose subsystems are still on their way to this branch. A name
// leaves this list the day its subsystem lands: the test below fails while a
// listed command is registered, so the list can only shrink, to nothing.
const std::set<std::string>& en_camino() {
    // With the set empty, the whole vocabulary is expected to be registered. A name added here
    // excuses that command from the test below only until it is registered.
    static const std::set<std::string> nombres = {};
    return nombres;
}

// Goes from the table to the registered commands, the opposite way to the first test. Names are
// collected first and reported at the end, so one run shows the full list instead of stopping at
// the first.
TEST(TablaDeComandos, TodoElVocabularioEstaRegistrado) {
    lib::Tabla tabla;
    lib::Estados estados;
    programa::registrar_todos(tabla, estados);
    std::vector<std::string> faltan;
    std::vector<std::string> ya_llegaron;
    for (const auto& f : vocabulario()) {
        // Only the presence of the name is checked here; kind, states and arguments are compared
        // in the first test.
        const bool registrado = tabla.buscar(f.nombre) != nullptr;
        // A command is expected unless it is listed in en_camino().
        const bool esperado = en_camino().count(f.nombre) == 0;
        // Of the four combinations two are fine: registered and expected, or absent and listed.
        // Absent but expected goes to faltan.
        if (!registrado && esperado) faltan.emplace_back(f.nombre);
        // Registered but still listed goes to ya_llegaron, so a listed name cannot stay behind
        // once its command exists.
        if (registrado && !esperado) ya_llegaron.emplace_back(f.nombre);
    }
    EXPECT_TRUE(faltan.empty()) << "not registered: " << ::testing::PrintToString(faltan);
    EXPECT_TRUE(ya_llegaron.empty()) << "landed, take them out of en_camino(): " << ::testing::PrintToString(ya_llegaron);
    // A listed name must also have a row in the table; otherwise a misspelled one would excuse
    // nothing and go unnoticed. With an empty list this loop does not run.
    for (const auto& nombre : en_camino()) EXPECT_NE(fila_de(nombre), nullptr) << nombre;
}

// Names three commands directly, without going through vocabulario(), so they stay required even
// if their rows were removed from the table.
TEST(TablaDeComandos, LosComandosDelShellEstanRegistrados) {
    lib::Tabla tabla;
    lib::Estados estados;
    programa::registrar_todos(tabla, estados);
    for (const char* nombre : {"exit_app", "get_hwid", "get_device_hash"}) {
        // EXPECT lets the loop go on, so one run reports each of the three that is absent, by
        // name.
        EXPECT_NE(tabla.buscar(nombre), nullptr) << nombre;
    }
}

}  // namespace

}  // namespace unidad_programa_tabla_comandos_test
