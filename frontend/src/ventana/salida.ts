// The program is about to end (event appshell-exiting, about 200 ms before
// the process goes). From then on the page starts nothing new: polling stops
// and the window says it is closing.
import { useEffect, useState } from "preact/hooks";
import { listen } from "../appshell";

let cerrando = false;
const oyentes = new Set<() => void>();

export function estaCerrando(): boolean {
  return cerrando;
}

export function marcarCerrando(): void {
  if (cerrando) return;
  cerrando = true;
  for (const o of [...oyentes]) o();
}

export function alCerrar(oyente: () => void): () => void {
  oyentes.add(oyente);
  return () => oyentes.delete(oyente);
}

export function escucharSalida(): void {
  listen("appshell-exiting", () => marcarCerrando()).catch(() => undefined);
}

export function useCerrando(): boolean {
  const [valor, fijar] = useState(cerrando);
  useEffect(() => {
    fijar(cerrando);
    return alCerrar(() => fijar(true));
  }, []);
  return valor;
}

// Calls `tarea` every `cadaMs` while the page lives and the program is not
// closing; a tick is skipped while the previous one is still running.
export function useSondeo(tarea: () => Promise<unknown>, cadaMs: number, activo = true): void {
  useEffect(() => {
    if (!activo || cerrando) return;
    let enCurso = false;
    const id = setInterval(() => {
      if (cerrando) {
        clearInterval(id);
        return;
      }
      if (enCurso) return;
      enCurso = true;
      tarea()
        .catch(() => undefined)
        .finally(() => {
          enCurso = false;
        });
    }, cadaMs);
    const quitar = alCerrar(() => clearInterval(id));
    return () => {
      clearInterval(id);
      quitar();
    };
  }, [tarea, cadaMs, activo]);
}

