import { useEffect, useState } from "preact/hooks";
import { Campo } from "../comun/Campo";
import { textoError } from "../comun/errores";
import { plural } from "../comun/numeros";
import { OfertaClips, clipsDeshabilitados } from "../agente/plan/OfertaClips";
import { TextoError } from "../comun/TextoError";
import { useTrabajo } from "../comun/useTrabajo";
import { autoclipAbrir, autoclipApagar, autoclipEncender, autoclipEstado, SENSIBILIDADES, type Sensibilidad } from "./autoclip";
import type { EstadoAutoclipVista, Momento } from "./useAutoclip";

const hora = (unix: number) =>
  unix > 0 ? new Date(unix * 1000).toLocaleTimeString("es-ES", { hour: "2-digit", minute: "2-digit" }) : "";

const minuto = (segundo: number) => `${Math.floor(segundo / 60)}:${String(segundo % 60).padStart(2, "0")}`;

function porQue(m: { sobreBaseDb: number | null; chatX: number | null }): string {
  const partes: string[] = [];
  if (m.sobreBaseDb !== null) partes.push(`+${m.sobreBaseDb.toFixed(0)} dB sobre tu voz normal`);
  if (m.chatX !== null) partes.push(`chat ×${m.chatX.toFixed(1)}`);
  return partes.join(" · ");
}

// Autoclip: the watcher on and off (sensitivity, the chat's channel), the
// moments it clipped with play and open-folder, and the live warnings.
export function TarjetaAutoclip({ estado }: { estado: EstadoAutoclipVista }) {
  const [sensibilidad, fijarSensibilidad] = useState<Sensibilidad>("normal");
  const [canal, fijarCanal] = useState("");
  const [micro, fijarMicro] = useState<string | null>(null);
  const { haciendo, error, correr, fijarError } = useTrabajo();
  const mirar = () => autoclipEstado().then(fijarMicro, () => undefined);
  useEffect(() => {
    void mirar();
  }, [estado.cambios]);

  const hacer = (p: () => Promise<unknown>) => correr(p, () => void mirar());
  const abrir = (ruta: string, carpeta: boolean) => {
    fijarError(null);
    autoclipAbrir(ruta, carpeta).catch((e) => fijarError(textoError(e)));
  };

  return (
    <section class="tarjeta autoclip">
      <h2>Autoclip</h2>
      {micro ? (
        <>
          <p class="estado-autoclip" data-activo="si">
            Escuchando «{micro}». Guardo un clip cuando gritas o el chat se vuelve loco.
            {estado.chat === "conectado" ? " Leyendo el chat." : estado.chat === "caido" ? " El chat se cortó; vuelvo a entrar solo." : ""}
          </p>
          {estado.obs === "caido" ? (
            <p class="obs-caido">
              Perdí OBS{estado.obsMotivo ? ` (${estado.obsMotivo})` : ""}. En cuanto vuelva sigo vigilando.
            </p>
          ) : null}
          <button type="button" disabled={haciendo} onClick={() => hacer(autoclipApagar)}>
            Apagar autoclip
          </button>
        </>
      ) : (
        <>
          <p class="estado-autoclip" data-activo="no">
            Apagado. Encendido, escucha tu micro y tu chat y guarda solo los mejores momentos con la repetición instantánea de OBS.
          </p>
          {estado.fin?.motivo ? <p class="fin-autoclip suave">Se paró: {estado.fin.motivo}</p> : null}
          <Campo nombre="sensibilidad" etiqueta="Sensibilidad">
            <select
              name="sensibilidad"
              value={sensibilidad}
              onChange={(e) => fijarSensibilidad((e.target as HTMLSelectElement).value as Sensibilidad)}
            >
              {SENSIBILIDADES.map((s) => (
                <option key={s.valor} value={s.valor}>
                  {s.nombre}
                </option>
              ))}
            </select>
          </Campo>
          <Campo nombre="canal-autoclip" etiqueta="Canal de Twitch para el chat (opcional)">
            <input
              name="canal-autoclip"
              value={canal}
              placeholder="tu_canal"
              onInput={(e) => fijarCanal((e.target as HTMLInputElement).value)}
            />
          </Campo>
          <button type="button" disabled={haciendo} onClick={() => hacer(() => autoclipEncender(sensibilidad, canal))}>
            Encender autoclip
          </button>
        </>
      )}
      {error ? <TextoError texto={error} /> : null}
      {/* The replay buffer off in OBS's settings: the plan that switches it on, not a dead end. */}
      {error && clipsDeshabilitados(error) ? <OfertaClips /> : null}

      {estado.avisos.length > 0 ? (
        <div class="avisos-directo">
          <h3>Avisos del directo</h3>
          <ul>
            {estado.avisos.map((a) => (
              <li key={a.n} class="aviso-directo">
                {a.texto}
              </li>
            ))}
          </ul>
        </div>
      ) : null}

      {estado.resumen ? (
        <div class="resumen-directo">
          <h3>Lo mejor del último directo ({plural(estado.resumen.total, "clip", "clips")})</h3>
          <ul>
            {estado.resumen.mejores.map((m) => (
              <li key={m.ruta} class="mejor-clip">
                <span class="minuto">{minuto(m.segundo)}</span> <span class="por-que">{porQue(m)}</span>{" "}
                <button type="button" onClick={() => abrir(m.ruta, false)}>
                  Ver
                </button>
              </li>
            ))}
          </ul>
        </div>
      ) : null}

      <h3>Momentos</h3>
      {estado.momentos.length === 0 ? <p class="suave">Todavía no he guardado ningún clip.</p> : null}
      <ul class="momentos">
        {estado.momentos.map((m) => (
          <FilaMomento key={m.n} m={m} abrir={abrir} />
        ))}
      </ul>
    </section>
  );
}

function FilaMomento({ m, abrir }: { m: Momento; abrir: (ruta: string, carpeta: boolean) => void }) {
  if (m.ruta === null) {
    return (
      <li class="momento" data-guardado="no">
        <TextoError texto={`No se pudo guardar un clip: ${m.motivo ?? ""}`} />
      </li>
    );
  }
  const ruta = m.ruta;
  return (
    <li class="momento" data-guardado="si">
      <span class="hora">{hora(m.cuando)}</span> <span class="por-que">{porQue(m)}</span>{" "}
      <button type="button" onClick={() => abrir(ruta, false)}>
        Ver
      </button>{" "}
      <button type="button" onClick={() => abrir(ruta, true)}>
        Abrir carpeta
      </button>
    </li>
  );
}
