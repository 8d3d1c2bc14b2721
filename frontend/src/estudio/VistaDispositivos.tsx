import { momento } from "../comun/tiempo";
import { numero } from "../comun/numeros";
import { Campo } from "../comun/Campo";
import { TextoError } from "../comun/TextoError";
import { useEffect, useState } from "preact/hooks";
import { useTrabajo } from "../comun/useTrabajo";
import { TarjetaStreamDeck } from "./streamdeck/TarjetaStreamDeck";
import {
  deshacerGoxlr,
  elgatoLeer,
  elgatoLuzPlanes,
  elgatoPoner,
  elgatoUsarEnPlanes,
  goxlrAplicar,
  goxlrEstado,
  streamlabsEstado,
  voicemeeterAplicar,
  voicemeeterDeshacer,
  voicemeeterEstado,
  type CambioGoxlr,
  type CambioVm,
  type EstadoGoxlr,
  type EstadoVm,
  type Luz,
  type ReciboGoxlr,
  type ReciboVm,
} from "./comandos";


const valorNumero = (e: Event) => Number((e.target as HTMLInputElement).value);

// The studio's devices: Elgato lights, the GoXLR, VoiceMeeter, and whether
// Streamlabs Desktop is open.
export function VistaDispositivos() {
  return (
    <div class="vista dispositivos">
      <p class="suave planes">
        Aquí cambias tú cada aparato. Los planes que te propone david en la conversación también pueden cambiar las
        luces, el GoXLR, VoiceMeeter y Streamlabs Desktop, con su forma de deshacer cada paso.
      </p>
      <TarjetaLuces />
      <TarjetaGoxlr />
      <TarjetaVoicemeeter />
      <TarjetaStreamlabs />
      <TarjetaStreamDeck />
    </div>
  );
}

// Whether Streamlabs Desktop answers on its pipe: looked at when the tab opens
// and on request. This screen changes nothing in it.
function TarjetaStreamlabs() {
  const [abierto, fijarAbierto] = useState<boolean | null>(null);
  const [mirado, fijarMirado] = useState<number | null>(null);
  const t = useTrabajo();
  // Each look says when it was made: the same answer twice still shows the
  // second look happened.
  const mirar = () =>
    t.correr(streamlabsEstado, (r) => {
      fijarAbierto(r.abierto);
      fijarMirado(Date.now());
    });
  useEffect(() => mirar(), []);
  const estado =
    abierto === null
      ? null
      : abierto
        ? "Abierto: david puede hablar con él."
        : "No está abierto, o no deja que otros programas lo manejen.";
  return (
    <section class="tarjeta streamlabs">
      <h2>Streamlabs Desktop</h2>
      {t.haciendo ? <p class="suave">Mirando si está abierto…</p> : null}
      {!t.haciendo && estado ? (
        <p class="estado-streamlabs" data-abierto={abierto ? "si" : "no"}>
          {estado}
          {mirado !== null ? <span class="suave mirado"> Comprobado {momento(mirado).replace(/^hoy, /, "a las ")}.</span> : null}
        </p>
      ) : null}
      {t.error ? <TextoError texto={t.error} /> : null}
      <button type="button" disabled={t.haciendo} onClick={mirar}>
        Comprobar otra vez
      </button>
      <p class="suave">Esta pantalla no lo toca.</p>
    </section>
  );
}

