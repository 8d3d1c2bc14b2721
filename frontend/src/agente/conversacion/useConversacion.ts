// The agent conversation's state: the messages, the turn in progress, the
// answers to permission questions and the copy on disk. It lives in the app,
// not in the view, so that a turn that is still thinking when the streamer
// opens another tab lands in the conversation all the same.
import { useCallback, useRef, useState } from "preact/hooks";
import { textoError as textoComun } from "../../comun/errores";
import { relojReal, type Reloj } from "../../comun/reloj";
import {
  conversacionArchivar,
  conversacionCargar,
  conversacionGuardar,
  davidConversar,
  davidPermiso,
  type Conversacion,
  type Recuerdo,
  type RespuestaConversacion,
  type Vuelta,
} from "./comandos";

export interface Mensaje {
  clave: number;
  de: "usuario" | "david";
  // What the AI reads back on later turns.
  texto: string;
  // What the streamer sees, when it differs from `texto`.
  visible?: string;
  // A line the page wrote in the streamer's name (a permission answer).
  nota?: boolean;
  // The answer as it came, in this session only: the disk keeps the texts.
  respuesta?: RespuestaConversacion;
  // The turn of this message failed: it stays on screen with the reason and
  // is left out of what the AI reads and of the copy on disk.
  fallo?: string;
  // A permission question of this answer: answered yes/no, being answered,
  // or the reason its answer failed.
  permiso?: { estado: "pendiente" | "enviando" | "si" | "no"; error?: string };
}

export type EstadoCarga = "sin-abrir" | "cargando" | "lista" | "fallo";

export interface ControlConversacion {
  mensajes: Mensaje[];
  pensando: boolean;
  archivando: boolean;
  carga: EstadoCarga;
  // Why the saved conversation could not be read, or the last save failed.
  errorCarga: string | null;
  errorGuardar: string | null;
  abrir: () => void;
  enviar: (texto: string) => boolean;
  responderPermiso: (clave: number, aceptar: boolean) => void;
  nueva: () => void;
}

// The AI reads at most this many earlier messages (and fewer when they are
// long): sending a longer history would only make every call heavier.
const MAXIMO_HISTORIAL = 200;

// A program older than this page lacks the command: the bridge says so in
// its own words, the streamer reads it in Spanish.
function textoError(e: unknown): string {
  if (typeof e === "string" && /^Command \S+ not found$/.test(e)) return "Esta versión de david todavía no sabe hacer esto.";
  return textoComun(e);
}

const esUsuario = (de: string) => de === "usuario";

// What the AI should know of an answer beyond its words: the plan it showed
// and the reads it asked for. These lines are cut from the AI's own answers,
// so it never repeats them to the streamer.
export function textoParaLaIa(r: RespuestaConversacion): string {
  if (r.tipo === "clasica") {
    const e = r.respuesta;
    return e.tipo === "plan" ? `Elegí «${e.titulo}»: ${e.razon}` : e.mensaje;
  }
  const partes = [r.texto];
  if (r.plan) {
    const pasos = r.plan.pasos.map((p) => p.que).join("; ");
    partes.push(`(Le enseñé el plan «${r.plan.titulo}»${pasos ? `: ${pasos}` : ""}. Todavía no se ha hecho.)`);
  }
  if (r.permiso) partes.push(`(Le pedí permiso para mirar: ${r.permiso.lecturas.map((l) => l.es).join(", ")}.)`);
  return partes.join("\n\n");
}

function nuevaIdentidad(reloj: Reloj): { id: string; empezada: number } {
  return { id: `c${Math.random().toString(36).slice(2, 10)}`, empezada: Math.floor(reloj.ahora() / 1000) };
}

function desdeRecuerdo(r: Recuerdo, clave: number): Mensaje {
  const de = esUsuario(r.de) ? "usuario" : "david";
  const m: Mensaje = { clave, de, texto: r.texto };
  if (typeof r.visible === "string" && r.visible !== r.texto) m.visible = r.visible;
  if (de === "usuario" && r.texto.startsWith("(")) m.nota = true;
  return m;
}

