// The OBS link's commands, typed. Answers are the back end's JSON as it sends
// them; the only rejection that is not a text is obs_conectar's {tipo, mensaje}.

import { invoke } from "../appshell";

export interface EstadoObs {
  conectado: boolean;
  versionObs: string;
  programa: string;
  url: string;
}

export type TipoFallo = "no_escucha" | "clave" | "tiempo" | "otro";

export interface FalloConexion {
  tipo: TipoFallo;
  mensaje: string;
}

export interface Escena {
  nombre: string;
  indice: number;
  actual: boolean;
}

export interface ListaEscenas {
  escenas: Escena[];
  actual: string;
}

export interface Fuente {
  nombre: string;
  id: number;
  visible: boolean;
  tipo: string;
}

export interface Salud {
  fps: number;
  cpu: number;
  memoriaMb: number;
  perdidosRender: number;
  totalRender: number;
  perdidosSalida: number;
  totalSalida: number;
  porcentajePerdidos: number;
  emitiendo: boolean;
  grabando: boolean;
  congestion: number;
  perdidosCodificacion: number;
  totalCodificacion: number;
}

export type Confianza = "baja" | "media" | "alta";

export interface Hipotesis {
  titulo: string;
  porque: string;
  confianza: Confianza;
  siguiente: string | null;
}

export interface Diagnostico {
  resumen: string;
  hipotesis: Hipotesis[];
  medido: [string, string][];
}

export type Nivel = "bien" | "aviso" | "mal";

export interface PuntoChequeo {
  titulo: string;
  nivel: Nivel;
  detalle: string;
}

export interface Chequeo {
  listo: boolean;
  puntos: PuntoChequeo[];
}

// With neither address nor password, david reads OBS's own server settings.
export function conectar(url?: string, contrasena?: string): Promise<EstadoObs> {
  const args: Record<string, unknown> = {};
  if (url) args.url = url;
  if (contrasena) args.contrasena = contrasena;
  return invoke<EstadoObs>("obs_conectar", args);
}

export const estado = () => invoke<EstadoObs>("obs_estado");
export const desconectar = () => invoke<null>("obs_desconectar");
export const listarEscenas = () => invoke<ListaEscenas>("obs_listar_escenas");
export const listarFuentes = (escena: string) => invoke<Fuente[]>("obs_listar_fuentes", { escena });
export const salud = () => invoke<Salud>("obs_salud");
export const diagnosticar = () => invoke<Diagnostico>("obs_diagnosticar");
export const chequeoPrevio = () => invoke<Chequeo>("obs_chequeo_previo");

// What the streamer reads when a call fails: the back end's own words.
export function textoDeError(e: unknown): string {
  if (typeof e === "string") return e;
  if (e && typeof e === "object" && "mensaje" in e && typeof (e as FalloConexion).mensaje === "string") {
    return (e as FalloConexion).mensaje;
  }
  return "Algo salió mal al hablar con david.";
}
