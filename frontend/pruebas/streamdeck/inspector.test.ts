// The Stream Deck plugin's key settings page (src/streamdeck/plugin/ui/
// inspector.html) as the Stream Deck application runs it: the application
// calls connectElgatoStreamDeckSocket, the page registers and asks for the
// global settings, and sends what the streamer types, trimmed.
/// <reference types="vite/client" />
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import PAGINA from "../../../src/streamdeck/plugin/ui/inspector.html?raw";

class SocketFalso {
  static ultimo: SocketFalso | null = null;
  static readonly OPEN = 1;
  readyState = 0;
  enviados: Record<string, unknown>[] = [];
  onopen: (() => void) | null = null;
  onmessage: ((m: { data: string }) => void) | null = null;
  constructor(readonly url: string) {
    SocketFalso.ultimo = this;
  }
  send(t: string) {
    this.enviados.push(JSON.parse(t));
  }
  abrir() {
    this.readyState = 1;
    this.onopen?.();
  }
  recibir(m: unknown) {
    this.onmessage?.({ data: JSON.stringify(m) });
  }
}

type ConPagina = Omit<typeof globalThis, "WebSocket"> & { connectElgatoStreamDeckSocket: (...a: string[]) => void; WebSocket: unknown };

function cargar() {
  const cuerpo = PAGINA.slice(PAGINA.indexOf("<body>") + 6, PAGINA.indexOf("<script>"));
  const guion = PAGINA.slice(PAGINA.indexOf("<script>") + 8, PAGINA.indexOf("</script>"));
  document.body.innerHTML = cuerpo;
  (globalThis as ConPagina).WebSocket = SocketFalso;
  new Function(guion)();
}

async function cambiar(id: string, valor: string) {
  const campo = document.getElementById(id) as HTMLInputElement;
  campo.value = valor;
  campo.dispatchEvent(new Event("change", { bubbles: true }));
}

const original = globalThis.WebSocket;
beforeEach(() => cargar());
afterEach(() => {
  (globalThis as ConPagina).WebSocket = original;
  document.body.innerHTML = "";
});

describe("key settings page", () => {
  it("shows the scene row for a scene key and sends its settings", async () => {
    const info = JSON.stringify({ action: "com.david.control.escena", context: "K1", payload: { settings: { escena: "Juego", otra: 1 } } });
    (globalThis as ConPagina).connectElgatoStreamDeckSocket("28196", "PI1", "registerPropertyInspector", "{}", info);
    expect(document.getElementById("fila-escena")!.classList.contains("oculto")).toBe(false);
    expect((document.getElementById("escena") as HTMLInputElement).value).toBe("Juego");
    const ws = SocketFalso.ultimo!;
    expect(ws.url).toBe("ws://127.0.0.1:28196");
    ws.abrir();
    expect(ws.enviados).toEqual([
      { event: "registerPropertyInspector", uuid: "PI1" },
      { event: "getGlobalSettings", context: "PI1" },
    ]);
    ws.recibir({ event: "didReceiveGlobalSettings", payload: { settings: { token: "abc" } } });
    expect((document.getElementById("token") as HTMLInputElement).value).toBe("abc");
    await cambiar("escena", "  Cámara  ");
    expect(ws.enviados[2]).toEqual({ event: "setSettings", context: "PI1", payload: { escena: "Cámara", otra: 1 } });
    await cambiar("token", " nuevo ");
    expect(ws.enviados[3]).toEqual({ event: "setGlobalSettings", context: "PI1", payload: { token: "nuevo" } });
  });

  it("hides the scene row for the other keys", () => {
    const info = JSON.stringify({ action: "com.david.control.clip", context: "K2", payload: { settings: {} } });
    (globalThis as ConPagina).connectElgatoStreamDeckSocket("1", "PI2", "registerPropertyInspector", "{}", info);
    expect(document.getElementById("fila-escena")!.classList.contains("oculto")).toBe(true);
    expect((document.getElementById("token") as HTMLInputElement).type).toBe("password");
  });
});
