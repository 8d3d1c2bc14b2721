// The lines of read_logs, read for the streamer: the error log writes
// "<seconds> [<origin>] v<version> <text>", the window's own log "<level> <text>".

export type LineaRegistro =
  | { clase: "error"; cuando: number; origen: string; texto: string }
  | { clase: "ventana"; nivel: "error" | "warn" | "info"; texto: string }
  | { clase: "otra"; texto: string };

const ERROR = /^(\d{1,15}) \[([^\]]*)\] (?:v\d+\.\d+\.\d+ )?(.*)$/s;
const VENTANA = /^(error|warn|info) (.*)$/s;

export function leerLinea(linea: string): LineaRegistro {
  const e = ERROR.exec(linea);
  if (e) return { clase: "error", cuando: Number(e[1]), origen: e[2], texto: e[3] };
  const v = VENTANA.exec(linea);
  if (v) return { clase: "ventana", nivel: v[1] as "error" | "warn" | "info", texto: v[2] };
  return { clase: "otra", texto: linea };
}

export const NIVEL: Record<"error" | "warn" | "info", string> = { error: "error", warn: "aviso", info: "nota" };

// Who wrote a line of the error log, in words: "nucl" is the program behind
// the window; the window's own lines (what the streamer saw on screen) carry
// no tag, as their text says so.
export function nombreOrigen(origen: string): string {
  if (origen === "ventana") return "";
  if (origen === "nucl") return "programa";
  return origen;
}
