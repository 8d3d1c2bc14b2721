import { useEffect, useRef, useState } from "preact/hooks";
import { Campo, Interruptor } from "../../comun/Campo";
import { BotonCopiar } from "../../comun/Copiar";
import { textoError } from "../../comun/errores";
import type { Reloj } from "../../comun/reloj";
import { TextoError } from "../../comun/TextoError";
import { useCarga } from "../../comun/useCarga";
import {
  avisoLista,
  avisoMinutos,
  avisoTexto,
  datosDe,
  estudioCatalogo,
  estudioDisenosEnObs,
  estudioEscribir,
  estudioUltimo,
  estudioVistaPrevia,
  FORMULARIO_VACIO,
  formularioDe,
  LIMITES,
  minutosDe,
  textoEnObs,
  type Catalogo,
  type DisenosEnObs,
  type Escrito,
  type Formulario,
  type Pieza,
  type Tema,
  type Ultimo,
} from "./comandos";
import { davidDeshacer } from "../../chat/ejecucion";
import { VistaPagina } from "./VistaPagina";
import { avisarCambio } from "../../obs/acciones/cambios";

// How long the form waits after the last key before the previews are drawn again.
export const ESPERA_PREVIA_MS = 300;

type Previa = { html: string } | { error: string };

// A write and how it ended. `respaldo` names the pages it replaced, which
// the undo puts back; `previo` is the last choice before it, which the undo
// writes again when no page was replaced.
type Escritura =
  | { tema: Tema; haciendo: true }
  | { tema: Tema; escritos: Escrito[]; respaldo: string | null; previo: Ultimo | null; deshecho?: Deshacer }
  | { tema: Tema; error: string };

type Deshacer = { haciendo: true } | { hecho: Tema | null } | { error: string };
type Escrita = Extract<Escritura, { escritos: Escrito[] }>;

// The undo of a write that replaced pages: the pages of before back through
// the same undo as every receipt's.
async function devolverPaginas(respaldo: string, titulo: string): Promise<void> {
  const r = await davidDeshacer(respaldo, titulo);
  if (r.tipo === "hecho") {
    if (r.informe.fallidos > 0) throw "No pude volver a poner todos los diseños de antes.";
    return;
  }
  throw "motivo" in r ? r.motivo : r.aviso;
}

