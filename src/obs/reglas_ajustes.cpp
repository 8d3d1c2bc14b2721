#include "obs/reglas_ajustes.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "obs/rangos.hpp"

namespace obs::reglas_ajustes {

using nlohmann::json;

namespace {

struct Lista {
    std::string_view tipo;
    std::vector<std::string_view> claves;
};

// Windows and Linux names of the same kinds side by side. Capture devices
// are picked by id; the id is OBS's own and opens nothing by path.
const std::vector<Lista>& entradas() {
    static const std::vector<Lista> t = {
        {"color_source", {"color", "width", "height"}},
        {"color_source_v2", {"color", "width", "height"}},
        {"color_source_v3", {"color", "width", "height"}},
        {"image_source", {"file", "unload", "linear_alpha"}},
        {"slideshow", {"files", "slide_time", "transition", "transition_speed", "loop", "hide", "randomize",
                       "playback_behavior", "use_custom_size", "slide_mode"}},
        {"slideshow_v2", {"files", "slide_time", "transition", "transition_speed", "loop", "hide", "randomize",
                          "playback_behavior", "use_custom_size", "slide_mode"}},
        {"ffmpeg_source", {"local_file", "is_local_file", "looping", "restart_on_activate", "close_when_inactive",
                           "speed_percent", "hw_decode", "clear_on_media_end", "linear_alpha"}},
        {"browser_source", {"url", "width", "height", "fps", "fps_custom", "reroute_audio", "restart_when_active",
                            "shutdown", "is_local_file", "local_file"}},
        {"text_gdiplus", {"text", "font", "color", "opacity", "bk_color", "bk_opacity", "align", "valign",
                          "gradient", "gradient_color", "gradient_dir", "gradient_opacity", "outline",
                          "outline_color", "outline_size", "outline_opacity", "extents", "extents_cx", "extents_cy",
                          "extents_wrap", "vertical", "antialiasing", "chatlog", "chatlog_lines"}},
        {"text_gdiplus_v2", {"text", "font", "color", "opacity", "bk_color", "bk_opacity", "align", "valign",
                             "gradient", "gradient_color", "gradient_dir", "gradient_opacity", "outline",
                             "outline_color", "outline_size", "outline_opacity", "extents", "extents_cx",
                             "extents_cy", "extents_wrap", "vertical", "antialiasing", "chatlog", "chatlog_lines"}},
        {"text_gdiplus_v3", {"text", "font", "color", "opacity", "bk_color", "bk_opacity", "align", "valign",
                             "gradient", "gradient_color", "gradient_dir", "gradient_opacity", "outline",
                             "outline_color", "outline_size", "outline_opacity", "extents", "extents_cx",
                             "extents_cy", "extents_wrap", "vertical", "antialiasing", "chatlog", "chatlog_lines"}},
        {"text_ft2_source", {"text", "font", "color1", "color2", "outline", "drop_shadow", "custom_width",
                             "word_wrap", "antialiasing", "log_mode", "log_lines"}},
        {"text_ft2_source_v2", {"text", "font", "color1", "color2", "outline", "drop_shadow", "custom_width",
                                "word_wrap", "antialiasing", "log_mode", "log_lines"}},
        {"wasapi_input_capture", {"device_id", "use_device_timing"}},
        {"wasapi_output_capture", {"device_id", "use_device_timing"}},
        {"wasapi_process_output_capture", {"window", "priority"}},
        {"pulse_input_capture", {"device_id"}},
        {"pulse_output_capture", {"device_id"}},
        {"alsa_input_capture", {"device_id"}},
        {"coreaudio_input_capture", {"device_id"}},
        {"coreaudio_output_capture", {"device_id"}},
        {"dshow_input", {"video_device_id", "res_type", "resolution", "fps_type", "frame_interval", "video_format",
                         "color_space", "color_range", "buffering", "deactivate_when_not_showing", "flip_vertically",
                         "audio_output_mode", "use_custom_audio_device", "audio_device_id", "hw_decode"}},
        {"v4l2_input", {"device_id", "input", "pixelformat", "standard", "dv_timing", "resolution", "framerate",
                        "color_range", "auto_reset", "timeout_frames", "buffering"}},
        {"monitor_capture", {"monitor", "monitor_id", "capture_cursor", "method", "force_sdr"}},
        {"window_capture", {"window", "priority", "capture_cursor", "method", "client_area", "force_sdr",
                            "compatibility"}},
        {"game_capture", {"capture_mode", "window", "priority", "sli_compatibility", "capture_cursor",
                          "allow_transparency", "premultiplied_alpha", "limit_framerate", "capture_overlays",
                          "anti_cheat_hook", "hook_rate", "rgb10a2_space", "capture_audio"}},
        {"xshm_input", {"screen", "show_cursor", "advanced", "server", "cut_top", "cut_left", "cut_right",
                        "cut_bot"}},
        {"xcomposite_input", {"capture_window", "show_cursor", "include_border", "exclude_alpha", "cut_top",
                              "cut_left", "cut_right", "cut_bot"}},
    };
    return t;
}

// Plugin-loading filters (VST and the like) are on no list, so never allowed.
const std::vector<Lista>& filtros() {
    static const std::vector<Lista> t = {
        {"gain_filter", {"db"}},
        {"noise_suppress_filter", {"suppress_level", "method", "intensity"}},
        {"noise_suppress_filter_v2", {"suppress_level", "method", "intensity"}},
        {"noise_gate_filter", {"open_threshold", "close_threshold", "attack_time", "hold_time", "release_time"}},
        {"compressor_filter", {"ratio", "threshold", "attack_time", "release_time", "output_gain", "sidechain_source"}},
        {"limiter_filter", {"threshold", "release_time"}},
        {"expander_filter", {"ratio", "threshold", "attack_time", "release_time", "output_gain", "detector",
                             "presets", "knee_width"}},
        {"upward_compressor_filter", {"ratio", "threshold", "attack_time", "release_time", "output_gain",
                                      "knee_width"}},
        {"basic_eq_filter", {"low", "mid", "high"}},
        {"invert_polarity_filter", {}},
        {"async_delay_filter", {"delay_ms"}},
        {"gpu_delay", {"delay_ms"}},
        {"color_filter", {"color", "opacity", "contrast", "brightness", "saturation", "hue_shift", "gamma"}},
        {"color_filter_v2", {"color_multiply", "color_add", "opacity", "contrast", "brightness", "saturation",
                             "hue_shift", "gamma"}},
        {"chroma_key_filter", {"key_color_type", "key_color", "similarity", "smoothness", "spill", "opacity",
                               "contrast", "brightness", "gamma"}},
        {"chroma_key_filter_v2", {"key_color_type", "key_color", "similarity", "smoothness", "spill", "opacity",
                                  "contrast", "brightness", "gamma"}},
        {"color_key_filter", {"key_color_type", "key_color", "similarity", "smoothness", "opacity", "contrast",
                              "brightness", "gamma"}},
        {"color_key_filter_v2", {"key_color_type", "key_color", "similarity", "smoothness", "opacity", "contrast",
                                 "brightness", "gamma"}},
        {"luma_key_filter", {"luma_max", "luma_min", "luma_max_smooth", "luma_min_smooth"}},
        {"luma_key_filter_v2", {"luma_max", "luma_min", "luma_max_smooth", "luma_min_smooth"}},
        {"crop_filter", {"left", "right", "top", "bottom", "relative", "cx", "cy"}},
        {"scroll_filter", {"speed_x", "speed_y", "limit_cx", "limit_cy", "cx", "cy", "loop"}},
        {"sharpness_filter", {"sharpness"}},
        {"sharpness_filter_v2", {"sharpness"}},
        {"mask_filter", {"image_path", "type", "color", "opacity", "stretch"}},
        {"mask_filter_v2", {"image_path", "type", "color", "opacity", "stretch"}},
        {"scale_filter", {"sampling", "resolution", "undistort"}},
        {"render_delay_filter", {"delay_ms"}},
    };
    return t;
}

// Filter kinds that load code from a file: named so the refusal says why.
constexpr std::array<std::string_view, 4> CARGAN_PLUGIN = {"vst_filter", "vst3_filter", "clap_filter",
                                                             "shader_filter"};

constexpr std::string_view RUTA_NO_VALE =
    "esa ruta no vale: tiene que ser la ruta completa de un archivo de este equipo (nada de carpetas de red, "
    "dispositivos ni «..»)";

constexpr std::string_view SOLO_ARCHIVOS = "una fuente multimedia sólo abre archivos de este equipo";

// Members whose text is a path to a file OBS opens, in every kind a plan may
// write: image, media and browser sources, the mask filter, the stinger's
// video and its track matte.
bool es_ruta(std::string_view clave) {
    return clave == "file" || clave == "local_file" || clave == "image_path" || clave == "path" ||
           clave == "track_matte_path";
}

// The luma wipe names one of OBS's own wipe images by a bare file name.
bool nombre_suelto(std::string_view n) {
    return n.find_first_of("/\\:") == std::string_view::npos && n.find("..") == std::string_view::npos;
}

std::string minusculas(std::string_view t) {
    std::string s(t);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool es_dispositivo(std::string_view pieza) {
    // A Windows device name, alone or with an extension ("nul.txt" is NUL too).
    std::string base = minusculas(pieza.substr(0, pieza.find('.')));
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    for (std::string_view n : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (base == n) return true;
    if (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
        ((base[3] >= '0' && base[3] <= '9') || base[3] == '\xb9' || base[3] == '\xb2' || base[3] == '\xb3')) {
        return true;
    }
    return false;
}

// Any other member named like a path ("…_path", "…_file", as plugin
// transitions name theirs): a text there is held to the same rule.
bool parece_ruta(std::string_view clave) {
    return (clave.ends_with("_path") || clave.ends_with("_file")) && !clave.starts_with("is_");
}

std::vector<std::string_view> piezas_de_ruta(std::string_view resto) {
    // "." and empty pieces ("/./dev", "/home//ana") name nothing: the path is
    // judged by what is left, the way the system will resolve it.
    std::vector<std::string_view> piezas;
    std::size_t i = 0;
    while (i <= resto.size()) {
        const auto fin = resto.find_first_of("/\\", i);
        const std::string_view pieza = resto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!pieza.empty() && pieza != ".") piezas.push_back(pieza);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return piezas;
}

std::optional<std::string> ruta_o_direccion(std::string_view tipo, std::string_view clave, const json& v) {
    if (!es_ruta(clave) && parece_ruta(clave) && v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (!s.empty() && !ruta_local(s)) return std::string(RUTA_NO_VALE);
    }
    if (es_ruta(clave)) {
        if (!v.is_string()) return std::string(RUTA_NO_VALE);
        const auto& s = v.get_ref<const std::string&>();
        if (!s.empty() && !ruta_local(s)) return std::string(RUTA_NO_VALE);
    }
    if (clave == "luma_image") {
        if (!v.is_string() || !nombre_suelto(v.get_ref<const std::string&>())) return std::string(RUTA_NO_VALE);
    }
    if (clave == "url" && v.is_string()) {
        std::string u = v.get<std::string>();
        const auto a = u.find_first_not_of(" \t\r\n");
        u = a == std::string::npos ? std::string() : u.substr(a);
        const auto b = u.find_last_not_of(" \t\r\n");
        u = b == std::string::npos ? std::string() : u.substr(0, b + 1);
        const std::string m = minusculas(u);
        if (!m.empty() && !m.starts_with("http://") && !m.starts_with("https://")) {
            return std::string("una fuente de navegador sólo abre direcciones http o https");
        }
    }
    if (clave == "files") {
        // The slideshow's list: [{"value": path, …}, …]
        if (!v.is_array()) return std::string(RUTA_NO_VALE);
        for (const auto& e : v) {
            if (!e.is_object()) return std::string(RUTA_NO_VALE);
            auto it = e.find("value");
            if (it == e.end() || !it->is_string() || !ruta_local(it->get<std::string>())) {
                return std::string(RUTA_NO_VALE);
            }
        }
    }
    // A media source that is not a local file opens whatever address it is
    // given: neither the switch nor the address goes out.
    // A browser source off its local file shows its address, checked above.
    if (clave == "is_local_file" && v.is_boolean() && !v.get<bool>() && tipo != "browser_source") {
        return std::string(SOLO_ARCHIVOS);
    }
    if (clave == "input" && v.is_string() && !v.get_ref<const std::string&>().empty()) return std::string(SOLO_ARCHIVOS);
    return std::nullopt;
}

// ---- Ranges -------------------------------------------------------------------------

struct Limite {
    Clase clase;
    std::string_view tipos;  // kinds without their version suffix, separated by spaces
    std::string_view clave;  // "a.b" for b inside a
    std::string_view nombre;
    double minimo;
    double maximo;
    bool entero;
};

constexpr Clase E = Clase::entrada;
constexpr Clase F = Clase::filtro;
constexpr double LADO = 8192;  // the largest size OBS's crop, scroll and source windows offer

// As OBS's own properties window offers them, so whatever a streamer set
// there (and a snapshot recorded) goes back, and nothing beyond it does. Where
// two versions of a kind differ (opacity 0–100 before, 0–1 after), the wider.
constexpr Limite LIMITES[] = {
    {F, "gpu_delay render_delay_filter", "delay_ms", "el retraso en milisegundos", 0, 500, true},
    {F, "async_delay_filter", "delay_ms", "el retraso en milisegundos", 0, 20000, true},
    {F, "crop_filter", "left", "el recorte por la izquierda", 0, LADO, true},
    {F, "crop_filter", "top", "el recorte por arriba", 0, LADO, true},
    {F, "crop_filter", "right", "el recorte por la derecha", -LADO, LADO, true},
    {F, "crop_filter", "bottom", "el recorte por abajo", -LADO, LADO, true},
    {F, "crop_filter", "cx", "el ancho del recorte", 0, LADO, true},
    {F, "crop_filter", "cy", "el alto del recorte", 0, LADO, true},
    {F, "scroll_filter", "speed_x", "la velocidad de desplazamiento horizontal", -500, 500, false},
    {F, "scroll_filter", "speed_y", "la velocidad de desplazamiento vertical", -500, 500, false},
    {F, "scroll_filter", "cx", "el ancho del desplazamiento", 1, LADO, true},
    {F, "scroll_filter", "cy", "el alto del desplazamiento", 1, LADO, true},
    {F, "gain_filter", "db", "la ganancia en dB", -30, 30, false},
    {F, "basic_eq_filter", "low", "los graves en dB", -20, 20, false},
    {F, "basic_eq_filter", "mid", "los medios en dB", -20, 20, false},
    {F, "basic_eq_filter", "high", "los agudos en dB", -20, 20, false},
    {F, "noise_suppress_filter", "suppress_level", "la supresión de ruido en dB", -60, 0, true},
    {F, "noise_suppress_filter", "intensity", "la intensidad de la supresión de ruido", 0, 1, false},
    {F, "noise_gate_filter", "open_threshold", "el umbral de apertura de la puerta de ruido en dB", -96, 0, false},
    {F, "noise_gate_filter", "close_threshold", "el umbral de cierre de la puerta de ruido en dB", -96, 0, false},
    {F, "noise_gate_filter", "attack_time", "el ataque de la puerta de ruido en milisegundos", 0, 10000, true},
    {F, "noise_gate_filter", "hold_time", "la espera de la puerta de ruido en milisegundos", 0, 10000, true},
    {F, "noise_gate_filter", "release_time", "la liberación de la puerta de ruido en milisegundos", 0, 10000, true},
    {F, "compressor_filter", "ratio", "la proporción del compresor", 1, 32, false},
    {F, "compressor_filter limiter_filter expander_filter upward_compressor_filter", "threshold",
     "el umbral en dB", -60, 0, false},
    {F, "compressor_filter", "attack_time", "el ataque en milisegundos", 1, 500, true},
    {F, "expander_filter upward_compressor_filter", "attack_time", "el ataque en milisegundos", 1, 100, true},
    {F, "compressor_filter limiter_filter expander_filter upward_compressor_filter", "release_time",
     "la liberación en milisegundos", 1, 1000, true},
    {F, "compressor_filter expander_filter upward_compressor_filter", "output_gain", "la ganancia de salida en dB",
     -32, 32, false},
    {F, "expander_filter", "ratio", "la proporción del expansor", 1, 20, false},
    {F, "upward_compressor_filter", "ratio", "la proporción del compresor hacia arriba", 0, 1, false},
    {F, "expander_filter upward_compressor_filter", "knee_width", "la rodilla en dB", 0, 20, true},
    {F, "color_filter chroma_key_filter color_key_filter mask_filter", "opacity", "la opacidad", 0, 100, false},
    {F, "color_filter chroma_key_filter color_key_filter", "contrast", "el contraste", -4, 4, false},
    {F, "color_filter chroma_key_filter color_key_filter", "brightness", "el brillo", -1, 1, false},
    {F, "color_filter", "saturation", "la saturación", -1, 5, false},
    {F, "color_filter", "hue_shift", "el cambio de tono en grados", -180, 180, false},
    {F, "color_filter", "gamma", "la gamma", -3, 3, false},
    {F, "chroma_key_filter color_key_filter", "gamma", "la gamma", -1, 1, false},
    {F, "chroma_key_filter color_key_filter", "similarity", "la similitud del color", 1, 1000, true},
    {F, "chroma_key_filter color_key_filter", "smoothness", "la suavidad del color", 1, 1000, true},
    {F, "chroma_key_filter", "spill", "la reducción del derrame de color", 1, 1000, true},
    {F, "luma_key_filter", "luma_max", "la luminancia máxima", 0, 1, false},
    {F, "luma_key_filter", "luma_min", "la luminancia mínima", 0, 1, false},
    {F, "luma_key_filter", "luma_max_smooth", "la suavidad de la luminancia máxima", 0, 1, false},
    {F, "luma_key_filter", "luma_min_smooth", "la suavidad de la luminancia mínima", 0, 1, false},
    {F, "sharpness_filter", "sharpness", "la nitidez", 0, 1, false},
    {E, "color_source", "width", "el ancho de la fuente de color", 1, LADO, true},
    {E, "color_source", "height", "el alto de la fuente de color", 1, LADO, true},
    {E, "browser_source", "width", "el ancho de la fuente de navegador", 1, LADO, true},
    {E, "browser_source", "height", "el alto de la fuente de navegador", 1, LADO, true},
    {E, "browser_source", "fps", "los fotogramas por segundo de la fuente de navegador", 1, 60, true},
    {E, "text_gdiplus text_ft2_source", "font.size", "el tamaño de la letra", 1, 1024, true},
    {E, "text_gdiplus", "opacity", "la opacidad del texto", 0, 100, true},
    {E, "text_gdiplus", "bk_opacity", "la opacidad del fondo del texto", 0, 100, true},
    {E, "text_gdiplus", "gradient_opacity", "la opacidad del degradado", 0, 100, true},
    {E, "text_gdiplus", "gradient_dir", "la dirección del degradado en grados", 0, 360, false},
    {E, "text_gdiplus", "outline_size", "el grosor del contorno", 1, 20, true},
    {E, "text_gdiplus", "outline_opacity", "la opacidad del contorno", 0, 100, true},
    {E, "text_gdiplus", "extents_cx", "el ancho del cuadro de texto", 32, LADO, true},
    {E, "text_gdiplus", "extents_cy", "el alto del cuadro de texto", 32, LADO, true},
    {E, "text_gdiplus", "chatlog_lines", "las líneas del registro de chat", 1, 1000, true},
    {E, "text_ft2_source", "custom_width", "el ancho del texto", 0, LADO, true},
    {E, "text_ft2_source", "log_lines", "las líneas del registro de chat", 1, 1000, true},
    {E, "slideshow", "slide_time", "el tiempo entre imágenes en milisegundos", 50, 3600000, true},
    {E, "slideshow", "transition_speed", "la duración del paso entre imágenes en milisegundos", 0, 3600000, true},
    {E, "ffmpeg_source", "speed_percent", "la velocidad en porcentaje", 1, 200, true},
    {E, "xshm_input xcomposite_input", "cut_top", "el recorte por arriba", 0, LADO, true},
    {E, "xshm_input xcomposite_input", "cut_left", "el recorte por la izquierda", 0, LADO, true},
    {E, "xshm_input xcomposite_input", "cut_right", "el recorte por la derecha", 0, LADO, true},
    {E, "xshm_input xcomposite_input", "cut_bot", "el recorte por abajo", 0, LADO, true},
};

// Any other number: what a 32-bit setting holds, signed or not.
constexpr double OTRO_MINIMO = -2147483648.0;
constexpr double OTRO_MAXIMO = 4294967295.0;

// "color_source_v3" → "color_source": versions of a kind share its settings.
std::string_view sin_version(std::string_view tipo) {
    const auto v = tipo.rfind("_v");
    if (v == std::string_view::npos || v + 2 >= tipo.size()) return tipo;
    for (std::size_t i = v + 2; i < tipo.size(); ++i)
        if (tipo[i] < '0' || tipo[i] > '9') return tipo;
    return tipo.substr(0, v);
}

bool entre_tipos(std::string_view lista, std::string_view tipo) {
    while (!lista.empty()) {
        const auto fin = lista.find(' ');
        if (lista.substr(0, fin) == tipo) return true;
        if (fin == std::string_view::npos) break;
        lista.remove_prefix(fin + 1);
    }
    return false;
}

// The rows of `clave` for kind `tipo`; for an unknown kind, every row of
// that setting, so the widest range counts.
std::vector<const Limite*> limites_de(Clase clase, std::string_view tipo, std::string_view clave) {
    std::vector<const Limite*> r;
    const std::string_view base = sin_version(tipo);
    for (const auto& l : LIMITES)
        if (l.clase == clase && l.clave == clave && (tipo.empty() || entre_tipos(l.tipos, base))) r.push_back(&l);
    return r;
}

std::optional<std::string> numero_en_rango(const std::vector<const Limite*>& filas, std::string_view nombre_otro,
                                           const json& v) {
    if (!v.is_number()) return std::nullopt;
    if (filas.empty()) {
        if (rangos::dentro_de(v, OTRO_MINIMO, OTRO_MAXIMO, false)) return std::nullopt;
        return rangos::texto_fuera(nombre_otro, v, OTRO_MINIMO, OTRO_MAXIMO, false);
    }
    for (const Limite* l : filas)
        if (rangos::dentro_de(v, l->minimo, l->maximo, l->entero)) return std::nullopt;
    const Limite* l = filas.front();
    double minimo = l->minimo, maximo = l->maximo;
    for (const Limite* o : filas) minimo = std::min(minimo, o->minimo), maximo = std::max(maximo, o->maximo);
    return rangos::texto_fuera(l->nombre, v, minimo, maximo, l->entero);
}

// Every number inside a value that is an object or a list, against the
// 32-bit bound.
std::optional<std::string> numeros_dentro(std::string_view nombre, const json& v, int hondo = 0) {
    if (hondo > 16) return std::nullopt;
    if (v.is_number()) return numero_en_rango({}, nombre, v);
    if (v.is_object() || v.is_array()) {
        for (const auto& x : v)
            if (auto e = numeros_dentro(nombre, x, hondo + 1)) return e;
    }
    return std::nullopt;
}

// The scale filter's "1280x720" or "16:9": OBS reads its two numbers into
// ints and sizes its texture by them. A text that starts with no number is
// "none" to OBS and passes.
std::optional<std::string> resolucion_escalado(const json& v) {
    if (!v.is_string()) return std::nullopt;
    std::string_view t = v.get_ref<const std::string&>();
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    if (t.empty() || !((t.front() >= '0' && t.front() <= '9') || t.front() == '-' || t.front() == '+')) {
        return std::nullopt;
    }
    const std::string mal = "la resolución del escalado «" + std::string(t.substr(0, 40)) +
                            "» tiene que ser ancho x alto, cada uno entre 1 y 8192 (como 1280x720), o una "
                            "proporción como 16:9, cada parte entre 1 y 100";
    auto leer = [](std::string_view s, long& n) {
        if (s.empty() || s.size() > 5) return false;
        n = 0;
        for (char c : s) {
            if (c < '0' || c > '9') return false;
            n = n * 10 + (c - '0');
        }
        return true;
    };
    const auto x = t.find_first_of("x:");
    if (x == std::string_view::npos) return mal;
    long a = 0, b = 0;
    if (!leer(t.substr(0, x), a) || !leer(t.substr(x + 1), b)) return mal;
    const long tope = t[x] == 'x' ? static_cast<long>(LADO) : 100;
    if (a < 1 || b < 1 || a > tope || b > tope) return mal;
    return std::nullopt;
}

std::optional<std::string> rango_de(Clase clase, std::string_view tipo, std::string_view clave, const json& v) {
    if (clase == Clase::filtro && clave == "resolution" && (tipo.empty() || sin_version(tipo) == "scale_filter")) {
        if (auto e = resolucion_escalado(v)) return e;
    }
    const std::string nombre = nombre_de(clase, tipo, clave);
    if (v.is_object()) {
        // A number inside, like the font's size: its own row, or the bound.
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string ruta = std::string(clave) + "." + it.key();
            auto filas = limites_de(clase, tipo, ruta);
            if (!filas.empty()) {
                if (auto e = numero_en_rango(filas, nombre, it.value())) return e;
            } else if (auto e = numeros_dentro(nombre, it.value())) {
                return e;
            }
        }
        return std::nullopt;
    }
    if (v.is_array()) return numeros_dentro(nombre, v);
    return numero_en_rango(limites_de(clase, tipo, clave), nombre, v);
}

const std::vector<Lista>* listas(Clase clase) {
    switch (clase) {
        case Clase::entrada: return &entradas();
        case Clase::filtro: return &filtros();
        case Clase::transicion: return nullptr;
    }
    return nullptr;
}

std::string_view que_es(Clase clase) {
    switch (clase) {
        case Clase::entrada: return "esa clase de fuente";
        case Clase::filtro: return "esa clase de filtro";
        case Clase::transicion: return "esa transición";
    }
    return "eso";
}

}  // namespace

std::optional<Forma> forma_de(std::string_view p) {
    if (p == "CreateInput") return Forma{Clase::entrada, "inputSettings", "inputKind"};
    if (p == "SetInputSettings") return Forma{Clase::entrada, "inputSettings", ""};
    if (p == "CreateSourceFilter") return Forma{Clase::filtro, "filterSettings", "filterKind"};
    if (p == "SetSourceFilterSettings") return Forma{Clase::filtro, "filterSettings", ""};
    if (p == "SetCurrentSceneTransitionSettings") return Forma{Clase::transicion, "transitionSettings", ""};
    return std::nullopt;
}

std::string nombre_de(Clase clase, std::string_view tipo, std::string_view clave) {
    auto filas = limites_de(clase, tipo, clave);
    if (!filas.empty()) return std::string(filas.front()->nombre);
    // The settings that name what OBS opens.
    static constexpr std::pair<std::string_view, std::string_view> ABREN[] = {
        {"file", "el archivo"},          {"local_file", "el archivo"},     {"image_path", "la imagen"},
        {"path", "el archivo"},          {"track_matte_path", "la máscara"}, {"files", "las imágenes"},
        {"url", "la dirección"},         {"input", "la dirección de red"}, {"is_local_file", "el archivo local"},
        {"luma_image", "la imagen del barrido"},
    };
    for (const auto& [k, nombre] : ABREN)
        if (k == clave) return std::string(nombre);
    static constexpr std::pair<std::string_view, std::string_view> OTROS[] = {
        {"color", "el color"},       {"color1", "el color"},          {"color2", "el segundo color"},
        {"key_color", "el color clave"}, {"bk_color", "el color del fondo"}, {"outline_color", "el color del contorno"},
        {"gradient_color", "el color del degradado"}, {"color_multiply", "el color que multiplica"},
        {"color_add", "el color que suma"}, {"text", "el texto"}, {"font", "la letra"},
        {"relative", "el recorte relativo"}, {"resolution", "la resolución del escalado"},
        {"sampling", "el modo de escalado"}, {"loop", "repetir"}, {"looping", "repetir"},
        {"outline", "el contorno"},  {"width", "el ancho"},           {"height", "el alto"},
    };
    for (const auto& [k, nombre] : OTROS)
        if (k == clave) return std::string(nombre);
    return "el ajuste «" + std::string(clave) + "»";
}

namespace {

bool es_color(std::string_view clave) { return clave == "color" || clave.ends_with("_color") || clave.starts_with("color"); }

// OBS keeps a colour as 0xAABBGGRR; the streamer reads it as #RRGGBB.
std::string color_en_palabras(const json& v) {
    if (!v.is_number_unsigned() && !v.is_number_integer()) return {};
    const auto n = v.get<std::int64_t>();
    if (n < 0 || n > 0xFFFFFFFFll) return {};
    const auto c = static_cast<std::uint32_t>(n);
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string t = "#";
    for (std::uint32_t byte : {c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu}) {
        t += HEX[byte >> 4];
        t += HEX[byte & 0xF];
    }
    return t;
}

std::string valor_en_palabras(std::string_view clave, const json& v) {
    if (es_color(clave)) {
        if (auto c = color_en_palabras(v); !c.empty()) return c;
    }
    if (v.is_boolean()) return v.get<bool>() ? "sí" : "no";
    if (v.is_string()) return "«" + v.get<std::string>().substr(0, 80) + "»";
    if (v.is_number()) return v.dump();
    if (v.is_object() && clave == "font") {
        std::string t;
        if (auto f = v.find("face"); f != v.end() && f->is_string()) t = "«" + f->get<std::string>().substr(0, 60) + "»";
        if (auto s = v.find("size"); s != v.end() && s->is_number()) t += (t.empty() ? "" : " ") + ("tamaño " + s->dump());
        if (!t.empty()) return t;
    }
    return "varios valores";
}

}  // namespace

std::string en_palabras(Clase clase, std::string_view tipo, const json& ajustes) {
    if (!ajustes.is_object()) return {};
    std::string t;
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it) {
        if (!t.empty()) t += "; ";
        t += nombre_de(clase, tipo, it.key()) + ": " + valor_en_palabras(it.key(), it.value());
    }
    return t;
}

std::optional<std::string> tipo_vetado(Clase clase, std::string_view tipo) {
    if (clase != Clase::filtro) return std::nullopt;
    for (auto p : CARGAN_PLUGIN)
        if (tipo == p) return std::string("ese filtro carga un complemento de fuera: no lo pongo");
    return std::nullopt;
}

std::optional<std::string> revisar_valor(Clase clase, std::string_view tipo, std::string_view clave, const json& v) {
    if (auto e = ruta_o_direccion(tipo, clave, v)) return e;
    return rango_de(clase, tipo, clave, v);
}

std::optional<std::string> revisar(Clase clase, std::string_view tipo, const json& ajustes) {
    if (auto e = tipo_vetado(clase, tipo)) return e;
    // The kind first: an unknown kind is refused with or without settings.
    const std::vector<Lista>* tabla = listas(clase);
    const Lista* lista = nullptr;
    if (tabla && !tipo.empty()) {
        for (const auto& c : *tabla)
            if (c.tipo == tipo) lista = &c;
        if (!lista) return "no toco " + std::string(que_es(clase));
    }
    if (ajustes.is_null()) return std::nullopt;
    if (!ajustes.is_object()) return std::string("los ajustes tienen que ser un objeto JSON");
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it) {
        const std::string& clave = it.key();
        if (tabla) {
            bool permitida = false;
            if (lista) {
                for (auto c : lista->claves) permitida = permitida || c == clave;
            } else {
                for (const auto& c : *tabla)
                    for (auto k : c.claves) permitida = permitida || k == clave;
            }
            if (!permitida) {
                return "el ajuste «" + clave + "» no lo toco" + (tipo.empty() ? "" : " en " + std::string(que_es(clase)));
            }
        }
        if (auto e = revisar_valor(clase, tipo, clave, it.value())) return e;
    }
    return std::nullopt;
}

