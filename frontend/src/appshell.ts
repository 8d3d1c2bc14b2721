// Typed access to the shell's global API (window.__APPSHELL__), which the
// program injects before any of our code runs. No imports reach the back end:
// this file only describes and forwards.

export interface EventoShell<T> {
  event: string;
  id: number;
  payload: T;
}

export type Desuscribir = () => Promise<unknown>;

export interface VentanaShell {
  readonly label: string;
  minimize(): Promise<null>;
  toggleMaximize(): Promise<null>;
  close(): Promise<null>;
  startDragging(): Promise<null>;
  isMaximized(): Promise<boolean>;
}

interface ApiShell {
  invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T>;
  listen<T>(event: string, handler: (e: EventoShell<T>) => void): Promise<Desuscribir>;
  unlisten(event: string, id: number): Promise<null>;
  emit(event: string, payload?: unknown): Promise<null>;
  window: { getCurrentWindow(): VentanaShell };
  app: { getName(): Promise<string>; getVersion(): Promise<string> };
  opener: { openUrl(url: string): Promise<null> };
  process: { exit(code?: number): Promise<null>; relaunch(): Promise<null> };
  updater: { check(): Promise<unknown | null> };
}

declare global {
  interface Window {
    __APPSHELL__?: ApiShell;
  }
}

export function shell(): ApiShell | null {
  return window.__APPSHELL__ ?? null;
}

// Our own commands: `invoke("obs_estado")`, `invoke("obs_cambiar_escena", { escena })`.
export function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const s = shell();
  if (!s) return Promise.reject("El puente con david no está disponible.");
  return s.invoke<T>(cmd, args);
}

export function listen<T>(event: string, handler: (e: EventoShell<T>) => void): Promise<Desuscribir> {
  const s = shell();
  if (!s) return Promise.reject("El puente con david no está disponible.");
  return s.listen<T>(event, handler);
}
