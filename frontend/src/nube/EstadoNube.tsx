import { textoNube, type EstadoNube } from "./useNube";

// The cloud's status line in the navigation row, on every view.
export function PildoraNube({ estado }: { estado: EstadoNube }) {
  return (
    <span class="pildora nube" data-fase={estado.fase} role="status" title={textoNube(estado)}>
      <span class="punto" aria-hidden="true" />
      {textoNube(estado)}
    </span>
  );
}

// When the maker has switched the service off, its message goes at the top of
// the main area, above every view, where the streamer looks first.
export function AvisoApagado({ estado }: { estado: EstadoNube }) {
  if (estado.fase !== "apagada") return null;
  return (
    <div class="aviso-apagado" role="alert">
      <strong>El servicio de david está apagado.</strong> {estado.mensaje}
    </div>
  );
}
