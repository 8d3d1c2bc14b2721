// Hands the page's own errors to the back end's front-end log
// (append_frontend_log): console.error / warn / info, uncaught errors and
// promises rejected with nobody listening.
//
// Forwarding must never feed itself. Three guards:
// - while a line is being handed over, console calls made from inside the
//   hand-over (the bridge logging a problem of its own) are only printed;
// - a failed hand-over switches forwarding off for the life of the page: the
//   bridge is missing or broken, and trying again would only make more errors;
// - at most `maximo` lines per `periodoMs`, so an error thrown on every frame
//   cannot flood the log or the bridge.
import type { NivelRegistro } from "./comandos";

type Metodo = "error" | "warn" | "info";

export interface ConsolaParcheable {
  error(...args: unknown[]): void;
  warn(...args: unknown[]): void;
  info(...args: unknown[]): void;
}

export interface FuenteEventos {
  addEventListener(tipo: string, oyente: (e: Event) => void): void;
  removeEventListener(tipo: string, oyente: (e: Event) => void): void;
}

export interface OpcionesReenvio {
  consola: ConsolaParcheable;
  enviar: (nivel: NivelRegistro, mensaje: string) => Promise<unknown>;
  ventana?: FuenteEventos;
  ahora?: () => number;
  maximo?: number;
  periodoMs?: number;
}

// The back end keeps 2048 characters of a line and the error log 4000.
export const LARGO_MAXIMO = 4000;

function describir(valor: unknown): string {
  if (typeof valor === "string") return valor;
  if (valor instanceof Error) {
    const cabecera = `${valor.name}: ${valor.message}`;
    if (!valor.stack) return cabecera;
    return valor.stack.includes(valor.message) ? valor.stack : `${cabecera}\n${valor.stack}`;
  }
  if (valor === undefined) return "undefined";
  if (typeof valor === "object" && valor !== null) {
    try {
      return JSON.stringify(valor) ?? String(valor);
    } catch {
      // Cycles, BigInt inside, a throwing toJSON: the plain form will do.
      try {
        return String(valor);
      } catch {
        return "[objeto]";
      }
    }
  }
  return String(valor);
}

export function textoDeArgumentos(args: readonly unknown[]): string {
  const texto = args.map(describir).join(" ");
  return texto.length > LARGO_MAXIMO ? texto.slice(0, LARGO_MAXIMO) : texto;
}

function textoDeErrorEvento(e: Event): string {
  const ev = e as ErrorEvent;
  if (ev.error !== undefined && ev.error !== null) return describir(ev.error);
  const donde = ev.filename ? ` (${ev.filename}:${ev.lineno ?? 0}:${ev.colno ?? 0})` : "";
  return `${ev.message ?? "Error sin mensaje"}${donde}`;
}

// Installs the forwarding and answers the function that takes it off again.
export function instalarReenvio(o: OpcionesReenvio): () => void {
  const ahora = o.ahora ?? (() => Date.now());
  const maximo = o.maximo ?? 20;
  const periodoMs = o.periodoMs ?? 10_000;
  let entregando = false;
  let apagado = false;
  let inicioPeriodo = ahora();
  let enPeriodo = 0;

  const reenviar = (nivel: NivelRegistro, mensaje: string) => {
    if (apagado || entregando) return;
    const t = ahora();
    if (t - inicioPeriodo >= periodoMs || t < inicioPeriodo) {
      inicioPeriodo = t;
      enPeriodo = 0;
    }
    if (enPeriodo >= maximo) return;
    enPeriodo += 1;
    entregando = true;
    try {
      o.enviar(nivel, mensaje.length > LARGO_MAXIMO ? mensaje.slice(0, LARGO_MAXIMO) : mensaje).catch(() => {
        apagado = true;
      });
    } catch {
      apagado = true;
    } finally {
      entregando = false;
    }
  };

  const originales: Record<Metodo, (...args: unknown[]) => void> = {
    error: o.consola.error,
    warn: o.consola.warn,
    info: o.consola.info,
  };
  const niveles: Record<Metodo, NivelRegistro> = { error: "error", warn: "warn", info: "info" };
  for (const metodo of Object.keys(originales) as Metodo[]) {
    const original = originales[metodo];
    o.consola[metodo] = (...args: unknown[]) => {
      original.apply(o.consola, args);
      reenviar(niveles[metodo], textoDeArgumentos(args));
    };
  }

  const alError = (e: Event) => reenviar("error", textoDeErrorEvento(e));
  const alRechazo = (e: Event) =>
    reenviar("error", `Promesa rechazada sin atender: ${describir((e as PromiseRejectionEvent).reason)}`);
  o.ventana?.addEventListener("error", alError);
  o.ventana?.addEventListener("unhandledrejection", alRechazo);

  return () => {
    for (const metodo of Object.keys(originales) as Metodo[]) o.consola[metodo] = originales[metodo];
    o.ventana?.removeEventListener("error", alError);
    o.ventana?.removeEventListener("unhandledrejection", alRechazo);
  };
}
