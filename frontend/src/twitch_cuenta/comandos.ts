// The Twitch account commands and the sign-in's event `david://twitch`.
// Failures are Spanish texts (argument errors are English).
import { invoke, listen, shell, type Desuscribir } from "../appshell";

export interface EstadoTwitch {
  clientId: string | null;
  clientIdDeFabrica: boolean;
  cuenta: string | null;
  // After a sign-out: whether Twitch took the access back, and where to
  // disconnect the app; otherwise a warning about the session (a renewed
  // pair this PC could not store, an app Twitch will not renew).
  aviso: string | null;
}

export interface CodigoTwitch {
  codigoUsuario: string;
  url: string;
  caducaEnS: number;
}

export type EventoTwitch =
  | { tipo: "conectada"; login: string }
  | { tipo: "fallo"; motivo: string }
  | { tipo: "aviso"; motivo: string };

export const twitchEstado = () => invoke<EstadoTwitch>("twitch_estado");
export const twitchGuardarClientId = (clientId: string) => invoke<EstadoTwitch>("twitch_guardar_client_id", { clientId });
export const twitchQuitarClientId = () => invoke<EstadoTwitch>("twitch_quitar_client_id");
export const twitchConectar = () => invoke<CodigoTwitch>("twitch_conectar");
export const twitchDesconectar = () => invoke<EstadoTwitch>("twitch_desconectar");

export function escucharTwitch(alEvento: (e: EventoTwitch) => void): Promise<Desuscribir> {
  return listen<EventoTwitch>("david://twitch", (e) => alEvento(e.payload));
}

// The streamer is only ever sent to Twitch's own site over https.
export function esDireccionDeTwitch(url: string): boolean {
  let u: URL;
  try {
    u = new URL(url);
  } catch {
    return false;
  }
  const host = u.hostname.toLowerCase();
  return (
    u.protocol === "https:" &&
    u.username === "" &&
    u.password === "" &&
    (u.port === "" || u.port === "443") &&
    (host === "twitch.tv" || host.endsWith(".twitch.tv"))
  );
}

export function abrirEnTwitch(url: string): void {
  if (!esDireccionDeTwitch(url)) return;
  shell()?.opener.openUrl(url).catch(() => undefined);
}