function aRecuerdo(m: Mensaje): Recuerdo {
  return m.visible !== undefined ? { de: m.de, texto: m.texto, visible: m.visible } : { de: m.de, texto: m.texto };
}

function tokensDe(r: RespuestaConversacion): number {
  return r.tipo === "agente" ? r.consumo.entrada + r.consumo.salida : 0;
}

export function useConversacion(reloj: Reloj = relojReal): ControlConversacion {
  const [mensajes, fijarMensajesEstado] = useState<Mensaje[]>([]);
  const [pensando, fijarPensando] = useState(false);
  const [archivando, fijarArchivando] = useState(false);
  const [carga, fijarCarga] = useState<EstadoCarga>("sin-abrir");
  const [errorCarga, fijarErrorCarga] = useState<string | null>(null);
  const [errorGuardar, fijarErrorGuardar] = useState<string | null>(null);

  // The same values for the callbacks, which outlive a render.
  const lista = useRef<Mensaje[]>([]);
  const ocupado = useRef(false);
  const cargaRef = useRef<EstadoCarga>("sin-abrir");
  const identidad = useRef<{ id: string; empezada: number } | null>(null);
  if (identidad.current === null) identidad.current = nuevaIdentidad(reloj);
  const tokens = useRef(0);
  const siguiente = useRef(1);
  // Saves and the archive run one after another, in the order asked.
  const cola = useRef<Promise<unknown>>(Promise.resolve());

  const fijarMensajes = useCallback((m: Mensaje[]) => {
    lista.current = m;
    fijarMensajesEstado(m);
  }, []);

  const cambiar = useCallback(
    (clave: number, cambio: (m: Mensaje) => Mensaje) => fijarMensajes(lista.current.map((m) => (m.clave === clave ? cambio(m) : m))),
    [fijarMensajes],
  );

  const fijarCargaAmbos = (c: EstadoCarga) => {
    cargaRef.current = c;
    fijarCarga(c);
  };

  const guardar = useCallback(() => {
    // Without having read the saved conversation, writing would replace it
    // unseen.
    if (cargaRef.current !== "lista") return;
    const conversacion: Conversacion = {
      ...identidad.current!,
      tokens: tokens.current,
      recuerdos: lista.current.filter((m) => !m.fallo).map(aRecuerdo),
    };
    cola.current = cola.current.then(() =>
      conversacionGuardar(conversacion).then(
        () => fijarErrorGuardar(null),
        (e) => fijarErrorGuardar(`No pude guardar la conversación: ${textoError(e)}`),
      ),
    );
  }, []);

  const abrir = useCallback(() => {
    if (cargaRef.current === "cargando" || cargaRef.current === "lista") return;
    fijarCargaAmbos("cargando");
    conversacionCargar().then(
      (c) => {
        // What was written before the saved one arrived goes after it.
        const antes = lista.current;
        if (c) {
          identidad.current = { id: c.id, empezada: c.empezada };
          tokens.current += c.tokens;
          const guardados = c.recuerdos.map((r) => desdeRecuerdo(r, siguiente.current++));
          fijarMensajes([...guardados, ...antes]);
        }
        fijarErrorCarga(null);
        fijarCargaAmbos("lista");
        if (c && antes.length > 0) guardar();
      },
      (e) => {
        fijarErrorCarga(textoError(e));
        fijarCargaAmbos("fallo");
      },
    );
  }, [fijarMensajes, guardar]);

  // One turn: the message joins the list, the AI (or the rule table) answers
  // with everything said before it.
  const turno = useCallback(
    (texto: string, nota: boolean) => {
      const historial: Vuelta[] = lista.current
        .filter((m) => !m.fallo)
        .slice(-MAXIMO_HISTORIAL)
        .map((m) => ({ de: m.de, texto: m.texto }));
      const mio: Mensaje = { clave: siguiente.current++, de: "usuario", texto };
      if (nota) mio.nota = true;
      fijarMensajes([...lista.current, mio]);
      ocupado.current = true;
      fijarPensando(true);
      davidConversar(historial, texto).then(
        (r) => {
          const texto = textoParaLaIa(r);
          const respuesta: Mensaje = { clave: siguiente.current++, de: "david", texto, respuesta: r };
          if (r.tipo === "agente" && r.texto !== texto) respuesta.visible = r.texto;
          if (r.tipo === "agente" && r.permiso) respuesta.permiso = { estado: "pendiente" };
          tokens.current += tokensDe(r);
          fijarMensajes([...lista.current, respuesta]);
          ocupado.current = false;
          fijarPensando(false);
          guardar();
        },
        (e) => {
          cambiar(mio.clave, (m) => ({ ...m, fallo: textoError(e) }));
          ocupado.current = false;
          fijarPensando(false);
        },
      );
    },
    [fijarMensajes, cambiar, guardar],
  );

  const enviar = useCallback(
    (texto: string) => {
      if (ocupado.current || texto.trim() === "") return false;
      turno(texto, false);
      return true;
    },
    [turno],
  );

  // The answer goes to the back end first; a yes then lets the AI go on at
  // once with what it can now read, a no stays in the conversation for its
  // next turn.
  const responderPermiso = useCallback(
    (clave: number, aceptar: boolean) => {
      const m = lista.current.find((x) => x.clave === clave);
      const peticion = m?.respuesta?.tipo === "agente" ? m.respuesta.permiso : null;
      if (!m || !peticion || ocupado.current || m.permiso?.estado !== "pendiente") return;
      ocupado.current = true;
      cambiar(clave, (x) => ({ ...x, permiso: { estado: "enviando" } }));
      const lecturas = peticion.lecturas.map((l) => l.es).join(", ");
      davidPermiso(peticion.id, aceptar).then(
        () => {
          cambiar(clave, (x) => ({ ...x, permiso: { estado: aceptar ? "si" : "no" } }));
          ocupado.current = false;
          if (aceptar) {
            turno(`(Te doy permiso para mirar: ${lecturas}. Sigue con lo que me estabas mirando.)`, true);
          } else {
            const no: Mensaje = { clave: siguiente.current++, de: "usuario", texto: `(No te doy permiso para mirar: ${lecturas}.)`, nota: true };
            fijarMensajes([...lista.current, no]);
            guardar();
          }
        },
        (e) => {
          cambiar(clave, (x) => ({ ...x, permiso: { estado: "pendiente", error: textoError(e) } }));
          ocupado.current = false;
        },
      );
    },
    [cambiar, turno, fijarMensajes, guardar],
  );

  // The conversation on disk is set aside under its own name, never thrown
  // away; the screen starts empty only once that worked.
  const nueva = useCallback(() => {
    if (ocupado.current) return;
    ocupado.current = true;
    fijarArchivando(true);
    const hecho = cola.current.then(() => conversacionArchivar());
    cola.current = hecho.catch(() => undefined);
    hecho.then(
      () => {
        identidad.current = nuevaIdentidad(reloj);
        tokens.current = 0;
        fijarMensajes([]);
        fijarErrorGuardar(null);
        // The saved file is set aside: what comes now can be written.
        fijarErrorCarga(null);
        fijarCargaAmbos("lista");
        ocupado.current = false;
        fijarArchivando(false);
      },
      (e) => {
        fijarErrorGuardar(`No pude archivar la conversación: ${textoError(e)}`);
        ocupado.current = false;
        fijarArchivando(false);
      },
    );
  }, [reloj, fijarMensajes]);

  return { mensajes, pensando, archivando, carga, errorCarga, errorGuardar, abrir, enviar, responderPermiso, nueva };
}
