/*
 * Turns an upload speed, a platform, a priority and the OBS canvas size into one output size,
 * frame rate and video bitrate, or into a refusal with text to show. The budget is settled first:
 * a share of the line, minus audio, capped by the platform. Then a fixed ladder is walked from
 * best to cheapest until a row fits both the budget and the canvas width. The same intermediate
 * numbers feed the sentences that explain the result. Only the canvas read talks to OBS; the rest
 * is plain computation with no shared state.
 */
#include "obs/ajuste/recomendacion.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "obs/leer.hpp"
#include "lib/base/numeros.hpp"

namespace obs::ajuste {

namespace {

// `kbps_minimo` is inclusive and only decides whether a row may be used; it is not the bitrate
// recommended. `ancho` is what gets compared with the canvas.
struct Peldano {
    std::uint64_t ancho, alto, fps, kbps_minimo;
};

// Best first. The height is only the row's name: the output's height follows
// the canvas's aspect.
constexpr std::array<Peldano, 6> ESCALERA = {{
    {1920, 1080, 60, 6000},
    {1920, 1080, 30, 4500},
    {1280, 720, 60, 4500},
    {1280, 720, 30, 3000},
    {852, 480, 30, 1500},
    {640, 360, 30, 800},
}};

// Smoothness takes 720p60 over 1080p30; sharpness the other way round.
constexpr std::array<std::size_t, 5> ORDEN_FLUIDEZ = {0, 2, 3, 4, 5};
// The numbers are indices into ESCALERA. Rows 1 and 2 both need 4500 kbps, so each order keeps one
// and drops the other: at 5440 kbps on a 1920 wide canvas, fluidez gives 1280 at 60 fps and
// nitidez 1920 at 30.
constexpr std::array<std::size_t, 5> ORDEN_NITIDEZ = {0, 1, 3, 4, 5};

// Like OBS's own wizard: 70 % of the line, so a dip does not cut the stream.
constexpr double PARTE_USADA = 0.7;
// Taken off after the 70 % share, not before it.
constexpr std::uint64_t KBPS_AUDIO = 160;

struct DatosPlataforma {
    std::uint64_t tope;
    const char* nombre;
};

// `tope` caps the video alone, since audio is already subtracted when it is applied. A value
// outside the enum falls through to Twitch's figures, the lowest cap of the three.
DatosPlataforma datos_de(Plataforma p) {
    switch (p) {
        case Plataforma::Twitch: return {6000, "Twitch"};
        case Plataforma::Youtube: return {12000, "YouTube"};
        case Plataforma::Kick: return {8000, "Kick"};
    }
    return {6000, "Twitch"};
}

// The shortest decimal that reads back as the same value, never in exponent
// form and without a trailing ".0".
std::string decimal(double x) { return lib::decimal_corto(x); }

std::string n(std::uint64_t x) { return std::to_string(x); }

}  // namespace

// The match is exact and case-sensitive: "Twitch" gives nothing.
std::optional<Plataforma> plataforma_de(std::string_view palabra) {
    if (palabra == "twitch") return Plataforma::Twitch;
    if (palabra == "youtube") return Plataforma::Youtube;
    if (palabra == "kick") return Plataforma::Kick;
    return std::nullopt;
}

std::optional<Prioridad> prioridad_de(std::string_view palabra) {
    if (palabra == "fluidez") return Prioridad::Fluidez;
    if (palabra == "nitidez") return Prioridad::Nitidez;
    return std::nullopt;
}

ResultadoObs<Recomendacion> calcular(Plataforma plataforma, Prioridad prioridad, double subida_mbps,
                                     std::optional<std::uint64_t> lienzo_ancho,
                                     std::optional<std::uint64_t> lienzo_alto) {
    if (!std::isfinite(subida_mbps) || subida_mbps <= 0)
        return error_obs(TipoErrorObs::Rechazada, std::string(SIN_SUBIDA));

    // An absurd upload (beyond 64 bits of kbps) only saturates: the cap decides anyway.
    const double total_real = (subida_mbps * 1000.0) * PARTE_USADA;
    // The limit is the largest double below 2^64. Converting a double of 2^64 or more to a 64-bit
    // integer is undefined, so the test must come before the cast; it also catches a product that
    // overflowed to infinity.
    const std::uint64_t total = total_real >= 18446744073709549568.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                      : static_cast<std::uint64_t>(total_real);
    // Unsigned subtraction would wrap to a huge budget: a total of 140 must give 0, not 140 - 160.
    const std::uint64_t video = total < KBPS_AUDIO ? 0 : total - KBPS_AUDIO;
    const auto plat = datos_de(plataforma);
    const std::uint64_t kbps = std::min(video, plat.tope);

    // Must stay ahead of the code below, which dereferences both values and divides by the width.
    if (!lienzo_ancho || !lienzo_alto || *lienzo_ancho == 0 || *lienzo_alto == 0)
        return error_obs(TipoErrorObs::Rechazada, std::string(SIN_LIENZO));

    const Peldano* elegido = nullptr;
    // What the line alone would allow: when the canvas rules that out, the
    // canvas, not the connection, is what limits the picture.
    const Peldano* por_linea = nullptr;
    const auto& orden = prioridad == Prioridad::Fluidez ? ORDEN_FLUIDEZ : ORDEN_NITIDEZ;
    // Minimum bitrates never rise along either order, so the first row that fits is the best one.
    // With 5 Mbps, 3500 minus 160 leaves 3340 kbps: the 6000 and 4500 rows are skipped and 1280 at
    // 30 fps is taken if the canvas is wide enough.
    for (std::size_t i : orden) {
        const auto& p = ESCALERA[i];
        if (p.kbps_minimo > kbps) continue;
        if (!por_linea) por_linea = &p;
        if (p.ancho <= *lienzo_ancho) {
            elegido = &p;
            break;
        }
    }
    const std::string lienzo = n(*lienzo_ancho) + "×" + n(*lienzo_alto);
    // Happens only with a canvas narrower than 640, because whoever can afford some row can also
    // afford the last one.
    if (!elegido && por_linea)
        return error_obs(TipoErrorObs::Rechazada,
                         "Tu conexión daría para " + n(por_linea->ancho) + "×" + n(por_linea->alto) + " a " +
                             n(por_linea->fps) + " fps, pero el lienzo de OBS es de " + lienzo +
                             ": el límite lo pone el lienzo, no tu conexión. Sube la resolución base en Ajustes → "
                             "Vídeo (y recoloca tus escenas) y te recomiendo de nuevo.");
    // Here not even the 800 kbps row fits: 1 Mbps gives 700, and 540 after audio.
    if (!elegido)
        return error_obs(TipoErrorObs::Rechazada,
                         "Con " + decimal(subida_mbps) + " Mbps de subida quedan " + n(kbps) +
                             " kbps para el vídeo: no alcanza para emitir con calidad. Prueba por cable en vez de "
                             "wifi, o cierra lo que esté subiendo cosas.");

    Recomendacion r;
    r.ancho = elegido->ancho;
    // An even height with the canvas's aspect (encoders want even sizes).
    const double mitad = static_cast<double>(*lienzo_alto) * static_cast<double>(elegido->ancho) /
                         static_cast<double>(*lienzo_ancho) * 0.5;
    // Rounding the half and doubling it keeps the height even: width 852 on a 1920×1080 canvas
    // gives 239.625, rounded to 240, so 480.
    r.alto = 2 * static_cast<std::uint64_t>(std::round(mitad));
    r.fps = elegido->fps;
    // The whole budget, not the row's minimum: 3340 kbps stays 3340 on the 3000 row.
    r.kbps = kbps;
    r.porque.push_back("Tu subida es de " + decimal(subida_mbps) + " Mbps; david usa el 70 % (" + n(total) +
                       " kbps), como el asistente de OBS, para que una bajada de la línea no corte el directo.");
    r.porque.push_back("Quitando " + n(KBPS_AUDIO) + " kbps de audio quedan " + n(video) + " kbps para el vídeo.");
    // Compares the uncapped `video`, since `kbps` can never exceed the cap.
    if (video > plat.tope)
        r.porque.push_back(std::string(plat.nombre) + " no aprovecha más de " + n(plat.tope) +
                           " kbps: mandar más sólo gasta línea.");
    const char* nota = prioridad == Prioridad::Fluidez ? " (pediste fluidez: los fps van primero)"
                                                        : " (pediste nitidez: la resolución va primero)";
    r.porque.push_back("Con " + n(kbps) + " kbps lo que mejor se ve es " + n(r.ancho) + "×" + n(r.alto) + " a " +
                       n(r.fps) + " fps" + nota + ".");
    // Both point into ESCALERA, so different pointers mean the canvas ruled out a better row: with
    // 6000 kbps and a 1280 wide canvas, the line allows 1920 at 60 fps but 1280 is chosen.
    if (por_linea != elegido)
        r.porque.push_back("El límite aquí lo pone tu lienzo, no tu conexión: OBS dibuja a " + lienzo +
                           " y de ahí no sale una imagen mayor, aunque tu línea daría para " + n(por_linea->ancho) +
                           "×" + n(por_linea->alto) + " a " + n(por_linea->fps) +
                           " fps. Si quieres más, sube la resolución base en Ajustes → Vídeo.");
    return r;
}

// The canvas is read before the upload is checked, so a failed read is what the caller sees even
// when the upload is invalid too. `canal` is held by reference and must outlive the task.
QCoro::Task<ResultadoObs<Recomendacion>> recomendar(Canal& canal, Plataforma plataforma, Prioridad prioridad,
                                                    double subida_mbps) {
    auto video = co_await canal.una(pedido("GetVideoSettings"));
    if (!video.ok()) co_return lib::falla(video.error());
    const auto& d = leer::datos(video);
    co_return calcular(plataforma, prioridad, subida_mbps, leer::entero_positivo(d, "baseWidth"),
                       leer::entero_positivo(d, "baseHeight"));
}

nlohmann::ordered_json recomendacion_en_json(const Recomendacion& r) {
    nlohmann::ordered_json j;
    j["ancho"] = r.ancho;
    j["alto"] = r.alto;
    j["fps"] = r.fps;
    j["kbps"] = r.kbps;
    j["porque"] = r.porque;
    return j;
}

}  // namespace obs::ajuste
