import { TextoError } from "../comun/TextoError";
import { useCallback, useEffect, useState } from "preact/hooks";
import { useCarga } from "../comun/useCarga";
import { ReciboChat } from "../chat/Ejecutar";
import { ejecutarAccion, type Recibo } from "./acciones/comandos";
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

type Cambio = { escena: string } & ({ recibo: Recibo } | { error: string } | { haciendo: true });

// The scenes of OBS, the program scene marked. Clicking a scene puts it on
// air, as OBS itself does, through the same action as every other form (a
// snapshot first, then a receipt with its undo); its sources open apart.
export function Escenas({ control, vivo, cerrando }: { control: ControlPildora; vivo: Vivo; cerrando: boolean }) {
  const e = control.estado;
  const conectada = e.fase === "conectada";
  const sesion = conectada ? e.sesion : 0;
  const [abierta, fijarAbierta] = useState<string | null>(null);
  const [cambio, fijarCambio] = useState<Cambio | null>(null);
  // An open scene and a receipt belong to the connection they came from.
  useEffect(() => {
    fijarAbierta(null);
    fijarCambio(null);
  }, [sesion]);
  const fallo = control.fallo;
  const refrescar = vivo.refrescar;
  const ocupado = cambio !== null && "haciendo" in cambio;
  const alAire = useCallback(
    (escena: string) => {
      fijarCambio({ escena, haciendo: true });
      ejecutarAccion("obs_cambiar_escena", { escena }).then(
        (recibo) => {
          fijarCambio({ escena, recibo });
          refrescar();
        },
        (err) => fijarCambio({ escena, error: fallo(err) }),
      );
    },
    [fallo, refrescar],
  );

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
      {conectada && vivo.errorEscenas ? <TextoError texto={vivo.errorEscenas} /> : null}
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
                <div class="fila">
                  <button
                    type="button"
                    class="fila-escena"
                    disabled={enPrograma || ocupado || cerrando}
                    title={enPrograma ? undefined : `Poner «${esc.nombre}» al aire`}
                    onClick={() => alAire(esc.nombre)}
                  >
                    <span class="nombre">{esc.nombre}</span>
                    {enPrograma ? <span class="insignia">{marcaPrograma(emitiendo)}</span> : null}
                    {cambio?.escena === esc.nombre && "haciendo" in cambio ? <span class="suave"> Poniéndola al aire…</span> : null}
                  </button>
                  <button
                    type="button"
                    class="ver-fuentes"
                    aria-expanded={abiertaEsta}
                    aria-label={`Fuentes de «${esc.nombre}»`}
                    onClick={() => fijarAbierta(abiertaEsta ? null : esc.nombre)}
                  >
                    {abiertaEsta ? "Ocultar fuentes" : "Fuentes"}
                  </button>
                </div>
                {abiertaEsta ? <Fuentes key={sesion} escena={esc.nombre} control={control} /> : null}
              </li>
            );
          })}
        </ul>
      ) : null}
      {lista && lista.escenas.length > 1 ? <p class="ayuda">Pulsa una escena para ponerla al aire.</p> : null}
      {cambio && "recibo" in cambio ? <ReciboChat key={cambio.recibo.cuando} recibo={cambio.recibo} alDeshacer={refrescar} /> : null}
      {cambio && "error" in cambio ? <TextoError texto={cambio.error} /> : null}
    </section>
  );
}

function Fuentes({ escena, control }: { escena: string; control: ControlPildora }) {
  const pedir = useCallback(() => obsListarFuentes(escena), [escena]);
  const fuentes = useCarga<Fuente[]>(pedir, control.fallo);
  useEffect(() => fuentes.cargar(), [fuentes.cargar]);

  if (fuentes.error) return <TextoError texto={fuentes.error} />;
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
