/*
 * Turns the id of an OBS source or filter kind into Spanish words and builds the messages about a
 * kind this OBS lacks. A scan of a constant table gives the words, with a generic phrase when the
 * id is not in it. Both message builders go through that lookup, and they hold no state, so they
 * can be called in any order.
 */
#include "obs/tipos_en_palabras.hpp"

#include <array>
#include <utility>

namespace obs {

namespace {

// New words must not begin with "un tipo de": falta_en_este_obs takes that opening as the sign of
// an unlisted kind.
constexpr std::pair<std::string_view, std::string_view> kPalabras[] = {
    {"browser_source", "fuente de navegador (la que OBS necesita para los diseños y las alertas)"},
    {"game_capture", "captura de juego"},
    {"dshow_input", "dispositivo de captura de vídeo"},
    {"v4l2_input", "dispositivo de captura de vídeo"},
    {"av_capture_input", "dispositivo de captura de vídeo"},
    {"window_capture", "captura de ventana"},
    {"monitor_capture", "captura de pantalla"},
    {"image_source", "fuente de imagen"},
    {"text_gdiplus", "fuente de texto"},
    {"text_ft2_source", "fuente de texto"},
    {"ffmpeg_source", "fuente multimedia"},
    {"noise_suppress_filter", "supresión de ruido"},
    {"noise_suppress_filter_v2", "supresión de ruido"},
    {"noise_gate_filter", "puerta de ruido"},
    {"compressor_filter", "compresor"},
    {"limiter_filter", "limitador"},
    {"expander_filter", "expansor"},
    {"color_source_v3", "fuente de color"},
    {"gain_filter", "ganancia"},
    {"gpu_delay", "retraso de la imagen"},
    {"async_delay_filter", "retraso del vídeo"},
    {"crop_filter", "recorte"},
    {"scale_filter", "escalado"},
    {"scroll_filter", "desplazamiento"},
    {"color_filter_v2", "corrección de color"},
    {"chroma_key_filter_v2", "croma"},
    {"sharpness_filter_v2", "nitidez"},
};

}  // namespace

std::string tipo_en_palabras(std::string_view tipo) {
    for (const auto& [id, palabras] : kPalabras)
        if (id == tipo) return std::string(palabras);
    // Looked for anywhere in the id, so a versioned kind such as "x_filter_v2" counts as a filter
    // too. A filter whose id lacks it, like "gpu_delay", needs its own row above or it would be
    // called a source.
    if (tipo.find("_filter") != std::string_view::npos) return "un tipo de filtro que este OBS no trae";
    return "un tipo de fuente que este OBS no trae";
}

std::string falta_en_este_obs(std::string_view nombre, std::string_view tipo) {
    std::string palabras = tipo_en_palabras(tipo);
    // The generic phrase already says this OBS does not bring it, so it goes in as it is instead
    // of being wrapped in a second "este OBS no tiene".
    if (palabras.starts_with("un tipo de")) return std::string(nombre) + " (" + palabras + ")";
    return std::string(nombre) + " (este OBS no tiene " + palabras + ")";
}

ErrorObs tipo_que_falta(ErrorObs error, std::string_view tipo, std::string_view para) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The empty detail leaves just the opening that refusals with this code share.
    if (error.mensaje.rfind(textos::rechazada(605, ""), 0) != 0) return error;
    std::string texto;
    if (tipo == "browser_source") {
        texto = "Este OBS no tiene la fuente de navegador (el complemento obs-browser), y sin ella " + std::string(para) +
                " no se puede enseñar. Instala OBS con ese complemento (el instalador de obsproject.com lo trae; en "
                "Linux, el paquete de OBS que incluye el navegador), reinicia OBS y vuelve a probar.";
    } else {
        texto = "Este OBS no tiene " + tipo_en_palabras(tipo) + ", y sin ella " + std::string(para) +
                " no se puede poner. Añádesela a OBS y vuelve a probar.";
    }
    // The error keeps its tipo, so callers that branch on it see no change; only the message is
    // new.
    return ErrorObs{error.tipo, texto + " Detalle técnico: " + error.mensaje};
}

}  // namespace obs
