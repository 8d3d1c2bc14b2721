// «Activar clips» refused because OBS has the replay buffer switched off in
// its settings: instead of a dead end, the plan that switches it on, as a
// card the streamer approves and runs.
import { TextoError } from "../../comun/TextoError";
import { useState } from "preact/hooks";
import { textoError } from "../../comun/errores";
import { planClips } from "./comandos";
import { PlanEnMarcha } from "./PlanEnMarcha";
import type { Plan } from "./tipos";

// The refusal of «Activar clips» that a plan can mend.
export function clipsDeshabilitados(motivo: string): boolean {
  // Wherever it comes (the chat, or the autoclip saying why it could not start).
  return motivo.includes("La repetición instantánea está deshabilitada en los ajustes de OBS");
}

export function OfertaClips() {
  const [plan, fijarPlan] = useState<Plan | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [pidiendo, fijarPidiendo] = useState(false);
  if (plan) return <PlanEnMarcha plan={plan} />;
  const pedir = () => {
    fijarPidiendo(true);
    fijarError(null);
    planClips().then(
      (p) => {
        fijarPidiendo(false);
        fijarPlan(p);
      },
      (e) => {
        fijarPidiendo(false);
        fijarError(textoError(e));
      },
    );
  };
  return (
    <div class="oferta-clips">
      <button type="button" class="primario" disabled={pidiendo} onClick={pedir}>
        {pidiendo ? "Preparando…" : "Ver el plan para habilitarlos"}
      </button>
      {error ? <TextoError texto={error} /> : null}
    </div>
  );
}
