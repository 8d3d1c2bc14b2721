// The shell commands of the window and the logs, one typed call each.
import { invoke } from "../appshell";

export type ModoVentana = "ancha" | "acoplada";

export interface ColocacionVentana {
  x: number;
  y: number;
  ancho: number;
  alto: number;
  // Present when the window was placed but the mode could not be stored.
  aviso?: string;
}

export interface ErrorReciente {
  cuando: number;
  origen: string;
  texto: string;
}

export type NivelRegistro = "error" | "warn" | "info";

export const ventanaModo = () => invoke<ModoVentana>("ventana_modo");
export const ventanaAcoplar = (modo: ModoVentana) => invoke<ColocacionVentana>("ventana_acoplar", { modo });
export const erroresDesde = (desde: number) => invoke<ErrorReciente[]>("errores_desde", { desde });
export const leerRegistro = () => invoke<{ lines: string[] }>("read_logs");
export const anotarRegistro = (level: NivelRegistro, message: string) =>
  invoke<null>("append_frontend_log", { level, message });
// The program's exit routine, the same as the tray's "Salir de david": the
// page hears appshell-exiting once, and the program ends with code 0.
export const salirDeDavid = () => invoke<null>("exit_app");
