// The undo button every receipt carries: it hands the receipt's file to
// david_deshacer, says first which later changes go back with it and waits
// for a click, then shows what really changed and, step by step, what was
// put back. The undo's own receipt can be undone in turn.
import { useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import { comaDecimal, plural } from "../comun/numeros";
import { fechaLegible } from "../comun/tiempo";
import type { Recibo } from "../obs/acciones/comandos";
import { avisarCambio } from "../obs/acciones/cambios";
import { PreguntaArchivoAjeno } from "../obs/respaldo/Ajeno";
import { davidDeshacer, type CambioPosterior, type Deshecho } from "./ejecucion";
import { PedirPalabra } from "./PedirPalabra";

// What a restore really changed, before its steps: the one list a streamer
// reads to know what moved.
export function Diferencias({ diferencias }: { diferencias: string[] }) {
  if (diferencias.length === 0) return <p class="diferencias suave">Nada era distinto: OBS ya estaba así.</p>;
  return (
    <div class="diferencias">
      <h3>Lo que cambió</h3>
      <ul>
        {diferencias.map((d, i) => (
          <li key={i}>{comaDecimal(d)}</li>
        ))}
      </ul>
    </div>
  );
}

// What an undo will take back before its click: the later changes that go
// with it, and every difference putting OBS back makes now, read from OBS:
// what the click will really change, whatever line it sits under. The
// history's, a receipt's and the chat card's undo show this one list.
export function LoQueCambiara({ posteriores, diferencias }: { posteriores: CambioPosterior[]; diferencias: string[] }) {
  return (
    <>
      {posteriores.length > 0 ? (
        <ul class="posteriores">
          {posteriores.map((c, i) => (
            <li key={i}>
              {/* The history keeps its figures with a point; receipts show the streamer's comma. */}
              <strong>{comaDecimal(c.titulo)}</strong>{" "}
              <span class="suave">
                {fechaLegible(c.cuando)}
                {c.antes && c.despues ? ` · ${comaDecimal(c.antes)} → ${comaDecimal(c.despues)}` : ""}
              </span>
            </li>
          ))}
        </ul>
      ) : null}
      {diferencias.length > 0 ? (
        <div class="diferencias">
          <h3>Lo que cambiará en OBS</h3>
          <ul>
            {diferencias.map((d, i) => (
              <li key={i}>{comaDecimal(d)}</li>
            ))}
          </ul>
        </div>
      ) : null}
    </>
  );
}

// What the streamer changed in OBS since the change, apart: it stays as it
// is unless they choose the whole return.
export function CambiosTuyos({ tuyos, nota }: { tuyos: string[]; nota: string }) {
  if (tuyos.length === 0) return null;
  return (
    <div class="cambios-tuyos">
      <h3>Cambios tuyos desde entonces</h3>
      <p class="suave">{nota}</p>
      <ul>
        {tuyos.map((d, i) => (
          <li key={i}>{comaDecimal(d)}</li>
        ))}
      </ul>
    </div>
  );
}

// When the change's own setting can go back alone, that is the first
// choice: a streamer live who wants the music back need not take back the
// scene on air with it. The whole return stays, second.
function AvisoPosteriores(p: {
  aviso: string;
  posteriores: CambioPosterior[];
  diferencias: string[];
  soloEsto?: string;
  tuyos?: string[];
  alSeguir: () => void;
  alSoloEsto: () => void;
  alCancelar: () => void;
}) {
  return (
    <div class="confirmacion aviso-deshacer" role="group" aria-label="Confirmar qué se deshace">
      {p.soloEsto ? (
        <p class="solo-esto">
          Puedo devolver solo esto, sin tocar nada más: <strong>{comaDecimal(p.soloEsto)}</strong>
        </p>
      ) : null}
      <CambiosTuyos
        tuyos={p.tuyos ?? []}
        nota={
          p.soloEsto
            ? "«Deshacer solo esto» los deja como están; «Deshacer también esos» los devuelve a como estaban."
            : "Esto no se puede deshacer sin ellos: «Deshacer también esos» los devuelve a como estaban."
        }
      />
      <p class="aviso">{p.aviso}</p>
      <LoQueCambiara posteriores={p.posteriores} diferencias={p.diferencias} />
      <div class="acciones">
        {p.soloEsto ? (
          <button type="button" class="boton-solo-esto" onClick={p.alSoloEsto}>
            Deshacer solo esto
          </button>
        ) : null}
        <button type="button" class="peligro" onClick={p.alSeguir}>
          Deshacer también esos
        </button>
        <button type="button" onClick={p.alCancelar}>
          Cancelar
        </button>
      </div>
    </div>
  );
}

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
        {plural(aplicados, "aplicado", "aplicados")}, {plural(fallidos, "falló", "fallaron")}
      </span>
    </>
  );
}

export function PasosDeshechos({ deshecho }: { deshecho: Deshecho }) {
  if (deshecho.tipo === "fallo") return <p class="error deshacer-fallo">{deshecho.motivo}</p>;
  // The questions say it: the typed word, the warning, a file not david's.
  if (deshecho.tipo === "faltaPalabra" || deshecho.tipo === "confirmar" || deshecho.tipo === "confirmarAjeno") return null;
  const { informe, recibo } = deshecho;
  const lista = <ListaDeshecha pasos={informe.pasos} aplicados={informe.aplicados} fallidos={informe.fallidos} />;
  return (
    <div class="deshecho" data-verificado={recibo.verificado ? "si" : "no"}>
      <strong>{recibo.titulo}</strong>
      {/* Only a restore of OBS compares OBS before and after (it saved the
          present first); a plan or a design undo lists its steps. */}
      {informe.diferencias && informe.respaldoPrevio ? (
        <>
          <Diferencias diferencias={informe.diferencias} />
          {/* Every step, folded: what failed keeps it open. */}
          <details class="plegable pasos-deshechos" open={informe.fallidos > 0}>
            <summary>Pasos</summary>
            {lista}
          </details>
        </>
      ) : (
        lista
      )}
      {recibo.reversible && recibo.respaldo ? (
        <BotonDeshacer recibo={recibo} texto="Volver a como estaba antes de deshacer" />
      ) : null}
    </div>
  );
}

