// The alerts tab on the fake bridge: switching the engine on and off, the
// alerts as the engine reports them (a viewer's text shown as text), and the
// test alert with its error.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../soporte/puente";

afterEach(() => limpiar());

async function escribir(raiz: HTMLElement, nombre: string, valor: string) {
  const input = raiz.querySelector<HTMLInputElement>(`[name="${nombre}"]`)!;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event("input", { bubbles: true }));
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
}

describe("alerts", () => {
  it("switches the engine on for the channel, shows the chat state and switches it off", async () => {
    let activo: string | null = null;
    const { puente, raiz } = await abrirApp(
      {
        alertas_estado: () => activo,
        alertas_encender: (a) => {
          activo = (a!.canal as string).trim().replace(/^#/, "").toLowerCase();
          return activo;
        },
        alertas_apagar: () => {
          activo = null;
          return null;
        },
      },
      "Alertas",
    );
    let t = tarjetas(raiz).get("Alertas de Twitch")!;
    expect(t.querySelector(".estado-alertas")!.getAttribute("data-activo")).toBe("no");
    await escribir(t, "canal", "#MiCanal");
    await pulsar(t, "Encender alertas");
    expect(puente.de("alertas_encender")[0]).toEqual({ canal: "#MiCanal" });
    t = tarjetas(raiz).get("Alertas de Twitch")!;
    expect(texto(t, ".estado-alertas")).toContain("#micanal");
    // Nothing is said to be on until Twitch confirms the channel.
    expect(texto(t, ".estado-alertas")).toBe("Alertas de #micanal: Conectando con el chat de Twitch…");
    // A chat that never connected did not "se cortó": why, and when it tries again.
    await act(async () => puente.emitir("david://alerta", { tipo: "caido", motivo: "Twitch no contestó", reintentoMs: 15000 }));
    expect(texto(t, ".estado-alertas")).toMatch(/^Alertas de #micanal: No consigo entrar al chat: Twitch no contestó\. Vuelvo a probar a las \d\d:\d\d:\d\d\.$/);
    await act(async () => puente.emitir("david://alerta", { tipo: "conectado", canal: "micanal" }));
    expect(texto(t, ".estado-alertas")).toBe("Encendidas para #micanal. Leyendo el chat.");
    // The follower listener's trouble is its own: the chat is still read.
    await act(async () =>
      puente.emitir("david://alerta", { tipo: "caido", motivo: "seguidores: Twitch rechazó el cambio de conexión de EventSub" }),
    );
    expect(texto(t, ".estado-alertas")).toBe("Encendidas para #micanal. Leyendo el chat.");
    expect(texto(t, ".motivo-seguidores")).toBe("Seguidores: Twitch rechazó el cambio de conexión de EventSub");
    await act(async () => puente.emitir("david://alerta", { tipo: "caido", motivo: "Twitch cerró la conexión" }));
    expect(texto(t, ".estado-alertas")).toBe("Alertas de #micanal: El chat se cortó: Twitch cerró la conexión. Vuelvo a probar solo.");
    await pulsar(t, "Apagar alertas");
    await act(async () => puente.emitir("david://alerta", { tipo: "apagado" }));
    await asentar();
    t = tarjetas(raiz).get("Alertas de Twitch")!;
    expect(t.querySelector(".estado-alertas")!.getAttribute("data-activo")).toBe("no");
  });

  it("says why the engine did not start", async () => {
    const { raiz } = await abrirApp(
      {
        alertas_estado: () => null,
        alertas_encender: rechaza("Conéctame con OBS primero: toca la píldora de OBS arriba."),
      },
      "Alertas",
    );
    const t = tarjetas(raiz).get("Alertas de Twitch")!;
    await escribir(t, "canal", "ana");
    await pulsar(t, "Encender alertas");
    expect(t.textContent).toContain("Conéctame con OBS primero");
  });

  it("lists the alerts newest first, a viewer's text as text, and those OBS did not show with why", async () => {
    const { puente, raiz } = await abrirApp({ alertas_estado: () => "ana" }, "Alertas");
    await act(async () => {
      puente.emitir("david://alerta", {
        tipo: "alerta",
        alerta: { tipo: "bits", quien: "<img src=x onerror=alert(1)>", detalle: "500 bits" },
        mostrada: true,
        error: null,
      });
      puente.emitir("david://alerta", {
        tipo: "alerta",
        alerta: { tipo: "raid", quien: "Equipo", detalle: "42 espectadores" },
        mostrada: false,
        error: "Este OBS no tiene el complemento de fuentes de navegador (obs-browser), y sin él las alertas de david no se pueden enseñar.",
      });
    });
    const t = tarjetas(raiz).get("Últimas alertas")!;
    const filas = [...t.querySelectorAll("li.alerta")];
    expect(filas.length).toBe(2);
    expect(filas[0].querySelector(".tipo")!.textContent).toBe("Raid");
    expect(filas[0].getAttribute("data-mostrada")).toBe("no");
    expect(filas[0].textContent).toContain("obs-browser");
    expect(filas[1].querySelector(".quien")!.textContent).toBe("<img src=x onerror=alert(1)>");
    expect(t.querySelector("img")).toBeNull();
  });

  it("sends a test alert of the chosen kind and shows OBS's refusal", async () => {
    let falla = false;
    const { puente, raiz } = await abrirApp(
      {
        alertas_estado: () => null,
        alertas_probar: () => {
          if (falla) throw "david no está conectado a OBS todavía";
          return null;
        },
      },
      "Alertas",
    );
    const t = tarjetas(raiz).get("Alerta de prueba")!;
    await escribir(t, "tipo", "raid");
    await pulsar(t, "Probar en OBS");
    expect(puente.de("alertas_probar")[0]).toEqual({ tipo: "raid" });
    expect(texto(t, ".hecho")).toContain("Enviada");
    falla = true;
    await pulsar(t, "Probar en OBS");
    expect(t.textContent).toContain("david no está conectado a OBS todavía");
  });
});
