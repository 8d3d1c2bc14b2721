import { Columnas } from "../../comun/Columnas";
import { useEffect, useRef, useState } from "preact/hooks";
import { listen } from "../../appshell";
import { davidEjecutar } from "../../chat/ejecucion";
import { Campo, Interruptor } from "../../comun/Campo";
import { textoError } from "../../comun/errores";
import { TextoError } from "../../comun/TextoError";
import { fechaLegible } from "../../comun/tiempo";
import { useCarga } from "../../comun/useCarga";
import type { Recibo } from "../../obs/acciones/comandos";
import { obsListarEscenas } from "../../obs/comandos";
import { estudioCatalogo, estudioUltimo, FORMULARIO_VACIO, datosDe, type Datos } from "../disenos/comandos";
import {
  argumentosWidget,
  camarasDeMontajes,
  ESCENAS_DEL_DIRECTO,
  estudioCamaras,
  estudioDeshacerMontaje,
  estudioElegirCamara,
  escenas as nEscenas,
  estudioMontajePrevisto,
  estudioMontajes,
  estudioMontar,
  EVENTO_AVANCE,
  minutosCuenta,
  POSICIONES,
  queEs,
  textoAlAire,
  WIDGETS,
  type Avance,
  type CamaraDisponible,
  type FormWidget,
  type Montaje,
  type Quitado,
} from "./comandos";
import { directosEnPie, EscenasPrevistas, PreguntaOtroMontaje, resumenPrevisto } from "./Previsto";

// Taking a montage away, and how it went.
type Quitar = { haciendo: true } | { hecho: Quitado } | { ajeno: string } | { error: string };

// Scene building: the whole set-up (what it will make, then scene by scene
// as it goes, then what it made with its way back), the widgets for a scene
// the streamer already has, the montages made so far and the set-up's camera.
export function VistaMontaje() {
  const montajes = useCarga(estudioMontajes, textoError);
  const recargar = montajes.cargar;
  useEffect(() => recargar(), [recargar]);
  const lista = montajes.datos ?? [];
  return (
    <div class="montaje">
      <Columnas
        grupos={[
          [<TarjetaDirecto key="directo" alTerminar={recargar} montajes={montajes.datos} />],
          [
            <TarjetaWidgets key="widgets" alTerminar={recargar} montajes={montajes.datos} />,
            <TarjetaMontajes key="montajes" montajes={lista} error={montajes.error} alCambiar={recargar} />,
            <TarjetaCamara key="camara" fuentes={camarasDeMontajes(lista)} />,
          ],
        ]}
      />
    </div>
  );
}

function BotonQuitar({ archivo, alTerminar, alQuitar }: { archivo: string; alTerminar: () => void; alQuitar?: (q: Quitado) => void }) {
  const [q, fijar] = useState<Quitar | null>(null);
  // A second click lands before the button is drawn disabled.
  const enMarcha = useRef(false);
  const quitar = (confirmado?: string) => {
    if (enMarcha.current) return;
    enMarcha.current = true;
    fijar({ haciendo: true });
    estudioDeshacerMontaje(archivo, confirmado)
      .then(
        (r) => {
          if ("tipo" in r) fijar({ ajeno: r.aviso });
          else {
            fijar({ hecho: r });
            alQuitar?.(r);
          }
          alTerminar();
        },
        (e) => fijar({ error: textoError(e) }),
      )
      .finally(() => (enMarcha.current = false));
  };
  if (q && "hecho" in q) return <ReciboQuitado quitado={q.hecho} reintentar={() => quitar()} />;
  return (
    <div class="quitar">
      {q && "ajeno" in q ? (
        <>
          <TextoError texto={q.ajeno} />
          <button type="button" onClick={() => quitar(archivo)}>
            Quitarlo de todas formas
          </button>
        </>
      ) : (
        <button type="button" disabled={q !== null && "haciendo" in q} onClick={() => quitar()}>
          {q && "haciendo" in q ? "Quitando…" : "Quitar de OBS"}
        </button>
      )}
      {q && "error" in q ? <TextoError texto={q.error} /> : null}
    </div>
  );
}

