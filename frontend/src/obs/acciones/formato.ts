// Texts of the action view, kept apart so they can be tested without a page.
import { comaDecimal } from "../../comun/numeros";
import type { AccionCatalogo, Recibo } from "./comandos";

// A change with nothing before it (opening the Windows Update page) reads as
// what was done alone.
export function cambioRecibo(r: Recibo): string {
  return comaDecimal(r.antes === "" ? r.despues : `${r.antes} → ${r.despues}`);
}

// Who vouches for it: OBS for its own changes, the PC for what david did on
// Windows (a program opened or installed).
export function estadoRecibo(r: Recibo): string {
  // A plan the program never saw to its end: OBS (or Windows) took the steps
  // it reports done, and nobody read the end back.
  if ((r.accion === "david.plan" || r.accion === "sistema.plan") && r.titulo.startsWith("Plan interrumpido: "))
    return r.accion === "sistema.plan" ? "interrumpido: lo hecho quedó en Windows" : "interrumpido: lo hecho quedó en OBS";
  // A plan refused before anything went out: nobody was asked.
  if (r.accion === "david.plan" && r.despues.includes("; no mandé nada a OBS: ")) return "OBS no recibió nada";
  if (r.accion === "sistema.plan" && r.despues.includes("; no cambié nada en Windows: ")) return "Windows no recibió nada";
  // A restore killed half way: what it put back stands, nobody read it back.
  if (r.accion === "obs.restaurar" && r.titulo.startsWith("Restauración interrumpida: ")) return "interrumpida: lo hecho quedó en OBS";
  // A plan of Windows steps (a setting, a program at start) and its undo are Windows' word.
  if (r.accion === "sistema.plan" || r.accion === "sistema.restaurar")
    return r.verificado ? "comprobado en Windows" : "Windows no confirma el cambio";
  if (r.accion.startsWith("sistema.")) return r.verificado ? "comprobado en el PC" : "sin comprobar en el PC";
  // Pages written are not pages shown: OBS vouches only for what it shows.
  if (r.accion === "estudio.crear_disenos") return r.verificado ? "comprobado en OBS" : "escrito en tu PC; OBS todavía no lo muestra";
  // The Diseños tab's write says where the pages went; its undo, and the
  // chat's, are OBS's word only for the sources OBS read back.
  if (r.accion === "estudio.escribir_disenos") return "escrito en tu PC";
  if (r.accion === "estudio.restaurar_disenos") return r.verificado ? "comprobado en OBS" : "devuelto en tu PC";
  // A clip is a file: checked only where david could look at it.
  if (r.accion === "obs.guardar_clip") return r.verificado ? "comprobado en el disco" : "sin comprobar en el disco";
  return r.verificado ? "comprobado en OBS" : "OBS no confirma el cambio";
}

// The folder a design write names in its receipt, for its copy button.
export function rutaRecibo(r: Recibo): string | null {
  if (r.accion !== "estudio.crear_disenos" && r.accion !== "estudio.escribir_disenos") return null;
  const m = /escritos? en «([^»]+)»/.exec(r.despues);
  return m ? m[1] : null;
}

// What a running action's button says. Starting or stopping the stream or a
// recording waits until OBS says the output got there (up to 10 s), so the
// streamer sees which of the two is under way.
export function textoEnCurso(accion: string, argumentos: Record<string, unknown> = {}): string {
  if (accion === "obs.iniciar_emision" || accion === "obs.iniciar_grabacion") return "Arrancando…";
  if (accion === "obs.detener_emision" || accion === "obs.detener_grabacion") return "Parando…";
  if (accion === "obs.camara_virtual") return argumentos.encender === false ? "Parando…" : "Arrancando…";
  // A made-to-measure kit takes minutes: the card says so while it waits.
  if (accion === "estudio.disenar_a_medida") return "Diseñando… (tarda unos minutos)";
  return "Haciendo…";
}

// A refusal that the same call with `confirmado` lifts.
export function pideConfirmacion(error: string): boolean {
  return error.includes("confírmalo y david lo hace");
}

// The values of a form as the command takes them: numbers as numbers
// (integers stay integers), booleans as booleans, empty optional texts left out.
export function argumentosDe(accion: AccionCatalogo, valores: Record<string, string | boolean>): Record<string, unknown> {
  const args: Record<string, unknown> = {};
  for (const a of accion.argumentos) {
    const v = valores[a.nombre];
    if (a.tipo === "booleano") args[a.nombre] = v === true;
    else if (a.tipo === "numero") {
      if (typeof v === "string" && v.trim() !== "") args[a.nombre] = Number(v.replace(",", "."));
    } else if (typeof v === "string" && (v !== "" || a.requerido)) args[a.nombre] = v;
  }
  return args;
}

// What a clip's receipt tells the streamer: where the file went (checked on
// the disk, or OBS's word when OBS is on another machine), or that OBS took
// the order and no file showed up.
export function textoClip(r: Recibo): string {
  const prefijo = "guardado en ";
  if (r.despues.startsWith(prefijo)) return `Clip guardado en ${r.despues.slice(prefijo.length)}`;
  return r.despues;
}

// The history's groups in the streamer's words: what each part of david
// looks after, never its internal name.
const AGENTES: Record<string, string> = {
  cuadro: "Escenas y emisión",
  eco: "Sonido",
  rastro: "Diagnóstico",
  turbo: "Rendimiento",
  base: "Tu PC",
  david: "Otros cambios",
};

export function nombreAgente(agente: string): string {
  return AGENTES[agente] ?? "Otros cambios";
}
