// Running an approved plan and taking it back: the two commands and the
// progress event the run emits before and after each step.
import type { PreguntaAjeno } from "../../obs/respaldo/Ajeno";
import { invoke, listen, type Desuscribir } from "../../appshell";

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

// A journal without david's tag comes back as a question; the call again
// with `confirmarAjeno` set to its name goes on.
export function deshacerPlan(archivo: string, confirmarAjeno?: string): Promise<PlanDeshecho | PreguntaAjeno> {
  return invoke<PlanDeshecho | PreguntaAjeno>(
    "david_deshacer_plan",
    confirmarAjeno === undefined ? { archivo } : { archivo, confirmarAjeno },
  );
}

export function escucharPasos(alPaso: (aviso: AvisoPaso) => void): Promise<Desuscribir> {
  return listen<AvisoPaso>("david-plan", (e) => alPaso(e.payload));
}
