// The studio designer's commands: the catalogue of themes and pieces, the
// preview of one page, writing a theme's seven pages and the last choice
// written. Failures are Spanish texts (argument errors are English).
import { invoke } from "../../appshell";

export interface Tema {
  id: string;
  nombre: string;
  estilo: string;
  fondo: string;
  superficie: string;
  acento: string;
  acento2: string;
  texto: string;
  texto2: string;
  sobreAcento: string;
  fuente: string;
  radioPx: number;
}

export interface Pieza {
  id: string;
  nombre: string;
  ancho: number;
  alto: number;
  capa: boolean;
}

export interface Catalogo {
  temas: Tema[];
  disenos: Pieza[];
  tiposAlerta: string[];
  carpeta: string;
}

// The streamer's data, in the order the back end keeps it.
export interface Datos {
  nombre: string;
  titulo: string | null;
  subtitulo: string | null;
  minutos: number;
  redes: string[];
  mensajes: string[];
  sinSonido: boolean;
  ingles: boolean;
}

export interface Ultimo {
  tema: string;
  datos: Datos;
}

export interface Escrito {
  diseno: string;
  ruta: string;
}

// A write: its pages, and the record of the pages it replaced (null when
// there were none), which david_deshacer puts back.
export interface Escritos {
  escritos: Escrito[];
  respaldo: string | null;
}

export const estudioCatalogo = () => invoke<Catalogo>("estudio_catalogo");
// The page as the audience sees it, without its behaviour: nothing is written.
export const estudioVistaPrevia = (diseno: string, tema: string, datos: Datos) =>
  invoke<string>("estudio_vista_previa", { diseno, tema, datos });
// The seven pages of a theme ("kit" is the saved made-to-measure kit); a stock
// theme also becomes the last choice.
export const estudioEscribir = (tema: string, datos: Datos) => invoke<Escritos>("estudio_escribir", { tema, datos });
export const estudioUltimo = () => invoke<Ultimo | null>("estudio_ultimo");

// What OBS shows of a theme's pages, read from OBS itself.
export interface DisenosEnObs {
  conectado: boolean;
  leido: boolean;
  navegador: boolean;
  fuentes: string[];
}
export const estudioDisenosEnObs = (tema: string) => invoke<DisenosEnObs>("estudio_disenos_en_obs", { tema });

// Whether OBS shows the pages, in words: «comprobado en OBS» only when OBS,
// read back, has sources on them; otherwise why not yet and how.
export function textoEnObs(e: DisenosEnObs): { comprobado: boolean; texto: string } {
  const lista = e.fuentes.map((f) => `«${f}»`).join(", ");
  if (e.fuentes.length > 0) return { comprobado: true, texto: `OBS los muestra en ${lista}: comprobado en OBS.` };
  if (!e.conectado || !e.leido) return { comprobado: false, texto: "OBS todavía no los muestra: david no pudo mirarlo en OBS ahora." };
  if (!e.navegador)
    return {
      comprobado: false,
      texto: "OBS todavía no los muestra, y este OBS no puede mostrar páginas web: le falta la fuente de navegador. Puedes abrirlos en un navegador para verlos.",
    };
  return { comprobado: false, texto: "OBS todavía no los muestra." };
}

// ---- What a page keeps of the data ------------------------------------------

export const LIMITES = {
  nombre: 40,
  titulo: 60,
  subtitulo: 120,
  minutos: 180,
  redes: 6,
  red: 40,
  mensajes: 10,
  mensaje: 100,
} as const;

const CONTROLES = /[\u0000-\u001f\u007f-\u009f]/gu;

// A text as a page shows it before its cut: no space at the ends, no control
// characters.
export function limpio(texto: string): string {
  return texto.trim().replace(CONTROLES, "");
}

// Characters as the page counts them (an emoji is one).
export function largo(texto: string): number {
  return [...texto].length;
}

export function cortar(texto: string, n: number): string {
  return [...texto].slice(0, n).join("");
}

// What the form holds, as typed.
export interface Formulario {
  nombre: string;
  titulo: string;
  subtitulo: string;
  minutos: string;
  redes: string;
  mensajes: string;
  sinSonido: boolean;
  ingles: boolean;
}

export const FORMULARIO_VACIO: Formulario = {
  nombre: "",
  titulo: "",
  subtitulo: "",
  minutos: "0",
  redes: "",
  mensajes: "",
  sinSonido: false,
  ingles: false,
};

export function formularioDe(d: Datos): Formulario {
  return {
    nombre: d.nombre,
    titulo: d.titulo ?? "",
    subtitulo: d.subtitulo ?? "",
    minutos: String(d.minutos),
    redes: d.redes.join("\n"),
    mensajes: d.mensajes.join("\n"),
    sinSonido: d.sinSonido,
    ingles: d.ingles,
  };
}

// Minutes as typed: a whole number, or null.
export function minutosDe(texto: string): number | null {
  const t = texto.trim();
  if (t === "") return 0;
  if (!/^\d{1,10}$/.test(t)) return null;
  const n = Number(t);
  return n <= 0xffffffff ? n : null;
}

function lineas(texto: string): string[] {
  return texto.split(/\r?\n/);
}

// The data sent to the back end: the texts as typed (the page applies its own
// limits), one handle or message per line, blank lines left out. Minutes that
// are not a number go as 0; the form says so and does not write them.
export function datosDe(f: Formulario): Datos {
  return {
    nombre: f.nombre,
    titulo: f.titulo.trim() === "" ? null : f.titulo,
    subtitulo: f.subtitulo.trim() === "" ? null : f.subtitulo,
    minutos: minutosDe(f.minutos) ?? 0,
    redes: lineas(f.redes).filter((l) => limpio(l) !== ""),
    mensajes: lineas(f.mensajes).filter((l) => limpio(l) !== ""),
    sinSonido: f.sinSonido,
    ingles: f.ingles,
  };
}

// What the pages will make of one text field: its count against the limit,
// and a warning when they will cut it.
export function avisoTexto(texto: string, limite: number): { cuenta: string; aviso: string | null } {
  const n = largo(limpio(texto));
  return {
    cuenta: `${n}/${limite}`,
    aviso: n > limite ? `Se verán los primeros ${limite} caracteres: «${cortar(limpio(texto), limite)}»` : null,
  };
}

// The same for a list typed one per line.
export function avisoLista(
  texto: string,
  limite: number,
  cuantos: number,
  cosas: [string, string],
): { cuenta: string; aviso: string | null } {
  const items = lineas(texto).map(limpio).filter((l) => l !== "");
  const avisos: string[] = [];
  if (items.length > cuantos) avisos.push(`Solo se usan las primeras ${cuantos} líneas; el resto no saldrá.`);
  const largas = items.slice(0, cuantos).filter((l) => largo(l) > limite);
  for (const l of largas) avisos.push(`«${cortar(l, 20)}…» pasa de ${limite} caracteres: se cortará.`);
  return {
    cuenta: `${Math.min(items.length, cuantos)}/${cuantos} ${items.length === 1 ? cosas[0] : cosas[1]}`,
    aviso: avisos.length > 0 ? avisos.join(" ") : null,
  };
}

export function avisoMinutos(texto: string): string | null {
  const n = minutosDe(texto);
  if (n === null) return `Pon un número de minutos de 0 a ${LIMITES.minutos}.`;
  if (n > LIMITES.minutos) return `La cuenta atrás llega como mucho a ${LIMITES.minutos} minutos: se quedará en ${LIMITES.minutos}.`;
  return null;
}
