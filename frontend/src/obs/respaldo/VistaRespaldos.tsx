import { TextoError } from "../../comun/TextoError";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { textoError } from "../../comun/errores";
import { relojReal, type Reloj } from "../../comun/reloj";
import { duracion, fechaLegible } from "../../comun/tiempo";
import { Columnas } from "../../comun/Columnas";
import { useCarga } from "../../comun/useCarga";
import { Diferencias } from "../../chat/Deshacer";
import { historialListar } from "../acciones/comandos";
import { AvisoEnlace } from "../AvisoEnlace";
import { esPreguntaAjeno, PreguntaArchivoAjeno, type PreguntaAjeno } from "./Ajeno";
import type { ControlPildora } from "../useEnlace";
import type { Vivo } from "../useVivo";
import {
  obsRespaldar,
  obsRespaldos,
  obsRestaurar,
  type PasoRestauracion,
  type ResultadoRestauracion,
  type ResumenRespaldo,
} from "./comandos";
import { agruparPasos, antesDe, cambiosDespues, contenidoRespaldo, resumenGrupo, resumenRestauracion } from "./formato";

// The list with what each snapshot came before, from the action history; a
// history that cannot be read leaves the list without those words.
function cargarRespaldos(): Promise<{ respaldos: ResumenRespaldo[]; etiquetas: Map<string, string> }> {
  return Promise.all([obsRespaldos(), historialListar(null).catch(() => [])]).then(([respaldos, historial]) => ({
    respaldos,
    etiquetas: antesDe(historial),
  }));
}

interface Restauracion {
  archivo: string;
  cuando: number;
  resultado?: ResultadoRestauracion;
  error?: string;
  // The snapshot is not one david wrote: asked before anything is sent.
  pregunta?: PreguntaAjeno;
  r?: ResumenRespaldo;
}

// What a restore will do that a streamer must know before saying yes: while
// OBS streams or records, what changes shows (or is recorded) at once, and
// OBS refuses to change the resolution and frame rate, so that part waits.
export function avisosRestauracion(r: ResumenRespaldo, vivo: Pick<Vivo, "escenas" | "salud">): string[] {
  const avisos: string[] = [];
  const s = vivo.salud;
  const salida = s?.emitiendo ? (s.grabando ? "emitiendo y grabando" : "emitiendo") : s?.grabando ? "grabando" : null;
  if (salida) {
    avisos.push(
      `OBS está ${salida}: lo que cambie se ${s?.emitiendo ? "verá en el directo" : "grabará"} en el momento.`,
      "La resolución y los fotogramas no se pueden cambiar mientras tanto: si el respaldo los tiene distintos, quedan pendientes; restáuralo otra vez cuando pares.",
    );
  }
  const actual = vivo.escenas?.actual;
  if (r.escenaActual && actual !== undefined && r.escenaActual !== actual) {
    const donde = s?.emitiendo ? "al aire" : "en programa";
    avisos.push(`Al final, «${r.escenaActual}» pasará a estar ${donde}${actual ? ` en lugar de «${actual}»` : ""}.`);
  }
  return avisos;
}

export interface ControlRestauracion {
  restaurando: { r: ResumenRespaldo; desde: number } | null;
  resultado: Restauracion | null;
  restaurar(r: ResumenRespaldo, confirmarAjeno?: string): void;
  cerrar(): void;
}

