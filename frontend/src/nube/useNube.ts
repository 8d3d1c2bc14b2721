import { useEffect, useState } from "preact/hooks";
import type { Reloj } from "../comun/reloj";
import { estadoApi, type EstadoApi } from "./comandos";

// How often the cloud's status is asked again while the window is open.
export const INTERVALO_NUBE_MS = 5 * 60 * 1000;

export const MENSAJE_APAGADO = "El servicio de david está apagado por ahora. Vuelve a intentarlo más tarde.";

export type EstadoNube =
  | { fase: "consultando" }
  | { fase: "en_linea" }
  | { fase: "sin_conexion" }
  | { fase: "apagada"; mensaje: string };

// The status object as the page shows it. Only the back end's boolean counts
// as "switched off"; a message that is not a non-empty text gets ours.
export function interpretar(e: EstadoApi | null): EstadoNube {
  if (!e || e.online !== true) return { fase: "sin_conexion" };
  if (e.kill_active === true) {
    const m = typeof e.kill_message === "string" && e.kill_message.trim() !== "" ? e.kill_message : MENSAJE_APAGADO;
    return { fase: "apagada", mensaje: m };
  }
  return { fase: "en_linea" };
}

export function textoNube(e: EstadoNube): string {
  switch (e.fase) {
    case "consultando":
      return "Nube: comprobando…";
    case "en_linea":
      return "Nube: en línea";
    case "sin_conexion":
      return "Nube: sin conexión";
    case "apagada":
      return "Nube: apagada";
  }
}

export function useNube(reloj: Reloj): EstadoNube {
  const [estado, fijar] = useState<EstadoNube>({ fase: "consultando" });
  useEffect(() => {
    let vivo = true;
    let cancelar = () => {};
    const consultar = () => {
      estadoApi().then(
        (e) => vivo && fijar(interpretar(e)),
        () => vivo && fijar(interpretar(null)),
      ).finally(() => {
        if (vivo) cancelar = reloj.despues(INTERVALO_NUBE_MS, consultar);
      });
    };
    consultar();
    return () => {
      vivo = false;
      cancelar();
    };
  }, [reloj]);
  return estado;
}
