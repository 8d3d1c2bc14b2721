// The snapshot commands, one typed call each; failures are Spanish texts.
import { invoke } from "../../appshell";
import type { PreguntaAjeno } from "./Ajeno";

export interface ResumenRespaldo {
  archivo: string;
  cuando: number;
  escenaActual: string;
  escenas: number;
  fuentes: number;
}

export interface PasoRestauracion {
  que: string;
  ok: boolean;
  detalle: string | null;
}

export interface ResultadoRestauracion {
  pasos: PasoRestauracion[];
  aplicados: number;
  fallidos: number;
  // What really changed; the snapshot of the present written before the restore.
  diferencias?: string[];
  respaldoPrevio?: string;
}

export const obsRespaldar = () => invoke<ResumenRespaldo>("obs_respaldar");
export const obsRespaldos = () => invoke<ResumenRespaldo[]>("obs_respaldos");
// A snapshot without david's tag comes back as a question; the call again
// with `confirmarAjeno` set to its name goes on.
export const obsRestaurar = (archivo: string, confirmarAjeno?: string) =>
  invoke<ResultadoRestauracion | PreguntaAjeno>(
    "obs_restaurar",
    confirmarAjeno === undefined ? { archivo } : { archivo, confirmarAjeno },
  );
