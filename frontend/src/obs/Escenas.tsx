import { useCallback, useEffect, useState } from "preact/hooks";
import { useCarga } from "../comun/useCarga";
import { obsListarEscenas, obsListarFuentes, type Fuente } from "./comandos";
import type { ControlPildora } from "./usePildora";

// The scenes of OBS, the one on air marked; a scene opens to show its sources.
export function Escenas({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  const conectada = control.estado.fase === "conectada";
  const escenas = useCarga(obsListarEscenas, control.fallo);
  const [abierta, fijarAbierta] = useState<string | null>(null);

  useEffect(() => {
    if (conectada) escenas.cargar();
  }, [conectada]);

  const lista = escenas.datos;
  return (
    <section class="tarjeta">
      <div class="cabecera">
        <h2>Escenas</h2>
        <button type="button" onClick={escenas.cargar} disabled={!conectada || escenas.cargando || cerrando}>
          {escenas.cargando ? "Leyendo…" : "Actualizar"}
        </button>
      </div>
      {escenas.error ? <p class="error">{escenas.error}</p> : null}
      {!conectada && !lista ? <p class="suave">Conéctame con OBS para ver tus escenas.</p> : null}
      {lista && lista.escenas.length === 0 ? <p class="suave">OBS no tiene escenas en esta colección.</p> : null}
      {lista && lista.escenas.length > 0 ? (
        <ul class="lista escenas">
          {lista.escenas.map((e) => {
            const alAire = e.nombre === lista.actual;
            const abiertaEsta = abierta === e.nombre;
            return (
              <li key={`${e.indice}-${e.nombre}`} class={alAire ? "al-aire" : undefined}>
                <button
                  type="button"
                  class="fila-escena"
                  aria-expanded={abiertaEsta}
                  onClick={() => fijarAbierta(abiertaEsta ? null : e.nombre)}
                >
                  <span class="nombre">{e.nombre}</span>
                  {alAire ? <span class="insignia">Al aire</span> : null}
                </button>
                {abiertaEsta ? <Fuentes escena={e.nombre} control={control} /> : null}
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
      {fuentes.datos.map((f) => (
        <li key={`${f.id}-${f.nombre}`} class={f.visible ? undefined : "oculta"}>
          <span class="nombre">{f.nombre}</span>
          {f.tipo ? <span class="tipo">{f.tipo}</span> : null}
          <span class="visibilidad">{f.visible ? "visible" : "oculta"}</span>
        </li>
      ))}
    </ul>
  );
}
