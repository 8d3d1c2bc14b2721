// Scene building's commands: the montages made so far, mounting the whole
// set-up, taking a montage away, and the camera of a set-up. Widgets are put
// through the action chat's catalogue (david_ejecutar). Failures are Spanish
// texts.
import { invoke } from "../../appshell";
import { plural } from "../../comun/numeros";
import type { Datos } from "../disenos/comandos";

// What one montage created in OBS, as its record keeps it.
export interface Montaje {
  version: number;
  cuando: number;
  kit: string;
  escenasCreadas: string[];
  fuentesCreadas: string[];
  uuidEscenas?: string[];
  uuidFuentes?: string[];
  elementosCreados?: [string, number][];
  omitidas: string[];
  verificado: boolean;
  archivo: string;
}

export interface Quitado {
  quitadas: string[];
  fallidas: string[];
  // Sources of the montage left in OBS because another scene shows them
  // (absent in answers of older programs).
  conservadas?: string[];
  // A scene of the montage was on air: OBS put another one there.
  alAire?: { antes: string; ahora: string };
}

// What a scene of the whole set-up will hold on the OBS connected now.
export interface EscenaEnObs {
  escena: string;
  faltan: string[];
  vacia: boolean;
}

// A record without david's tag asks before it is used.
export interface PreguntaAjena {
  tipo: "confirmarAjeno";
  archivo: string;
  aviso: string;
}

export interface Avance {
  hechas: number;
  total: number;
  escena: string;
}

export interface CamaraDisponible {
  nombre: string;
  id: string;
}

export const EVENTO_AVANCE = "david://montaje";

export const estudioMontajes = () => invoke<Montaje[]>("estudio_montajes");
export const estudioMontar = (tema: string, datos: Datos) => invoke<Montaje>("estudio_montar", { tema, datos });
export const estudioMontajePrevisto = () => invoke<EscenaEnObs[]>("estudio_montaje_previsto");
export const estudioDeshacerMontaje = (archivo: string, confirmarAjeno?: string) =>
  invoke<Quitado | PreguntaAjena>(
    "estudio_deshacer_montaje",
    confirmarAjeno === undefined ? { archivo } : { archivo, confirmarAjeno },
  );
export const estudioCamaras = (fuente: string) => invoke<CamaraDisponible[]>("estudio_camaras", { fuente });
export const estudioElegirCamara = (fuente: string, id: string) =>
  invoke<CamaraDisponible>("estudio_elegir_camara", { fuente, id });

// ---- What a whole set-up makes ----------------------------------------------

export interface EscenaPrevista {
  nombre: string;
  capas: string[]; // from the bottom layer up, in the streamer's words
}

export const ESCENAS_DEL_DIRECTO: EscenaPrevista[] = [
  { nombre: "Empezamos pronto", capas: ["Pantalla «Empezamos pronto»", "Alertas"] },
  { nombre: "Juego", capas: ["Captura del juego", "Cámara en una esquina", "Marco de cámara", "Banner inferior", "Alertas"] },
  { nombre: "Charlando", capas: ["Pantalla «Charlando»", "Cámara grande", "Alertas"] },
  { nombre: "Vuelvo enseguida", capas: ["Pantalla «Vuelvo enseguida»", "Alertas"] },
  { nombre: "Gracias por ver", capas: ["Pantalla «Gracias por ver»"] },
];

// "1 escena", "5 escenas".
export function escenas(n: number): string {
  return plural(n, "escena", "escenas");
}

// The line a removal adds when a scene of it was on air.
export function textoAlAire(q: Quitado): string | null {
  if (!q.alAire) return null;
  if (q.alAire.ahora === "" || q.alAire.ahora === q.alAire.antes)
    return `«${q.alAire.antes}» estaba al aire: mira qué escena tiene OBS al aire ahora.`;
  return `«${q.alAire.antes}» estaba al aire: ahora OBS tiene «${q.alAire.ahora}» al aire.`;
}

// ---- Widgets ------------------------------------------------------------------

export type Extra = "formato" | "minutos" | "cancion" | "canal" | "idioma";

