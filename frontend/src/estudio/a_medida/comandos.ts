// The made-to-measure designer: one command that runs the whole job (minutes)
// and the progress it sends meanwhile. The answer is the action chat's:
// done with its receipt, or a failure in the streamer's words.
import { invoke, listen, type Desuscribir } from "../../appshell";
import type { Ejecucion } from "../../chat/ejecucion";

export const EVENTO_AVANCE = "david://diseno-a-medida";

// Only what says something is sent: a blank change or language is left out.
export function disenarAMedida(ficha: string, cambio: string, ingles: boolean): Promise<Ejecucion> {
  const args: Record<string, unknown> = { ficha };
  if (cambio.trim() !== "") args.cambio = cambio;
  if (ingles) args.idioma = "en";
  return invoke<Ejecucion>("estudio_disenar_a_medida", args);
}

// What the job says while it runs; `peticion` tells one job from another.
export type Avance = { peticion: string } & (
  | { fase: "empezado"; cambio: boolean }
  | { fase: "sistema" | "piezas" | "cambio" | "fotos" | "guardando" | "obs" }
  | { fase: "intento"; grupo: string; intento: number; fallos: number }
  | { fase: "foto"; pieza: string; imagen: string | null }
  | { fase: "mirando"; fotos: number }
  | { fase: "revisado"; revision: string }
  | { fase: "hecho"; dolares: number }
);

export function escucharAvance(alAvance: (a: Avance) => void): Promise<Desuscribir> {
  return listen<Avance>(EVENTO_AVANCE, (e) => alAvance(e.payload));
}

// The sheet is what the model designs from: this short, it has too little.
export const MINIMO_FICHA = 20;

export function fichaCorta(ficha: string): boolean {
  return [...ficha.trim()].length < MINIMO_FICHA;
}

export const PIEZAS: { id: string; nombre: string }[] = [
  { id: "empezamos", nombre: "Empezamos" },
  { id: "pausa", nombre: "Pausa" },
  { id: "final", nombre: "Final" },
  { id: "charla", nombre: "Charlando" },
  { id: "banner", nombre: "Banner" },
  { id: "marco", nombre: "Marco de cámara" },
  { id: "alertas", nombre: "Alertas" },
];

const PARTES: Record<string, string> = {
  sistema: "Colores, letras y logotipo",
  aperturas: "Empezamos y pausa",
  cierres: "Final y charlando",
  capas: "Banner, marco y alertas",
  cambio: "El cambio",
  ojos: "La revisión",
};

export function nombreParte(grupo: string): string {
  return PARTES[grupo] ?? "Una parte";
}

// How the look at the photos went, in the streamer's words.
export function textoRevision(revision: string): string {
  const n = /^(?:bien|corregido) tras mirar (\d+) piezas?$/.exec(revision)?.[1];
  const miro = n === "1" ? "La IA miró la pieza pintada" : `La IA miró las ${n} piezas pintadas`;
  if (revision.startsWith("bien tras mirar")) return `${miro} y ${n === "1" ? "la dejó como estaba" : "las dejó como estaban"}.`;
  if (revision.startsWith("corregido tras mirar")) return `${miro} y corrigió lo que se veía mal.`;
  if (revision === "sin mirar: no salió ninguna foto") return "No salió ninguna foto de las piezas, así que la IA no pudo mirarlas.";
  if (revision.startsWith("sin mirar:")) return "La IA no pudo mirar las piezas pintadas en este equipo.";
  if (revision.startsWith("sin corregir: ")) return `La IA miró las piezas pero no pudo corregirlas: ${revision.slice("sin corregir: ".length)}`;
  return revision;
}

export function textoCoste(dolares: number): string {
  if (!(dolares > 0)) return "No costó nada.";
  return `Coste: ${new Intl.NumberFormat("es-ES", { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(dolares)} US$`;
}

// The kit the job replaced back in place (true), or, after a first kit, the
// job's kit set aside (false). The undone kit waits in kit.anterior.
export const volverKitAnterior = () => invoke<{ recuperado: boolean }>("estudio_volver_kit_anterior");
