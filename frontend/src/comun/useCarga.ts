import { useCallback, useEffect, useRef, useState } from "preact/hooks";

export interface Carga<T> {
  datos: T | null;
  error: string | null;
  cargando: boolean;
  // When `datos` arrived, in milliseconds.
  cuando: number | null;
  cargar: () => void;
  // Forgets the answer and the error (an answer about an earlier connection
  // must not stay on screen); a call on its way is ignored when it lands.
  limpiar: () => void;
}

// One command whose answer a view shows: the latest call wins, its failure
// becomes a text through `aTexto` (which may also react to it, as the OBS link
// does for a broken connection).
export function useCarga<T>(pedir: () => Promise<T>, aTexto: (e: unknown) => string, ahora: () => number = Date.now): Carga<T> {
  const [datos, fijarDatos] = useState<T | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [cargando, fijarCargando] = useState(false);
  const [cuando, fijarCuando] = useState<number | null>(null);
  const turno = useRef(0);
  const vivo = useRef(true);
  useEffect(
    () => () => {
      vivo.current = false;
    },
    [],
  );

  const cargar = useCallback(() => {
    const mio = ++turno.current;
    fijarCargando(true);
    fijarError(null);
    pedir().then(
      (d) => {
        if (!vivo.current || mio !== turno.current) return;
        fijarDatos(d);
        fijarCuando(ahora());
        fijarCargando(false);
      },
      (e) => {
        if (!vivo.current || mio !== turno.current) return;
        fijarError(aTexto(e));
        fijarCargando(false);
      },
    );
  }, [pedir, aTexto, ahora]);

  const limpiar = useCallback(() => {
    turno.current += 1;
    fijarDatos(null);
    fijarError(null);
    fijarCuando(null);
    fijarCargando(false);
  }, []);

  return { datos, error, cargando, cuando, cargar, limpiar };
}
