// Words for snapshot rows and restore results.
import { plural } from "../comun/tiempo";
import type { ResultadoRestauracion, ResumenRespaldo } from "./comandos";

export function contenidoRespaldo(r: ResumenRespaldo): string {
  return `${plural(r.escenas, "escena", "escenas")} · ${plural(r.fuentes, "fuente", "fuentes")}`;
}

export function resumenRestauracion(r: ResultadoRestauracion): string {
  const total = r.pasos.length;
  if (total === 0) return "No había nada que devolver a su sitio.";
  if (r.fallidos === 0) {
    return `Hecho: OBS ha vuelto a como estaba (${plural(r.aplicados, "paso aplicado", "pasos aplicados")}).`;
  }
  if (r.aplicados === 0) {
    return `No pude aplicar ninguno de los ${total} pasos. Abajo tienes por qué.`;
  }
  return `Apliqué ${r.aplicados} de ${total} pasos; ${plural(r.fallidos, "falló", "fallaron")}. Abajo tienes cuáles y por qué.`;
}
