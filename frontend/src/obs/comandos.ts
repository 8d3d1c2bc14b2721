// The OBS link commands, one typed call each. Every one but obs_conectar
// rejects with a Spanish text; obs_conectar rejects with {tipo, mensaje}.
import { invoke } from "../appshell";

export interface EstadoObs {
  conectado: boolean;
  versionObs: string;
  programa: string;
  url: string;
}

export interface FalloConexion {
  tipo: "no_escucha" | "clave" | "tiempo" | "otro" | string;
  mensaje: string;
}

// What obs_enlace knows of the stored connection without asking OBS: none,
// its socket open, closed (with the text commands on it now fail with), or
// held by a command right now.
export interface Enlace {
  enlace: "ninguno" | "abierto" | "cerrado" | "en_uso";
  motivo: string;
}

export interface ArgsConexion {
  url?: string;
  contrasena?: string;
}

export interface Escena {
  nombre: string;
  indice: number;
  actual?: boolean;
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

// An empty address or password is left out, so that with both empty the back
// end looks up OBS's own WebSocket settings.
export function argumentosConexion(url: string, contrasena: string): ArgsConexion {
  const args: ArgsConexion = {};
  const u = url.trim();
  if (u !== "") args.url = u;
  if (contrasena !== "") args.contrasena = contrasena;
  return args;
}

// The live bar's read, answered within about 3 s: whether OBS answers
// ("ocupado": another command holds the connection while OBS talks), and
// while it streams, for how long, at what bitrate (null on the first read of
// a stream) and how many frames it dropped.
export interface LecturaVivo {
  obs: "responde" | "no_responde" | "ocupado" | "desconectado";
  emitiendo: boolean;
  duracionMs: number;
  kbps: number | null;
  perdidos: number;
  totales: number;
  porcentajePerdidos: number;
}

export const obsEstado = () => invoke<EstadoObs>("obs_estado");
export const obsVivo = () => invoke<LecturaVivo>("obs_vivo");
export const obsConectar = (args: ArgsConexion) => invoke<EstadoObs>("obs_conectar", { ...args });
export const obsEnlace = () => invoke<Enlace>("obs_enlace");
export const obsDesconectar = () => invoke<null>("obs_desconectar");
export const obsListarEscenas = () => invoke<ListaEscenas>("obs_listar_escenas");
export const obsListarFuentes = (escena: string) => invoke<Fuente[]>("obs_listar_fuentes", { escena });
export const obsSalud = () => invoke<Salud>("obs_salud");
export const obsDiagnosticar = () => invoke<Diagnostico>("obs_diagnosticar");
export const obsChequeoPrevio = () => invoke<Chequeo>("obs_chequeo_previo");