namespace {

const json& miembro(const json& datos, std::string_view clave) {
    static const json nulo;
    if (!datos.is_object() || clave.empty()) return nulo;
    auto it = datos.find(std::string(clave));
    return it == datos.end() ? nulo : *it;
}

std::string tipo_de(const json& datos, const Forma& f, std::optional<std::string_view> tipo_real) {
    if (tipo_real) return std::string(*tipo_real);
    const json& t = miembro(datos, f.tipo);
    return t.is_string() ? t.get<std::string>() : std::string();
}

}  // namespace

std::optional<std::string> revisar_peticion(std::string_view peticion, const json& datos,
                                            std::optional<std::string_view> tipo_real) {
    const auto f = forma_de(peticion);
    if (!f) return std::nullopt;
    return revisar(f->clase, tipo_de(datos, *f, tipo_real), miembro(datos, f->ajustes));
}

Depurados depurar(Clase clase, std::string_view tipo, const json& ajustes) {
    Depurados d;
    if (!ajustes.is_object()) return d;
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it) {
        if (auto e = revisar_valor(clase, tipo, it.key(), it.value()))
            d.fuera.emplace_back(nombre_de(clase, tipo, it.key()), *e);
        else
            d.ajustes[it.key()] = it.value();
    }
    return d;
}

