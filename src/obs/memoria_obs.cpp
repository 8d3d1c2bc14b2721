#include "obs/memoria_obs.hpp"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <limits>
#include <tuple>

#include "obs/leer.hpp"
#include "obs/reglas_efectivas.hpp"

namespace obs::memoria {

using nlohmann::json;
namespace reglas = reglas_ajustes;

namespace {

constexpr std::uint64_t SIN_LIMITE = std::numeric_limits<std::uint64_t>::max();
// No side is taken larger than this, whatever a setting says: the products
// below stay inside 64 bits.
constexpr std::uint64_t LADO_TOPE = 1u << 20;
// The table's longest delays, for a delay whose default OBS did not give.
constexpr std::int64_t RETRASO_IMAGEN_MAXIMO = 500;
constexpr std::int64_t RETRASO_VIDEO_MAXIMO = 20000;
constexpr std::string_view RETRASO_VIDEO = "async_delay_filter";

std::uint64_t sumar(std::uint64_t a, std::uint64_t b) { return a > SIN_LIMITE - b ? SIN_LIMITE : a + b; }
std::uint64_t por(std::uint64_t a, std::uint64_t b) { return b != 0 && a > SIN_LIMITE / b ? SIN_LIMITE : a * b; }

const json& miembro(const json& d, const char* clave) {
    static const json nulo;
    const json* v = leer::miembro(d, clave);
    return v ? *v : nulo;
}

std::string texto(const json& d, const char* clave) { return leer::texto(d, clave).value_or(""); }

std::uint64_t lado(std::int64_t v) { return std::clamp<std::uint64_t>(v > 0 ? static_cast<std::uint64_t>(v) : 0, 0, LADO_TOPE); }

using Tam = Tamano;

bool de_color(std::string_view tipo) { return tipo.starts_with("color_source"); }
bool de_navegador(std::string_view tipo) { return tipo == "browser_source"; }
bool sin_imagen(std::string_view tipo) {
    for (std::string_view p : {"wasapi_", "pulse_", "alsa_", "coreaudio_", "jack_", "sndio_", "oss_"})
        if (tipo.starts_with(p)) return true;
    return false;
}

// The size a colour or browser source takes from its settings (their
// defaults where a side is missing), no picture for a sound device, nothing
// for any other kind.
std::optional<Tam> tamano_por_ajustes(std::string_view tipo, const json& ajustes, const Estado& e) {
    if (sin_imagen(tipo)) return Tam{0, 0};
    if (!de_color(tipo) && !de_navegador(tipo)) return std::nullopt;
    Tam t = de_color(tipo) ? Tam{e.lienzo_ancho, e.lienzo_alto} : Tam{800, 600};
    if (const json* w = leer::miembro(ajustes, "width")) t.ancho = lado(leer::como_entero(*w).value_or(0));
    if (const json* h = leer::miembro(ajustes, "height")) t.alto = lado(leer::como_entero(*h).value_or(0));
    return t;
}

// Settings that name what a source shows (a picture, a clip, a device, a
// window or a screen, a capture size, layout or rate): with a new one the
// source may be drawn at any size, which OBS tells only once it has loaded
// it, and what it is is known by the source's kind (a page's file or a
// microphone's device changes no picture).
// `tenia`: what the source holds, where it was read; a key it holds with the
// same value is no change.
bool cambia_lo_que_muestra(const json& ajustes, const std::optional<json>& tenia = std::nullopt) {
    static constexpr std::string_view CLAVES[] = {
        "file",           "files",       "local_file",   "is_local_file",  "input",      "playlist",
        "device_id",      "video_device_id", "device",   "preset",         "resolution", "res_type",
        "pixelformat",    "video_format", "frame_interval", "framerate",   "use_custom_size", "window",
        "capture_window", "monitor",     "monitor_id",   "screen",         "display"};
    if (!ajustes.is_object()) return false;
    for (std::string_view c : CLAVES) {
        const auto it = ajustes.find(std::string(c));
        if (it == ajustes.end()) continue;
        if (!tenia || !tenia->is_object()) return true;
        const auto antes = tenia->find(std::string(c));
        if (antes == tenia->end() || *antes != *it) return true;
    }
    return false;
}

bool es_camara(std::string_view tipo) {
    return tipo == "v4l2_input" || tipo == "dshow_input" || tipo.starts_with("av_capture_input");
}

// A camera's size, layout and rate where its settings set them: DirectShow's
// custom resolution ("1920x1080"), format and frame interval (in 100 ns),
// V4L2's resolution (width << 16 | height) and pixel format (a FOURCC).
// Where they do not, the size is what OBS reports once it runs.
void de_la_camara(Fuente& f, const json& a) {
    const auto entero = [&](const char* clave) { return leer::como_entero(a, clave); };
    if (f.tipo == "dshow_input") {
        const bool propia = entero("res_type").value_or(0) == 1;
        if (propia) {
            if (auto r = leer::resolucion(leer::texto(a, "resolution").value_or("")); r && !r->proporcion && r->ancho > 0 && r->alto > 0) {
                f.ancho = lado(r->ancho);
                f.alto = lado(r->alto);
            }
            // Frames a thousand seconds, rounded up.
            if (const auto intervalo = entero("frame_interval").value_or(0); intervalo > 0 && intervalo < 10'000'000'000) {
                f.fps_num = (10'000'000'000 + intervalo - 1) / intervalo;
                f.fps_den = 1000;
            }
        }
        // ARGB and XRGB are 4 bytes a pixel, P010 3.
        const auto formato = entero("video_format").value_or(0);
        if (formato == 100 || formato == 101) f.medios_bytes = 8;
        else if (formato == 204) f.medios_bytes = 6;
    } else if (f.tipo == "v4l2_input") {
        if (const auto r = entero("resolution").value_or(-1); r > 0) {
            f.ancho = lado((r >> 16) & 0xFFFF);
            f.alto = lado(r & 0xFFFF);
        }
        const auto fourcc = static_cast<std::uint32_t>(entero("pixelformat").value_or(0));
        const std::string c{static_cast<char>(fourcc & 0xFF), static_cast<char>((fourcc >> 8) & 0xFF),
                            static_cast<char>((fourcc >> 16) & 0xFF), static_cast<char>((fourcc >> 24) & 0xFF)};
        if (c == "RGB4" || c == "BGR4" || c.ends_with("24") || c == "RGBA" || c == "BGRA") f.medios_bytes = 8;
        else if (c == "RGB3" || c == "BGR3") f.medios_bytes = 6;
    }
}

// What a source of a kind that draws a file (a picture, a local clip, a
// slideshow) or a camera draws with settings `a`, once OBS has taken them:
// the size its file gives (a slideshow: the largest of its pictures, or the
// size it sets), or nothing known.
void de_sus_ajustes(Fuente& f, const json& a, const Estado& e) {
    f.ancho = f.alto = std::nullopt;
    f.medios_bytes = 0;
    f.fps_num = f.fps_den = 0;
    if (es_camara(f.tipo)) return de_la_camara(f, a);
    const auto rutas = archivos_de(f.tipo, a);
    if (f.tipo == "slideshow") {
        Tam mayor{0, 0};
        bool todas = !rutas.empty();
        for (const auto& r : rutas) {
            auto it = e.archivos.find(r);
            if (it == e.archivos.end()) {
                todas = false;
                break;
            }
            mayor.ancho = std::max(mayor.ancho, it->second.ancho);
            mayor.alto = std::max(mayor.alto, it->second.alto);
        }
        const auto propia = leer::resolucion(leer::texto(a, "use_custom_size").value_or(""));
        if (propia && !propia->proporcion) {
            f.ancho = lado(propia->ancho);
            f.alto = lado(propia->alto);
            return;
        }
        if (!todas) return;
        if (propia && propia->ancho > 0 && propia->alto > 0 && mayor.alto > 0) {
            // A proportion widens or heightens the largest picture to it.
            const double antes = static_cast<double>(mayor.ancho) / static_cast<double>(mayor.alto);
            const double nueva = static_cast<double>(propia->ancho) / static_cast<double>(propia->alto);
            if (nueva > antes) mayor.ancho = lado(static_cast<std::int64_t>(static_cast<double>(mayor.alto) * nueva));
            else if (nueva < antes) mayor.alto = lado(static_cast<std::int64_t>(static_cast<double>(mayor.ancho) / nueva));
        }
        f.ancho = mayor.ancho;
        f.alto = mayor.alto;
        return;
    }
    if (rutas.size() != 1) return;
    auto it = e.archivos.find(rutas.front());
    if (it == e.archivos.end()) return;
    f.ancho = lado(static_cast<std::int64_t>(it->second.ancho));
    f.alto = lado(static_cast<std::int64_t>(it->second.alto));
    f.medios_bytes = it->second.medios_bytes;
    f.fps_num = it->second.fps_num;
    f.fps_den = it->second.fps_den;
}

Fuente* buscar(Estado& e, const json& datos, const char* clave_nombre, const char* clave_uuid) {
    const std::string uuid = texto(datos, clave_uuid);
    const std::string nombre = texto(datos, clave_nombre);
    for (auto& f : e.fuentes)
        if ((!uuid.empty() && f.uuid == uuid) || (uuid.empty() && !nombre.empty() && f.nombre == nombre)) return &f;
    return nullptr;
}

// The filter's source; one the model did not read (made by the same batch
// in a way it does not follow) is taken at the largest size.
Fuente& fuente_de_filtro(Estado& e, const json& datos) {
    if (Fuente* f = buscar(e, datos, "sourceName", "sourceUuid")) return *f;
    Fuente nueva;
    nueva.nombre = texto(datos, "sourceName");
    nueva.uuid = texto(datos, "sourceUuid");
    e.fuentes.push_back(std::move(nueva));
    return e.fuentes.back();
}

std::vector<Filtro>::iterator filtro(Fuente& f, const json& datos) {
    const std::string n = texto(datos, "filterName");
    return std::find_if(f.filtros.begin(), f.filtros.end(), [&](const Filtro& x) { return x.nombre == n; });
}

// ---- A filter's settings, as OBS reads them ----------------------------------------------
//
// OBS hands a filter its own settings over its kind's defaults; a setting
// of the wrong type reads as 0, false or "" (obs_data_get_int and kin read
// only a value of their type), not as the default.

const json* ajuste(const Filtro& f, const Estado& e, const char* clave) {
    if (const json* v = leer::miembro(f.ajustes, clave)) return v;
    for (const auto& [tipo, defecto] : e.defectos)
        if (tipo == f.tipo) return leer::miembro(defecto, clave);
    return nullptr;
}

std::int64_t entero_de(const Filtro& f, const Estado& e, const char* clave, std::int64_t de_fabrica) {
    const json* v = ajuste(f, e, clave);
    return v ? leer::como_entero(*v).value_or(0) : de_fabrica;
}

bool si_de(const Filtro& f, const Estado& e, const char* clave, bool de_fabrica) {
    const json* v = ajuste(f, e, clave);
    return v ? v->is_boolean() && v->get<bool>() : de_fabrica;
}

// A delay's milliseconds: its own, OBS's default for its kind, or the
// table's longest when OBS did not say.
std::int64_t retraso_de(const Filtro& f, const Estado& e) {
    const json* v = ajuste(f, e, "delay_ms");
    if (!v) {
        const bool leido = std::any_of(e.defectos.begin(), e.defectos.end(), [&](const auto& d) { return d.first == f.tipo; });
        if (leido) return 0;
        return f.tipo == RETRASO_VIDEO ? RETRASO_VIDEO_MAXIMO : RETRASO_IMAGEN_MAXIMO;
    }
    return leer::como_entero(*v).value_or(0);
}

// ---- What each filter hands on (plugins/obs-filters) ---------------------------------------

// The crop along one side: `entra` pixels, `desde` cut at the start and
// `hasta` at the end (relative), or `desde` then a fixed `fijo` (absolute).
// OBS works it in 32-bit unsigned numbers, and a negative end or a fixed
// size past the picture adds empty room beyond it: 320 cut by -8192 is 8512.
std::uint64_t recorte(std::uint32_t entra, bool absoluto, std::int64_t desde, std::int64_t hasta, std::int64_t fijo) {
    const auto d = static_cast<std::uint32_t>(static_cast<std::int32_t>(desde));
    const auto h = static_cast<std::int32_t>(hasta);
    const auto fx = static_cast<std::uint32_t>(static_cast<std::int32_t>(fijo));
    std::uint32_t total = 0, relleno = 0;
    if (absoluto) {
        std::uint32_t hasta_fijo = d + fx;
        if (hasta_fijo > entra) hasta_fijo = entra;
        hasta_fijo -= d;
        total = hasta_fijo < entra ? entra - hasta_fijo : 0;
        // OBS 29 fills up to the fixed size what the picture lacks past the
        // start (64 wide from 8, fixed 700: 56 drawn and 644 empty).
        relleno = fx > hasta_fijo ? fx - hasta_fijo : 0;
    } else if (h < 0) {
        total = d;
        relleno = static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(h));
    } else {
        total = d + static_cast<std::uint32_t>(h);
    }
    const std::uint32_t queda = total > entra ? 0 : entra - total;
    return std::min<std::uint64_t>(static_cast<std::uint32_t>(queda + relleno), LADO_TOPE);
}

// OBS's scale filter (scale-filter.c): a picture of no size stays so; "WxH"
// is that size; "W:H" widens or heightens what it gets to that proportion
// (nothing within 1e-4 of it); its word for "none" (the kind's default)
// hands on what it gets; any other text, its word for the canvas among
// them, is taken as the largest of what it gets, the canvas and the output.
Tam escalado(const Filtro& f, Tam entra, const Estado& e) {
    if (entra.ancho == 0 || entra.alto == 0) return {0, 0};
    const json* v = ajuste(f, e, "resolution");
    const std::string r = v && v->is_string() ? v->get<std::string>() : std::string();
    if (const auto leida = leer::resolucion(r)) {
        if (!leida->proporcion) return Tam{lado(leida->ancho), lado(leida->alto)};
        if (leida->ancho <= 0 || leida->alto <= 0) return {reglas::LADO_MAYOR, reglas::LADO_MAYOR};
        const double antes = static_cast<double>(entra.ancho) / static_cast<double>(entra.alto);
        const double nueva = static_cast<double>(leida->ancho) / static_cast<double>(leida->alto);
        if (std::fabs(antes - nueva) <= static_cast<double>(1e-4f)) return entra;
        auto entero = [](double x) { return std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max(x, 0.0)), LADO_TOPE); };
        if (nueva > antes) return Tam{entero(static_cast<double>(entra.alto) * nueva), entra.alto};
        return Tam{entra.ancho, entero(static_cast<double>(entra.ancho) / nueva)};
    }
    for (const auto& [tipo, defecto] : e.defectos)
        if (tipo == f.tipo && v && leer::texto(defecto, "resolution") == r) return entra;
    Tam t = entra;
    for (Tam o : {Tam{e.lienzo_ancho, e.lienzo_alto}, Tam{e.salida_ancho, e.salida_alto}})
        if (o.area() > t.area()) t = o;
    return t;
}

