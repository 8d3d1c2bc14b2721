// The autoclip commands and its events `david://autoclip` and
// `david://autoclip-fin`. Failures are Spanish texts.
import { invoke, listen, type Desuscribir } from "../appshell";
import type { Recibo } from "../obs/acciones/comandos";

export type Sensibilidad = "baja" | "normal" | "alta";

export const SENSIBILIDADES: { valor: Sensibilidad; nombre: string }[] = [
  { valor: "baja", nombre: "Baja (sólo gritos claros)" },
  { valor: "normal", nombre: "Normal" },
  { valor: "alta", nombre: "Alta (más clips)" },
];

export interface MejorClip {
  segundo: number;
  ruta: string;
  sobreBaseDb: number | null;
  chatX: number | null;
}

export type EventoAutoclip =
  | { tipo: "escuchando"; entrada: string }
  | { tipo: "clip"; sobreBaseDb: number | null; chatX: number | null; recibo: Recibo }
  | { tipo: "clipFallido"; motivo: string }
  | { tipo: "reforzado"; chatX: number | null }
  | { tipo: "chatConectado"; canal: string }
  | { tipo: "chatCaido"; motivo: string }
  | { tipo: "microMudo"; segundos: number }
  | { tipo: "microSatura"; db: number | null; entrada: string }
  | { tipo: "framesPerdidos"; porcentaje: number | null }
  | { tipo: "directoTerminado"; mejores: MejorClip[]; total: number }
  | { tipo: "obsCaido"; motivo: string }
  | { tipo: "obsVuelto" };

// The microphone the watcher listens to (the running one's when it runs).
export const autoclipEncender = (sensibilidad: Sensibilidad, canal: string) =>
  invoke<string>("autoclip_encender", { sensibilidad, canal });
export const autoclipEstado = () => invoke<string | null>("autoclip_estado");
export const autoclipApagar = () => invoke<null>("autoclip_apagar");
export const autoclipAbrir = (ruta: string, carpeta: boolean) => invoke<null>("autoclip_abrir", { ruta, carpeta });

export function escucharAutoclip(alEvento: (e: EventoAutoclip) => void): Promise<Desuscribir> {
  return listen<EventoAutoclip>("david://autoclip", (e) => alEvento(e.payload));
}
export function escucharFinAutoclip(alFin: (motivo: string | null) => void): Promise<Desuscribir> {
  return listen<string | null>("david://autoclip-fin", (e) => alFin(e.payload));
}

// The clip's path as the receipt tells it.
export function rutaDeRecibo(recibo: Recibo): string | null {
  const prefijo = "guardado en ";
  return recibo.verificado && recibo.despues.startsWith(prefijo) ? recibo.despues.slice(prefijo.length) : null;
}
