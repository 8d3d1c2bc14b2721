// Turning a rejected command into words for the streamer. Commands reject with
// a Spanish text; obs_conectar rejects with {tipo, mensaje}; a broken bridge or
// a fault of our own arrives as an Error.

export const NO_CONECTADO = "david no está conectado a OBS todavía";

export function textoError(e: unknown): string {
  if (typeof e === "string") return e.trim() === "" ? "Algo salió mal y no me dijeron qué." : e;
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
