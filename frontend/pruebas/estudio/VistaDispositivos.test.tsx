// The devices view on the fake bridge: a light read and switched, a GoXLR
// change with its receipt and the undo that puts the value before back, a
// VoiceMeeter change and its undo by receipt, and errors shown as they come.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { EstadoGoxlr, EstadoVm, Luz, ReciboVm } from "../../src/estudio/comandos";
import { deshacerGoxlr } from "../../src/estudio/comandos";
import { MAXIMO_RECIBOS } from "../../src/estudio/VistaDispositivos";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { limpiar, pulsar, rechaza } from "../soporte/puente";

afterEach(() => limpiar());

async function escribir(raiz: HTMLElement, nombre: string, valor: string, evento = "input") {
  const input = raiz.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event(evento, { bubbles: true }));
  });
}

describe("devices", () => {
  it("reads a light, switches it off and sets brightness and temperature", async () => {
    let luz: Luz = { encendida: true, brillo: 40, kelvin: 5000 };
    const { puente, raiz } = await abrirApp(
      {
        elgato_leer: () => [luz],
        elgato_poner: (a) => {
          luz = { ...(a!.luz as Luz) };
          return [luz];
        },
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("Luces Elgato")!;
    await escribir(t, "direccion", "192.168.1.50");
    await pulsar(t, "Leer luz");
    expect(texto(t, ".estado-luz")).toBe("Encendida, 40 %, 5000 K");
    await pulsar(t, "Apagar");
    expect(puente.de("elgato_poner")[0]).toEqual({ direccion: "192.168.1.50", luz: { encendida: false, brillo: 40, kelvin: 5000 } });
    expect(texto(t, ".estado-luz")).toBe("Apagada, 40 %, 5000 K");
    await escribir(t, "brillo", "75");
    await escribir(t, "kelvin", "3200");
    await pulsar(t, "Aplicar luz");
    expect(puente.de("elgato_poner")[1]!.luz).toEqual({ encendida: false, brillo: 75, kelvin: 3200 });
  });

  it("makes the light read the one plans use", async () => {
    let dePlanes: string | null = null;
    const { puente, raiz } = await abrirApp(
      {
        elgato_luz_planes: () => dePlanes,
        elgato_leer: () => [{ encendida: true, brillo: 40, kelvin: 5000 }],
        elgato_usar_en_planes: (a) => {
          dePlanes = (a!.direccion as string).trim();
          return dePlanes;
        },
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("Luces Elgato")!;
    expect(texto(t, ".luz-planes")).toBe("Los planes de david todavía no tienen luz: lee una y pulsa «Usar en los planes».");
    await escribir(t, "direccion", " 192.168.1.50 ");
    await pulsar(t, "Leer luz");
    await pulsar(t, "Usar en los planes");
    expect(puente.de("elgato_usar_en_planes")[0]).toEqual({ direccion: " 192.168.1.50 " });
    expect(texto(t, ".luz-planes")).toBe("Los planes de david usan la luz 192.168.1.50.");
  });

  it("shows the light's error text as it comes", async () => {
    const { raiz } = await abrirApp({ elgato_leer: rechaza("La luz no contesta. ¿Está encendida y en la misma red que este PC?") }, "Dispositivos");
    const t = tarjetas(raiz).get("Luces Elgato")!;
    await pulsar(t, "Leer luz");
    expect(texto(t, ".error")).toBe("La luz no contesta. ¿Está encendida y en la misma red que este PC?");
  });

  it("changes a GoXLR fader and undoes it from its receipt", async () => {
    const estado: EstadoGoxlr = {
      mezcladores: [{ serie: "S1", modelo: "Full", perfil: "Directo", volumenes: [["Mic", 50]], faders: [{ fader: "A", canal: "Mic", silencio: "Unmuted" }] }],
      perfiles: ["Directo", "Charla"],
    };
    const { puente, raiz } = await abrirApp(
      {
        goxlr_estado: () => estado,
        goxlr_aplicar: (a) => {
          const c = a!.cambio as { estado: string };
          const antes = estado.mezcladores[0].faders[0].silencio;
          estado.mezcladores[0].faders[0].silencio = c.estado;
          return { titulo: "Fader A", antes, despues: c.estado, verificado: true };
        },
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("GoXLR")!;
    await pulsar(t, "Leer GoXLR");
    await pulsar(t, "Silenciar A");
    expect(puente.de("goxlr_aplicar")[0]).toEqual({ cambio: { que: "silencio", serie: "S1", fader: "A", estado: "MutedToAll" } });
    expect(texto(t, ".recibo")).toContain("Fader A: Unmuted → MutedToAll");
    await pulsar(t, "Deshacer");
    expect(puente.de("goxlr_aplicar")[1]).toEqual({ cambio: { que: "silencio", serie: "S1", fader: "A", estado: "Unmuted" } });
  });

  it("builds the GoXLR undo only when the value before is known", () => {
    const vol = { que: "volumen" as const, serie: "S", canal: "Mic", porcentaje: 80 };
    expect(deshacerGoxlr(vol, { titulo: "", antes: "50 %", despues: "80 %", verificado: true })).toEqual({ ...vol, porcentaje: 50 });
    expect(deshacerGoxlr(vol, { titulo: "", antes: "", despues: "80 %", verificado: true })).toBeNull();
    const perfil = { que: "perfil" as const, serie: "S", nombre: "B" };
    expect(deshacerGoxlr(perfil, { titulo: "", antes: "A", despues: "B", verificado: true })).toEqual({ ...perfil, nombre: "A" });
  });

  it("mutes a VoiceMeeter input and puts it back through the receipt's undo", async () => {
    const estado: EstadoVm = {
      tipo: "basico",
      nombre: "Voicemeeter",
      entradas: [{ indice: 0, nombre: "Entrada 1", gananciaDb: -6.3, silenciado: false, rutas: ["A1"] }],
      salidas: [{ indice: 0, nombre: "A1", gananciaDb: -0.5, silenciado: false, rutas: [] }],
    };
    const recibo: ReciboVm = { parametro: "Strip[0].Mute", antes: 0, despues: 1, verificado: true };
    const { puente, raiz } = await abrirApp(
      {
        voicemeeter_estado: () => estado,
        voicemeeter_aplicar: () => recibo,
        voicemeeter_deshacer: (a) => ({ parametro: a!.parametro, antes: 1, despues: a!.antes, verificado: true }),
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("VoiceMeeter")!;
    await pulsar(t, "Leer VoiceMeeter");
    expect(t.querySelector<HTMLInputElement>('input[name="ruta-0-A1"]')!.checked).toBe(true);
    expect(t.querySelector('tr[data-canal="A1"] td')!.textContent).toBe("-0,5 dB");
    await pulsar(t, "Silenciar");
    expect(puente.de("voicemeeter_aplicar")[0]).toEqual({ cambio: { que: "silencioEntrada", indice: 0, silenciada: true } });
    await pulsar(t, "Deshacer");
    expect(puente.de("voicemeeter_deshacer")[0]).toEqual({ parametro: "Strip[0].Mute", antes: 0 });
    expect(t.querySelectorAll(".recibo").length).toBe(2);
  });

  it("keeps the newest receipts only, however many changes an evening makes", async () => {
    const estado: EstadoVm = {
      tipo: "basico",
      nombre: "Voicemeeter",
      entradas: [{ indice: 0, nombre: "Entrada 1", gananciaDb: -6.3, silenciado: false, rutas: [] }],
      salidas: [],
    };
    let n = 0;
    const { raiz } = await abrirApp(
      {
        voicemeeter_estado: () => estado,
        voicemeeter_aplicar: () => ({ parametro: `Strip[0].Gain${++n}`, antes: 0, despues: 1, verificado: true }),
      },
      "Dispositivos",
    );
    const t = tarjetas(raiz).get("VoiceMeeter")!;
    await pulsar(t, "Leer VoiceMeeter");
    for (let i = 0; i < MAXIMO_RECIBOS + 5; i++) await pulsar(t, "Silenciar");
    const recibos = [...t.querySelectorAll(".recibo")].map((r) => r.textContent ?? "");
    expect(recibos.length).toBe(MAXIMO_RECIBOS);
    expect(recibos[0]).toContain(`Gain${MAXIMO_RECIBOS + 5}`);
    expect(recibos[recibos.length - 1]).toContain("Gain6");
  });

  it("shows VoiceMeeter's refusal and keeps the card usable", async () => {
    const { raiz } = await abrirApp({ voicemeeter_estado: rechaza("Voicemeeter no está instalado en este PC") }, "Dispositivos");
    const t = tarjetas(raiz).get("VoiceMeeter")!;
    await pulsar(t, "Leer VoiceMeeter");
    expect(texto(t, ".error")).toBe("Voicemeeter no está instalado en este PC");
    expect(t.querySelector("button")!.disabled).toBe(false);
  });
});

describe("Streamlabs Desktop", () => {
  it("says whether it is open when the tab opens and again on request, and what plans can change", async () => {
    let abierto = false;
    const { puente, raiz } = await abrirApp({ streamlabs_estado: () => ({ abierto }) }, "Dispositivos");
    const t = tarjetas(raiz).get("Streamlabs Desktop")!;
    expect(puente.de("streamlabs_estado")).toHaveLength(1);
    // Each look says when it was made, so a second look that finds the same shows it happened.
    expect(texto(t, ".estado-streamlabs")).toMatch(/^No está abierto, o no deja que otros programas lo manejen\. Comprobado a las \d\d:\d\d:\d\d\.$/);
    abierto = true;
    await pulsar(t, "Comprobar otra vez");
    expect(texto(t, ".estado-streamlabs")).toMatch(/^Abierto: david puede hablar con él\. Comprobado a las \d\d:\d\d:\d\d\.$/);
    expect(texto(raiz, ".planes")).toContain("las luces, el GoXLR, VoiceMeeter y Streamlabs Desktop");
  });

  it("shows the failure of the look as it comes", async () => {
    const { raiz } = await abrirApp({ streamlabs_estado: rechaza("se cayó") }, "Dispositivos");
    const t = tarjetas(raiz).get("Streamlabs Desktop")!;
    expect(texto(t, ".error")).toBe("se cayó");
    expect(t.querySelector(".estado-streamlabs")).toBeNull();
  });
});
