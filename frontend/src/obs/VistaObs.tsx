import { Chequeo } from "./Chequeo";
import { Escenas } from "./Escenas";
import { ConexionObs } from "./Pildora";
import { Diagnostico, Salud } from "./Salud";
import type { ControlPildora } from "./useEnlace";
import type { Vivo } from "./useVivo";

// Before the stream the check leads; while live, the health figures and the
// diagnosis come first, where a docked window shows them without scrolling.
export function VistaObs({ control, vivo, cerrando }: { control: ControlPildora; vivo: Vivo; cerrando: boolean }) {
  const enDirecto = control.estado.fase === "conectada" && vivo.salud?.emitiendo === true;
  const conexion = <ConexionObs key="conexion" control={control} cerrando={cerrando} />;
  const chequeo = <Chequeo key="chequeo" control={control} vivo={vivo} cerrando={cerrando} />;
  const escenas = <Escenas key="escenas" control={control} vivo={vivo} cerrando={cerrando} />;
  const salud = <Salud key="salud" control={control} vivo={vivo} cerrando={cerrando} />;
  const diagnostico = <Diagnostico key="diagnostico" control={control} cerrando={cerrando} />;
  return (
    <div class="vista" data-en-directo={enDirecto ? "si" : "no"}>
      {enDirecto ? [salud, diagnostico, escenas, chequeo, conexion] : [conexion, chequeo, escenas, salud, diagnostico]}
    </div>
  );
}
