/*
 * Decides whether the settings a plan wants to write to an OBS source, filter or transition may be
 * written, from fixed tables of kinds and members plus rules on values. Sources and filters go
 * through revisar, which looks the kind and each member up in a table and then passes the value to
 * revisar_valor; transitions have no table and go straight to revisar_valor. Path values end in
 * ruta_local, which judges the text alone and never looks at the disk. Checks answer with the
 * refusal text, or with nothing when the settings are accepted.
 */
#include "agente/obs_puerta/ajustes.hpp"

#include <array>
#include <cctype>
#include <initializer_list>
#include <vector>

namespace agente::obs_puerta {

namespace {

// One table row: a kind and the members that may be written to it. An empty list, as for
// invert_polarity_filter, admits the kind but none of its settings.
struct Clase {
    std::string_view tipo;
    std::vector<std::string_view> claves;
};

// Windows and Linux names of the same kinds side by side. Capture devices
// are picked by id; the id is OBS's own and opens nothing by path.
const std::vector<Clase>& entradas() {
    // Built on the first call and shared by reference afterwards; revisar keeps a pointer to a
    // row, which holds because the table is const and static. Kinds are matched whole, so a new
    // "_v4" of a listed kind is refused until it has a row of its own.
    static const std::vector<Clase> t = {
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
const std::vector<Clase>& filtros() {
    // A member counts only for the row it stands in once the kind is known: "db" passes for
    // gain_filter and is refused for limiter_filter.
    static const std::vector<Clase> t = {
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

// Shared by every path refusal in revisar_valor, so it lists all the reasons at once instead of
// the one that applied.
constexpr std::string_view RUTA_NO_VALE =
    "esa ruta no vale: tiene que ser la ruta completa de un archivo de este equipo (nada de carpetas de red, "
    "dispositivos ni «..»)";

// Members whose text is a path to a file OBS opens, in every kind a plan may
// write: image, media and browser sources, the mask filter, the stinger's
// video and its track matte.
bool es_ruta(std::string_view clave) {
    // Exact names only. For these the value must be text, whereas members caught by parece_ruta
    // may hold another type.
    return clave == "file" || clave == "local_file" || clave == "image_path" || clave == "path" ||
           clave == "track_matte_path";
}

// The luma wipe names one of OBS's own wipe images by a bare file name.
bool nombre_suelto(std::string_view n) {
    // The colon is barred along with the slashes so that a drive prefix cannot slip in: "fade.png"
    // passes, "C:fade.png" and "img/fade.png" do not.
    return n.find_first_of("/\\:") == std::string_view::npos && n.find("..") == std::string_view::npos;
}

// Goes byte by byte; the cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 0x7f may be in a plain char.
std::string minusculas(std::string_view t) {
    std::string s(t);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects a single piece with no separators. It compares what stands before the first dot, in
// lower case and without trailing spaces, so "COM1.log" is judged as "com1" and "nul .txt" as
// "nul".
bool es_dispositivo(std::string_view pieza) {
    // A Windows device name, alone or with an extension ("nul.txt" is NUL too).
    std::string base = minusculas(pieza.substr(0, pieza.find('.')));
    while (!base.empty() && (base.back() == ' ')) base.pop_back();
    for (std::string_view n : {"con", "prn", "aux", "nul", "conin$", "conout$"})
        if (base == n) return true;
    // Port names are a prefix and one more character, so the length must be exactly four: "com1"
    // and "lpt9" are caught, while "com10" and "comedia" are ordinary names.
    if (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) &&
        ((base[3] >= '0' && base[3] <= '9') || base[3] == '\xb9' || base[3] == '\xb2' || base[3] == '\xb3')) {
        return true;
    }
    return false;
}

// Any other member named like a path ("…_path", "…_file", as plugin
// transitions name theirs): a text there is held to the same rule.
bool parece_ruta(std::string_view clave) {
    // The "is_" exception is for switches such as "is_local_file", which end like a path but hold
    // a yes or no.
    return (clave.ends_with("_path") || clave.ends_with("_file")) && !clave.starts_with("is_");
}

// Returns the refusal text, or nothing when the value is accepted. The blocks are independent
// tests by member name; a member that matches none of them is accepted whatever it holds, so
// deciding which members may be written at all is the caller's part.
std::optional<std::string> revisar_valor(std::string_view clave, const nlohmann::json& v) {
    // The name only suggests a path here, so a value that is not text is let through instead of
    // being refused as it is for es_ruta below.
    if (!es_ruta(clave) && parece_ruta(clave) && v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (!s.empty() && !ruta_local(s)) return std::string(RUTA_NO_VALE);
    }
    if (es_ruta(clave)) {
        if (!v.is_string()) return std::string(RUTA_NO_VALE);
        const auto& s = v.get_ref<const std::string&>();
        // Empty text names no file and is accepted, although ruta_local itself answers false for
        // it; hence the test before the call.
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
        // One bad item refuses the whole list. Unlike a single path member, an item may not have
        // an empty path, because ruta_local is called without the empty test; an empty list has
        // nothing to check and passes.
        for (const auto& e : v) {
            if (!e.is_object()) return std::string(RUTA_NO_VALE);
            auto it = e.find("value");
            if (it == e.end() || !it->is_string() || !ruta_local(it->get<std::string>())) {
                return std::string(RUTA_NO_VALE);
            }
        }
    }
    if (clave == "is_local_file" && v.is_boolean() && !v.get<bool>()) {
        // A media source that is not a local file opens whatever address it is given.
        return std::string("una fuente multimedia sólo abre archivos de este equipo");
    }
    return std::nullopt;
}

// Looks `tipo` up in `tabla`, then checks each member's name and value, stopping at the first
// refusal. `que` is the plural noun the refusal texts use, "fuentes" or "filtros".
std::optional<std::string> revisar(const std::vector<Clase>& tabla, std::string_view tipo, const nlohmann::json& ajustes,
                                   std::string_view que) {
    // The kind first: an unknown kind is refused with or without settings.
    const Clase* clase = nullptr;
    // An empty kind means the caller does not know it; `clase` then stays null and the member
    // check below falls back to the whole table.
    if (!tipo.empty()) {
        for (const auto& c : tabla)
            if (c.tipo == tipo) clase = &c;
        if (!clase) return "no toco " + std::string(que) + " de tipo «" + std::string(tipo) + "»";
    }
    // Null means no settings to write, which is fine once the kind has been accepted.
    if (ajustes.is_null()) return std::nullopt;
    if (!ajustes.is_object()) return "los ajustes tienen que ser un objeto JSON";
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it) {
        const std::string& clave = it.key();
        bool permitida = false;
        if (clase) {
            for (auto c : clase->claves) permitida = permitida || c == clave;
        } else {
            // Without a kind, a member passes if any row of the table lists it, so "db" is
            // accepted for a filter of unknown kind. Adding a member to one row therefore also
            // widens what passes here.
            for (const auto& c : tabla)
                for (auto k : c.claves) permitida = permitida || k == clave;
        }
        if (!permitida) {
            return "el ajuste «" + clave + "» no lo toco" +
                   (tipo.empty() ? std::string() : " en " + std::string(que) + " de tipo «" + std::string(tipo) + "»");
        }
        // The value is tested only after the name was allowed, so a member that is not listed gets
        // the refusal that names it.
        if (auto e = revisar_valor(clave, it.value())) return e;
    }
    return std::nullopt;
}

// The pieces are views into the text behind `resto`, so that text must outlive the returned list.
// Both slashes separate, whatever the system: "clips\hoy/a.mp4" gives "clips", "hoy" and "a.mp4".
std::vector<std::string_view> piezas_de_ruta(std::string_view resto) {
    // "." and empty pieces ("/./dev", "/home//ana") name nothing: the path is
    // judged by what is left, the way the system will resolve it.
    std::vector<std::string_view> piezas;
    std::size_t i = 0;
    // `i` may equal the size when the text ends in a separator: "clips/" gives "clips" and then an
    // empty last piece, which is dropped before the loop breaks.
    while (i <= resto.size()) {
        const auto fin = resto.find_first_of("/\\", i);
        const std::string_view pieza = resto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!pieza.empty() && pieza != ".") piezas.push_back(pieza);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return piezas;
}

}  // namespace

// True only for a full path, from a drive letter or from the root, that passes each test below. It
// reads the text alone, so it says nothing about whether the file exists.
bool ruta_local(std::string_view r) {
    if (r.empty()) return false;
    // Control characters are refused first, so the later tests work on printable text; bytes from
    // 0x80 up pass, which lets accented names through.
    for (unsigned char c : r)
        if (c < 0x20 || c == 0x7f) return false;
    // Looks for two dots anywhere, not just as a whole piece, so a file called "toma..1.mp4" is
    // refused as well.
    if (r.find("..") != std::string_view::npos) return false;
    std::string_view resto;
    bool posix = false;
    // The separator after the colon is required: "C:\clips\a.mp4" continues with "clips\a.mp4",
    // while "C:a.mp4", relative to that drive's current folder, falls to the last branch.
    if (r.size() >= 3 && std::isalpha(static_cast<unsigned char>(r[0])) && r[1] == ':' && (r[2] == '\\' || r[2] == '/')) {
        resto = r.substr(3);
        if (resto.find(':') != std::string_view::npos) return false;  // alternate data streams
    } else if (r[0] == '/' && (r.size() < 2 || (r[1] != '/' && r[1] != '\\'))) {
        // The condition above has ruled out a second slash of either kind, so what is left cannot
        // be the start of a network path.
        resto = r.substr(1);
        posix = true;
    } else {
        return false;  // relative, "\\host\…", "//host/…", "\\?\…", "\\.\…", "file://…"
    }
    const auto piezas = piezas_de_ruta(resto);
    if (posix && !piezas.empty()) {
        // Only the first piece matters, and in lower case: "/dev/video0" and "/./Dev/video0" are
        // refused, "/home/ana/dev/a.png" is not. Drive paths skip this, since a folder called
        // "dev" is ordinary there.
        const std::string primera = minusculas(piezas.front());
        for (std::string_view sistema : {"dev", "proc", "sys", "run"})
            if (primera == sistema) return false;
    }
    // Every piece of the path is checked for device names.
    for (auto pieza : piezas)
        if (es_dispositivo(pieza)) return false;
    // A path with no pieces left, such as "/" alone, reaches this point too.
    return true;
}

// Pass an empty `tipo` when the source's kind is not known; the members are then checked against
// all the source rows together.
std::optional<std::string> revisar_ajustes_entrada(std::string_view tipo, const nlohmann::json& ajustes) {
    return revisar(entradas(), tipo, ajustes, "fuentes");
}

// The plugin kinds are tested before the table because revisar would also refuse them, but with
// the general text for an unlisted kind. This refusal comes even when there are no settings.
std::optional<std::string> revisar_ajustes_filtro(std::string_view tipo, const nlohmann::json& ajustes) {
    for (auto p : CARGAN_PLUGIN)
        if (tipo == p) return "«" + std::string(tipo) + "» carga un plugin de fuera: ese filtro no lo pongo";
    return revisar(filtros(), tipo, ajustes, "filtros");
}

// With no kind and no table, a member name is never refused here; only its value can be. That
// makes the name patterns in es_ruta and parece_ruta the rule that holds a plugin transition's
// paths to local files.
std::optional<std::string> revisar_ajustes_transicion(const nlohmann::json& ajustes) {
    if (ajustes.is_null()) return std::nullopt;
    if (!ajustes.is_object()) return "los ajustes tienen que ser un objeto JSON";
    for (auto it = ajustes.begin(); it != ajustes.end(); ++it)
        if (auto e = revisar_valor(it.key(), it.value())) return e;
    return std::nullopt;
}

}  // namespace agente::obs_puerta
