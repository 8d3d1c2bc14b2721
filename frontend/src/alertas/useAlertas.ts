import { useEffect, useState } from "preact/hooks";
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
}

// The follower listener reports through the same event as the chat reader,
// its words led by this; its trouble says nothing of the chat.
const PREFIJO_SEGUIDORES = "seguidores: ";

// What the engine reports, kept from the program's start on (the tab may be
// opened after the first alerts came).
export function useAlertas(): EstadoAlertasVista {
  const [estado, fijar] = useState<EstadoAlertasVista>({
    ultimas: [],
    chat: null,
    motivo: null,
    seguidores: null,
    apagadoEn: 0,
  });
  useEffect(() => {
    let n = 0;
    let quitar: (() => Promise<unknown>) | null = null;
    let vivo = true;
    const alEvento = (e: EventoAlerta) =>
      fijar((s) => {
        switch (e.tipo) {
          case "alerta":
            return {
              ...s,
              ultimas: [{ n: ++n, alerta: e.alerta, mostrada: e.mostrada, error: e.error }, ...s.ultimas].slice(0, MAXIMO_ALERTAS),
            };
          case "conectado":
            return { ...s, chat: "conectado", motivo: null };
          case "caido":
            if (e.motivo.startsWith(PREFIJO_SEGUIDORES)) return { ...s, seguidores: e.motivo.slice(PREFIJO_SEGUIDORES.length) };
            return { ...s, chat: "caido", motivo: e.motivo };
          case "apagado":
            return { ...s, chat: null, motivo: null, seguidores: null, apagadoEn: s.apagadoEn + 1 };
          default:
            return s;
        }
      });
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