std::optional<std::string> revisar_numeros(std::string_view peticion, const json& datos) {
    const auto f = forma_de(peticion);
    if (!f) return std::nullopt;
    const json& ajustes = miembro(datos, f->ajustes);
    if (!ajustes.is_object()) return std::nullopt;
    const std::string tipo = tipo_de(datos, *f, std::nullopt);
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it)
        if (auto e = rango_de(f->clase, tipo, it.key(), it.value())) return e;
    return std::nullopt;
}


bool ruta_local(std::string_view r) {
    if (r.empty()) return false;
    for (unsigned char c : r)
        if (c < 0x20 || c == 0x7f) return false;
    if (r.find("..") != std::string_view::npos) return false;
    std::string_view resto;
    bool posix = false;
    if (r.size() >= 3 && std::isalpha(static_cast<unsigned char>(r[0])) && r[1] == ':' && (r[2] == '\\' || r[2] == '/')) {
        resto = r.substr(3);
        if (resto.find(':') != std::string_view::npos) return false;  // alternate data streams
    } else if (r[0] == '/' && (r.size() < 2 || (r[1] != '/' && r[1] != '\\'))) {
        resto = r.substr(1);
        posix = true;
    } else {
        return false;  // relative, "\\host\…", "//host/…", "\\?\…", "\\.\…", "file://…"
    }
    const auto piezas = piezas_de_ruta(resto);
    if (posix && !piezas.empty()) {
        const std::string primera = minusculas(piezas.front());
        for (std::string_view sistema : {"dev", "proc", "sys", "run"})
            if (primera == sistema) return false;
    }
    // Every piece of the path is checked for device names.
    for (auto pieza : piezas)
        if (es_dispositivo(pieza)) return false;
    return true;
}

}  // namespace obs::reglas_ajustes
