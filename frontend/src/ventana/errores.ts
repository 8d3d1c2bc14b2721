// The recent errors of the error log, kept by polling errores_desde.
//
// errores_desde answers the entries strictly newer than `desde` (whole
// seconds). Asking from the newest second we hold would miss a second error
// written later in that same second, so we ask from one second before and
// drop, of the entries in that boundary second, as many as we already hold.
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { erroresDesde, type ErrorReciente } from "./comandos";
import { useSondeo } from "./salida";

export const MAXIMO_GUARDADOS = 100;

export function desdeParaSondeo(previos: readonly ErrorReciente[]): number {
  if (previos.length === 0) return 0;
  const ultimo = Math.max(...previos.map((e) => e.cuando));
  return Math.max(0, ultimo - 1);
}

export function fusionarErrores(
  previos: readonly ErrorReciente[],
  lote: readonly ErrorReciente[],
  maximo = MAXIMO_GUARDADOS,
): { lista: ErrorReciente[]; nuevos: number } {
  const ultimo = previos.length === 0 ? -1 : Math.max(...previos.map((e) => e.cuando));
  let yaVistos = previos.filter((e) => e.cuando === ultimo).length;
  const agregados: ErrorReciente[] = [];
  for (const e of lote) {
    if (e.cuando < ultimo) continue;
    if (e.cuando === ultimo && yaVistos > 0) {
      yaVistos -= 1;
      continue;
    }
    agregados.push(e);
  }
  const lista = [...previos, ...agregados];
  return { lista: lista.length > maximo ? lista.slice(lista.length - maximo) : lista, nuevos: agregados.length };
}

export interface ErroresRecientes {
  lista: ErrorReciente[];
  // Errors that arrived after the first reading and were not looked at yet.
  sinVer: number;
  marcarVistos: () => void;
  actualizar: () => Promise<void>;
}

export function useErroresRecientes(cadaMs = 5000): ErroresRecientes {
  const [lista, fijarLista] = useState<ErrorReciente[]>([]);
  const [sinVer, fijarSinVer] = useState(0);
  const actual = useRef<ErrorReciente[]>([]);
  const primera = useRef(true);

  const actualizar = useCallback(async () => {
    const lote = await erroresDesde(desdeParaSondeo(actual.current));
    const { lista: nueva, nuevos } = fusionarErrores(actual.current, lote);
    actual.current = nueva;
    fijarLista(nueva);
    if (!primera.current && nuevos > 0) fijarSinVer((n) => n + nuevos);
    primera.current = false;
  }, []);

  useEffect(() => {
    actualizar().catch(() => undefined);
  }, [actualizar]);
  useSondeo(actualizar, cadaMs);

  return { lista, sinVer, marcarVistos: useCallback(() => fijarSinVer(0), []), actualizar };
}
