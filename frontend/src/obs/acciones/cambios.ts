// Every change the page makes (an action run or an undo, from the chat, a
// form or another tab) is told here, so a history on screen reads itself
// again instead of waiting for its own view's next change.
const oyentes = new Set<() => void>();

export function avisarCambio(): void {
  for (const o of [...oyentes]) o();
}

// Calls `oyente` after every change; answers how to stop.
export function escucharCambios(oyente: () => void): () => void {
  oyentes.add(oyente);
  return () => {
    oyentes.delete(oyente);
  };
}