// A restore outlives the view: it is kept by the app, so that leaving the tab
// neither loses its result nor lets a second one start meanwhile.
export function useRestauracion(control: ControlPildora, vivo: Vivo, reloj: Reloj = relojReal): ControlRestauracion {
  const [restaurando, fijarRestaurando] = useState<{ r: ResumenRespaldo; desde: number } | null>(null);
  const [resultado, fijarResultado] = useState<Restauracion | null>(null);
  const enCurso = useRef(false);
  const { refrescar } = vivo;
  const fallo = control.fallo;

  const restaurar = useCallback(
    (r: ResumenRespaldo, confirmarAjeno?: string) => {
      if (enCurso.current) return;
      enCurso.current = true;
      fijarRestaurando({ r, desde: reloj.ahora() });
      fijarResultado(null);
      const fin = (x: Restauracion) => {
        enCurso.current = false;
        fijarRestaurando(null);
        fijarResultado(x);
        // OBS changed under the page's feet: read it again now.
        refrescar();
      };
      obsRestaurar(r.archivo, confirmarAjeno).then(
        (res) =>
          fin(
            esPreguntaAjeno(res)
              ? { archivo: r.archivo, cuando: r.cuando, pregunta: res, r }
              : { archivo: r.archivo, cuando: r.cuando, resultado: res },
          ),
        (e) => fin({ archivo: r.archivo, cuando: r.cuando, error: fallo(e) }),
      );
    },
    [fallo, refrescar, reloj],
  );
  const cerrar = useCallback(() => fijarResultado(null), []);
  return { restaurando, resultado, restaurar, cerrar };
}

