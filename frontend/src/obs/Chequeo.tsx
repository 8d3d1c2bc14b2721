import { useCarga } from "../comun/useCarga";
import { obsChequeoPrevio, type Nivel } from "./comandos";
import type { ControlPildora } from "./usePildora";

const MARCA: Record<Nivel, string> = { bien: "✓", aviso: "!", mal: "✗" };
const NIVEL: Record<Nivel, string> = { bien: "bien", aviso: "ojo", mal: "arréglalo" };

// The pre-stream check as a checklist.
export function Chequeo({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  const conectada = control.estado.fase === "conectada";
  const chequeo = useCarga(obsChequeoPrevio, control.fallo);
  const c = chequeo.datos;

  return (
    <section class="tarjeta">
      <div class="cabecera">
        <h2>Antes de empezar</h2>
        <button type="button" onClick={chequeo.cargar} disabled={!conectada || cerrando || chequeo.cargando}>
          {chequeo.cargando ? "Revisando…" : c ? "Revisar otra vez" : "Revisar"}
        </button>
      </div>
      {chequeo.error ? <p class="error">{chequeo.error}</p> : null}
      {!c && !chequeo.error ? (
        <p class="suave">Reviso el micro, la escena de inicio, las escenas vacías, los clips y el rendimiento.</p>
      ) : null}
      {c ? (
        <>
          <p class={c.listo ? "veredicto ok" : "veredicto mal"}>
            {c.listo ? "Todo listo para empezar." : "Hay algo que arreglar antes de empezar."}
          </p>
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
      ) : null}
    </section>
  );
}
