// The whole app on a fake bridge and a manual clock, OBS connected unless the
// test says otherwise.
import { App } from "../../src/App";
import type { Salud } from "../../src/obs/comandos";
import { instalarPuente, montar, pulsar } from "./puente";
import { RelojManual } from "./reloj";

export type Comandos = Record<string, (a: Record<string, unknown> | undefined) => unknown>;

export const conectadoA = { conectado: true, versionObs: "5.1.0", programa: "29.0.2", url: "ws://127.0.0.1:4455" };
export const desconectado = { conectado: false, versionObs: "", programa: "", url: "ws://127.0.0.1:4455" };

export const saludBase: Salud = {
  fps: 10,
  cpu: 1.1,
  memoriaMb: 200.4,
  perdidosRender: 0,
  totalRender: 100,
  perdidosSalida: 0,
  totalSalida: 0,
  porcentajePerdidos: 0,
  emitiendo: false,
  grabando: false,
  congestion: 0,
  perdidosCodificacion: 0,
  totalCodificacion: 0,
};

export async function abrirApp(comandos: Comandos, pestana?: string) {
  const reloj = new RelojManual();
  const puente = instalarPuente({
    ventana_modo: () => "ancha",
    errores_desde: () => [],
    obs_estado: () => conectadoA,
    obs_enlace: () => ({ enlace: "abierto", motivo: "" }),
    obs_listar_escenas: () => ({ escenas: [], actual: "" }),
    obs_salud: () => saludBase,
    shell_kill_switch_status: () => ({ online: true, kill_active: false, kill_message: null }),
    ...comandos,
  });
  const raiz = await montar(<App reloj={reloj} />);
  if (pestana) await pulsar(raiz, pestana);
  return { puente, raiz, reloj };
}

export function texto(raiz: HTMLElement, selector: string): string | null {
  return raiz.querySelector(selector)?.textContent ?? null;
}

// The cards of the open view, by their heading.
export function tarjetas(raiz: HTMLElement): Map<string, HTMLElement> {
  const m = new Map<string, HTMLElement>();
  for (const t of raiz.querySelectorAll<HTMLElement>(".tarjeta")) m.set(t.querySelector("h2")?.textContent ?? "", t);
  return m;
}