// Snapshots of OBS kept by david, newest first; any of them can be put back.
export function VistaRespaldos({
  control,
  vivo,
  restauracion: ctl,
  cerrando,
  reloj = relojReal,
}: {
  control: ControlPildora;
  vivo: Vivo;
  restauracion: ControlRestauracion;
  cerrando: boolean;
  reloj?: Reloj;
}) {
  const conectada = control.estado.fase === "conectada";
  // The list comes from the folder alone and works with OBS closed.
  const lista = useCarga(cargarRespaldos, textoError);
  const [haciendo, fijarHaciendo] = useState(false);
  const [aviso, fijarAviso] = useState<{ ok: boolean; texto: string } | null>(null);
  const [confirmar, fijarConfirmar] = useState<string | null>(null);
  const { restaurando, resultado: restauracion } = ctl;

  useEffect(() => lista.cargar(), [lista.cargar]);
  // A restore writes the snapshot of the present first: it joins the list.
  useEffect(() => {
    if (restauracion?.resultado) lista.cargar();
  }, [restauracion, lista.cargar]);

  const respaldar = useCallback(() => {
    fijarHaciendo(true);
    fijarAviso(null);
    obsRespaldar().then(
      (r) => {
        fijarHaciendo(false);
        fijarAviso({ ok: true, texto: `Respaldo guardado: ${fechaLegible(r.cuando)} (${contenidoRespaldo(r)}).` });
        lista.cargar();
      },
      (e) => {
        fijarHaciendo(false);
        fijarAviso({ ok: false, texto: control.fallo(e) });
      },
    );
  }, [lista.cargar, control.fallo]);

  const restaurar = (r: ResumenRespaldo) => {
    fijarConfirmar(null);
    ctl.restaurar(r);
  };

  const ocupado = cerrando || restaurando !== null;
  const respaldos = lista.datos?.respaldos ?? [];
  const etiquetas = lista.datos?.etiquetas ?? new Map<string, string>();
  const previo = restauracion?.resultado?.respaldoPrevio
    ? respaldos.find((r) => r.archivo === restauracion.resultado?.respaldoPrevio)
    : undefined;

  const cabecera = (
    <section key="respaldos" class="tarjeta">
      <div class="cabecera">
        <h2>Respaldos de OBS</h2>
        <button type="button" class="primario" onClick={respaldar} disabled={!conectada || haciendo || ocupado}>
          {haciendo ? "Guardando…" : "Hacer un respaldo ahora"}
        </button>
      </div>
      <p class="suave">
        Antes de cada cambio en OBS guardo cómo estaba. Desde aquí puedes volver a cualquiera de esos momentos.
      </p>
      <AvisoEnlace estado={control.estado} sinConectar="Para hacer o aplicar un respaldo, conéctame con OBS." />
      {aviso ? <p class={aviso.ok ? "ok" : "error"}>{aviso.texto}</p> : null}
    </section>
  );
  const progreso = restaurando ? <Progreso key="progreso" r={restaurando.r} desde={restaurando.desde} reloj={reloj} /> : null;
  const resultado = restauracion ? (
    <ResultadoVista
      key="resultado"
      r={restauracion}
      alCerrar={ctl.cerrar}
      alDeshacer={previo && !ocupado && conectada ? () => restaurar(previo) : undefined}
      alConfirmarAjeno={(archivo) => restauracion.r && ctl.restaurar(restauracion.r, archivo)}
      ocupado={ocupado || !conectada}
    />
  ) : null;
  const guardados = (
    <section key="guardados" class="tarjeta">
      <div class="cabecera">
        <h2>Guardados</h2>
        <button type="button" onClick={lista.cargar} disabled={lista.cargando || cerrando}>
          Actualizar
        </button>
      </div>
      {lista.error ? <TextoError texto={lista.error} /> : null}
      {lista.datos && respaldos.length === 0 ? <p class="suave">Todavía no hay respaldos.</p> : null}
      <ul class="lista respaldos">
        {respaldos.map((r) => (
          <li key={r.archivo}>
            <div class="datos">
              <strong>{fechaLegible(r.cuando)}</strong>
              {etiquetas.has(r.archivo) ? <span class="antes-de">antes de: {etiquetas.get(r.archivo)}</span> : null}
              <span>{r.escenaActual ? `En programa: ${r.escenaActual}` : "Sin escena en programa"}</span>
              <span class="suave">{contenidoRespaldo(r)}</span>
            </div>
            <div class="acciones">
              {restaurando?.r.archivo === r.archivo ? (
                <span class="suave">Restaurando…</span>
              ) : confirmar === r.archivo ? null : (
                <button type="button" onClick={() => fijarConfirmar(r.archivo)} disabled={ocupado || !conectada}>
                  Restaurar
                </button>
              )}
            </div>
            {confirmar === r.archivo ? (
              <Confirmacion
                r={r}
                avisos={avisosRestauracion(r, vivo)}
                despues={cambiosDespues(respaldos, r.archivo, etiquetas)}
                puede={!ocupado && conectada}
                alAceptar={() => restaurar(r)}
                alCancelar={() => fijarConfirmar(null)}
              />
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );

  return <Columnas grupos={[[cabecera, progreso, resultado], [guardados]]} />;
}

function Confirmacion(p: {
  r: ResumenRespaldo;
  avisos: string[];
  despues: string[];
  puede: boolean;
  alAceptar: () => void;
  alCancelar: () => void;
}) {
  return (
    <div class="confirmacion" role="group" aria-label="Confirmar la restauración">
      <p>
        OBS volverá a como estaba {fechaLegible(p.r.cuando)}: escenas, fuentes, filtros y audio. No se borra nada de lo
        que hayas añadido después.
      </p>
      {p.despues.length > 0 ? (
        <div class="aviso-deshacer">
          <p class="aviso">También se deshace lo que cambiaste después:</p>
          <ul class="posteriores">
            {p.despues.map((t, i) => (
              <li key={i}>{t}</li>
            ))}
          </ul>
        </div>
      ) : null}
      {p.avisos.length > 0 ? (
        <ul class="avisos">
          {p.avisos.map((a) => (
            <li key={a}>{a}</li>
          ))}
        </ul>
      ) : null}
      <div class="acciones">
        <button type="button" class="peligro" onClick={p.alAceptar} disabled={!p.puede}>
          Sí, restaurar
        </button>
        <button type="button" onClick={p.alCancelar}>
          Cancelar
        </button>
      </div>
    </div>
  );
}

// A restore is one long command: the page shows that it runs and for how long.
function Progreso({ r, desde, reloj }: { r: ResumenRespaldo; desde: number; reloj: Reloj }) {
  const [ahora, fijarAhora] = useState(reloj.ahora());
  useEffect(() => {
    let cancelar = () => undefined as void;
    const tic = () => {
      fijarAhora(reloj.ahora());
      cancelar = reloj.despues(1000, tic);
    };
    cancelar = reloj.despues(1000, tic);
    return () => cancelar();
  }, [reloj]);
  return (
    <section class="tarjeta progreso" role="status" aria-live="polite">
      <h2>Restaurando el respaldo de {fechaLegible(r.cuando)}…</h2>
      <progress aria-label="Restaurando" />
      <p class="suave">
        Devolviendo {contenidoRespaldo(r)} a OBS · {duracion(ahora - desde)}. Los cambios se ven en OBS según llegan.
      </p>
    </section>
  );
}

function Paso({ p }: { p: PasoRestauracion }) {
  return (
    <li data-ok={p.ok ? "si" : "no"}>
      <span class="icono-estado" aria-label={p.ok ? "hecho" : "falló"}>
        {p.ok ? "✓" : "✗"}
      </span>
      <div>
        <span>{p.que}</span>
        {p.detalle ? <p class="detalle">{p.detalle}</p> : null}
      </div>
    </li>
  );
}

// What really changed first, then the totals and what failed, then the rest
// by scene and source, folded. The snapshot of the present taken before it
// undoes it.
function ResultadoVista({
  r,
  alCerrar,
  alDeshacer,
  alConfirmarAjeno,
  ocupado,
}: {
  r: Restauracion;
  alCerrar: () => void;
  alDeshacer?: () => void;
  alConfirmarAjeno: (archivo: string) => void;
  ocupado: boolean;
}) {
  const res = r.resultado;
  const fallidos = res ? res.pasos.filter((p) => !p.ok) : [];
  const { generales, grupos } = res ? agruparPasos(res.pasos) : { generales: [], grupos: [] };
  return (
    <section class="tarjeta resultado" aria-live="polite">
      <div class="cabecera">
        <h2>Restauración del respaldo de {fechaLegible(r.cuando)}</h2>
        <button type="button" onClick={alCerrar}>
          Cerrar
        </button>
      </div>
      {r.error ? <TextoError texto={r.error} /> : null}
      {r.pregunta ? (
        <PreguntaArchivoAjeno pregunta={r.pregunta} ocupado={ocupado} alConfirmar={alConfirmarAjeno} alCancelar={alCerrar} />
      ) : null}
      {res ? (
        <>
          {res.diferencias ? <Diferencias diferencias={res.diferencias} /> : null}
          <p class={res.fallidos === 0 ? "ok" : "error"}>{resumenRestauracion(res)}</p>
          {alDeshacer ? (
            <p class="suave deshacer-restauracion">
              Guardé cómo estaba OBS justo antes.{" "}
              <button type="button" onClick={alDeshacer}>
                Deshacer esta restauración
              </button>
            </p>
          ) : null}
          {fallidos.length > 0 ? (
            <>
              <h3>Lo que falló</h3>
              <ul class="lista pasos fallidos">
                {fallidos.map((p, i) => (
                  <Paso key={`f${i}`} p={p} />
                ))}
              </ul>
            </>
          ) : null}
          {generales.length > 0 ? (
            <>
              <h3>General</h3>
              <ul class="lista pasos">
                {generales.map((p, i) => (
                  <Paso key={`g${i}`} p={p} />
                ))}
              </ul>
            </>
          ) : null}
          {grupos.length > 0 ? <h3>Por escena y fuente</h3> : null}
          {grupos.map((g) => (
            <details key={g.clave} class="plegable pasos-de" data-fallidos={g.fallidos}>
              <summary>
                <span class="nombre">{g.titulo}</span> <span class="suave">{resumenGrupo(g)}</span>
              </summary>
              <ul class="lista pasos">
                {g.pasos.map((p, i) => (
                  <Paso key={i} p={p} />
                ))}
              </ul>
            </details>
          ))}
        </>
      ) : null}
    </section>
  );
}
