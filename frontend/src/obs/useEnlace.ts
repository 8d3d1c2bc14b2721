import { useEffect, useMemo, useState } from "preact/hooks";
import { relojReal, type Reloj } from "../comun/reloj";
import { alCerrar } from "../ventana/salida";
import { EnlaceObs, type EstadoPildora } from "./enlace";

export interface ControlPildora {
  estado: EstadoPildora;
  // The address last typed, for the box after a disconnection.
  direccion: string;
  conectar(url: string, contrasena: string): void;
  desconectar(): void;
  // Every OBS view passes its failures here (the link reacts to "not
  // connected" and to a broken link); answers the text to show.
  fallo(e: unknown): string;
}

// The page's one OBS link, for as long as the app is drawn; it stops when the
// program says it is closing.
export function useEnlace(reloj: Reloj = relojReal): ControlPildora {
  const enlace = useMemo(() => new EnlaceObs(reloj), [reloj]);
  const [estado, fijar] = useState<EstadoPildora>(enlace.actual);

  useEffect(() => {
    const quitar = enlace.suscribir(fijar);
    const quitarCierre = alCerrar(() => enlace.detener());
    enlace.iniciar();
    return () => {
      quitar();
      quitarCierre();
      enlace.detener();
    };
  }, [enlace]);

  // Stable across renders: views keep them in their hooks' dependencies.
  const acciones = useMemo(
    () => ({
      conectar: (url: string, contrasena: string) => enlace.conectar(url, contrasena),
      desconectar: () => enlace.desconectar(),
      fallo: (e: unknown) => enlace.fallo(e),
    }),
    [enlace],
  );
  return useMemo(() => ({ estado, direccion: enlace.direccion, ...acciones }), [estado, enlace, acciones]);
}