// What a removal did: what failed first, then what went, and the scene OBS
// put on air when one of the montage's was there.
function ReciboQuitado({ quitado, reintentar }: { quitado: Quitado; reintentar?: () => void }) {
  const alAire = textoAlAire(quitado);
  return (
    <div class="quitar" role="status">
      {quitado.fallidas.length > 0 ? <TextoError texto={`No se pudo quitar todo. Queda: ${quitado.fallidas.join("; ")}`} /> : null}
      {quitado.fallidas.length === 0 ? (
        <p class="hecho">
          Quitado de OBS: {quitado.quitadas.join(", ") || "ya no estaba"}.
          {(quitado.conservadas ?? []).length > 0 &&
            ` Dejé ${(quitado.conservadas ?? []).join(", ")}: la usa una escena que no es del montaje.`}
        </p>
      ) : null}
      {alAire ? <p class="aviso">{alAire}</p> : null}
      {quitado.fallidas.length > 0 && reintentar ? (
        <button type="button" onClick={reintentar}>
          Volver a intentarlo
        </button>
      ) : null}
    </div>
  );
}

type Mon =
  | { haciendo: true; avances: Avance[] }
  | { hecho: Montaje; quitado?: Quitado }
  | { error: string }
  | { preguntar: Montaje[] };

function TarjetaDirecto({ alTerminar, montajes }: { alTerminar: () => void; montajes: Montaje[] | null }) {
  const catalogo = useCarga(estudioCatalogo, textoError);
  // What each scene will hold on this OBS, asked before anything is made.
  const previsto = useCarga(estudioMontajePrevisto, textoError);
  const cargarPrevisto = previsto.cargar;
  useEffect(() => cargarPrevisto(), [cargarPrevisto]);
  const cargar = catalogo.cargar;
  const [tema, fijarTema] = useState("");
  const [nombre, fijarNombre] = useState("");
  const [datos, fijarDatos] = useState<Datos>(datosDe(FORMULARIO_VACIO));
  const [estado, fijarEstado] = useState<Mon | null>(null);
  const turno = useRef(0);
  const enMarcha = useRef(false);
  const listados = useRef(new Set<string>());

  useEffect(() => {
    cargar();
    estudioUltimo().then(
      (u) => {
        if (!u) return;
        fijarDatos(u.datos);
        fijarNombre(u.datos.nombre);
        fijarTema((t) => (t === "" ? u.tema : t));
      },
      () => undefined,
    );
  }, [cargar]);

  // Scene by scene while it mounts.
  useEffect(() => {
    let fuera: (() => Promise<unknown>) | null = null;
    let vivo = true;
    listen<Avance>(EVENTO_AVANCE, (e) =>
      fijarEstado((s) => (s && "haciendo" in s ? { haciendo: true, avances: [...s.avances, e.payload] } : s)),
    ).then(
      (d) => {
        if (vivo) fuera = d;
        else void d();
      },
      () => undefined,
    );
    return () => {
      vivo = false;
      if (fuera) void fuera();
    };
  }, []);

  const temas = catalogo.datos?.temas ?? [];
  const elegido = temas.find((t) => t.id === tema) ?? temas[0] ?? null;
  const montar = (otro = false) => {
    // One set-up per click: a double click would mount it twice.
    if (!elegido || enMarcha.current) return;
    // A set-up already standing is not doubled without a word.
    const enPie = directosEnPie(montajes);
    if (!otro && enPie.length > 0) {
      fijarEstado({ preguntar: enPie });
      return;
    }
    enMarcha.current = true;
    const mio = ++turno.current;
    fijarEstado({ haciendo: true, avances: [] });
    estudioMontar(elegido.id, { ...datos, nombre })
      .then(
        (m) => {
          if (mio !== turno.current) return;
          fijarEstado({ hecho: m });
          alTerminar();
        },
        (e) => {
          if (mio === turno.current) fijarEstado({ error: textoError(e) });
        },
      )
      .finally(() => (enMarcha.current = false));
  };
  const haciendo = estado !== null && "haciendo" in estado;
  const avances = estado !== null && "haciendo" in estado ? estado.avances : [];
  const hechas = avances.length;
  const enObs = previsto.datos ?? [];
  const { vacias, ninguna } = resumenPrevisto(enObs);
  const total = enObs.length > 0 ? enObs.length - vacias.length : ESCENAS_DEL_DIRECTO.length;
  // The result stays only while its montage does: once listed and then
  // taken away from the list below, it is said so here too.
  const hecho = estado && "hecho" in estado ? estado : null;
  for (const m of montajes ?? []) listados.current.add(m.archivo);
  const sigue =
    hecho === null || !listados.current.has(hecho.hecho.archivo) || (montajes ?? []).some((m) => m.archivo === hecho.hecho.archivo);

  return (
    <section class="tarjeta montar-directo">
      <div class="cabecera">
        <h2>Montar el directo</h2>
      </div>
      {catalogo.error ? <TextoError texto={catalogo.error} /> : null}
      <Campo nombre="tema" etiqueta="Tema">
        <select name="tema" value={elegido?.id ?? ""} onChange={(e) => fijarTema((e.target as HTMLSelectElement).value)}>
          {temas.map((t) => (
            <option key={t.id} value={t.id}>
              {t.nombre}
            </option>
          ))}
        </select>
      </Campo>
      <Campo nombre="nombre" etiqueta="Nombre del canal" ayuda="Sale en los diseños. El resto de tus textos es el de la pestaña Diseños.">
        <input type="text" name="nombre" value={nombre} autocomplete="off" onInput={(e) => fijarNombre((e.target as HTMLInputElement).value)} />
      </Campo>
      <Interruptor
        nombre="ingles"
        etiqueta="Textos de serie en inglés"
        valor={datos.ingles}
        alCambiar={(v) => fijarDatos((d) => ({ ...d, ingles: v }))}
      />
      <EscenasPrevistas enObs={enObs} avances={avances} haciendo={haciendo} />
      <button type="button" class="primario" disabled={haciendo || !elegido || ninguna} onClick={() => montar()}>
        {haciendo ? `Montando… ${hechas} de ${total}` : "Montar en OBS"}
      </button>
      {estado && "preguntar" in estado ? (
        <PreguntaOtroMontaje enPie={estado.preguntar} alMontar={() => montar(true)} alDejar={() => fijarEstado(null)} />
      ) : null}
      {estado && "error" in estado ? <TextoError texto={estado.error} /> : null}
      {hecho ? (
        <div class="resultado" role="status">
          {hecho.quitado ? (
            <ReciboQuitado quitado={hecho.quitado} />
          ) : !sigue ? (
            <p class="hecho">Este montaje ya no está: se quitó de OBS.</p>
          ) : (
            <>
              {hecho.hecho.omitidas.length > 0 ? <p class="aviso">Sin poner: {hecho.hecho.omitidas.join("; ")}.</p> : null}
              <p class="hecho">
                Montado: {nEscenas(hecho.hecho.escenasCreadas.length)} ({hecho.hecho.escenasCreadas.join(", ")}).
              </p>
              {!hecho.hecho.verificado ? <p class="aviso">Al releer OBS no salía todo: revisa las escenas.</p> : null}
              <BotonQuitar
                key={hecho.hecho.archivo}
                archivo={hecho.hecho.archivo}
                alTerminar={alTerminar}
                alQuitar={(q) => fijarEstado((s) => (s && "hecho" in s ? { ...s, quitado: q } : s))}
              />
            </>
          )}
        </div>
      ) : null}
    </section>
  );
}

