#include "obs/rangos.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <span>

#include "lib/base/numeros.hpp"
#include "obs/memoria_obs.hpp"
#include "obs/reglas_ajustes.hpp"

namespace obs::rangos {

using nlohmann::json;

namespace {

constexpr double U32 = 4294967295.0;  // OBS keeps the frame rate's two parts in 32 bits
constexpr double LIENZO = 16384;      // the largest canvas side OBS's own settings take
constexpr double ESCALA_MINIMA = 0.001;  // a 1920-pixel source still 2 pixels wide

}  // namespace

// Ranges OBS itself accepts, so that putting back what OBS held always
// passes: the volume, balance, sync offset and transition duration as
// obs-websocket documents them; the sizes as OBS's video settings take them;
// positions within two canvases either way. The frame rate is the one range
// narrower than OBS's: the catalogue's, since no stream needs more or less.
// Canvas and output sides stop where obs-websocket stops them.
constexpr Limite LIMITES[] = {
    {"SetVideoSettings", "baseWidth", "el ancho del lienzo", 8, LADO_MAXIMO, true},
    {"SetVideoSettings", "baseHeight", "el alto del lienzo", 8, LADO_MAXIMO, true},
    {"SetVideoSettings", "outputWidth", "el ancho de salida", 8, LADO_MAXIMO, true},
    {"SetVideoSettings", "outputHeight", "el alto de salida", 8, LADO_MAXIMO, true},
    {"SetVideoSettings", "fpsNumerator", "el numerador de los fotogramas por segundo", 1, U32, true},
    {"SetVideoSettings", "fpsDenominator", "el denominador de los fotogramas por segundo", 1, U32, true},
    {"SetInputVolume", "inputVolumeDb", "el volumen en dB", -100, 26, false},
    {"SetInputVolume", "inputVolumeMul", "el volumen (multiplicador)", 0, 20, false},
    {"SetInputAudioBalance", "inputAudioBalance", "el balance", 0, 1, false},
    {"SetInputAudioSyncOffset", "inputAudioSyncOffset", "el retardo del audio en milisegundos", -950, 20000, true},
    {"SetCurrentSceneTransitionDuration", "transitionDuration", "la duración de la transición en milisegundos", 50,
     20000, true},
    {"SetSceneSceneTransitionOverride", "transitionDuration", "la duración de la transición en milisegundos", 50,
     20000, true},
    {"SetSceneItemIndex", "sceneItemIndex", "el orden de la fuente en la escena", 0, 10000, true},
    {"SetSourceFilterIndex", "filterIndex", "el orden del filtro", 0, 10000, true},
    {"SetSceneItemTransform", "sceneItemTransform.positionX", "la posición horizontal", -2 * LIENZO, 2 * LIENZO, false},
    {"SetSceneItemTransform", "sceneItemTransform.positionY", "la posición vertical", -2 * LIENZO, 2 * LIENZO, false},
    {"SetSceneItemTransform", "sceneItemTransform.scaleX", "la escala horizontal", -1000, 1000, false, ESCALA_MINIMA},
    {"SetSceneItemTransform", "sceneItemTransform.scaleY", "la escala vertical", -1000, 1000, false, ESCALA_MINIMA},
    {"SetSceneItemTransform", "sceneItemTransform.rotation", "el giro en grados", -360, 360, false},
    {"SetSceneItemTransform", "sceneItemTransform.boundsWidth", "el ancho del marco", 0, LIENZO, false},
    {"SetSceneItemTransform", "sceneItemTransform.boundsHeight", "el alto del marco", 0, LIENZO, false},
    {"SetSceneItemTransform", "sceneItemTransform.cropLeft", "el recorte por la izquierda", 0, LIENZO, true},
    {"SetSceneItemTransform", "sceneItemTransform.cropRight", "el recorte por la derecha", 0, LIENZO, true},
    {"SetSceneItemTransform", "sceneItemTransform.cropTop", "el recorte por arriba", 0, LIENZO, true},
    {"SetSceneItemTransform", "sceneItemTransform.cropBottom", "el recorte por abajo", 0, LIENZO, true},
    {"SetSceneItemTransform", "sceneItemTransform.alignment", "la alineación", 0, 15, true},
    {"SetSceneItemTransform", "sceneItemTransform.boundsAlignment", "la alineación dentro del marco", 0, 15, true},
};

// The one list of profile parameters anyone may write, as OBS's own output
// settings take them. The numbers' bounds are the settings window's: a
// profile may hold a bitrate below what the bitrate action offers (its
// narrower range is the action's own), and putting that profile back must
// stay possible. A parameter OBS's window offers from a list takes only a
// value of the list, exactly as OBS writes it.
constexpr ParametroPerfil PARAMETROS_PERFIL[] = {
    {"SimpleOutput", "VBitrate", "el bitrate de vídeo en kbps", 50, 1000000, {}, "Bitrate de vídeo", "kbps"},
    {"SimpleOutput", "ABitrate", "el bitrate de audio en kbps", 32, 1024, {}, "Bitrate de audio", "kbps"},
    // The simple mode's encoders, as OBS 29 names them in its profile.
    {"SimpleOutput", "StreamEncoder", "el codificador de la emisión", 0, 0,
     "x264|x264_lowcpu|qsv|qsv_av1|nvenc|nvenc_hevc|nvenc_av1|amd|amd_hevc|amd_av1|apple_h264|apple_hevc", "Codificador de la emisión"},
    {"SimpleOutput", "RecEncoder", "el codificador de la grabación", 0, 0,
     "x264|x264_lowcpu|qsv|qsv_av1|nvenc|nvenc_hevc|nvenc_av1|amd|amd_hevc|amd_av1|apple_h264|apple_hevc", "Codificador de la grabación"},
    {"SimpleOutput", "RecQuality", "la calidad de la grabación", 0, 0, "Stream|Small|HQ|Lossless", "Calidad de la grabación"},
    {"SimpleOutput", "RecFormat2", "el formato de la grabación", 0, 0,
     "flv|mp4|mov|mkv|ts|m3u8|fragmented_mp4|fragmented_mov", "Formato de la grabación"},
    {"SimpleOutput", "Preset", "el preajuste del codificador", 0, 0,
     "ultrafast|superfast|veryfast|faster|fast|medium|slow|slower|veryslow|placebo", "Preajuste del codificador"},
    {"SimpleOutput", "NVENCPreset2", "el preajuste de NVENC", 0, 0, "p1|p2|p3|p4|p5|p6|p7", "Preajuste de NVENC"},
    {"SimpleOutput", "RecRB", "la repetición", 0, 0, "true|false", "Repetición"},
    {"SimpleOutput", "RecRBTime", "los segundos de la repetición", 5, 21600, {}, "Duración de la repetición", "segundos"},
    {"Output", "Mode", "el modo de salida", 0, 0, "Simple|Advanced", "Modo de salida"},
    {"Audio", "SampleRate", "la frecuencia de muestreo", 0, 0, "44100|48000", "Frecuencia de muestreo", "Hz"},
    {"Audio", "ChannelSetup", "la disposición de los canales de audio", 0, 0, "Mono|Stereo|2.1|4.0|4.1|5.1|7.1",
     "Canales de audio"},
    {"Video", "FPSCommon", "los fotogramas por segundo", 0, 0, "10|20|24 NTSC|25 PAL|29.97|30|48|50 PAL|59.94|60",
     "Fotogramas por segundo"},
};

std::span<const ParametroPerfil> parametros_perfil() { return PARAMETROS_PERFIL; }

const ParametroPerfil* parametro_perfil(std::string_view categoria, std::string_view nombre) {
    for (const auto& p : PARAMETROS_PERFIL)
        if (p.categoria == categoria && p.nombre == nombre) return &p;
    return nullptr;
}

std::string tarjeta_parametro(const ParametroPerfil& p, const std::optional<std::string>& antes, const std::string& despues) {
    auto en_palabras = [&](const std::string& v) -> std::string {
        if (p.opciones == "true|false") return v == "true" ? "encendida" : v == "false" ? "apagada" : "«" + v + "»";
        std::int64_t n = 0;
        const auto [fin, error] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (p.opciones.empty() && error == std::errc() && fin == v.data() + v.size() && !v.empty())
            return memoria::con_puntos(n);
        return v;
    };
    std::string t = std::string(p.tarjeta.empty() ? p.nombre : p.tarjeta) + ": ";
    t += antes ? en_palabras(*antes) + " → " + en_palabras(despues) : "pasa a " + en_palabras(despues);
    if (!p.unidad.empty()) t.append(" ").append(p.unidad);
    return t;
}

std::string parametros_perfil_en_texto() {
    std::string out;
    for (const auto& p : PARAMETROS_PERFIL) {
        if (!out.empty()) out += ", ";
        out.append(p.categoria).append("/").append(p.nombre);
    }
    return out;
}

namespace {

const json* campo_de(const json& datos, std::string_view ruta) {
    const json* actual = &datos;
    while (true) {
        if (!actual->is_object()) return nullptr;
        const auto punto = ruta.find('.');
        const std::string clave(ruta.substr(0, punto));
        auto it = actual->find(clave);
        if (it == actual->end()) return nullptr;
        actual = &*it;
        if (punto == std::string_view::npos) return actual;
        ruta.remove_prefix(punto + 1);
    }
}

// A number as OBS's request carried it: whole numbers exactly, however large;
// a very large or very small one in exponent form, never hundreds of digits.
std::string como_texto(const json& v) {
    if (v.is_number_integer()) return v.dump();
    const double x = v.get<double>();
    const bool corto = std::isfinite(x) && std::abs(x) < 1e15 && (x == 0 || std::abs(x) >= 1e-6);
    return corto ? lib::decimal_corto(x) : v.dump();
}

bool es_entero(const json& v) {
    if (v.is_number_integer()) return true;
    const double x = v.get<double>();
    return std::isfinite(x) && x == std::floor(x);
}

std::optional<std::string> revisar_parametro(const json& datos) {
    const json* categoria = campo_de(datos, "parameterCategory");
    const json* nombre = campo_de(datos, "parameterName");
    const json* valor = campo_de(datos, "parameterValue");
    // Without a name OBS refuses on its own.
    if (!categoria || !nombre || !categoria->is_string() || !nombre->is_string()) return std::nullopt;
    const ParametroPerfil* p =
        parametro_perfil(categoria->get_ref<const std::string&>(), nombre->get_ref<const std::string&>());
    // One not on the list never goes, whoever writes it, not even to be
    // removed (a null value): the recording folder and the stream's settings
    // are among the others.
    if (!p) return "ese parámetro de perfil no lo toco; los que sí: " + parametros_perfil_en_texto();
    if (!valor || !valor->is_string()) return std::nullopt;
    const std::string& texto = valor->get_ref<const std::string&>();
    if (p->opciones.empty()) {
        std::int64_t n = 0;
        const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
        if (error != std::errc() || fin != texto.data() + texto.size() || texto.empty())
            return texto_fuera(p->palabras, json("«" + texto + "»"), p->minimo, p->maximo, true);
        if (static_cast<double>(n) < p->minimo || static_cast<double>(n) > p->maximo)
            return texto_fuera(p->palabras, json(n), p->minimo, p->maximo, true);
        return std::nullopt;
    }
    std::string_view resto = p->opciones;
    std::string lista;
    while (true) {
        const auto barra = resto.find('|');
        const std::string_view una = resto.substr(0, barra);
        if (una == texto) return std::nullopt;
        lista += (lista.empty() ? "" : ", ") + std::string(una);
        if (barra == std::string_view::npos) break;
        resto.remove_prefix(barra + 1);
    }
    return std::string(p->palabras) + " vale «" + texto.substr(0, 40) + "» y tiene que ser una de estas: " + lista;
    return std::nullopt;
}

}  // namespace

bool dentro_de(const json& v, double minimo, double maximo, bool entero, double minimo_abs) {
    if (!v.is_number()) return false;
    if (entero && !es_entero(v)) return false;
    // Whole numbers beyond a double's precision are still far beyond every bound.
    const double x = v.get<double>();
    return std::isfinite(x) && x >= minimo && x <= maximo && !(x != 0 && std::abs(x) < minimo_abs) &&
           !(x == 0 && minimo_abs > 0);
}

std::string texto_fuera(std::string_view nombre, const json& v, double minimo, double maximo, bool entero,
                        double minimo_abs) {
    const std::string valor = v.is_string() ? v.get<std::string>() : como_texto(v);
    std::string t = std::string(nombre) + " vale " + valor +
                    (entero ? " y tiene que ser un número entero entre " : " y tiene que estar entre ") +
                    lib::decimal_corto(minimo) + " y " + lib::decimal_corto(maximo);
    if (minimo_abs > 0) t += ", sin acercarse a 0 más de " + lib::decimal_corto(minimo_abs);
    return t;
}

std::optional<std::string> revisar(std::string_view peticion, const json& datos) {
    if (!datos.is_object()) return std::nullopt;
    if (peticion == "SetProfileParameter") return revisar_parametro(datos);
    if (auto e = reglas_ajustes::revisar_numeros(peticion, datos)) return e;
    for (const auto& l : LIMITES) {
        if (l.peticion != peticion) continue;
        const json* v = campo_de(datos, l.campo);
        if (!v || !v->is_number()) continue;
        if (!dentro_de(*v, l.minimo, l.maximo, l.entero, l.minimo_abs))
            return texto_fuera(l.nombre, *v, l.minimo, l.maximo, l.entero, l.minimo_abs);
    }
    if (peticion == "SetVideoSettings") {
        // Each part may be fine and the rate they make not: 240000/1 or 1/1000.
        const json* num = campo_de(datos, "fpsNumerator");
        const json* den = campo_de(datos, "fpsDenominator");
        if (num && den && num->is_number() && den->is_number()) {
            const double fps = num->get<double>() / den->get<double>();
            if (!(fps >= FPS_MINIMO && fps <= FPS_MAXIMO)) {
                const double redondo = std::round(fps * 100) / 100;
                return "los fotogramas por segundo salen a " + lib::decimal_corto(redondo) +
                       " y tienen que estar entre " + lib::decimal_corto(FPS_MINIMO) + " y " +
                       lib::decimal_corto(FPS_MAXIMO);
            }
        }
    }
    return std::nullopt;
}

}  // namespace obs::rangos
