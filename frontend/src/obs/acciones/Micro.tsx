import { TextoError } from "../../comun/TextoError";
import { useCallback, useEffect, useState } from "preact/hooks";
import { Campo } from "../../comun/Campo";
import { OfertaClips, clipsDeshabilitados } from "../../agente/plan/OfertaClips";
import { pideClic } from "../../chat/ejecucion";
import { textoError } from "../../comun/errores";
import { plural } from "../../comun/numeros";
import { useCarga } from "../../comun/useCarga";
import {
  audioCadenas,
  audioPrepararMicro,
  audioQuitarCadena,
  obsActivarClips,
  obsGuardarClip,
  type CadenaMicro,
  type EntradaSonido,
  type PerfilMicro,
  type Recibo,
} from "./comandos";
import { textoClip } from "./formato";
import { esPreguntaAjeno, PreguntaArchivoAjeno, type PreguntaAjeno } from "../respaldo/Ajeno";

// The replay buffer's two buttons: turn it on, save a clip. The answer is the
// saved file's path, or that none appeared, or the refusal.
export function TarjetaClip({ alTerminar, fallo }: { alTerminar: () => void; fallo: (e: unknown) => string }) {
  const [haciendo, fijarHaciendo] = useState(false);
  const [mensaje, fijarMensaje] = useState<{ texto: string; error: boolean } | null>(null);
  const correr = (p: Promise<Recibo>, texto: (r: Recibo) => string) => {
    fijarHaciendo(true);
    p.then(
      (r) => {
        fijarHaciendo(false);
        fijarMensaje({ texto: texto(r), error: false });
        alTerminar();
      },
      (e) => {
        fijarHaciendo(false);
        fijarMensaje({ texto: fallo(e), error: true });
      },
    );
  };
  return (
    <section class="tarjeta clip">
      <h2>Clips</h2>
      <button type="button" disabled={haciendo} onClick={() => correr(obsActivarClips(), (r) => `Repetición instantánea ${r.despues}`)}>
        Activar clips
      </button>
      <button type="button" disabled={haciendo} onClick={() => correr(obsGuardarClip(), textoClip)}>
        Guardar un clip
      </button>
      {mensaje ? <p class={mensaje.error ? "error" : "ruta"}>{mensaje.texto}</p> : null}
      {mensaje?.error && clipsDeshabilitados(mensaje.texto) ? <OfertaClips /> : null}
    </section>
  );
}

const PERFILES: { valor: PerfilMicro; nombre: string }[] = [
  { valor: "limpio", nombre: "Limpio (supresión de ruido y limitador)" },
  { valor: "equilibrado", nombre: "Equilibrado (con puerta y compresor)" },
  { valor: "radio", nombre: "Radio (compresión más fuerte)" },
];

// The microphone's filter chain: pick a profile (and the input, or let david
// find the microphone), put it on, and take any chain off again. A removal
// that left filters behind says which; the chain then stays listed.
export function TarjetaMicro({ fallo, sonido }: { fallo: (e: unknown) => string; sonido: EntradaSonido[] | null }) {
  const [perfil, fijarPerfil] = useState<PerfilMicro>("equilibrado");
  const [entrada, fijarEntrada] = useState("");
  const [haciendo, fijarHaciendo] = useState(false);
  const [mensaje, fijarMensaje] = useState<{ texto: string; error: boolean; apilar?: boolean } | null>(null);
  const [fallos, fijarFallos] = useState<Record<string, string[]>>({});
  const [pregunta, fijarPregunta] = useState<PreguntaAjeno | null>(null);
  const lista = useCarga(audioCadenas, textoError);
  useEffect(() => lista.cargar(), [lista.cargar]);

  const preparar = useCallback((apilar?: boolean) => {
    fijarHaciendo(true);
    audioPrepararMicro(perfil, entrada.trim() === "" ? null : entrada, apilar).then(
      (c) => {
        fijarHaciendo(false);
        const omitidos = c.omitidos.length ? `; no se pudieron poner: ${c.omitidos.join(", ")}` : "";
        fijarMensaje({ texto: `«${c.entrada}»: ${plural(c.filtrosCreados.length, "filtro", "filtros")}${omitidos}`, error: false });
        lista.cargar();
      },
      (e) => {
        fijarHaciendo(false);
        const texto = fallo(e);
        // Filters of the same kind already there: the chain goes on only when asked.
        fijarMensaje({ texto, error: true, apilar: pideClic(texto) });
      },
    );
  }, [perfil, entrada, fallo, lista.cargar]);

  const quitar = (archivo: string, confirmarAjeno?: string) => {
    fijarHaciendo(true);
    fijarPregunta(null);
    audioQuitarCadena(archivo, confirmarAjeno).then(
      (quedan) => {
        fijarHaciendo(false);
        if (esPreguntaAjeno(quedan)) {
          fijarPregunta(quedan);
          return;
        }
        fijarFallos({ ...fallos, [archivo]: quedan });
        lista.cargar();
      },
      (e) => {
        fijarHaciendo(false);
        fijarFallos({ ...fallos, [archivo]: [fallo(e)] });
      },
    );
  };

  return (
    <section class="tarjeta micro">
      <h2>Filtros del micro</h2>
      <fieldset class="perfiles">
        {PERFILES.map((p) => (
          <label key={p.valor}>
            <input type="radio" name="perfil" value={p.valor} checked={perfil === p.valor} onChange={() => fijarPerfil(p.valor)} />
            {p.nombre}
          </label>
        ))}
      </fieldset>
      <Campo nombre="entrada" etiqueta="Fuente de sonido">
        <select name="entrada" value={entrada} onChange={(e) => fijarEntrada((e.target as HTMLSelectElement).value)}>
          <option value="">Tu micro (lo busca david)</option>
          {(sonido ?? []).map((s) => (
            <option key={s.nombre} value={s.nombre}>
              {s.nombre}
            </option>
          ))}
        </select>
      </Campo>
      <button type="button" disabled={haciendo} onClick={() => preparar()}>
        Poner la cadena
      </button>
      {mensaje ? <p class={mensaje.error ? "error" : "resultado"}>{mensaje.texto}</p> : null}
      {mensaje?.apilar ? (
        <button type="button" class="peligro" disabled={haciendo} onClick={() => preparar(true)}>
          Ponerla igualmente
        </button>
      ) : null}
      {lista.error ? <TextoError texto={lista.error} /> : null}
      <ul class="cadenas">
        {(lista.datos ?? []).map((c) => (
          <li key={c.archivo} data-archivo={c.archivo}>
            <strong>{c.entrada}</strong> <span class="perfil">{c.perfil}</span>
            <span class="filtros">{c.filtrosCreados.join(", ")}</span>
            <button type="button" disabled={haciendo} onClick={() => quitar(c.archivo)}>
              Quitar
            </button>
            {pregunta?.archivo === c.archivo ? (
              <PreguntaArchivoAjeno
                pregunta={pregunta}
                ocupado={haciendo}
                alConfirmar={(archivo) => quitar(c.archivo, archivo)}
                alCancelar={() => fijarPregunta(null)}
              />
            ) : null}
            {fallos[c.archivo]?.length ? (
              <ul class="fallos">
                {fallos[c.archivo].map((f) => (
                  <li key={f}>
                    <TextoError texto={f} clase="fallo" />
                  </li>
                ))}
              </ul>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