Tam propio(const Fuente& f, const Estado& e) {
    if (f.escena) return {e.lienzo_ancho, e.lienzo_alto};
    if (f.ancho && f.alto) return {std::min(*f.ancho, LADO_TOPE), std::min(*f.alto, LADO_TOPE)};
    return {reglas::LADO_MAYOR, reglas::LADO_MAYOR};
}

std::string mb(std::uint64_t bytes) { return bytes == SIN_LIMITE ? std::string("sin límite") : con_puntos(static_cast<std::int64_t>(bytes / MiB)) + " MB"; }

}  // namespace

std::string con_puntos(std::int64_t n) {
    const bool negativo = n < 0;
    const auto u = negativo ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    const std::string d = std::to_string(u);
    // Four figures go together, as Spanish writes them; from five, in threes.
    if (d.size() <= 4) return negativo ? "-" + d : d;
    std::string r;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (i > 0 && (d.size() - i) % 3 == 0) r += '.';
        r += d[i];
    }
    return negativo ? "-" + r : r;
}

std::vector<std::string> archivos_de(std::string_view tipo, const json& a) {
    std::vector<std::string> r;
    auto uno = [&](const char* clave) {
        if (auto t = leer::texto(a, clave); t && !t->empty()) r.push_back(*t);
    };
    if (tipo == "image_source") uno("file");
    // A media source plays its local file unless told to play an address.
    if (tipo == "ffmpeg_source" && miembro(a, "is_local_file") != json(false)) uno("local_file");
    if (tipo == "slideshow")
        for (const auto& x : leer::lista(a, "files"))
            if (auto t = leer::texto(x, "value"); t && !t->empty()) r.push_back(*t);
    return r;
}

