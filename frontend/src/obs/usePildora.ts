import { useCallback, useEffect, useMemo, useReducer, useRef } from "preact/hooks";
import { esSinConexion, textoError } from "../comun/errores";
import { obsConectar, obsDesconectar, obsEstado, type FalloConexion } from "./comandos";
import { INICIAL, ocupada, pildora, type EstadoPildora } from "./pildora";

export interface ControlPildora {
  estado: EstadoPildora;
  conectar(url: string, contrasena: string): void;
  desconectar(): void;
  comprobar(): void;
  // Every OBS view passes its failures here: "not connected" turns the pill
  // off; answers the text to show.
  fallo(e: unknown): string;
}

function comoFallo(e: unknown): FalloConexion {
  if (e && typeof e === "object" && typeof (e as FalloConexion).mensaje === "string") {
    const f = e as FalloConexion;
    return { tipo: typeof f.tipo === "string" ? f.tipo : "otro", mensaje: f.mensaje };
  }
  return { tipo: "otro", mensaje: textoError(e) };
}

export function usePildora(): ControlPildora {
  const [estado, despachar] = useReducer(pildora, INICIAL);
  const ultimo = useRef(estado);
  ultimo.current = estado;
  const contador = useRef(0);
  const siguiente = () => ++contador.current;

  const comprobar = useCallback(() => {
    if (ocupada(ultimo.current)) return;
    const op = siguiente();
    despachar({ tipo: "comprobar", op });
    obsEstado().then(
      (respuesta) => despachar({ tipo: "estado", op, respuesta }),
      (e) => despachar({ tipo: "estadoFallo", op, mensaje: textoError(e) }),
    );
  }, []);

  const conectar = useCallback((url: string, contrasena: string) => {
    if (ocupada(ultimo.current)) return;
    const op = siguiente();
    despachar({ tipo: "conectar", op });
    obsConectar(url, contrasena).then(
      (respuesta) => despachar({ tipo: "conectada", op, respuesta }),
      (e) => despachar({ tipo: "conectarFallo", op, fallo: comoFallo(e) }),
    );
  }, []);

  const desconectar = useCallback(() => {
    if (ultimo.current.fase !== "conectada") return;
    const op = siguiente();
    despachar({ tipo: "desconectar", op });
    // obs_desconectar has no failure of its own; a broken bridge still leaves
    // us without a connection we can use.
    const hecho = () => despachar({ tipo: "desconectada", op });
    obsDesconectar().then(hecho, hecho);
  }, []);

  const fallo = useCallback((e: unknown) => {
    const texto = textoError(e);
    if (esSinConexion(e)) despachar({ tipo: "perdida", mensaje: texto });
    return texto;
  }, []);

  useEffect(() => comprobar(), [comprobar]);

  return useMemo(() => ({ estado, conectar, desconectar, comprobar, fallo }), [estado, conectar, desconectar, comprobar, fallo]);
}
