// The changes of the PC tab's Windows settings and start-up programs: one at
// a time (the back end does one, so every button waits while one runs), each
// kept under the row it came from with what it did and its undo, which is the
// plan undo of the change's journal.
import { useCallback, useState } from "preact/hooks";
import { deshacerPlan, type PlanDeshecho, type ResultadoPlan } from "../agente/plan/comandos";
import { ListaDeshecha } from "../chat/Deshacer";
import { textoError } from "../comun/errores";
import { TextoError } from "../comun/TextoError";
import { esPreguntaAjeno, PreguntaArchivoAjeno, type PreguntaAjeno } from "../obs/respaldo/Ajeno";
import { sistemaCambiarAjuste } from "./comandos";
import { avisarCambio } from "../obs/acciones/cambios";

export interface Cambio {
  haciendo: boolean;
  resultado: ResultadoPlan | null;
  error: string | null;
  deshaciendo: boolean;
  deshecho: PlanDeshecho | null;
  errorDeshacer: string | null;
  pregunta: PreguntaAjeno | null;
}

export const NUEVO: Cambio = {
  haciendo: true,
  resultado: null,
  error: null,
  deshaciendo: false,
  deshecho: null,
  errorDeshacer: null,
  pregunta: null,
};

export interface Cambios {
  // By row: a setting's action, or "inicio:" and the program's name.
  de: Record<string, Cambio>;
  ocupado: boolean;
  cambiar: (clave: string, accion: string, argumentos: Record<string, unknown>, recargar: () => void) => void;
  deshacer: (clave: string, recargar: () => void, confirmarAjeno?: string) => void;
  olvidarPregunta: (clave: string) => void;
}

export function useCambios(): Cambios {
  const [de, fijar] = useState<Record<string, Cambio>>({});
  const poner = useCallback(
    (clave: string, cambio: (antes: Cambio) => Cambio) => fijar((todos) => ({ ...todos, [clave]: cambio(todos[clave] ?? NUEVO) })),
    [],
  );
  const ocupado = Object.values(de).some((c) => c.haciendo || c.deshaciendo);

  const cambiar = useCallback(
    (clave: string, accion: string, argumentos: Record<string, unknown>, recargar: () => void) => {
      poner(clave, () => NUEVO);
      sistemaCambiarAjuste(accion, argumentos).then(
        (resultado) => {
          poner(clave, (c) => ({ ...c, haciendo: false, resultado }));
          recargar();
          avisarCambio();
        },
        (e) => {
          poner(clave, (c) => ({ ...c, haciendo: false, error: textoError(e) }));
          recargar();
        },
      );
    },
    [poner],
  );

  const deshacer = useCallback(
    (clave: string, recargar: () => void, confirmarAjeno?: string) => {
      const archivo = de[clave]?.resultado?.deshacer;
      if (!archivo) return;
      poner(clave, (c) => ({ ...c, deshaciendo: true, errorDeshacer: null, pregunta: null }));
      deshacerPlan(archivo, { palabra: de[clave]?.resultado?.palabraDeshacer ?? null, confirmarAjeno }).then(
        (d) => {
          if (esPreguntaAjeno(d)) {
            poner(clave, (c) => ({ ...c, deshaciendo: false, pregunta: d }));
            return;
          }
          poner(clave, (c) => ({ ...c, deshaciendo: false, deshecho: d }));
          recargar();
          avisarCambio();
        },
        (e) => {
          poner(clave, (c) => ({ ...c, deshaciendo: false, errorDeshacer: textoError(e) }));
          recargar();
        },
      );
    },
    [de, poner],
  );

  const olvidarPregunta = useCallback((clave: string) => poner(clave, (c) => ({ ...c, pregunta: null })), [poner]);

  return { de, ocupado, cambiar, deshacer, olvidarPregunta };
}

// Under a row: the change running, what it did (or why not), and its undo
// with what went back. `enCurso` and `sinCambio` name where the change
// happens (Windows unless told).
export function ResultadoCambio({
  cambio,
  ocupado,
  alDeshacer,
  alConfirmarAjeno,
  alCancelarPregunta,
  enCurso = "Cambiándolo en Windows…",
  sinCambio = "Windows no lo cambió.",
}: {
  cambio: Cambio | undefined;
  ocupado: boolean;
  alDeshacer: () => void;
  alConfirmarAjeno: (archivo: string) => void;
  alCancelarPregunta: () => void;
  enCurso?: string;
  sinCambio?: string;
}) {
  if (!cambio) return null;
  if (cambio.haciendo) {
    return (
      <p class="suave cambiando" role="status">
        {enCurso}
      </p>
    );
  }
  const r = cambio.resultado;
  const paso = r?.entradas[0];
  const puedeDeshacer = !!r?.deshacer && (!cambio.deshecho || cambio.deshecho.fallidos > 0);
  return (
    <div class="cambio-ajuste">
      {cambio.error ? <TextoError texto={cambio.error} /> : null}
      {r?.motivo ? <TextoError texto={r.motivo} /> : null}
      {paso && paso.ok ? (
        <div class="recibo" data-verificado="si">
          <strong class="titulo-recibo">{paso.que}</strong>
          <span class="cambio">{paso.detalle}</span>
        </div>
      ) : null}
      {paso && !paso.ok ? <TextoError texto={paso.detalle || sinCambio} /> : null}
      {r?.aviso ? <p class="aviso">{r.aviso}</p> : null}
      {puedeDeshacer ? (
        <button type="button" class="boton-deshacer" disabled={ocupado} onClick={alDeshacer}>
          {cambio.deshaciendo ? "Deshaciendo…" : cambio.deshecho ? "Volver a intentar deshacerlo" : "Deshacer"}
        </button>
      ) : null}
      {cambio.pregunta ? (
        <PreguntaArchivoAjeno pregunta={cambio.pregunta} ocupado={ocupado} alConfirmar={alConfirmarAjeno} alCancelar={alCancelarPregunta} />
      ) : null}
      {cambio.errorDeshacer ? <TextoError texto={cambio.errorDeshacer} /> : null}
      {cambio.deshecho ? (
        cambio.deshecho.fallidos === 0 ? (
          <p class="deshecho">Devuelto como estaba.</p>
        ) : (
          <div class="deshecho" data-fallidos={cambio.deshecho.fallidos}>
            <ListaDeshecha pasos={cambio.deshecho.pasos} aplicados={cambio.deshecho.aplicados} fallidos={cambio.deshecho.fallidos} />
          </div>
        )
      ) : null}
    </div>
  );
}