bool lee_sus_ajustes(std::string_view tipo) {
    return de_color(tipo) || de_navegador(tipo) || es_camara(tipo) || tipo == "image_source" ||
           tipo == "ffmpeg_source" || tipo == "slideshow";
}

std::vector<std::string> tipos_con_defectos() {
    return {"gpu_delay", std::string(RETRASO_VIDEO), "crop_filter", "scroll_filter", "scale_filter"};
}

Tamano salida_de(const Filtro& f, Tamano entra, const Estado& e) {
    if (f.tipo == "scale_filter") return escalado(f, entra, e);
    if (f.tipo == "scroll_filter") {
        // OBS's own defaults: no limit, 100 pixels when limited.
        Tam t = entra;
        if (si_de(f, e, "limit_cx", false)) t.ancho = lado(static_cast<std::uint32_t>(entero_de(f, e, "cx", 100)));
        if (si_de(f, e, "limit_cy", false)) t.alto = lado(static_cast<std::uint32_t>(entero_de(f, e, "cy", 100)));
        return t;
    }
    if (f.tipo == "crop_filter") {
        const bool absoluto = !si_de(f, e, "relative", true);
        const auto a = static_cast<std::uint32_t>(std::min(entra.ancho, LADO_TOPE));
        const auto h = static_cast<std::uint32_t>(std::min(entra.alto, LADO_TOPE));
        return Tam{recorte(a, absoluto, entero_de(f, e, "left", 0), entero_de(f, e, "right", 0), entero_de(f, e, "cx", 0)),
                   recorte(h, absoluto, entero_de(f, e, "top", 0), entero_de(f, e, "bottom", 0), entero_de(f, e, "cy", 0))};
    }
    // Every other filter hands on what it gets.
    return entra;
}

