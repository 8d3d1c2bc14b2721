import { TextoError } from "../comun/TextoError";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { Campo, Interruptor } from "../comun/Campo";
import { comaDecimal, numero } from "../comun/numeros";
import { fechaLegible } from "../comun/tiempo";
import { textoError } from "../comun/errores";
import { useCarga } from "../comun/useCarga";
import { estudioCatalogo, estudioUltimo } from "../estudio/disenos/comandos";
import { audioListar, type AccionCatalogo, type ArgumentoAccion, type Recibo } from "../obs/acciones/comandos";
import { campoDe, etiquetaArgumento, textoBoton } from "../obs/acciones/formularios";
import { OpcionesSonido } from "../obs/acciones/OpcionesSonido";
import { obsListarEscenas } from "../obs/comandos";
import { POSICIONES } from "../estudio/montaje/comandos";
import { decidir, type Eleccion, type PlanEleccion } from "./comandos";
import { BotonDeshacer, CambiosTuyos, LoQueCambiara } from "./Deshacer";
import { EjecutarAccion } from "./Ejecutar";
import { MontarDirecto } from "./MontarDirecto";
import type { Informe } from "./ejecucion";
import { LecturaAlInstante, VistaInforme } from "./Informe";

// What the user must do before the action runs, in words.
export function textoConfirmacion(c: PlanEleccion["confirmacion"]): string {
  if (c === "palabra") return "Hay que escribir «terminar» para hacerlo.";
  if (c === "clic") return "Pide un clic de confirmación.";
  return "No pide confirmación.";
}

function valorLegible(clave: string, v: string | number | boolean): string {
  if (typeof v === "boolean") return v ? "sí" : "no";
  // A place on the canvas, in the words of its picker.
  if (clave === "posicion") return POSICIONES.find((p) => p.palabra === v)?.etiqueta ?? String(v);
  if (typeof v === "number") return numero(v, 2);
  return String(v);
}

