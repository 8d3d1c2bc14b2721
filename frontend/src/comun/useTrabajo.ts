import { useRef, useState } from "preact/hooks";
import { textoError } from "./errores";

// Runs one call at a time for a card: a busy flag, the last error (which the
// card may also set from an event), and the value handed on when it succeeds.
export function useTrabajo() {
  const [haciendo, fijarHaciendo] = useState(false);
  const [error, fijarError] = useState<string | null>(null);
  // The busy flag disables the buttons only once the card is drawn again: a
  // double click's second press is turned away here.
  const enMarcha = useRef(false);
  const correr = <T,>(p: () => Promise<T>, listo: (v: T) => void) => {
    if (enMarcha.current) return;
    enMarcha.current = true;
    fijarHaciendo(true);
    fijarError(null);
    p().then(
      (v) => {
        enMarcha.current = false;
        fijarHaciendo(false);
        listo(v);
      },
      (e) => {
        enMarcha.current = false;
        fijarHaciendo(false);
        fijarError(textoError(e));
      },
    );
  };
  return { haciendo, error, correr, fijarError };
}