Tamano tamano_dibujado(const Fuente& fuente, const Estado& e) {
    Tam t = propio(fuente, e);
    for (const Filtro& f : fuente.filtros)
        if (f.activo) t = salida_de(f, t, e);
    return t;
}

std::optional<Tamano> propio_desde(const Fuente& fuente, const Estado& e, Tamano visto) {
    if (visto.ancho == 0 || visto.alto == 0) return std::nullopt;
    // Back through the filters, last first: a side stays known while each
    // filter that changes it can be undone. Unknown: 0 until the end.
    Tam t = visto;
    for (auto it = fuente.filtros.rbegin(); it != fuente.filtros.rend(); ++it) {
        const Filtro& f = *it;
        if (!f.activo) continue;
        if (f.tipo == "scroll_filter") {
            if (si_de(f, e, "limit_cx", false)) t.ancho = 0;
            if (si_de(f, e, "limit_cy", false)) t.alto = 0;
        } else if (f.tipo == "crop_filter") {
            if (!si_de(f, e, "relative", true)) {
                t = {0, 0};
                continue;
            }
            // What is left plus what a negative end adds: the cut sides back
            // on, where something was left (all cut away tells nothing).
            auto atras = [](std::uint64_t sale, std::int64_t desde, std::int64_t hasta) -> std::uint64_t {
                const std::int64_t relleno = hasta < 0 ? -hasta : 0;
                const std::int64_t queda = static_cast<std::int64_t>(sale) - relleno;
                if (sale == 0 || queda <= 0 || desde < 0) return 0;
                return static_cast<std::uint64_t>(queda + desde + std::max<std::int64_t>(hasta, 0));
            };
            t.ancho = atras(t.ancho, entero_de(f, e, "left", 0), entero_de(f, e, "right", 0));
            t.alto = atras(t.alto, entero_de(f, e, "top", 0), entero_de(f, e, "bottom", 0));
        } else if (f.tipo == "scale_filter") {
            // Only its "none" hands on what it got.
            if (salida_de(f, Tam{1, 1}, e) != Tam{1, 1} || salida_de(f, Tam{2, 3}, e) != Tam{2, 3}) t = {0, 0};
        }
    }
    return Tam{t.ancho ? t.ancho : reglas::LADO_MAYOR, t.alto ? t.alto : reglas::LADO_MAYOR};
}

