import { TextoError } from "../comun/TextoError";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { ArregloRapido } from "../agente/plan/ArregloRapido";
import { momento } from "../comun/tiempo";
import { useCarga, type Carga } from "../comun/useCarga";
import { AvisoEnlace } from "./AvisoEnlace";
import { obsChequeoPrevio, type Chequeo as DatosChequeo, type Nivel } from "./comandos";
import type { ControlPildora } from "./useEnlace";
import type { Vivo } from "./useVivo";

const MARCA: Record<Nivel, string> = { bien: "✓", aviso: "!", mal: "✗" };
const NIVEL: Record<Nivel, string> = { bien: "bien", aviso: "ojo", mal: "arréglalo" };

// What the check's verdict depends on that the page sees change by itself:
// the scene in program and whether OBS streams or records. Null while unknown.
export function huellaChequeo(vivo: Pick<Vivo, "escenas" | "salud">): string | null {
  if (!vivo.escenas || !vivo.salud) return null;
  return JSON.stringify([vivo.escenas.actual, vivo.salud.emitiendo, vivo.salud.grabando]);
}

// The verdict as its points say it: «Todo listo» only when no point is
// marked, ready with something to look at when some are marked «!».
export function textoVeredicto(c: Pick<DatosChequeo, "listo" | "puntos">): string {
  if (!c.listo) return "Hay algo que arreglar antes de empezar.";
  const avisos = c.puntos.filter((p) => p.nivel === "aviso").length;
  if (avisos === 0) return "Todo listo para empezar.";
  return avisos === 1
    ? "Puedes empezar, pero mira antes lo que marco con «!»."
    : `Puedes empezar, pero mira antes las ${avisos} cosas que marco con «!».`;
}

// The verdict and each point with its mark: the check's card here and in the
// conversation when the assistant ran it.
export function VeredictoChequeo({ c }: { c: DatosChequeo }) {
  const avisos = c.listo && c.puntos.some((p) => p.nivel === "aviso");
  return (
    <>
      <p class={!c.listo ? "veredicto mal" : avisos ? "veredicto aviso" : "veredicto ok"}>{textoVeredicto(c)}</p>
      <ul class="lista chequeo">
        {c.puntos.map((p, i) => (
          <li key={`${i}-${p.titulo}`} data-nivel={p.nivel}>
            <span class="icono-estado" aria-label={NIVEL[p.nivel] ?? p.nivel}>
              {MARCA[p.nivel] ?? "?"}
            </span>
            <div>
              <strong>{p.titulo}</strong>
              <p>{p.detalle}</p>
            </div>
          </li>
        ))}
      </ul>
    </>
  );
}

export interface ControlChequeo {
  carga: Carga<DatosChequeo>;
  revisar(): void;
}

// The pre-stream check, kept by the app so that it survives the view moving
// its cards around or the user visiting another tab. Once asked for, it is
// made again by itself when the scene in program or the output state changes,
// so it never speaks of a scene that is no longer there, and again on a new
// connection.
export function useChequeo(control: ControlPildora, vivo: Vivo, cerrando: boolean): ControlChequeo {
  const e = control.estado;
  const conectada = e.fase === "conectada";
  const carga = useCarga(obsChequeoPrevio, control.fallo);
  const pedido = useRef(false);
  const sesion = conectada ? e.sesion : 0;
  const huella = conectada ? huellaChequeo(vivo) : null;
  // The huella when the check last ran: "?" when it was not known yet, null
  // when it has not run on this connection.
  const ultima = useRef<string | null>(null);
  const { cargar, limpiar } = carga;

  // A new connection: what was checked belonged to the old one.
  useEffect(() => {
    limpiar();
    ultima.current = null;
  }, [sesion, limpiar]);

  useEffect(() => {
    if (huella === null || !pedido.current || cerrando) return;
    if (ultima.current === "?") {
      ultima.current = huella;
    } else if (ultima.current !== huella) {
      ultima.current = huella;
      cargar();
    }
  }, [huella, cargar, cerrando]);

  const revisar = useCallback(() => {
    pedido.current = true;
    ultima.current = huella ?? "?";
    cargar();
  }, [huella, cargar]);
  return { carga, revisar };
}

// The check found the microphone muted in OBS itself (not in Windows or on
// the device): a quick fix can take the mute off.
export function microSilenciadoEnObs(c: DatosChequeo): boolean {
  return c.puntos.some((p) => p.titulo === "Micro" && p.nivel === "mal" && p.detalle.includes("está silenciado en OBS"));
}

// The pre-stream check as a checklist.
export function Chequeo({ control, chequeo: ctl, cerrando }: { control: ControlPildora; chequeo: ControlChequeo; cerrando: boolean }) {
  const e = control.estado;
  const conectada = e.fase === "conectada";
  const chequeo = ctl.carga;
  const revisar = ctl.revisar;
  const c = conectada ? chequeo.datos : null;
  // Once pressed, the fix stays with its receipt and undo after the check
  // is made again and finds the microphone fine.
  const [arreglando, fijarArreglando] = useState(false);

  return (
    <section class="tarjeta">
      <div class="cabecera">
        <h2>Antes de empezar</h2>
        <button type="button" onClick={revisar} disabled={!conectada || cerrando || chequeo.cargando}>
          {chequeo.cargando ? "Revisando…" : c ? "Revisar otra vez" : "Revisar"}
        </button>
      </div>
      <AvisoEnlace estado={e} sinConectar="Conéctame con OBS y reviso lo importante antes de que empieces." />
      {conectada && chequeo.error ? <TextoError texto={chequeo.error} /> : null}
      {conectada && !c && !chequeo.error ? (
        <p class="suave">Reviso el micro, la escena de inicio, las escenas vacías, los clips y el rendimiento.</p>
      ) : null}
      {c ? (
        <>
          {chequeo.cuando !== null ? <p class="medido">Revisado: {momento(chequeo.cuando)}</p> : null}
          <VeredictoChequeo c={c} />
        </>
      ) : null}
      {conectada && ((c && microSilenciadoEnObs(c)) || arreglando) ? (
        <ArregloRapido tipo="micro_mudo" etiqueta="Quitar el silencio del micro" alUsar={() => fijarArreglando(true)} />
      ) : null}
    </section>
  );
}
