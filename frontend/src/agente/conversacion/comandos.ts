// The agent conversation's commands: one message answered by a turn of the
// AI (or by the rule table when there is no AI), the user's answer to a
// permission question, and the conversation kept on disk.
import { invoke } from "../../appshell";
import type { Eleccion } from "../../chat/comandos";
import type { Informe } from "../../chat/ejecucion";
import type { Chequeo } from "../../obs/comandos";
import type { Plan } from "../plan/tipos";

// One earlier message: `de` is "usuario" for the streamer, anything else is david.
export interface Vuelta {
  de: string;
  texto: string;
}

export interface Mirada {
  titulo: string;
  detalle: string;
  ok: boolean;
  ms: number;
}

export interface UsoModelo {
  entrada: number;
  salida: number;
  cache: number;
  escrito: number;
  escrito1h: number;
  dolares: number;
  estimado: boolean;
}

export interface LecturaPermiso {
  id: string;
  es: string;
  en: string;
}

export interface PeticionPermiso {
  id: string;
  lecturas: LecturaPermiso[];
}

export interface RespuestaAgente {
  tipo: "agente";
  texto: string;
  plan: Plan | null;
  miradas: Mirada[];
  apuntado: string[];
  modelo: string;
  consumo: UsoModelo;
  tiempos: { verObs: number; modelo: number[]; total: number };
  contexto: number;
  permiso: PeticionPermiso | null;
  chequeo: Chequeo | null;
}

export interface RespuestaClasica {
  tipo: "clasica";
  respuesta: Eleccion;
  // The answer of an action that only looks, run at once.
  informe?: Informe;
}

export type RespuestaConversacion = RespuestaAgente | RespuestaClasica;

// The conversation as it is kept on disk. `texto` is what the AI reads back
// on later turns; `visible`, when present, is what the streamer saw instead.
export interface Recuerdo {
  de: string;
  texto: string;
  visible?: string | null;
}

export interface Conversacion {
  id: string;
  empezada: number;
  tokens: number;
  recuerdos: Recuerdo[];
}

export const davidConversar = (historial: Vuelta[], mensaje: string) =>
  invoke<RespuestaConversacion>("david_conversar", { historial, mensaje });

// The reads allowed so far, sorted.
export const davidPermiso = (id: string, aceptar: boolean) => invoke<string[]>("david_permiso", { id, aceptar });

export const conversacionCargar = () => invoke<Conversacion | null>("david_conversacion_cargar");

export const conversacionGuardar = (conversacion: Conversacion) =>
  invoke<null>("david_conversacion_guardar", { conversacion });

export const conversacionArchivar = () => invoke<null>("david_conversacion_archivar");
