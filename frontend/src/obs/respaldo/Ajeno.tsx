// A file in david's folders that david did not write (or that was changed
// after it wrote it) is never put back into OBS on its own: the command
// answers this question instead, and only the streamer's click, which sends
// the file's own name back, lets it go on.
export interface PreguntaAjeno {
  tipo: "confirmarAjeno";
  archivo: string;
  aviso: string;
}

export function esPreguntaAjeno(x: unknown): x is PreguntaAjeno {
  return typeof x === "object" && x !== null && (x as { tipo?: unknown }).tipo === "confirmarAjeno";
}

export function PreguntaArchivoAjeno({
  pregunta,
  ocupado = false,
  alConfirmar,
  alCancelar,
}: {
  pregunta: PreguntaAjeno;
  ocupado?: boolean;
  alConfirmar: (archivo: string) => void;
  alCancelar: () => void;
}) {
  return (
    <div class="confirmacion pregunta-ajeno" role="group" aria-label="Archivo que no escribió david" data-archivo={pregunta.archivo}>
      <p class="aviso">{pregunta.aviso}</p>
      <div class="acciones">
        <button type="button" class="peligro confirmar-ajeno" disabled={ocupado} onClick={() => alConfirmar(pregunta.archivo)}>
          Usar «{pregunta.archivo}» aunque no sea de david
        </button>
        <button type="button" onClick={alCancelar}>
          No, déjalo
        </button>
      </div>
    </div>
  );
}
