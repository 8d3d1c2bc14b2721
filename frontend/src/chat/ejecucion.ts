// The action chat's commands that carry an action out, read, and undo. None
// of them fails as a call: every outcome comes back as a tagged value.
import { invoke } from "../appshell";
import type { Recibo } from "../obs/acciones/comandos";
import type { PreguntaAjeno } from "../obs/respaldo/Ajeno";

export type Ejecucion =
  | { tipo: "hecho"; recibo: Recibo }
  | { tipo: "faltaPalabra"; palabra: string; aviso: string }
  | { tipo: "fallo"; motivo: string };

export interface PasoRestauracion {
  que: string;
  ok: boolean;
  detalle: string | null;
}

export interface ResultadoRestauracion {
  pasos: PasoRestauracion[];
  aplicados: number;
  fallidos: number;
  // What really changed, and the snapshot of the present taken before (a
  // plan's undo answers neither).
  diferencias?: string[];
  respaldoPrevio?: string;
}

// A change made after the one being undone, which goes back with it.
export interface CambioPosterior {
  titulo: string;
  antes: string;
  despues: string;
  cuando: number;
}

export type Deshecho =
  | { tipo: "hecho"; informe: ResultadoRestauracion; recibo: Recibo }
  | { tipo: "faltaPalabra"; palabra: string; aviso: string }
  // `soloEsto`: the change's own setting can go back alone, said as what
  // that would change ("Volumen de «X»: -20,0 dB → -8,0 dB"); `tuyos`: of
  // `diferencias`, what is not the change's own (the streamer's since).
  | {
      tipo: "confirmar";
      aviso: string;
      posteriores: CambioPosterior[];
      diferencias?: string[];
      soloEsto?: string;
      tuyos?: string[];
    }
  | { tipo: "fallo"; motivo: string }
  | PreguntaAjeno;

export type Informe = { tipo: string; motivo?: string } & Record<string, unknown>;

export const davidEjecutar = (accion: string, argumentos: Record<string, unknown>, confirmacion?: string) =>
  invoke<Ejecucion>("david_ejecutar", confirmacion === undefined ? { accion, argumentos } : { accion, argumentos, confirmacion });

// `palabra`: the word typed for an undo that removes what a plan created;
// `confirmado`: the streamer has seen the later changes that go back too;
// `confirmarAjeno`: the name of a file without david's tag that the streamer
// said to use all the same; `soloEsto`: put back only the change's own
// setting («Deshacer solo esto»).
export const davidDeshacer = (
  archivo: string,
  titulo?: string,
  opciones: { palabra?: string; confirmado?: boolean; confirmarAjeno?: string; soloEsto?: boolean } = {},
) =>
  invoke<Deshecho>("david_deshacer", {
    archivo,
    ...(titulo === undefined ? {} : { titulo }),
    ...(opciones.palabra === undefined ? {} : { palabra: opciones.palabra }),
    ...(opciones.confirmado === undefined ? {} : { confirmado: opciones.confirmado }),
    ...(opciones.confirmarAjeno === undefined ? {} : { confirmarAjeno: opciones.confirmarAjeno }),
    ...(opciones.soloEsto === undefined ? {} : { soloEsto: opciones.soloEsto }),
  });

export const davidLeer = (accion: string, argumentos: Record<string, unknown>) =>
  invoke<Informe>("david_leer", { accion, argumentos });

// The extra click the handler asks for (deleting the scene on air).
export function pideClic(motivo: string): boolean {
  return motivo.includes("confírmalo y david lo hace");
}
