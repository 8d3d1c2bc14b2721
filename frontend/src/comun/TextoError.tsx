// A failure as the streamer reads it: the sentence that says what happened
// and what to do, and the technical words (a reader's description, OBS's own
// English comment) only behind «detalles». Two shapes carry such words: a
// text with " Detalle técnico: " before them, and OBS's refusal "OBS rechazó
// la petición (código N): <comment>", which is told by its code.
import { useEffect } from "preact/hooks";
import { anotarRegistro } from "../ventana/comandos";
import { comaDecimal } from "./numeros";

export const DETALLE = " Detalle técnico: ";

const RECHAZO = /^(.*?)OBS rechazó la petición \(código (\d+)\): ([\s\S]*)$/;

// What OBS's refusal codes mean for the streamer.
const CODIGOS: Record<number, string> = {
  207: "OBS todavía no está listo: espera un momento y vuelve a probar.",
  500: "Eso ya está en marcha en OBS.",
  501: "Eso no está en marcha en OBS.",
  502: "Eso está en pausa en OBS.",
  503: "Eso no está en pausa en OBS.",
  504: "Eso está desactivado en los ajustes de OBS.",
  505: "Para eso hay que salir del modo estudio de OBS.",
  506: "Para eso hay que tener OBS en modo estudio.",
  600: "OBS no encuentra ese nombre: puede que lo hayan cambiado o borrado.",
  601: "Ya hay algo con ese nombre en OBS.",
  602: "Eso no es del tipo que hace falta en OBS.",
  603: "OBS no tiene lo necesario para hacer eso.",
  604: "OBS no está en el estado que hace falta para eso.",
  605: "Ese tipo de fuente no existe en este OBS.",
  606: "Eso no se puede ajustar en OBS.",
  607: "Ese tipo de filtro no existe en este OBS.",
  703: "OBS no puede hacer eso ahora.",
};

function fraseObs(codigo: number): string {
  if (CODIGOS[codigo]) return CODIGOS[codigo];
  if (codigo >= 300 && codigo < 500) return "OBS no aceptó los datos de la petición.";
  return "OBS no pudo hacerlo.";
}

export function partirError(texto: string): { frase: string; detalle: string | null } {
  const i = texto.indexOf(DETALLE);
  if (i >= 0) return { frase: texto.slice(0, i), detalle: texto.slice(i + DETALLE.length) };
  const r = RECHAZO.exec(texto);
  if (r) return { frase: `${r[1]}${fraseObs(Number(r[2]))}`, detalle: texto.slice(r[1].length) };
  return { frase: texto, detalle: null };
}

// What the streamer saw fail goes to the error log (the back end hides
// secrets in it), so the Registro tab holds it; the same text again within a
// minute is not written twice (a view drawn again, a tab opened again).
const anotados = new Map<string, number>();
const UN_MINUTO = 60_000;
export function anotarFalloVisto(texto: string, ahora: number = Date.now()): boolean {
  const antes = anotados.get(texto);
  if (antes !== undefined && ahora - antes < UN_MINUTO) return false;
  if (anotados.size > 200) anotados.clear();
  anotados.set(texto, ahora);
  // The sentence the screen showed, never the technical words behind it.
  anotarRegistro("error", `Visto en pantalla: ${partirError(texto).frase}`).catch(() => undefined);
  return true;
}

export function TextoError({ texto, clase = "error" }: { texto: string; clase?: string }) {
  useEffect(() => {
    if (clase === "error" && texto !== "") anotarFalloVisto(texto);
  }, [texto, clase]);
  const { frase, detalle } = partirError(texto);
  return (
    <div class="texto-error">
      <p class={clase}>{comaDecimal(frase)}</p>
      {detalle ? (
        <details class="detalles">
          <summary>detalles</summary>
          <code class="interno">{detalle}</code>
        </details>
      ) : null}
    </div>
  );
}
