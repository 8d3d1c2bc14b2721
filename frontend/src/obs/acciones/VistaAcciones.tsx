import { useCallback, useEffect, useState } from "preact/hooks";
import { textoError } from "../../comun/errores";
import { fechaLegible } from "../../comun/tiempo";
import { useCarga } from "../../comun/useCarga";
import { ChatAcciones } from "../../chat/ChatAcciones";
import type { ControlPildora } from "../useEnlace";
import {
  catalogoAcciones,
  COMANDOS_OBS,
  ejecutarAccion,
  historialListar,
  historialUltimos,
  type AccionCatalogo,
  type EntradaHistorial,
  type Recibo,
} from "./comandos";
import { argumentosDe, cambioRecibo, estadoRecibo, pideConfirmacion, textoEnCurso } from "./formato";
import { TarjetaClip, TarjetaMicro } from "./Micro";
import { TarjetaRecomendacion } from "./Recomendacion";
import { BotonDeshacer } from "../../chat/Deshacer";

type Resultado = { recibo: Recibo } | { error: string; confirmar: boolean };

function VistaRecibo({ recibo }: { recibo: Recibo }) {
  return (
    <div class="recibo" data-verificado={recibo.verificado ? "si" : "no"}>
      <strong>{recibo.titulo}</strong>
      <span class="cambio">{cambioRecibo(recibo)}</span>
      <span class="estado">{estadoRecibo(recibo)}</span>
    </div>
  );
}

// One action of the catalogue: its arguments as fields, a button that calls
// its command, and the receipt or the refusal. Deleting asks for one more
// click when OBS needs it; ending the stream asks for the typed word.
function TarjetaAccion({ accion, alTerminar, fallo }: { accion: AccionCatalogo; alTerminar: () => void; fallo: (e: unknown) => string }) {
  const [valores, fijarValores] = useState<Record<string, string | boolean>>({});
  const [palabra, fijarPalabra] = useState("");
  const [haciendo, fijarHaciendo] = useState(false);
  const [resultado, fijarResultado] = useState<Resultado | null>(null);

  const ejecutar = useCallback(
    (confirmado: boolean) => {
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

  return (
    <li class="tarjeta accion" data-id={accion.id}>
      <h2>{accion.titulo}</h2>
      <p class="descripcion">{accion.descripcion}</p>
      {accion.argumentos.map((a) => (
        <label key={a.nombre} title={a.descripcion}>
          {a.nombre}
          {a.tipo === "booleano" ? (
            <input
              type="checkbox"
              name={a.nombre}
              checked={valores[a.nombre] === true}
              onChange={(e) => fijarValores({ ...valores, [a.nombre]: (e.target as HTMLInputElement).checked })}
            />
          ) : (
            <input
              type={a.tipo === "numero" ? "number" : "text"}
              name={a.nombre}
              min={a.rango?.[0]}
              max={a.rango?.[1]}
              value={(valores[a.nombre] as string | undefined) ?? ""}
              onInput={(e) => fijarValores({ ...valores, [a.nombre]: (e.target as HTMLInputElement).value })}
            />
          )}
        </label>
      ))}
      {accion.confirmacion === "palabra" ? (
        <label>
          Escribe «terminar» para confirmar
          <input type="text" name="confirmacion" value={palabra} onInput={(e) => fijarPalabra((e.target as HTMLInputElement).value)} />
        </label>
      ) : null}
      <button type="button" disabled={haciendo} aria-busy={haciendo} onClick={() => ejecutar(false)}>
        {haciendo ? textoEnCurso(accion.id, argumentosDe(accion, valores)) : "Hacer"}
      </button>
      {resultado && "recibo" in resultado ? <VistaRecibo recibo={resultado.recibo} /> : null}
      {resultado && "error" in resultado ? (
        <div class="rechazo">
          <p class="error">{resultado.error}</p>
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
  // An undo writes its own history line.
  const recargar = () => {
    agentes.cargar();
    lista.cargar();
  };
  return (
    <section class="tarjeta historial">
      <h2>Lo que ha cambiado david</h2>
      <div class="agentes" role="tablist">
        <button type="button" aria-selected={agente === null} onClick={() => fijarAgente(null)}>
          Todos
        </button>
        {nombres.map((n) => (
          <button type="button" key={n} aria-selected={agente === n} onClick={() => fijarAgente(n)}>
            {n}
          </button>
        ))}
      </div>
      {lista.error ? <p class="error">{lista.error}</p> : null}
      {lista.datos && lista.datos.length === 0 ? <p class="vacio">Todavía no hay nada en el historial.</p> : null}
      <ol class="entradas">
        {(lista.datos ?? []).map((e, i, todas) => (
          // Counted from the oldest, so an entry keeps its key (and its undo
          // steps on screen) when the undo's own line arrives on top.
          <li key={`${e.cuando}-${todas.length - i}`}>
            <span class="cuando">{fechaLegible(e.cuando)}</span>
            <span class="agente">{e.agente}</span>
            <VistaRecibo recibo={e} />
            <BotonDeshacer recibo={e} alDeshacer={recargar} />
          </li>
        ))}
      </ol>
    </section>
  );
}

export function VistaAcciones({ control }: { control: ControlPildora }) {
  const catalogo = useCarga(catalogoAcciones, textoError);
  const [version, fijarVersion] = useState(0);
  useEffect(() => catalogo.cargar(), [catalogo.cargar]);
  const alTerminar = useCallback(() => fijarVersion((v) => v + 1), []);
  const acciones = (catalogo.datos ?? []).filter((a) => COMANDOS_OBS.has(a.comando));
  return (
    <div class="vista vista-acciones">
      {catalogo.error ? <p class="error">{catalogo.error}</p> : null}
      <ul class="grupo lista-acciones">
        {acciones.map((a) => (
          <TarjetaAccion key={a.id} accion={a} alTerminar={alTerminar} fallo={control.fallo} />
        ))}
      </ul>
      <div class="grupo">
        <ChatAcciones catalogo={catalogo.datos ?? []} fallo={control.fallo} />
        <TarjetaClip alTerminar={alTerminar} fallo={control.fallo} />
        <TarjetaMicro fallo={control.fallo} />
        <TarjetaRecomendacion alTerminar={alTerminar} fallo={control.fallo} />
        <Historial version={version} />
      </div>
    </div>
  );
}