type Puesta = { haciendo: true } | { hecho: Recibo } | { error: string };

const FORM_WIDGET: FormWidget = {
  accion: WIDGETS[0].accion,
  escena: "",
  posicion: "",
  formato: "24",
  minutos: "5",
  cancion: "",
  canal: "",
  ingles: false,
};

function TarjetaWidgets({ alTerminar, montajes }: { alTerminar: () => void; montajes: Montaje[] | null }) {
  const escenas = useCarga(obsListarEscenas, textoError);
  const cargarEscenas = escenas.cargar;
  // OBS's scenes again whenever a montage came or went.
  useEffect(() => cargarEscenas(), [cargarEscenas, montajes]);
  const [f, fijar] = useState<FormWidget>(FORM_WIDGET);
  const [puesta, fijarPuesta] = useState<Puesta | null>(null);
  const enMarcha = useRef(false);
  const cambiar = (p: Partial<FormWidget>) => fijar((x) => ({ ...x, ...p }));
  const lista = escenas.datos?.escenas ?? [];
  const escena = f.escena !== "" ? f.escena : (lista[0]?.nombre ?? "");
  const widget = WIDGETS.find((w) => w.accion === f.accion) ?? WIDGETS[0];
  const posicion = f.posicion !== "" ? f.posicion : widget.defecto;
  const errorMinutos = widget.extras.includes("minutos") && minutosCuenta(f.minutos) === null ? "Pon de 0,25 a 180 minutos." : null;

  const poner = () => {
    // One widget per click.
    if (enMarcha.current) return;
    enMarcha.current = true;
    fijarPuesta({ haciendo: true });
    davidEjecutar(widget.accion, argumentosWidget({ ...f, escena, posicion }))
      .then(
        (r) => {
          if (r.tipo === "hecho") {
            fijarPuesta({ hecho: r.recibo });
            alTerminar();
          } else fijarPuesta({ error: r.tipo === "fallo" ? r.motivo : r.aviso });
        },
        (e) => fijarPuesta({ error: textoError(e) }),
      )
      .finally(() => (enMarcha.current = false));
  };

  return (
    <section class="tarjeta widgets">
      <div class="cabecera">
        <h2>Widgets</h2>
      </div>
      <p class="suave">Añade un widget a una escena que ya tengas. Son archivos de david: funcionan aunque david esté cerrado.</p>
      {escenas.error ? <TextoError texto={escenas.error} /> : null}
      <Campo nombre="widget" etiqueta="Widget">
        <select name="widget" value={widget.accion} onChange={(e) => cambiar({ accion: (e.target as HTMLSelectElement).value, posicion: "" })}>
          {WIDGETS.map((w) => (
            <option key={w.accion} value={w.accion}>
              {w.nombre}
            </option>
          ))}
        </select>
      </Campo>
      <Campo nombre="escena" etiqueta="Escena" ayuda={lista.length === 0 && !escenas.cargando ? "OBS no tiene escenas, o david no está conectado." : null}>
        <select name="escena" value={escena} onChange={(e) => cambiar({ escena: (e.target as HTMLSelectElement).value })}>
          {lista.map((e) => (
            <option key={e.nombre} value={e.nombre}>
              {e.nombre}
            </option>
          ))}
        </select>
      </Campo>
      <Campo nombre="posicion" etiqueta="Dónde">
        <select name="posicion" value={posicion} onChange={(e) => cambiar({ posicion: (e.target as HTMLSelectElement).value })}>
          {POSICIONES.map((p) => (
            <option key={p.palabra} value={p.palabra}>
              {p.etiqueta}
            </option>
          ))}
        </select>
      </Campo>
      {widget.extras.includes("formato") ? (
        <Campo nombre="formato" etiqueta="Hora">
          <select name="formato" value={f.formato} onChange={(e) => cambiar({ formato: (e.target as HTMLSelectElement).value })}>
            <option value="24">24 horas (15:30)</option>
            <option value="12">12 horas (03:30 PM)</option>
          </select>
        </Campo>
      ) : null}
      {widget.extras.includes("minutos") ? (
        <Campo nombre="minutos" etiqueta="Minutos" error={errorMinutos} ayuda="Empieza cada vez que la escena sale al aire.">
          <input type="text" inputMode="decimal" name="minutos" value={f.minutos} autocomplete="off" onInput={(e) => cambiar({ minutos: (e.target as HTMLInputElement).value })} />
        </Campo>
      ) : null}
      {widget.extras.includes("cancion") ? (
        <Campo nombre="cancion" etiqueta="Sonido al terminar" ayuda="Vacío: ninguno. «fanfarria», o la ruta de un archivo mp3, wav, ogg, m4a o flac de hasta 60 MB.">
          <input type="text" name="cancion" value={f.cancion} autocomplete="off" onInput={(e) => cambiar({ cancion: (e.target as HTMLInputElement).value })} />
        </Campo>
      ) : null}
      {widget.extras.includes("canal") ? (
        <Campo nombre="canal" etiqueta="Canal de Twitch" ayuda="Vacío: el que ya guardé.">
          <input type="text" name="canal" value={f.canal} autocomplete="off" onInput={(e) => cambiar({ canal: (e.target as HTMLInputElement).value })} />
        </Campo>
      ) : null}
      {widget.extras.includes("idioma") ? (
        <Interruptor nombre="ingles" etiqueta="Textos de las alertas en inglés" valor={f.ingles} alCambiar={(v) => cambiar({ ingles: v })} />
      ) : null}
      <button
        type="button"
        class="primario"
        disabled={(puesta !== null && "haciendo" in puesta) || escena === "" || errorMinutos !== null}
        onClick={poner}
      >
        {puesta && "haciendo" in puesta ? "Poniendo…" : "Poner en la escena"}
      </button>
      {puesta && "error" in puesta ? <TextoError texto={puesta.error} /> : null}
      {puesta && "hecho" in puesta ? (
        <div class="resultado" role="status">
          <p class="hecho">
            {puesta.hecho.titulo}: {puesta.hecho.despues}.
          </p>
          {puesta.hecho.respaldo !== "" ? <BotonQuitar key={puesta.hecho.respaldo} archivo={puesta.hecho.respaldo} alTerminar={alTerminar} /> : null}
        </div>
      ) : null}
    </section>
  );
}

