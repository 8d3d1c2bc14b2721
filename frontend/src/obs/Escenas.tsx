import { useCallback, useEffect, useState } from "preact/hooks";
import { useCarga } from "../comun/useCarga";
import { AvisoEnlace } from "./AvisoEnlace";
import { obsListarFuentes, type Fuente } from "./comandos";
import { nombreTipo } from "./tipos";
import type { ControlPildora } from "./useEnlace";
import type { Vivo } from "./useVivo";

// What to call the scene in OBS's program: "on air" only while the stream
// really goes out; otherwise it is only what OBS would send.
export function marcaPrograma(emitiendo: boolean | undefined): string {
  return emitiendo ? "Al aire" : "En programa";
}

// The scenes of OBS, the program scene marked; a scene opens to show its sources.
export function Escenas({ control, vivo, cerrando }: { control: ControlPildora; vivo: Vivo; cerrando: boolean }) {
  const e = control.estado;
  const conectada = e.fase === "conectada";
  const sesion = conectada ? e.sesion : 0;
  const [abierta, fijarAbierta] = useState<string | null>(null);
  // An open scene belongs to the connection it was opened on.
  useEffect(() => fijarAbierta(null), [sesion]);

  const lista = conectada ? vivo.escenas : null;
  const emitiendo = vivo.salud?.emitiendo;
  return (
    <section class="tarjeta">
      <div class="cabecera">
        <h2>Escenas</h2>
        <button type="button" onClick={vivo.refrescar} disabled={!conectada || cerrando}>
          Actualizar
        </button>
      </div>
      <AvisoEnlace estado={e} sinConectar="Conéctame con OBS para ver tus escenas." />
      {conectada && vivo.errorEscenas ? <p class="error">{vivo.errorEscenas}</p> : null}
      {conectada && !lista && !vivo.errorEscenas ? <p class="suave">Leyendo las escenas…</p> : null}
      {lista && lista.escenas.length === 0 ? <p class="suave">OBS no tiene escenas en esta colección.</p> : null}
      {lista && lista.escenas.length > 0 ? (
        <ul class="lista escenas">
          {lista.escenas.map((esc) => {
            const enPrograma = esc.nombre === lista.actual;
            const abiertaEsta = abierta === esc.nombre;
            return (
              <li
                key={`${esc.indice}-${esc.nombre}`}
                class={enPrograma ? (emitiendo ? "programa al-aire" : "programa") : undefined}
              >
                <button
                  type="button"
                  class="fila-escena"
                  aria-expanded={abiertaEsta}
                  onClick={() => fijarAbierta(abiertaEsta ? null : esc.nombre)}
                >
                  <span class="nombre">{esc.nombre}</span>
                  {enPrograma ? <span class="insignia">{marcaPrograma(emitiendo)}</span> : null}
                </button>
                {abiertaEsta ? <Fuentes key={sesion} escena={esc.nombre} control={control} /> : null}
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}

function Fuentes({ escena, control }: { escena: string; control: ControlPildora }) {
  const pedir = useCallback(() => obsListarFuentes(escena), [escena]);
  const fuentes = useCarga<Fuente[]>(pedir, control.fallo);
  useEffect(() => fuentes.cargar(), [fuentes.cargar]);

  if (fuentes.error) return <p class="error">{fuentes.error}</p>;
  if (!fuentes.datos) return <p class="suave">Leyendo las fuentes…</p>;
  if (fuentes.datos.length === 0) return <p class="suave">Esta escena está vacía.</p>;
  return (
    <ul class="lista fuentes">
      {fuentes.datos.map((f) => {
        const tipo = nombreTipo(f.tipo);
        return (
          <li key={`${f.id}-${f.nombre}`} class={f.visible ? undefined : "oculta"}>
            <span class="nombre">{f.nombre}</span>
            {tipo ? (
              <span class="tipo" title={f.tipo}>
                {tipo}
              </span>
            ) : null}
            <span class="visibilidad">{f.visible ? "visible" : "oculta"}</span>
          </li>
        );
      })}
    </ul>
  );
}
