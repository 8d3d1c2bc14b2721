import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { relojReal, type Reloj } from "../comun/reloj";
import { estaCerrando } from "../ventana/salida";
import { obsListarEscenas, obsSalud, type ListaEscenas, type Salud } from "./comandos";
import { repetir } from "./repetir";
import type { ControlPildora } from "./useEnlace";

// OBS tells the page nothing by itself, so while connected the page reads the
// scene list and the health figures every two seconds: what is on air,
// whether OBS streams or records, and the figures of the health section. Two
// cheap reads; the next ones start only when both have answered.
export const CADA_VIVO_MS = 2000;

export interface Vivo {
  escenas: ListaEscenas | null;
  errorEscenas: string | null;
  salud: Salud | null;
  errorSalud: string | null;
  // When `salud` was read, in milliseconds.
  medidoEn: number | null;
  // Reads now (a button, or after a change the page made itself).
  refrescar(): void;
}

interface Datos {
  escenas: ListaEscenas | null;
  errorEscenas: string | null;
  salud: Salud | null;
  errorSalud: string | null;
  medidoEn: number | null;
}

const VACIO: Datos = { escenas: null, errorEscenas: null, salud: null, errorSalud: null, medidoEn: null };

export function useVivo(control: ControlPildora, reloj: Reloj = relojReal): Vivo {
  // Nothing read on an earlier connection is shown on a new one, and nothing
  // at all without a live link: the page cannot vouch for it.
  const sesion = control.estado.fase === "conectada" ? control.estado.sesion : 0;
  const [datos, fijar] = useState<Datos>(VACIO);
  const leerYa = useRef<() => void>(() => undefined);
  const fallo = control.fallo;

  useEffect(() => {
    fijar(VACIO);
    leerYa.current = () => undefined;
    if (sesion === 0 || estaCerrando()) return;
    const r = repetir(reloj, CADA_VIVO_MS, (vigente, hecho) => {
      Promise.allSettled([obsListarEscenas(), obsSalud()]).then(([escenas, salud]) => {
        hecho();
        if (!vigente()) return;
        fijar((antes) => ({
          escenas: escenas.status === "fulfilled" ? escenas.value : antes.escenas,
          errorEscenas: escenas.status === "rejected" ? fallo(escenas.reason) : null,
          salud: salud.status === "fulfilled" ? salud.value : antes.salud,
          errorSalud: salud.status === "rejected" ? fallo(salud.reason) : null,
          medidoEn: salud.status === "fulfilled" ? reloj.ahora() : antes.medidoEn,
        }));
      });
    });
    leerYa.current = r.ya;
    return r.parar;
  }, [sesion, fallo, reloj]);

  const refrescar = useCallback(() => leerYa.current(), []);
  return { ...datos, refrescar };
}
