import { useEffect, useRef, useState } from "preact/hooks";

// One design page drawn small: the page at its own size inside a frame that
// runs nothing of it (no script, its own opaque origin, so the program's
// bridge is out of its reach), scaled down to the width it is given.
export function VistaPagina({ html, ancho, alto, titulo }: { html: string; ancho: number; alto: number; titulo: string }) {
  const caja = useRef<HTMLDivElement>(null);
  // Small until measured, so that the first drawing never juts out of its box.
  const [escala, fijarEscala] = useState(0.1);
  useEffect(() => {
    const el = caja.current;
    if (!el) return;
    const medir = () => {
      const w = el.clientWidth;
      // A pixel short of the box: rounding never makes it scroll.
      if (w > 1) fijarEscala((w - 1) / ancho);
    };
    medir();
    if (typeof ResizeObserver === "undefined") return;
    const o = new ResizeObserver(medir);
    o.observe(el);
    return () => o.disconnect();
  }, [ancho]);
  return (
    <div ref={caja} class="pagina-previa" style={{ aspectRatio: `${ancho} / ${alto}` }}>
      <iframe
        title={titulo}
        sandbox=""
        srcdoc={html}
        width={ancho}
        height={alto}
        tabIndex={-1}
        style={{ transform: `scale(${escala})` }}
      />
    </div>
  );
}