// The chosen action, as the card that runs it: a changing action runs from
// here with the confirmation it needs; a read-only one runs at once and shows
// its answer (the one that came with the decision, when it came).
// The values a card still needs before its action can run (a card offered
// instead of a refusal has none): the action's own fields, pickers fed by
// OBS, as in the Acciones tab, so the card is never a dead end.
function CamposQueFaltan({
  fila,
  faltan,
  valores,
  alCambiar,
  opciones = {},
}: {
  fila: AccionCatalogo;
  faltan: ArgumentoAccion[];
  valores: Record<string, string>;
  alCambiar: (nombre: string, valor: string) => void;
  opciones?: Record<string, string[]>;
}) {
  const conEscena = faltan.some((a) => !opciones[a.nombre] && (a.nombre === "escena" || campoDe(fila, a).selector === "escena"));
  const escenas = useCarga(obsListarEscenas, textoError);
  const cargarEscenas = escenas.cargar;
  useEffect(() => {
    if (conEscena) cargarEscenas();
  }, [conEscena, cargarEscenas]);
  // A source of sound is picked from OBS's mixer, as in the Acciones tab.
  const conSonido = faltan.some((a) => !opciones[a.nombre] && campoDe(fila, a).selector === "sonido");
  const sonido = useCarga(audioListar, textoError);
  const cargarSonido = sonido.cargar;
  useEffect(() => {
    if (conSonido) cargarSonido();
  }, [conSonido, cargarSonido]);
  return (
    <div class="faltan">
      {faltan.map((a) => {
        const c = campoDe(fila, a);
        const v = valores[a.nombre] ?? "";
        const elegir = (e: Event) => alCambiar(a.nombre, (e.target as HTMLSelectElement | HTMLInputElement).value);
        const etiqueta = a.nombre === "escena" ? "Escena" : a.nombre === "posicion" ? "Dónde" : c.etiqueta;
        let control;
        const entre = opciones[a.nombre];
        if (entre && entre.length > 0) {
          // The names the message could mean, and only those.
          control = (
            <select name={a.nombre} value={v} onChange={elegir}>
              <option value="">{a.nombre === "escena" ? "Elige una escena" : "Elige una fuente"}</option>
              {entre.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          );
        } else if (a.nombre === "escena" || c.selector === "escena") {
          control = (
            <select name={a.nombre} value={v} onChange={elegir}>
              <option value="">{escenas.datos ? "Elige una escena" : "Leyendo las escenas de OBS…"}</option>
              {(escenas.datos?.escenas ?? []).map((e) => (
                <option key={e.nombre} value={e.nombre}>
                  {e.nombre}
                </option>
              ))}
            </select>
          );
        } else if (c.selector === "sonido") {
          control = (
            <select name={a.nombre} value={v} onChange={elegir}>
              <OpcionesSonido sonido={sonido.datos} />
            </select>
          );
        } else if (a.nombre === "posicion") {
          control = (
            <select name={a.nombre} value={v} onChange={elegir}>
              <option value="">Elige dónde</option>
              {POSICIONES.map((p) => (
                <option key={p.palabra} value={p.palabra}>
                  {p.etiqueta}
                </option>
              ))}
            </select>
          );
        } else {
          control = <input type={a.tipo === "numero" ? "number" : "text"} name={a.nombre} value={v} onInput={elegir} />;
        }
        return (
          <Campo
            key={a.nombre}
            nombre={a.nombre}
            etiqueta={etiqueta}
            error={a.nombre === "escena" ? escenas.error : c.selector === "sonido" ? sonido.error : null}
          >
            {control}
          </Campo>
        );
      })}
    </div>
  );
}

// «Deshaz lo último» with the streamer's own changes since: its undo as a
// receipt of the change it names, and the question that receipt's undo asks.
function preguntaDeshacer(plan: PlanEleccion) {
  const d = plan.deshace;
  if (!d?.pregunta || !d.archivo) return null;
  const recibo: Recibo = {
    accion: plan.accion,
    titulo: d.titulo,
    antes: "",
    despues: "",
    verificado: false,
    respaldo: d.archivo,
    reversible: true,
    cuando: d.cuando,
  };
  return { recibo, confirmar: d.pregunta };
}

function TarjetaPlan({ plan, informe, catalogo = [] }: { plan: PlanEleccion; informe?: Informe; catalogo?: AccionCatalogo[] }) {
  const fila = catalogo.find((a) => a.id === plan.accion);
  const faltan: ArgumentoAccion[] = [];
  for (const a of fila?.argumentos ?? []) {
    if (!a.requerido || a.tipo === "booleano" || a.nombre in plan.argumentos || (a.salvo && a.salvo in plan.argumentos)) continue;
    // Figures that a word stands in for («x» and «y», or a place) are asked
    // as the word, picked from a list in the streamer's words.
    const palabra = a.salvo ? fila?.argumentos.find((b) => b.nombre === a.salvo && b.tipo === "texto") : undefined;
    const pedido = palabra ?? a;
    if (!faltan.includes(pedido)) faltan.push(pedido);
  }
  const [puestos, fijarPuestos] = useState<Record<string, string>>({});
  const completos = faltan.every((a) => (puestos[a.nombre] ?? "").trim() !== "");
  // A yes or no the message did not say (a card offered instead of a
  // refusal): a switch on the card, off until switched, and the button says
  // what it will send.
  const interruptores = (fila?.argumentos ?? []).filter((a) => a.requerido && a.tipo === "booleano" && !(a.nombre in plan.argumentos));
  const [marcados, fijarMarcados] = useState<Record<string, boolean>>({});
  // The designs' theme is named on the card and picked there: what is
  // written is what the card says.
  const conTema = plan.accion === "estudio.crear_disenos" && !plan.argumentos.colores;
  const [tema, fijarTema] = useState<string>(typeof plan.argumentos.tema === "string" ? plan.argumentos.tema : "");
  const temas = useCarga(estudioCatalogo, textoError);
  const cargarTemas = temas.cargar;
  useEffect(() => {
    if (!conTema) return;
    cargarTemas();
    if (tema === "") estudioUltimo().then((u) => u && fijarTema((t) => (t === "" ? u.tema : t)), () => undefined);
  }, [conTema, cargarTemas]);
  const lista = (temas.datos?.temas ?? []).filter((t) => t.id !== "kit");
  const elegido = conTema ? (lista.find((t) => t.id === tema.toLowerCase()) ?? lista[0] ?? null) : null;
  const conFaltan: Record<string, unknown> = { ...plan.argumentos };
  for (const a of interruptores) conFaltan[a.nombre] = marcados[a.nombre] === true;
  for (const a of faltan) {
    const v = (puestos[a.nombre] ?? "").trim();
    if (v !== "") conFaltan[a.nombre] = a.tipo === "numero" ? Number(v.replace(",", ".")) : v;
  }
  const args = conTema && elegido ? { ...conFaltan, tema: elegido.id } : conFaltan;
  const argumentos = Object.entries(plan.argumentos).filter(([k]) => !(conTema && k === "tema"));
  const pregunta = preguntaDeshacer(plan);
  return (
    <div class="tarjeta-plan" data-accion={plan.accion}>
      <h3>{plan.titulo}</h3>
      <p class="razon">{comaDecimal(plan.razon)}</p>
      {plan.deshace ? (
        <div class="deshace">
          <p>
            Deshace «{comaDecimal(plan.deshace.titulo)}», {fechaLegible(plan.deshace.cuando)}.
          </p>
          {pregunta ? null : (
            <>
              <CambiosTuyos tuyos={plan.deshace.tuyos ?? []} nota="Deshacer esto también los devuelve a como estaban." />
              <LoQueCambiara posteriores={plan.deshace.posteriores} diferencias={plan.deshace.diferencias} />
            </>
          )}
        </div>
      ) : null}
      {argumentos.length > 0 ? (
        <dl class="argumentos">
          {argumentos.map(([k, v]) => (
            <div key={k}>
              <dt>{etiquetaArgumento(plan.accion, k)}</dt>
              <dd>{valorLegible(k, v)}</dd>
            </div>
          ))}
        </dl>
      ) : null}
      {conTema ? (
        <Campo nombre="tema" etiqueta="Tema" ayuda={elegido ? `Se escriben los diseños con «${elegido.nombre}».` : "Leyendo los temas…"}>
          <select name="tema" value={elegido?.id ?? ""} onChange={(e) => fijarTema((e.target as HTMLSelectElement).value)}>
            {lista.map((t) => (
              <option key={t.id} value={t.id}>
                {t.nombre}
              </option>
            ))}
          </select>
        </Campo>
      ) : null}
      {fila && faltan.length > 0 && plan.efecto !== "lee" ? (
        <CamposQueFaltan
          fila={fila}
          faltan={faltan}
          valores={puestos}
          alCambiar={(n, v) => fijarPuestos((p) => ({ ...p, [n]: v }))}
          opciones={plan.opciones}
        />
      ) : null}
      {fila && plan.efecto !== "lee"
        ? interruptores.map((a) => (
            <Interruptor
              key={a.nombre}
              nombre={a.nombre}
              etiqueta={campoDe(fila, a).etiqueta}
              valor={marcados[a.nombre] === true}
              alCambiar={(x) => fijarMarcados((m) => ({ ...m, [a.nombre]: x }))}
            />
          ))
        : null}
      <p class="confirmacion" data-confirmacion={plan.confirmacion}>
        {textoConfirmacion(plan.confirmacion)}
      </p>
      {pregunta ? (
        // The streamer changed OBS since: the receipt's own undo, its
        // question already open («Deshacer solo esto» first when it can).
        <BotonDeshacer recibo={pregunta.recibo} pregunta={pregunta.confirmar} texto={plan.titulo} />
      ) : plan.efecto !== "lee" && !completos ? (
        <p class="suave falta-dato">Elige lo que falta arriba y el botón aparece.</p>
      ) : plan.accion === "estudio.montar_directo" ? (
        <MontarDirecto key={plan.accion} argumentos={args} titulo={textoBoton(plan.accion, plan.titulo, plan.argumentos)} />
      ) : plan.efecto !== "lee" ? (
        <EjecutarAccion
          key={plan.accion}
          accion={plan.accion}
          argumentos={args}
          titulo={conTema && elegido ? `Escribir los diseños con ${elegido.nombre}` : textoBoton(plan.accion, plan.titulo, conFaltan)}
        />
      ) : informe ? (
        <VistaInforme informe={informe} />
      ) : (
        <LecturaAlInstante key={plan.accion} accion={plan.accion} argumentos={plan.argumentos} />
      )}
    </div>
  );
}

// A catalogue row offered instead, as a card of its own once picked: no
// arguments have been read for it yet.
function planDeSugerencia(accion: string, titulo: string, catalogo: AccionCatalogo[]): PlanEleccion {
  const fila = catalogo.find((a) => a.id === accion);
  return {
    tipo: "plan",
    accion,
    titulo,
    agente: fila?.agente ?? "",
    razon: fila?.descripcion ?? "",
    argumentos: {},
    confirmacion: fila?.confirmacion ?? "ninguna",
    efecto: fila?.efecto ?? "modifica",
    reversible: fila?.reversible ?? false,
    ejecutable: false,
    pasos: [],
  };
}

// One decision as the chat shows it: the chosen action's card, or the refusal
// with up to three actions offered instead; picking one shows its card here.
export function RespuestaEleccion({
  eleccion,
  catalogo,
  informe,
}: {
  eleccion: Eleccion;
  catalogo: AccionCatalogo[];
  informe?: Informe;
}) {
  const [elegida, fijarElegida] = useState<PlanEleccion | null>(null);
  if (elegida) return <TarjetaPlan plan={elegida} catalogo={catalogo} />;
  if (eleccion.tipo === "plan") return <TarjetaPlan plan={eleccion} informe={informe} catalogo={catalogo} />;
  const e = eleccion;
  return (
    <div class="negativa">
      <p class="mensaje">{comaDecimal(e.mensaje)}</p>
      {e.enCambio.length > 0 ? (
        <div class="en-cambio">
          <span>En cambio puedo:</span>
          {e.enCambio.slice(0, 3).map((s) =>
            s.argumentos ? (
              // The action as asked, with OBS's spelling of the name: its
              // button runs it and shows the receipt here.
              <div class="querias-decir" key={`${s.accion}-querias`}>
                <EjecutarAccion accion={s.accion} argumentos={s.argumentos} titulo={s.titulo} />
              </div>
            ) : (
              <button type="button" key={s.accion} data-accion={s.accion} onClick={() => fijarElegida(planDeSugerencia(s.accion, s.titulo, catalogo))}>
                {s.titulo}
              </button>
            ),
          )}
        </div>
      ) : null}
    </div>
  );
}

// The action chat: a typed message becomes one action card, or a refusal
// with up to three actions to pick from.
export function ChatAcciones({ catalogo, fallo }: { catalogo: AccionCatalogo[]; fallo: (e: unknown) => string }) {
  const [mensaje, fijarMensaje] = useState("");
  const [pensando, fijarPensando] = useState(false);
  // The answer with the turn it answers: a card is drawn anew for each turn,
  // and the previous one goes as soon as a new request is on its way, so
  // nothing of it can be pressed (or keep its result) under the new answer.
  const [respuesta, fijarRespuesta] = useState<{ turno: number; eleccion: Eleccion } | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const turno = useRef(0);

  const enviar = useCallback(
    (e?: Event) => {
      e?.preventDefault();
      const texto = mensaje;
      if (texto.trim() === "" || pensando) return;
      const mio = ++turno.current;
      fijarPensando(true);
      fijarError(null);
      fijarRespuesta(null);
      decidir(texto).then(
        (r) => {
          if (mio !== turno.current) return;
          fijarPensando(false);
          fijarRespuesta({ turno: mio, eleccion: r });
        },
        (err) => {
          if (mio !== turno.current) return;
          fijarPensando(false);
          fijarError(fallo(err));
        },
      );
    },
    [mensaje, pensando, fallo],
  );

  return (
    <section class="tarjeta chat-acciones">
      <h2>Pídeselo a david</h2>
      <form onSubmit={enviar}>
        <input
          type="text"
          name="mensaje"
          placeholder="Por ejemplo: ponme la escena de juego"
          value={mensaje}
          onInput={(e) => fijarMensaje((e.target as HTMLInputElement).value)}
        />
        <button type="submit" disabled={pensando || mensaje.trim() === ""}>
          {pensando ? "Pensando…" : "Pedir"}
        </button>
      </form>
      {error ? <TextoError texto={error} /> : null}
      {respuesta ? <RespuestaEleccion key={respuesta.turno} eleccion={respuesta.eleccion} catalogo={catalogo} /> : null}
    </section>
  );
}
