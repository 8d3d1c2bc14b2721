import { useState } from "preact/hooks";

// A button that puts a text (a path, a report) on the clipboard and says
// whether it got there.
export function BotonCopiar({ texto, etiqueta = "Copiar" }: { texto: string; etiqueta?: string }) {
  const [dicho, fijarDicho] = useState<string | null>(null);
  const copiar = () => {
    const portapapeles = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
    if (!portapapeles) {
      fijarDicho("No pude copiarlo.");
      return;
    }
    portapapeles.writeText(texto).then(
      () => fijarDicho("Copiado."),
      () => fijarDicho("No pude copiarlo."),
    );
  };
  return (
    <span class="copiar">
      <button type="button" onClick={copiar}>
        {etiqueta}
      </button>
      {dicho ? <span class="suave copiado"> {dicho}</span> : null}
    </span>
  );
}