function TarjetaLuces() {
  const [direccion, fijarDireccion] = useState("");
  const [luces, fijarLuces] = useState<Luz[] | null>(null);
  const [borrador, fijarBorrador] = useState<Luz | null>(null);
  const t = useTrabajo();
  const mostrar = (l: Luz[]) => {
    fijarLuces(l);
    fijarBorrador(l[0] ?? null);
  };
  const poner = (luz: Luz) => t.correr(() => elgatoPoner(direccion, luz), mostrar);
  // The light plans use; a read that fails just leaves it unsaid.
  const [dePlanes, fijarDePlanes] = useState<string | null>(null);
  useEffect(() => {
    elgatoLuzPlanes().then(fijarDePlanes, () => undefined);
  }, []);

  return (
    <section class="tarjeta luces">
      <h2>Luces Elgato</h2>
      <Campo nombre="direccion" etiqueta="IP de la luz">
        <input name="direccion" value={direccion} placeholder="192.168.1.50" onInput={(e) => fijarDireccion((e.target as HTMLInputElement).value)} />
      </Campo>
      <button type="button" disabled={t.haciendo} onClick={() => t.correr(() => elgatoLeer(direccion), mostrar)}>
        Leer luz
      </button>
      <p class="luz-planes">
        {dePlanes ? `Los planes de david usan la luz ${dePlanes}.` : "Los planes de david todavía no tienen luz: lee una y pulsa «Usar en los planes»."}
      </p>
      {t.error ? <TextoError texto={t.error} /> : null}
      {luces && luces.length === 0 ? <p>La luz no dijo cómo está.</p> : null}
      {luces && luces.length > 0 && borrador ? (
        <div class="luz">
          <p class="estado-luz">
            {luces[0].encendida ? "Encendida" : "Apagada"}, {luces[0].brillo} %, {luces[0].color ? `color (tono ${Math.round(luces[0].color.tono)}°)` : `${luces[0].kelvin} K`}
          </p>
          <button type="button" disabled={t.haciendo} onClick={() => poner({ ...luces[0], encendida: !luces[0].encendida })}>
            {luces[0].encendida ? "Apagar" : "Encender"}
          </button>
          <Campo nombre="brillo" etiqueta="Brillo (%)">
            <input type="range" name="brillo" min={0} max={100} value={borrador.brillo} onInput={(e) => fijarBorrador({ ...borrador, brillo: valorNumero(e) })} />
          </Campo>
          <Campo nombre="kelvin" etiqueta="Temperatura (K)">
            <input type="range" name="kelvin" min={2900} max={7000} step={50} value={borrador.kelvin} onInput={(e) => fijarBorrador({ ...borrador, kelvin: valorNumero(e), color: undefined })} />
          </Campo>
          <button type="button" disabled={t.haciendo} onClick={() => poner(borrador)}>
            Aplicar luz
          </button>
          <button type="button" disabled={t.haciendo} onClick={() => t.correr(() => elgatoUsarEnPlanes(direccion), fijarDePlanes)}>
            Usar en los planes
          </button>
        </div>
      ) : null}
    </section>
  );
}

interface HechoGoxlr {
  cambio: CambioGoxlr;
  recibo: ReciboGoxlr;
}

function LineaRecibo({ titulo, antes, despues, verificado, deshacer, haciendo }: {
  titulo: string;
  antes: string;
  despues: string;
  verificado: boolean;
  deshacer: (() => void) | null;
  haciendo: boolean;
}) {
  return (
    <li class="recibo">
      <span>
        {titulo}: {antes || "—"} → {despues || "—"}
      </span>{" "}
      <span class={verificado ? "ok" : "aviso"}>{verificado ? "comprobado" : "sin comprobar"}</span>
      {deshacer ? (
        <button type="button" disabled={haciendo} onClick={deshacer}>
          Deshacer
        </button>
      ) : null}
    </li>
  );
}

// The receipts a card keeps on screen, newest first: a streamer's whole
// evening of changes would otherwise pile up in the page.
export const MAXIMO_RECIBOS = 20;

function TarjetaGoxlr() {
  const [estado, fijarEstado] = useState<EstadoGoxlr | null>(null);
  const [hechos, fijarHechos] = useState<HechoGoxlr[]>([]);
  const t = useTrabajo();
  const leer = () => t.correr(goxlrEstado, fijarEstado);
  const aplicar = (cambio: CambioGoxlr) =>
    t.correr(
      () => goxlrAplicar(cambio),
      (recibo) => {
        fijarHechos((h) => [{ cambio, recibo }, ...h].slice(0, MAXIMO_RECIBOS));
        goxlrEstado().then(fijarEstado, () => undefined);
      },
    );

  return (
    <section class="tarjeta goxlr">
      <h2>GoXLR</h2>
      <button type="button" disabled={t.haciendo} onClick={leer}>
        Leer GoXLR
      </button>
      {t.error ? <TextoError texto={t.error} /> : null}
      {estado && estado.mezcladores.length === 0 ? <p>No hay ningún GoXLR conectado.</p> : null}
      {estado?.mezcladores.map((m) => (
        <div class="mezclador" key={m.serie} data-serie={m.serie}>
          <h3>
            {m.modelo} {m.serie}
          </h3>
          <Campo nombre="perfil" etiqueta="Perfil">
            <select name="perfil" value={m.perfil} onChange={(e) => {
                const nombre = (e.target as HTMLSelectElement).value;
                // Only a profile the streamer picked: the select also reports the one already loaded.
                if (nombre !== m.perfil) aplicar({ que: "perfil", serie: m.serie, nombre });
              }}>
              {estado.perfiles.map((p) => (
                <option key={p} value={p}>
                  {p}
                </option>
              ))}
            </select>
          </Campo>
          <ul class="volumenes">
            {m.volumenes.map(([canal, pct]) => (
              <li key={canal}>
                <label>
                  {canal}
                  <input type="number" name={`volumen-${canal}`} min={0} max={100} value={pct} onChange={(e) => aplicar({ que: "volumen", serie: m.serie, canal, porcentaje: valorNumero(e) })} />
                </label>
              </li>
            ))}
          </ul>
          <ul class="faders">
            {m.faders.map((f) => (
              <li key={f.fader}>
                Fader {f.fader} ({f.canal}): {f.silencio}{" "}
                <button type="button" disabled={t.haciendo} onClick={() => aplicar({ que: "silencio", serie: m.serie, fader: f.fader, estado: f.silencio === "Unmuted" ? "MutedToAll" : "Unmuted" })}>
                  {f.silencio === "Unmuted" ? `Silenciar ${f.fader}` : `Activar ${f.fader}`}
                </button>
              </li>
            ))}
          </ul>
        </div>
      ))}
      {hechos.length > 0 ? (
        <ul class="recibos">
          {hechos.map((h, i) => {
            const inverso = deshacerGoxlr(h.cambio, h.recibo);
            return <LineaRecibo key={i} {...h.recibo} haciendo={t.haciendo} deshacer={inverso ? () => aplicar(inverso) : null} />;
          })}
        </ul>
      ) : null}
    </section>
  );
}

