// The snapshot commands, one typed call each; failures are Spanish texts.
import { invoke } from "../../appshell";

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
export const obsRestaurar = (archivo: string) => invoke<ResultadoRestauracion>("obs_restaurar", { archivo });
