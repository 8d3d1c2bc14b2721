// A plan card that runs: the typed word when the plan asks for one, the run
// button, each step's progress as the back end reports it, the result, and
// the undo of the whole plan with what was put back.
import { useEffect, useState } from "preact/hooks";
import { ListaDeshecha } from "../../chat/Deshacer";
import { textoError } from "../../comun/errores";
import { plural } from "../../comun/numeros";
import { esPreguntaAjeno, PreguntaArchivoAjeno, type PreguntaAjeno } from "../../obs/respaldo/Ajeno";
import { TarjetaPlan, type EstadoPaso } from "./TarjetaPlan";
import { deshacerPlan, ejecutarPlan, escucharPasos, type PlanDeshecho, type ResultadoPlan } from "./comandos";
import type { Plan } from "./tipos";

type Fase = "lista" | "haciendo" | "hecha";

function Deshecho({ deshecho }: { deshecho: PlanDeshecho }) {
  return (
    <div class="deshecho plan-deshecho" data-fallidos={deshecho.fallidos}>
      <strong>Lo que volvió a su sitio</strong>
      <ListaDeshecha pasos={deshecho.pasos} aplicados={deshecho.aplicados} fallidos={deshecho.fallidos} />
    </div>
  );
}

export function PlanEnMarcha({ plan }: { plan: Plan }) {
  const [fase, fijarFase] = useState<Fase>("lista");
  const [estados, fijarEstados] = useState<EstadoPaso[]>([]);
  const [palabra, fijarPalabra] = useState("");
  const [resultado, fijarResultado] = useState<ResultadoPlan | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [deshaciendo, fijarDeshaciendo] = useState(false);
  const [deshecho, fijarDeshecho] = useState<PlanDeshecho | null>(null);
  const [palabraDeshacer, fijarPalabraDeshacer] = useState("");
  const [pregunta, fijarPregunta] = useState<PreguntaAjeno | null>(null);

  useEffect(() => {
    let fuera = false;
    // Without the bridge there is no progress to show; the run itself says why.
    const quitar = escucharPasos((a) => {
      if (fuera || a.plan !== plan.id) return;
      fijarEstados((antes) => {
        const nuevos = [...antes];
        nuevos[a.paso] = { estado: a.estado, detalle: a.detalle };
        return nuevos;
      });
    }).catch(() => null);
    return () => {
      fuera = true;
      void quitar.then((q) => q?.()).catch(() => null);
    };
  }, [plan.id]);

  const correr = () => {
    fijarFase("haciendo");
    fijarError(null);
    fijarEstados([]);
    ejecutarPlan(plan.id, plan.palabra ? palabra : null).then(
      (r) => {
        fijarResultado(r);
        // A refused run left the plan pending: it can be tried again.
        fijarFase(r.motivo ? "lista" : "hecha");
      },
      (e) => {
        fijarError(textoError(e));
        fijarFase("lista");
      },
    );
  };

  const deshacer = (archivo: string, palabra: string | null, confirmarAjeno?: string) => {
    fijarDeshaciendo(true);
    fijarError(null);
    fijarPregunta(null);
    deshacerPlan(archivo, { palabra, confirmarAjeno }).then(
      (d) => {
        fijarDeshaciendo(false);
        if (esPreguntaAjeno(d)) fijarPregunta(d);
        else fijarDeshecho(d);
      },
      (e) => {
        fijarDeshaciendo(false);
        fijarError(textoError(e));
      },
    );
  };

  const falta = plan.palabra !== null && palabra.trim() === "";
  return (
    <div class="plan-en-marcha" data-fase={fase}>
      <TarjetaPlan plan={plan} estados={estados} />
      {fase !== "hecha" ? (
        <div class="plan-acciones">
          {plan.palabra ? (
            <input
              class="plan-palabra"
              aria-label={`Escribe «${plan.palabra}»`}
              placeholder={plan.palabra}
              value={palabra}
              disabled={fase === "haciendo"}
              onInput={(e) => fijarPalabra((e.target as HTMLInputElement).value)}
            />
          ) : null}
          <button type="button" class="plan-hacer" disabled={fase === "haciendo" || falta} onClick={correr}>
            {fase === "haciendo" ? "Haciendo…" : "Hacerlo"}
          </button>
        </div>
      ) : null}
      {resultado?.motivo ? <p class="error plan-motivo">{resultado.motivo}</p> : null}
      {error ? <p class="error plan-error">{error}</p> : null}
      {resultado && !resultado.motivo ? (
        <div class="plan-resultado" data-completo={resultado.hechos === resultado.total ? "si" : "no"}>
          <p class="resumen">
            {resultado.hechos} de {plural(resultado.total, "paso hecho", "pasos hechos")}
            {resultado.reiniciar ? ". Algún cambio necesita reiniciar Windows." : ""}
          </p>
          {resultado.aviso ? <p class="aviso plan-aviso">{resultado.aviso}</p> : null}
          {/* An undo that left something behind can be tried again: it does only the rest. */}
          {resultado.deshacer && (!deshecho || deshecho.fallidos > 0) ? (
            <div class="plan-acciones">
              {resultado.palabraDeshacer ? (
                <>
                  <p class="aviso plan-aviso-deshacer">
                    Deshacerlo quita de OBS lo que el plan creó, y eso no tiene vuelta. Para deshacerlo escribe «
                    <strong>{resultado.palabraDeshacer}</strong>».
                  </p>
                  <input
                    class="plan-palabra-deshacer"
                    aria-label={`Escribe «${resultado.palabraDeshacer}»`}
                    placeholder={resultado.palabraDeshacer}
                    value={palabraDeshacer}
                    disabled={deshaciendo}
                    onInput={(e) => fijarPalabraDeshacer((e.target as HTMLInputElement).value)}
                  />
                </>
              ) : null}
              <button
                type="button"
                class="boton-deshacer plan-deshacer"
                disabled={deshaciendo || (!!resultado.palabraDeshacer && palabraDeshacer.trim() === "")}
                onClick={() => deshacer(resultado.deshacer as string, resultado.palabraDeshacer ? palabraDeshacer : null)}
              >
                {deshaciendo ? "Deshaciendo…" : deshecho ? "Volver a intentar lo que falló" : "Deshacer todo el plan"}
              </button>
            </div>
          ) : null}
          {pregunta && resultado.deshacer ? (
            <PreguntaArchivoAjeno
              pregunta={pregunta}
              ocupado={deshaciendo}
              alConfirmar={(archivo) =>
                deshacer(resultado.deshacer as string, resultado.palabraDeshacer ? palabraDeshacer : null, archivo)
              }
              alCancelar={() => fijarPregunta(null)}
            />
          ) : null}
          {deshecho ? <Deshecho deshecho={deshecho} /> : null}
        </div>
      ) : null}
    </div>
  );
}