const db = (x: number | null) => (x === null ? "—" : `${numero(x, 1)} dB`);

function TarjetaVoicemeeter() {
  const [estado, fijarEstado] = useState<EstadoVm | null>(null);
  const [recibos, fijarRecibos] = useState<ReciboVm[]>([]);
  const t = useTrabajo();
  const leer = () => t.correr(voicemeeterEstado, fijarEstado);
  const anotar = (r: ReciboVm) => {
    fijarRecibos((l) => [r, ...l].slice(0, MAXIMO_RECIBOS));
    voicemeeterEstado().then(fijarEstado, () => undefined);
  };
  const aplicar = (cambio: CambioVm) => t.correr(() => voicemeeterAplicar(cambio), anotar);
  const deshacer = (r: ReciboVm) => (r.antes === null ? null : () => t.correr(() => voicemeeterDeshacer(r.parametro, r.antes as number), anotar));
  const buses = estado?.salidas.map((s) => s.nombre) ?? [];

  return (
    <section class="tarjeta voicemeeter">
      <h2>VoiceMeeter</h2>
      <button type="button" disabled={t.haciendo} onClick={leer}>
        Leer VoiceMeeter
      </button>
      {t.error ? <TextoError texto={t.error} /> : null}
      {estado ? (
        <div class="mezcla">
          <h3>{estado.nombre}</h3>
          <table>
            <tbody>
              {estado.entradas.map((c) => (
                <tr key={`e${c.indice}`} data-canal={c.nombre}>
                  <th>{c.nombre}</th>
                  <td>
                    <input type="number" name={`ganancia-${c.indice}`} min={-60} max={12} step="any" value={c.gananciaDb ?? ""} onChange={(e) => aplicar({ que: "gananciaEntrada", indice: c.indice, db: valorNumero(e) })} />
                  </td>
                  <td>
                    <button type="button" disabled={t.haciendo} onClick={() => aplicar({ que: "silencioEntrada", indice: c.indice, silenciada: !c.silenciado })}>
                      {c.silenciado ? "Activar" : "Silenciar"}
                    </button>
                  </td>
                  <td>
                    {buses.map((b) => (
                      <label key={b} class="ruta">
                        <input type="checkbox" name={`ruta-${c.indice}-${b}`} checked={c.rutas.includes(b)} onChange={() => aplicar({ que: "ruta", indice: c.indice, ruta: b, activa: !c.rutas.includes(b) })} />
                        {b}
                      </label>
                    ))}
                  </td>
                </tr>
              ))}
              {estado.salidas.map((c) => (
                <tr key={`s${c.indice}`} data-canal={c.nombre}>
                  <th>Salida {c.nombre}</th>
                  <td>{db(c.gananciaDb)}</td>
                  <td>
                    <button type="button" disabled={t.haciendo} onClick={() => aplicar({ que: "silencioSalida", indice: c.indice, silenciada: !c.silenciado })}>
                      {c.silenciado ? `Activar ${c.nombre}` : `Silenciar ${c.nombre}`}
                    </button>
                  </td>
                  <td />
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : null}
      {recibos.length > 0 ? (
        <ul class="recibos">
          {recibos.map((r, i) => (
            <LineaRecibo
              key={i}
              titulo={r.parametro}
              antes={r.antes === null ? "" : String(r.antes)}
              despues={r.despues === null ? "" : String(r.despues)}
              verificado={r.verificado}
              haciendo={t.haciendo}
              deshacer={deshacer(r)}
            />
          ))}
        </ul>
      ) : null}
    </section>
  );
}
