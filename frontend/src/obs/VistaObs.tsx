import { Columnas } from "../comun/Columnas";
import { Chequeo, type ControlChequeo } from "./Chequeo";
import { Escenas } from "./Escenas";
import { ConexionObs } from "./Pildora";
import type { Carga } from "../comun/useCarga";
import type { Diagnostico as DatosDiagnostico } from "./comandos";
import { Diagnostico, Salud } from "./Salud";
import type { ControlPildora } from "./useEnlace";
import type { Vivo } from "./useVivo";

// Before the stream the check leads; while live, the health figures and the
// diagnosis come first, where a docked window shows them without scrolling.
export interface PropsVistaObs {
  control: ControlPildora;
  vivo: Vivo;
  chequeo: ControlChequeo;
  diagnostico: Carga<DatosDiagnostico>;
  cerrando: boolean;
}

export function VistaObs({ control, vivo, chequeo: ctlChequeo, diagnostico: diag, cerrando }: PropsVistaObs) {
  const enDirecto = control.estado.fase === "conectada" && vivo.salud?.emitiendo === true;
  const conexion = <ConexionObs key="conexion" control={control} cerrando={cerrando} />;
  const chequeo = <Chequeo key="chequeo" control={control} chequeo={ctlChequeo} cerrando={cerrando} />;
  const escenas = <Escenas key="escenas" control={control} vivo={vivo} cerrando={cerrando} />;
  const salud = <Salud key="salud" control={control} vivo={vivo} cerrando={cerrando} />;
  const diagnostico = <Diagnostico key="diagnostico" control={control} diag={diag} cerrando={cerrando} />;
  return (
    <div class="vista-obs" data-en-directo={enDirecto ? "si" : "no"}>
      <Columnas
        grupos={enDirecto ? [[salud, diagnostico], [escenas], [chequeo, conexion]] : [[conexion, chequeo], [escenas], [salud, diagnostico]]}
      />
    </div>
  );
}
