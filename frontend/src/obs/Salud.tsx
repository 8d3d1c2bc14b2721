import { TextoError } from "../comun/TextoError";
import { useEffect, useState } from "preact/hooks";
import { ArregloRapido } from "../agente/plan/ArregloRapido";
import { comaDecimal, numero, porcentaje } from "../comun/numeros";
import { momento } from "../comun/tiempo";
import { useCarga, type Carga } from "../comun/useCarga";
import { AvisoEnlace } from "./AvisoEnlace";
import { obsDiagnosticar, type Confianza, type Diagnostico as DatosDiagnostico, type Salud as DatosSalud } from "./comandos";
import type { ControlPildora } from "./useEnlace";
import type { Vivo } from "./useVivo";

const CONFIANZA: Record<Confianza, string> = {
  alta: "bastante probable",
  media: "posible",
  baja: "poco probable",
};

function de(perdidos: number, total: number): string {
  return `${numero(perdidos, 0)} de ${numero(total, 0)}`;
}

export function cifrasSalud(s: DatosSalud): [string, string][] {
  const filas: [string, string][] = [
    ["Emisión", s.emitiendo ? "en directo" : "parada"],
    ["Grabación", s.grabando ? "grabando" : "parada"],
    ["Fotogramas por segundo", numero(s.fps, 2)],
    ["CPU", porcentaje(s.cpu)],
    ["Memoria", `${numero(s.memoriaMb)}\u00a0MB`],
  ];
  if (s.totalSalida > 0) {
    filas.push(["Perdidos al emitir", `${de(s.perdidosSalida, s.totalSalida)} (${porcentaje(s.porcentajePerdidos)})`]);
    // OBS gives the congestion as a share between 0 and 1.
    filas.push(["Congestión", porcentaje(s.congestion * 100, 0)]);
  }
  if (s.totalRender > 0) filas.push(["Sin dibujar", de(s.perdidosRender, s.totalRender)]);
  if (s.totalCodificacion > 0) filas.push(["Saltados por el codificador", de(s.perdidosCodificacion, s.totalCodificacion)]);
  return filas;
}

export function Tabla({ filas }: { filas: [string, string][] }) {
  return (
    <dl class="cifras">
      {filas.map(([etiqueta, valor]) => (
        <div key={etiqueta}>
          <dt>{etiqueta}</dt>
          <dd>{valor}</dd>
        </div>
      ))}
    </dl>
  );
}

function Medido({ cuando, texto }: { cuando: number | null; texto: string }) {
  if (cuando === null) return null;
  return (
    <p class="medido">
      {texto} {momento(cuando)}
    </p>
  );
}

// A diagnosis as the streamer reads it: the summary, each guess with how
// likely it is and what to try, the figures folded. Here and in the chat.
export function DetalleDiagnostico({ d }: { d: DatosDiagnostico }) {
  return (
    <>
      {/* The back end's figures («27.9%») in the streamer's decimal comma. */}
      <p class="resumen">{comaDecimal(d.resumen)}</p>
      {d.hipotesis.length > 0 ? (
        <ol class="hipotesis">
          {d.hipotesis.map((h) => (
            <li key={h.titulo} data-confianza={h.confianza}>
              <strong>{h.titulo}</strong> <span class="insignia">{CONFIANZA[h.confianza] ?? h.confianza}</span>
              <p>{comaDecimal(h.porque)}</p>
              {h.siguiente ? <p class="siguiente">Qué probar: {comaDecimal(h.siguiente)}</p> : null}
            </li>
          ))}
        </ol>
      ) : null}
      {d.medido.length > 0 ? (
        <details class="plegable">
          <summary>Cifras en que me baso</summary>
          <Tabla filas={d.medido.map(([e, v]) => [e, comaDecimal(v)])} />
        </details>
      ) : null}
    </>
  );
}

// Frames lost on the way out while live, enough to be seen: a lower bitrate
// is the quick fix.
export const PERDIDOS_PARA_ARREGLAR = 1; // percent

// The live figures, read every two seconds while connected.
export function Salud({ control, vivo, cerrando }: { control: ControlPildora; vivo: Vivo; cerrando: boolean }) {
  const conectada = control.estado.fase === "conectada";
  const s = conectada ? vivo.salud : null;
  // Once pressed, the fix stays with its receipt and undo when the losses stop.
  const [arreglando, fijarArreglando] = useState(false);
  const pierde = !!s && s.emitiendo && s.porcentajePerdidos >= PERDIDOS_PARA_ARREGLAR;
  return (
    <section class="tarjeta salud">
      <div class="cabecera">
        <h2>{s?.emitiendo ? "Salud del directo" : "Salud de OBS"}</h2>
        <button type="button" onClick={vivo.refrescar} disabled={!conectada || cerrando}>
          Medir ahora
        </button>
      </div>
      <AvisoEnlace estado={control.estado} sinConectar="Conéctame con OBS para ver cómo va." />
      {conectada && vivo.errorSalud ? <TextoError texto={vivo.errorSalud} /> : null}
      {s ? (
        <>
          <Medido cuando={vivo.medidoEn} texto="Medido:" />
          <Tabla filas={cifrasSalud(s)} />
        </>
      ) : null}
      {conectada && (pierde || arreglando) ? (
        <ArregloRapido tipo="frames" etiqueta="Bajar el bitrate para no perder frames" alUsar={() => fijarArreglando(true)} />
      ) : null}
    </section>
  );
}

// The diagnosis on request, kept by the app like the check; dropped on a new
// connection.
export function useDiagnostico(control: ControlPildora): Carga<DatosDiagnostico> {
  const e = control.estado;
  const diag = useCarga(obsDiagnosticar, control.fallo);
  const sesion = e.fase === "conectada" ? e.sesion : 0;
  const limpiar = diag.limpiar;
  useEffect(() => limpiar(), [sesion, limpiar]);
  return diag;
}

// The diagnosis, with the moment it was made and the figures it rests on,
// which are its own reading (not the live ones of the health section).
export function Diagnostico({ control, diag, cerrando }: { control: ControlPildora; diag: Carga<DatosDiagnostico>; cerrando: boolean }) {
  const e = control.estado;
  const conectada = e.fase === "conectada";
  const d = conectada ? diag.datos : null;

  return (
    <section class="tarjeta diagnostico">
      <div class="cabecera">
        <h2>Diagnóstico</h2>
        <button type="button" onClick={diag.cargar} disabled={!conectada || cerrando || diag.cargando}>
          {diag.cargando ? "Pensando…" : "¿Por qué va mal?"}
        </button>
      </div>
      <AvisoEnlace estado={e} sinConectar="Conéctame con OBS y te digo qué puede ir mal." />
      {conectada && diag.error ? <TextoError texto={diag.error} /> : null}
      {conectada && !d && !diag.error ? (
        <p class="suave">Si el directo va a tirones o se corta, pídemelo y miro por dónde empezaría.</p>
      ) : null}
      {d ? (
        <>
          <Medido cuando={diag.cuando} texto="Diagnóstico de" />
          <DetalleDiagnostico d={d} />
        </>
      ) : null}
    </section>
  );
}
