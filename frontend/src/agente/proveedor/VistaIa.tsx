import { useCallback, useEffect, useState } from "preact/hooks";
import { Campo } from "../../comun/Campo";
import { Columnas } from "../../comun/Columnas";
import { textoError } from "../../comun/errores";
import { numero } from "../../comun/numeros";
import { useCarga } from "../../comun/useCarga";
import { costosInforme, iaEstado, iaGuardarClave, iaOlvidarClave, PRECIO_PLAN, type IaEstado, type InformeCostos } from "./comandos";

export function textoMotor(e: IaEstado): string {
  if (e.motor === "nube") {
    return e.origen === "entorno"
      ? "Contesta la IA que se configuró en este equipo."
      : "Contesta la IA de david.";
  }
  if (e.motor === "nube-pendiente") return "La IA de david se activa en cuanto este equipo termine de darse de alta en la nube.";
  return "Sin IA: david contesta con sus respuestas de serie, que entienden peticiones cortas como «ponme la escena de juego».";
}

function textoClave(e: IaEstado): string {
  if (e.clave === "guardada") return "Hay una clave guardada en este equipo, protegida para tu usuario.";
  if (e.clave === "entorno") return "Hay una clave puesta en la configuración de este equipo (una variable de entorno).";
  return "No hay ninguna clave guardada.";
}

function dolares(n: number | null): string {
  return n === null ? "—" : `${numero(n, 2)} USD`;
}

// The engine that answers, the user's own key (saved, replaced or forgotten;
// the field never shows a saved key), and what the AI has cost against the
// monthly plan price.
export function VistaIa() {
  const [estado, fijarEstado] = useState<IaEstado | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [clave, fijarClave] = useState("");
  const [haciendo, fijarHaciendo] = useState(false);
  const [precio, fijarPrecio] = useState(String(PRECIO_PLAN));

  useEffect(() => {
    iaEstado().then(fijarEstado, (e) => fijarError(textoError(e)));
  }, []);

  const hacer = useCallback((pedir: () => Promise<IaEstado>) => {
    fijarHaciendo(true);
    fijarError(null);
    pedir().then(
      (e) => {
        fijarEstado(e);
        fijarHaciendo(false);
      },
      (e) => {
        fijarError(textoError(e));
        fijarHaciendo(false);
      },
    );
  }, []);

  const guardar = useCallback(
    (ev: Event) => {
      ev.preventDefault();
      const texto = clave;
      // The key leaves the page's state at once, whatever the answer.
      fijarClave("");
      hacer(() => iaGuardarClave(texto));
    },
    [clave, hacer],
  );

  const precioPlan = Number.parseFloat(precio.replace(",", "."));
  const pedirInforme = useCallback(
    () => costosInforme(Number.isFinite(precioPlan) ? precioPlan : PRECIO_PLAN),
    [precioPlan],
  );
  const informe = useCarga<InformeCostos>(pedirInforme, textoError);
  const cargarInforme = informe.cargar;
  useEffect(() => cargarInforme(), [cargarInforme]);

  const motor = (
    <section key="motor" class="tarjeta ia-motor">
      <h2>Motor de IA</h2>
      {estado ? <p class="motor" data-motor={estado.motor}>{textoMotor(estado)}</p> : <p class="suave">Mirando…</p>}
    </section>
  );

  const tarjetaClave = (
    <section key="clave" class="tarjeta ia-clave">
      <h2>Tu clave de IA propia</h2>
      {estado ? <p class="estado-clave">{textoClave(estado)}</p> : null}
      <p class="suave">
        No te hace falta para usar david: lo que le preguntas lo contesta la IA de david, con o sin esta clave. Guárdala solo
        si el soporte de david te lo pide; queda protegida en este PC y no se vuelve a enseñar.
      </p>
      <form onSubmit={guardar}>
        <Campo nombre="clave" etiqueta="Clave nueva">
          <input
            type="password"
            name="clave"
            autocomplete="off"
            spellcheck={false}
            value={clave}
            placeholder="Pega aquí tu clave"
            onInput={(e) => fijarClave((e.target as HTMLInputElement).value)}
          />
        </Campo>
        <button type="submit" disabled={haciendo || clave.trim() === ""}>
          Guardar clave
        </button>
        {estado?.clave === "guardada" ? (
          <button type="button" disabled={haciendo} onClick={() => hacer(iaOlvidarClave)}>
            Olvidar clave
          </button>
        ) : null}
      </form>
      {error ? (
        <p class="error" role="alert">
          {error}
        </p>
      ) : null}
    </section>
  );

  const d = informe.datos;
  // Every line of the log on this PC is the streamer's own, so the total is
  // what they spent; the per-user figures are behind «detalles».
  const gasto = (
    <section key="gasto" class="tarjeta ia-gasto">
      <h2>Gasto de IA</h2>
      {informe.error ? <p class="error">{informe.error}</p> : null}
      {d ? (
        <>
          <p class="gastado" data-dolares={d.total}>
            {d.total > 0 ? `Llevas gastado ${dolares(d.total)} en IA en este equipo.` : "Todavía no has gastado nada en IA en este equipo."}
          </p>
          <details class="detalles">
            <summary>detalles</summary>
            <Campo nombre="precioPlan" etiqueta="Precio del plan al mes (USD)">
              <input type="text" inputMode="decimal" name="precioPlan" value={precio} onChange={(e) => fijarPrecio((e.target as HTMLInputElement).value)} />
            </Campo>
            <p class="veredicto">{d.veredicto}</p>
            <dl class="cifras">
              <dt>Usuarios</dt>
              <dd>{d.usuarios}</dd>
              <dt>Total</dt>
              <dd>{dolares(d.total)}</dd>
              <dt>Media</dt>
              <dd>{dolares(d.media)}</dd>
              <dt>Mediana</dt>
              <dd>{dolares(d.mediana)}</dd>
              <dt>P90 / P99</dt>
              <dd>
                {dolares(d.p90)} / {dolares(d.p99)}
              </dd>
              <dt>El que más</dt>
              <dd>{dolares(d.peor)}</dd>
              <dt>Techo por usuario</dt>
              <dd>{dolares(d.techoPorUsuario)}</dd>
            </dl>
            {d.sobreTecho.length > 0 ? (
              <ul class="sobre-techo">
                {d.sobreTecho.map(([u, t]) => (
                  <li key={u}>
                    {u}: {dolares(t)}
                  </li>
                ))}
              </ul>
            ) : null}
          </details>
        </>
      ) : null}
      <button type="button" disabled={informe.cargando} onClick={cargarInforme}>
        Actualizar
      </button>
    </section>
  );

  return <Columnas grupos={[[motor, tarjetaClave], [gasto]]} />;
}
