import { TextoError } from "../../comun/TextoError";
import { useCallback, useEffect, useState } from "preact/hooks";
import { Campo, Interruptor } from "../../comun/Campo";
import { textoError } from "../../comun/errores";
import { numero } from "../../comun/numeros";
import { fechaLegible } from "../../comun/tiempo";
import { useCarga } from "../../comun/useCarga";
import { ChatAcciones } from "../../chat/ChatAcciones";
import { obsListarFuentes, type Fuente, type ListaEscenas } from "../comandos";
import type { ControlPildora } from "../useEnlace";
import type { Vivo } from "../useVivo";
import {
  audioListar,
  catalogoAcciones,
  COMANDOS_OBS,
  ejecutarAccion,
  historialListar,
  historialUltimos,
  type AccionCatalogo,
  type ArgumentoAccion,
  type EntradaHistorial,
  type EntradaSonido,
  type Recibo,
} from "./comandos";
import { argumentosDe, nombreAgente, pideConfirmacion, textoEnCurso } from "./formato";
import { campoDe, problemas, textoBoton, type CampoAccion } from "./formularios";
import { TarjetaClip, TarjetaMicro } from "./Micro";
import { OpcionesSonido } from "./OpcionesSonido";
import { TarjetaRecomendacion } from "./Recomendacion";
import { BotonDeshacer } from "../../chat/Deshacer";
import { VistaRecibo } from "./Recibo";
import { escucharCambios } from "./cambios";

type Resultado = { recibo: Recibo } | { error: string; confirmar: boolean };

export interface Opciones {
  // OBS's scenes with the one on air; null while unread or without OBS.
  escenas: ListaEscenas | null;
  // OBS's inputs with sound; null while unread.
  sonido: EntradaSonido[] | null;
}

// The sources of one scene, read when a form needs them.
function useFuentes(escena: string, fallo: (e: unknown) => string) {
  const pedir = useCallback(() => (escena === "" ? Promise.resolve([] as Fuente[]) : obsListarFuentes(escena)), [escena]);
  const fuentes = useCarga<Fuente[]>(pedir, fallo);
  useEffect(() => fuentes.cargar(), [fuentes.cargar]);
  return fuentes;
}

// The scene before the source: the source list is the chosen scene's.
function enOrden(accion: AccionCatalogo): ArgumentoAccion[] {
  const primero = (a: ArgumentoAccion) => (campoDe(accion, a).selector === "escena" ? 0 : 1);
  return accion.argumentos.filter((a) => !campoDe(accion, a).soloChat).sort((a, b) => primero(a) - primero(b));
}

function valorTexto(v: string | boolean | undefined): string {
  return typeof v === "string" ? v : "";
}

function decibelios(v: number): string {
  return `${numero(v, 1)} dB`;
}

