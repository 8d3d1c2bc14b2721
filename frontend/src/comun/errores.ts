// Turning a rejected command into words for the streamer. Commands reject with
// a Spanish text; obs_conectar rejects with {tipo, mensaje}; a broken bridge or
// a fault of our own arrives as an Error.

export const NO_CONECTADO = "david no está conectado a OBS todavía";

// The shell's and the JSON reader's own English texts about a call's data
// ("invalid args `fuente` for command `obs_ver_fuente`: …"): a form sends
// nothing incomplete, so one of these means a fault of the page, and the
// streamer is told so in words rather than shown the internals.
const INTERNOS = [/^invalid args\b/, /^invalid type: /, /^invalid value: /, /^missing field `/, /^unknown variant `/, /^unknown field `/];
export const DATOS_RAROS = "david no ha podido hacerlo: a la petición le faltaba un dato o tenía uno que no esperaba. Revisa lo que elegiste y vuelve a probar.";
// A command this program does not have (a page newer than its program).
export const SIN_COMANDO = "Esta versión de david todavía no sabe hacer eso.";

export function textoError(e: unknown): string {
  if (typeof e === "string") {
    if (e.trim() === "") return "Algo salió mal y no me dijeron qué.";
    if (/^Command \S+ not found$/.test(e)) return SIN_COMANDO;
    return INTERNOS.some((r) => r.test(e)) ? DATOS_RAROS : e;
  }
  if (e && typeof e === "object") {
    const m = (e as { mensaje?: unknown }).mensaje;
    if (typeof m === "string" && m !== "") return m;
    if (e instanceof Error && e.message) return e.message;
  }
  return "Algo salió mal y no me dijeron qué.";
}

// True when an OBS command failed only because there is no live link: the
// pill then shows OBS as disconnected.
export function esSinConexion(e: unknown): boolean {
  return typeof e === "string" && e.startsWith(NO_CONECTADO);
}

// The texts of a link that OBS closed or that broke: a command that fails
// with one of these tells the page to look at the link now rather than at its
// next regular look.
const ENLACE_ROTO = ["OBS cerró la conexión", "Conexión con OBS rota", "No se pudo enviar a OBS"];

export function esEnlaceRoto(e: unknown): boolean {
  return typeof e === "string" && ENLACE_ROTO.some((t) => e.startsWith(t));
}
