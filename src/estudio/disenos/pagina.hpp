#pragma once
// The finished HTML page of one design: the shared head (the theme as
// CSS variables and the shared style sheet), the design's own body with the
// streamer's texts, and for pages written to disk the configuration block and
// the behaviour script. Every page stands alone: nothing is fetched from the
// network, only system fonts are named, and animations touch only transform
// and opacity. Without its script a page already shows its final texts.
//
// The escaping helpers and the behaviour script are shared with the
// made-to-measure kit pages.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "estudio/disenos/tema.hpp"

namespace estudio::disenos {

// The page of `pieza` in `tema` with `datos` (cut to the page limits first).
// With the script: the configuration block and the behaviour script close the
// page; without it (previews) the page ends with "</body>" and "</html>".
// Never fails.
std::string html_diseno(Pieza pieza, const Tema& tema, const Datos& datos, bool con_script);

// Page limits. Cleaned = trimmed of white space at both ends, stripped of
// control characters, cut to n characters (Unicode scalar values; a cut never
// splits one; invalid UTF-8 becomes U+FFFD).
std::string limpiar_texto(std::string_view texto, std::size_t n);
// Each cleaned to n, empty ones dropped, the first `cuantos` kept.
std::vector<std::string> limpiar_lista(const std::vector<std::string>& textos, std::size_t n, std::size_t cuantos);
// nombre 40; titulo 60 and subtitulo 120 (empty after cleaning: absent);
// minutos at most 180; redes 6 of 40; mensajes 10 of 100.
Datos limpiar_datos(Datos datos);

inline constexpr std::size_t kLimiteNombre = 40;
inline constexpr std::size_t kLimiteTitulo = 60;
inline constexpr std::size_t kLimiteSubtitulo = 120;
inline constexpr std::uint32_t kLimiteMinutos = 180;
inline constexpr std::size_t kLimiteRed = 40;
inline constexpr std::size_t kLimiteRedes = 6;
inline constexpr std::size_t kLimiteMensaje = 100;
inline constexpr std::size_t kLimiteMensajes = 10;

// `"` → &quot;  & → &amp;  ' → &#39;  < → &lt;  > → &gt;; nothing else changes.
std::string escapar_html(std::string_view texto);

// Compact JSON safe inside a <script> element: "<", ">" and "&" as \u003c,
// \u003e and \u0026, and U+2028 / U+2029 as \u2028 / \u2029. An
// nlohmann::json keeps its keys in byte order; an ordered_json keeps its own.
std::string json_en_script(const nlohmann::json& valor);
std::string json_en_script(const nlohmann::ordered_json& valor);

// "rgba(200, 250, 75, 0.22)" for "#c8fa4b" at 0.22; leading "#" skipped, a
// pair that is not hexadecimal reads as 0; the opacity in its shortest form.
std::string rgba(std::string_view color, double opacidad);

// The theme as one run of CSS declarations ("--fondo:#0b0c0e;…--radio:18px;").
std::string variables_tema(const Tema& tema);

// The configuration block of a design (keys in byte order): diseno, idioma,
// mensajes, minutos (0 on every design but empezamos and pausa), sonido.
// `datos` must already be cleaned.
nlohmann::json configuracion(Pieza pieza, const Datos& datos);

// Placeholders: every "{{NAME}}" of `plantilla` whose NAME is in `valores` is
// replaced in ONE pass over the template; the inserted values are never
// scanned again, so a streamer's text holding "{{JS}}" stays that text.
// Placeholders not in `valores` stay as they are.
using Valores = std::vector<std::pair<std::string_view, std::string_view>>;
std::string rellenar(std::string_view plantilla, const Valores& valores);

// The shared constants.
std::string_view plantilla_cabeza();          // {{TITULO_PESTANA}}, {{VARIABLES}}, {{CSS}}
std::string_view hoja_de_estilo();            // the stock style sheet
std::string_view plantilla_cuerpo(Pieza pieza);
std::string_view plantilla_cola();            // {{CONFIG}}, {{JS}}, then </body> </html>
std::string_view cierre_sin_script();         // "</body>\n</html>\n"
std::string_view guion_comportamiento();      // the behaviour script (no "</" inside)

// The tail of a page with the script: the configuration (json_en_script) and
// the behaviour script, then the closing lines. Kit pages use it too.
std::string cola_con_script(const nlohmann::json& configuracion);

}  // namespace estudio::disenos
