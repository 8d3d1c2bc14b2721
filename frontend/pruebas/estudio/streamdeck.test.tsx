// The Stream Deck card on the fake bridge: switching the channel on, the
// token shown only when asked and hidden again, a new token, the keys and
// the last presses, the light, and the install's restart notice.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { ResumenDeck } from "../../src/estudio/streamdeck/comandos";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../soporte/puente";

afterEach(() => limpiar());

const ACCIONES = ["escena", "clip", "micro", "luz", "estado"];
const TOKEN = "ab".repeat(32);

function resumen(r: Partial<ResumenDeck>): ResumenDeck {
  return { encendido: false, token: "", luz: null, canal: "\\\\.\\pipe\\david-streamdeck", acciones: ACCIONES, hayToken: false, ...r };
}

describe("stream deck", () => {
  it("switches the channel on and shows the token only on request", async () => {
    let encendido = false;
    const { puente, raiz } = await abrirApp(
      {
        streamdeck_estado: () => resumen({ encendido, hayToken: encendido, ultimas: [] }),
        streamdeck_encender: () => {
          encendido = true;
          return resumen({ encendido, hayToken: true });
        },
        streamdeck_ver_token: () => resumen({ encendido, hayToken: true, token: TOKEN }),
        streamdeck_nuevo_token: () => resumen({ encendido, hayToken: true }),
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("Stream Deck")!;
    expect(texto(t, ".estado-deck")).toBe("Canal apagado.");
    await pulsar(t, "Encender canal");
    expect(texto(t, ".estado-deck")).toContain("Canal encendido");
    expect(t.textContent).not.toContain(TOKEN);
    await pulsar(t, "Ver token");
    expect(texto(t, ".token-deck")).toBe(TOKEN);
    await pulsar(t, "Ocultar token");
    expect(t.textContent).not.toContain(TOKEN);
    await pulsar(t, "Ver token");
    // A double click makes one new token: both clicks land before the card is drawn again.
    const nuevo = [...t.querySelectorAll("button")].find((b) => b.textContent === "Token nuevo")!;
    await act(async () => {
      nuevo.click();
      nuevo.click();
    });
    await asentar();
    expect(puente.de("streamdeck_nuevo_token")).toHaveLength(1);
    expect(t.textContent).not.toContain(TOKEN);
    expect(texto(t, '.ok[role="status"]')).toBe("Token nuevo guardado: el anterior ya no vale. Pulsa «Ver token» y pégalo en el plugin.");
    expect([...t.querySelectorAll(".teclas-deck li")].map((li) => li.textContent)).toEqual([
      "Cambiar de escena",
      "Clipea eso",
      "Silenciar micro",
      "Luz Elgato",
      "Estado (para otros programas)",
    ]);
  });

  it("lists the last presses newest first and saves the light", async () => {
    const cuando = new Date(2026, 0, 2, 21, 5, 9).getTime();
    const { puente, raiz } = await abrirApp(
      {
        streamdeck_estado: () =>
          resumen({
            encendido: true,
            hayToken: true,
            ultimas: [
              { accion: "clip", ok: true, mensaje: "guardado en C:\\clips\\a.mkv", cuando },
              { accion: "luz", ok: false, mensaje: "No hay ninguna luz Elgato configurada en david", cuando },
            ],
          }),
        streamdeck_guardar_luz: (a) => resumen({ encendido: true, luz: String(a!.direccion).trim() }),
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("Stream Deck")!;
    const lineas = [...t.querySelectorAll(".pulsaciones-deck li")];
    expect(lineas.map((l) => l.textContent)).toEqual([
      "21:05:09 · Luz Elgato: No hay ninguna luz Elgato configurada en david",
      "21:05:09 · Clipea eso: guardado en C:\\clips\\a.mkv",
    ]);
    expect(lineas[0]!.className).toBe("aviso");
    const input = t.querySelector<HTMLInputElement>('input[name="luz-deck"]')!;
    await act(async () => {
      input.value = " 192.168.1.50 ";
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await pulsar(t, "Guardar luz");
    expect(puente.de("streamdeck_guardar_luz")[0]).toEqual({ direccion: " 192.168.1.50 " });
    expect(input.value).toBe("192.168.1.50");
    expect(texto(t, '.ok[role="status"]')).toBe("Luz guardada: la tecla «Luz» usa 192.168.1.50.");
    // The presses stay on screen after a status without them, and new ones come as they happen.
    expect(t.querySelectorAll(".pulsaciones-deck li")).toHaveLength(2);
    await act(async () => puente.emitir("david://streamdeck", { accion: "micro", ok: true, mensaje: "Micro silenciado", cuando }));
    expect(t.querySelector(".pulsaciones-deck li")!.textContent).toBe("21:05:09 · Silenciar micro: Micro silenciado");
  });

  it("says to restart the Stream Deck app after installing, and shows refusals", async () => {
    const { raiz } = await abrirApp(
      {
        streamdeck_estado: () => resumen({}),
        streamdeck_instalar_plugin: () => ({
          carpeta: "C:\\Users\\ana\\AppData\\Roaming\\Elgato\\StreamDeck\\Plugins\\com.david.control.sdPlugin",
          aviso: "Plugin copiado. Cierra la aplicación Stream Deck y vuelve a abrirla para que cargue las teclas de david.",
        }),
        streamdeck_encender: rechaza("No se pudo abrir el canal con el Stream Deck: otro programa lo está usando"),
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("Stream Deck")!;
    await pulsar(t, "Instalar plugin");
    expect(texto(t, ".plugin-deck")).toContain("vuelve a abrirla");
    await pulsar(t, "Encender canal");
    expect(t.textContent).toContain("otro programa lo está usando");
  });
});
