// A fake of the shell's bridge for view tests: commands answered by the test's
// own functions, every call recorded, events delivered by hand.
import { act } from "preact/test-utils";
import { render, type ComponentChild } from "preact";

type Manejador = (args: Record<string, unknown> | undefined) => unknown;

export interface PuenteFalso {
  llamadas: { cmd: string; args: Record<string, unknown> | undefined }[];
  comandos: Record<string, Manejador>;
  emitir(evento: string, payload?: unknown): void;
  de(cmd: string): (Record<string, unknown> | undefined)[];
}

export function instalarPuente(comandos: Record<string, Manejador> = {}): PuenteFalso {
  const oyentes = new Map<string, ((e: unknown) => void)[]>();
  const puente: PuenteFalso = {
    llamadas: [],
    comandos,
    emitir(evento, payload = null) {
      for (const h of oyentes.get(evento) ?? []) h({ event: evento, id: 1, payload });
    },
    de(cmd) {
      return puente.llamadas.filter((l) => l.cmd === cmd).map((l) => l.args);
    },
  };
  const ventana = {
    label: "main",
    minimize: async () => null,
    toggleMaximize: async () => null,
    close: async () => null,
    startDragging: async () => null,
    isMaximized: async () => false,
  };
  window.__APPSHELL__ = {
    invoke: (<T,>(cmd: string, args?: Record<string, unknown>): Promise<T> => {
      puente.llamadas.push({ cmd, args });
      const m = puente.comandos[cmd];
      if (!m) return Promise.reject(`Command ${cmd} not found`);
      try {
        return Promise.resolve(m(args) as T);
      } catch (e) {
        return Promise.reject(e);
      }
    }) as never,
    listen: (async (evento: string, h: (e: unknown) => void) => {
      oyentes.set(evento, [...(oyentes.get(evento) ?? []), h]);
      return async () => null;
    }) as never,
    unlisten: async () => null,
    emit: async () => null,
    window: { getCurrentWindow: () => ventana },
    app: { getName: async () => "david", getVersion: async () => "0.3.7" },
    opener: { openUrl: async () => null },
    process: { exit: async () => null, relaunch: async () => null },
    updater: { check: async () => null },
  };
  return puente;
}

// A command that fails: the bridge rejects with this value as it is.
export function rechaza(valor: unknown): Manejador {
  return () => {
    throw valor;
  };
}

export async function montar(vista: ComponentChild): Promise<HTMLElement> {
  const raiz = document.createElement("div");
  document.body.appendChild(raiz);
  await act(async () => {
    render(vista, raiz);
  });
  await asentar();
  return raiz;
}

// Lets pending answers and the renders they cause happen.
export async function asentar(): Promise<void> {
  for (let i = 0; i < 5; i++) {
    await act(async () => {
      await new Promise((r) => setTimeout(r, 0));
    });
  }
}

export async function pulsar(raiz: HTMLElement, texto: string): Promise<void> {
  const boton = botones(raiz).find((b) => b.textContent?.trim() === texto);
  if (!boton) throw new Error(`no hay botón «${texto}»: ${botones(raiz).map((b) => b.textContent).join(" | ")}`);
  await act(async () => {
    boton.click();
  });
  await asentar();
}

export function botones(raiz: HTMLElement): HTMLButtonElement[] {
  return [...raiz.querySelectorAll("button")];
}

export function limpiar(): void {
  for (const n of [...document.body.childNodes]) {
    render(null, n as HTMLElement);
    n.remove();
  }
  delete window.__APPSHELL__;
}
