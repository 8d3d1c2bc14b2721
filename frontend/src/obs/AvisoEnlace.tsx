import type { EstadoPildora } from "./enlace";

// What an OBS card shows in place of its content while the page has no live
// link: the same words on every card, and nothing it can no longer vouch for.
export function AvisoEnlace({ estado, sinConectar }: { estado: EstadoPildora; sinConectar: string }) {
  switch (estado.fase) {
    case "conectada":
      return null;
    case "reconectando":
      return (
        <p class="aviso-enlace" role="status">
          {estado.perdida ? "Se perdió la conexión con OBS." : "OBS no contesta todavía."} Me reconecto solo en cuanto
          vuelva.
        </p>
      );
    case "comprobando":
      return <p class="suave">Comprobando la conexión con OBS…</p>;
    case "conectando":
      return <p class="suave">Conectando con OBS…</p>;
    case "desconectando":
      return <p class="suave">Desconectando de OBS…</p>;
    case "desconectada":
      return <p class="suave">{sinConectar}</p>;
  }
}
