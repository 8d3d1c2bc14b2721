import { useCallback, useEffect, useState } from "preact/hooks";
import { Campo } from "../comun/Campo";
import { Columnas } from "../comun/Columnas";
import { textoError } from "../comun/errores";
import type { Reloj } from "../comun/reloj";
import { TextoError } from "../comun/TextoError";
import { useCarga, type Carga } from "../comun/useCarga";
import type { Recibo } from "../obs/acciones/comandos";
import { VistaRecibo } from "../obs/acciones/Recibo";
import { repetir } from "../obs/repetir";
import { TarjetaAjustes, TarjetaInicio } from "./AjustesWindows";
import { useCambios } from "./Cambios";
import {
  filtrarProgramas,
  sistemaAbrirPrograma,
  sistemaAbrirWindowsUpdate,
  sistemaBuscarPrograma,
  sistemaInstalarPrograma,
  sistemaJuego,
  sistemaProgramas,
  textoJuego,
  type Juego,
  type ProgramaInstalado,
  type ProgramaWinget,
} from "./comandos";

// How often the tab asks whether a protected game runs.
export const CADA_JUEGO_MS = 5000;

// What one click started, and how it ended: the receipt or the failure.
type Hecho<T> = { de: T } & ({ haciendo: true } | { recibo: Recibo } | { error: string });

function correr<T>(de: T, pedir: () => Promise<Recibo>, fijar: (h: Hecho<T>) => void) {
  fijar({ de, haciendo: true });
  pedir().then(
    (recibo) => fijar({ de, recibo }),
    (e) => fijar({ de, error: textoError(e) }),
  );
}

function Resultado<T>({ hecho }: { hecho: Hecho<T> | null }) {
  if (!hecho || "haciendo" in hecho) return null;
  // Opening or installing leaves nothing to go back to: the receipt comes alone.
  return "recibo" in hecho ? <VistaRecibo recibo={hecho.recibo} /> : <TextoError texto={hecho.error} />;
}

// The protected-game guard as the tab sees it: asked every few seconds while
// the tab is on screen (and the window is not hidden), forgotten otherwise.
function useJuego(reloj: Reloj, visible: boolean): Juego | null {
  const [juego, fijarJuego] = useState<Juego | null>(null);
  useEffect(() => {
    if (!visible) {
      fijarJuego(null);
      return;
    }
    const r = repetir(reloj, CADA_JUEGO_MS, (vigente, hecho) => {
      if (document.visibilityState === "hidden") {
        hecho();
        return;
      }
      sistemaJuego().then(
        (j) => {
          if (vigente()) fijarJuego(j ?? null);
          hecho();
        },
        // A look that failed says nothing new: the notice stays as it was.
        () => hecho(),
      );
    });
    const alVolver = () => {
      if (document.visibilityState === "visible") r.ya();
    };
    document.addEventListener("visibilitychange", alVolver);
    return () => {
      document.removeEventListener("visibilitychange", alVolver);
      r.parar();
    };
  }, [reloj, visible]);
  return juego;
}

