import { useState } from "preact/hooks";
import * as api from "./api";
import { ChequeoObs } from "./ChequeoObs";
import { EscenasObs } from "./EscenasObs";
import { PildoraObs } from "./PildoraObs";
import { SaludObs } from "./SaludObs";
import "./obs.css";

// Everything of the OBS link on one page: the pill, and once connected the
// scenes, the health with its diagnosis and the pre-stream check.
export function PanelObs() {
  const [estado, setEstado] = useState<api.EstadoObs | null>(null);
  const conectado = estado?.conectado ?? false;
  return (
    <div class="obs">
      <PildoraObs estado={estado} alCambiar={setEstado} />
      {conectado ? (
        <div class="obs-rejilla" key={estado?.versionObs}>
          <EscenasObs />
          <SaludObs />
          <ChequeoObs />
        </div>
      ) : (
        <p class="obs-suave">Conéctame con OBS: toca la píldora de OBS arriba.</p>
      )}
    </div>
  );
}
