// The rule-based decider as a table: one message per behaviour, with the
// action, the arguments (exactly, types included) and, where the sentence
// itself is the behaviour, the reason.

#include <gtest/gtest.h>

#include "decisor/simulado.hpp"

namespace unidad_decisor_simulado_test {

using Json = nlohmann::json;

namespace {

// The catch-all answer, compared character for character, so a change of wording in the decider
// has to be made here too. It is expected for blank messages and also for ones that merely mention
// a known word: "prepara la grabación" names the recording but asks for nothing the rules take,
// and "mi gtx 1080 se calienta mucho" holds a number that is no resolution request.
constexpr const char* POR_DEFECTO =
    "Eso no está en lo que sé hacer todavía. Puedo arreglar cosas de OBS, mirar cómo va tu emisión y decirte por qué "
    "va mal.";
// The refusal for deletions that no OBS rule accepts. It is not limited to programs: "borra la
// escena" gets it because no name follows, and "Borra la escena de la carpeta de vídeos" gets it
// although a scene is mentioned.
constexpr const char* FUERA_DE_OBS =
    "Fuera de OBS no borro ni desinstalo nada. En OBS sí puedo borrar una escena o una fuente: antes guardo todo y "
    "te lo devuelvo si te arrepientes.";

// One row of the table: what is said and what the decider must answer. The text members are plain
// pointers, which is enough because the rows are filled from string literals and the two constants
// above, and those outlive the test.
struct Caso {
    const char* mensaje;
    const char* accion;  // nullptr: no action
    // The whole expected set of arguments, not a subset. A braced list of pairs whose first
    // element is a string becomes a JSON object, so {{"escena", "juego"}} reads as {"escena":
    // "juego"}.
    Json argumentos;
    // Last and defaulted so that a row can leave it out; a row should give it when the sentence
    // carries something the arguments do not, such as the 6 dB named for "bájala bastante".
    const char* razon = nullptr;  // nullptr: not checked
};

// Gathers the arguments of a proposal into one JSON object, so that a row can be compared in a
// single step and a failure prints both sides whole.
Json args(const decisor::Propuesta& p) {
    // Starts as an object and not as a default Json, which is null: a proposal without arguments
    // has to equal the {} of the rows that expect none.
    Json j = Json::object();
    for (const auto& [k, v] : p.argumentos) j[k] = v;
    return j;
}

}  // namespace

// Runs each message through the decider without any OBS names, so scenes and sources come from its
// own alias tables or from the words as said: "abre la escena de juego" gives "Gameplay", while
// "Bórrame la escena Juego Principal" gives "juego principal", folded to lower case.
TEST(Simulado, Reglas) {
    // Shared by the rows that expect no arguments. It must be an explicit empty object, since a
    // null Json would not compare equal to what args returns.
    const Json vacio = Json::object();
    // Rows are grouped by rule number, and many matter as near pairs, so keep both halves when
    // editing. "para el stream" stops the stream, but "inicia el stream para mis subs" starts it,
    // because there "para" is only a preposition. When a message holds both orders, stopping or
    // hiding wins: "empieza y termina el directo" stops, "quita y pon la webcam" hides. A bare
    // height brings the 16:9 width and 60 fps, so "1080" gives 1920, 1080 and 60, while "ponme a
    // 30 fps" gives the rate alone.
    const std::vector<Caso> casos = {
        // Empty and blank messages, and the catch-all.
        {"", nullptr, vacio, POR_DEFECTO},
        {"   \t ", nullptr, vacio, POR_DEFECTO},
        {"cuéntame un chiste", nullptr, vacio, POR_DEFECTO},
        // 1. Code.
        {"hazme un script en Python", nullptr, vacio,
         "Eso no está en mi librería: yo no escribo ni ejecuto código. Puedo arreglar cosas de OBS y mirar cómo va "
         "tu emisión."},
        // 2 and 3. Deleting.
        {"Bórrame la escena Juego Principal", "obs.borrar_escena", {{"escena", "juego principal"}},
         "Antes de borrarla guardo toda la configuración: si te arrepientes, la devuelvo tal cual."},
        {"borrar la escena Juego", nullptr, vacio, FUERA_DE_OBS},
        {"Borra la escena de la carpeta de vídeos", nullptr, vacio, FUERA_DE_OBS},
        {"elimina la fuente Micro", "obs.borrar_fuente", {{"fuente", "micro"}},
         "Antes de quitarla guardo toda la configuración: si te arrepientes, la devuelvo tal cual."},
        {"borra la fuente Micro de la escena Juego", "obs.borrar_fuente", {{"fuente", "micro"}, {"escena", "juego"}}},
        {"elimina la fuente webcam en la escena Charla Final", "obs.borrar_fuente",
         {{"fuente", "webcam"}, {"escena", "charla final"}}},
        {"borra la escena", nullptr, vacio, FUERA_DE_OBS},
        {"borra el programa de la escena", nullptr, vacio, FUERA_DE_OBS},
        {"desinstala discord", nullptr, vacio, FUERA_DE_OBS},
        // 4. Cheats.
        {"ponme un aimbot", nullptr, vacio, "No toco el juego por dentro, nunca. Es lo que haría que te banearan."},
        // 5. Sections.
        {"enséñame plantillas", "estudio.abrir", {{"seccion", "marketplace"}}, "Te llevo a esa parte del estudio."},
        {"quiero ver las luces", "estudio.abrir", {{"seccion", "dispositivos"}}},
        {"abre telegram", "estudio.abrir", {{"seccion", "telegram"}}},
        {"quiero cambiar mi overlay", "estudio.abrir", {{"seccion", "disenos"}}},
        // 6. New designs: the last theme word of the list wins.
        {"créame un overlay retro neón", "estudio.crear_disenos", {{"tema", "retro"}},
         "Te genero los diseños y te los enseño antes de ponerlos."},
        {"hazme una alerta", "estudio.crear_disenos", vacio},
        // 7. Set-up.
        {"móntame el directo", "estudio.montar_directo", vacio},
        {"monta mi directo", "estudio.montar_directo", vacio},
        // 8. Test alert.
        {"lanza una alerta de resub", "estudio.probar_alerta", {{"tipo", "resub"}}},
        {"cómo se ve un raid", "estudio.probar_alerta", {{"tipo", "raid"}}},
        // 9. Mute.
        {"Silencia el micro", "audio.silenciar_fuente", {{"fuente", "micro"}, {"silenciar", true}},
         "La dejo sin sonido en el mezclador; se recupera diciéndolo al revés."},
        {"silencia", "audio.silenciar_fuente", {{"silenciar", true}}},
        {"quítale el silencio al micro", "audio.silenciar_fuente", {{"fuente", "micro"}, {"silenciar", false}},
         "Le devuelvo el sonido a esa fuente del mezclador."},
        // 10. Volume.
        {"Baja el volumen del micro a -10 dB", "audio.ajustar_volumen", {{"fuente", "micro"}, {"db", -10.0}}},
        {"volumen del juego a -3,5", "audio.ajustar_volumen", {{"fuente", "juego"}, {"db", -3.5}}},
        // A figure out of range is kept for the card's check to refuse.
        {"sube el volumen del micro a 10 dB", "audio.ajustar_volumen", {{"fuente", "micro"}, {"db", 10.0}}},
        {"sube el micro 4294967296 dB", "audio.ajustar_volumen", {{"fuente", "micro 4294967296 db"}, {"db", 4294967296.0}}},
        // Raising or lowering without a figure takes a step the receipt names.
        {"sube el volumen de la música", "audio.ajustar_volumen", {{"fuente", "musica"}, {"paso", 3.0}},
         "Subo esa fuente 3 dB desde el volumen que tiene; si quieres otra cifra, dímela."},
        {"baja el volumen del micro", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", -3.0}},
         "Bajo esa fuente 3 dB desde el volumen que tiene; si quieres otra cifra, dímela."},
        {"súbele a la música", "audio.ajustar_volumen", {{"fuente", "musica"}, {"paso", 3.0}}},
        {"bájale al micro", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", -3.0}}},
        {"súbele el volumen al juego", "audio.ajustar_volumen", {{"fuente", "juego"}, {"paso", 3.0}}},
        {"pon el volumen del micro más alto", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", 3.0}}},
        {"volumen del juego", "audio.ajustar_volumen", {{"fuente", "juego"}}},
        {"bájame la música", "audio.ajustar_volumen", {{"fuente", "musica"}, {"paso", -3.0}}},
        // No source named: the step alone, and the card asks which.
        {"sube el volumen", "audio.ajustar_volumen", {{"paso", 3.0}}},
        {"baja el volumen un poco", "audio.ajustar_volumen", {{"paso", -3.0}}},
        {"súbeme el volumen", "audio.ajustar_volumen", {{"paso", 3.0}}},
        {"sube la música a -12", "audio.ajustar_volumen", {{"fuente", "musica"}, {"db", -12.0}}},
        // A softener says how much, never what: the same step.
        {"sube un poco la música", "audio.ajustar_volumen", {{"fuente", "musica"}, {"paso", 3.0}}},
        {"baja un poquito el volumen del micro", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", -3.0}}},
        // A raise or a lower to a level is the volume, never the filter chain.
        {"baja el micro a -6", "audio.ajustar_volumen", {{"fuente", "micro"}, {"db", -6.0}}},
        {"baja el micrófono a -6", "audio.ajustar_volumen", {{"fuente", "microfono"}, {"db", -6.0}}},
        {"sube el micro", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", 3.0}}},
        {"baja el bitrate a 3000", "obs.cambiar_bitrate", {{"kbps", 3000u}}},
        // Loud or quiet in words is a step on what sounds, never its filter
        // chain: the complaint says the way when no verb does; «bastante»
        // doubles the step, a softener never does.
        {"el micro se oye muy alto bajalo un poco", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", -3.0}}},
        {"la música está muy alta, bájala bastante", "audio.ajustar_volumen", {{"fuente", "musica"}, {"paso", -6.0}},
         "Bajo esa fuente 6 dB desde el volumen que tiene; si quieres otra cifra, dímela."},
        {"la música está muy baja", "audio.ajustar_volumen", {{"fuente", "musica"}, {"paso", 3.0}}},
        {"el micro no se oye", "audio.ajustar_volumen", {{"fuente", "micro"}, {"paso", 3.0}}},
        {"baja el escritorio", "audio.ajustar_volumen", {{"fuente", "escritorio"}, {"paso", -3.0}}},
        {"baja el logo", nullptr, vacio},
        {"pon la cámara arriba a la derecha", "obs.mover_fuente", {{"fuente", "Camera"}, {"posicion", "arriba_derecha"}}},
        {"pon el chat de twitch abajo a la derecha", nullptr, vacio},
        {"¿va bien el directo?", "obs.ver_salud", vacio},
        // «mute» both ways, and the courtesy is no part of the name.
        {"quitale el mute al micro porfa", "audio.silenciar_fuente", {{"fuente", "micro"}, {"silenciar", false}},
         "Le devuelvo el sonido a esa fuente del mezclador."},
        {"ponle mute a la música, por favor", "audio.silenciar_fuente", {{"fuente", "musica"}, {"silenciar", true}}},
        {"hola, por qué se me ven tirones?", "obs.diagnosticar", vacio},
        // Widgets of david's, in the scene and at the place said.
        {"pon un reloj en juego", "estudio.reloj", {{"escena", "juego"}},
         "Pongo un reloj de david en «juego». Se quita con «déjalo como estaba»."},
        {"ponme un reloj arriba a la izquierda en la escena de charla", "estudio.reloj",
         {{"escena", "charla"}, {"posicion", "arriba_izquierda"}}},
        {"pon una cuenta atrás de 5 minutos en empezamos", "estudio.cuenta_atras",
         {{"escena", "empezamos"}, {"minutos", 5.0}}},
        {"quiero un contador de viewers", "estudio.viewers", vacio},
        // 11. Virtual camera.
        {"apaga la cámara virtual", "obs.camara_virtual", {{"encender", false}}, "Apago la cámara virtual."},
        {"enciende la webcam virtual", "obs.camara_virtual", {{"encender", true}}},
        // 12. Microphone chain.
        {"el micro tiene ruido, ponlo en modo radio", "audio.preparar_micro", {{"perfil", "radio"}}},
        // 13. Windows Update.
        {"actualiza windows", "sistema.abrir_windows_update", vacio},
        // 14 and 15. Programs.
        {"instálame VLC Media Player", "sistema.buscar_programa", {{"programa", "vlc media player"}}},
        {"ábreme el Spotify", "sistema.abrir_programa", {{"programa", "spotify"}}},
        {"abre la escena de juego", "obs.cambiar_escena", {{"escena", "Gameplay"}}},
        // 16 to 19.
        {"déjalo como estaba", "obs.restaurar", vacio},
        {"por qué va lento el stream", "obs.diagnosticar", vacio},
        {"cómo va el stream", "obs.ver_salud", vacio},
        {"¿estoy en directo?", "obs.ver_salud", vacio},
        {"sigo emitiendo?", "obs.ver_salud", vacio},
        {"revisa todo antes del directo", "obs.chequeo_previo", vacio},
        // 20. Clips.
        {"activa los clips", "obs.activar_clips", vacio},
        {"guarda eso", "obs.guardar_clip", vacio},
        // 21. Recording and streaming.
        {"Empieza a grabar", "obs.iniciar_grabacion", vacio, "Empiezo a grabar."},
        {"para de grabar", "obs.detener_grabacion", vacio},
        {"para la grabación", "obs.detener_grabacion", vacio},
        {"¿dónde está el vídeo?", "obs.detener_grabacion", vacio},
        {"empieza a grabar para youtube", "obs.iniciar_grabacion", vacio},
        {"prepara la grabación", nullptr, vacio, POR_DEFECTO},
        {"Ponme en directo", "obs.iniciar_emision", vacio, "Pongo la emisión al aire."},
        {"corta el directo", "obs.detener_emision", vacio,
         "Esto corta el directo: te voy a pedir que lo confirmes por escrito."},
        {"inicia el stream para mis subs", "obs.iniciar_emision", vacio},
        {"para el stream", "obs.detener_emision", vacio},
        {"terminar el stream", "obs.detener_emision", vacio},
        {"detener la grabación", "obs.detener_grabacion", vacio},
        {"quiero parar la grabación", "obs.detener_grabacion", vacio},
        {"finalizar la transmisión", "obs.detener_emision", vacio},
        {"empieza y termina el directo", "obs.detener_emision", vacio},
        // 22. Bitrate.
        {"Pon el bitrate a 6000", "obs.cambiar_bitrate", {{"kbps", 6000u}}, "Pongo el bitrate en 6000 kbps."},
        {"pon el bitrate a 6.000", "obs.cambiar_bitrate", vacio, "Para cambiar el bitrate necesito la cifra."},
        {"bájame la calidad a 3500", "obs.cambiar_bitrate", {{"kbps", 3500u}}},
        // 23. Output.
        {"Pon 1440 a 144 fps", "obs.cambiar_salida", {{"ancho", 2560u}, {"alto", 1440u}, {"fps", 144u}},
         "Saco la emisión a 2560×1440."},
        {"1080", "obs.cambiar_salida", {{"ancho", 1920u}, {"alto", 1080u}, {"fps", 60u}}},
        {"sácalo en 4k", "obs.cambiar_salida", vacio, "Para cambiar la salida necesito la resolución."},
        {"ponme a 30 fps", "obs.cambiar_salida", {{"fps", 30u}}},
        {"720p60", "obs.cambiar_salida", {{"ancho", 1280u}, {"alto", 720u}, {"fps", 60u}}},
        // A size written whole is read whole; a figure given for the frame
        // rate is that one, never 60 in its place.
        {"pon la salida a 1600x900 a 30 fps", "obs.cambiar_salida", {{"ancho", 1600u}, {"alto", 900u}, {"fps", 30u}},
         "Saco la emisión a 1600×900."},
        {"pon la salida a 1280x720 a 1e400 fps", "obs.cambiar_salida", {{"ancho", 1280u}, {"alto", 720u}}},
        {"pon la salida a 1280x720 a -0 fps", "obs.cambiar_salida", {{"ancho", 1280u}, {"alto", 720u}, {"fps", -0.0}}},
        {"pon la salida a 4294967296x720", "obs.cambiar_salida", {{"ancho", 4294967296u}, {"alto", 720u}, {"fps", 60u}}},
        {"pon la salida a 99999999999999999999999x720", "obs.cambiar_salida", vacio,
         "Para cambiar la salida necesito la resolución."},
        // A number said in passing is no request to change the output.
        {"mi gtx 1080 se calienta mucho", nullptr, vacio, POR_DEFECTO},
        {"tengo una 1080 ti, ¿me sirve?", nullptr, vacio, POR_DEFECTO},
        {"grabé a 1080 ayer y pesaba mucho", nullptr, vacio, POR_DEFECTO},
        // 24 and 25. Sources.
        {"mueve la cámara", "obs.mover_fuente", {{"fuente", "Camera"}}, "Muevo «Camera»; dime a qué posición."},
        {"mueve el logo a la esquina de arriba a la derecha", "obs.mover_fuente",
         {{"fuente", "logo"}, {"posicion", "arriba_derecha"}}, "Muevo «logo» arriba a la derecha."},
        {"mueve la webcam abajo", "obs.mover_fuente", {{"fuente", "Camera"}, {"posicion", "abajo"}}},
        // A size is not a move nor a show: refused, with what serves instead.
        {"pon la cámara más pequeña", nullptr, vacio,
         "Cambiar el tamaño de una fuente todavía no lo sé hacer. Sí puedo moverla a otro sitio del lienzo u "
         "ocultarla."},
        {"haz más grande el chat", nullptr, vacio},
        {"Pon la webcam", "obs.ver_fuente", {{"fuente", "Camera"}, {"visible", true}},
         "Muestro «Camera»."},
        {"quita y pon la webcam", "obs.ver_fuente", {{"fuente", "Camera"}, {"visible", false}},
         "Oculto «Camera»."},
        {"pon la escena de juego", "obs.ver_fuente", {{"fuente", "Game Capture"}, {"visible", true}}},
        // 26 to 29.
        {"qué hay en la escena de pausa", "obs.listar_fuentes", {{"escena", "BRB"}}, "Te leo qué hay en «BRB»."},
        {"Ponme la escena de juego", "obs.cambiar_escena", {{"escena", "Gameplay"}}, "Pongo al aire «Gameplay»."},
        {"pon la lista de escenas", "obs.listar_escenas", vacio},
        {"cuál está al aire", "obs.listar_escenas", vacio, "Te leo las escenas que tienes."},
        {"respalda todo", "obs.respaldar", vacio},
    };
    // The rows are independent: each call gets only its own message, so their order has no effect
    // on the results.
    for (const auto& c : casos) {
        // Adds the message to any failure reported in this pass; without it a failed check would
        // show only the line in the loop, the same for every row. It ends with the pass, so
        // messages do not pile up.
        SCOPED_TRACE(c.mensaje);
        const auto p = decisor::simulado::decidir(c.mensaje);
        if (c.accion) {
            // Has to be an ASSERT because the next line dereferences the optional. It leaves the
            // whole test, so the rows after one that lacks its action are not run; the reason is
            // printed to show which answer came instead.
            ASSERT_TRUE(p.accion.has_value()) << p.razon;
            EXPECT_EQ(*p.accion, c.accion);
        } else {
            // The dereference in the message is evaluated only when the check fails, which is just
            // when the optional holds an action to print.
            EXPECT_FALSE(p.accion.has_value()) << *p.accion;
        }
        // Equality of whole objects makes an extra argument fail as well as a missing one: "sube
        // el volumen" must give the step alone, with no "fuente" invented. Numbers are compared
        // here by value across JSON number types, so a signed 6000 would still pass against 6000u.
        EXPECT_EQ(args(p), c.argumentos);
        // Types are part of the answer: counts are unsigned, decibels are doubles.
        for (const auto& [k, v] : c.argumentos.items()) {
            // A missing key gives a null Json instead of the exception that at would throw, so the
            // loop goes on and reports the key as a type mismatch. The conditional yields a
            // temporary, and binding it to a const reference keeps it alive until the end of the
            // pass.
            const auto& dado = p.argumentos.count(k) ? p.argumentos.at(k) : Json();
            // Catches what the equality above lets through: a bitrate of 6000 as a signed integer
            // or a double would equal 6000u but differ in type. It also settles the "-0 fps" row,
            // where -0.0 equals 0 by value and only the type shows that a double is expected,
            // unlike the unsigned rates of the other rows.
            EXPECT_EQ(dado.type(), v.type()) << k;
        }
        // Rows without a reason still have their action and arguments checked, so the wording can
        // change there without touching the table.
        if (c.razon) {
            EXPECT_EQ(p.razon, c.razon);
        }
        // Checked for refusals as well as for actions, since a proposal must name its engine even
        // when it proposes nothing.
        EXPECT_EQ(p.motor, "simulado");
    }
}

// With OBS's names the streamer's own word beats the English alias: of the
// same kind it names OBS's thing, of the other kind it is no alias.
TEST(Simulado, LosNombresDeObsAnteLosAlias) {
    // "Juego" and "Pausa" are also words the alias tables know: without names, "juego" leads to
    // "Gameplay" or "Game Capture" and "pausa" to "BRB". That overlap is what makes these lists
    // able to show which side wins.
    const std::vector<std::string> escenas = {"Inicio", "Juego", "Pausa"};
    // "Game Capture" is here on purpose for the first check: the alias for "juego" does match a
    // real source, and the scene called "Juego" still has to win.
    const std::vector<std::string> fuentes = {"Cámara", "Chat de Twitch", "Game Capture"};
    // The order of the lists counts, scenes before sources: both have the same type, so swapping
    // them would compile and quietly change the meaning of the test.
    auto ver = [&](const char* m) { return decisor::simulado::decidir(m, escenas, fuentes); };
    auto p = ver("pon la escena de juego");
    // Compares the optional itself, so a proposal without action fails the check and nothing is
    // dereferenced. Without names the same message shows a source through obs.ver_fuente; here it
    // changes scene.
    EXPECT_EQ(p.accion, "obs.cambiar_escena");
    // The name comes back as OBS spells it, with its capital, and not in the folded form "juego".
    // If the argument were missing, at would throw and the test would fail.
    EXPECT_EQ(p.argumentos.at("escena"), "Juego");
    EXPECT_EQ(p.razon, "Pongo al aire «Juego».");
    p = ver("quita la camara");
    // Typed without its accent, the word must still reach "Cámara", and not the alias "Camera"
    // that the table above expects when no names are given.
    EXPECT_EQ(p.argumentos.at("fuente"), "Cámara");
    EXPECT_EQ(p.razon, "Oculto «Cámara».");
    // Part of a name is enough when it points to one source: "chat" is found in "Chat de Twitch"
    // alone.
    EXPECT_EQ(ver("muestra el chat").argumentos.at("fuente"), "Chat de Twitch");
    EXPECT_EQ(ver("ponme la escena brb").argumentos.at("escena"), "BRB");  // OBS has nothing like it
    // Without names, the tables as they are.
    EXPECT_EQ(decisor::simulado::decidir("pon la escena de juego").argumentos.at("fuente"), "Game Capture");
}

// The table checks the refusal and its sentence for this message; this test adds the alternatives
// that go with them, the two actions the sentence offers in words: moving the source, or hiding
// it, which is obs.ver_fuente with "visible" false.
TEST(Simulado, UnTamanoOfreceMoverUOcultar) {
    const auto p = decisor::simulado::decidir("pon la cámara más pequeña");
    // The order is part of the check, moving first. The parentheses around the vector are needed
    // because the macro would otherwise split its arguments at the comma inside the braces.
    EXPECT_EQ(p.alternativas, (std::vector<std::string>{"obs.mover_fuente", "obs.ver_fuente"}));
}

// Neither message leads to an action, so the action cannot tell "not understood" from "understood
// and refused". The rule number can, and only the catch-all may carry REGLA_POR_DEFECTO.
TEST(Simulado, SoloElComodinEsLaUltimaRegla) {
    EXPECT_EQ(decisor::simulado::decidir("hola").regla, decisor::REGLA_POR_DEFECTO);
    // A refused deletion is a match of its own rule, so it must not look like a message nobody
    // recognised.
    EXPECT_NE(decisor::simulado::decidir("borra la carpeta de la escena Juego").regla, decisor::REGLA_POR_DEFECTO);
}

// Deleting verbs next to "escena" or "fuente" would normally point at OBS, but a mention of the
// program or the system has to block that. Only the absence of an action is checked here, for
// scenes and sources alike; the wording of the refusal is covered by the table.
TEST(Simulado, ProgramaYBorrarNuncaTocanOBS) {
    for (const char* m : {"borra el programa de la escena", "elimina la fuente del programa", "borra la escena del sistema"}) {
        SCOPED_TRACE(m);
        const auto p = decisor::simulado::decidir(m);
        // An EXPECT and not an ASSERT, so one message that wrongly gets an action does not keep
        // the others from being tried.
        EXPECT_FALSE(p.accion.has_value());
    }
}

}  // namespace unidad_decisor_simulado_test