// The PC tab: the programs installed on this PC (search and open), the
// Windows settings and start-up programs (changed one at a time, each with
// its undo), installing a program with winget, the Windows Update page, and
// a notice while a game with anti-cheat runs. Kept mounted from its first visit so that an install that
// takes minutes keeps its progress and receipt while another tab is open.
export function VistaPc({ reloj, visible = true }: { reloj: Reloj; visible?: boolean }) {
  const programas = useCarga(sistemaProgramas, textoError);
  const cargar = programas.cargar;
  const [instalacion, fijarInstalacion] = useState<Hecho<ProgramaWinget> | null>(null);
  // The back end does one of these at a time: while an install runs, a list
  // or an open would only wait behind it, so they wait here, said so.
  const instalando = instalacion !== null && "haciendo" in instalacion ? instalacion.de : null;
  // Afresh on every visit (something may have been installed meanwhile), and
  // once an install is over.
  const libre = instalando === null;
  useEffect(() => {
    if (visible && libre) cargar();
  }, [visible, libre, cargar]);
  const juego = useJuego(reloj, visible);
  const cambios = useCambios();

  return (
    <div class="pc">
      {juego ? (
        <div class="aviso-juego" role="status" data-antitrampas={juego.antitrampas ? "si" : "no"}>
          {textoJuego(juego)}
        </div>
      ) : null}
      <Columnas
        grupos={[
          [<TarjetaProgramas key="programas" carga={programas} instalando={instalando} />],
          [<TarjetaAjustes key="ajustes" cambios={cambios} visible={visible} />, <TarjetaInicio key="inicio" cambios={cambios} visible={visible} />],
          [<TarjetaInstalar key="instalar" instalacion={instalacion} fijarInstalacion={fijarInstalacion} />, <TarjetaWindowsUpdate key="update" />],
        ]}
      />
    </div>
  );
}

const clave = (p: ProgramaInstalado) => `${p.nombre}\u0000${p.ruta}`;

