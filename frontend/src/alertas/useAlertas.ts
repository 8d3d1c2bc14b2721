import { useEffect, useState } from "preact/hooks";
import { momento } from "../comun/tiempo";
import { anotarFalloVisto } from "../comun/TextoError";
import { escucharAlertas, type Alerta, type EventoAlerta } from "./comandos";

export const MAXIMO_ALERTAS = 20;

export interface AlertaVista {
  n: number;
  alerta: Alerta;
  mostrada: boolean;
  error: string | null;
}

export interface EstadoAlertasVista {
  ultimas: AlertaVista[]; // newest first
  chat: "conectado" | "caido" | null;
  motivo: string | null; // the last connection trouble, in the reader's words
  seguidores: string | null; // the follower listener's last trouble (its words begin "seguidores: ")
  apagadoEn: number; // how many times the engine reported its end
  entro: boolean; // whether Twitch confirmed the channel once since the engine started
  reintentoEn: number | null; // when the reader tries again (ms since the epoch)
}

// The follower listener reports through the same event as the chat reader,
// its words led by this; its trouble says nothing of the chat.
const PREFIJO_SEGUIDORES = "seguidores: ";

// What the engine reports, kept from the program's start on (the tab may be
// opened after the first alerts came).
export function useAlertas(ahora: () => number = Date.now): EstadoAlertasVista {
  const [estado, fijar] = useState<EstadoAlertasVista>({
    ultimas: [],
    chat: null,
    motivo: null,
    seguidores: null,
    apagadoEn: 0,
    entro: false,
    reintentoEn: null,
  });
  useEffect(() => {
    let n = 0;
    let quitar: (() => Promise<unknown>) | null = null;
    let vivo = true;
    const alEvento = (e: EventoAlerta) => {
      // A chat that cannot connect is a failure the streamer sees: logged.
      if (e.tipo === "caido") anotarFalloVisto(`Chat de Twitch: ${e.motivo}`);
      fijar((s) => {
        switch (e.tipo) {
          case "alerta":
            return {
              ...s,
              ultimas: [{ n: ++n, alerta: e.alerta, mostrada: e.mostrada, error: e.error }, ...s.ultimas].slice(0, MAXIMO_ALERTAS),
            };
          case "conectado":
            return { ...s, chat: "conectado", motivo: null, entro: true, reintentoEn: null };
          case "caido":
            if (e.motivo.startsWith(PREFIJO_SEGUIDORES)) return { ...s, seguidores: e.motivo.slice(PREFIJO_SEGUIDORES.length) };
            return { ...s, chat: "caido", motivo: e.motivo, reintentoEn: e.reintentoMs ? ahora() + e.reintentoMs : null };
          case "apagado":
            return { ...s, chat: null, motivo: null, seguidores: null, apagadoEn: s.apagadoEn + 1, entro: false, reintentoEn: null };
          default:
            return s;
        }
      });
    };
    escucharAlertas(alEvento).then(
      (q) => {
        if (vivo) quitar = q;
        else void q();
      },
      () => undefined,
    );
    return () => {
      vivo = false;
      if (quitar) void quitar();
    };
  }, []);
  return estado;
}

// What the engine's chat state is, in words: «Conectando…» until Twitch
// confirms the channel; when a connection fails, why, and when the next try
// comes (a chat that never connected is not one that "se cortó").
export function textoChat(e: Pick<EstadoAlertasVista, "chat" | "motivo" | "entro" | "reintentoEn">, ahora: number = Date.now()): string {
  if (e.chat === "conectado") return "Leyendo el chat.";
  if (e.chat === null) return "Conectando con el chat de Twitch…";
  const cuando = e.reintentoEn !== null ? ` Vuelvo a probar ${momento(e.reintentoEn, ahora).replace(/^hoy, /, "a las ")}.` : " Vuelvo a probar solo.";
  const motivo = e.motivo ? `: ${e.motivo}.` : ".";
  return (e.entro ? `El chat se cortó${motivo}` : `No consigo entrar al chat${motivo}`) + cuando;
}
