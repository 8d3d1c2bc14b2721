#pragma once
// A good made-to-measure kit as the model answers it, part by part: the
// kit's system (record and style sheet), then the three groups of pieces.
// Each passes the kit checks; tests change one to make it fail.

#include <string>

namespace prueba::kit_guion {

inline const std::string kSistema = R"(=== kit.json ===
{"nombre":"LaLoba","fuentes":["teko"],"mensajes":["¡Hola manada!"],
 "extra":{"LOGO":"<svg viewBox=\"0 0 10 10\"><circle cx=\"5\" cy=\"5\" r=\"4\" fill=\"#f0c\"/></svg>",
          "MASCOTA":"<svg viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"10\" fill=\"#0cf\"/></svg>"},
 "porque":"Lobos y neón morado, como su comunidad."}
=== estilo.css ===
:root{--a:#f0c}
.titulo{font-family:'Teko';color:var(--a);font-size:120px}
.logo{width:200px;height:200px}
)";
inline const std::string kAperturas = R"(=== empezamos.html ===
<div class="titulo">Empezamos en breve</div><div class="logo">{{LOGO}}</div><div data-reloj>05:00</div>
=== pausa.html ===
<div class="titulo">Vuelvo enseguida</div><div data-reloj>05:00</div>
)";
inline const std::string kCierres = R"(=== final.html ===
<div class="titulo">Gracias por venir</div>
=== charla.html ===
<div class="titulo">Charlando un rato</div>
)";
inline const std::string kCapas = R"(=== banner.html ===
<div data-mensajes><div class="mensaje">Sígueme</div></div>
=== marco.html ===
<div class="logo">{{MASCOTA}}</div>
=== alertas.html ===
<div data-alerta><span class="tipo"></span><span class="quien"></span><span class="detalle"></span></div>
=== mas.css ===
body[data-diseno=alertas] .quien{color:var(--a)}
)";

// Which part of the job a request body is, from what it carries: "sistema",
// "aperturas", "cierres", "capas", "cambio" or "ojos" ("?" otherwise).
std::string parte_de(const std::string& cuerpo);

}  // namespace prueba::kit_guion
