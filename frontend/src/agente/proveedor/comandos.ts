// The AI status, the user's own vendor key and the cost report.
import { invoke } from "../../appshell";

export type Motor = "nube" | "nube-pendiente" | "tabla";

export interface IaEstado {
  motor: Motor;
  modelo: string | null;
  origen: "incluida" | "entorno" | null;
  // Where a vendor key was found; never the key itself.
  clave: "guardada" | "entorno" | null;
}

export interface InformeCostos {
  usuarios: number;
  total: number;
  media: number;
  mediana: number;
  p90: number;
  p99: number;
  peor: number;
  techoPorUsuario: number;
  sobreTecho: [string, number | null][];
  veredicto: string;
}

export const PRECIO_PLAN = 29;

export function iaEstado(): Promise<IaEstado> {
  return invoke<IaEstado>("ia_estado");
}

export function iaGuardarClave(clave: string): Promise<IaEstado> {
  return invoke<IaEstado>("ia_guardar_clave", { clave });
}

export function iaOlvidarClave(): Promise<IaEstado> {
  return invoke<IaEstado>("ia_olvidar_clave");
}

export function costosInforme(precioPlan: number): Promise<InformeCostos> {
  return invoke<InformeCostos>("costos_informe", { precioPlan });
}
