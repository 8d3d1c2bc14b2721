// The OBS pill: what the page believes about the shared OBS connection.
//
// Every call that can change it (the first obs_estado, obs_conectar,
// obs_desconectar) carries a number; an answer is applied only while its call
// is still the latest, so a slow obs_estado from page load cannot overwrite a
// connection made since.
import type { EstadoObs, FalloConexion } from "./comandos";

export interface Conexion {
  versionObs: string;
  programa: string;
  url: string;
}

export type EstadoPildora =
  | { fase: "comprobando"; op: number }
  | { fase: "desconectada"; op: number; error?: string }
  | { fase: "conectando"; op: number; anterior?: Conexion }
  | { fase: "conectada"; op: number; conexion: Conexion; error?: string }
  | { fase: "desconectando"; op: number; anterior: Conexion };

export type EventoPildora =
  | { tipo: "comprobar"; op: number }
  | { tipo: "estado"; op: number; respuesta: EstadoObs }
  | { tipo: "estadoFallo"; op: number; mensaje: string }
  | { tipo: "conectar"; op: number }
  | { tipo: "conectada"; op: number; respuesta: EstadoObs }
  | { tipo: "conectarFallo"; op: number; fallo: FalloConexion }
  | { tipo: "desconectar"; op: number }
  | { tipo: "desconectada"; op: number }
  | { tipo: "perdida"; mensaje: string };

export const INICIAL: EstadoPildora = { fase: "comprobando", op: 0 };

export function ocupada(e: EstadoPildora): boolean {
  return e.fase === "conectando" || e.fase === "desconectando";
}

function conexionDe(r: EstadoObs, anterior?: Conexion): Conexion {
  // obs_estado answers no OBS version and always the default address; keep
  // what obs_conectar told us about the same connection.
  return {
    versionObs: r.versionObs,
    programa: r.programa || anterior?.programa || "",
    url: r.programa ? r.url : anterior?.url ?? r.url,
  };
}

export function pildora(e: EstadoPildora, ev: EventoPildora): EstadoPildora {
  switch (ev.tipo) {
    case "comprobar":
      if (ocupada(e)) return e;
      return e.fase === "conectada" ? { ...e, op: ev.op } : { fase: "comprobando", op: ev.op };
    case "estado":
      if (ev.op !== e.op) return e;
      if (!ev.respuesta.conectado) return { fase: "desconectada", op: e.op };
      return { fase: "conectada", op: e.op, conexion: conexionDe(ev.respuesta, e.fase === "conectada" ? e.conexion : undefined) };
    case "estadoFallo":
      if (ev.op !== e.op) return e;
      return e.fase === "conectada" ? { ...e, error: ev.mensaje } : { fase: "desconectada", op: e.op, error: ev.mensaje };
    case "conectar":
      if (ocupada(e)) return e;
      return { fase: "conectando", op: ev.op, anterior: e.fase === "conectada" ? e.conexion : undefined };
    case "conectada":
      if (ev.op !== e.op || e.fase !== "conectando") return e;
      return { fase: "conectada", op: e.op, conexion: conexionDe(ev.respuesta) };
    case "conectarFallo":
      if (ev.op !== e.op || e.fase !== "conectando") return e;
      // A failed attempt leaves the connection OBS already had in place.
      if (e.anterior) return { fase: "conectada", op: e.op, conexion: e.anterior, error: ev.fallo.mensaje };
      return { fase: "desconectada", op: e.op, error: ev.fallo.mensaje };
    case "desconectar":
      if (e.fase !== "conectada") return e;
      return { fase: "desconectando", op: ev.op, anterior: e.conexion };
    case "desconectada":
      if (ev.op !== e.op || e.fase !== "desconectando") return e;
      return { fase: "desconectada", op: e.op };
    case "perdida":
      // Another command found no live link. While a connection attempt runs,
      // its own answer decides.
      if (e.fase !== "conectada" && e.fase !== "comprobando") return e;
      return { fase: "desconectada", op: e.op, error: ev.mensaje };
  }
}

export function textoPildora(e: EstadoPildora): string {
  switch (e.fase) {
    case "comprobando":
      return "OBS: comprobando…";
    case "conectando":
      return "OBS: conectando…";
    case "desconectando":
      return "OBS: desconectando…";
    case "desconectada":
      return "OBS: sin conectar";
    case "conectada":
      return e.conexion.programa ? `OBS ${e.conexion.programa}: conectado` : "OBS: conectado";
  }
}