function TarjetaProgramas({ carga, instalando }: { carga: Carga<ProgramaInstalado[]>; instalando: ProgramaWinget | null }) {
  const [filtro, fijarFiltro] = useState("");
  const [apertura, fijarApertura] = useState<Hecho<string> | null>(null);
  const abriendo = apertura !== null && "haciendo" in apertura;
  const lista = carga.datos;
  const vistos = lista ? filtrarProgramas(lista, filtro) : [];
  // The name goes as the streamer would say it: the back end finds it again
  // in a fresh list and opens that.
  const abrir = (p: ProgramaInstalado) => correr(clave(p), () => sistemaAbrirPrograma(p.nombre), fijarApertura);

  return (
    <section class="tarjeta programas">
      <div class="cabecera">
        <h2>Programas instalados</h2>
        <button type="button" disabled={carga.cargando || instalando !== null} onClick={carga.cargar}>
          Actualizar
        </button>
      </div>
      <Campo nombre="filtro" etiqueta="Buscar entre tus programas">
        <input
          type="search"
          name="filtro"
          value={filtro}
          autocomplete="off"
          spellcheck={false}
          onInput={(e) => fijarFiltro((e.target as HTMLInputElement).value)}
        />
      </Campo>
      {carga.cargando ? (
        <p class="suave cargando" role="status">
          Mirando qué programas hay en este equipo… puede tardar unos segundos.
        </p>
      ) : null}
      {carga.error ? <TextoError texto={carga.error} /> : null}
      {instalando ? (
        <p class="suave espera">Cuando termine de instalar {instalando.nombre} puedes abrir programas: voy de uno en uno.</p>
      ) : null}
      {lista && lista.length === 0 ? <p class="suave">No encontré ningún programa instalado en este equipo.</p> : null}
      {lista && lista.length > 0 && vistos.length === 0 ? (
        <p class="suave">
          Ningún programa tuyo se llama así. Si no lo tienes, búscalo en «Instalar programas».
        </p>
      ) : null}
      {vistos.length > 0 ? (
        <ul class="lista">
          {vistos.map((p) => {
            const este = apertura?.de === clave(p) ? apertura : null;
            return (
              <li key={clave(p)} data-programa={p.nombre}>
                <div class="fila">
                  <span class="nombre" title={p.ruta}>
                    {p.nombre}
                  </span>
                  <button type="button" disabled={abriendo || instalando !== null} title={`Abrir ${p.nombre}`} onClick={() => abrir(p)}>
                    {este && "haciendo" in este ? "Abriendo…" : "Abrir"}
                  </button>
                </div>
                <Resultado hecho={este} />
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}

function TarjetaInstalar({
  instalacion,
  fijarInstalacion,
}: {
  instalacion: Hecho<ProgramaWinget> | null;
  fijarInstalacion: (h: Hecho<ProgramaWinget> | null) => void;
}) {
  const [consulta, fijarConsulta] = useState("");
  const [buscando, fijarBuscando] = useState(false);
  const [encontrados, fijarEncontrados] = useState<ProgramaWinget[] | null>(null);
  const [errorBusqueda, fijarErrorBusqueda] = useState<string | null>(null);
  const instalando = instalacion !== null && "haciendo" in instalacion;

  const buscar = useCallback(
    (ev: Event) => {
      ev.preventDefault();
      fijarBuscando(true);
      fijarErrorBusqueda(null);
      fijarEncontrados(null);
      fijarInstalacion(null);
      sistemaBuscarPrograma(consulta).then(
        (r) => {
          fijarBuscando(false);
          fijarEncontrados(r.encontrados);
        },
        (e) => {
          fijarBuscando(false);
          fijarErrorBusqueda(textoError(e));
        },
      );
    },
    [consulta, fijarInstalacion],
  );
  const instalar = (p: ProgramaWinget) => correr(p, () => sistemaInstalarPrograma(p.id), fijarInstalacion);

  return (
    <section class="tarjeta instalar">
      <h2>Instalar programas</h2>
      <form class="formulario" onSubmit={buscar}>
        <Campo nombre="consulta" etiqueta="Buscar un programa para instalar">
          <input
            type="search"
            name="consulta"
            value={consulta}
            autocomplete="off"
            spellcheck={false}
            placeholder="Discord, Spotify, VLC…"
            onInput={(e) => fijarConsulta((e.target as HTMLInputElement).value)}
          />
        </Campo>
        {/* A search waits for an install to finish: one thing at a time. */}
        <button type="submit" disabled={buscando || instalando || consulta.trim() === ""}>
          Buscar
        </button>
      </form>
      {buscando ? (
        <p class="suave" role="status">
          Buscando «{consulta.trim()}»…
        </p>
      ) : null}
      {errorBusqueda ? <TextoError texto={errorBusqueda} /> : null}
      {encontrados && encontrados.length === 0 ? <p class="suave">No encontré ningún programa con ese nombre para instalar.</p> : null}
      {encontrados && encontrados.length > 0 ? (
        <table class="tabla encontrados">
          <thead>
            <tr>
              <th scope="col">Programa</th>
              <th scope="col">Versión</th>
              <th scope="col" aria-label="Instalar" />
            </tr>
          </thead>
          <tbody>
            {encontrados.map((p) => (
              <tr key={p.id} data-id={p.id}>
                <td>
                  <span class="nombre">{p.nombre}</span>
                  <small class="suave id">{p.id}</small>
                </td>
                <td class="version">{p.version || "—"}</td>
                <td>
                  <button type="button" disabled={instalando} title={`Instalar ${p.nombre}`} onClick={() => instalar(p)}>
                    {instalacion?.de.id === p.id && "haciendo" in instalacion ? "Instalando…" : "Instalar"}
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {instalacion && "haciendo" in instalacion ? (
        <div class="progreso" role="status" aria-live="polite">
          <progress aria-label={`Instalando ${instalacion.de.nombre}`} />
          <p class="suave">Instalando {instalacion.de.nombre}… puede tardar unos minutos</p>
        </div>
      ) : null}
      <Resultado hecho={instalacion} />
    </section>
  );
}

function TarjetaWindowsUpdate() {
  const [hecho, fijarHecho] = useState<Hecho<null> | null>(null);
  const abriendo = hecho !== null && "haciendo" in hecho;
  return (
    <section class="tarjeta windows-update">
      <h2>Windows Update</h2>
      <p class="suave">Las actualizaciones de Windows se buscan desde su propia pantalla: te la abro.</p>
      <button type="button" disabled={abriendo} onClick={() => correr(null, sistemaAbrirWindowsUpdate, fijarHecho)}>
        {abriendo ? "Abriendo…" : "Abrir Windows Update"}
      </button>
      <Resultado hecho={hecho} />
    </section>
  );
}
