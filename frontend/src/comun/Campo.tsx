import type { ComponentChildren } from "preact";

// One field of a form: its label in the streamer's words, the control (a
// picker, a slider, a switch or a box), a line of help when it needs one, and
// what is wrong with it right under it. Every form of the program draws its
// fields with this, so a missing value reads the same everywhere.
export function Campo({
  nombre,
  etiqueta,
  error,
  ayuda,
  children,
}: {
  nombre: string;
  etiqueta: string;
  error?: string | null;
  ayuda?: string | null;
  children: ComponentChildren;
}) {
  const conError = error !== undefined && error !== null && error !== "";
  return (
    <div class="campo" data-campo={nombre} data-error={conError ? "si" : undefined}>
      <label>
        <span class="etiqueta">{etiqueta}</span>
        {children}
      </label>
      {ayuda ? <span class="ayuda">{ayuda}</span> : null}
      {conError ? (
        <span class="error-campo" role="alert">
          {error}
        </span>
      ) : null}
    </div>
  );
}

// A yes/no switch drawn as a checkbox with its words beside it, inside a Campo.
export function Interruptor({
  nombre,
  etiqueta,
  valor,
  alCambiar,
}: {
  nombre: string;
  etiqueta: string;
  valor: boolean;
  alCambiar: (v: boolean) => void;
}) {
  return (
    <div class="campo interruptor" data-campo={nombre}>
      <label>
        <input type="checkbox" name={nombre} checked={valor} onChange={(e) => alCambiar((e.target as HTMLInputElement).checked)} />
        <span class="etiqueta">{etiqueta}</span>
      </label>
    </div>
  );
}
