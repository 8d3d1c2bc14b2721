// The live bar under the navigation, on every view and in the docked window
// too: EN DIRECTO with the stream's time, bitrate and dropped frames, and
// whether OBS answers at all. A frozen OBS keeps its socket open, so the link
// alone would go on saying "connected"; the bar asks OBS every two seconds
// and says «OBS no responde» when a read gets no answer within 3 s.
//
// The desktop tour reads the bar by its data attributes: data-barra-vivo on
// the bar, data-estado="vivo|parado|no-responde|desconectado|comprobando",
// and data-vivo="directo|tiempo|kbps|perdidos|obs" on its pieces.
import { anotarFalloVisto } from "../comun/TextoError";
import { useEffect, useState } from "preact/hooks";
import { numero, plural, porcentaje } from "../comun/numeros";
import { relojReal, type Reloj } from "../comun/reloj";
import { estaCerrando } from "../ventana/salida";
import { obsVivo, type LecturaVivo } from "./comandos";
import { repetir } from "./repetir";
import type { ControlPildora } from "./useEnlace";

export const CADA_BARRA_MS = 2000;

export type EstadoBarra = "vivo" | "parado" | "no-responde" | "desconectado" | "comprobando";

// The last read that said something: "ocupado" (OBS talks, another command
// holds the connection) keeps the one before.
export function useLecturaVivo(control: ControlPildora, reloj: Reloj = relojReal): LecturaVivo | null {
  const sesion = control.estado.fase === "conectada" ? control.estado.sesion : 0;
  const [lectura, fijar] = useState<LecturaVivo | null>(null);
  useEffect(() => {
    fijar(null);
    if (sesion === 0 || estaCerrando()) return;
    const r = repetir(reloj, CADA_BARRA_MS, (vigente, hecho) => {
      obsVivo().then(
        (l) => {
          hecho();
          if (vigente() && l.obs !== "ocupado") fijar(l);
        },
        // A bridge that failed once says nothing about OBS.
        hecho,
      );
    });
    return r.parar;
  }, [sesion, reloj]);
  return lectura;
}

export function estadoBarra(control: ControlPildora, l: LecturaVivo | null): EstadoBarra {
  if (control.estado.fase !== "conectada") return "desconectado";
  if (!l) return "comprobando";
  if (l.obs === "no_responde") return "no-responde";
  if (l.obs === "desconectado") return "desconectado";
  return l.emitiendo ? "vivo" : "parado";
}

// 65 000 ms → "1:05"; 3 723 000 ms → "1:02:03".
export function tiempoEnDirecto(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const dos = (n: number) => String(n).padStart(2, "0");
  return h > 0 ? `${h}:${dos(m)}:${dos(s % 60)}` : `${m}:${dos(s % 60)}`;
}

function sinConectar(control: ControlPildora): string {
  switch (control.estado.fase) {
    case "reconectando":
      return "Buscando OBS…";
    case "comprobando":
    case "conectando":
      return "Conectando con OBS…";
    default:
      return "OBS sin conectar";
  }
}

export function BarraVivo({ control, lectura }: { control: ControlPildora; lectura: LecturaVivo | null }) {
  const estado = estadoBarra(control, lectura);
  // A frozen OBS is a failure the streamer saw: it goes to the error log.
  useEffect(() => {
    if (estado === "no-responde") anotarFalloVisto("OBS no responde: una lectura se quedó más de 3 s sin respuesta.");
  }, [estado]);
  return (
    <div class="barra-vivo" data-barra-vivo="" data-estado={estado} role="status" aria-live="polite">
      {estado === "vivo" && lectura ? (
        <>
          <span class="directo" data-vivo="directo">
            EN DIRECTO
          </span>
          <span data-vivo="tiempo" title="Tiempo en directo">
            {tiempoEnDirecto(lectura.duracionMs)}
          </span>
          <span data-vivo="kbps" title="Bitrate de la emisión">
            {lectura.kbps === null ? "midiendo…" : `${numero(lectura.kbps, 0)} kbps`}
          </span>
          <span data-vivo="perdidos" class={lectura.perdidos > 0 ? "aviso" : undefined} title="Fotogramas perdidos al emitir">
            {plural(lectura.perdidos, "perdido", "perdidos")} ({porcentaje(lectura.porcentajePerdidos)})
          </span>
          <span data-vivo="obs" class="suave">
            OBS responde
          </span>
        </>
      ) : estado === "parado" ? (
        <>
          <span data-vivo="directo" class="suave">
            Sin emitir
          </span>
          <span data-vivo="obs" class="suave">
            OBS responde
          </span>
        </>
      ) : estado === "no-responde" ? (
        <span data-vivo="obs" class="error">
          OBS no responde
        </span>
      ) : estado === "comprobando" ? (
        <span data-vivo="obs" class="suave">
          Mirando OBS…
        </span>
      ) : (
        <span data-vivo="obs" class="suave">
          {sinConectar(control)}
        </span>
      )}
    </div>
  );
}
