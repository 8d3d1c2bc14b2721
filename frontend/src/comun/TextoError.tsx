// A failure as the streamer reads it: the sentence that says what happened
// and what to do, and the technical description after " Detalle técnico: "
// (a reader's or a device's own words) only behind «detalles».
export const DETALLE = " Detalle técnico: ";

export function partirError(texto: string): { frase: string; detalle: string | null } {
  const i = texto.indexOf(DETALLE);
  if (i < 0) return { frase: texto, detalle: null };
  return { frase: texto.slice(0, i), detalle: texto.slice(i + DETALLE.length) };
}

export function TextoError({ texto }: { texto: string }) {
  const { frase, detalle } = partirError(texto);
  return (
    <div class="texto-error">
      <p class="error">{frase}</p>
      {detalle ? (
        <details class="detalles">
          <summary>detalles</summary>
          <code class="interno">{detalle}</code>
        </details>
      ) : null}
    </div>
  );
}