// A change that did not happen (a plan with none of its steps done) has
// nothing to undo: its line offers no undo at all.
export function nadaQueDeshacer(recibo: Recibo): boolean {
  return recibo.respaldo === "" && recibo.despues.startsWith("0 de ");
}

// Why a receipt's undo cannot be pressed, said beside it: a change that did
// not happen has nothing to undo; the rest left no file to go back with.
export function textoSinDeshacer(recibo: Recibo): string {
  if (recibo.despues.startsWith("0 de ")) return "No hay nada que deshacer: no se llegó a cambiar nada.";
  return "Esto no se puede deshacer: no dejó nada con que volver atrás.";
}

export function BotonDeshacer({
  recibo,
  alDeshacer,
  texto = "Deshacer",
  deshechoCon,
  pregunta,
}: {
  recibo: Recibo;
  alDeshacer?: () => void;
  texto?: string;
  // The undo that already took this change back: undoing it again would
  // bring back, in OBS, what that undo took away, so the line says which
  // undo it was instead of offering one (what was just undone stays shown).
  deshechoCon?: { titulo: string; cuando: number };
  // The question david_deshacer would answer first, already asked (the
  // chat's «Deshaz lo último» card read it with the card): its choices show
  // at once.
  pregunta?: Extract<Deshecho, { tipo: "confirmar" }>;
}) {
  const [haciendo, fijarHaciendo] = useState(false);
  const [resultado, fijarResultado] = useState<Deshecho | null>(pregunta ?? null);
  const [palabra, fijarPalabra] = useState("");
  // Starting or stopping an output leaves no file to go back to.
  const sinArchivo = recibo.respaldo === "";
  // What the streamer already said (the later changes seen, a file not
  // david's to use all the same) stays with the questions asked after it.
  const [dicho, fijarDicho] = useState<{ confirmado?: boolean; confirmarAjeno?: string }>({});
  const deshacer = (opciones: { palabra?: string; confirmado?: boolean; confirmarAjeno?: string; soloEsto?: boolean } = {}) => {
    const ya = {
      confirmado: opciones.confirmado ?? dicho.confirmado,
      confirmarAjeno: opciones.confirmarAjeno ?? dicho.confirmarAjeno,
    };
    fijarDicho(ya);
    fijarHaciendo(true);
    fijarResultado(null);
    davidDeshacer(recibo.respaldo, recibo.titulo, { palabra: opciones.palabra, ...ya, soloEsto: opciones.soloEsto }).then(
      (r) => {
        fijarHaciendo(false);
        fijarResultado(r);
        if (r.tipo === "hecho") {
          alDeshacer?.();
          avisarCambio();
        }
      },
      (e) => {
        fijarHaciendo(false);
        fijarResultado({ tipo: "fallo", motivo: textoError(e) });
      },
    );
  };
  return (
    <div class="deshacer">
      {deshechoCon ? (
        <p class="ya-deshecho suave">
          Ya deshecho con «{comaDecimal(deshechoCon.titulo)}», {fechaLegible(deshechoCon.cuando)}
        </p>
      ) : nadaQueDeshacer(recibo) ? null : (
        <button
          type="button"
          class="boton-deshacer"
          disabled={haciendo || sinArchivo || resultado?.tipo === "confirmar"}
          title={sinArchivo ? "Esto no dejó ningún respaldo: no se puede deshacer" : "Dejarlo como estaba antes de este cambio"}
          onClick={() => deshacer()}
        >
          {haciendo ? "Deshaciendo…" : texto}
        </button>
      )}
      {sinArchivo && !deshechoCon ? <span class="sin-deshacer suave">{textoSinDeshacer(recibo)}</span> : null}
      {resultado?.tipo === "faltaPalabra" ? (
        <PedirPalabra
          aviso={resultado.aviso}
          palabra={resultado.palabra}
          valor={palabra}
          ocupado={haciendo || palabra.trim() === ""}
          alCambiar={fijarPalabra}
          alConfirmar={() => deshacer({ palabra })}
        />
      ) : null}
      {resultado?.tipo === "confirmar" ? (
        <AvisoPosteriores
          aviso={resultado.aviso}
          posteriores={resultado.posteriores}
          diferencias={resultado.diferencias ?? []}
          soloEsto={resultado.soloEsto}
          tuyos={resultado.tuyos}
          alSeguir={() => deshacer({ confirmado: true })}
          alSoloEsto={() => deshacer({ soloEsto: true })}
          alCancelar={() => fijarResultado(null)}
        />
      ) : null}
      {resultado?.tipo === "confirmarAjeno" ? (
        <PreguntaArchivoAjeno
          pregunta={resultado}
          ocupado={haciendo}
          alConfirmar={(archivo) => deshacer({ confirmarAjeno: archivo })}
          alCancelar={() => fijarResultado(null)}
        />
      ) : null}
      {resultado ? <PasosDeshechos deshecho={resultado} /> : null}
    </div>
  );
}
