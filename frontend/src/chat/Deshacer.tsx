// The undo button every receipt carries: it hands the receipt's file to
// david_deshacer and shows, step by step, what was put back.
import { useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import type { Recibo } from "../obs/acciones/comandos";
import { PreguntaArchivoAjeno } from "../obs/respaldo/Ajeno";
import { davidDeshacer, type Deshecho } from "./ejecucion";

// The steps of an undo, each with its mark and detail, and the count of
// what went back and what failed: the same list for a receipt and a plan.
export function ListaDeshecha({
  pasos,
  aplicados,
  fallidos,
}: {
  pasos: { que: string; ok: boolean; detalle: string | null }[];
  aplicados: number;
  fallidos: number;
}) {
  return (
    <>
      <ol class="pasos">
        {pasos.map((p, i) => (
          <li key={i} data-ok={p.ok ? "si" : "no"}>
            <span class="marca">{p.ok ? "✓" : "✗"}</span> {p.que}
            {p.detalle ? <span class="detalle"> — {p.detalle}</span> : null}
          </li>
        ))}
      </ol>
      <span class="resumen">
        {aplicados} aplicados, {fallidos} fallaron
      </span>
    </>
  );
}

export function PasosDeshechos({ deshecho }: { deshecho: Deshecho }) {
  if (deshecho.tipo === "fallo") return <p class="error deshacer-fallo">{deshecho.motivo}</p>;
  if (deshecho.tipo === "confirmarAjeno") return null;
  const { informe } = deshecho;
  return (
    <div class="deshecho" data-verificado={deshecho.recibo.verificado ? "si" : "no"}>
      <strong>{deshecho.recibo.titulo}</strong>
      <ListaDeshecha pasos={informe.pasos} aplicados={informe.aplicados} fallidos={informe.fallidos} />
    </div>
  );
}

export function BotonDeshacer({ recibo, alDeshacer }: { recibo: Recibo; alDeshacer?: () => void }) {
  const [haciendo, fijarHaciendo] = useState(false);
  const [resultado, fijarResultado] = useState<Deshecho | null>(null);
  // Starting or stopping an output leaves no file to go back to.
  const sinArchivo = recibo.respaldo === "";
  const deshacer = (confirmarAjeno?: string) => {
    fijarHaciendo(true);
    davidDeshacer(recibo.respaldo, recibo.titulo, confirmarAjeno).then(
      (r) => {
        fijarHaciendo(false);
        fijarResultado(r);
        if (r.tipo === "hecho") alDeshacer?.();
      },
      (e) => {
        fijarHaciendo(false);
        fijarResultado({ tipo: "fallo", motivo: textoError(e) });
      },
    );
  };
  return (
    <div class="deshacer">
      <button
        type="button"
        class="boton-deshacer"
        disabled={haciendo || sinArchivo}
        title={sinArchivo ? "Esto no dejó ningún respaldo: no se puede deshacer" : "Dejarlo como estaba antes de este cambio"}
        onClick={() => deshacer()}
      >
        {haciendo ? "Deshaciendo…" : "Deshacer"}
      </button>
      {resultado?.tipo === "confirmarAjeno" ? (
        <PreguntaArchivoAjeno
          pregunta={resultado}
          ocupado={haciendo}
          alConfirmar={(archivo) => deshacer(archivo)}
          alCancelar={() => fijarResultado(null)}
        />
      ) : resultado ? (
        <PasosDeshechos deshecho={resultado} />
      ) : null}
    </div>
  );
}
