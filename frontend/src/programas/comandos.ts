// Looking after the PC: the installed programs (listed, opened by name),
// winget (search, install), the Windows Update page, and whether a game with
// anti-cheat is running. Failures are Spanish texts.
import { invoke } from "../appshell";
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