// One action of the catalogue: its arguments as pickers fed by OBS (or a
// slider, a switch, a number box), a button that says what it does, and the
// receipt or the refusal. A missing value is said next to its field and
// nothing is sent. Deleting asks for one more click when OBS needs it; ending
// the stream asks for the typed word.
function TarjetaAccion({
  accion,
  opciones,
  alTerminar,
  fallo,
}: {
  accion: AccionCatalogo;
  opciones: Opciones;
  alTerminar: () => void;
  fallo: (e: unknown) => string;
}) {
  const inicial = () => {
    const v: Record<string, string | boolean> = {};
    for (const a of accion.argumentos) if (a.tipo === "booleano") v[a.nombre] = true;
    return v;
  };
  const [valores, fijarValores] = useState<Record<string, string | boolean>>(inicial);
  const [errores, fijarErrores] = useState<Record<string, string>>({});
  const [palabra, fijarPalabra] = useState("");
  const [haciendo, fijarHaciendo] = useState(false);
  const [resultado, fijarResultado] = useState<Resultado | null>(null);

  const conFuente = accion.argumentos.some((a) => campoDe(accion, a).selector === "fuente");
  const escenaDeFuentes = conFuente ? valorTexto(valores.escena) || (opciones.escenas?.actual ?? "") : "";
  const fuentes = useFuentes(escenaDeFuentes, fallo);

  const fijar = (nombre: string, valor: string | boolean, extra: Record<string, string | boolean> = {}) => {
    fijarValores((v) => ({ ...v, [nombre]: valor, ...extra }));
    fijarErrores((e) => {
      const { [nombre]: _quitado, ...resto } = e;
      return resto;
    });
  };

  const ejecutar = useCallback(
    (confirmado: boolean) => {
      const malos = problemas(accion, valores);
      if (accion.confirmacion === "palabra" && palabra.trim() === "") malos.confirmacion = "Escribe «terminar» para cortar el directo.";
      fijarErrores(malos);
      if (Object.keys(malos).length > 0) return;
      const args = argumentosDe(accion, valores);
      if (confirmado) args.confirmado = true;
      if (accion.confirmacion === "palabra") args.confirmacion = palabra;
      fijarHaciendo(true);
      ejecutarAccion(accion.comando, args).then(
        (recibo) => {
          fijarHaciendo(false);
          fijarResultado({ recibo });
          alTerminar();
        },
        (e) => {
          const texto = fallo(e);
          fijarHaciendo(false);
          fijarResultado({ error: texto, confirmar: !confirmado && pideConfirmacion(texto) });
        },
      );
    },
    [accion, valores, palabra, alTerminar, fallo],
  );

  const control = (a: ArgumentoAccion, c: CampoAccion) => {
    const v = valorTexto(valores[a.nombre]);
    const alElegir = (e: Event) => (e.target as HTMLSelectElement).value;
    switch (c.selector) {
      case "escena":
        return (
          <select
            name={a.nombre}
            value={v}
            onChange={(e) => {
              // Another scene has other sources.
              fijar(a.nombre, alElegir(e), { fuente: "" });
            }}
          >
            <option value="">{c.ninguno ?? (opciones.escenas ? "Elige una escena" : "Leyendo las escenas de OBS…")}</option>
            {(opciones.escenas?.escenas ?? []).map((esc) => (
              <option key={esc.nombre} value={esc.nombre}>
                {esc.nombre}
                {esc.nombre === opciones.escenas?.actual ? " (al aire)" : ""}
              </option>
            ))}
          </select>
        );
      case "fuente":
        return (
          <select
            name={a.nombre}
            value={v}
            onChange={(e) => {
              const nombre = alElegir(e);
              const f = fuentes.datos?.find((x) => x.nombre === nombre);
              // The switch proposes the change: a hidden source to show.
              fijar(a.nombre, nombre, f && "visible" in valores ? { visible: !f.visible } : {});
            }}
          >
            <option value="">{fuentes.datos ? (fuentes.datos.length === 0 ? "Esta escena está vacía" : "Elige una fuente") : "Leyendo las fuentes…"}</option>
            {(fuentes.datos ?? []).map((f) => (
              <option key={`${f.id}-${f.nombre}`} value={f.nombre}>
                {f.nombre}
                {f.visible ? "" : " (oculta)"}
              </option>
            ))}
          </select>
        );
      case "sonido":
        return (
          <select
            name={a.nombre}
            value={v}
            onChange={(e) => {
              const nombre = alElegir(e);
              const s = opciones.sonido?.find((x) => x.nombre === nombre);
              const extra: Record<string, string | boolean> = {};
              if (s && "silenciar" in valores) extra.silenciar = !s.silenciada;
              const rango = accion.argumentos.find((x) => x.nombre === "db")?.rango;
              if (s && rango) extra.db = String(Math.min(rango[1], Math.max(rango[0], Math.round(s.volumenDb * 2) / 2)));
              fijar(a.nombre, nombre, extra);
            }}
          >
            <OpcionesSonido sonido={opciones.sonido} />
          </select>
        );
      case "decibelios": {
        const [min, max] = a.rango ?? [-60, 0];
        const actual = v === "" ? min : Number(v);
        return (
          <span class="deslizador">
            <input
              type="range"
              name={a.nombre}
              min={min}
              max={max}
              step={0.5}
              value={actual}
              onInput={(e) => fijar(a.nombre, (e.target as HTMLInputElement).value)}
            />
            <output>{v === "" ? "—" : decibelios(actual)}</output>
          </span>
        );
      }
      case "numero":
      case "texto":
        return (
          <input
            type={c.selector === "numero" ? "number" : "text"}
            name={a.nombre}
            min={a.rango?.[0]}
            max={a.rango?.[1]}
            value={v}
            onInput={(e) => fijar(a.nombre, (e.target as HTMLInputElement).value)}
          />
        );
      default:
        return null;
    }
  };

  return (
    <li class="tarjeta accion" data-id={accion.id}>
      <h2>{accion.titulo}</h2>
      <p class="descripcion">{accion.descripcion}</p>
      {enOrden(accion).map((a) => {
        const c = campoDe(accion, a);
        if (c.selector === "interruptor")
          return <Interruptor key={a.nombre} nombre={a.nombre} etiqueta={c.etiqueta} valor={valores[a.nombre] === true} alCambiar={(x) => fijar(a.nombre, x)} />;
        return (
          <Campo
            key={a.nombre}
            nombre={a.nombre}
            etiqueta={c.etiqueta}
            ayuda={c.selector === "fuente" && valorTexto(valores.escena) === "" && opciones.escenas?.actual ? `De «${opciones.escenas.actual}», la escena al aire.` : c.ayuda}
            error={errores[a.nombre] ?? (c.selector === "fuente" ? fuentes.error : null)}
          >
            {control(a, c)}
          </Campo>
        );
      })}
      {accion.confirmacion === "palabra" ? (
        <Campo nombre="confirmacion" etiqueta="Escribe «terminar» para confirmar" error={errores.confirmacion}>
          <input
            type="text"
            name="confirmacion"
            value={palabra}
            onInput={(e) => {
              fijarPalabra((e.target as HTMLInputElement).value);
              fijarErrores(({ confirmacion: _q, ...resto }) => resto);
            }}
          />
        </Campo>
      ) : null}
      <button type="button" class="hacer" disabled={haciendo} aria-busy={haciendo} onClick={() => ejecutar(false)}>
        {haciendo ? textoEnCurso(accion.id, argumentosDe(accion, valores)) : textoBoton(accion.id, accion.titulo, valores)}
      </button>
      {resultado && "recibo" in resultado ? <VistaRecibo recibo={resultado.recibo} /> : null}
      {resultado && "error" in resultado ? (
        <div class="rechazo">
          <TextoError texto={resultado.error} />
          {resultado.confirmar ? (
            <button type="button" disabled={haciendo} onClick={() => ejecutar(true)}>
              Sí, hazlo
            </button>
          ) : null}
        </div>
      ) : null}
    </li>
  );
}

