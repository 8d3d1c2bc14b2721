import { useState } from "preact/hooks";
import * as api from "./api";

const CONFIANZA: Record<api.Confianza, string> = { alta: "muy probable", media: "probable", baja: "posible" };

// Stream health on demand, and the diagnosis that explains it.
export function SaludObs() {
  const [salud, setSalud] = useState<api.Salud | null>(null);
  const [diagnostico, setDiagnostico] = useState<api.Diagnostico | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);

  const pedir = async (que: "salud" | "diagnostico") => {
    setOcupado(true);
    setError(null);
    try {
      if (que === "salud") setSalud(await api.salud());
      else setDiagnostico(await api.diagnosticar());
    } catch (e) {
      setError(api.textoDeError(e));
    } finally {
      setOcupado(false);
    }
  };

  return (
    <section class="obs-tarjeta">
      <header>
        <h2>Salud del directo</h2>
        <div class="obs-acciones">
          <button type="button" disabled={ocupado} onClick={() => void pedir("salud")}>
            Medir
          </button>
          <button type="button" disabled={ocupado} onClick={() => void pedir("diagnostico")}>
            ¿Qué le pasa?
          </button>
        </div>
      </header>
      {error && <p class="obs-error">{error}</p>}
      {salud && (
        <dl class="obs-cifras">
          <dt>Estado</dt>
          <dd>{salud.emitiendo ? "Emitiendo" : "Sin emitir"}{salud.grabando ? " · grabando" : ""}</dd>
          <dt>FPS</dt>
          <dd>{salud.fps}</dd>
          <dt>CPU</dt>
          <dd>{salud.cpu} %</dd>
          <dt>Memoria</dt>
          <dd>{salud.memoriaMb} MB</dd>
          <dt>Perdidos al emitir</dt>
          <dd>
            {salud.perdidosSalida} de {salud.totalSalida} ({salud.porcentajePerdidos} %)
          </dd>
          <dt>Sin dibujar</dt>
          <dd>
            {salud.perdidosRender} de {salud.totalRender}
          </dd>
          <dt>Saltados por el codificador</dt>
          <dd>
            {salud.perdidosCodificacion} de {salud.totalCodificacion}
          </dd>
          <dt>Congestión</dt>
          <dd>{salud.congestion}</dd>
        </dl>
      )}
      {diagnostico && (
        <div class="obs-diagnostico">
          <p>{diagnostico.resumen}</p>
          {diagnostico.hipotesis.map((h) => (
            <article key={h.titulo} class="obs-hipotesis" data-confianza={h.confianza}>
              <h3>
                {h.titulo} <span class="obs-suave">({CONFIANZA[h.confianza]})</span>
              </h3>
              <p>{h.porque}</p>
              {h.siguiente && <p class="obs-siguiente">{h.siguiente}</p>}
            </article>
          ))}
          <table class="obs-medido">
            <tbody>
              {diagnostico.medido.map(([etiqueta, valor]) => (
                <tr key={etiqueta}>
                  <th scope="row">{etiqueta}</th>
                  <td>{valor}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
