// The Telegram section on the fake bridge: a token saved (and gone from the
// field), the bot switched on with its link code and the minutes it has left,
// the linked chat and its last messages after the bot's events, and the
// bot's failure shown as it came.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { EstadoBot } from "../../src/remotos/telegram/comandos";
import { minutosRestantes, textoEspera } from "../../src/remotos/telegram/SeccionTelegram";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../soporte/puente";

afterEach(() => limpiar());

const sinBot: EstadoBot = { configurado: false, bot: null, vinculado: false, encendido: false, codigo: null, vence: null, mensajes: [], espera: null };

async function escribir(raiz: HTMLElement, nombre: string, valor: string) {
  const input = raiz.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function enviar(raiz: HTMLElement) {
  await act(async () => {
    raiz.querySelector("form")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
  });
  await asentar();
}

describe("telegram", () => {
  it("saves the token, switches the bot on and shows the link code, then the linked chat", async () => {
    let estado: EstadoBot = sinBot;
    const { puente, raiz, reloj } = await abrirApp(
      {
        telegram_estado: () => estado,
        telegram_guardar_token: () => (estado = { ...sinBot, configurado: true, bot: "mi_bot" }),
        telegram_encender: () => {
          const vence = Math.floor(reloj.ahora() / 1000) + 600;
          return (estado = { ...estado, encendido: true, codigo: "042317", vence });
        },
      },
      "Remotos",
    );
    const t = tarjetas(raiz).get("Telegram")!;
    expect(texto(t, ".sin-bot")).toContain("@BotFather");
    await escribir(t, "token", " 123456:ABC ");
    await enviar(t);
    expect(puente.de("telegram_guardar_token")[0]).toEqual({ token: " 123456:ABC " });
    expect(t.querySelector<HTMLInputElement>('input[name="token"]')!.value).toBe("");
    expect(texto(t, ".bot-telegram")).toBe("Bot: @mi_bot · apagado");

    await pulsar(t, "Encender bot");
    expect(texto(t, ".codigo")).toBe("042317");
    expect(texto(t, ".vence")).toBe("Vale durante 10 minutos más.");

    estado = { ...estado, vinculado: true, codigo: null, vence: null, mensajes: [{ de: "tu", texto: "hola" }, { de: "david", texto: "eco" }] };
    await act(async () => puente.emitir("david://telegram", { tipo: "vinculado", chat_id: 111 }));
    await asentar();
    expect(texto(t, ".vinculado")).toBe("Tu chat de Telegram está vinculado.");
    expect(t.querySelector(".codigo")).toBeNull();
    expect([...t.querySelectorAll(".mensajes-telegram li")].map((l) => l.textContent)).toEqual(["Tú: hola", "david: eco"]);
  });

  it("shows the bot's failure and a refused token", async () => {
    const { puente, raiz } = await abrirApp(
      {
        telegram_estado: () => ({ ...sinBot, configurado: true, bot: "mi_bot", encendido: true, vinculado: true }),
        telegram_guardar_token: rechaza("Eso no parece un token de @BotFather (123456789:AA…)"),
      },
      "Remotos",
    );
    const t = tarjetas(raiz).get("Telegram")!;
    await act(async () => puente.emitir("david://telegram", { tipo: "caido", motivo: "Telegram no contesta" }));
    await asentar();
    expect(texto(t, ".aviso")).toBe("Telegram no contesta");
    await escribir(t, "token", "x");
    await enviar(t);
    expect(texto(t, ".error")).toBe("Eso no parece un token de @BotFather (123456789:AA…)");
  });

  it("says until when Telegram makes the bot wait, and nothing once it is over", async () => {
    let estado: EstadoBot = { ...sinBot, configurado: true, bot: "mi_bot", encendido: true, vinculado: true };
    const { puente, raiz, reloj } = await abrirApp({ telegram_estado: () => estado }, "Remotos");
    const t = tarjetas(raiz).get("Telegram")!;
    expect(t.querySelector(".espera-telegram")).toBeNull();
    const hasta = Math.floor(reloj.ahora() / 1000) + 3600;
    estado = { ...estado, espera: hasta };
    await act(async () => puente.emitir("david://telegram", { tipo: "esperando", hasta }));
    await asentar();
    expect(texto(t, ".espera-telegram")).toBe(textoEspera(hasta, reloj.ahora()));
    expect(texto(t, ".espera-telegram")).toMatch(/^Telegram pidió al bot que espere: no lee ni contesta mensajes hasta .+\.$/);
    expect(textoEspera(hasta, (hasta + 1) * 1000)).toBeNull();
    expect(textoEspera(null, 0)).toBeNull();
  });

  it("counts the minutes a code has left", () => {
    expect(minutosRestantes(1000, 1000 * 1000 - 1)).toBe(1);
    expect(minutosRestantes(1600, 1000 * 1000)).toBe(10);
    expect(minutosRestantes(1000, 2000 * 1000)).toBe(0);
  });
});
