import { useCallback, useEffect, useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import { fechaLegible } from "../comun/tiempo";
import { useCarga } from "../comun/useCarga";
import type { ControlPildora } from "../obs/usePildora";
import { obsRespaldar, obsRespaldos, obsRestaurar, type ResultadoRestauracion, type ResumenRespaldo } from "./comandos";
import { contenidoRespaldo, resumenRestauracion } from "./formato";

interface Restauracion {
  archivo: string;
  cuando: number;
  resultado?: ResultadoRestauracion;
  error?: string;
}

// Snapshots of OBS kept by david, newest first; any of them can be put back.
export function VistaRespaldos({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  const conectada = control.estado.fase === "conectada";
  // The list comes from the folder alone and works with OBS closed.
  const lista = useCarga(obsRespaldos, textoError);
  const [haciendo, fijarHaciendo] = useState(false);
  const [aviso, fijarAviso] = useState<{ ok: boolean; texto: string } | null>(null);
  const [confirmar, fijarConfirmar] = useState<string | null>(null);
  const [restaurando, fijarRestaurando] = useState<string | null>(null);
  const [restauracion, fijarRestauracion] = useState<Restauracion | null>(null);

  useEffect(() => lista.cargar(), [lista.cargar]);

  const respaldar = useCallback(() => {
    fijarHaciendo(true);
    fijarAviso(null);
    obsRespaldar().then(
      (r) => {
        fijarHaciendo(false);
        fijarAviso({ ok: true, texto: `Respaldo guardado: ${r.archivo} (${contenidoRespaldo(r)}).` });
        lista.cargar();
      },
      (e) => {
        fijarHaciendo(false);
        fijarAviso({ ok: false, texto: control.fallo(e) });
      },
    );
  }, [lista.cargar, control.fallo]);

  const restaurar = useCallback(
    (r: ResumenRespaldo) => {
      fijarConfirmar(null);
      fijarRestaurando(r.archivo);
      fijarRestauracion(null);
      obsRestaurar(r.archivo).then(
        (resultado) => {
          fijarRestaurando(null);
          fijarRestauracion({ archivo: r.archivo, cuando: r.cuando, resultado });
        },
        (e) => {
          fijarRestaurando(null);
          fijarRestauracion({ archivo: r.archivo, cuando: r.cuando, error: control.fallo(e) });
        },
      );
    },
    [control.fallo],
  );

  const ocupado = cerrando || restaurando !== null;
  const respaldos = lista.datos ?? [];

  return (
    <div class="vista">
      <section class="tarjeta">
        <div class="cabecera">
          <h2>Respaldos de OBS</h2>
          <button type="button" class="primario" onClick={respaldar} disabled={!conectada || haciendo || ocupado}>
            {haciendo ? "Guardando…" : "Hacer un respaldo ahora"}
          </button>
        </div>
        <p class="suave">
          Antes de cada cambio en OBS guardo cómo estaba. Desde aquí puedes volver a cualquiera de esos momentos.
        </p>
        {!conectada ? <p class="suave">Para hacer o aplicar un respaldo, conéctame con OBS.</p> : null}
        {aviso ? <p class={aviso.ok ? "ok" : "error"}>{aviso.texto}</p> : null}
      </section>

      {restauracion ? <ResultadoVista r={restauracion} alCerrar={() => fijarRestauracion(null)} /> : null}

      <section class="tarjeta">
        <div class="cabecera">
          <h2>Guardados</h2>
          <button type="button" onClick={lista.cargar} disabled={lista.cargando || cerrando}>
            Actualizar
          </button>
        </div>
        {lista.error ? <p class="error">{lista.error}</p> : null}
        {lista.datos && respaldos.length === 0 ? <p class="suave">Todavía no hay respaldos.</p> : null}
        <ul class="lista respaldos">
          {respaldos.map((r) => (
            <li key={r.archivo}>
              <div class="datos">
                <strong>{fechaLegible(r.cuando)}</strong>
                <span>{r.escenaActual ? `Al aire: ${r.escenaActual}` : "Sin escena al aire"}</span>
                <span class="suave">{contenidoRespaldo(r)}</span>
              </div>
              <div class="acciones">
                {restaurando === r.archivo ? (
                  <span class="suave">Restaurando…</span>
                ) : confirmar === r.archivo ? (
                  <>
                    <button type="button" class="peligro" onClick={() => restaurar(r)} disabled={ocupado || !conectada}>
                      Sí, restaurar
                    </button>
                    <button type="button" onClick={() => fijarConfirmar(null)}>
                      Cancelar
                    </button>
                  </>
                ) : (
                  <button type="button" onClick={() => fijarConfirmar(r.archivo)} disabled={ocupado || !conectada}>
                    Restaurar
                  </button>
                )}
              </div>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}

function ResultadoVista({ r, alCerrar }: { r: Restauracion; alCerrar: () => void }) {
  return (
    <section class="tarjeta resultado" aria-live="polite">
      <div class="cabecera">
        <h2>Restauración del respaldo de {fechaLegible(r.cuando)}</h2>
        <button type="button" onClick={alCerrar}>
          Cerrar
        </button>
      </div>
      {r.error ? <p class="error">{r.error}</p> : null}
      {r.resultado ? (
        <>
          <p class={r.resultado.fallidos === 0 ? "ok" : "error"}>{resumenRestauracion(r.resultado)}</p>
          <ul class="lista pasos">
            {r.resultado.pasos.map((p, i) => (
              <li key={i} data-ok={p.ok ? "si" : "no"}>
                <span class="icono-estado" aria-label={p.ok ? "hecho" : "falló"}>
                  {p.ok ? "✓" : "✗"}
                </span>
                <div>
                  <span>{p.que}</span>
                  {p.detalle ? <p class="detalle">{p.detalle}</p> : null}
                </div>
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </section>
  );
}
