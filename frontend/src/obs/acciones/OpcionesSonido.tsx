import type { EntradaSonido } from "./comandos";

// The options of a picker of OBS's sound sources (its mixer), the first one
// empty: the Acciones tab's and the chat card's.
export function OpcionesSonido({ sonido }: { sonido: EntradaSonido[] | null }) {
  return (
    <>
      <option value="">{sonido ? "Elige una fuente de sonido" : "Leyendo el mezclador de OBS…"}</option>
      {(sonido ?? []).map((s) => (
        <option key={s.nombre} value={s.nombre}>
          {s.nombre}
          {s.silenciada ? " (silenciada)" : ""}
        </option>
      ))}
    </>
  );
}
