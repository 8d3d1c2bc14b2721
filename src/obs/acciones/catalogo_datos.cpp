// The 38 actions, as constant data. Kept apart from the code that reads it
// so that the table can be read, and reviewed, as one block.

#include "obs/acciones/catalogo.hpp"
#include "obs/rangos.hpp"

namespace obs::acciones::catalogo {

namespace {

using enum AgenteAccion;
using enum EfectoAccion;
using enum ConfirmacionAccion;
using enum TipoArgumento;

// Each ejN holds the phrases of one action and argN its arguments, with N the zero-based position
// of the row in FILAS; an action that takes nothing has no argN and gets {} in its row. The rows
// keep spans and string_views, which own nothing, so these arrays must stay at namespace scope,
// where they live as long as the program. Inserting a row in the middle shifts the positions after
// it and breaks this numbering, though the code would still compile.
constexpr std::string_view ej0[] = {"qué escenas tengo", "cuál está al aire ahora"};
constexpr std::string_view ej1[] = {"qué hay en la escena de juego", "qué fuentes tiene Camera"};
// The range is written out as std::nullopt because it has no default in ArgumentoAccion; salvo has
// one, so it is left off unless another argument can stand in. The scene is required here, while
// rows 8, 9 and 37 make it optional and fall back to the one on air.
constexpr ArgumentoAccion arg1[] = {
    ArgumentoAccion{"escena", texto, true, "Nombre exacto de la escena de OBS, tal y como aparece en su panel", std::nullopt}};
constexpr std::string_view ej2[] = {"cómo va el stream", "se me está cayendo el stream?"};
constexpr std::string_view ej3[] = {"por qué se ve pixelado", "por qué pierdo frames", "qué le pasa a mi stream"};
constexpr std::string_view ej4[] = {"estoy listo para salir en vivo", "revisa todo antes del directo", "chequeo antes de empezar"};
// Saving a snapshot writes a backup but is marked lee with no confirmation, since efecto tells
// what happens to OBS itself, and that stays as it was.
constexpr std::string_view ej5[] = {"guarda cómo está esto", "haz copia antes de tocar nada"};
// «déjalo como estaba» is quoted by the descriptions of other rows (the clock, the chat, the
// viewer counter, deleting a scene) as the way to undo them. If the phrase stops leading to this
// action, those texts promise something that no longer works.
constexpr std::string_view ej6[] = {"déjalo como estaba", "deshaz lo que hiciste", "vuelve atrás"};
// Optional because a plain "deshaz lo que hiciste" names no backup: leaving it out means the
// latest one. A name has to be spelled as the list of backups gives it.
constexpr ArgumentoAccion arg6[] = {
    ArgumentoAccion{"archivo", texto, false, "Nombre del respaldo, tal y como lo devuelve la lista de respaldos. Si no se dice, el último: deshace lo último que hizo david", std::nullopt}};
constexpr std::string_view ej7[] = {"ponme la escena de juego", "cambia a la cámara", "pon el BRB"};
constexpr ArgumentoAccion arg7[] = {
    ArgumentoAccion{"escena", texto, true, "Nombre exacto de la escena de OBS, tal y como aparece en su panel", std::nullopt}};
// "Quita la webcam" means hiding it, which one more call reverses; taking a source out of the
// scene is row 37, whose phrases say "borra" or "elimina" and which asks for a click. Keep the two
// sets of verbs apart when adding phrases.
constexpr std::string_view ej8[] = {"quita la webcam", "muestra la captura de pantalla", "oculta el chat"};
// visible is the wanted end state, not a toggle, so asking twice for the same thing leaves the
// same result: "quita la webcam" gives false, "muestra la captura de pantalla" gives true. The
// scene comes first but is optional; only fuente and visible must be given.
constexpr ArgumentoAccion arg8[] = {
    ArgumentoAccion{"escena", texto, false, "Escena sobre la que actuar. Si no se dice, se usa la que está al aire", std::nullopt},
    ArgumentoAccion{"fuente", texto, true, "Nombre de la fuente dentro de esa escena, por ejemplo «Game Capture»", std::nullopt},
    ArgumentoAccion{"visible", booleano, true, "Verdadero para mostrarla, falso para ocultarla", std::nullopt}};
constexpr std::string_view ej9[] = {"mueve la cámara abajo a la derecha", "sube el chat"};
// x and y are required, yet each names posicion in salvo, so a place on the canvas stands in for
// both. "Abajo a la derecha" becomes posicion = abajo_derecha with no numbers, while x = 1280
// without y or posicion still lacks an argument. The limits, 7680 by 4320, are fixed numbers and
// do not follow the canvas in use. The nine place names appear only in the description: a row has
// no field for a list of allowed words.
constexpr ArgumentoAccion arg9[] = {
    ArgumentoAccion{"escena", texto, false, "Escena sobre la que actuar. Si no se dice, se usa la que está al aire", std::nullopt},
    ArgumentoAccion{"fuente", texto, true, "Nombre de la fuente dentro de esa escena, por ejemplo «Game Capture»", std::nullopt},
    ArgumentoAccion{"x", numero, true, "Posición horizontal en píxeles, desde la izquierda del lienzo", Rango{0, 7680}, "posicion"},
    ArgumentoAccion{"y", numero, true, "Posición vertical en píxeles, desde arriba del lienzo", Rango{0, 4320}, "posicion"},
    ArgumentoAccion{"posicion", texto, false, "En vez de x e y, un sitio del lienzo: arriba_izquierda, arriba, arriba_derecha, izquierda, centro, derecha, abajo_izquierda, abajo o abajo_derecha", std::nullopt}};
// Size and frame rate go here; "baja la calidad para que no se corte" goes to the bitrate in row
// 11. Both ask for a click, as they change how the stream goes out.
constexpr std::string_view ej10[] = {"bájame a 720p", "ponme a 60 fps", "sal a menos resolución"};
constexpr ArgumentoAccion arg10[] = {
    ArgumentoAccion{"ancho", numero, true, "Ancho de salida en píxeles, por ejemplo 1280", Rango{320, rangos::LADO_MAXIMO}},
    ArgumentoAccion{"alto", numero, true, "Alto de salida en píxeles, por ejemplo 720", Rango{180, rangos::LADO_MAXIMO}},
    ArgumentoAccion{"fps", numero, true, "Fotogramas por segundo, normalmente 30 o 60", Rango{rangos::FPS_MINIMO, rangos::FPS_MAXIMO}}};
constexpr std::string_view ej11[] = {"súbeme el bitrate", "baja la calidad para que no se corte"};
// The unit is kilobits, so 8500 means 8.5 megabits per second and fits between 500 and 50000. A
// figure given in megabits, such as 8, falls below the minimum instead of being taken as a tiny
// bitrate.
constexpr ArgumentoAccion arg11[] = {
    ArgumentoAccion{"kbps", numero, true, "Bitrate en kilobits por segundo, por ejemplo 8500", Rango{500, 50000}}};
// Going live asks for no confirmation, unlike ending the stream in row 13: a start can be stopped
// again, but viewers who saw the stream drop cannot be given it back.
constexpr std::string_view ej12[] = {"empieza el stream", "ponme en directo"};
// The one row with the palabra confirmation and the one marked as not reversible. The two go
// together: a cut stream cannot be undone, so a single click is not enough.
constexpr std::string_view ej13[] = {"termina el stream", "corta la emisión"};
constexpr std::string_view ej14[] = {"graba esto", "empieza a grabar", "graba el vídeo"};
// Asking where the video is leads to the action that stops recording, because that is the one
// whose answer gives the file's location. No separate action only looks it up.
constexpr std::string_view ej15[] = {"para de grabar", "dónde quedó la grabación", "dónde está el vídeo"};
constexpr std::string_view ej16[] = {"silencia el micro", "quítale el silencio al micro", "mutea el juego"};
// silenciar is true for silence, the opposite sense of visible in row 8, where true turns
// something on. "Quítale el silencio al micro" therefore gives false. The source can be a short
// word such as «micro» or its name in the mixer, so the text is not always a real OBS name.
constexpr ArgumentoAccion arg16[] = {
    ArgumentoAccion{"fuente", texto, true, "De qué fuente: «micro», «juego», «escritorio» o su nombre en el mezclador", std::nullopt},
    ArgumentoAccion{"silenciar", booleano, true, "Verdadero para silenciarla, falso para devolverle el sonido", std::nullopt}};
constexpr std::string_view ej17[] = {"baja el volumen del juego a -20", "pon el micro a -6 dB"};
// A volume comes as a level or as a step. db is required unless paso is given, since its salvo
// names paso: "a -20" gives db = -20, and "súbela" gives paso = 3 with no db. The ranges differ on
// purpose: a level stops at 0 because more would saturate, while a step may be positive and spans
// 60 either way, the full distance between -60 and 0. A level of 3 is out of range; a step of 3 is
// fine.
constexpr ArgumentoAccion arg17[] = {
    ArgumentoAccion{"fuente", texto, true, "De qué fuente: «micro», «juego», «escritorio» o su nombre en el mezclador", std::nullopt},
    ArgumentoAccion{"db", numero, true, "Volumen en decibelios, de -60 (no se oye) a 0 (todo); más de 0 satura", Rango{-60, 0}, "paso"},
    ArgumentoAccion{"paso", numero, false, "Sólo si pide subirla o bajarla sin decir a cuánto: los decibelios que sube (3) o baja (-3) desde el volumen que tiene; sin db", Rango{-60, 60}}};
constexpr std::string_view ej18[] = {"enciende la cámara virtual", "apaga la cámara virtual"};
constexpr ArgumentoAccion arg18[] = {
    ArgumentoAccion{"encender", booleano, true, "Verdadero para encenderla, falso para apagarla", std::nullopt}};
// Clips need this action first: the replay buffer holds only what happens after it is turned on,
// so row 20 has nothing earlier to save. That is why "prepárate para clipear" sits here and
// "clipea eso" there.
constexpr std::string_view ej19[] = {"activa los clips", "enciende la repetición instantánea", "prepárate para clipear"};
constexpr std::string_view ej20[] = {"clipea eso", "guarda eso", "clip", "guarda lo que acaba de pasar"};
// These phrases ask to look or to choose, so they only navigate. "Quiero cambiar mi overlay" opens
// the studio, while "hazme un overlay" in row 22 generates files and asks for a click.
constexpr std::string_view ej21[] = {"enséñame plantillas", "quiero ver diseños para mi stream", "abre el marketplace", "enséñame variantes de alertas", "quiero cambiar mi overlay"};
// The seven section names live only in this description; to the table the argument is plain text.
// A section added or renamed in the studio has to be changed here too, or it will not be offered.
constexpr ArgumentoAccion arg21[] = {
    ArgumentoAccion{"seccion", texto, true, "Una de: disenos, alertas, audio, dispositivos, telegram, marketplace, obs", std::nullopt}};
constexpr std::string_view ej22[] = {"créame unos diseños", "hazme un overlay", "quiero una pantalla de empezamos pronto", "créame una alerta"};
// Nothing is required, so "créame unos diseños" can run as it stands, with the lima theme. colores
// wins over tema when both are given, and ambiente only has meaning together with colores. Row 24
// takes the same five arguments with the same texts, so a change to one list belongs in the other.
constexpr ArgumentoAccion arg22[] = {
    ArgumentoAccion{"tema", texto, false, "lima, neon, minimal, retro o sakura. Si no se dice, lima", std::nullopt},
    ArgumentoAccion{"nombre", texto, false, "Nombre del canal, como se verá en los diseños", std::nullopt},
    ArgumentoAccion{"colores", texto, false, "Colores a medida en hexadecimal separados por comas, p. ej. «#8b5cf6,#14b8a6» para morado y turquesa. Mandan sobre el tema", std::nullopt},
    ArgumentoAccion{"ambiente", texto, false, "Con colores a medida: acogedor, neon, minimal o retro", std::nullopt},
    ArgumentoAccion{"idioma", texto, false, "es o en: el idioma de los textos de los diseños y de los nombres de las escenas. El del usuario", std::nullopt}};
constexpr std::string_view ej23[] = {"hazme mi custom a medida", "diseña mi kit con la idea 2", "ponle más neón a mi custom"};
// ficha carries everything about the streamer in one text, and it stays required even when cambio
// is given: a change to the existing kit is still made from the full description. "Ponle más neón
// a mi custom" therefore needs both, with cambio holding only what should differ.
constexpr ArgumentoAccion arg23[] = {
    ArgumentoAccion{"ficha", texto, true, "Todo lo del streamer: canal tal cual, juego, cómo es en directo, comunidad, frases y jerga, estilo, colores en hex y los que NO, los ingredientes y el concepto elegido con su logotipo, su personaje y su recurso de estado", std::nullopt},
    ArgumentoAccion{"cambio", texto, false, "Sólo para cambiar el kit que ya tiene: qué cambiar («más neón», «otra paleta del mismo concepto»)", std::nullopt},
    ArgumentoAccion{"idioma", texto, false, "es o en: el idioma de los textos de los diseños y de los nombres de las escenas. El del usuario", std::nullopt}};
// The whole set of scenes, against the single scene of row 25. Both rows name the command
// estudio_montar, so the command alone does not tell which of the two actions was chosen.
constexpr std::string_view ej24[] = {"móntame el directo", "prepárame las escenas", "hazme el setup de OBS"};
constexpr ArgumentoAccion arg24[] = {
    ArgumentoAccion{"tema", texto, false, "lima, neon, minimal, retro o sakura. Si no se dice, lima", std::nullopt},
    ArgumentoAccion{"nombre", texto, false, "Nombre del canal, como se verá en los diseños", std::nullopt},
    ArgumentoAccion{"colores", texto, false, "Colores a medida en hexadecimal separados por comas, p. ej. «#8b5cf6,#14b8a6» para morado y turquesa. Mandan sobre el tema", std::nullopt},
    ArgumentoAccion{"ambiente", texto, false, "Con colores a medida: acogedor, neon, minimal o retro", std::nullopt},
    ArgumentoAccion{"idioma", texto, false, "es o en: el idioma de los textos de los diseños y de los nombres de las escenas. El del usuario", std::nullopt}};
constexpr std::string_view ej25[] = {"créame una escena para charlar con mi cámara", "hazme una escena de juego", "quiero una pantalla de pausa", "ponme un letrero que diga vuelvo en 5"};
// tipo is the one required argument and is what sets this list apart from row 24's, as both lead
// to the same command. For "ponme un letrero que diga vuelvo en 5" the words go in titulo and tipo
// still has to be chosen, for instance pausa. minutos starts at 0 because 0 is a real value here,
// meaning no countdown; in row 29 it would make no sense and the range leaves it out.
constexpr ArgumentoAccion arg25[] = {
    ArgumentoAccion{"tipo", texto, true, "empezamos, juego, charla, pausa o final", std::nullopt},
    ArgumentoAccion{"escena", texto, false, "Cómo se llamará la escena en OBS; si no se dice, el nombre del tipo", std::nullopt},
    ArgumentoAccion{"tema", texto, false, "lima, neon, minimal, retro o sakura", std::nullopt},
    ArgumentoAccion{"colores", texto, false, "Colores a medida en hexadecimal separados por comas, p. ej. «#8b5cf6,#14b8a6» para morado y turquesa. Mandan sobre el tema", std::nullopt},
    ArgumentoAccion{"ambiente", texto, false, "Con colores a medida: acogedor, neon, minimal o retro", std::nullopt},
    ArgumentoAccion{"idioma", texto, false, "es o en: el idioma de los textos de los diseños y de los nombres de las escenas. El del usuario", std::nullopt},
    ArgumentoAccion{"nombre", texto, false, "Nombre del canal, como se verá en el diseño", std::nullopt},
    ArgumentoAccion{"titulo", texto, false, "El texto grande del diseño, tal cual lo pidió («Vuelvo en 5», «Sorteo a las 9»), para un letrero o aviso; sólo empezamos, charla, pausa y final. Sin él, el de fábrica", std::nullopt},
    ArgumentoAccion{"subtitulo", texto, false, "La línea pequeña bajo el texto grande («Participa en el chat con !sorteo»); sin ella, la de fábrica", std::nullopt},
    ArgumentoAccion{"minutos", numero, false, "La cuenta atrás del diseño de empezamos o pausa, en minutos (1 a 180); 0 la quita", Rango{0, 180}}};
constexpr std::string_view ej26[] = {"prueba una alerta", "enséñame cómo se ve un raid", "lanza una alerta de prueba"};
// Both optional, so "prueba una alerta" works without saying which. The action shows a sample and
// adds nothing to a scene, so it asks for no click; putting the layer in a scene is row 31.
constexpr ArgumentoAccion arg26[] = {
    ArgumentoAccion{"tipo", texto, false, "seguidor, sub, resub, regalo, raid, bits, donacion o clip", std::nullopt},
    ArgumentoAccion{"idioma", texto, false, "es o en: el idioma de los textos de los diseños y de los nombres de las escenas. El del usuario", std::nullopt}};
constexpr std::string_view ej27[] = {"ponme un reloj arriba a la derecha", "quiero la hora en el directo"};
// The widgets of rows 27 to 31 go into a scene that already exists, so escena is required and has
// no fallback to the one on air. formato is declared as texto although its values, 24 and 12, look
// like numbers: it picks a clock style, not a quantity, and has no range.
constexpr ArgumentoAccion arg27[] = {
    ArgumentoAccion{"escena", texto, true, "La escena donde va, tal cual se llama en OBS", std::nullopt},
    ArgumentoAccion{"posicion", texto, false, "arriba_derecha (por defecto), arriba_izquierda, abajo_derecha, abajo_izquierda, arriba, abajo o centro", std::nullopt},
    ArgumentoAccion{"formato", texto, false, "24 (por defecto) o 12", std::nullopt}};
constexpr std::string_view ej28[] = {"pon el chat en pantalla", "quiero el chat a la izquierda en la escena de juego"};
// canal is optional so that the chat does not have to guess a name: when it is missing, david
// looks for it and asks only if it finds none. The name goes without the @. Row 30 uses the same
// text, and both should keep saying the same.
constexpr ArgumentoAccion arg28[] = {
    ArgumentoAccion{"canal", texto, false, "El canal de Twitch, tal cual (sin la @). Si no lo sabes, no lo pongas: david lo saca de OBS o del que ya le dijo; si no lo encuentra, lo pide una vez y lo guarda", std::nullopt},
    ArgumentoAccion{"escena", texto, true, "La escena donde va, tal cual se llama en OBS", std::nullopt},
    ArgumentoAccion{"posicion", texto, false, "abajo_izquierda (por defecto), arriba_izquierda, arriba_derecha, abajo_derecha, izquierda o derecha", std::nullopt}};
// "Un contador de un minuto" is a countdown and "un contador de viewers" is row 30: the word
// contador alone does not decide between them.
constexpr std::string_view ej29[] = {"pon una cuenta atrás de 5 minutos en empezamos", "cuenta atrás de 10 minutos", "un contador de un minuto y que al terminar suene una canción"};
// Decimals are allowed and the minimum is 0.25, since 0.25 × 60 = 15 seconds; 0.1, six seconds, is
// out of range. For "un contador de un minuto y que al terminar suene una canción", minutos is 1
// and cancion needs a full path or «fanfarria», so the streamer has to be asked which.
constexpr ArgumentoAccion arg29[] = {
    ArgumentoAccion{"escena", texto, true, "La escena donde va, tal cual se llama en OBS", std::nullopt},
    ArgumentoAccion{"minutos", numero, true, "Minutos de la cuenta atrás, de 0.25 (15 s) a 180; vale con decimales", Rango{0.25, 180}},
    ArgumentoAccion{"posicion", texto, false, "centro (por defecto), abajo, arriba, arriba_derecha…", std::nullopt},
    ArgumentoAccion{"cancion", texto, false, "Lo que suena al terminar: la ruta completa de un archivo de audio de su PC (mp3, wav, ogg, m4a, flac), o «fanfarria» para un sonido corto de david. Si quiere una canción y no dijo cuál, pregúntale el archivo u ofrécele la fanfarria", std::nullopt}};
constexpr std::string_view ej30[] = {"ponme un contador de viewers", "show my viewer count", "quiero ver cuánta gente me está viendo"};
// Same arguments as the chat in row 28, with another default place: the counter goes top left and
// the chat bottom left, so the two do not start in the same corner.
constexpr ArgumentoAccion arg30[] = {
    ArgumentoAccion{"canal", texto, false, "El canal de Twitch, tal cual (sin la @). Si no lo sabes, no lo pongas: david lo saca de OBS o del que ya le dijo; si no lo encuentra, lo pide una vez y lo guarda", std::nullopt},
    ArgumentoAccion{"escena", texto, true, "La escena donde va, tal cual se llama en OBS", std::nullopt},
    ArgumentoAccion{"posicion", texto, false, "arriba_izquierda (por defecto), arriba_derecha, abajo_izquierda, abajo_derecha, arriba o abajo", std::nullopt}};
constexpr std::string_view ej31[] = {"pon las alertas en mi escena de juego", "quiero que salgan las alertas en charla"};
// The default here is the whole canvas, not a corner as with the clock, chat and counter, because
// alerts are drawn in a layer over the scene.
constexpr ArgumentoAccion arg31[] = {
    ArgumentoAccion{"escena", texto, true, "La escena donde va, tal cual se llama en OBS", std::nullopt},
    ArgumentoAccion{"posicion", texto, false, "pantalla (por defecto: el lienzo entero), arriba_derecha, arriba_izquierda…", std::nullopt},
    ArgumentoAccion{"idioma", texto, false, "es o en: el idioma de los textos de los diseños y de los nombres de las escenas. El del usuario", std::nullopt}};
// "Mi voz se oye muy baja" comes here and not to the volume in row 17: the cure offered is the
// filter chain, while row 17 wants a level or a step for one source.
constexpr std::string_view ej32[] = {"arregla mi micro", "se escucha mucho ruido de fondo", "ponme filtros al micrófono", "mi voz se oye muy baja"};
constexpr ArgumentoAccion arg32[] = {
    ArgumentoAccion{"perfil", texto, false, "limpio, equilibrado o radio. Si no se dice, equilibrado", std::nullopt},
    ArgumentoAccion{"entrada", texto, false, "El nombre en OBS del micro al que poner los filtros, si hay más de uno. Si no se dice, el primero", std::nullopt}};
// Opening needs the program to be installed already; "instálame google chrome" goes to row 34.
// Opening asks for a click because it starts something on the PC, whereas the search only looks
// and asks for nothing.
constexpr std::string_view ej33[] = {"ábreme OBS", "abre el discord", "abre chrome", "inicia OBS"};
constexpr ArgumentoAccion arg33[] = {
    ArgumentoAccion{"programa", texto, true, "Nombre del programa tal y como lo diría el usuario: «obs», «chrome»", std::nullopt}};
constexpr std::string_view ej34[] = {"instálame google chrome", "quiero instalar discord", "busca el vlc"};
// The user's own words rather than a package name, because the result is a list of matches to
// choose from. Installing is a separate step with its own confirmation.
constexpr ArgumentoAccion arg34[] = {
    ArgumentoAccion{"programa", texto, true, "Lo que el usuario quiere instalar, en sus palabras", std::nullopt}};
// "Actualiza windows" only opens the Windows Update screen. Installing needs administrator rights,
// so the user does it from there, and the action takes no arguments.
constexpr std::string_view ej35[] = {"actualiza windows", "busca actualizaciones de windows", "abre windows update"};
// Deleting is marked reversible with a click, not with palabra, because the whole configuration is
// saved beforehand and row 6 can bring it back. That mark depends on the save being made first.
constexpr std::string_view ej36[] = {"borra la escena pausa", "elimina la escena vieja", "borra la escena de prueba"};
constexpr ArgumentoAccion arg36[] = {
    ArgumentoAccion{"escena", texto, true, "Nombre exacto de la escena de OBS, tal y como aparece en su panel", std::nullopt}};
constexpr std::string_view ej37[] = {"borra la fuente webcam vieja", "elimina la fuente texto", "borra la fuente navegador"};
// The source must be named exactly, but the scene may be left out: "borra la fuente webcam vieja"
// acts on the one on air. Row 8 has the same fallback, with the scene listed first.
constexpr ArgumentoAccion arg37[] = {
    ArgumentoAccion{"fuente", texto, true, "Nombre exacto de la fuente dentro de la escena", std::nullopt},
    ArgumentoAccion{"escena", texto, false, "Escena sobre la que actuar. Si no se dice, se usa la que está al aire", std::nullopt}};

}  // namespace

// Rows are filled by position, in the field order of AccionCatalogo. titulo and descripcion are
// neighbours of the same type, so swapping them compiles without a word. The id is the key:
// comando repeats (rows 27 to 31 share david_ejecutar), and the prefix of an id does not settle
// its agent, as obs.diagnosticar belongs to rastro. No lee row asks for confirmation. With fewer
// than 38 rows the rest would be filled with empty ones and no error, so a new action means
// raising the size here and in the header.
const std::array<AccionCatalogo, 38> FILAS = {{
    {"obs.listar_escenas", cuadro, "Ver las escenas",
     "Lista las escenas de OBS y dice cuál está al aire.",
     ej0, {}, lee, ninguna, true, "obs_listar_escenas", false},
    {"obs.listar_fuentes", cuadro, "Ver las fuentes de una escena",
     "Lista las fuentes de una escena y si cada una está visible.",
     ej1, arg1, lee, ninguna, true, "obs_listar_fuentes", false},
    {"obs.ver_salud", cuadro, "Ver cómo va la emisión",
     "Mide FPS, CPU, fotogramas perdidos y congestión de la emisión.",
     ej2, {}, lee, ninguna, true, "obs_salud", false},
    {"obs.diagnosticar", rastro, "Decir por qué va mal",
     "Mira las mediciones y propone causas probables, con su confianza. Da hipótesis, nunca un veredicto.",
     ej3, {}, lee, ninguna, true, "obs_diagnosticar", false},
    {"obs.chequeo_previo", cuadro, "Chequeo antes de salir en vivo",
     "Mira en dos segundos si está todo listo para empezar el directo: micro, escena de inicio, clips y rendimiento. Sólo mira; no cambia nada.",
     ej4, {}, lee, ninguna, true, "obs_chequeo_previo", false},
    {"obs.respaldar", cuadro, "Guardar cómo está todo ahora",
     "Guarda una instantánea de la configuración de OBS para poder volver a ella.",
     ej5, {}, lee, ninguna, true, "obs_respaldar", false},
    {"obs.restaurar", cuadro, "Dejarlo como estaba",
     "Devuelve OBS al estado de un respaldo anterior.",
     ej6, arg6, modifica, clic, true, "obs_restaurar", false},
    {"obs.cambiar_escena", cuadro, "Cambiar la escena al aire",
     "Pone al aire otra escena de OBS.",
     ej7, arg7, modifica, ninguna, true, "obs_cambiar_escena", false},
    {"obs.ver_fuente", cuadro, "Mostrar u ocultar una fuente",
     "Enciende o apaga la visibilidad de una fuente dentro de una escena.",
     ej8, arg8, modifica, ninguna, true, "obs_ver_fuente", false},
    {"obs.mover_fuente", cuadro, "Mover una fuente",
     "Coloca una fuente en otra posición de la escena.",
     ej9, arg9, modifica, ninguna, true, "obs_mover_fuente", false},
    {"obs.cambiar_salida", cuadro, "Cambiar resolución y FPS de salida",
     "Ajusta a cuánta resolución y a cuántos fotogramas sale la emisión. No toca la resolución base del lienzo.",
     ej10, arg10, modifica, clic, true, "obs_cambiar_salida", false},
    {"obs.cambiar_bitrate", cuadro, "Cambiar el bitrate",
     "Ajusta a cuántos kbps sale la emisión. Si ya estás en directo se aplica al momento, sin cortar. Conserva el resto de ajustes del codificador.",
     ej11, arg11, modifica, clic, true, "obs_cambiar_bitrate", false},
    {"obs.iniciar_emision", cuadro, "Empezar a emitir",
     "Pone la emisión al aire.",
     ej12, {}, controla, ninguna, true, "obs_iniciar_emision", false},
    {"obs.detener_emision", cuadro, "Terminar la emisión",
     "Corta el directo. Los espectadores lo ven caerse y no se deshace.",
     ej13, {}, controla, palabra, false, "obs_detener_emision", false},
    {"obs.iniciar_grabacion", cuadro, "Empezar a grabar",
     "Empieza a grabar el vídeo del directo en tu propio disco.",
     ej14, {}, controla, ninguna, true, "obs_iniciar_grabacion", false},
    {"obs.detener_grabacion", cuadro, "Parar la grabación",
     "Para la grabación y dice dónde quedó el archivo de vídeo.",
     ej15, {}, controla, ninguna, true, "obs_detener_grabacion", false},
    {"audio.silenciar_fuente", eco, "Silenciar o activar el sonido de una fuente",
     "Quita o devuelve el sonido de una fuente del mezclador de OBS: el micro, el juego, el escritorio.",
     ej16, arg16, modifica, ninguna, true, "obs_silenciar_fuente", false},
    {"audio.ajustar_volumen", eco, "Ajustar el volumen de una fuente",
     "Pone el volumen de una fuente del mezclador a unos decibelios concretos, de -60 a 0. Se puede decir «micro», «juego» o el nombre de la fuente.",
     ej17, arg17, modifica, ninguna, true, "obs_ajustar_volumen", false},
    {"obs.camara_virtual", cuadro, "Encender o apagar la cámara virtual",
     "Enciende o apaga la cámara virtual de OBS: la que ven Discord, Zoom o quien capture «OBS Virtual Camera».",
     ej18, arg18, controla, ninguna, true, "obs_camara_virtual", false},
    {"obs.activar_clips", cuadro, "Activar los clips",
     "Enciende la repetición instantánea de OBS para poder guardar los últimos segundos cuando pase algo. Sólo guarda desde que se enciende: lo anterior no se puede recuperar.",
     ej19, {}, controla, ninguna, true, "obs_activar_clips", false},
    {"obs.guardar_clip", cuadro, "Guardar un clip",
     "Guarda en un archivo nuevo lo que acaba de pasar en el directo, usando la repetición instantánea de OBS. No pisa ni borra nada.",
     ej20, {}, controla, ninguna, true, "obs_guardar_clip", false},
    {"estudio.abrir", cuadro, "Abrir el estudio",
     "Lleva al streamer a una sección del estudio de david: diseños (pantallas y overlays), alertas, audio, Stream Deck y luces, Telegram o el marketplace de plantillas. Sólo navega: no cambia nada.",
     ej21, arg21, lee, ninguna, true, "david_leer", false},
    {"estudio.crear_disenos", cuadro, "Crear los diseños del directo",
     "Genera los siete diseños de david (empezamos pronto, pausa, final, charlando, banner, marco de cámara y alertas) con un tema, y los guarda como archivos locales listos para OBS.",
     ej22, arg22, modifica, clic, true, "estudio_escribir", false},
    {"estudio.disenar_a_medida", cuadro, "Diseñar tu kit a medida",
     "Diseña DESDE CERO el custom del streamer con la IA (sus siete piezas: empezamos, pausa, final, charla, banner, marco y alertas) a partir de su ficha y el concepto que eligió, lo comprueba, lo mira pintado y corrige lo que se ve mal, y lo deja listo para OBS. Si sus escenas ya usan diseños de david, pasan al nuevo. Tarda unos siete minutos (un cambio, unos tres). Para un cambio sobre el kit que ya tiene, «cambio».",
     ej23, arg23, modifica, clic, true, "estudio_disenar_a_medida", false},
    {"estudio.montar_directo", cuadro, "Montar el directo entero en OBS",
     "Crea en OBS cinco escenas con los diseños ya colocados: empezamos pronto, juego, charlando, vuelvo enseguida y gracias por ver. No pisa nada de lo que ya hay y se deshace con un botón.",
     ej24, arg24, modifica, clic, true, "estudio_montar", false},
    {"estudio.montar_escena", cuadro, "Montar una escena",
     "Crea en OBS UNA escena ya maquetada con su diseño: empezamos (pantalla de espera), juego (captura del juego con la cámara y su marco en una esquina), charla (la cámara grande en un marco), pausa (vuelvo enseguida) o final. Reutiliza la cámara si ya existe. Se deshace con un botón.",
     ej25, arg25, modifica, clic, true, "estudio_montar", false},
    {"estudio.probar_alerta", cuadro, "Probar una alerta en OBS",
     "Enseña una alerta de ejemplo en la capa de alertas de OBS, para ver cómo queda en pantalla.",
     ej26, arg26, controla, ninguna, true, "alertas_probar", false},
    {"estudio.reloj", cuadro, "Poner un reloj",
     "Pone en una escena que ya existe un reloj de david con la hora del PC, con los colores del tema. Local: sin webs de terceros. Se quita con «déjalo como estaba».",
     ej27, arg27, modifica, clic, true, "david_ejecutar", false},
    {"estudio.chat", cuadro, "Poner el chat en pantalla",
     "Pone en una escena que ya existe el chat del canal de Twitch, con los colores del tema: un archivo de david que lee el chat directo de Twitch (como un espectador sin cuenta), sin KapChat ni webs de terceros, y que funciona aunque david esté cerrado. Respeta lo que borren los moderadores. Se quita con «déjalo como estaba».",
     ej28, arg28, modifica, clic, true, "david_ejecutar", false},
    {"estudio.cuenta_atras", cuadro, "Poner una cuenta atrás",
     "Pone en una escena que ya existe una cuenta atrás de david que empieza cada vez que la escena sale al aire y, si se pide, suena algo al terminar (en el directo, como una fuente de audio de OBS). Local: sin webs de terceros. Ojo: los diseños «empezamos» y «pausa» de david ya traen la suya.",
     ej29, arg29, modifica, clic, true, "david_ejecutar", false},
    {"estudio.viewers", cuadro, "Poner un contador de viewers",
     "Pone en una escena que ya existe un contador de espectadores en vivo de su canal de Twitch, con los colores del tema; se actualiza solo cada 30 s y se esconde fuera de directo. El número es público: lo lee el servidor de david de Twitch, sin que tenga que conectar su cuenta. Se quita con «déjalo como estaba».",
     ej30, arg30, modifica, clic, true, "david_ejecutar", false},
    {"estudio.capa_alertas", cuadro, "Poner la capa de alertas en una escena",
     "Añade la capa de alertas de david a una escena que ya existe (la del juego, por ejemplo). Si ya hay una capa en otra escena, se reutiliza la misma, para que cada alerta salga una vez.",
     ej31, arg31, modifica, clic, true, "david_ejecutar", false},
    {"audio.preparar_micro", eco, "Preparar el micro",
     "Pone en el micro de OBS la cadena de filtros de las guías: quitar ruido, puerta, compresor y limitador. Se quitan con un botón.",
     ej32, arg32, modifica, clic, true, "audio_preparar_micro", false},
    {"sistema.abrir_programa", base, "Abrir un programa",
     "Abre un programa que el usuario ya tiene instalado (OBS, el navegador, Discord…). david enseña cuál antes de abrirlo y no le pasa ningún parámetro.",
     ej33, arg33, controla, clic, true, "sistema_abrir_programa", false},
    {"sistema.buscar_programa", base, "Buscar un programa para instalar",
     "Busca en winget, el gestor que trae Windows, los programas que coinciden con lo que pide el usuario, para que elija cuál instalar. Sólo mira: instalar es otro paso que el usuario confirma.",
     ej34, arg34, lee, ninguna, true, "sistema_buscar_programa", false},
    {"sistema.abrir_windows_update", base, "Abrir Windows Update",
     "Lleva a la pantalla de Windows Update. david no instala las actualizaciones del sistema: eso necesita permisos de administrador y lo hace el usuario desde ahí.",
     ej35, {}, controla, clic, true, "sistema_abrir_windows_update", false},
    {"obs.borrar_escena", cuadro, "Borrar una escena",
     "Borra una escena de OBS. Antes guarda toda la configuración, así que «déjalo como estaba» la devuelve con sus fuentes, ajustes, filtros y posiciones. No borra la escena que está al aire mientras emites.",
     ej36, arg36, modifica, clic, true, "obs_borrar_escena", false},
    {"obs.borrar_fuente", cuadro, "Borrar una fuente de una escena",
     "Quita una fuente de una escena de OBS (no sólo la oculta). Antes guarda toda la configuración, así que se puede devolver tal cual con sus ajustes, filtros y posición.",
     ej37, arg37, modifica, clic, true, "obs_borrar_fuente", false},
}};

// Joined to FILAS by id, not by position, though the order is kept the same to make comparing
// easy. Nothing ties the two at compile time: a mistyped id leaves that action without an English
// title, and a missing row becomes an empty entry at the end. Adding, renaming or removing an
// action means touching both tables and both sizes.
const std::array<TituloIngles, 38> TITULOS_INGLES = {{
    {"obs.listar_escenas", "See the scenes"},
    {"obs.listar_fuentes", "See a scene's sources"},
    {"obs.ver_salud", "Check how the stream is doing"},
    {"obs.diagnosticar", "Explain why it's going wrong"},
    {"obs.chequeo_previo", "Pre-stream check"},
    {"obs.respaldar", "Save how everything is now"},
    {"obs.restaurar", "Put it back as it was"},
    {"obs.cambiar_escena", "Switch the live scene"},
    {"obs.ver_fuente", "Show or hide a source"},
    {"obs.mover_fuente", "Move a source"},
    {"obs.cambiar_salida", "Change output resolution and FPS"},
    {"obs.cambiar_bitrate", "Change the bitrate"},
    {"obs.iniciar_emision", "Start streaming"},
    {"obs.detener_emision", "End the stream"},
    {"obs.iniciar_grabacion", "Start recording"},
    {"obs.detener_grabacion", "Stop recording"},
    {"audio.silenciar_fuente", "Mute or unmute a source"},
    {"audio.ajustar_volumen", "Adjust a source's volume"},
    {"obs.camara_virtual", "Turn the virtual camera on or off"},
    {"obs.activar_clips", "Turn on clips"},
    {"obs.guardar_clip", "Save a clip"},
    {"estudio.abrir", "Open the studio"},
    {"estudio.crear_disenos", "Create the stream designs"},
    {"estudio.disenar_a_medida", "Design the custom kit"},
    {"estudio.montar_directo", "Set up the whole stream in OBS"},
    {"estudio.montar_escena", "Set up a scene"},
    {"estudio.probar_alerta", "Test an alert in OBS"},
    {"estudio.reloj", "Add a clock"},
    {"estudio.chat", "Show the chat on screen"},
    {"estudio.cuenta_atras", "Add a countdown"},
    {"estudio.viewers", "Add a viewer counter"},
    {"estudio.capa_alertas", "Add the alert layer to a scene"},
    {"audio.preparar_micro", "Set up the mic"},
    {"sistema.abrir_programa", "Open a program"},
    {"sistema.buscar_programa", "Find a program to install"},
    {"sistema.abrir_windows_update", "Open Windows Update"},
    {"obs.borrar_escena", "Delete a scene"},
    {"obs.borrar_fuente", "Delete a source from a scene"},
}};

}  // namespace obs::acciones::catalogo