namespace {

// The frames a source hands OBS, as the video delay keeps them.
struct Asincrono {
    std::uint64_t por_imagen = 0;  // bytes
    std::int64_t fps_num = 0, fps_den = 1;
};

Asincrono asincrono(const Fuente& fuente, const Estado& e) {
    Asincrono a;
    // Its own rate where known; else OBS's, at least 60.
    if (fuente.fps_num > 0 && fuente.fps_den > 0) {
        a.fps_num = fuente.fps_num;
        a.fps_den = fuente.fps_den;
    } else {
        a.fps_num = e.fps_num;
        a.fps_den = e.fps_den;
        if (a.fps_den <= 0 || a.fps_num < IMAGENES_ASINCRONAS * a.fps_den) a.fps_num = IMAGENES_ASINCRONAS, a.fps_den = 1;
    }
    const std::uint64_t medios = fuente.medios_bytes > 0 ? fuente.medios_bytes : es_camara(fuente.tipo) ? 4 : 8;
    a.por_imagen = por(propio(fuente, e).area(), medios) / 2;
    return a;
}

}  // namespace

std::uint64_t memoria_de(const Fuente& fuente, const Estado& e) {
    const Tam suyo = propio(fuente, e);
    const Asincrono asin = asincrono(fuente, e);
    Tam ahora = suyo;
    std::uint64_t total = 0;
    for (const Filtro& f : fuente.filtros) {
        if (f.tipo == RETRASO_VIDEO) {
            total = sumar(total, por(reglas::imagenes_de_retraso(retraso_de(f, e), asin.fps_num, asin.fps_den),
                                     asin.por_imagen));
            continue;
        }
        if (reglas::es_retraso(f.tipo)) {
            total = sumar(total, por(reglas::imagenes_de_retraso(retraso_de(f, e), e.fps_num, e.fps_den),
                                     ahora.area() * reglas::BYTES_POR_PIXEL));
            continue;
        }
        if (!reglas::filtro_de_imagen(f.tipo)) continue;
        const Tam sale = salida_de(f, ahora, e);
        total = sumar(total, std::max(ahora.area(), sale.area()) * reglas::BYTES_POR_PIXEL);
        if (f.activo) ahora = sale;
    }
    return total;
}

std::int64_t milisegundos_de_repeticion(const Repeticion& r, std::int64_t fps_num, std::int64_t fps_den) {
    if (fps_num <= 0 || fps_den <= 0) fps_num = 1, fps_den = 1;
    const std::int64_t gop = IMAGENES_ENTRE_CLAVES * 1000 * fps_den / fps_num;
    return std::max<std::int64_t>(r.segundos, 0) * 1000 + 2 * gop;
}

std::uint64_t memoria_de_repeticion(const Repeticion& r, std::int64_t fps_num, std::int64_t fps_den) {
    if (r.modo == "Advanced") {
        if (!r.activa && !r.habilitada_avanzado) return 0;
        return r.tope_mb_avanzado > 0 ? por(static_cast<std::uint64_t>(r.tope_mb_avanzado), MiB) : SIN_LIMITE;
    }
    if (!r.activa && !r.habilitada) return 0;
    if (r.calidad != "Stream") return r.tope_mb > 0 ? por(static_cast<std::uint64_t>(r.tope_mb), MiB) : SIN_LIMITE;
    const auto kbps = static_cast<std::uint64_t>(std::max<std::int64_t>(r.kbps_video, 0)) +
                      static_cast<std::uint64_t>(std::max<std::int64_t>(r.kbps_audio, 0));
    // kbps × 125 bytes a second, over the milliseconds kept.
    return por(por(kbps, 125), static_cast<std::uint64_t>(milisegundos_de_repeticion(r, fps_num, fps_den))) / 1000;
}

std::int64_t kbps_de_video_maximo(const Repeticion& r, std::int64_t fps_num, std::int64_t fps_den) {
    const auto ms = static_cast<std::uint64_t>(milisegundos_de_repeticion(r, fps_num, fps_den));
    return static_cast<std::int64_t>(PRESUPUESTO_REPETICION * 1000 / 125 / std::max<std::uint64_t>(ms, 1)) -
           r.kbps_audio;
}

std::uint64_t memoria_total(const Estado& e) {
    std::uint64_t t = memoria_de_repeticion(e.repeticion, e.fps_num, e.fps_den);
    for (const auto& f : e.fuentes) t = sumar(t, memoria_de(f, e));
    return t;
}

std::vector<std::pair<std::string, std::string>> parametros_que_lee() {
    return {{"Output", "Mode"},          {"SimpleOutput", "VBitrate"},  {"SimpleOutput", "ABitrate"},
            {"SimpleOutput", "RecQuality"}, {"SimpleOutput", "RecRB"}, {"SimpleOutput", "RecRBTime"},
            {"SimpleOutput", "RecRBSize"}, {"AdvOut", "RecRB"},        {"AdvOut", "RecRBTime"},
            {"AdvOut", "RecRBSize"}};
}