// The history of what david changed, per agent, newest first.
function Historial({ version }: { version: number }) {
  const [agente, fijarAgente] = useState<string | null>(null);
  const agentes = useCarga(historialUltimos, textoError);
  const pedir = useCallback(() => historialListar(agente), [agente]);
  const lista = useCarga<EntradaHistorial[]>(pedir, textoError);
  useEffect(() => agentes.cargar(), [agentes.cargar, version]);
  useEffect(() => lista.cargar(), [lista.cargar, version]);
  const nombres = Object.keys(agentes.datos ?? {});
  // An undo writes its own history line, and so does every change made
  // elsewhere on the page (the chat above, another tab): read again.
  const { cargar: cargarAgentes } = agentes;
  const { cargar: cargarLista } = lista;
  const recargar = useCallback(() => {
    cargarAgentes();
    cargarLista();
  }, [cargarAgentes, cargarLista]);
  useEffect(() => escucharCambios(recargar), [recargar]);
  return (
    <section class="tarjeta historial">
      <h2>Lo que ha cambiado david</h2>
      <div class="agentes" role="tablist">
        <button type="button" aria-selected={agente === null} onClick={() => fijarAgente(null)}>
          Todos
        </button>
        {nombres.map((n) => (
          <button type="button" key={n} data-agente={n} aria-selected={agente === n} onClick={() => fijarAgente(n)}>
            {nombreAgente(n)}
          </button>
        ))}
      </div>
      {lista.error ? <TextoError texto={lista.error} /> : null}
      {lista.datos && lista.datos.length === 0 ? <p class="vacio">Todavía no hay nada en el historial.</p> : null}
      <ol class="entradas">
        {(lista.datos ?? []).map((e, i, todas) => (
          // Counted from the oldest, so an entry keeps its key (and its undo
          // steps on screen) when the undo's own line arrives on top.
          <li key={`${e.cuando}-${todas.length - i}`}>
            <span class="cuando">{fechaLegible(e.cuando)}</span>
            <span class="agente">{nombreAgente(e.agente)}</span>
            <VistaRecibo recibo={e} />
            <BotonDeshacer recibo={e} alDeshacer={recargar} deshechoCon={e.deshechoCon} />
          </li>
        ))}
      </ol>
    </section>
  );
}

// «Pídeselo a david» first; then a form per OBS action, fed with OBS's own
// scenes, sources and mixer; then the rest of the tools and the history.
export function VistaAcciones({ control, vivo }: { control: ControlPildora; vivo: Vivo }) {
  const catalogo = useCarga(catalogoAcciones, textoError);
  const sonido = useCarga(audioListar, control.fallo);
  const [version, fijarVersion] = useState(0);
  const e = control.estado;
  const conectada = e.fase === "conectada";
  const sesion = e.fase === "conectada" ? e.sesion : 0;
  useEffect(() => catalogo.cargar(), [catalogo.cargar]);
  // The mixer of this connection, read again after each change of this view.
  useEffect(() => {
    if (sesion === 0) sonido.limpiar();
    else sonido.cargar();
  }, [sesion, version, sonido.cargar, sonido.limpiar]);
  const refrescar = vivo.refrescar;
  const alTerminar = useCallback(() => {
    fijarVersion((v) => v + 1);
    refrescar();
  }, [refrescar]);
  const acciones = (catalogo.datos ?? []).filter((a) => COMANDOS_OBS.has(a.comando));
  const opciones: Opciones = { escenas: conectada ? vivo.escenas : null, sonido: sonido.datos };
  return (
    <div class="vista vista-acciones">
      {catalogo.error ? <TextoError texto={catalogo.error} /> : null}
      <div class="grupo">
        <ChatAcciones catalogo={catalogo.datos ?? []} fallo={control.fallo} />
        <ul class="lista-acciones">
          {acciones.map((a) => (
            <TarjetaAccion key={a.id} accion={a} opciones={opciones} alTerminar={alTerminar} fallo={control.fallo} />
          ))}
        </ul>
      </div>
      <div class="grupo">
        <TarjetaClip alTerminar={alTerminar} fallo={control.fallo} />
        <TarjetaMicro fallo={control.fallo} sonido={sonido.datos} />
        <TarjetaRecomendacion alTerminar={alTerminar} fallo={control.fallo} />
        <Historial version={version} />
      </div>
    </div>
  );
}
