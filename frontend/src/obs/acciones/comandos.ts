// The action commands: the catalogue, the history, and one call per OBS
// action. Failures are Spanish texts.
import type { PreguntaAjeno } from "../respaldo/Ajeno";
import { invoke } from "../../appshell";

export type TipoArgumento = "texto" | "numero" | "booleano";

export interface ArgumentoAccion {
  nombre: string;
  tipo: TipoArgumento;
  requerido: boolean;
  descripcion: string;
  rango: [number, number] | null;
  // Another argument that stands in for this required one (a volume's step
  // for its level).
  salvo?: string;
}

export interface AccionCatalogo {
  id: string;
  agente: string;
  titulo: string;
  descripcion: string;
  ejemplos: string[];
  argumentos: ArgumentoAccion[];
  efecto: "lee" | "modifica" | "controla";
  confirmacion: "ninguna" | "clic" | "palabra";
  reversible: boolean;
  comando: string;
  exigeJuegoCerrado: boolean;
}

export interface Recibo {
  accion: string;
  titulo: string;
  antes: string;
  despues: string;
  verificado: boolean;
  respaldo: string;
  reversible: boolean;
  cuando: number;
}

export interface EntradaHistorial extends Recibo {
  agente: string;
  // An undo that put a whole snapshot back: that snapshot's file.
  deshace?: string;
  // An undo that put back one change's own setting alone: that change's file.
  deshaceSolo?: string;
  // The undo that already took this change back (it has no undo of its own then).
  deshechoCon?: { titulo: string; cuando: number };
}

// The commands that change OBS from a form of this view, in the frame that
// answers a receipt.
export const COMANDOS_OBS = new Set([
  "obs_cambiar_escena",
  "obs_ver_fuente",
  "obs_mover_fuente",
  "obs_borrar_fuente",
  "obs_borrar_escena",
  "obs_cambiar_salida",
  "obs_cambiar_bitrate",
  "obs_iniciar_emision",
  "obs_detener_emision",
  "obs_iniciar_grabacion",
  "obs_detener_grabacion",
  "obs_camara_virtual",
  "obs_ajustar_volumen",
  "obs_silenciar_fuente",
]);

export const catalogoAcciones = () => invoke<AccionCatalogo[]>("catalogo_acciones");
export const historialListar = (agente: string | null) => invoke<EntradaHistorial[]>("historial_listar", { agente });
export const historialUltimos = () => invoke<Record<string, EntradaHistorial>>("historial_ultimos");
export const ejecutarAccion = (comando: string, args: Record<string, unknown>) => invoke<Recibo>(comando, args);

// The output recommendation: what the upload can carry on a platform, and
// applying it (output size first, then the bitrate).
export type Plataforma = "twitch" | "youtube" | "kick";
export type Prioridad = "fluidez" | "nitidez";

export interface Recomendacion {
  ancho: number;
  alto: number;
  fps: number;
  kbps: number;
  porque: string[];
}

export interface PedidoRecomendacion {
  plataforma: Plataforma;
  subidaMbps: number;
  prioridad: Prioridad;
}

export const obsRecomendar = (p: PedidoRecomendacion) => invoke<Recomendacion>("obs_recomendar", { ...p });
export const obsAplicarRecomendacion = (p: PedidoRecomendacion) =>
  invoke<{ recibos: Recibo[]; avisos: string[] }>("obs_aplicar_recomendacion", { ...p, confirmado: true });

// The replay buffer: turning it on and saving the last seconds as a clip.
export const obsActivarClips = () => invoke<Recibo>("obs_activar_clips");
export const obsGuardarClip = () => invoke<Recibo>("obs_guardar_clip");

// The microphone filter chains: put one on, list them, take one off (the
// answer lists what could not be removed).
export type PerfilMicro = "limpio" | "equilibrado" | "radio";

export interface CadenaMicro {
  entrada: string;
  perfil: PerfilMicro;
  filtrosCreados: string[];
  omitidos: string[];
  verificado: boolean;
  archivo: string;
}

// `apilar`: the streamer confirmed putting the chain over filters of the same kind.
export const audioPrepararMicro = (perfil: PerfilMicro, entrada: string | null, apilar?: boolean) =>
  invoke<CadenaMicro>("audio_preparar_micro", {
    perfil,
    ...(entrada === null ? {} : { entrada }),
    ...(apilar ? { apilar } : {}),
  });
export const audioCadenas = () => invoke<CadenaMicro[]>("audio_cadenas");
// A chain's receipt without david's tag comes back as a question; the call
// again with `confirmarAjeno` set to its name goes on.
export const audioQuitarCadena = (archivo: string, confirmarAjeno?: string) =>
  invoke<string[] | PreguntaAjeno>(
    "audio_quitar_cadena",
    confirmarAjeno === undefined ? { archivo } : { archivo, confirmarAjeno },
  );

// OBS's inputs with sound, with their level and mute state (the pickers of
// the volume and mute forms, and the microphone chain's).
export interface EntradaSonido {
  nombre: string;
  tipo: string;
  volumenDb: number;
  silenciada: boolean;
  filtros: string[];
}

export const audioListar = () => invoke<EntradaSonido[]>("audio_listar");
