// A read of OBS repeated while the page is connected: the next one starts a
// while after the last one answered (never two at once), `ya` reads now, and
// nothing more starts once it is stopped or the program closes.
import type { Reloj } from "../comun/reloj";
import { alCerrar, estaCerrando } from "../ventana/salida";

export interface Repeticion {
  ya(): void;
  parar(): void;
}

// `leer(vigente, hecho)`: one read; `vigente()` says whether its answer is
// still wanted, `hecho()` is called once it answered.
export function repetir(reloj: Reloj, cada: number, leer: (vigente: () => boolean, hecho: () => void) => void): Repeticion {
  let activo = true;
  let enCurso = false;
  let cancelar: (() => void) | null = null;
  const una = () => {
    if (!activo || enCurso || estaCerrando()) return;
    cancelar?.();
    cancelar = null;
    enCurso = true;
    leer(
      () => activo,
      () => {
        enCurso = false;
        if (activo) cancelar = reloj.despues(cada, una);
      },
    );
  };
  const quitar = alCerrar(() => {
    activo = false;
    cancelar?.();
  });
  una();
  return {
    ya: una,
    parar: () => {
      activo = false;
      cancelar?.();
      quitar();
    },
  };
}
