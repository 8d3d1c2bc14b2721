import type { Reloj } from "../comun/reloj";
import { Columnas } from "../comun/Columnas";
import { SeccionTelegram } from "./telegram/SeccionTelegram";

// The remote controls: each one's own section.
export function VistaRemotos({ reloj }: { reloj: Reloj }) {
  return <Columnas grupos={[[<SeccionTelegram key="telegram" reloj={reloj} />]]} />;
}
