// How each OBS action's form reads to a streamer: a label per argument, what
// the streamer picks it from (OBS's scenes, the sources of the chosen scene,
// the sources with sound, a slider, a switch, a number), what to say when it
// is missing, and a button that says what it does. Kept as data apart from
// the view so it can be tested without a page.
import type { AccionCatalogo, ArgumentoAccion } from "./comandos";

export type Selector =
  | "escena" // OBS's scenes
  | "fuente" // the sources of the scene chosen in the same form (or the one on air)
  | "sonido" // OBS's inputs with sound
  | "decibelios" // a slider over the argument's range
  | "interruptor" // a yes/no switch
  | "numero" // a number box
  | "texto"; // a text box (only where OBS offers no list)

export interface CampoAccion {
  etiqueta: string;
  selector: Selector;
  // Said next to the field when a required value is missing.
  falta: string;
  // The first entry of an optional picker (nothing chosen).
  ninguno?: string;
  ayuda?: string;
  // Whole numbers only (sizes, frame rates, bitrates).
  entero?: boolean;
  // Only a request in words fills it: the form sets the value itself.
  soloChat?: boolean;
}

export interface FormularioAccion {
  campos: Record<string, CampoAccion>;
  // The button's words, given the form's values (a switch changes them).
  boton: (valores: Record<string, unknown>) => string;
}

const ESCENA_AL_AIRE: CampoAccion = {
  etiqueta: "Escena",
  selector: "escena",
  falta: "Elige una escena.",
  ninguno: "La que está al aire",
};
const FUENTE: CampoAccion = { etiqueta: "Fuente", selector: "fuente", falta: "Elige una fuente." };
const SONIDO: CampoAccion = { etiqueta: "Fuente de sonido", selector: "sonido", falta: "Elige una fuente de sonido." };
const numero = (etiqueta: string, falta: string, ayuda?: string, entero = false): CampoAccion => ({ etiqueta, selector: "numero", falta, ayuda, entero });
const entero = (etiqueta: string, falta: string): CampoAccion => numero(etiqueta, falta, undefined, true);

export const FORMULARIOS: Record<string, FormularioAccion> = {
  "obs.cambiar_escena": {
    campos: { escena: { etiqueta: "Escena", selector: "escena", falta: "Elige la escena que quieres poner al aire." } },
    boton: () => "Poner al aire",
  },
  "obs.ver_fuente": {
    campos: {
      escena: ESCENA_AL_AIRE,
      fuente: FUENTE,
      visible: { etiqueta: "Que se vea", selector: "interruptor", falta: "" },
    },
    boton: (v) => (v.visible === true ? "Mostrar la fuente" : "Ocultar la fuente"),
  },
  "obs.mover_fuente": {
    campos: {
      escena: ESCENA_AL_AIRE,
      fuente: FUENTE,
      x: numero("Posición horizontal (píxeles)", "Escribe a cuántos píxeles del borde izquierdo va.", "0 es el borde izquierdo del lienzo."),
      y: numero("Posición vertical (píxeles)", "Escribe a cuántos píxeles del borde de arriba va.", "0 es el borde de arriba del lienzo."),
      posicion: { etiqueta: "Dónde", selector: "texto", falta: "", soloChat: true },
    },
    boton: () => "Mover la fuente",
  },
  "obs.borrar_fuente": { campos: { escena: ESCENA_AL_AIRE, fuente: FUENTE }, boton: () => "Borrar la fuente" },
  "obs.borrar_escena": {
    campos: { escena: { etiqueta: "Escena", selector: "escena", falta: "Elige la escena que quieres borrar." } },
    boton: () => "Borrar la escena",
  },
  "obs.cambiar_salida": {
    campos: {
      ancho: entero("Ancho de la emisión (píxeles)", "Escribe el ancho, por ejemplo 1280."),
      alto: entero("Alto de la emisión (píxeles)", "Escribe el alto, por ejemplo 720."),
      fps: entero("Fotogramas por segundo", "Escribe los fotogramas por segundo, por ejemplo 30."),
    },
    boton: () => "Cambiar resolución y FPS",
  },
  "obs.cambiar_bitrate": {
    campos: { kbps: entero("Bitrate (kbps)", "Escribe el bitrate en kbps, por ejemplo 6000.") },
    boton: () => "Cambiar el bitrate",
  },
  "obs.iniciar_emision": { campos: {}, boton: () => "Empezar a emitir" },
  "obs.detener_emision": { campos: {}, boton: () => "Terminar la emisión" },
  "obs.iniciar_grabacion": { campos: {}, boton: () => "Empezar a grabar" },
  "obs.detener_grabacion": { campos: {}, boton: () => "Parar la grabación" },
  "obs.camara_virtual": {
    campos: { encender: { etiqueta: "Encendida", selector: "interruptor", falta: "" } },
    boton: (v) => (v.encender === true ? "Encender la cámara virtual" : "Apagar la cámara virtual"),
  },
  "audio.ajustar_volumen": {
    campos: {
      fuente: SONIDO,
      db: { etiqueta: "Volumen", selector: "decibelios", falta: "Elige el volumen." },
      // «súbele a la música»: the step from the present level; the slider
      // sets a level instead.
      paso: { etiqueta: "Cuánto sube o baja (dB)", selector: "numero", falta: "", soloChat: true },
    },
    boton: (v) => (typeof v.paso === "number" ? `${v.paso > 0 ? "Subir" : "Bajar"} ${String(Math.abs(v.paso)).replace(".", ",")} dB` : "Poner este volumen"),
  },
  "audio.silenciar_fuente": {
    campos: { fuente: SONIDO, silenciar: { etiqueta: "Silenciada", selector: "interruptor", falta: "" } },
    boton: (v) => (v.silenciar === true ? "Silenciar" : "Devolver el sonido"),
  },
};

