import { TextoError } from "../../comun/TextoError";
import { useState } from "preact/hooks";
import { Campo } from "../../comun/Campo";
import {
  obsAplicarRecomendacion,
  obsRecomendar,
  type Plataforma,
  type Prioridad,
  type Recibo,
  type Recomendacion,
} from "./comandos";
import { VistaRecibo } from "./Recibo";

const SIN_SUBIDA = "Escribe tu velocidad de subida en Mbps (la da cualquier test de velocidad).";

// The output recommendation: the upload, the platform and the preference give
// a size, frame rate and bitrate with the reasons; a second button applies it.
// A changed field forgets the last recommendation, so what is applied is
// always what is on screen.
export function TarjetaRecomendacion({ alTerminar, fallo }: { alTerminar: () => void; fallo: (e: unknown) => string }) {
  const [plataforma, fijarPlataforma] = useState<Plataforma>("twitch");
  const [prioridad, fijarPrioridad] = useState<Prioridad>("fluidez");
  const [subida, fijarSubida] = useState("");
  const [haciendo, fijarHaciendo] = useState(false);
  const [rec, fijarRec] = useState<Recomendacion | null>(null);
  const [aplicado, fijarAplicado] = useState<{ recibos: Recibo[]; avisos: string[] } | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [faltaSubida, fijarFaltaSubida] = useState(false);

  const pedido = () => ({ plataforma, prioridad, subidaMbps: Number(subida.replace(",", ".")) });
  const olvidar = () => {
    fijarRec(null);
    fijarAplicado(null);
    fijarError(null);
  };
  const correr = <T,>(p: Promise<T>, listo: (v: T) => void) => {
    fijarHaciendo(true);
    fijarError(null);
    p.then(
      (v) => {
        fijarHaciendo(false);
        listo(v);
      },
      (e) => {
        fijarHaciendo(false);
        fijarError(fallo(e));
      },
    );
  };

  return (
    <section class="tarjeta recomendacion">
      <h2>Ajuste recomendado de salida</h2>
      <Campo nombre="plataforma" etiqueta="Plataforma">
        <select name="plataforma" value={plataforma} onChange={(e) => { fijarPlataforma((e.target as HTMLSelectElement).value as Plataforma); olvidar(); }}>
          <option value="twitch">Twitch</option>
          <option value="youtube">YouTube</option>
          <option value="kick">Kick</option>
        </select>
      </Campo>
      <Campo nombre="subidaMbps" etiqueta="Tu velocidad de subida (Mbps)" error={faltaSubida ? SIN_SUBIDA : null}>
        <input type="number" name="subidaMbps" min={0} step="any" value={subida} onInput={(e) => { fijarSubida((e.target as HTMLInputElement).value); fijarFaltaSubida(false); olvidar(); }} />
      </Campo>
      <Campo nombre="prioridad" etiqueta="Prioridad">
        <select name="prioridad" value={prioridad} onChange={(e) => { fijarPrioridad((e.target as HTMLSelectElement).value as Prioridad); olvidar(); }}>
          <option value="fluidez">Fluidez</option>
          <option value="nitidez">Nitidez</option>
        </select>
      </Campo>
      <button
        type="button"
        disabled={haciendo}
        onClick={() => {
          fijarAplicado(null);
          // Without an upload figure there is nothing to recommend from.
          const p = pedido();
          if (!(p.subidaMbps > 0)) {
            fijarFaltaSubida(true);
            return;
          }
          correr(obsRecomendar(p), fijarRec);
        }}
      >
        Recomendar
      </button>
      {rec ? (
        <div class="propuesta">
          <strong class="ajuste">
            {rec.ancho}×{rec.alto} a {rec.fps} fps, {rec.kbps} kbps
          </strong>
          <ul class="porque">
            {rec.porque.map((f) => (
              <li key={f}>{f}</li>
            ))}
          </ul>
          <button
            type="button"
            disabled={haciendo}
            onClick={() =>
              correr(obsAplicarRecomendacion(pedido()), (v) => {
                fijarAplicado(v);
                alTerminar();
              })
            }
          >
            Aplicar
          </button>
        </div>
      ) : null}
      {aplicado ? (
        <div class="aplicado">
          {aplicado.recibos.map((r) => (
            <VistaRecibo key={r.accion} recibo={r} />
          ))}
          {aplicado.avisos.map((a) => (
            <TextoError key={a} texto={a} clase="aviso" />
          ))}
        </div>
      ) : null}
      {error ? <TextoError texto={error} /> : null}
    </section>
  );
}
