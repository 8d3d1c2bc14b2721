#pragma once
// The checks a kit (or one part of it) passes before it is accepted. Each
// check answers findings: Spanish sentences addressed to the model, each
// beginning with the file or block it is about ("estilo.css: …",
// "banner.html: …", "extra «LOGO»: …"). An empty list passes; every finding
// blocks alike.
//
// Kit markup and style sheets are code a model wrote that will run inside OBS.
// They are read with a real tokenizer (marcado.hpp, hoja.hpp) and held to an
// allow-list of elements, attributes and CSS properties: anything not on the
// list is refused, and so is every event handler, every link that leaves the
// page, every address that is not an in-page reference, and text the parser
// cannot read. The wording of the refusals for the well-known cases
// (addresses, scripts, frames, forms, event handlers…) is the one the model
// has learnt to fix.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estudio/a_medida/kit.hpp"
#include "estudio/disenos/tema.hpp"

namespace estudio::a_medida {

using Hallazgos = std::vector<std::string>;

enum class Modo : bool { Marcado, Hoja };

// Limits.
inline constexpr std::size_t kMaxNombre = 40;
inline constexpr std::size_t kMaxFuentes = 4;
inline constexpr std::size_t kMaxTextoAlerta = 40;
inline constexpr std::size_t kMaxExtra = 40000;
inline constexpr std::size_t kMaxPieza = 60000;
inline constexpr std::size_t kMaxCssEntero = 90000;

// kit.json (name, fonts, alert texts, extra parts) and estilo.css.
Hallazgos comprobar_kit(const Kit& kit);

// The given designs (filled as their pages fill them), then every extra style
// sheet in `mas` (also when `piezas` is empty).
Hallazgos comprobar_pieza(const Kit& kit, const std::vector<disenos::Pieza>& piezas);

// Forbidden markup (Modo::Marcado: a design or an extra part) or forbidden
// style sheet content (Modo::Hoja), each finding beginning with `etiqueta`.
Hallazgos limpiar_html(std::string_view etiqueta, std::string_view texto, Modo modo);

// True when some element of `marcado` has the class `clase` (lower case).
bool tiene_clase(std::string_view marcado, std::string_view clase);

// Forbidden style sheet content and animations that do more than move and fade.
Hallazgos comprobar_css(std::string_view etiqueta, std::string_view hoja);

// Cut text (text-overflow: ellipsis) and a clock that can wrap.
Hallazgos avisos_css(std::string_view etiqueta, std::string_view hoja);

// The first part of a new kit: comprobar_kit, then avisos_css on estilo.css.
Hallazgos comprobar_kit_y_estilo(const Kit& kit);

// One generation group of designs and its extra style sheet.
struct Grupo {
    std::string nombre;  // "aperturas", "cierres", "capas"
    std::vector<disenos::Pieza> piezas;
};
// comprobar_pieza over the group's designs, then avisos_css on its "mas.css".
Hallazgos comprobar_grupo(const Kit& kit, const Grupo& grupo);

// comprobar_kit, every design, and the limit on the whole style sheet: what a
// whole kit passes before it is saved, and a saved kit before its pages are
// written again.
Hallazgos comprobar_kit_entero(const Kit& kit);

// The saved kit (cargar_kit) as the design writers may use it.
struct KitComprobado {
    std::optional<KitGuardado> guardado;  // nothing: no usable kit.txt
    Hallazgos hallazgos;                  // not empty: it is saved but fails the checks
};
KitComprobado cargar_kit_comprobado(const std::filesystem::path& disenos);

}  // namespace estudio::a_medida
