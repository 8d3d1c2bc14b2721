#pragma once
// Saving a kit into <disenos>/kit: the seven pages, the kit as kit text in
// kit.txt and where it came from in origen.json.
//
// The copy of the previous kit (<disenos>/kit.anterior) is made only when a
// new kit replaces the saved one (the design job's save). Rendering the saved
// kit again with new design data leaves that copy alone: the job's receipt
// tells the streamer the previous kit lies there, and a re-render must not
// put the current kit over it.

#include <filesystem>
#include <string>

#include "estudio/a_medida/kit.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::a_medida {

enum class Anterior : bool {
    Dejar,    // re-render of the saved kit: kit.anterior is not touched
    Guardar,  // a new kit: what kit/ held (when it has a kit.txt) goes to kit.anterior first
};

// Writes the pages, kit.txt and origen.json (each whole, temporary file then
// rename). Answers the seven (design, page path) pairs in design order, or the
// file system's text of the first step that failed (what was written stays).
lib::Resultado<disenos::ConjuntoDisenos> escribir_kit(const std::filesystem::path& disenos, const Kit& kit,
                                                      const disenos::Datos& datos, const Origen& origen,
                                                      Anterior anterior);

// Takes every page (*.html directly in <disenos>/kit, extra pages included)
// away, so that OBS shows none of a kit that must not reach it; the kit's
// own files stay. The file system's text when one could not be removed.
lib::Resultado<void> quitar_paginas_kit(const std::filesystem::path& disenos);

// The stored kit text: "=== kit.json ===" with the pretty record, "=== estilo.css ==="
// with the whole style sheet, and one block per design in design order (an
// absent design as an empty block), each line ended by a line feed.
std::string texto_kit(const Kit& kit);

// The kit's record as pretty JSON (fields in declared order, maps by key).
std::string kit_json_bonito(const Kit& kit);

// origen.json's text: pretty JSON, fields in declared order.
std::string origen_bonito(const Origen& origen);

}  // namespace estudio::a_medida
