// Running an approved plan and taking it back: the two commands and the
// progress event the run emits before and after each step.
import type { PreguntaAjeno } from "../../obs/respaldo/Ajeno";
import { invoke, listen, type Desuscribir } from "../../appshell";
import type { Plan } from "./tipos";

export interface Entrada {
  que: string;
  ok: boolean;
  detalle: string;
  inversoObs: unknown;
  respaldoDavid: string | null;
  inversoPc: unknown;
  inversoAparato: unknown;
}

export interface ResultadoPlan {
  hechos: number;
  total: number;
  entradas: Entrada[];
  deshacer: string | null;
  reiniciar: boolean;
  motivo: string | null;
  aviso: string | null;
  // The word the undo asks for (it removes from OBS what the plan created).
  palabraDeshacer: string | null;
}

export interface AvisoPaso {
  plan: string;
  paso: number;
  estado: "haciendo" | "hecho" | "fallo";
  detalle: string;
}

export interface PasoDeshecho {
  que: string;
  ok: boolean;
  detalle: string | null;
}

export interface PlanDeshecho {
  pasos: PasoDeshecho[];
  aplicados: number;
  fallidos: number;
}

export function ejecutarPlan(id: string, palabra: string | null): Promise<ResultadoPlan> {
  return invoke<ResultadoPlan>("david_ejecutar_plan", { id, palabra });
}

// `palabra`: the word typed for an undo that removes what the plan created.
// A journal without david's tag comes back as a question; the call again
// with `confirmarAjeno` set to its name goes on.
export function deshacerPlan(
  archivo: string,
  opciones: { palabra?: string | null; confirmarAjeno?: string } = {},
): Promise<PlanDeshecho | PreguntaAjeno> {
  return invoke<PlanDeshecho | PreguntaAjeno>("david_deshacer_plan", {
    archivo,
    ...(opciones.palabra == null ? {} : { palabra: opciones.palabra }),
    ...(opciones.confirmarAjeno === undefined ? {} : { confirmarAjeno: opciones.confirmarAjeno }),
  });
}

export function escucharPasos(alPaso: (aviso: AvisoPaso) => void): Promise<Desuscribir> {
  return listen<AvisoPaso>("david-plan", (e) => alPaso(e.payload));
}

// The plan that switches the replay buffer on in OBS's settings, pending to run from its card.
export const planClips = () => invoke<Plan>("david_plan_clips");

// The quick fixes the app offers: a microphone that clips, a microphone muted
// in OBS, frames lost while streaming.
export type TipoArreglo = "micro_satura" | "micro_mudo" | "frames";

// Built from OBS as it is now and run at once as a one-step plan; its journal
// in `deshacer` takes it back like any plan. Fails with a text that says why
// nothing was done.
export const arregloRapido = (tipo: TipoArreglo) => invoke<ResultadoPlan>("david_arreglo_rapido", { tipo });