void leer_parametro(Repeticion& r, std::string_view c, std::string_view n, std::string_view v) {
    // As OBS reads its profile: config_get_bool, config_get_int, and the
    // mode compared without regard to case.
    auto si = [&] { return leer::si_de_texto(v); };
    const std::int64_t numero = leer::entero_de_texto(v);
    if (c == "Output" && n == "Mode") {
        const bool avanzado = v.size() == 8 && std::equal(v.begin(), v.end(), "advanced", [](char a, char b) {
                                  return std::tolower(static_cast<unsigned char>(a)) == b;
                              });
        r.modo = avanzado ? "Advanced" : std::string(v);
    }
    if (c == "SimpleOutput") {
        if (n == "VBitrate") r.kbps_video = numero;
        if (n == "ABitrate") r.kbps_audio = numero;
        if (n == "RecQuality") r.calidad = std::string(v);
        if (n == "RecRB") r.habilitada = si();
        if (n == "RecRBTime") r.segundos = numero;
        if (n == "RecRBSize") r.tope_mb = numero;
    }
    if (c == "AdvOut") {
        if (n == "RecRB") r.habilitada_avanzado = si();
        if (n == "RecRBTime") r.segundos_avanzado = numero;
        if (n == "RecRBSize") r.tope_mb_avanzado = numero;
    }
}

namespace {

// A profile number as OBS reads it, and `si_no` where the file lacks the key
// (OBS then takes its own default).
std::int64_t a_numero(std::string_view v, std::int64_t si_no) {
    return v.empty() ? si_no : leer::entero_de_texto(v);
}

// OBS's frame rate from its [Video] keys: a common value ("30", "59.94",
// "24 NTSC"), a whole number, or a fraction, by FPSType; OBS's 30 where
// the file says nothing.
std::pair<std::int64_t, std::int64_t> imagenes_del_perfil(const std::map<std::string, std::string>& ini) {
    auto valor = [&](const char* clave) -> std::string_view {
        auto it = ini.find(std::string("Video/") + clave);
        return it == ini.end() ? std::string_view() : std::string_view(it->second);
    };
    const std::int64_t tipo = a_numero(valor("FPSType"), 0);
    if (tipo == 1) {
        const std::int64_t n = a_numero(valor("FPSInt"), 30);
        return {n > 0 ? n : 30, 1};
    }
    if (tipo == 2) {
        const std::int64_t n = a_numero(valor("FPSNum"), 30), d = a_numero(valor("FPSDen"), 1);
        return n > 0 && d > 0 ? std::pair{n, d} : std::pair<std::int64_t, std::int64_t>{30, 1};
    }
    const std::string_view comun = valor("FPSCommon");
    std::int64_t n = 0;
    const auto [p, ec] = std::from_chars(comun.data(), comun.data() + comun.size(), n);
    if (ec != std::errc() || n <= 0) return {30, 1};
    // 29.97, 59.94 and the NTSC rates are the next whole rate × 1000/1001.
    const std::string_view resto = comun.substr(static_cast<std::size_t>(p - comun.data()));
    if (resto.starts_with(".")) return {(n + 1) * 1000, 1001};
    if (resto.find("NTSC") != std::string_view::npos) return {n * 1000, 1001};
    return {n, 1};
}

}  // namespace

void cambiar_de_perfil(Estado& e, const std::map<std::string, std::string>& ini) {
    std::tie(e.fps_num, e.fps_den) = imagenes_del_perfil(ini);
    auto lado_de = [&](const char* clave, std::uint64_t& destino) {
        if (auto it = ini.find(std::string("Video/") + clave); it != ini.end())
            if (const std::int64_t v = a_numero(it->second, 0); v > 0) destino = lado(v);
    };
    lado_de("BaseCX", e.lienzo_ancho);
    lado_de("BaseCY", e.lienzo_alto);
    lado_de("OutputCX", e.salida_ancho);
    lado_de("OutputCY", e.salida_alto);
    Repeticion r;
    r.activa = e.repeticion.activa;
    for (const auto& [c, n] : parametros_que_lee())
        if (auto it = ini.find(c + "/" + n); it != ini.end()) leer_parametro(r, c, n, it->second);
    e.repeticion = std::move(r);
}

bool puede_crecer(std::string_view tipo, const json& d) {
    // A new sound filter takes no picture memory.
    if (tipo == "CreateSourceFilter") {
        const std::string k = texto(d, "filterKind");
        return k == RETRASO_VIDEO || reglas::filtro_de_imagen(k);
    }
    if (tipo == "SetVideoSettings" || tipo == "SetSourceFilterIndex" ||
        tipo == "SetSourceFilterEnabled" || tipo == "SetSourceFilterSettings" || tipo == "StartReplayBuffer" ||
        tipo == "ToggleReplayBuffer")
        return true;
    // A filter taken away: what it shrank reaches what comes after it
    // whole (a downscale before a render delay).
    if (tipo == "RemoveSourceFilter") return true;
    if (tipo == "SetInputSettings") {
        const json& a = miembro(d, "inputSettings");
        return a.contains("width") || a.contains("height") || miembro(d, "overlay") == json(false) ||
               cambia_lo_que_muestra(a);
    }
    if (tipo == "SetProfileParameter") {
        const std::string c = texto(d, "parameterCategory"), n = texto(d, "parameterName");
        for (const auto& [pc, pn] : parametros_que_lee())
            if (pc == c && pn == n) return true;
    }
    return false;
}

bool solo_por_su_clase(std::string_view tipo, const json& d) {
    if (tipo != "SetInputSettings") return false;
    const json& a = miembro(d, "inputSettings");
    return !a.contains("width") && !a.contains("height") && miembro(d, "overlay") != json(false) &&
           cambia_lo_que_muestra(a);
}

bool dibuja_lo_que_cambia(std::string_view tipo) { return !sin_imagen(tipo) && !de_navegador(tipo) && !de_color(tipo); }

