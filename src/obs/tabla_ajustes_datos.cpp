// The rows of what may be written into OBS, as constant data, kept apart from
// the code that reads them so the table can be read, and reviewed, as one
// block. Each row says where its bound comes from.

#include "obs/tabla_ajustes.hpp"

#include "obs/reglas_efectivas.hpp"

namespace obs::reglas_ajustes {

namespace {

// These three letters fill the first column of each row. The class is part of what identifies a
// row, beside the kind and the key: "color" has one row under E for the colour source, others
// under F for the colour filter and the mask, and another under T for the fade to a colour. A row
// filed under the wrong letter still compiles, but a lookup that gives the right class no longer
// finds it, and its setting then counts as one the table does not name.
constexpr Clase E = Clase::entrada;
// Filter rows show why kind ids carry their version. "opacity" in color_filter is a whole number
// from 0 to 100, while in color_filter_v2 it is a decimal from 0 to 1: the value 50 fits the first
// and is far past the bound of the second. When a filter gains a new version, compare the scale of
// each setting before adding the new id to an existing `tipos` list, because every kind in that
// list gets the same type and bounds.
constexpr Clase F = Clase::filtro;
// Transition rows cover the ones OBS uses between scenes. The step between pictures of a slideshow
// is a different thing: it is the "transition" setting of a source, so its row is under E and
// holds the short values cut, fade, swipe and slide, not kind ids such as swipe_transition. The
// kinds fade_transition and cut_transition have no row in FILAS, since they take no setting; they
// are named in SIN_AJUSTES with this same letter.
constexpr Clase T = Clase::transicion;

using enum Tipo;

// The largest side OBS's crop, scroll and source windows offer.
constexpr double LADO = 8192;
// The most a 32-bit setting holds, for the ids OBS keeps as numbers.
constexpr double I32 = 2147483647;

// Where a bound comes from.
constexpr std::string_view VENTANA = "la ventana de ajustes de OBS";
// Rows with this origin come in two shapes. Most are `opcion`, where the allowed values are
// spelled out and anything else is refused; numbers are written there as text, so "0|1|2" stands
// for 0, 1 and 2. Others are `entero`, where the list depends on the machine and the table can
// hold only a range: "input" of v4l2_input takes any whole number from -1 to 255, whether or not
// the camera has that input. Values in a shared row are allowed for each of its kinds, as with
// "color_range".
constexpr std::string_view LISTA = "la lista que ofrece OBS";
// This is the origin text and `si_no` is the type: they differ only in case and sit at opposite
// ends of a row. Bounds, length and lists stay empty in these rows because the type alone decides
// what is allowed. Do not assume the type from the key: "buffering" is a yes/no in v4l2_input but
// one of 0, 1 and 2 in dshow_input, and "is_local_file" is a yes/no in browser_source but an
// `opcion` with the single value true in ffmpeg_source.
constexpr std::string_view SI_NO = "una casilla de OBS";
// Red is in the lowest byte and alpha in the highest, so the order is the reverse of the usual web
// notation: opaque red is 0xFF0000FF, or 4278190335, and opaque blue is 0xFFFF0000, or 4294901760.
// Passing a web RRGGBB number unchanged swaps red and blue and leaves alpha at 0. Both examples
// are above 2147483647, so a signed 32-bit integer cannot carry them. The rows leave their minimum
// and maximum at 0 because the range belongs to the type `color`, not to the row.
constexpr std::string_view COLOR = "un color de OBS (0xAABBGGRR)";
// The 256 in this text is repeated as `largo` in each row that uses it, and it is the row that
// sets the bound; change both together. The count is in bytes, so a window title with accents
// reaches it with fewer letters than a plain one. The camera of v4l2_input has the same length but
// its own origin text, because it also fills `opciones` with prefixes: "/dev/video0" begins with
// one of them, while a path under a home folder begins with neither and is refused.
constexpr std::string_view ID = "un nombre que lista OBS; 256 bytes bastan para cualquiera";
// A text source keeps every different letter it draws in one texture of
// 2048×2048 until its font changes (reglas_efectivas.hpp): the letters come
// from a closed set and the size is the largest at which OBS's standard set
// and that whole set fit together, each letter taken as a square of the size.
constexpr double LETRA_MAXIMA_TEXTO = LETRA_MAXIMA;
// Two different quantities here are both 156: the letter size and the number of slots the letters
// need. At that size 13 squares take 13 × 156 = 2028 of the 2048 pixels, so 13 rows of 13 give 169
// places, enough for 156. At 158 only 12 fit on a side, which gives 144, too few. Adding letters
// to the closed set therefore can force the size down. The numbers in this text are typed by hand,
// while the row takes its bound from LETRA_MAXIMA, so a change there must be copied here.
constexpr std::string_view LETRA_FT2 =
    "156: OBS 29 dibuja cada letra distinta en una textura de 2048×2048 (texbuf_w y texbuf_h de text-freetype2) y "
    "las guarda hasta que cambia la letra; a este tamaño caben juntas sus 93 letras de siempre y todo el juego que "
    "escribo (156 huecos), contando cada letra como un cuadrado del tamaño. Medido: el juego entero cabe hasta 203 "
    "en la más ancha de las 22 letras DejaVu (1,30 veces) y un OBS real se cerró a 220. Antes 157; su ventana "
    "ofrece hasta 1024, y sin letra en el paso se juzga la que OBS tiene o la de fábrica (256), a la que un texto "
    "que no cambia de letra sólo añade las letras que caben";
// The two limits do separate work. The texture fills with different letters, not with length: 500
// times the same letter costs one slot, while a series of short texts, each with new letters,
// would keep adding slots until the font changes. That is why the protection is the closed set,
// whose total is counted once for all texts in any order, and why raising the 500 bytes would not
// endanger the texture but widening the set would. The set is enforced through the type `letras`;
// changing the row to `texto` would leave only the length.
constexpr std::string_view TEXTO_FT2 =
    "sólo letras del juego cerrado (ASCII imprimible, las letras y signos del español y los de uso común: 156 "
    "huecos en la textura, sea cual sea el orden de los textos); 500 bytes bastan para un rótulo";
// This bound is borrowed, not measured on Windows: the GDI+ row uses the same LETRA_MAXIMA_TEXTO
// as the FreeType row, so raising that constant for one raises it for the other. A test on Windows
// that supports another size calls for a constant of its own and a new text here. In both font
// rows the range from 1 to the maximum applies to the size inside the font object, and the 100
// that follows it is the most bytes its face and style may have.
constexpr std::string_view LETRA_GDI =
    "no más ancha que la del texto FreeType (156) hasta que una prueba en Windows muestre otra cosa; su ventana "
    "ofrece hasta 1024";
// The type and the length match those of the FreeType row, so the table puts the same limits on a
// title whichever of the two text sources draws it. The 500 counts bytes, not letters: JSON text
// is UTF-8, where "ñ" takes two bytes, so 300 of them make 600 bytes and are refused, while 300
// plain letters pass. If a test on Windows justifies a wider limit, change the type or `largo` in
// the row; this text only explains them.
constexpr std::string_view TEXTO_GDI =
    "como el texto FreeType: el mismo juego de letras y 500 bytes, hasta que una prueba en Windows muestre otra "
    "cosa (antes 1000 bytes de cualquier letra)";
// The allowed endings are in the row's `extensiones`, and they depend on the kind even when the
// key is the same: "local_file" takes MEDIOS in ffmpeg_source and PAGINAS in browser_source, so a
// page passes in the second and is refused in the first. A check must therefore pick the row by
// kind as well as by key. An empty path is allowed by the type. The slideshow has its own origin
// text because its `largo` of 1000 counts pictures in the list, not anything about one path.
constexpr std::string_view ARCHIVO = "los tipos de archivo que la ventana de OBS ofrece";
// One row uses this, the "url" of browser_source, with 2048 bytes; the number is not in the text,
// so it can change in the row alone. The count is of the address as written, so an escaped space,
// "%20", takes three bytes. The type `direccion` takes an empty text or an http or https address,
// which leaves out file addresses: a page on the computer goes through "local_file" instead, where
// its ending is checked against PAGINAS.
constexpr std::string_view DIRECCION = "más de lo que una dirección necesita";
// The upper bound in these rows is built from LADO, but the lower one varies with the setting: 0
// for a crop that may be absent, 1 for a side that must exist, 32 for the text box, and -8192 for
// the right and bottom of crop_filter. The camera resolution of v4l2_input packs both sides in one
// number: 1920×1080 is 1920 × 65536 + 1080 = 125830200, and the largest allowed, 8192 × 65536 +
// 8192 = 536879104, still fits a signed 32-bit integer.
constexpr std::string_view LADO_VENTANA = "el mayor tamaño que la ventana de OBS ofrece";
// The render delay keeps delay × frame rate frames of its source
// (MEMORIA_DE_IMAGEN_POR_FUENTE in reglas_efectivas.hpp); the last gate
// judges them against the source's size and its other picture filters.
constexpr std::string_view RETRASO_IMAGEN =
    "la ventana de OBS ofrece hasta 500; además guarda retraso × imágenes por segundo copias de la fuente "
    "(plugins/obs-filters/gpu-delay.c), y con los otros filtros de imagen de la fuente no pueden pasar de lo que "
    "ocupan 4 de 8192×8192×4 bytes (1 GB): 500 ms a 60 imágenes por segundo caben en una cámara de 1080p (250 MB), "
    "en una fuente de 8192×8192 sólo 83 ms";

// The file kinds each setting opens, as OBS's own file dialogs list them.
constexpr std::string_view IMAGENES = "bmp tga png jpeg jpg jxr gif psd webp";
// Three rows share this list: the media source's file, the stinger's video and its track matte. An
// ending added for one is opened for all three, so give a row its own list if they must differ.
// Write the endings in lower case, without the dot and with a single space between them, because
// the list is split at each space. "gif" is here and in IMAGENES too, so such a file may go into a
// media source or an image source.
constexpr std::string_view MEDIOS = "mp4 m4v ts mov mxf flv mkv avi gif webm wmv mp3 aac ogg wav opus flac m4a";
// Used by browser_source alone, and kept apart from MEDIOS so that a media source does not take a
// page nor a browser source a video through its file setting. Both spellings are needed because an
// ending is compared with the items of the list: with only "html", a page saved as .htm would be
// refused. A picture such as .svg or .png is not a page here, and goes through image_source if
// IMAGENES has its ending.
constexpr std::string_view PAGINAS = "html htm";

// OBS's own wipe images, by the bare names its list offers.
constexpr std::string_view BARRIDOS =
    "barndoor-botleft.png|barndoor-h.png|barndoor-topleft.png|barndoor-v.png|blinds-h.png|box-botleft.png|"
    "box-botright.png|box-topleft.png|box-topright.png|burst.png|checkerboard-small.png|circles.png|clock.png|"
    "cloud.png|curtain.png|fan.png|fractal.png|iris.png|linear-h.png|linear-topleft.png|linear-topright.png|"
    "linear-v.png|parallel-zigzag-h.png|parallel-zigzag-v.png|sinus9.png|spiral.png|square.png|squares.png|"
    "stripes.png";

// Values are given by position, in the order of the fields of Fila: class, kinds, key, type,
// minimum, maximum, length, options, extensions, name, origin. The last four are all text, so
// swapping two compiles: a list of endings placed one column early would become options. A kind
// and key must meet in one row per class. The same key may return with other kinds, as
// "attack_time" does: 0 to 10000 in noise_gate_filter, 1 to 500 in compressor_filter, 1 to 100 in
// expander_filter. Before adding a kind to a row, look for that key elsewhere.
constexpr Fila FILAS[] = {
    // ---- Sources -------------------------------------------------------------------
    {E, "color_source color_source_v2 color_source_v3", "color", color, 0, 0, 0, {}, {}, "el color", COLOR},
    {E, "color_source color_source_v2 color_source_v3", "width", entero, 1, LADO, 0, {}, {},
     "el ancho de la fuente de color", LADO_VENTANA},
    {E, "color_source color_source_v2 color_source_v3", "height", entero, 1, LADO, 0, {}, {},
     "el alto de la fuente de color", LADO_VENTANA},

    {E, "image_source", "file", archivo, 0, 0, 1024, {}, IMAGENES, "la imagen", ARCHIVO},
    {E, "image_source", "unload", si_no, 0, 0, 0, {}, {}, "descargar la imagen al ocultarla", SI_NO},
    {E, "image_source", "linear_alpha", si_no, 0, 0, 0, {}, {}, "la transparencia lineal", SI_NO},

    {E, "slideshow slideshow_v2", "files", archivos, 0, 0, 1000, {}, IMAGENES, "las imágenes",
     "los tipos de imagen que la ventana de OBS ofrece; 1000 imágenes como mucho"},
    {E, "slideshow slideshow_v2", "slide_time", entero, 50, 3600000, 0, {}, {},
     "el tiempo entre imágenes en milisegundos", VENTANA},
    {E, "slideshow slideshow_v2", "transition", opcion, 0, 0, 0, "cut|fade|swipe|slide", {},
     "el paso entre imágenes", LISTA},
    {E, "slideshow slideshow_v2", "transition_speed", entero, 0, 3600000, 0, {}, {},
     "la duración del paso entre imágenes en milisegundos", VENTANA},
    {E, "slideshow slideshow_v2", "loop", si_no, 0, 0, 0, {}, {}, "repetir", SI_NO},
    {E, "slideshow slideshow_v2", "hide", si_no, 0, 0, 0, {}, {}, "ocultar al terminar", SI_NO},
    {E, "slideshow slideshow_v2", "randomize", si_no, 0, 0, 0, {}, {}, "el orden al azar", SI_NO},
    {E, "slideshow slideshow_v2", "playback_behavior", opcion, 0, 0, 0, "always_play|stop_restart|pause_unpause",
     {}, "qué hace al ocultarla", LISTA},
    {E, "slideshow slideshow_v2", "slide_mode", opcion, 0, 0, 0, "mode_auto|mode_manual", {},
     "el modo de la presentación", LISTA},
    // OBS reads the two numbers into ints and sizes its texture by them: a
    // side of 2^31 smashed its stack.
    {E, "slideshow slideshow_v2", "use_custom_size", tamano, 1, LADO, 40, {}, {},
     "el tamaño de la presentación", LADO_VENTANA},

    {E, "ffmpeg_source", "local_file", archivo, 0, 0, 1024, {}, MEDIOS, "el archivo", ARCHIVO},
    // Off, a media source opens any address it is given: only on.
    {E, "ffmpeg_source", "is_local_file", opcion, 0, 0, 0, "true", {}, "el archivo local",
     "sólo archivos de este equipo"},
    {E, "ffmpeg_source", "looping", si_no, 0, 0, 0, {}, {}, "repetir", SI_NO},
    {E, "ffmpeg_source", "restart_on_activate", si_no, 0, 0, 0, {}, {}, "empezar de nuevo al mostrarla", SI_NO},
    {E, "ffmpeg_source", "close_when_inactive", si_no, 0, 0, 0, {}, {}, "cerrar el archivo al ocultarla", SI_NO},
    {E, "ffmpeg_source", "speed_percent", entero, 1, 200, 0, {}, {}, "la velocidad en porcentaje", VENTANA},
    {E, "ffmpeg_source", "hw_decode", si_no, 0, 0, 0, {}, {}, "la decodificación por hardware", SI_NO},
    {E, "ffmpeg_source", "clear_on_media_end", si_no, 0, 0, 0, {}, {}, "quedar en negro al terminar", SI_NO},
    {E, "ffmpeg_source", "linear_alpha", si_no, 0, 0, 0, {}, {}, "la transparencia lineal", SI_NO},

    {E, "browser_source", "url", direccion, 0, 0, 2048, {}, {}, "la dirección", DIRECCION},
    {E, "browser_source", "is_local_file", si_no, 0, 0, 0, {}, {}, "el archivo local", SI_NO},
    {E, "browser_source", "local_file", archivo, 0, 0, 1024, {}, PAGINAS, "la página", ARCHIVO},
    {E, "browser_source", "width", entero, 1, LADO, 0, {}, {}, "el ancho de la fuente de navegador", LADO_VENTANA},
    {E, "browser_source", "height", entero, 1, LADO, 0, {}, {}, "el alto de la fuente de navegador", LADO_VENTANA},
    {E, "browser_source", "fps", entero, 1, 60, 0, {}, {}, "los fotogramas por segundo de la fuente de navegador",
     VENTANA},
    {E, "browser_source", "fps_custom", si_no, 0, 0, 0, {}, {}, "los fotogramas a medida", SI_NO},
    {E, "browser_source", "reroute_audio", si_no, 0, 0, 0, {}, {}, "el audio por OBS", SI_NO},
    {E, "browser_source", "restart_when_active", si_no, 0, 0, 0, {}, {}, "recargar al mostrarla", SI_NO},
    {E, "browser_source", "shutdown", si_no, 0, 0, 0, {}, {}, "apagar al ocultarla", SI_NO},

    // Windows' text source. Reading the text from a file is no setting a plan
    // writes: any readable file would go on stream.
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "text", letras, 0, 0, 500, {}, {}, "el texto", TEXTO_GDI},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "font", letra, 1, LETRA_MAXIMA_TEXTO, 100, {}, {}, "la letra",
     LETRA_GDI},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "color", color, 0, 0, 0, {}, {}, "el color", COLOR},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "opacity", entero, 0, 100, 0, {}, {}, "la opacidad del texto",
     VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "bk_color", color, 0, 0, 0, {}, {}, "el color del fondo", COLOR},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "bk_opacity", entero, 0, 100, 0, {}, {},
     "la opacidad del fondo del texto", VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "align", opcion, 0, 0, 0, "left|center|right", {},
     "la alineación del texto", LISTA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "valign", opcion, 0, 0, 0, "top|center|bottom", {},
     "la alineación vertical del texto", LISTA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "gradient", si_no, 0, 0, 0, {}, {}, "el degradado", SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "gradient_color", color, 0, 0, 0, {}, {},
     "el color del degradado", COLOR},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "gradient_dir", numero, 0, 360, 0, {}, {},
     "la dirección del degradado en grados", VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "gradient_opacity", entero, 0, 100, 0, {}, {},
     "la opacidad del degradado", VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "outline", si_no, 0, 0, 0, {}, {}, "el contorno", SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "outline_color", color, 0, 0, 0, {}, {},
     "el color del contorno", COLOR},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "outline_size", entero, 1, 20, 0, {}, {},
     "el grosor del contorno", VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "outline_opacity", entero, 0, 100, 0, {}, {},
     "la opacidad del contorno", VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "extents", si_no, 0, 0, 0, {}, {}, "el tamaño fijo del texto",
     SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "extents_cx", entero, 32, LADO, 0, {}, {},
     "el ancho del cuadro de texto", LADO_VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "extents_cy", entero, 32, LADO, 0, {}, {},
     "el alto del cuadro de texto", LADO_VENTANA},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "extents_wrap", si_no, 0, 0, 0, {}, {}, "el ajuste de línea",
     SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "vertical", si_no, 0, 0, 0, {}, {}, "el texto vertical",
     SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "antialiasing", si_no, 0, 0, 0, {}, {}, "el suavizado", SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "chatlog", si_no, 0, 0, 0, {}, {}, "el registro de chat",
     SI_NO},
    {E, "text_gdiplus text_gdiplus_v2 text_gdiplus_v3", "chatlog_lines", entero, 1, 1000, 0, {}, {},
     "las líneas del registro de chat", VENTANA},

    // The FreeType text source (Linux, macOS). Its glyphs go into one atlas
    // of fixed size and stay there until the font changes: the letters come
    // from a closed set, at a size where the whole set fits (and the last
    // gate judges the size OBS will draw at, the font's default included).
    {E, "text_ft2_source text_ft2_source_v2", "text", letras, 0, 0, 500, {}, {}, "el texto", TEXTO_FT2},
    {E, "text_ft2_source text_ft2_source_v2", "font", letra, 1, LETRA_MAXIMA_TEXTO, 100, {}, {}, "la letra",
     LETRA_FT2},
    {E, "text_ft2_source text_ft2_source_v2", "color1", color, 0, 0, 0, {}, {}, "el color", COLOR},
    {E, "text_ft2_source text_ft2_source_v2", "color2", color, 0, 0, 0, {}, {}, "el segundo color", COLOR},
    {E, "text_ft2_source text_ft2_source_v2", "outline", si_no, 0, 0, 0, {}, {}, "el contorno", SI_NO},
    {E, "text_ft2_source text_ft2_source_v2", "drop_shadow", si_no, 0, 0, 0, {}, {}, "la sombra", SI_NO},
    {E, "text_ft2_source text_ft2_source_v2", "custom_width", entero, 0, LADO, 0, {}, {}, "el ancho del texto",
     LADO_VENTANA},
    {E, "text_ft2_source text_ft2_source_v2", "word_wrap", si_no, 0, 0, 0, {}, {}, "el ajuste de línea", SI_NO},
    {E, "text_ft2_source text_ft2_source_v2", "antialiasing", si_no, 0, 0, 0, {}, {}, "el suavizado", SI_NO},
    {E, "text_ft2_source text_ft2_source_v2", "log_mode", si_no, 0, 0, 0, {}, {}, "el registro de chat", SI_NO},
    {E, "text_ft2_source text_ft2_source_v2", "log_lines", entero, 1, 1000, 0, {}, {}, "las líneas del registro de chat",
     VENTANA},

    // Audio devices, picked by the id OBS lists; the id opens nothing by path.
    {E, "wasapi_input_capture wasapi_output_capture pulse_input_capture pulse_output_capture alsa_input_capture "
        "coreaudio_input_capture coreaudio_output_capture",
     "device_id", identificador, 0, 0, 256, {}, {}, "el dispositivo", ID},
    {E, "wasapi_input_capture wasapi_output_capture", "use_device_timing", si_no, 0, 0, 0, {}, {},
     "el reloj del dispositivo", SI_NO},
    {E, "wasapi_process_output_capture", "window", identificador, 0, 0, 256, {}, {}, "la ventana", ID},
    {E, "wasapi_process_output_capture window_capture game_capture", "priority", opcion, 0, 0, 0, "0|1|2", {},
     "cómo reconocer la ventana", LISTA},

    // Windows' camera.
    {E, "dshow_input", "video_device_id", identificador, 0, 0, 256, {}, {}, "la cámara", ID},
    {E, "dshow_input", "res_type", opcion, 0, 0, 0, "0|1", {}, "el tipo de resolución de la cámara", LISTA},
    {E, "dshow_input", "resolution", tamano, 1, LADO, 40, {}, {}, "la resolución de la cámara", LADO_VENTANA},
    {E, "dshow_input", "fps_type", opcion, 0, 0, 0, "0|1|2", {}, "los fotogramas de la cámara", LISTA},
    {E, "dshow_input", "frame_interval", entero, -1, 10000000, 0, {}, {},
     "el intervalo entre fotogramas de la cámara", "de un fotograma por segundo a lo que pida la cámara"},
    {E, "dshow_input", "video_format", entero, 0, 400, 0, {}, {}, "el formato de vídeo de la cámara",
     "los formatos que OBS enumera"},
    {E, "dshow_input", "color_space", opcion, 0, 0, 0, "default|709|601|2100PQ|2100HLG", {},
     "el espacio de color de la cámara", LISTA},
    {E, "dshow_input v4l2_input", "color_range", opcion, 0, 0, 0, "default|partial|full|0|1|2", {},
     "el rango de color de la cámara", LISTA},
    {E, "dshow_input", "buffering", opcion, 0, 0, 0, "0|1|2", {}, "el búfer de la cámara", LISTA},
    {E, "dshow_input", "deactivate_when_not_showing", si_no, 0, 0, 0, {}, {}, "apagar la cámara al ocultarla", SI_NO},
    {E, "dshow_input", "flip_vertically", si_no, 0, 0, 0, {}, {}, "voltear la imagen", SI_NO},
    {E, "dshow_input", "audio_output_mode", opcion, 0, 0, 0, "0|1|2", {}, "la salida del audio de la cámara", LISTA},
    {E, "dshow_input", "use_custom_audio_device", si_no, 0, 0, 0, {}, {}, "otro dispositivo de audio", SI_NO},
    {E, "dshow_input", "audio_device_id", identificador, 0, 0, 256, {}, {}, "el dispositivo de audio", ID},
    {E, "dshow_input", "hw_decode", si_no, 0, 0, 0, {}, {}, "la decodificación por hardware", SI_NO},

    // Linux's camera: a video device of the system's own folders and no other file.
    {E, "v4l2_input", "device_id", identificador, 0, 0, 256, "/dev/video|/dev/v4l/", {}, "la cámara",
     "los dispositivos de vídeo que lista OBS"},
    {E, "v4l2_input", "input", entero, -1, 255, 0, {}, {}, "la entrada de la cámara", LISTA},
    {E, "v4l2_input", "pixelformat", entero, -1, 4294967295.0, 0, {}, {}, "el formato de la cámara", LISTA},
    {E, "v4l2_input", "standard", entero, -1, I32, 0, {}, {}, "la norma de vídeo de la cámara", LISTA},
    {E, "v4l2_input", "dv_timing", entero, -1, 255, 0, {}, {}, "la temporización de la cámara", LISTA},
    // Width and height in one number (width × 65536 + height), as OBS's list writes them.
    {E, "v4l2_input", "resolution", entero, -1, LADO * 65536 + LADO, 0, {}, {}, "la resolución de la cámara",
     LADO_VENTANA},
    {E, "v4l2_input", "framerate", entero, -1, I32, 0, {}, {}, "los fotogramas de la cámara", LISTA},
    {E, "v4l2_input", "auto_reset", si_no, 0, 0, 0, {}, {}, "reiniciar la cámara si se cuelga", SI_NO},
    {E, "v4l2_input", "timeout_frames", entero, 2, 120, 0, {}, {}, "los fotogramas de espera de la cámara", VENTANA},
    {E, "v4l2_input", "buffering", si_no, 0, 0, 0, {}, {}, "el búfer de la cámara", SI_NO},

    // Screen, window and game capture.
    {E, "monitor_capture", "monitor", entero, 0, 64, 0, {}, {}, "la pantalla", LISTA},
    {E, "monitor_capture", "monitor_id", identificador, 0, 0, 256, {}, {}, "la pantalla", ID},
    {E, "monitor_capture window_capture game_capture", "capture_cursor", si_no, 0, 0, 0, {}, {}, "el cursor", SI_NO},
    {E, "monitor_capture window_capture", "method", opcion, 0, 0, 0, "0|1|2", {}, "el método de captura", LISTA},
    {E, "monitor_capture window_capture", "force_sdr", si_no, 0, 0, 0, {}, {}, "forzar SDR", SI_NO},
    {E, "window_capture game_capture", "window", identificador, 0, 0, 256, {}, {}, "la ventana", ID},
    {E, "window_capture", "client_area", si_no, 0, 0, 0, {}, {}, "sólo el interior de la ventana", SI_NO},
    {E, "window_capture", "compatibility", si_no, 0, 0, 0, {}, {}, "la compatibilidad multiadaptador", SI_NO},
    {E, "game_capture", "capture_mode", opcion, 0, 0, 0, "any_fullscreen|window|hotkey", {}, "el modo de captura",
     LISTA},
    {E, "game_capture", "sli_compatibility", si_no, 0, 0, 0, {}, {}, "la compatibilidad SLI", SI_NO},
    {E, "game_capture", "allow_transparency", si_no, 0, 0, 0, {}, {}, "la transparencia", SI_NO},
    {E, "game_capture", "premultiplied_alpha", si_no, 0, 0, 0, {}, {}, "el alfa premultiplicado", SI_NO},
    {E, "game_capture", "limit_framerate", si_no, 0, 0, 0, {}, {}, "limitar los fotogramas", SI_NO},
    {E, "game_capture", "capture_overlays", si_no, 0, 0, 0, {}, {}, "las superposiciones", SI_NO},
    {E, "game_capture", "anti_cheat_hook", si_no, 0, 0, 0, {}, {}, "el enganche compatible con antitrampas", SI_NO},
    {E, "game_capture", "hook_rate", opcion, 0, 0, 0, "0|1|2|3", {}, "la frecuencia de enganche", LISTA},
    {E, "game_capture", "rgb10a2_space", opcion, 0, 0, 0, "srgb|2100pq", {}, "el espacio de color", LISTA},
    {E, "game_capture", "capture_audio", si_no, 0, 0, 0, {}, {}, "el audio del juego", SI_NO},
    // Linux's screen capture: which screen, never which X server (it would
    // connect wherever it is told, and hang there).
    {E, "xshm_input", "screen", entero, 0, 64, 0, {}, {}, "la pantalla", LISTA},
    {E, "xshm_input xcomposite_input", "show_cursor", si_no, 0, 0, 0, {}, {}, "el cursor", SI_NO},
    {E, "xshm_input xcomposite_input", "cut_top", entero, 0, LADO, 0, {}, {}, "el recorte por arriba", LADO_VENTANA},
    {E, "xshm_input xcomposite_input", "cut_left", entero, 0, LADO, 0, {}, {}, "el recorte por la izquierda",
     LADO_VENTANA},
    {E, "xshm_input xcomposite_input", "cut_right", entero, 0, LADO, 0, {}, {}, "el recorte por la derecha",
     LADO_VENTANA},
    {E, "xshm_input xcomposite_input", "cut_bot", entero, 0, LADO, 0, {}, {}, "el recorte por abajo", LADO_VENTANA},
    {E, "xcomposite_input", "capture_window", identificador, 0, 0, 256, {}, {}, "la ventana", ID},
    {E, "xcomposite_input", "include_border", si_no, 0, 0, 0, {}, {}, "el borde de la ventana", SI_NO},
    {E, "xcomposite_input", "exclude_alpha", si_no, 0, 0, 0, {}, {}, "sin transparencia", SI_NO},

    // ---- Filters (none that loads a plugin) ------------------------------------------
    {F, "gain_filter", "db", numero, -30, 30, 0, {}, {}, "la ganancia en dB", VENTANA},
    {F, "noise_suppress_filter noise_suppress_filter_v2", "suppress_level", entero, -60, 0, 0, {}, {},
     "la supresión de ruido en dB", VENTANA},
    {F, "noise_suppress_filter noise_suppress_filter_v2", "method", opcion, 0, 0, 0, "speex|rnnoise|denoiser", {},
     "el método de supresión de ruido", LISTA},
    {F, "noise_suppress_filter noise_suppress_filter_v2", "intensity", numero, 0, 1, 0, {}, {},
     "la intensidad de la supresión de ruido", VENTANA},
    {F, "noise_gate_filter", "open_threshold", numero, -96, 0, 0, {}, {},
     "el umbral de apertura de la puerta de ruido en dB", VENTANA},
    {F, "noise_gate_filter", "close_threshold", numero, -96, 0, 0, {}, {},
     "el umbral de cierre de la puerta de ruido en dB", VENTANA},
    {F, "noise_gate_filter", "attack_time", entero, 0, 10000, 0, {}, {},
     "el ataque de la puerta de ruido en milisegundos", VENTANA},
    {F, "noise_gate_filter", "hold_time", entero, 0, 10000, 0, {}, {},
     "la espera de la puerta de ruido en milisegundos", VENTANA},
    {F, "noise_gate_filter", "release_time", entero, 0, 10000, 0, {}, {},
     "la liberación de la puerta de ruido en milisegundos", VENTANA},
    {F, "compressor_filter", "ratio", numero, 1, 32, 0, {}, {}, "la proporción del compresor", VENTANA},
    {F, "compressor_filter limiter_filter expander_filter upward_compressor_filter", "threshold", numero, -60, 0, 0,
     {}, {}, "el umbral en dB", VENTANA},
    {F, "compressor_filter", "attack_time", entero, 1, 500, 0, {}, {}, "el ataque en milisegundos", VENTANA},
    {F, "expander_filter upward_compressor_filter", "attack_time", entero, 1, 100, 0, {}, {},
     "el ataque en milisegundos", VENTANA},
    {F, "compressor_filter limiter_filter expander_filter upward_compressor_filter", "release_time", entero, 1, 1000, 0,
     {}, {}, "la liberación en milisegundos", VENTANA},
    {F, "compressor_filter expander_filter upward_compressor_filter", "output_gain", numero, -32, 32, 0, {}, {},
     "la ganancia de salida en dB", VENTANA},
    {F, "compressor_filter", "sidechain_source", identificador, 0, 0, 256, {}, {}, "la fuente que lo controla", ID},
    {F, "expander_filter", "ratio", numero, 1, 20, 0, {}, {}, "la proporción del expansor", VENTANA},
    {F, "expander_filter", "detector", opcion, 0, 0, 0, "RMS|peak", {}, "el detector", LISTA},
    {F, "expander_filter", "presets", opcion, 0, 0, 0, "expander|gate", {}, "el tipo de expansor", LISTA},
    {F, "upward_compressor_filter", "ratio", numero, 0, 1, 0, {}, {}, "la proporción del compresor hacia arriba",
     VENTANA},
    {F, "expander_filter upward_compressor_filter", "knee_width", entero, 0, 20, 0, {}, {}, "la rodilla en dB",
     VENTANA},
    {F, "basic_eq_filter", "low", numero, -20, 20, 0, {}, {}, "los graves en dB", VENTANA},
    {F, "basic_eq_filter", "mid", numero, -20, 20, 0, {}, {}, "los medios en dB", VENTANA},
    {F, "basic_eq_filter", "high", numero, -20, 20, 0, {}, {}, "los agudos en dB", VENTANA},
    {F, "gpu_delay render_delay_filter", "delay_ms", entero, 0, 500, 0, {}, {}, "el retraso en milisegundos",
     RETRASO_IMAGEN},
    {F, "async_delay_filter", "delay_ms", entero, 0, 20000, 0, {}, {}, "el retraso en milisegundos", VENTANA},

    {F, "color_filter", "color", color, 0, 0, 0, {}, {}, "el color", COLOR},
    {F, "color_filter chroma_key_filter color_key_filter mask_filter", "opacity", entero, 0, 100, 0, {}, {},
     "la opacidad", VENTANA},
    {F, "color_filter_v2 chroma_key_filter_v2 color_key_filter_v2 mask_filter_v2", "opacity", numero, 0, 1, 0, {}, {},
     "la opacidad", VENTANA},
    {F, "color_filter_v2", "color_multiply", color, 0, 0, 0, {}, {}, "el color que multiplica", COLOR},
    {F, "color_filter_v2", "color_add", color, 0, 0, 0, {}, {}, "el color que suma", COLOR},
    {F, "color_filter color_filter_v2 chroma_key_filter chroma_key_filter_v2 color_key_filter color_key_filter_v2",
     "contrast", numero, -4, 4, 0, {}, {}, "el contraste", VENTANA},
    {F, "color_filter color_filter_v2 chroma_key_filter chroma_key_filter_v2 color_key_filter color_key_filter_v2",
     "brightness", numero, -1, 1, 0, {}, {}, "el brillo", VENTANA},
    {F, "color_filter color_filter_v2", "saturation", numero, -1, 5, 0, {}, {}, "la saturación", VENTANA},
    {F, "color_filter color_filter_v2", "hue_shift", numero, -180, 180, 0, {}, {}, "el cambio de tono en grados",
     VENTANA},
    {F, "color_filter color_filter_v2", "gamma", numero, -3, 3, 0, {}, {}, "la gamma", VENTANA},
    {F, "chroma_key_filter chroma_key_filter_v2 color_key_filter color_key_filter_v2", "gamma", numero, -1, 1, 0, {},
     {}, "la gamma", VENTANA},
    {F, "chroma_key_filter chroma_key_filter_v2", "key_color_type", opcion, 0, 0, 0, "green|blue|magenta|custom", {},
     "el color clave", LISTA},
    {F, "color_key_filter color_key_filter_v2", "key_color_type", opcion, 0, 0, 0, "green|blue|red|magenta|custom",
     {}, "el color clave", LISTA},
    {F, "chroma_key_filter chroma_key_filter_v2 color_key_filter color_key_filter_v2", "key_color", color, 0, 0, 0, {},
     {}, "el color que se vuelve transparente", COLOR},
    {F, "chroma_key_filter chroma_key_filter_v2 color_key_filter color_key_filter_v2", "similarity", entero, 1, 1000, 0,
     {}, {}, "la similitud del color", VENTANA},
    {F, "chroma_key_filter chroma_key_filter_v2 color_key_filter color_key_filter_v2", "smoothness", entero, 1, 1000, 0,
     {}, {}, "la suavidad del color", VENTANA},
    {F, "chroma_key_filter chroma_key_filter_v2", "spill", entero, 1, 1000, 0, {}, {},
     "la reducción del derrame de color", VENTANA},
    {F, "luma_key_filter luma_key_filter_v2", "luma_max", numero, 0, 1, 0, {}, {}, "la luminancia máxima", VENTANA},
    {F, "luma_key_filter luma_key_filter_v2", "luma_min", numero, 0, 1, 0, {}, {}, "la luminancia mínima", VENTANA},
    {F, "luma_key_filter luma_key_filter_v2", "luma_max_smooth", numero, 0, 1, 0, {}, {},
     "la suavidad de la luminancia máxima", VENTANA},
    {F, "luma_key_filter luma_key_filter_v2", "luma_min_smooth", numero, 0, 1, 0, {}, {},
     "la suavidad de la luminancia mínima", VENTANA},
    {F, "sharpness_filter sharpness_filter_v2", "sharpness", numero, 0, 1, 0, {}, {}, "la nitidez", VENTANA},

    {F, "crop_filter", "left", entero, 0, LADO, 0, {}, {}, "el recorte por la izquierda", LADO_VENTANA},
    {F, "crop_filter", "top", entero, 0, LADO, 0, {}, {}, "el recorte por arriba", LADO_VENTANA},
    {F, "crop_filter", "right", entero, -LADO, LADO, 0, {}, {}, "el recorte por la derecha", LADO_VENTANA},
    {F, "crop_filter", "bottom", entero, -LADO, LADO, 0, {}, {}, "el recorte por abajo", LADO_VENTANA},
    {F, "crop_filter", "relative", si_no, 0, 0, 0, {}, {}, "el recorte relativo", SI_NO},
    {F, "crop_filter", "cx", entero, 0, LADO, 0, {}, {}, "el ancho del recorte", LADO_VENTANA},
    {F, "crop_filter", "cy", entero, 0, LADO, 0, {}, {}, "el alto del recorte", LADO_VENTANA},
    {F, "scroll_filter", "speed_x", numero, -500, 500, 0, {}, {}, "la velocidad de desplazamiento horizontal", VENTANA},
    {F, "scroll_filter", "speed_y", numero, -500, 500, 0, {}, {}, "la velocidad de desplazamiento vertical", VENTANA},
    {F, "scroll_filter", "limit_cx", si_no, 0, 0, 0, {}, {}, "limitar el ancho", SI_NO},
    {F, "scroll_filter", "limit_cy", si_no, 0, 0, 0, {}, {}, "limitar el alto", SI_NO},
    {F, "scroll_filter", "cx", entero, 1, LADO, 0, {}, {}, "el ancho del desplazamiento", LADO_VENTANA},
    {F, "scroll_filter", "cy", entero, 1, LADO, 0, {}, {}, "el alto del desplazamiento", LADO_VENTANA},
    {F, "scroll_filter", "loop", si_no, 0, 0, 0, {}, {}, "repetir", SI_NO},

    {F, "mask_filter mask_filter_v2", "image_path", archivo, 0, 0, 1024, {}, IMAGENES, "la imagen de la máscara",
     ARCHIVO},
    // An effect file OBS compiles: only its own, by the bare names its list offers.
    {F, "mask_filter mask_filter_v2", "type", opcion, 0, 0, 0,
     "mask_color_filter.effect|mask_alpha_filter.effect|blend_mul_filter.effect|blend_add_filter.effect|"
     "blend_sub_filter.effect",
     {}, "el tipo de máscara", LISTA},
    {F, "mask_filter mask_filter_v2", "color", color, 0, 0, 0, {}, {}, "el color de la máscara", COLOR},
    {F, "mask_filter mask_filter_v2", "stretch", si_no, 0, 0, 0, {}, {}, "estirar la imagen", SI_NO},

    {F, "scale_filter", "sampling", opcion, 0, 0, 0, "point|bilinear|bicubic|lanczos|area", {}, "el modo de escalado",
     LISTA},
    {F, "scale_filter", "resolution", tamano_o_proporcion, 1, LADO, 40, {}, {}, "la resolución del escalado",
     LADO_VENTANA},
    {F, "scale_filter", "undistort", si_no, 0, 0, 0, {}, {}, "sin deformar", SI_NO},

    // ---- Transitions -------------------------------------------------------------------
    {T, "swipe_transition slide_transition", "direction", opcion, 0, 0, 0, "left|right|up|down", {}, "la dirección",
     LISTA},
    {T, "swipe_transition", "swipe_in", si_no, 0, 0, 0, {}, {}, "entrar deslizando", SI_NO},
    {T, "fade_to_color_transition", "color", color, 0, 0, 0, {}, {}, "el color", COLOR},
    {T, "fade_to_color_transition", "switch_point", entero, 0, 100, 0, {}, {}, "el punto del cambio en porcentaje",
     VENTANA},
    {T, "wipe_transition", "luma_image", opcion, 0, 0, 0, BARRIDOS, {}, "la imagen del barrido", LISTA},
    {T, "wipe_transition", "luma_invert", si_no, 0, 0, 0, {}, {}, "invertir el barrido", SI_NO},
    {T, "wipe_transition", "luma_softness", numero, 0, 1, 0, {}, {}, "la suavidad del barrido", VENTANA},
    {T, "obs_stinger_transition", "path", archivo, 0, 0, 1024, {}, MEDIOS, "el vídeo de la transición", ARCHIVO},
    {T, "obs_stinger_transition", "tp_type", opcion, 0, 0, 0, "0|1", {}, "cómo se mide el punto del cambio", LISTA},
    {T, "obs_stinger_transition", "transition_point", entero, 0, 120000, 0, {}, {}, "el punto del cambio", VENTANA},
    {T, "obs_stinger_transition", "track_matte_enabled", si_no, 0, 0, 0, {}, {}, "la máscara de pista", SI_NO},
    {T, "obs_stinger_transition", "track_matte_path", archivo, 0, 0, 1024, {}, MEDIOS, "la máscara", ARCHIVO},
    {T, "obs_stinger_transition", "track_matte_layout", opcion, 0, 0, 0, "0|1|2", {}, "la disposición de la máscara",
     LISTA},
    {T, "obs_stinger_transition", "invert_matte", si_no, 0, 0, 0, {}, {}, "invertir la máscara", SI_NO},
    {T, "obs_stinger_transition", "audio_monitoring", opcion, 0, 0, 0, "0|1|2", {}, "la escucha del audio", LISTA},
    {T, "obs_stinger_transition", "audio_fade_style", opcion, 0, 0, 0, "0|1", {}, "cómo se funde el audio", LISTA},
    {T, "obs_stinger_transition", "hw_decode", si_no, 0, 0, 0, {}, {}, "la decodificación por hardware", SI_NO},
    {T, "obs_stinger_transition", "preload", si_no, 0, 0, 0, {}, {}, "cargar el vídeo antes", SI_NO},
};