// The studio designer: the streamer's texts with what the pages will keep of
// them, every theme side by side drawn with those texts, and writing one
// theme's pages for OBS, with a way back to the pages written before.
export function VistaDisenos({ reloj }: { reloj: Reloj }) {
  const catalogo = useCarga(estudioCatalogo, textoError);
  const cargarCatalogo = catalogo.cargar;
  const [form, fijarForm] = useState<Formulario>(FORMULARIO_VACIO);
  const [ultimoTema, fijarUltimoTema] = useState<string | null>(null);
  const [pieza, fijarPieza] = useState<string | null>(null);
  const [escritura, fijarEscritura] = useState<Escritura | null>(null);
  const [enObs, fijarEnObs] = useState<DisenosEnObs | null>(null);
  const tocado = useRef(false);

  useEffect(() => {
    cargarCatalogo();
    // The last choice fills the form, unless the streamer already typed.
    estudioUltimo().then(
      (u) => {
        if (!u || tocado.current) return;
        fijarForm(formularioDe(u.datos));
        fijarUltimoTema(u.tema);
      },
      () => undefined,
    );
  }, [cargarCatalogo]);

  const cambiar = (parte: Partial<Formulario>) => {
    tocado.current = true;
    fijarForm((f) => ({ ...f, ...parte }));
  };

  const cat = catalogo.datos;
  const piezaActual: Pieza | null = cat ? (cat.disenos.find((p) => p.id === pieza) ?? cat.disenos[0] ?? null) : null;
  const previas = usePrevias(cat, piezaActual, form, reloj);
  const errorMinutos = avisoMinutos(form.minutos);
  const ocupado = escritura !== null && ("haciendo" in escritura || ("deshecho" in escritura && escritura.deshecho !== undefined && "haciendo" in escritura.deshecho));

  const escribir = (tema: Tema) => {
    const datos = datosDe(form);
    fijarEscritura({ tema, haciendo: true });
    // The choice before this write, read right now: the undo writes it back.
    const previo = estudioUltimo().catch(() => null);
    previo
      .then((p) => estudioEscribir(tema.id, datos).then((r) => ({ p, r })))
      .then(
        ({ p, r }) => {
          fijarEscritura({ tema, escritos: r.escritos, respaldo: r.respaldo, previo: p });
          avisarCambio();
          // What OBS shows of them, read from OBS: never assumed.
          fijarEnObs(null);
          estudioDisenosEnObs(tema.id).then(fijarEnObs, () =>
            fijarEnObs({ conectado: false, leido: false, navegador: false, fuentes: [] }),
          );
          if (tema.id !== "kit") fijarUltimoTema(tema.id);
        },
        (e) => fijarEscritura({ tema, error: textoError(e) }),
      );
  };

  const deshacer = (e: Escrita, temaPrevio: Tema | null, previo: Ultimo | null) => {
    fijarEscritura({ ...e, deshecho: { haciendo: true } });
    const vuelta =
      e.respaldo !== null
        ? devolverPaginas(e.respaldo, `Diseños «${e.tema.nombre}»`)
        : previo
          ? estudioEscribir(previo.tema, previo.datos).then(() => undefined)
          : Promise.resolve();
    vuelta.then(
      () => {
        fijarEscritura({ ...e, deshecho: { hecho: e.respaldo !== null ? null : temaPrevio } });
        avisarCambio();
        if (previo) {
          fijarUltimoTema(previo.tema);
          tocado.current = true;
          fijarForm(formularioDe(previo.datos));
        }
      },
      (err) => fijarEscritura({ ...e, deshecho: { error: textoError(err) } }),
    );
  };

  return (
    <div class="disenos">
      <TarjetaDatos form={form} cambiar={cambiar} errorMinutos={errorMinutos} />
      <section class="tarjeta temas">
        <div class="cabecera">
          <h2>Temas</h2>
        </div>
        {catalogo.cargando && !cat ? (
          <p class="suave" role="status">
            Preparando los temas…
          </p>
        ) : null}
        {catalogo.error ? (
          <>
            <TextoError texto={catalogo.error} />
            <button type="button" onClick={cargarCatalogo}>
              Reintentar
            </button>
          </>
        ) : null}
        {cat && piezaActual ? (
          <>
            <div class="piezas" role="tablist" aria-label="Diseño que ves">
              {cat.disenos.map((p) => (
                <button
                  key={p.id}
                  type="button"
                  role="tab"
                  class="pieza"
                  aria-selected={p.id === piezaActual.id}
                  onClick={() => fijarPieza(p.id)}
                >
                  {p.nombre}
                </button>
              ))}
            </div>
            <p class="suave">
              {piezaActual.capa
                ? `${piezaActual.nombre} va encima del juego o de la cámara: lo que ves a cuadros queda transparente.`
                : `${piezaActual.nombre} ocupa toda la pantalla.`}{" "}
              Así lo verá tu público; la cuenta atrás, el cambio de mensajes y las alertas se mueven solo en OBS.
            </p>
            <ul class="rejilla-temas">
              {cat.temas.map((t) => {
                const previa = previas.get(t.id);
                const escribiendo = escritura !== null && "haciendo" in escritura && escritura.tema.id === t.id;
                return (
                  <li key={t.id} class="tema" data-tema={t.nombre} data-ultimo={t.id === ultimoTema ? "si" : undefined}>
                    <div class="fila">
                      <span class="nombre">{t.nombre}</span>
                      {t.id === ultimoTema ? <span class="suave en-uso">el último que escribiste</span> : null}
                    </div>
                    <div class="marco-previa" data-capa={piezaActual.capa ? "si" : "no"}>
                      {previa && "html" in previa ? (
                        <VistaPagina
                          html={previa.html}
                          ancho={piezaActual.ancho}
                          alto={piezaActual.alto}
                          titulo={`${piezaActual.nombre} con el tema ${t.nombre}`}
                        />
                      ) : null}
                      {previa && "error" in previa ? <TextoError texto={previa.error} /> : null}
                    </div>
                    <button
                      type="button"
                      class="primario"
                      disabled={ocupado || minutosDe(form.minutos) === null}
                      onClick={() => escribir(t)}
                    >
                      {escribiendo ? "Escribiendo…" : `Escribir con ${t.nombre}`}
                    </button>
                  </li>
                );
              })}
            </ul>
          </>
        ) : null}
      </section>
      {escritura && !("haciendo" in escritura) ? (
        <TarjetaEscritos escritura={escritura} catalogo={cat} enObs={enObs} deshacer={deshacer} ocupado={ocupado} />
      ) : null}
    </div>
  );
}