void aplicar(Estado& e, std::string_view tipo, const json& d) {
    if (tipo == "SetVideoSettings") {
        auto tomar = [&](const char* clave, auto& destino) {
            if (auto v = leer::como_entero(d, clave); v && *v > 0) destino = static_cast<std::remove_reference_t<decltype(destino)>>(*v);
        };
        tomar("fpsNumerator", e.fps_num);
        tomar("fpsDenominator", e.fps_den);
        tomar("baseWidth", e.lienzo_ancho);
        tomar("baseHeight", e.lienzo_alto);
        tomar("outputWidth", e.salida_ancho);
        tomar("outputHeight", e.salida_alto);
        return;
    }
    if (tipo == "CreateSourceFilter") {
        Fuente& f = fuente_de_filtro(e, d);
        Filtro nuevo{texto(d, "filterName"), texto(d, "filterKind"), json::object(), true};
        if (const json& a = miembro(d, "filterSettings"); a.is_object()) nuevo.ajustes = a;
        f.filtros.push_back(std::move(nuevo));
        return;
    }
    if (tipo == "RemoveSourceFilter" || tipo.starts_with("SetSourceFilter")) {
        Fuente& f = fuente_de_filtro(e, d);
        auto it = filtro(f, d);
        if (it == f.filtros.end()) {
            // A filter the model did not read: a change to it may be anything.
            if (tipo == "RemoveSourceFilter") return;
            f.filtros.push_back({texto(d, "filterName"), "", json::object(), true});
            it = std::prev(f.filtros.end());
        }
        if (tipo == "RemoveSourceFilter") {
            f.filtros.erase(it);
        } else if (tipo == "SetSourceFilterSettings") {
            const json& a = miembro(d, "filterSettings");
            if (miembro(d, "overlay") == json(false)) it->ajustes = json::object();
            if (a.is_object())
                for (auto k = a.begin(); k != a.end(); ++k) it->ajustes[k.key()] = k.value();
        } else if (tipo == "SetSourceFilterEnabled") {
            if (const json& v = miembro(d, "filterEnabled"); v.is_boolean()) it->activo = v.get<bool>();
        } else if (tipo == "SetSourceFilterIndex") {
            if (auto i = leer::como_entero(d, "filterIndex"); i && *i >= 0) {
                Filtro movido = std::move(*it);
                f.filtros.erase(it);
                const auto pos = std::min<std::size_t>(static_cast<std::size_t>(*i), f.filtros.size());
                f.filtros.insert(f.filtros.begin() + static_cast<std::ptrdiff_t>(pos), std::move(movido));
            }
        } else if (tipo == "SetSourceFilterName") {
            it->nombre = texto(d, "newFilterName");
        }
        return;
    }
    if (tipo == "CreateInput") {
        Fuente f;
        f.nombre = texto(d, "inputName");
        f.tipo = texto(d, "inputKind");
        if (auto t = tamano_por_ajustes(f.tipo, miembro(d, "inputSettings"), e)) {
            f.ancho = t->ancho;
            f.alto = t->alto;
        }
        e.fuentes.push_back(std::move(f));
        return;
    }
    if (tipo == "CreateScene") {
        Fuente f;
        f.nombre = texto(d, "sceneName");
        f.escena = true;
        e.fuentes.push_back(std::move(f));
        return;
    }
    if (tipo == "SetInputSettings") {
        Fuente* f = buscar(e, d, "inputName", "inputUuid");
        if (!f) return;
        json a = miembro(d, "inputSettings");
        if (miembro(d, "overlay") != json(false)) {
            if (f->ancho && !a.contains("width")) a["width"] = *f->ancho;
            if (f->alto && !a.contains("height")) a["height"] = *f->alto;
        }
        if (auto t = tamano_por_ajustes(f->tipo, a, e)) {
            f->ancho = t->ancho;
            f->alto = t->alto;
        } else if (cambia_lo_que_muestra(a, f->ajustes)) {
            // What it holds once the write is taken: its settings read, with
            // these over them (or these alone, put in place of the rest).
            json queda = miembro(d, "overlay") != json(false) && f->ajustes && f->ajustes->is_object() ? *f->ajustes
                                                                                                      : json::object();
            if (const json& dados = miembro(d, "inputSettings"); dados.is_object())
                for (auto k = dados.begin(); k != dados.end(); ++k) queda[k.key()] = k.value();
            de_sus_ajustes(*f, queda, e);
        }
        // What it holds from now on, for a later write of the same batch.
        if (f->ajustes) {
            const json& dados = miembro(d, "inputSettings");
            if (miembro(d, "overlay") == json(false)) f->ajustes = json::object();
            if (dados.is_object() && f->ajustes->is_object())
                for (auto k = dados.begin(); k != dados.end(); ++k) (*f->ajustes)[k.key()] = k.value();
        }
        return;
    }
    if (tipo == "RemoveInput" || tipo == "RemoveScene") {
        const bool escena = tipo == "RemoveScene";
        if (Fuente* f = buscar(e, d, escena ? "sceneName" : "inputName", escena ? "sceneUuid" : "inputUuid"))
            e.fuentes.erase(e.fuentes.begin() + (f - e.fuentes.data()));
        return;
    }
    if (tipo == "SetInputName" || tipo == "SetSceneName") {
        const bool escena = tipo == "SetSceneName";
        if (Fuente* f = buscar(e, d, escena ? "sceneName" : "inputName", escena ? "sceneUuid" : "inputUuid"))
            f->nombre = texto(d, escena ? "newSceneName" : "newInputName");
        return;
    }
    if (tipo == "SetProfileParameter") {
        const json& v = miembro(d, "parameterValue");
        if (v.is_string()) leer_parametro(e.repeticion, texto(d, "parameterCategory"), texto(d, "parameterName"), v.get<std::string>());
        return;
    }
    if (tipo == "StartReplayBuffer") e.repeticion.activa = true;
    if (tipo == "StopReplayBuffer") e.repeticion.activa = false;
    if (tipo == "ToggleReplayBuffer") e.repeticion.activa = !e.repeticion.activa;
}

