import { BotonCopiar } from "../../comun/Copiar";
import { comaDecimal } from "../../comun/numeros";
import type { Recibo } from "./comandos";
import { cambioRecibo, estadoRecibo, rutaRecibo } from "./formato";

// One receipt as every view shows it: what was done, what it was before and
// after, and whether OBS confirms it, each on its own line. Its undo, where
// one goes, comes after it (`ReciboChat`).
export function VistaRecibo({ recibo }: { recibo: Recibo }) {
  const ruta = rutaRecibo(recibo);
  return (
    <div class="recibo" data-verificado={recibo.verificado ? "si" : "no"}>
      <strong class="titulo-recibo">{comaDecimal(recibo.titulo)}</strong>
      <span class="cambio">{cambioRecibo(recibo)}</span>
      <span class="estado">{estadoRecibo(recibo)}</span>
      {ruta ? <BotonCopiar texto={ruta} etiqueta="Copiar la carpeta" /> : null}
    </div>
  );
}
