// Looking after the PC: the installed programs (listed, opened by name),
// winget (search, install), the Windows Update page, whether a game with
// anti-cheat is running, and the Windows settings and start-up programs with
// their change and undo. Failures are Spanish texts.
import { invoke } from "../appshell";
import type { ResultadoPlan } from "../agente/plan/comandos";
import type { Recibo } from "../obs/acciones/comandos";

export interface ProgramaInstalado {
  nombre: string;
  ruta: string;
}

export interface ProgramaWinget {
  nombre: string;
  id: string;
  version: string;
  origen: string;
}

// A protected game (or its anti-cheat) running right now.
export interface Juego {
  nombre: string;
  antitrampas: boolean;
}

export const sistemaProgramas = () => invoke<ProgramaInstalado[]>("sistema_programas");
// The back end looks the name up again and opens the best match.
export const sistemaAbrirPrograma = (programa: string) => invoke<Recibo>("sistema_abrir_programa", { programa });
export const sistemaBuscarPrograma = (programa: string) =>
  invoke<{ encontrados: ProgramaWinget[] }>("sistema_buscar_programa", { programa });
// Only an id that a search of this run answered is installed.
export const sistemaInstalarPrograma = (id: string) => invoke<Recibo>("sistema_instalar_programa", { id });
export const sistemaAbrirWindowsUpdate = () => invoke<Recibo>("sistema_abrir_windows_update");
export const sistemaJuego = () => invoke<Juego | null>("sistema_juego");

// A name as the search box compares it: no case, no accents (ñ reads as n,
// so "espanol" finds "Español" too).
export function plegar(texto: string): string {
  return texto.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase("es").trim();
}

export function filtrarProgramas(lista: ProgramaInstalado[], filtro: string): ProgramaInstalado[] {
  const q = plegar(filtro);
  if (q === "") return lista;
  return lista.filter((p) => plegar(p.nombre).includes(q));
}

// The guard's notice while a protected game runs.
export function textoJuego(j: Juego): string {
  const quien = j.antitrampas ? `Veo ${j.nombre} en marcha` : `${j.nombre} está abierto`;
  return `${quien}: no toco nada del juego ni de la gráfica.`;
}

// ---- Windows settings and start-up programs ---------------------------------

// One setting of the PC tab as it stands: `estado` in the streamer's words,
// `activado` for a yes/no setting when it is known, `valor` the power plan's
// key or the microphone's percentage.
export interface AjusteWindows {
  accion: string;
  titulo: string;
  estado: string;
  activado: boolean | null;
  valor: string | number | null;
  admin: boolean;
}

export interface ProgramaInicio {
  nombre: string;
  activado: boolean;
  deMaquina: boolean;
  // Where Windows keeps it: "usuario", "maquina", "maquina32", "carpeta" or "carpeta_comun".
  origen: string;
}

export const sistemaAjustes = () => invoke<AjusteWindows[]>("sistema_ajustes");
export const sistemaInicio = () => invoke<ProgramaInicio[]>("sistema_inicio");
// One change, run as a plan of one step: its answer is the plan's, and its
// journal (`deshacer`) is taken back by the plan undo.
export const sistemaCambiarAjuste = (accion: string, argumentos: Record<string, unknown>) =>
  invoke<ResultadoPlan>("sistema_cambiar_ajuste", { accion, argumentos });

export const PLANES_ENERGIA: { clave: string; nombre: string }[] = [
  { clave: "equilibrado", nombre: "Equilibrado" },
  { clave: "alto_rendimiento", nombre: "Alto rendimiento" },
  { clave: "ahorro", nombre: "Economizador" },
  { clave: "maximo", nombre: "Máximo rendimiento" },
];

// The wanted value of a setting's control: a yes/no, a plan's key, or the
// microphone's percentage as typed.
export type Deseado = boolean | string;

// What the setting's button does, in the streamer's words.
const VERBOS: Record<string, [string, string]> = {
  modo_juego: ["Activar el modo juego", "Desactivar el modo juego"],
  grabacion_xbox: ["Activar la grabación de Xbox", "Desactivar la grabación de Xbox"],
  notificaciones: ["Volver a mostrar las notificaciones", "Silenciar las notificaciones"],
  atenuar_comunicaciones: ["Que baje el volumen en las llamadas", "Que no baje el volumen en las llamadas"],
  gpu_programacion: ["Activar la programación de GPU", "Desactivar la programación de GPU"],
  usb_suspension: ["Activar la suspensión selectiva de USB", "Desactivar la suspensión selectiva de USB"],
  raton_aceleracion: ["Activar la aceleración del ratón", "Quitar la aceleración del ratón"],
};

export function esInterruptor(accion: string): boolean {
  return accion in VERBOS;
}

// The percentage typed, when it is one from 0 to 100 (a comma counts as the point).
export function porcentajeValido(texto: string): number | null {
  const t = texto.trim().replace(",", ".");
  if (!/^\d+(\.\d+)?$/.test(t)) return null;
  const n = Number(t);
  return n >= 0 && n <= 100 ? n : null;
}

export function textoBoton(accion: string, deseado: Deseado): string {
  const v = VERBOS[accion];
  if (v) return deseado === true ? v[0] : v[1];
  if (accion === "energia") {
    const p = PLANES_ENERGIA.find((x) => x.clave === deseado);
    return p ? `Poner el plan ${p.nombre}` : "Elige un plan";
  }
  const n = typeof deseado === "string" ? porcentajeValido(deseado) : null;
  return n === null ? "Pon un número de 0 a 100" : `Poner el micro al ${n} %`;
}

// The arguments of the change, or null when the control holds nothing to
// change to (the same value it has, or no valid value).
export function argumentosAjuste(ajuste: AjusteWindows, deseado: Deseado): Record<string, unknown> | null {
  if (esInterruptor(ajuste.accion)) {
    if (typeof deseado !== "boolean" || deseado === ajuste.activado) return null;
    return { activar: deseado };
  }
  if (ajuste.accion === "energia") {
    if (!PLANES_ENERGIA.some((p) => p.clave === deseado) || deseado === ajuste.valor) return null;
    return { plan: deseado };
  }
  const n = typeof deseado === "string" ? porcentajeValido(deseado) : null;
  if (n === null || n === ajuste.valor) return null;
  return { porcentaje: n };
}

// The control's value as the setting stands.
export function deseadoInicial(ajuste: AjusteWindows): Deseado {
  if (esInterruptor(ajuste.accion)) return ajuste.activado === true;
  if (ajuste.accion === "energia") return typeof ajuste.valor === "string" ? ajuste.valor : "";
  return typeof ajuste.valor === "number" ? String(ajuste.valor) : "";
}
