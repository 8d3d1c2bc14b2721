import { Chequeo } from "./Chequeo";
import { Escenas } from "./Escenas";
import { ConexionObs } from "./Pildora";
import { Salud } from "./Salud";
import type { ControlPildora } from "./usePildora";

export function VistaObs({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  return (
    <div class="vista">
      <ConexionObs control={control} cerrando={cerrando} />
      <Chequeo control={control} cerrando={cerrando} />
      <Escenas control={control} cerrando={cerrando} />
      <Salud control={control} cerrando={cerrando} />
    </div>
  );
}
