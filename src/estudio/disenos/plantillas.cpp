// The shared templates of the stock pages: head, style sheet, the seven
// bodies and the tail. Placeholders are "{{NAME}}" and are filled by
// rellenar (pagina.cpp) in one pass.

#include "estudio/disenos/pagina.hpp"

namespace estudio::disenos {

// Supplies the fixed text from which a stock page is assembled, as views over literals that live
// as long as the program, so a caller can keep them without copying. The pieces join in one order:
// the head opens the document, one body opens `<body>` and leaves it open, and one of the two
// tails closes both. The style sheet carries no placeholders; it takes its colours, fonts and
// radius from custom properties such as `--acento`, and the head has the `VARIABLES` slot in
// `:root` ahead of the `CSS` slot. Bodies, sheet and page script are tied together by class names
// and `data-` attributes, so renaming one means changing the others.
std::string_view plantilla_cabeza() {
    // The spaces inside `:root{ {{VARIABLES}} }` keep the CSS braces apart from the placeholder's.
    // Written as `{{{VARIABLES}}}`, a left-to-right search for `{{` would match one brace early
    // and read the name as `{VARIABLES`. The charset stands before the title, so the browser knows
    // the encoding before it meets any filled-in text.
    static constexpr std::string_view t =
        "<!doctype html>\n"
        "<html lang=\"es\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=1920, height=1080\">\n"
        "<meta name=\"generator\" content=\"david\">\n"
        "<title>{{TITULO_PESTANA}}</title>\n"
        "<style>:root{ {{VARIABLES}} }\n"
        "{{CSS}}</style>\n"
        "</head>\n";
    return t;
}

// One sheet for the seven pieces. Long texts wrap or end in an ellipsis
// inside their box (a screen's title and subtitle keep to three lines each, so
// the longest ones still leave the clock on the page), and the streamer's and
// viewers' texts are isolated for bidirectional layout, so a right-to-left
// name never reorders what follows it.
//
// Nothing moves at rest by CSS: a CSS animation that never ends, however slow
// or stepped, keeps the desktop web view compositing every frame
// (build-bench/bench/bench_disenos_inactivo measures it). The background drift,
// the pause dots and the clock change on the page script's one beat a second
// (comportamiento.js); without the script they rest where they start. The
// drift's two soft blobs are painted once, each on a layer of its own just
// the size of its gradient (radial-gradient(40% 40% at 30% 35%, …,
// transparent 70%) over the 140 % layer is the same as closest-side over the
// box that 70 % spans), and only ever translated. The clock and the dots
// are layers of their own too, so a beat redraws only them.
std::string_view hoja_de_estilo() {
    // Percentages in the drift count on the oversized layer: `inset:-20%` makes it 140 % of the
    // page, so the resting shift of -3 % is 4.2 % of the page width, well within the 20 % margin,
    // and no edge shows. The last blob's centre is 2 + 56/2 = 30 % across and 7 + 56/2 = 35 %
    // down; the first one's is 70 % and 65 %. Changing a width or height without its `left` or
    // `top` moves the centre. Keyframes with only a `from` end at the element's own style, while
    // the `sale` ones need `forwards` or the element would jump back into view.
    static constexpr std::string_view t = R"CSS(*,*::before,*::after{box-sizing:border-box}
html,body{margin:0;width:100%;height:100%;overflow:hidden;font-family:var(--fuente);color:var(--texto);-webkit-font-smoothing:antialiased;-moz-osx-font-smoothing:grayscale;overflow-wrap:anywhere}
body.pantalla{background:var(--fondo)}
body.capa{background:transparent}
body.charla-fondo{background:var(--fondo)}
.escenario{position:absolute;inset:0;display:grid;place-items:center;overflow:hidden}
.fondo-vivo{position:absolute;inset:-20%;transform:translate(-3%,-2%)}
.fondo-vivo>div{position:absolute;will-change:transform}
.fondo-vivo>div:first-child{left:45.5%;top:40.5%;width:49%;height:49%;background:radial-gradient(closest-side,var(--acento2-lavado),transparent)}
.fondo-vivo>div:last-child{left:2%;top:7%;width:56%;height:56%;background:radial-gradient(closest-side,var(--acento-lavado),transparent)}
.rejilla{position:absolute;inset:0;background-image:linear-gradient(var(--linea) 1px,transparent 1px),linear-gradient(90deg,var(--linea) 1px,transparent 1px);background-size:64px 64px;-webkit-mask-image:radial-gradient(70% 70% at 50% 50%,#000 30%,transparent 100%);mask-image:radial-gradient(70% 70% at 50% 50%,#000 30%,transparent 100%)}
.centro{position:relative;text-align:center;display:flex;flex-direction:column;align-items:center;gap:28px;max-width:1760px}
.etiqueta{font-size:26px;font-weight:700;letter-spacing:.32em;text-transform:uppercase;color:var(--acento)}
.titulo{margin:0;font-size:148px;line-height:.95;font-weight:900;letter-spacing:-.04em;max-width:1500px}
.subtitulo{margin:0;font-size:38px;color:var(--texto2);max-width:1300px}
.centro .titulo,.centro .subtitulo{display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:3;overflow:hidden}
.reloj{font-family:var(--mono);font-size:96px;font-weight:700;font-variant-numeric:tabular-nums;padding:10px 40px;border-radius:var(--radio);background:var(--superficie);border:2px solid var(--linea-fuerte)}
.reloj:empty{display:none}
.reloj{will-change:transform}
.puntos{display:flex;gap:22px;justify-content:center}
.puntos i{display:block;width:26px;height:26px;border-radius:50%;background:var(--acento);transform:scale(.6);opacity:.4;will-change:transform,opacity}
.puntos:not(.late) i:first-child,.puntos i.viva{transform:none;opacity:1}
.redes{position:absolute;bottom:64px;left:0;width:100%;display:flex;flex-wrap:wrap;justify-content:center;gap:18px;padding:0 80px}
.redes span{display:inline-flex;align-items:center;max-width:100%;font-size:28px;font-weight:600;padding:12px 26px;border-radius:999px;background:var(--superficie);border:1px solid var(--linea-fuerte)}
.redes span::before{content:"";flex:none;width:12px;height:12px;border-radius:50%;background:var(--acento);margin-right:14px}
.firma{position:absolute;top:56px;left:72px;max-width:1776px;font-size:30px;font-weight:800;letter-spacing:-.02em}
.firma b{color:var(--acento)}
.charla{position:absolute;inset:0;display:grid;grid-template-columns:minmax(0,1fr) 560px;gap:40px;padding:72px}
.hueco{position:relative;border-radius:var(--radio);border:4px solid var(--acento);box-shadow:0 0 0 10px var(--acento-lavado);background:transparent;aspect-ratio:16/9;align-self:center}
.hueco .nombre{position:absolute;left:28px;bottom:-30px;max-width:calc(100% - 56px);white-space:nowrap;overflow:hidden;text-overflow:ellipsis;font-size:36px;font-weight:800;padding:10px 26px;border-radius:var(--radio);background:var(--acento);color:var(--sobre-acento)}
.lateral{display:flex;flex-direction:column;gap:24px;justify-content:center;min-width:0}
.lateral h2{font-size:64px;line-height:1;margin:0}
.lateral p{font-size:30px;color:var(--texto2);margin:0}
.lateral h2,.lateral p{display:-webkit-box;-webkit-box-orient:vertical;overflow:hidden}
.lateral h2{-webkit-line-clamp:5}
.lateral p{-webkit-line-clamp:6}
.banner{position:absolute;left:48px;bottom:48px;max-width:1824px;display:flex;border-radius:var(--radio);overflow:hidden;box-shadow:0 10px 40px rgba(0,0,0,.45);animation:entra-izq 900ms cubic-bezier(.16,1,.3,1)}
@keyframes entra-izq{from{transform:translateX(-120%)}}
.banner .quien{flex:none;max-width:760px;white-space:nowrap;overflow:hidden;text-overflow:ellipsis;background:var(--acento);color:var(--sobre-acento);font-size:34px;font-weight:900;padding:18px 30px;letter-spacing:-.02em}
.banner .mensajes{position:relative;flex:1 1 auto;min-width:620px;overflow:hidden;background:var(--superficie-opaca);padding:18px 30px;font-size:30px;font-weight:600}
.mensaje{white-space:nowrap;overflow:hidden;text-overflow:ellipsis}
.mensaje.sale{animation:sale-arriba 400ms ease-in forwards}
@keyframes sale-arriba{to{transform:translateY(-120%);opacity:0}}
.mensaje.entra{animation:entra-abajo 500ms cubic-bezier(.16,1,.3,1)}
@keyframes entra-abajo{from{transform:translateY(120%);opacity:0}}
.marco{position:absolute;inset:14px;border-radius:var(--radio);border:6px solid var(--acento);box-shadow:0 0 0 6px var(--acento-lavado),inset 0 0 0 2px rgba(0,0,0,.35)}
.marco .nombre{position:absolute;right:22px;bottom:18px;max-width:calc(100% - 44px);white-space:nowrap;overflow:hidden;text-overflow:ellipsis;font-size:28px;font-weight:800;padding:6px 18px;border-radius:calc(var(--radio) / 1.5);background:var(--acento);color:var(--sobre-acento)}
.alertas{position:absolute;inset:0;display:grid;justify-content:center;align-content:start;padding-top:90px}
.alerta{display:flex;align-items:center;gap:28px;min-width:760px;max-width:1760px;padding:26px 40px 26px 26px;border-radius:var(--radio);background:var(--superficie-opaca);border:2px solid var(--acento);box-shadow:0 0 0 10px var(--acento-lavado),0 20px 60px rgba(0,0,0,.5)}
.alerta>div:last-child{min-width:0}
.alerta.oculta{opacity:0;transform:translateY(-40px) scale(.96)}
.alerta.entra{animation:alerta-entra 700ms cubic-bezier(.16,1,.3,1)}
@keyframes alerta-entra{0%{opacity:0;transform:translateY(-40px) scale(.92)}60%{opacity:1;transform:translateY(6px) scale(1.02)}100%{opacity:1;transform:none}}
.alerta.entra .icono{animation:brinca 900ms cubic-bezier(.16,1,.3,1) 200ms both}
@keyframes brinca{0%{transform:scale(.3) rotate(-25deg)}70%{transform:scale(1.12) rotate(6deg)}100%{transform:none}}
.alerta.sale{animation:alerta-sale 450ms ease-in forwards}
@keyframes alerta-sale{to{opacity:0;transform:translateY(-30px) scale(.96)}}
.icono{flex:none;width:104px;height:104px;border-radius:calc(var(--radio) * .8);display:grid;place-items:center;overflow:hidden;background:var(--acento);color:var(--sobre-acento);font-size:58px;font-weight:900}
.tipo{font-size:24px;font-weight:700;letter-spacing:.24em;text-transform:uppercase;color:var(--acento)}
.alerta .quien{font-size:54px;font-weight:900;letter-spacing:-.03em;line-height:1.05}
.detalle{font-size:28px;color:var(--texto2);margin-top:4px}
.firma,.titulo,.subtitulo,.redes span,.nombre,.quien,.mensaje,.detalle,.tipo,.lateral h2,.lateral p{unicode-bidi:isolate}
[data-estilo="neon"] .titulo,[data-estilo="neon"] .alerta .quien{text-shadow:0 0 18px var(--acento-lavado),0 0 42px var(--acento2-lavado)}
[data-estilo="neon"] .marco,[data-estilo="neon"] .hueco{box-shadow:0 0 24px var(--acento),0 0 0 6px var(--acento-lavado)}
[data-estilo="retro"] .escenario::after{content:"";position:absolute;inset:0;pointer-events:none;background:repeating-linear-gradient(0deg,rgba(0,0,0,.18) 0 2px,transparent 2px 4px)}
[data-estilo="retro"] .titulo{text-transform:uppercase;letter-spacing:.02em}
[data-estilo="minimal"] .fondo-vivo,[data-estilo="minimal"] .rejilla{display:none}
@media (prefers-reduced-motion:reduce){*,*::before,*::after{animation:none!important;transition:none!important}}
)CSS";
    // The closing rules override the ones before them. A `data-estilo` rule replaces a property
    // whole: neon's `box-shadow` on `.marco` drops the dark inset line of the base rule unless it
    // is repeated there. Under reduced motion no animation runs, so `entra` and `sale` change
    // nothing visible and no `animationend` event fires; script that waits for that event would
    // wait forever.
    return t;
}

// Picks the body for one design, with its placeholders still unfilled. `ESTILO` lands inside a
// quoted attribute, so its value must not hold a double quote, and it must be exactly `neon`,
// `retro` or `minimal` to match a style rule; any other value gives the base look. The slots
// differ from body to body, so a value that one design shows may have no place in another.
std::string_view plantilla_cuerpo(Pieza pieza) {
    // `.centro` is the one child of `.escenario` left in the grid's flow, which is what centres
    // it; the others are positioned absolutely. They paint in document order, so the backdrop and
    // grid must stay ahead of the texts. `RELOJ` has no space around it because `.reloj:empty`
    // hides the box only when nothing at all is inside. `REDES` takes markup, one `<span>` per
    // entry, since the pill look is set on `.redes span`.
    static constexpr std::string_view empezamos =
        "<body class=\"pantalla\" data-diseno=\"empezamos\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"escenario\">\n"
        "<div class=\"fondo-vivo\"><div></div><div></div></div>\n"
        "<div class=\"rejilla\"></div>\n"
        "<div class=\"firma\">{{NOMBRE}}<b>.</b></div>\n"
        "<div class=\"centro\">\n"
        "<div class=\"etiqueta\">{{ETIQUETA}}</div>\n"
        "<h1 class=\"titulo\">{{TITULO}}</h1>\n"
        "<p class=\"subtitulo\">{{SUBTITULO}}</p>\n"
        "<div class=\"reloj\" data-reloj>{{RELOJ}}</div>\n"
        "</div>\n"
        "<div class=\"redes\">{{REDES}}</div>\n"
        "</div>\n";
    // The dots stand where the other centred screens have their label, so this body has no
    // `ETIQUETA` slot. The first dot is lit while the row lacks the class `late`; after that only
    // a dot with the class `viva` is.
    static constexpr std::string_view pausa =
        "<body class=\"pantalla\" data-diseno=\"pausa\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"escenario\">\n"
        "<div class=\"fondo-vivo\"><div></div><div></div></div>\n"
        "<div class=\"rejilla\"></div>\n"
        "<div class=\"firma\">{{NOMBRE}}<b>.</b></div>\n"
        "<div class=\"centro\">\n"
        "<div class=\"puntos\"><i></i><i></i><i></i></div>\n"
        "<h1 class=\"titulo\">{{TITULO}}</h1>\n"
        "<p class=\"subtitulo\">{{SUBTITULO}}</p>\n"
        "<div class=\"reloj\" data-reloj>{{RELOJ}}</div>\n"
        "</div>\n"
        "<div class=\"redes\">{{REDES}}</div>\n"
        "</div>\n";
    // Serves `Pieza::Final`, and its `data-diseno` is `final` despite the variable's name. It has
    // neither a clock nor a `NOMBRE` slot.
    static constexpr std::string_view cierre =
        "<body class=\"pantalla\" data-diseno=\"final\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"escenario\">\n"
        "<div class=\"fondo-vivo\"><div></div><div></div></div>\n"
        "<div class=\"rejilla\"></div>\n"
        "<div class=\"centro\">\n"
        "<div class=\"etiqueta\">{{ETIQUETA}}</div>\n"
        "<h1 class=\"titulo\">{{TITULO}}</h1>\n"
        "<p class=\"subtitulo\">{{SUBTITULO}}</p>\n"
        "</div>\n"
        "<div class=\"redes\">{{REDES}}</div>\n"
        "</div>\n";
    // `.charla` follows `.escenario` as a sibling, so it paints over the backdrop and lays out its
    // own two columns. On a 1920 px page the left one gets 1920 - 2×72 - 560 - 40 = 1176 px, and a
    // 16:9 box that wide is about 661 px high. The name tag hangs 30 px below the frame's inner
    // edge, so `.hueco` must not clip its overflow.
    static constexpr std::string_view charla =
        "<body class=\"pantalla charla-fondo\" data-diseno=\"charla\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"escenario\">\n"
        "<div class=\"fondo-vivo\"><div></div><div></div></div>\n"
        "<div class=\"rejilla\"></div>\n"
        "</div>\n"
        "<div class=\"charla\">\n"
        "<div class=\"hueco\"><span class=\"nombre\">{{NOMBRE}}</span></div>\n"
        "<div class=\"lateral\">\n"
        "<div class=\"etiqueta\">{{ETIQUETA}}</div>\n"
        "<h2>{{TITULO}}</h2>\n"
        "<p>{{SUBTITULO}}</p>\n"
        "</div>\n"
        "</div>\n";
    // The first message is already in the markup, so the strip has text before any script runs.
    // Each message is an element of its own inside `.mensajes`, whose hidden overflow cuts it off
    // as it slides 120 % of its height in or out.
    static constexpr std::string_view banner =
        "<body class=\"capa\" data-diseno=\"banner\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"banner\">\n"
        "<div class=\"quien\">{{NOMBRE}}</div>\n"
        "<div class=\"mensajes\" data-mensajes><div class=\"mensaje\">{{MENSAJE}}</div></div>\n"
        "</div>\n";
    // Only the border and the name tag are painted; the middle stays transparent. The base outer
    // shadow spreads 6 px into the 14 px inset, which leaves 8 px to the page edge.
    static constexpr std::string_view marco =
        "<body class=\"capa\" data-diseno=\"marco\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"marco\"><span class=\"nombre\">{{NOMBRE}}</span></div>\n";
    // The card starts without `oculta`, so it is visible with its sample texts until something
    // adds that class. The text column must stay the card's last child: `.alerta>div:last-child`
    // gives it `min-width:0`, which lets it shrink beside the icon when a name is long. The heart
    // must reach the page as UTF-8, the charset the head declares.
    static constexpr std::string_view alertas =
        "<body class=\"capa\" data-diseno=\"alertas\" data-estilo=\"{{ESTILO}}\">\n"
        "<div class=\"alertas\">\n"
        "<div class=\"alerta\" data-alerta>\n"
        "<div class=\"icono\">♥</div>\n"
        "<div>\n"
        "<div class=\"tipo\">{{ALERTA_TIPO}}</div>\n"
        "<div class=\"quien\">{{EJEMPLO}}</div>\n"
        "<div class=\"detalle\">{{ALERTA_DETALLE}}</div>\n"
        "</div>\n"
        "</div>\n"
        "</div>\n";
    // There is no `default`, so compilers that check enum switches can warn when a new `Pieza` has
    // no body here.
    switch (pieza) {
        case Pieza::Empezamos: return empezamos;
        case Pieza::Pausa: return pausa;
        case Pieza::Final: return cierre;
        case Pieza::Charla: return charla;
        case Pieza::Banner: return banner;
        case Pieza::Marco: return marco;
        case Pieza::Alertas: return alertas;
    }
    // Reached only with a value outside the cases above; it yields a usable page instead of
    // running off the end of the function, which would be undefined behaviour.
    return empezamos;
}

std::string_view plantilla_cola() {
    // The configuration has a non-script type, so the browser keeps it as data, and it comes first
    // so that the script can find it by its id. Both follow the body's markup, whose elements
    // therefore exist when the script runs. Character references are not decoded inside
    // `<script>`, so neither value can rely on HTML escaping, and a literal `</script` in one
    // would end its element early.
    static constexpr std::string_view t =
        "<script id=\"david-config\" type=\"application/json\">{{CONFIG}}</script>\n"
        "<script>{{JS}}</script>\n"
        "</body>\n"
        "</html>\n";
    return t;
}

// Used in place of `plantilla_cola`, never after it, since both close the body and the document.
// It has no placeholders. A page closed this way stays at its starting state: the clock shows the
// text it was filled with and the first pause dot stays lit.
std::string_view cierre_sin_script() { return "</body>\n</html>\n"; }

}  // namespace estudio::disenos
