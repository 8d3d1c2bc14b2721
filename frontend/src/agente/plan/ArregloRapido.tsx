// A quick fix offered where the problem shows: one button that builds the fix
// from OBS as it is now and runs it, then what it did (or why not) and the
// undo of its journal with what went back, as a PC change shows them.
import { useState } from "preact/hooks";
import { textoError } from "../../comun/errores";
import { esPreguntaAjeno } from "../../obs/respaldo/Ajeno";
import { NUEVO, ResultadoCambio, type Cambio } from "../../programas/Cambios";
import { arregloRapido, deshacerPlan, type TipoArreglo } from "./comandos";

export function ArregloRapido({ tipo, etiqueta, alUsar }: { tipo: TipoArreglo; etiqueta: string; alUsar?: () => void }) {
  const [cambio, fijarCambio] = useState<Cambio | null>(null);
  const poner = (f: (c: Cambio) => Cambio) => fijarCambio((c) => f(c ?? NUEVO));
  const ocupado = !!cambio && (cambio.haciendo || cambio.deshaciendo);

  const arreglar = () => {
    alUsar?.();
    fijarCambio(NUEVO);
    arregloRapido(tipo).then(
      (resultado) => poner((c) => ({ ...c, haciendo: false, resultado })),
      (e) => poner((c) => ({ ...c, haciendo: false, error: textoError(e) })),
    );
  };

  const deshacer = (confirmarAjeno?: string) => {
    const archivo = cambio?.resultado?.deshacer;
    if (!archivo) return;
    poner((c) => ({ ...c, deshaciendo: true, errorDeshacer: null, pregunta: null }));
    deshacerPlan(archivo, { palabra: cambio?.resultado?.palabraDeshacer ?? null, confirmarAjeno }).then(
      (d) => poner((c) => (esPreguntaAjeno(d) ? { ...c, deshaciendo: false, pregunta: d } : { ...c, deshaciendo: false, deshecho: d })),
      (e) => poner((c) => ({ ...c, deshaciendo: false, errorDeshacer: textoError(e) })),
    );
  };

  // Once it ran, the button goes: a second press would fix it again from
  // the new value (another 3 dB, a lower bitrate still).
  const hecho = !!cambio?.resultado && !cambio.resultado.motivo && cambio.resultado.hechos > 0;
  return (
    <div class="arreglo-rapido" data-tipo={tipo}>
      {!hecho ? (
        <button type="button" class="primario" disabled={ocupado} onClick={arreglar}>
          {etiqueta}
        </button>
      ) : null}
      <ResultadoCambio
        cambio={cambio ?? undefined}
        ocupado={ocupado}
        alDeshacer={() => deshacer()}
        alConfirmarAjeno={(archivo) => deshacer(archivo)}
        alCancelarPregunta={() => poner((c) => ({ ...c, pregunta: null }))}
        enCurso="Arreglándolo en OBS…"
        sinCambio="OBS no lo cambió."
      />
    </div>
  );
}
