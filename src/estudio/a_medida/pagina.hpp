#pragma once
// The page of one kit design: one self-contained HTML document that OBS opens
// as a local browser source. The kit's fonts are embedded, its style sheets
// are inline, the design's markup is filled with the channel name and the
// kit's snippets, and the configuration of the shared behaviour script sits
// in the page.
//
// Kit markup was written by a model, so every page carries a content policy:
// only the behaviour script we put there (by its hash) may run, and nothing
// may be loaded from the network or from other files; styles, images and
// fonts only inline or as data the page itself holds.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "estudio/a_medida/kit.hpp"
#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::a_medida {

using estudio::disenos::Datos;
using estudio::disenos::Pieza;

// The whole page of `pieza` (design data cut to the page limits first).
// Never fails: a kit without markup for the design gives an empty body.
std::string html_pieza(Pieza pieza, const Kit& kit, const Datos& datos);

// One member of the page configuration's `tiposAlerta`.
struct TipoAlertaKit {
    std::string clave;  // the alert kind: "seguidor", "sub", …
    std::string icono;  // the kit's icon, first 2 characters
    std::string nivel;  // "chico", "medio" or "grande"
    std::string tipo;   // the kit's label, first 40 characters
};
// The kinds whose label in the kit is not blank, in the order of the alert kinds.
std::vector<TipoAlertaKit> tipos_alerta_del_kit(const Kit& kit);

// The page configuration (keys in byte order), with `datos` already cleaned.
nlohmann::json configuracion_kit(Pieza pieza, const Kit& kit, const Datos& datos);

// The design's markup with "{{NOMBRE}}" (escaped name) and then every
// "{{KEY}}" of `extra` (unescaped markup) filled, in key order.
std::string rellenar_pieza(const Kit& kit, std::string_view marcado);

// The kit's whole style sheet: `estilo`, then each `mas` sheet in group
// order after a line feed.
std::string css_del_kit(const Kit& kit);

// The "@font-face" rules of the kit's fonts, in the kit's order (unknown ids skipped).
std::string reglas_de_fuentes(const Kit& kit);

// The content policy every kit page carries (the value of its
// Content-Security-Policy meta): no network, no other file, only the
// behaviour script by its SHA-256.
const std::string& politica_de_pagina();

// The style sheet put at the end of the head of the photo copies: animations
// frozen 30 s in, a landscape behind transparent layers, the camera's place
// on the chat screen.
std::string_view hoja_para_fotos();

// The seven pages with the photo style sheet, written whole into `carpeta`
// (created with its parents). Fails with the file system's text.
lib::Resultado<disenos::ConjuntoDisenos> copias_para_fotos(const std::filesystem::path& carpeta, const Kit& kit,
                                                           const Datos& datos);

}  // namespace estudio::a_medida