function TarjetaMontajes({ montajes, error, alCambiar }: { montajes: Montaje[]; error: string | null; alCambiar: () => void }) {
  return (
    <section class="tarjeta montajes">
      <div class="cabecera">
        <h2>Lo que david ha montado</h2>
      </div>
      {error ? <TextoError texto={error} /> : null}
      {montajes.length === 0 && !error ? <p class="suave">Todavía nada: lo que montes saldrá aquí, con su botón para quitarlo.</p> : null}
      <ul class="lista">
        {montajes.map((m) => (
          <li key={m.archivo} data-archivo={m.archivo}>
            <span class="nombre">{queEs(m)}</span> <span class="suave">{fechaLegible(m.cuando)}</span>
            {m.escenasCreadas.length > 0 ? <span class="suave"> · {m.escenasCreadas.join(", ")}</span> : null}
            <BotonQuitar archivo={m.archivo} alTerminar={alCambiar} />
          </li>
        ))}
      </ul>
    </section>
  );
}

type Eleccion = { haciendo: true } | { hecho: CamaraDisponible } | { error: string };

function TarjetaCamara({ fuentes }: { fuentes: string[] }) {
  const [fuente, fijarFuente] = useState("");
  const [camaras, fijarCamaras] = useState<CamaraDisponible[] | { error: string } | null>(null);
  const [eleccion, fijarEleccion] = useState<Eleccion | null>(null);
  const actual = fuente !== "" ? fuente : (fuentes[0] ?? "");
  if (fuentes.length === 0) return null;
  const ver = () => {
    fijarEleccion(null);
    fijarCamaras(null);
    estudioCamaras(actual).then(fijarCamaras, (e) => fijarCamaras({ error: textoError(e) }));
  };
  const elegir = (c: CamaraDisponible) => {
    fijarEleccion({ haciendo: true });
    estudioElegirCamara(actual, c.id).then(
      (r) => fijarEleccion({ hecho: r }),
      (e) => fijarEleccion({ error: textoError(e) }),
    );
  };
  return (
    <section class="tarjeta camara">
      <div class="cabecera">
        <h2>Cámara del directo</h2>
      </div>
      {fuentes.length > 1 ? (
        <Campo nombre="fuente" etiqueta="Fuente">
          <select name="fuente" value={actual} onChange={(e) => fijarFuente((e.target as HTMLSelectElement).value)}>
            {fuentes.map((f) => (
              <option key={f} value={f}>
                {f}
              </option>
            ))}
          </select>
        </Campo>
      ) : null}
      <button type="button" onClick={ver}>
        Ver las cámaras
      </button>
      {camaras && "error" in camaras ? <TextoError texto={camaras.error} /> : null}
      {Array.isArray(camaras) ? (
        camaras.length === 0 ? (
          <p class="suave">OBS no ofrece ninguna cámara: ¿está enchufada?</p>
        ) : (
          <ul class="lista">
            {camaras.map((c) => (
              <li key={c.id}>
                <button type="button" disabled={eleccion !== null && "haciendo" in eleccion} onClick={() => elegir(c)}>
                  Usar {c.nombre}
                </button>
              </li>
            ))}
          </ul>
        )
      ) : null}
      {eleccion && "hecho" in eleccion ? (
        <p class="hecho" role="status">
          La cámara es ahora {eleccion.hecho.nombre}.
        </p>
      ) : null}
      {eleccion && "error" in eleccion ? <TextoError texto={eleccion.error} /> : null}
    </section>
  );
}
