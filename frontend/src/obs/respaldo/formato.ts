// Words for snapshot rows and restore results.
import { plural } from "../../comun/numeros";
import type { PasoRestauracion, ResultadoRestauracion, ResumenRespaldo } from "./comandos";

// What each snapshot came before: the change whose receipt names it. A
// snapshot is named first by the change it was taken for; later lines that
// name it (an undo of an older version) do not count. The history comes
// newest first.
export function antesDe(historial: readonly { respaldo: string; titulo: string }[]): Map<string, string> {
  const m = new Map<string, string>();
  for (const e of historial) if (e.respaldo) m.set(e.respaldo, e.titulo);
  return m;
}

// The changes made after a snapshot (newer snapshots with a known change),
// oldest first: a restore of it takes them back too. The list is newest first.
export function cambiosDespues(lista: readonly ResumenRespaldo[], archivo: string, etiquetas: Map<string, string>): string[] {
  const i = lista.findIndex((r) => r.archivo === archivo);
  if (i < 0) return [];
  return lista
    .slice(0, i)
    .map((r) => etiquetas.get(r.archivo))
    .filter((t): t is string => t !== undefined)
    .reverse();
}

// `fuentes` counts the sources placed in the scenes (one shown in two scenes
// counts twice), not OBS's inputs: the words say so.
export function contenidoRespaldo(r: ResumenRespaldo): string {
  return `${plural(r.escenas, "escena", "escenas")} con ${plural(r.fuentes, "fuente colocada", "fuentes colocadas")}`;
}

// A restore sends every recorded value whether or not it differs: where it
// was compared with the present first, the summary counts what differed,
// never the requests (a hundred of them that changed nothing are nothing).
export function resumenRestauracion(r: ResultadoRestauracion): string {
  const total = r.pasos.length;
  if (total === 0) return "No había nada que devolver a su sitio.";
  if (r.fallidos === 0 && r.diferencias) {
    return r.diferencias.length === 0
      ? "No he cambiado nada: OBS ya estaba como en el respaldo."
      : `Hecho: OBS ha vuelto a como estaba (${plural(r.diferencias.length, "cambio", "cambios")}).`;
  }
  if (r.fallidos === 0) {
    return `Hecho: OBS ha vuelto a como estaba (${plural(r.aplicados, "paso aplicado", "pasos aplicados")}).`;
  }
  if (r.aplicados === 0) {
    return total === 1
      ? "No pude aplicar el único paso. Abajo tienes por qué."
      : `No pude aplicar ninguno de los ${total} pasos. Abajo tienes por qué.`;
  }
  return `Apliqué ${r.aplicados} de ${total} pasos; ${plural(r.fallidos, "falló", "fallaron")}. Abajo tienes cuáles y por qué.`;
}

// Restore steps grouped for reading: a few general ones (video, bitrate, the
// scene put back in program) and one group per scene or source, found from
// the step's own label («<scene>», «<source>» as the restore writes them).
export interface GrupoPasos {
  clave: string;
  titulo: string;
  pasos: PasoRestauracion[];
  fallidos: number;
}

const DE_ESCENA: RegExp[] = [
  /^Volver a crear la escena «(.*)»$/,
  /^Leer los elementos de «(.*)»$/,
  /^(?:Volver a crear|Volver a poner|Colocar|Visibilidad de|Bloqueo de|Capa de) «.*» en «(.*)»$/,
];
const DE_FUENTE: RegExp[] = [
  /^(?:Ajustes del filtro|Filtro|Activación del filtro|Orden del filtro) «.*» de «(.*)»$/,
  /^(?:Ajustes de|Volumen de|Silencio de|Balance de|Desfase de|Monitor de|Pistas de) «(.*)»$/,
];
// Snapshots without the full part: "<scene> · <source>" and "… a su sitio".
const SIMPLE = /^(.*?) · ./;

export function grupoDePaso(que: string): { clave: string; titulo: string } | null {
  for (const r of DE_ESCENA) {
    const m = r.exec(que);
    if (m) return { clave: `escena:${m[1]}`, titulo: `Escena «${m[1]}»` };
  }
  for (const r of DE_FUENTE) {
    const m = r.exec(que);
    if (m) return { clave: `fuente:${m[1]}`, titulo: `Fuente «${m[1]}»` };
  }
  const m = SIMPLE.exec(que);
  if (m) return { clave: `escena:${m[1]}`, titulo: `Escena «${m[1]}»` };
  return null;
}

export function agruparPasos(pasos: readonly PasoRestauracion[]): { generales: PasoRestauracion[]; grupos: GrupoPasos[] } {
  const generales: PasoRestauracion[] = [];
  const grupos = new Map<string, GrupoPasos>();
  for (const p of pasos) {
    const g = grupoDePaso(p.que);
    if (!g) {
      generales.push(p);
      continue;
    }
    let grupo = grupos.get(g.clave);
    if (!grupo) {
      grupo = { ...g, pasos: [], fallidos: 0 };
      grupos.set(g.clave, grupo);
    }
    grupo.pasos.push(p);
    if (!p.ok) grupo.fallidos += 1;
  }
  return { generales, grupos: [...grupos.values()] };
}

export function resumenGrupo(g: GrupoPasos): string {
  const total = plural(g.pasos.length, "paso", "pasos");
  if (g.fallidos === 0) return `${total}, todo bien`;
  return `${total}, ${plural(g.fallidos, "falló", "fallaron")}`;
}
