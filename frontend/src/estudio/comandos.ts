// The studio device commands: Elgato lights, the GoXLR through its Utility,
// VoiceMeeter, and whether Streamlabs Desktop is open. Failures are Spanish texts (argument errors are English).
import { invoke } from "../appshell";

// A light strip in colour mode reads with `kelvin` 0 and its colour; sent
// back with the colour, it keeps it (no temperature goes to the light).
export interface Luz {
  encendida: boolean;
  brillo: number;
  kelvin: number;
  color?: { tono: number; saturacion: number };
}

export interface FaderGoxlr {
  fader: string;
  canal: string;
  silencio: string;
}

export interface MezcladorGoxlr {
  serie: string;
  modelo: string;
  perfil: string;
  volumenes: [string, number][];
  faders: FaderGoxlr[];
}

export interface EstadoGoxlr {
  mezcladores: MezcladorGoxlr[];
  perfiles: string[];
}

export type CambioGoxlr =
  | { que: "volumen"; serie: string; canal: string; porcentaje: number }
  | { que: "silencio"; serie: string; fader: string; estado: string }
  | { que: "perfil"; serie: string; nombre: string };

export interface ReciboGoxlr {
  titulo: string;
  antes: string;
  despues: string;
  verificado: boolean;
}

export interface CanalVm {
  indice: number;
  nombre: string;
  gananciaDb: number | null;
  silenciado: boolean;
  rutas: string[];
}

export interface EstadoVm {
  tipo: "basico" | "banana" | "potato";
  nombre: string;
  entradas: CanalVm[];
  salidas: CanalVm[];
}

export type CambioVm =
  | { que: "gananciaEntrada" | "gananciaSalida"; indice: number; db: number }
  | { que: "silencioEntrada" | "silencioSalida"; indice: number; silenciada: boolean }
  | { que: "ruta"; indice: number; ruta: string; activa: boolean };

export interface ReciboVm {
  parametro: string;
  antes: number | null;
  despues: number | null;
  verificado: boolean;
}

export const elgatoLeer = (direccion: string) => invoke<Luz[]>("elgato_leer", { direccion });
export const elgatoPoner = (direccion: string, luz: Luz) => invoke<Luz[]>("elgato_poner", { direccion, luz });
// The light that plans use (null: none yet), and making this one it; only an
// address on the local network is kept.
export const elgatoLuzPlanes = () => invoke<string | null>("elgato_luz_planes");
export const elgatoUsarEnPlanes = (direccion: string) => invoke<string>("elgato_usar_en_planes", { direccion });
export const goxlrEstado = () => invoke<EstadoGoxlr>("goxlr_estado");
export const goxlrAplicar = (cambio: CambioGoxlr) => invoke<ReciboGoxlr>("goxlr_aplicar", { cambio });
export const voicemeeterEstado = () => invoke<EstadoVm>("voicemeeter_estado");
export const voicemeeterAplicar = (cambio: CambioVm) => invoke<ReciboVm>("voicemeeter_aplicar", { cambio });
// Whether Streamlabs Desktop can be reached now (its pipe opens; nothing is asked).
export const streamlabsEstado = () => invoke<{ abierto: boolean }>("streamlabs_estado");
export const voicemeeterDeshacer = (parametro: string, antes: number) =>
  invoke<ReciboVm>("voicemeeter_deshacer", { parametro, antes });

// The change that puts a GoXLR receipt's value back, or null when the value
// before is unknown (the mixer did not report it).
export function deshacerGoxlr(cambio: CambioGoxlr, recibo: ReciboGoxlr): CambioGoxlr | null {
  if (recibo.antes === "") return null;
  switch (cambio.que) {
    case "volumen": {
      const n = Number.parseInt(recibo.antes, 10);
      return Number.isFinite(n) ? { ...cambio, porcentaje: n } : null;
    }
    case "silencio":
      return { ...cambio, estado: recibo.antes };
    case "perfil":
      return { ...cambio, nombre: recibo.antes };
  }
}
