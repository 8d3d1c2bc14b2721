import { TextoError } from "../comun/TextoError";
// Carrying out one confirmed action of the chat: the card's button calls
// david_ejecutar; the answer may ask for one more click (deleting the scene
// on air) or for the typed word (ending the stream); the receipt comes with
// its undo button.
import { useEffect, useRef, useState } from "preact/hooks";
import { OfertaClips, clipsDeshabilitados } from "../agente/plan/OfertaClips";
import { textoError } from "../comun/errores";
import type { Recibo } from "../obs/acciones/comandos";
import { VistaRecibo } from "../obs/acciones/Recibo";
import { textoEnCurso } from "../obs/acciones/formato";
import { davidEjecutar, pideClic, type Ejecucion } from "./ejecucion";
import { BotonDeshacer } from "./Deshacer";
import { PedirPalabra } from "./PedirPalabra";
import { avisarCambio } from "../obs/acciones/cambios";

export function ReciboChat({ recibo, alDeshacer }: { recibo: Recibo; alDeshacer?: () => void }) {
  return (
    <div class="recibo-con-deshacer">
      <VistaRecibo recibo={recibo} />
      <BotonDeshacer recibo={recibo} alDeshacer={alDeshacer} />
    </div>
  );
}

export interface PropsEjecutar {
  accion: string;
  argumentos: Record<string, unknown>;
  titulo?: string;
  alTerminar?: (e: Ejecucion) => void;
  // The button is there but cannot be used (nothing it could do here).
  desactivado?: boolean;
  // Called on the click in place of running: it runs `seguir` now, or later
  // after a question of its own (a second set-up), or never.
  antes?: (seguir: () => void) => void;
}

export function EjecutarAccion({ accion, argumentos, titulo, alTerminar, desactivado = false, antes }: PropsEjecutar) {
  const [haciendo, fijarHaciendo] = useState(false);
  const [resultado, fijarResultado] = useState<Ejecucion | null>(null);
  const [palabra, fijarPalabra] = useState("");
  // What came back (a receipt, a refusal, the word to type) is brought into
  // view: in a short window it would land below the fold.
  const caja = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (resultado) caja.current?.scrollIntoView?.({ block: "nearest" });
  }, [resultado]);

  const ejecutar = (confirmacion?: string) => {
    fijarHaciendo(true);
    davidEjecutar(accion, argumentos, confirmacion).then(
      (r) => {
        fijarHaciendo(false);
        fijarResultado(r);
        alTerminar?.(r);
        if (r.tipo === "hecho") avisarCambio();
      },
      (e) => {
        fijarHaciendo(false);
        fijarResultado({ tipo: "fallo", motivo: textoError(e) });
      },
    );
  };

  return (
    <div class="ejecutar" data-accion={accion} ref={caja}>
      {resultado?.tipo === "hecho" ? null : (
        <button
          type="button"
          class="hacer"
          disabled={haciendo || desactivado}
          aria-busy={haciendo}
          onClick={() => (antes ? antes(() => ejecutar()) : ejecutar())}
        >
          {haciendo ? textoEnCurso(accion, argumentos) : (titulo ?? "Hacerlo")}
        </button>
      )}
      {resultado?.tipo === "hecho" ? <ReciboChat recibo={resultado.recibo} /> : null}
      {resultado?.tipo === "faltaPalabra" ? (
        <PedirPalabra
          aviso={resultado.aviso}
          palabra={resultado.palabra}
          valor={palabra}
          ocupado={haciendo}
          textoOcupado={textoEnCurso(accion, argumentos)}
          alCambiar={fijarPalabra}
          alConfirmar={() => ejecutar(palabra)}
        />
      ) : null}
      {resultado?.tipo === "fallo" ? (
        <div class="rechazo">
          <TextoError texto={resultado.motivo} />
          {clipsDeshabilitados(resultado.motivo) ? <OfertaClips /> : null}
          {pideClic(resultado.motivo) ? (
            <button type="button" class="confirmar" disabled={haciendo} onClick={() => ejecutar("si")}>
              Sí, hazlo
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