// Kinds the table names with no setting at all: they may be made, and
// nothing is written into them.
constexpr Fila SIN_AJUSTES[] = {
    {F, "invert_polarity_filter", {}, si_no, 0, 0, 0, {}, {}, {}, {}},
    {T, "fade_transition cut_transition", {}, si_no, 0, 0, 0, {}, {}, {}, {}},
};

}  // namespace

// The span points straight at the constant array and copies nothing. The array and the literals
// behind its texts last as long as the program, so a caller may keep the span or the address of a
// row. Its length comes from the array, so a new row needs no count changed. FILAS is private to
// this source, which makes this function the way to its rows from outside. A walk over it alone
// misses the kinds without settings: invert_polarity_filter, fade_transition and cut_transition
// come from tipos_sin_ajustes.
std::span<const Fila> filas() { return FILAS; }

// Read only the class and the kinds from these rows. The type `si_no` is there because the field
// needs some value, and it does not mean a yes/no setting exists; the key, the name and the origin
// are empty, so a message built from them would say nothing. One row may name several kinds: the
// two rows here hold three, so `tipos` must be split at its spaces. A kind that later gains a
// setting belongs in FILAS and should leave this list, which promises that nothing is written into
// it.
std::span<const Fila> tipos_sin_ajustes() { return SIN_AJUSTES; }

}  // namespace obs::reglas_ajustes
