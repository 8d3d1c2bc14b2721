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
  return (
    <form
      class="palabra"
      onSubmit={(e) => {
        e.preventDefault();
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
        onInput={(e) => alCambiar((e.target as HTMLInputElement).value)}
      />
      <button type="submit" disabled={ocupado} aria-busy={ocupado}>
        {ocupado && textoOcupado ? textoOcupado : "Confirmar"}
      </button>
    </form>
  );
}
