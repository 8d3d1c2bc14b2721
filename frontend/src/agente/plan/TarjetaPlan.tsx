import type { Accion, Paso, Plan, Riesgo } from "./tipos";

// The card of a proposed plan: what each step does, where it acts, what it
// changes, whether it can be undone, and the word to type when the plan cuts
// the broadcast. It only shows the plan: running it is the caller's.

const TIPOS: Record<Accion["tipo"], string> = {
  obs: "OBS",
  david: "Acción de david",
  pc: "PC",
  deshacer: "Deshacer",
  aparato: "Aparato",
  streamlabs: "Streamlabs",
};

const RIESGOS: Record<Riesgo, string> = {
  cambia: "Cambia algo",
  borra: "Borra algo",
  emite: "Empieza a emitir",
  corta: "Corta el directo",
};

const APARATOS: Record<string, string> = { luz: "la luz", goxlr: "la GoXLR", voicemeeter: "VoiceMeeter" };

// What the step touches, in a few words.
export function queCambia(accion: Accion): string {
  switch (accion.tipo) {
    case "obs":
      return `Petición ${accion.peticion} a OBS`;
    case "david":
      return `Acción ${accion.accion}`;
    case "pc":
      return `En tu PC: ${accion.accion}`;
    case "deshacer":
      return `Devuelve «${accion.titulo}» a como estaba`;
    case "aparato":
      return `Cambia ${APARATOS[accion.aparato] ?? accion.aparato}`;
    case "streamlabs":
      return `Streamlabs: ${accion.recurso}.${accion.metodo}`;
  }
}

function PasoPlan({ paso, n }: { paso: Paso; n: number }) {
  return (
    <li class={`paso riesgo-${paso.riesgo}`} data-tipo={paso.accion.tipo}>
      <span class="numero">{n}.</span> <span class="que">{paso.que}</span>
      <div class="detalles">
        <span class="tipo">{TIPOS[paso.accion.tipo]}</span>
        {" · "}
        <span class="cambia">{queCambia(paso.accion)}</span>
        {" · "}
        <span class="riesgo">{RIESGOS[paso.riesgo]}</span>
        {" · "}
        <span class="reversible">{paso.reversible ? "Se puede deshacer" : "No se puede deshacer"}</span>
        {paso.admin ? (
          <>
            {" · "}
            <span class="admin">Pide permiso de administrador</span>
          </>
        ) : null}
        {" · "}
        <span class="agente">{paso.agente}</span>
      </div>
    </li>
  );
}

export function TarjetaPlan({ plan }: { plan: Plan }) {
  return (
    <section class="tarjeta plan" data-plan={plan.id}>
      <h2>{plan.titulo}</h2>
      <ol class="pasos">
        {plan.pasos.map((p, i) => (
          <PasoPlan key={i} paso={p} n={i + 1} />
        ))}
      </ol>
      {plan.palabra ? (
        <p class="palabra">
          Para hacerlo tendrás que escribir «<strong>{plan.palabra}</strong>».
        </p>
      ) : null}
    </section>
  );
}