// The field of an argument this table does not know: its Spanish
// description as the label, a box of its kind.
export function campoDe(accion: AccionCatalogo, a: ArgumentoAccion): CampoAccion {
  const conocido = FORMULARIOS[accion.id]?.campos[a.nombre];
  if (conocido) return conocido;
  if (a.tipo === "booleano") return { etiqueta: a.descripcion, selector: "interruptor", falta: "" };
  return { etiqueta: a.descripcion, selector: a.tipo === "numero" ? "numero" : "texto", falta: "Falta este dato." };
}

export function textoBoton(accion: string, titulo: string, valores: Record<string, unknown>): string {
  return FORMULARIOS[accion]?.boton(valores) ?? titulo;
}

// The label of an argument wherever one is shown (the chat's action card
// too), by the action's id; the argument's name is never shown.
export function etiquetaArgumento(accion: string, nombre: string): string {
  return FORMULARIOS[accion]?.campos[nombre]?.etiqueta ?? ETIQUETAS[nombre] ?? "Dato";
}

// The words of the arguments every action names alike (the widgets' too).
const ETIQUETAS: Record<string, string> = {
  escena: "Escena",
  fuente: "Fuente",
  posicion: "Dónde",
  minutos: "Minutos",
  formato: "Formato",
  canal: "Canal",
  tema: "Tema",
  tipo: "Tipo",
};

// What is missing or wrong in a form, by argument, in Spanish; empty when it
// can go. A number outside the action's range says the range.
export function problemas(accion: AccionCatalogo, valores: Record<string, string | boolean>): Record<string, string> {
  const r: Record<string, string> = {};
  for (const a of accion.argumentos) {
    if (a.tipo === "booleano") continue;
    const v = valores[a.nombre];
    const vacio = typeof v !== "string" || v.trim() === "";
    if (vacio) {
      if (a.requerido) r[a.nombre] = campoDe(accion, a).falta;
      continue;
    }
    if (a.tipo !== "numero") continue;
    const n = Number((v as string).replace(",", "."));
    if (!Number.isFinite(n)) r[a.nombre] = "Escribe un número.";
    else if (campoDe(accion, a).entero && !(Number.isInteger(n) && n >= 0)) r[a.nombre] = "Escribe un número entero, sin decimales.";
    else if (a.rango && (n < a.rango[0] || n > a.rango[1])) r[a.nombre] = `Tiene que estar entre ${a.rango[0]} y ${a.rango[1]}.`;
  }
  return r;
}
