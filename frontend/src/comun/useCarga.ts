import { useCallback, useEffect, useRef, useState } from "preact/hooks";

export interface Carga<T> {
  datos: T | null;
  error: string | null;
  cargando: boolean;
  cargar: () => void;
}

// One command whose answer a view shows: the latest call wins, its failure
// becomes a text through `aTexto` (which may also react to it, as the OBS pill
// does for "not connected").
export function useCarga<T>(pedir: () => Promise<T>, aTexto: (e: unknown) => string): Carga<T> {
  const [datos, fijarDatos] = useState<T | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [cargando, fijarCargando] = useState(false);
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
        fijarCargando(false);
      },
      (e) => {
        if (!vivo.current || mio !== turno.current) return;
        fijarError(aTexto(e));
        fijarCargando(false);
      },
    );
  }, [pedir, aTexto]);

  return { datos, error, cargando, cargar };
}
