#pragma once
// Putting design pages on disk. The seven pages of a stock or colour-derived
// theme go into that theme's subfolder of the designs folder and the choice is
// kept in `ultimo.json`; one extra page of a single piece carries a scene's
// own title, subtitle and countdown. Every page is written whole (temporary
// file, then rename): OBS may read a page at any moment and never sees half
// of one. Nothing here deletes a page.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::disenos {

// Failures of the writers, as the streamer reads them.
namespace textos {
inline constexpr std::string_view NO_SE_ESCRIBIERON = "No se pudieron escribir los diseños: ";
inline constexpr std::string_view NO_SE_ESCRIBIO = "No se pudo escribir el diseño: ";
inline constexpr std::string_view SIN_KIT = "Todavía no hay un kit a medida";
inline constexpr std::string_view KIT_PERDIDO = "No encuentro tu kit a medida; pídeme que lo diseñe otra vez.";
inline constexpr std::string_view TEMA_DESCONOCIDO = "No hay ningún tema «";  // + text + "»"
}  // namespace textos

// The saved made-to-measure kit as the writers here see it. The kit's code
// builds on the designs and pages of this folder, so it cannot be called from
// here directly: start-up installs this door (estudio::a_medida::instalar_puerta).
// Without it there is never a usable kit.
struct PuertaKit {
    // A usable kit is saved in the designs folder.
    std::function<bool(const std::filesystem::path& disenos)> hay;
    // The saved kit's seven pages written again with `datos` (the kit's own
    // files too; the copy of the previous kit is left as it is). Nothing when
    // no usable kit is saved; else the pairs or the file system's text.
    std::function<std::optional<lib::Resultado<ConjuntoDisenos>>(const std::filesystem::path& disenos,
                                                                 const Datos& datos)>
        reescribir;
    // The page of one design of the saved kit with `datos`, or nothing without a kit.
    std::function<std::optional<std::string>(const std::filesystem::path& disenos, Pieza pieza, const Datos& datos)>
        pagina;
};
void instalar_puerta_kit(PuertaKit puerta);

// Whether a usable kit is saved in the designs folder (through the door).
bool hay_kit(const std::filesystem::path& disenos);
// The page of one kit design, or nothing without a usable kit.
std::optional<std::string> pagina_kit(const std::filesystem::path& disenos, Pieza pieza, const Datos& datos);

// The seven pages of `tema` (stock or derived) in <disenos>/<tema.id>/, each
// replacing an older one, then `ultimo.json` in <disenos> with the theme's id
// and `datos`. The error is the file system's text of the first step that
// failed; pages written before it stay and `ultimo.json` is not touched. A
// failure to write `ultimo.json` itself is ignored: the pages are there.
lib::Resultado<ConjuntoDisenos> escribir_disenos(const std::filesystem::path& disenos, const Tema& tema,
                                                 const Datos& datos);

// The writer behind the write command and the stream set-up: "kit" (exactly)
// means the saved made-to-measure kit, any other text must be a stock theme
// id ("Lima" and "a_medida" are not). Errors are texts for the streamer.
lib::Resultado<ConjuntoDisenos> escribir_para_tema(std::string_view tema, const Datos& datos);

// The theme of a set-up action: with no theme named and the kit's pages as
// the newest complete set, the kit; otherwise tema_de_peticion.
lib::Resultado<Tema> tema_de_la_carpeta(std::string_view tema, std::string_view colores, std::string_view ambiente);

// The seven pages for `tema`, reusing a complete set already on disk when
// nothing asks for new ones (no name, Spanish, no colours; colours never
// matter for the kit; the kit's set is reused only while the saved kit
// passes the checks). New pages take the stored data with `nombre` and
// `ingles` applied.
lib::Resultado<ConjuntoDisenos> escribir_con_kit(const Tema& tema, std::string_view nombre, std::string_view colores,
                                                 bool ingles);

// One extra page of `pieza` beside that piece's page in `conjunto`, named
// <pieza>-<part>.html after the title and the minutes ("pausa-vuelvo-en-5-10min.html",
// "pausa-propio.html"). Nothing when the set has no page of that piece; the
// set's own page and `ultimo.json` are never touched.
lib::Resultado<std::optional<std::filesystem::path>> escribir_un_diseno(
    const Tema& tema, Pieza pieza, std::string_view nombre, bool ingles, std::string_view titulo,
    std::string_view subtitulo, std::optional<std::uint32_t> minutos, const ConjuntoDisenos& conjunto);

// The part of an extra page's name: the title's slug (folded, ASCII letters
// and digits, runs of anything else as one "-", at most 32 characters) and
// the minutes as "<n>min", joined by "-"; "propio" when there is neither.
std::string parte_del_nombre(std::string_view titulo, std::optional<std::uint32_t> minutos);

// A path as text for an answer: parts that are not valid Unicode become U+FFFD.
std::string texto_de_ruta(const std::filesystem::path& ruta);

}  // namespace estudio::disenos
