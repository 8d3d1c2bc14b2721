import { afterEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import { VistaRespaldos } from "../src/respaldos/VistaRespaldos";
import { ModoVentana } from "../src/ventana/ModoVentana";
import { act } from "preact/test-utils";
import { asentar, instalarPuente, limpiar, montar, pulsar, rechaza } from "./puente";

afterEach(() => {
  limpiar();
  vi.useRealTimers();
});

const conectadoA = { conectado: true, versionObs: "5.1.0", programa: "29.0.2", url: "ws://127.0.0.1:4455" };
const desconectado = { conectado: false, versionObs: "", programa: "", url: "ws://127.0.0.1:4455" };

// The app with OBS already connected, opened on the given tab.
async function abrirApp(comandos: Record<string, (a: Record<string, unknown> | undefined) => unknown>, pestana?: string) {
  const puente = instalarPuente({
    ventana_modo: () => "ancha",
    errores_desde: () => [],
    obs_estado: () => conectadoA,
    obs_listar_escenas: () => ({ escenas: [], actual: "" }),
    ...comandos,
  });
  const raiz = await montar(<App />);
  if (pestana) await pulsar(raiz, pestana);
  return { puente, raiz };
}

describe("OBS connection", () => {
  it("connects with OBS's own settings when both boxes are empty, and shows the refusal's words", async () => {
    let intento = 0;
    const { puente, raiz } = await abrirApp({
      obs_estado: () => desconectado,
      obs_conectar: (args) => {
        intento += 1;
        if (intento === 1) throw { tipo: "no_escucha", mensaje: "OBS no está abierto o su WebSocket está apagado." };
        return { ...conectadoA, url: String(args?.url ?? "ws://127.0.0.1:4455") };
      },
    });
    expect(raiz.querySelector(".pildora")?.textContent).toContain("sin conectar");

    await pulsar(raiz, "Conectar");
    expect(puente.de("obs_conectar")[0]).toEqual({});
    expect(raiz.querySelector('[role="alert"]')?.textContent).toBe("OBS no está abierto o su WebSocket está apagado.");

    // Typed and sent in one go, before the page draws again.
    await act(async () => {
      for (const [nombre, valor] of [["url", "ws://127.0.0.1:4460"], ["contrasena", "secreta"]]) {
        const campo = raiz.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
        campo.value = valor;
        campo.dispatchEvent(new Event("input", { bubbles: true }));
      }
      raiz.querySelector<HTMLButtonElement>('button[type="submit"]')!.click();
    });
    await asentar();
    expect(puente.de("obs_conectar")[1]).toEqual({ url: "ws://127.0.0.1:4460", contrasena: "secreta" });
    expect(raiz.querySelector(".pildora")?.textContent).toBe("OBS 29.0.2: conectado");
    expect(raiz.querySelector('input[name="contrasena"]')).toBeNull();
    expect(raiz.querySelector('[role="alert"]')).toBeNull();
  });

  it("turns the pill off when a read finds no link, and shows other failures as they come", async () => {
    const { raiz } = await abrirApp({
      obs_chequeo_previo: rechaza("OBS rechazó la petición (código 207): no"),
      obs_salud: rechaza("david no está conectado a OBS todavía"),
    });
    expect(raiz.querySelector(".pildora")?.textContent).toBe("OBS 29.0.2: conectado");
    await pulsar(raiz, "Revisar");
    expect(raiz.textContent).toContain("OBS rechazó la petición (código 207): no");
    expect(raiz.querySelector(".pildora")?.textContent).toBe("OBS 29.0.2: conectado");
    await pulsar(raiz, "Medir");
    expect(raiz.textContent).toContain("david no está conectado a OBS todavía");
    expect(raiz.querySelector(".pildora")?.textContent).toBe("OBS: sin conectar");
  });

  it("lists scenes with the one on air and opens a scene's sources", async () => {
    const { puente, raiz } = await abrirApp({
      obs_listar_escenas: () => ({
        escenas: [
          { nombre: "Juego", indice: 1, actual: true },
          { nombre: "Pausa", indice: 0, actual: false },
        ],
        actual: "Juego",
      }),
      obs_listar_fuentes: () => [
        { nombre: "Cámara", id: 7, visible: true, tipo: "v4l2_input" },
        { nombre: "Logo", id: 3, visible: false, tipo: "image_source" },
      ],
    });
    const alAire = raiz.querySelector(".escenas li.al-aire");
    expect(alAire?.textContent).toContain("Juego");
    expect(alAire?.textContent).toContain("Al aire");
    await pulsar(raiz, "Pausa");
    expect(puente.de("obs_listar_fuentes")).toEqual([{ escena: "Pausa" }]);
    const fuentes = [...raiz.querySelectorAll(".fuentes li")].map((li) => li.textContent);
    expect(fuentes).toEqual(["Cámarav4l2_inputvisible", "Logoimage_sourceoculta"]);
  });

  it("shows the pre-stream check as a checklist", async () => {
    const { raiz } = await abrirApp({
      obs_chequeo_previo: () => ({
        listo: false,
        puntos: [
          { titulo: "Micro", nivel: "mal", detalle: "«Mic» está silenciado en OBS." },
          { titulo: "Clips", nivel: "bien", detalle: "La repetición instantánea está encendida." },
        ],
      }),
    });
    await pulsar(raiz, "Revisar");
    expect(raiz.textContent).toContain("Hay algo que arreglar antes de empezar.");
    const puntos = [...raiz.querySelectorAll(".chequeo li")];
    expect(puntos.map((p) => p.getAttribute("data-nivel"))).toEqual(["mal", "bien"]);
    expect(puntos[0].textContent).toContain("«Mic» está silenciado en OBS.");
  });

  it("shows the diagnosis with its hypotheses and figures", async () => {
    const { raiz } = await abrirApp({
      obs_diagnosticar: () => ({
        resumen: "Esto es lo que veo.",
        hipotesis: [
          { titulo: "La CPU va muy cargada", porque: "CPU al 85%.", confianza: "baja", siguiente: null },
        ],
        medido: [
          ["Fotogramas por segundo", "60"],
          ["CPU", "85%"],
        ],
      }),
    });
    await pulsar(raiz, "¿Por qué va mal?");
    expect(raiz.querySelector(".diagnostico .resumen")?.textContent).toBe("Esto es lo que veo.");
    expect(raiz.querySelector(".hipotesis")?.textContent).toContain("CPU al 85%.");
    expect(raiz.querySelector(".hipotesis .siguiente")).toBeNull();
    expect(raiz.querySelector(".diagnostico .cifras")?.textContent).toContain("CPU85%");
  });
});

describe("snapshots", () => {
  const lista = [
    { archivo: "obs-300.json", cuando: 300, escenaActual: "Juego", escenas: 3, fuentes: 9 },
    { archivo: "obs-200.json", cuando: 200, escenaActual: "", escenas: 1, fuentes: 1 },
  ];

  it("restores after a confirmation and shows every step with the totals", async () => {
    const { puente, raiz } = await abrirApp(
      {
        obs_respaldos: () => lista,
        obs_restaurar: () => ({
          pasos: [
            { que: "Resolución y fotogramas", ok: true, detalle: "ya estaban así" },
            { que: "Juego · Cámara", ok: false, detalle: "OBS rechazó la petición (código 600): no existe" },
            { que: "Volver a la escena «Juego»", ok: true, detalle: null },
          ],
          aplicados: 2,
          fallidos: 1,
        }),
      },
      "Respaldos",
    );
    const filas = [...raiz.querySelectorAll(".respaldos li")];
    expect(filas.map((f) => f.textContent)).toEqual([
      expect.stringContaining("Al aire: Juego3 escenas · 9 fuentes"),
      expect.stringContaining("Sin escena al aire1 escena · 1 fuente"),
    ]);

    await pulsar(filas[1] as HTMLElement, "Restaurar");
    expect(puente.de("obs_restaurar")).toEqual([]);
    await pulsar(raiz, "Sí, restaurar");
    expect(puente.de("obs_restaurar")).toEqual([{ archivo: "obs-200.json" }]);

    const resultado = raiz.querySelector(".resultado")!;
    expect(resultado.textContent).toContain("Apliqué 2 de 3 pasos; 1 falló.");
    const pasos = [...resultado.querySelectorAll(".pasos li")];
    expect(pasos.map((p) => p.getAttribute("data-ok"))).toEqual(["si", "no", "si"]);
    expect(pasos[1].textContent).toContain("OBS rechazó la petición (código 600): no existe");
    expect(pasos[0].textContent).toContain("ya estaban así");
  });

  it("shows a refused restore's text as it is", async () => {
    const { raiz } = await abrirApp(
      { obs_respaldos: () => lista, obs_restaurar: rechaza("No se pudo leer el respaldo: missing field `version`") },
      "Respaldos",
    );
    await pulsar(raiz.querySelector(".respaldos li") as HTMLElement, "Restaurar");
    await pulsar(raiz, "Sí, restaurar");
    expect(raiz.querySelector(".resultado .error")?.textContent).toBe("No se pudo leer el respaldo: missing field `version`");
  });

  it("takes a snapshot on request and lists it; the list works without OBS", async () => {
    let guardados = [lista[1]];
    const { puente, raiz } = await abrirApp(
      {
        obs_respaldos: () => guardados,
        obs_respaldar: () => {
          guardados = [lista[0], ...guardados];
          return lista[0];
        },
      },
      "Respaldos",
    );
    await pulsar(raiz, "Hacer un respaldo ahora");
    expect(raiz.textContent).toContain("Respaldo guardado: obs-300.json (3 escenas · 9 fuentes).");
    expect(raiz.querySelectorAll(".respaldos li")).toHaveLength(2);
    expect(puente.de("obs_respaldos").length).toBeGreaterThanOrEqual(2);

    limpiar();
    instalarPuente({ obs_respaldos: () => lista, obs_estado: () => desconectado });
    const sinObs = await montar(<VistaRespaldos control={{ estado: { fase: "desconectada", op: 0 }, conectar() {}, desconectar() {}, comprobar() {}, fallo: String }} cerrando={false} />);
    expect(sinObs.querySelectorAll(".respaldos li")).toHaveLength(2);
    expect([...sinObs.querySelectorAll("button")].find((b) => b.textContent === "Restaurar")?.disabled).toBe(true);
  });
});

describe("shell life", () => {
  it("switches the window mode and shows the placement's notice or error", async () => {
    let falla = false;
    const puente = instalarPuente({
      ventana_modo: () => "ancha",
      ventana_acoplar: (a) => {
        if (falla) throw "la ventana no está en ningún monitor";
        return { x: 1540, y: 0, ancho: 380, alto: 1040, ...(a?.modo === "acoplada" ? { aviso: "No pude guardar el modo." } : {}) };
      },
    });
    const raiz = await montar(<ModoVentana cerrando={false} />);
    await pulsar(raiz, "Acoplar");
    expect(puente.de("ventana_acoplar")).toEqual([{ modo: "acoplada" }]);
    expect(raiz.textContent).toContain("No pude guardar el modo.");
    falla = true;
    await pulsar(raiz, "Ventana ancha");
    expect(raiz.textContent).toContain("No pude colocar la ventana: la ventana no está en ningún monitor");
    // The mode stays what it was.
    expect(raiz.querySelector("button")?.textContent).toBe("Ventana ancha");
  });

  it("shows recent errors, the full log, and a count of new errors on the tab", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let lote = [{ cuando: 100, origen: "obs", texto: "se cayó" }];
    const { raiz } = await abrirApp({
      errores_desde: () => lote,
      read_logs: () => ({ lines: ["100 [obs] v0.3.7 se cayó", "error algo de la ventana"] }),
    });
    lote = [...lote, { cuando: 101, origen: "ventana", texto: "TypeError: x" }];
    await vi.advanceTimersByTimeAsync(5000);
    await asentar();
    expect(raiz.querySelector(".contador")?.textContent).toBe("1");

    await pulsar(raiz, "Registro1");
    expect(raiz.querySelector(".contador")).toBeNull();
    expect([...raiz.querySelectorAll(".errores li p")].map((p) => p.textContent)).toEqual(["TypeError: x", "se cayó"]);
    await pulsar(raiz, "Ver registro");
    expect([...raiz.querySelectorAll(".registro .linea")].map((l) => l.textContent)).toEqual([
      "100 [obs] v0.3.7 se cayó",
      "error algo de la ventana",
    ]);
  });

  it("says it is closing and stops polling when the program exits", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const { puente, raiz } = await abrirApp({});
    const { escucharSalida } = await import("../src/ventana/salida");
    escucharSalida();
    await vi.advanceTimersByTimeAsync(10_000);
    const antes = puente.de("errores_desde").length;
    expect(antes).toBeGreaterThan(1);

    puente.emitir("appshell-exiting", null);
    await asentar();
    expect(raiz.querySelector(".cerrando")?.textContent).toBe("Cerrando…");
    expect((raiz.querySelector('button[type="submit"], .tarjeta button') as HTMLButtonElement | null)?.disabled).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(puente.de("errores_desde").length).toBe(antes);
  });
});
