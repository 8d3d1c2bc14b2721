// Time for the page's own timers (watching the OBS link, retrying, polling),
// replaceable in tests by a manual clock so that waits take no real time.

export interface Reloj {
  ahora(): number;
  // Calls `fn` once after `ms`; answers a function that cancels it.
  despues(ms: number, fn: () => void): () => void;
}

export const relojReal: Reloj = {
  ahora: () => Date.now(),
  despues(ms, fn) {
    const id = setTimeout(fn, ms);
    return () => clearTimeout(id);
  },
};
