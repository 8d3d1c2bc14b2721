import { useState } from "preact/hooks";
import { textoError } from "./errores";

// Runs one call at a time for a card: a busy flag, the last error (which the
// card may also set from an event), and the value handed on when it succeeds.
export function useTrabajo() {
  const [haciendo, fijarHaciendo] = useState(false);
  const [error, fijarError] = useState<string | null>(null);
  const correr = <T,>(p: () => Promise<T>, listo: (v: T) => void) => {
    fijarHaciendo(true);
    fijarError(null);
    p().then(
      (v) => {
        fijarHaciendo(false);
        listo(v);
      },
      (e) => {
        fijarHaciendo(false);
        fijarError(textoError(e));
      },
    );
  };
  return { haciendo, error, correr, fijarError };
}
