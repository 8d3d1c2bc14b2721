import { useState } from "preact/hooks";

// The form that asks for the typed word before something that has no way
// back (ending the stream, or an undo that removes what was created): the
// reason, the word to type, and the confirmation.
export function PedirPalabra({
  aviso,
  palabra,
  valor,
  ocupado,
  textoOcupado,
  alCambiar,
  alConfirmar,
}: {
  aviso: string;
  palabra: string;
  valor: string;
  ocupado: boolean;
  // What the button says while the confirmed change is under way.
  textoOcupado?: string;
  alCambiar: (v: string) => void;
  alConfirmar: () => void;
}) {
  // «Confirmar» with nothing typed does nothing, and says what is missing.
  const [vacio, fijarVacio] = useState(false);
  return (
    <form
      class="palabra"
      onSubmit={(e) => {
        e.preventDefault();
        if (valor.trim() === "") {
          fijarVacio(true);
          return;
        }
        fijarVacio(false);
        alConfirmar();
      }}
    >
      <p class="aviso">{aviso}</p>
      <input
        type="text"
        name="palabra"
        aria-label={`Escribe «${palabra}»`}
        placeholder={palabra}
        value={valor}
        onInput={(e) => {
          fijarVacio(false);
          alCambiar((e.target as HTMLInputElement).value);
        }}
      />
      {vacio ? (
        <p class="error" role="alert">
          Escribe «{palabra}» en la casilla para confirmarlo; sin eso no hago nada.
        </p>
      ) : null}
      <button type="submit" disabled={ocupado} aria-busy={ocupado}>
        {ocupado && textoOcupado ? textoOcupado : "Confirmar"}
      </button>
    </form>
  );
}
