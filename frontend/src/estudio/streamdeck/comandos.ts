// The Stream Deck channel's commands. Failures are Spanish texts.
import { invoke } from "../../appshell";

export interface PulsacionDeck {
  accion: string;
  ok: boolean;
  mensaje: string;
  cuando: number; // ms since 1970
}

export interface ResumenDeck {
  encendido: boolean;
  token: string; // empty unless the streamer asked to see it
  luz: string | null;
  canal: string;
  acciones: string[];
  hayToken: boolean;
  ultimas?: PulsacionDeck[];
}

export interface PluginInstalado {
  carpeta: string;
  aviso: string;
}

export const deckEstado = () => invoke<ResumenDeck>("streamdeck_estado");
export const deckEncender = () => invoke<ResumenDeck>("streamdeck_encender");
export const deckApagar = () => invoke<ResumenDeck>("streamdeck_apagar");
export const deckNuevoToken = () => invoke<ResumenDeck>("streamdeck_nuevo_token");
export const deckVerToken = () => invoke<ResumenDeck>("streamdeck_ver_token");
export const deckGuardarLuz = (direccion: string | null) => invoke<ResumenDeck>("streamdeck_guardar_luz", { direccion });
export const deckInstalarPlugin = () => invoke<PluginInstalado>("streamdeck_instalar_plugin");
