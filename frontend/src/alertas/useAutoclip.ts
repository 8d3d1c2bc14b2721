import { useEffect, useState } from "preact/hooks";
import { escucharAutoclip, escucharFinAutoclip, rutaDeRecibo, type EventoAutoclip, type MejorClip } from "./autoclip";

export const MAXIMO_MOMENTOS = 30;
export const MAXIMO_AVISOS = 10;

export interface Momento {
  n: number;
  ruta: string | null; // null: the save failed
  motivo: string | null; // why it failed
  sobreBaseDb: number | null;
  chatX: number | null;
  cuando: number; // Unix seconds (0 when unknown)
}

export interface AvisoVivo {
  n: number;
  texto: string;
}

export interface EstadoAutoclipVista {
  momentos: Momento[]; // newest first
  avisos: AvisoVivo[]; // newest first
  resumen: { mejores: MejorClip[]; total: number } | null;
  chat: "conectado" | "caido" | null;
  chatMotivo: string | null;
  obs: "ok" | "caido";
  obsMotivo: string | null;
  fin: { motivo: string | null } | null; // the last end of a watcher
  cambios: number; // grows at every start and end, to read the state again
}

const inicial: EstadoAutoclipVista = {
  momentos: [],
  avisos: [],
  resumen: null,
  chat: null,
  chatMotivo: null,
  obs: "ok",
  obsMotivo: null,
  fin: null,
  cambios: 0,
};

const un = (x: number | null, d = 1) => (x === null ? "?" : x.toFixed(d));

// The warning's words on the page (the Telegram text offers a «sí»; here the
// streamer fixes it by hand).
export function textoAviso(e: EventoAutoclip): string | null {
  switch (e.tipo) {
    case "microMudo":
      return `Llevas ${Math.floor(e.segundos / 60)} min en directo sin que tu micro suene.`;
    case "microSatura":
      return `Tu micro «${e.entrada}» está saturando (${un(e.db, 0)} dB): en el directo se oye roto.`;
    case "framesPerdidos":
      return `Se están perdiendo frames (${un(e.porcentaje)} %): el directo va a tirones.`;
    default:
      return null;
  }
}

// What the watcher reports, kept from the program's start on.
export function useAutoclip(): EstadoAutoclipVista {
  const [estado, fijar] = useState<EstadoAutoclipVista>(inicial);
  useEffect(() => {
    let n = 0;
    let vivo = true;
    const quitar: (() => Promise<unknown>)[] = [];
    const alEvento = (e: EventoAutoclip) =>
      fijar((s) => {
        const aviso = textoAviso(e);
        if (aviso) return { ...s, avisos: [{ n: ++n, texto: aviso }, ...s.avisos].slice(0, MAXIMO_AVISOS) };
        switch (e.tipo) {
          case "escuchando":
            return { ...s, obs: "ok", obsMotivo: null, fin: null, chat: null, chatMotivo: null, cambios: s.cambios + 1 };
          case "clip":
            return {
              ...s,
              momentos: [
                { n: ++n, ruta: rutaDeRecibo(e.recibo), motivo: null, sobreBaseDb: e.sobreBaseDb, chatX: e.chatX, cuando: e.recibo.cuando },
                ...s.momentos,
              ].slice(0, MAXIMO_MOMENTOS),
            };
          case "clipFallido":
            return {
              ...s,
              momentos: [{ n: ++n, ruta: null, motivo: e.motivo, sobreBaseDb: null, chatX: null, cuando: 0 }, ...s.momentos].slice(
                0,
                MAXIMO_MOMENTOS,
              ),
            };
          case "reforzado": {
            const [ultimo, ...resto] = s.momentos;
            if (!ultimo || ultimo.ruta === null) return s;
            return { ...s, momentos: [{ ...ultimo, chatX: e.chatX }, ...resto] };
          }
          case "directoTerminado":
            return { ...s, resumen: { mejores: e.mejores, total: e.total } };
          case "chatConectado":
            return { ...s, chat: "conectado", chatMotivo: null };
          case "chatCaido":
            return { ...s, chat: "caido", chatMotivo: e.motivo };
          case "obsCaido":
            return { ...s, obs: "caido", obsMotivo: e.motivo };
          case "obsVuelto":
            return { ...s, obs: "ok", obsMotivo: null };
          default:
            return s;
        }
      });
    const guardar = (q: () => Promise<unknown>) => {
      if (vivo) quitar.push(q);
      else void q();
    };
    escucharAutoclip(alEvento).then(guardar, () => undefined);
    escucharFinAutoclip((motivo) =>
      fijar((s) => ({ ...s, fin: { motivo }, chat: null, obs: "ok", obsMotivo: null, cambios: s.cambios + 1 })),
    ).then(guardar, () => undefined);
    return () => {
      vivo = false;
      for (const q of quitar) void q();
    };
  }, []);
  return estado;
}