export interface Widget {
  accion: string;
  nombre: string;
  defecto: string;
  extras: Extra[];
}

export const WIDGETS: Widget[] = [
  { accion: "estudio.reloj", nombre: "Reloj", defecto: "arriba_derecha", extras: ["formato"] },
  { accion: "estudio.chat", nombre: "Chat de Twitch", defecto: "abajo_izquierda", extras: ["canal"] },
  { accion: "estudio.cuenta_atras", nombre: "Cuenta atrás", defecto: "centro", extras: ["minutos", "cancion"] },
  { accion: "estudio.viewers", nombre: "Contador de viewers", defecto: "arriba_izquierda", extras: ["canal"] },
  { accion: "estudio.capa_alertas", nombre: "Capa de alertas", defecto: "pantalla", extras: ["idioma"] },
];

export const POSICIONES: { palabra: string; etiqueta: string }[] = [
  { palabra: "arriba_izquierda", etiqueta: "Arriba a la izquierda" },
  { palabra: "arriba", etiqueta: "Arriba en el centro" },
  { palabra: "arriba_derecha", etiqueta: "Arriba a la derecha" },
  { palabra: "izquierda", etiqueta: "A la izquierda" },
  { palabra: "centro", etiqueta: "En el centro" },
  { palabra: "derecha", etiqueta: "A la derecha" },
  { palabra: "abajo_izquierda", etiqueta: "Abajo a la izquierda" },
  { palabra: "abajo", etiqueta: "Abajo en el centro" },
  { palabra: "abajo_derecha", etiqueta: "Abajo a la derecha" },
  { palabra: "pantalla", etiqueta: "Toda la pantalla" },
];

export interface FormWidget {
  accion: string;
  escena: string;
  posicion: string;
  formato: string;
  minutos: string;
  cancion: string;
  canal: string;
  ingles: boolean;
}

// Minutes of a countdown as typed ("2,5" too): 0.25 to 180, or null.
export function minutosCuenta(texto: string): number | null {
  const t = texto.trim().replace(",", ".");
  if (!/^\d{1,3}(\.\d+)?$/.test(t)) return null;
  const n = Number(t);
  return n >= 0.25 && n <= 180 ? n : null;
}

// The action's arguments: only those of its catalogue row.
export function argumentosWidget(f: FormWidget): Record<string, unknown> {
  const w = WIDGETS.find((x) => x.accion === f.accion);
  const a: Record<string, unknown> = { escena: f.escena, posicion: f.posicion };
  for (const e of w?.extras ?? []) {
    if (e === "formato") a.formato = f.formato;
    if (e === "minutos") a.minutos = minutosCuenta(f.minutos) ?? 0;
    if (e === "cancion" && f.cancion.trim() !== "") a.cancion = f.cancion;
    if (e === "canal" && f.canal.trim() !== "") a.canal = f.canal;
    if (e === "idioma") a.idioma = f.ingles ? "en" : "es";
  }
  return a;
}

// ---- Reading records ------------------------------------------------------------

const TIPOS_WIDGET: Record<string, string> = {
  reloj: "Reloj",
  chat: "Chat de Twitch",
  cuenta: "Cuenta atrás",
  viewers: "Contador de viewers",
  alertas: "Capa de alertas",
};

// What a record was, in the streamer's words.
export function queEs(m: Montaje): string {
  if (m.kit === "directo") return "El directo entero";
  if (m.kit.startsWith("escena-")) return m.escenasCreadas.length > 0 ? `La escena «${m.escenasCreadas[0]}»` : "Una escena";
  return TIPOS_WIDGET[m.kit] ?? "Un montaje";
}

// The cameras that montages created: only those can be chosen here.
export function camarasDeMontajes(montajes: Montaje[]): string[] {
  const vistas = new Set<string>();
  for (const m of montajes)
    for (const f of m.fuentesCreadas)
      if ((f.startsWith("david · Cámara") || f.startsWith("david · Camera")) && [...f].length <= 60) vistas.add(f);
  return [...vistas];
}
