// The alerts commands and the engine's event `david://alerta`. Failures are
// Spanish texts (argument errors are English).
import { invoke, listen, type Desuscribir } from "../appshell";

export type TipoAlerta = "seguidor" | "sub" | "resub" | "regalo" | "raid" | "bits" | "donacion" | "clip";

// In the program's fixed order, with the words the streamer reads.
export const TIPOS_ALERTA: { tipo: TipoAlerta; nombre: string }[] = [
  { tipo: "seguidor", nombre: "Nuevo seguidor" },
  { tipo: "sub", nombre: "Suscripción" },
  { tipo: "resub", nombre: "Resuscripción" },
  { tipo: "regalo", nombre: "Suscripciones de regalo" },
  { tipo: "raid", nombre: "Raid" },
  { tipo: "bits", nombre: "Bits" },
  { tipo: "donacion", nombre: "Donación" },
  { tipo: "clip", nombre: "Clip" },
];

export interface Alerta {
  tipo: TipoAlerta;
  quien: string;
  detalle: string;
}

export type EventoAlerta =
  | { tipo: "conectado"; canal: string }
  | { tipo: "caido"; motivo: string; reintentoMs?: number }
  | { tipo: "alerta"; alerta: Alerta; mostrada: boolean; error: string | null }
  | { tipo: "apagado" };

// The channel the engine runs for (the running one when it already runs).
export const alertasEncender = (canal: string) => invoke<string>("alertas_encender", { canal });
export const alertasEstado = () => invoke<string | null>("alertas_estado");
export const alertasApagar = () => invoke<null>("alertas_apagar");
export const alertasProbar = (tipo: TipoAlerta) => invoke<null>("alertas_probar", { tipo });

export function escucharAlertas(alEvento: (e: EventoAlerta) => void): Promise<Desuscribir> {
  return listen<EventoAlerta>("david://alerta", (e) => alEvento(e.payload));
}
