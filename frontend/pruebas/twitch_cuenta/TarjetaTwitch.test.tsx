// The Twitch account card on the fake bridge: saving the Client ID, the code
// to type at Twitch with its link (Twitch's own https site only), the
// outcome event, and signing out with Twitch's confirmation or the warning.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TarjetaTwitch } from "../../src/twitch_cuenta/TarjetaTwitch";
import { esDireccionDeTwitch, type EstadoTwitch } from "../../src/twitch_cuenta/comandos";
import { asentar, instalarPuente, limpiar, montar, pulsar, rechaza } from "../soporte/puente";

afterEach(() => limpiar());

const sinCuenta: EstadoTwitch = { clientId: "abcdefghij0123456789", clientIdDeFabrica: false, cuenta: null, aviso: null };

function textoDe(raiz: HTMLElement, selector: string): string {
  return raiz.querySelector(selector)?.textContent?.trim() ?? "";
}

describe("Twitch account card", () => {
  it("saves the Client ID, shows the code with its link, and the account once Twitch says so", async () => {
    let estado: EstadoTwitch = { ...sinCuenta, clientId: null };
    const puente = instalarPuente({
      twitch_estado: () => estado,
      twitch_guardar_client_id: () => (estado = sinCuenta),
      twitch_conectar: () => ({ codigoUsuario: "ABCDEFGH", url: "https://www.twitch.tv/activate?device-code=ABCDEFGH", caducaEnS: 1800 }),
    });
    const abrir = vi.spyOn(window.__APPSHELL__!.opener, "openUrl");
    const raiz = await montar(<TarjetaTwitch />);
    const input = raiz.querySelector<HTMLInputElement>('input[name="clientId"]')!;
    await act(async () => {
      input.value = " ABCDEFGHIJ0123456789 ";
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await pulsar(raiz, "Guardar Client ID");
    expect(puente.de("twitch_guardar_client_id")[0]).toEqual({ clientId: " ABCDEFGHIJ0123456789 " });
    await pulsar(raiz, "Conectar con Twitch");
    expect(textoDe(raiz, ".codigo")).toBe("ABCDEFGH");
    expect(textoDe(raiz, ".codigo-twitch .ayuda")).toBe("Caduca en 30 min. Esperando a que lo autorices…");
    await pulsar(raiz, "Abrir Twitch para autorizar");
    expect(abrir).toHaveBeenCalledWith("https://www.twitch.tv/activate?device-code=ABCDEFGH");
    estado = { ...sinCuenta, cuenta: "twitchdev" };
    await act(async () => puente.emitir("david://twitch", { tipo: "conectada", login: "twitchdev" }));
    await asentar();
    expect(raiz.querySelector(".codigo")).toBeNull();
    expect(textoDe(raiz, ".cuenta-twitch")).toBe("Conectada como twitchdev. Las alertas de nuevos seguidores usan esta cuenta.");
  });

  it("changes a saved Client ID or takes it away, and says it did", async () => {
    let estado: EstadoTwitch = sinCuenta;
    const puente = instalarPuente({
      twitch_estado: () => estado,
      twitch_guardar_client_id: (a) => (estado = { ...sinCuenta, clientId: String(a?.clientId).toLowerCase() }),
      twitch_quitar_client_id: () => (estado = { ...sinCuenta, clientId: null }),
    });
    const raiz = await montar(<TarjetaTwitch />);
    expect(raiz.querySelector('input[name="clientId"]')).toBeNull();
    await pulsar(raiz, "Cambiar el Client ID");
    const input = raiz.querySelector<HTMLInputElement>('input[name="clientId"]')!;
    await act(async () => {
      input.value = "ZYXWVUTSRQ9876543210";
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await pulsar(raiz, "Guardar Client ID");
    expect(textoDe(raiz, ".client-id-guardado code")).toBe("zyxwvutsrq9876543210");
    expect(textoDe(raiz, ".ok")).toBe("Client ID guardado.");
    await pulsar(raiz, "Quitar el Client ID");
    expect(puente.de("twitch_quitar_client_id")).toHaveLength(1);
    expect(raiz.querySelector('input[name="clientId"]')).not.toBeNull();
    expect(textoDe(raiz, ".ok")).toBe("Client ID quitado: david ya no lo usa.");
  });

  it("asks Twitch for one code on a double click", async () => {
    const puente = instalarPuente({
      twitch_estado: () => sinCuenta,
      twitch_conectar: () => new Promise(() => undefined),
    });
    const raiz = await montar(<TarjetaTwitch />);
    const b = [...raiz.querySelectorAll("button")].find((x) => x.textContent === "Conectar con Twitch")!;
    // Both clicks land before the card is drawn again.
    await act(async () => {
      b.click();
      b.click();
    });
    await asentar();
    expect(puente.de("twitch_conectar")).toHaveLength(1);
  });

  it("tells a failed sign-in and never offers a link that is not Twitch's", async () => {
    const puente = instalarPuente({
      twitch_estado: () => sinCuenta,
      twitch_conectar: () => ({ codigoUsuario: "X", url: "https://twitch.tv.ejemplo.com/activate", caducaEnS: 60 }),
    });
    const raiz = await montar(<TarjetaTwitch />);
    await pulsar(raiz, "Conectar con Twitch");
    expect([...raiz.querySelectorAll("button")].map((b) => b.textContent)).not.toContain("Abrir Twitch para autorizar");
    await act(async () => puente.emitir("david://twitch", { tipo: "fallo", motivo: "Se canceló la autorización en Twitch." }));
    await asentar();
    expect(textoDe(raiz, ".texto-error")).toContain("Se canceló la autorización en Twitch.");
    expect([...raiz.querySelectorAll("button")].map((b) => b.textContent)).toContain("Conectar con Twitch");
  });

  it("signs out, and says so when Twitch did not confirm it", async () => {
    const aviso = "La cuenta se quitó de este PC, pero Twitch no confirmó la retirada del permiso.";
    instalarPuente({
      twitch_estado: () => ({ ...sinCuenta, cuenta: "twitchdev" }),
      twitch_desconectar: () => ({ ...sinCuenta, aviso }),
    });
    const raiz = await montar(<TarjetaTwitch />);
    await pulsar(raiz, "Desconectar de Twitch");
    expect(textoDe(raiz, ".cuenta-twitch")).toBe("Sin cuenta de Twitch: las alertas de seguidores necesitan que la conectes.");
    expect(textoDe(raiz, ".aviso")).toBe(aviso);
  });

  it("shows a warning about the session from the status and as it comes", async () => {
    const guardar = "Twitch renovó la sesión, pero este PC no pudo guardarla…";
    const publica = "Twitch no deja renovar la sesión porque tu app de Twitch está registrada como «Confidencial»…";
    const puente = instalarPuente({ twitch_estado: () => ({ ...sinCuenta, cuenta: "twitchdev", aviso: guardar }) });
    const raiz = await montar(<TarjetaTwitch />);
    expect(textoDe(raiz, ".aviso")).toBe(guardar);
    await act(async () => puente.emitir("david://twitch", { tipo: "aviso", motivo: publica }));
    await asentar();
    expect(textoDe(raiz, ".aviso")).toBe(publica);
    expect(raiz.querySelector(".texto-error")).toBeNull();
    expect(textoDe(raiz, ".cuenta-twitch")).toBe("Conectada como twitchdev. Las alertas de nuevos seguidores usan esta cuenta.");
  });

  it("shows the command's error as it comes", async () => {
    instalarPuente({ twitch_estado: () => sinCuenta, twitch_conectar: rechaza("Falta el Client ID de la app de Twitch") });
    const raiz = await montar(<TarjetaTwitch />);
    await pulsar(raiz, "Conectar con Twitch");
    expect(textoDe(raiz, ".texto-error")).toContain("Falta el Client ID de la app de Twitch");
  });

  it("knows Twitch's own addresses", () => {
    const casos: [string, boolean][] = [
      ["https://www.twitch.tv/activate?device-code=A", true],
      ["https://twitch.tv/activate", true],
      ["http://www.twitch.tv/activate", false],
      ["https://twitch.tv.ejemplo.com/", false],
      ["https://eviltwitch.tv/", false],
      ["https://u:p@www.twitch.tv/", false],
      ["javascript:alert(1)", false],
    ];
    for (const [url, vale] of casos) expect(esDireccionDeTwitch(url), url).toBe(vale);
  });
});