// The previews of one piece in every theme, drawn again a moment after the
// last change. An answer that comes after a newer request is dropped.
function usePrevias(cat: Catalogo | null, pieza: Pieza | null, form: Formulario, reloj: Reloj): Map<string, Previa> {
  const [previas, fijarPrevias] = useState<Map<string, Previa>>(new Map());
  const turno = useRef(0);
  // The piece and themes of the drawings on screen.
  const vistos = useRef("");
  const clave = JSON.stringify(datosDe(form));
  const temas = cat ? cat.temas.map((t) => t.id).join(",") : "";
  const piezaId = pieza?.id ?? "";
  useEffect(() => {
    if (!cat || piezaId === "") return;
    const mio = ++turno.current;
    const pedir = () => {
      const datos = JSON.parse(clave);
      for (const t of cat.temas) {
        estudioVistaPrevia(piezaId, t.id, datos).then(
          (html) => {
            if (mio === turno.current) fijarPrevias((m) => new Map(m).set(t.id, { html }));
          },
          (e) => {
            if (mio === turno.current) fijarPrevias((m) => new Map(m).set(t.id, { error: textoError(e) }));
          },
        );
      }
    };
    // The first drawing and a new piece go at once (the old piece's drawings
    // would be the wrong size); typing waits for a pause.
    const ahora = `${piezaId}|${temas}`;
    if (vistos.current !== ahora) {
      vistos.current = ahora;
      fijarPrevias(new Map());
      pedir();
      return;
    }
    return reloj.despues(ESPERA_PREVIA_MS, pedir);
  }, [cat, temas, piezaId, clave, reloj]);
  return previas;
}

function Contador({ cuenta, pasado }: { cuenta: string; pasado: boolean }) {
  return (
    <span class="cuenta" data-pasado={pasado ? "si" : undefined}>
      {cuenta}
    </span>
  );
}

function TarjetaDatos({
  form,
  cambiar,
  errorMinutos,
}: {
  form: Formulario;
  cambiar: (p: Partial<Formulario>) => void;
  errorMinutos: string | null;
}) {
  const texto = (nombre: "nombre" | "titulo" | "subtitulo", etiqueta: string, limite: number, ayuda: string) => {
    const a = avisoTexto(form[nombre], limite);
    return (
      <Campo nombre={nombre} etiqueta={etiqueta} error={a.aviso} ayuda={ayuda}>
        <div class="con-cuenta">
          <input
            type="text"
            name={nombre}
            value={form[nombre]}
            autocomplete="off"
            onInput={(e) => cambiar({ [nombre]: (e.target as HTMLInputElement).value })}
          />
          <Contador cuenta={a.cuenta} pasado={a.aviso !== null} />
        </div>
      </Campo>
    );
  };
  const lista = (nombre: "redes" | "mensajes", etiqueta: string, limite: number, cuantos: number, cosas: [string, string], ayuda: string) => {
    const a = avisoLista(form[nombre], limite, cuantos, cosas);
    return (
      <Campo nombre={nombre} etiqueta={etiqueta} error={a.aviso} ayuda={ayuda}>
        <div class="con-cuenta">
          <textarea
            name={nombre}
            rows={3}
            value={form[nombre]}
            onInput={(e) => cambiar({ [nombre]: (e.target as HTMLTextAreaElement).value })}
          />
          <Contador cuenta={a.cuenta} pasado={a.aviso !== null} />
        </div>
      </Campo>
    );
  };
  return (
    <section class="tarjeta datos-diseno">
      <div class="cabecera">
        <h2>Tus textos</h2>
      </div>
      {texto("nombre", "Nombre del canal", LIMITES.nombre, "Sale en todos los diseños. Vacío: «tu canal».")}
      {texto("titulo", "Título de las pantallas", LIMITES.titulo, "Vacío: cada pantalla lleva el suyo.")}
      {texto("subtitulo", "Subtítulo de las pantallas", LIMITES.subtitulo, "Vacío: cada pantalla lleva el suyo.")}
      <Campo
        nombre="minutos"
        etiqueta="Cuenta atrás (minutos)"
        error={errorMinutos}
        ayuda={`En «Empezamos pronto» y «Vuelvo enseguida». 0: sin cuenta atrás. Como mucho ${LIMITES.minutos}.`}
      >
        <input
          type="text"
          inputMode="numeric"
          name="minutos"
          value={form.minutos}
          autocomplete="off"
          onInput={(e) => cambiar({ minutos: (e.target as HTMLInputElement).value })}
        />
      </Campo>
      {lista("redes", "Tus redes", LIMITES.red, LIMITES.redes, ["red", "redes"], `Una por línea, hasta ${LIMITES.redes} de ${LIMITES.red} caracteres.`)}
      {lista(
        "mensajes",
        "Mensajes del banner",
        LIMITES.mensaje,
        LIMITES.mensajes,
        ["mensaje", "mensajes"],
        `Uno por línea, hasta ${LIMITES.mensajes} de ${LIMITES.mensaje} caracteres; van turnándose.`,
      )}
      <Interruptor nombre="sinSonido" etiqueta="Alertas sin sonido" valor={form.sinSonido} alCambiar={(v) => cambiar({ sinSonido: v })} />
      <Interruptor nombre="ingles" etiqueta="Textos de serie en inglés" valor={form.ingles} alCambiar={(v) => cambiar({ ingles: v })} />
    </section>
  );
}