namespace {

// Said when a source's own size could not be told and was counted at the
// largest.
std::string sin_tamano(const Fuente& f, const Estado& e) {
    if (f.escena || (f.ancho && f.alto)) return {};
    const Tam t = propio(f, e);
    return ". No sé de qué tamaño es su imagen (OBS aún no la dibuja, o su archivo no se puede leer en este PC), y "
           "la cuento al mayor tamaño que admito, " + std::to_string(t.ancho) + "×" + std::to_string(t.alto);
}

// The video delay that fits a source with the rest it holds, where it has one.
std::string cabe_de_retraso(const Fuente& f, const Estado& e) {
    if (std::none_of(f.filtros.begin(), f.filtros.end(), [](const Filtro& x) { return x.tipo == RETRASO_VIDEO; }))
        return {};
    Fuente sin = f;
    std::erase_if(sin.filtros, [](const Filtro& x) { return x.tipo == RETRASO_VIDEO; });
    const std::uint64_t resto = memoria_de(sin, e);
    const Asincrono a = asincrono(f, e);
    if (resto >= PRESUPUESTO_FUENTE || a.por_imagen == 0 || a.fps_num <= 0) return {};
    const std::uint64_t imagenes = (PRESUPUESTO_FUENTE - resto) / a.por_imagen;
    // A delay of d ms keeps about d × fps / 1000 frames.
    const std::uint64_t ms = imagenes * 1000 * static_cast<std::uint64_t>(a.fps_den) / static_cast<std::uint64_t>(a.fps_num);
    const std::string cuanto = ms >= 1000 ? con_puntos(static_cast<std::int64_t>(ms / 1000)) + " s"
                                          : con_puntos(static_cast<std::int64_t>(ms)) + " ms";
    return ". En «" + f.nombre + "» caben hasta unos " + cuanto + " de retraso de vídeo";
}

}  // namespace

std::optional<std::string> juzgar(const Estado& antes, const Estado& despues) {
    auto antes_de = [&](const Fuente& f) -> std::uint64_t {
        for (const auto& a : antes.fuentes)
            if ((!f.uuid.empty() && a.uuid == f.uuid) || (f.uuid.empty() && a.nombre == f.nombre)) return memoria_de(a, antes);
        return 0;
    };
    for (const auto& f : despues.fuentes) {
        const std::uint64_t m = memoria_de(f, despues);
        if (m <= PRESUPUESTO_FUENTE || m <= antes_de(f)) continue;
        return "«" + f.nombre + "» ocuparía unos " + mb(m) +
               " en OBS con sus filtros de imagen y sus retrasos (cada retraso guarda tantas imágenes como "
               "milisegundos × imágenes por segundo, del tamaño de lo que tiene delante, escalados incluidos), y una "
               "fuente no ocupa más de " + mb(PRESUPUESTO_FUENTE) + ": con más, OBS se queda sin memoria y se cierra" +
               sin_tamano(f, despues) + cabe_de_retraso(f, despues);
    }
    const std::uint64_t r = memoria_de_repeticion(despues.repeticion, despues.fps_num, despues.fps_den);
    if (r > PRESUPUESTO_REPETICION && r > memoria_de_repeticion(antes.repeticion, antes.fps_num, antes.fps_den)) {
        const Repeticion& p = despues.repeticion;
        std::string t = "la repetición guardaría en la memoria de OBS " +
                        (r == SIN_LIMITE ? std::string("sin límite de tamaño") : "unos " + mb(r)) +
                        ", y no guarda más de " + mb(PRESUPUESTO_REPETICION) +
                        ": con más, OBS se queda sin memoria y se cierra";
        if (p.modo != "Advanced" && p.calidad == "Stream" && p.segundos > 0) {
            const std::int64_t maximo = kbps_de_video_maximo(p, despues.fps_num, despues.fps_den);
            t += ". Con " + con_puntos(p.segundos) + " segundos de repetición, el bitrate de vídeo puede llegar a " +
                 con_puntos(std::max<std::int64_t>(maximo, 0)) + " kbps";
        }
        return t;
    }
    const std::uint64_t total = memoria_total(despues);
    if (total > PRESUPUESTO_OBS && total > memoria_total(antes))
        return "entre los filtros de imagen, los retrasos y la repetición, OBS ocuparía unos " + mb(total) +
               ", y no le dejo pasar de " + mb(PRESUPUESTO_OBS) + ": con más, OBS se queda sin memoria y se cierra";
    return std::nullopt;
}

}  // namespace obs::memoria
