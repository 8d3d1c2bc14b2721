import { useState } from "preact/hooks";
import * as api from "./api";

const MARCA: Record<api.Nivel, string> = { bien: "✓", aviso: "!", mal: "✗" };

// The pre-stream check as a checklist.
export function ChequeoObs() {
  const [chequeo, setChequeo] = useState<api.Chequeo | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [ocupado, setOcupado] = useState(false);

  const revisar = async () => {
    setOcupado(true);
    setError(null);
    try {
      setChequeo(await api.chequeoPrevio());
    } catch (e) {
      setError(api.textoDeError(e));
    } finally {
      setOcupado(false);
    }
  };

  return (
    <section class="obs-tarjeta">
      <header>
        <h2>Antes de emitir</h2>
        <button type="button" disabled={ocupado} onClick={() => void revisar()}>
          {ocupado ? "Revisando…" : "Revisar"}
        </button>
      </header>
      {error && <p class="obs-error">{error}</p>}
      {chequeo && (
        <>
          <p class="obs-listo" data-listo={chequeo.listo}>
            {chequeo.listo ? "Todo listo para empezar." : "Hay algo que arreglar antes de empezar."}
          </p>
          <ul class="obs-chequeo">
            {chequeo.puntos.map((p) => (
              <li key={p.titulo} data-nivel={p.nivel}>
                <span class="obs-marca" aria-label={p.nivel}>
                  {MARCA[p.nivel]}
                </span>
                <div>
                  <strong>{p.titulo}</strong>
                  <p>{p.detalle}</p>
                </div>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}