function TarjetaEscritos({
  escritura,
  catalogo,
  enObs,
  deshacer,
  ocupado,
}: {
  escritura: Exclude<Escritura, { haciendo: true }>;
  catalogo: Catalogo | null;
  enObs: DisenosEnObs | null;
  deshacer: (e: Escrita, tema: Tema | null, previo: Ultimo | null) => void;
  ocupado: boolean;
}) {
  if ("error" in escritura) {
    return (
      <section class="tarjeta escritos">
        <div class="cabecera">
          <h2>No se escribieron los diseños</h2>
        </div>
        <TextoError texto={escritura.error} />
      </section>
    );
  }
  const nombrePieza = (id: string) => catalogo?.disenos.find((p) => p.id === id)?.nombre ?? id;
  const previo = escritura.previo;
  const temaPrevio = previo ? (catalogo?.temas.find((t) => t.id === previo.tema && t.id !== "kit") ?? null) : null;
  const d = escritura.deshecho;
  const dicho = enObs ? textoEnObs(enObs) : null;
  return (
    <section class="tarjeta escritos">
      <div class="cabecera">
        <h2>Diseños «{escritura.tema.nombre}» escritos</h2>
      </div>
      <p class="suave">Escritos en tu PC, en estos archivos:</p>
      <ul class="lista">
        {escritura.escritos.map((e) => (
          <li key={e.diseno}>
            <span class="nombre">{nombrePieza(e.diseno)}</span> <code class="ruta">{e.ruta}</code> <BotonCopiar texto={e.ruta} etiqueta="Copiar ruta" />
          </li>
        ))}
      </ul>
      {dicho ? (
        <p class={dicho.comprobado ? "hecho en-obs" : "aviso en-obs"} role="status" data-verificado={dicho.comprobado ? "si" : "no"}>
          {dicho.texto}
          {!dicho.comprobado && enObs?.navegador !== false
            ? " Para verlos, añade en OBS una fuente «Navegador», marca «Archivo local» y pega la ruta del diseño que quieras."
            : ""}
        </p>
      ) : (
        <p class="suave en-obs" role="status">
          Mirando si OBS los muestra…
        </p>
      )}
      {escritura.respaldo !== null ? (
        d && "hecho" in d ? (
          <p class="hecho" role="status">
            Vuelven a estar los diseños de antes.
          </p>
        ) : (
          <div class="deshacer">
            <button type="button" disabled={ocupado} onClick={() => deshacer(escritura, temaPrevio, previo)}>
              {d && "haciendo" in d ? "Volviendo…" : "Deshacer: volver a los diseños de antes"}
            </button>
            {d && "error" in d ? <TextoError texto={d.error} /> : null}
          </div>
        )
      ) : escritura.tema.id === "kit" ? (
        <p class="suave">Es la primera vez que escribes los diseños de tu kit: no hay otros anteriores a los que volver.</p>
      ) : previo === null ? (
        <p class="suave">Es la primera vez que escribes diseños: no hay otros anteriores a los que volver.</p>
      ) : temaPrevio === null ? (
        <p class="suave">Los diseños de antes eran de colores hechos a medida: pídeselos otra vez a david si los quieres.</p>
      ) : d && "hecho" in d ? (
        <p class="hecho" role="status">
          Vuelven a estar los diseños «{temaPrevio.nombre}» con los textos de antes.
        </p>
      ) : (
        <div class="deshacer">
          <button type="button" disabled={ocupado} onClick={() => deshacer(escritura, temaPrevio, previo)}>
            {d && "haciendo" in d ? "Volviendo…" : `Deshacer: volver a «${temaPrevio.nombre}» con los textos de antes`}
          </button>
          {d && "error" in d ? <TextoError texto={d.error} /> : null}
        </div>
      )}
    </section>
  );
}
