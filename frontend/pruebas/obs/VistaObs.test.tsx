// The OBS view: scenes with an honest program mark, sources in words, the
// pre-stream check that keeps itself current, and health and diagnosis each
// in its own section with the moment it was measured.
import { afterEach, describe, expect, it } from "vitest";
import { abrirApp, saludBase, tarjetas, texto } from "../soporte/app";
import { limpiar, pulsar, rechaza } from "../soporte/puente";
import { textoVeredicto } from "../../src/obs/Chequeo";
import type { Nivel } from "../../src/obs/comandos";

afterEach(() => limpiar());

const dosEscenas = (actual: string) => ({
  escenas: [
    { nombre: "Juego", indice: 1 },
    { nombre: "Pausa", indice: 0 },
  ],
  actual,
});

describe("scenes", () => {
  it("marks the program scene «Al aire» only while the stream goes out", async () => {
    let emitiendo = false;
    const { raiz, reloj } = await abrirApp({
      obs_listar_escenas: () => dosEscenas("Juego"),
      obs_salud: () => ({ ...saludBase, emitiendo }),
    });
    expect(texto(raiz, ".escenas li.programa .fila-escena")).toBe("JuegoEn programa");
    expect(raiz.querySelector(".escenas li.al-aire")).toBeNull();
    emitiendo = true;
    await reloj.avanzar(2000);
    expect(texto(raiz, ".escenas li.al-aire .fila-escena")).toBe("JuegoAl aire");
  });

  it("opens a scene's sources with their kinds in words, the raw kind in the tooltip", async () => {
    const { puente, raiz } = await abrirApp({
      obs_listar_escenas: () => dosEscenas("Juego"),
      obs_listar_fuentes: () => [
        { nombre: "Rótulo", id: 7, visible: true, tipo: "text_ft2_source_v2" },
        { nombre: "Logo", id: 3, visible: false, tipo: "image_source" },
        { nombre: "Partida", id: 4, visible: true, tipo: "" },
      ],
    });
    const pausa = [...raiz.querySelectorAll<HTMLElement>(".escenas > li")].find((l) => l.textContent?.startsWith("Pausa"))!;
    await pulsar(pausa, "Fuentes");
    expect(puente.de("obs_listar_fuentes")).toEqual([{ escena: "Pausa" }]);
    // Looking at a scene's sources puts nothing on air.
    expect(puente.de("obs_cambiar_escena")).toEqual([]);
    const fuentes = [...raiz.querySelectorAll(".fuentes li")].map((li) => li.textContent);
    expect(fuentes).toEqual(["RótuloTextovisible", "LogoImagenoculta", "Partidavisible"]);
    expect(raiz.querySelector(".fuentes .tipo")?.getAttribute("title")).toBe("text_ft2_source_v2");
    expect(raiz.textContent).not.toContain("text_ft2_source_v2");
  });

  it("puts a clicked scene on air through the scene action, with its receipt and undo, and reads the scenes again", async () => {
    let actual = "Juego";
    const { puente, raiz } = await abrirApp({
      obs_listar_escenas: () => dosEscenas(actual),
      obs_cambiar_escena: (a) => {
        const antes = actual;
        actual = String(a?.escena);
        return { accion: "obs.cambiar_escena", titulo: "Escena al aire", antes, despues: actual, verificado: true, respaldo: "obs-9.json", reversible: true, cuando: 9 };
      },
    });
    // The scene on air is no button to press again.
    expect(raiz.querySelector<HTMLButtonElement>(".escenas li.programa .fila-escena")?.disabled).toBe(true);
    const lecturas = puente.de("obs_listar_escenas").length;
    await pulsar(raiz, "Pausa");
    expect(puente.de("obs_cambiar_escena")).toEqual([{ escena: "Pausa" }]);
    expect(texto(raiz, ".recibo .cambio")).toBe("Juego → Pausa");
    expect(texto(raiz, ".recibo .estado")).toBe("comprobado en OBS");
    expect(raiz.querySelector(".recibo-con-deshacer .boton-deshacer")).not.toBeNull();
    expect(puente.de("obs_listar_escenas").length).toBeGreaterThan(lecturas);
    expect(texto(raiz, ".escenas li.programa .nombre")).toBe("Pausa");
  });

  it("turns the pill off when a read finds no link, and shows other failures as they come", async () => {
    const { raiz } = await abrirApp({
      obs_chequeo_previo: rechaza("OBS rechazó la petición (código 207): no"),
      obs_diagnosticar: rechaza("david no está conectado a OBS todavía"),
    });
    await pulsar(raiz, "Revisar");
    expect(raiz.textContent).toContain("OBS rechazó la petición (código 207): no");
    expect(texto(raiz, ".pildora")).toBe("OBS: conectado");
    await pulsar(raiz, "¿Por qué va mal?");
    expect(texto(raiz, ".pildora")).toBe("OBS: sin conectar");
    expect(texto(raiz, '[role="alert"]')).toBe("david no está conectado a OBS todavía");
  });
});

describe("pre-stream check", () => {
  it("is made again when the scene in program or the output changes, never before it was asked for", async () => {
    let actual = "Inicio";
    let emitiendo = false;
    const { puente, raiz, reloj } = await abrirApp({
      obs_listar_escenas: () => ({ escenas: [{ nombre: actual, indice: 0 }], actual }),
      obs_salud: () => ({ ...saludBase, emitiendo }),
      obs_chequeo_previo: () => ({
        listo: true,
        puntos: [{ titulo: "Escena de inicio", nivel: "bien", detalle: `Saldrás con «${actual}» al aire.` }],
      }),
    });
    actual = "Juego";
    await reloj.avanzar(4000);
    expect(puente.de("obs_chequeo_previo")).toHaveLength(0);

    await pulsar(raiz, "Revisar");
    expect(raiz.textContent).toContain("Saldrás con «Juego» al aire.");
    expect(texto(raiz, ".chequeo")).not.toBeNull();
    expect(raiz.textContent).toMatch(/Revisado: (hoy|ayer|\d)/);
    await reloj.avanzar(6000);
    expect(puente.de("obs_chequeo_previo")).toHaveLength(1);

    actual = "Charla";
    await reloj.avanzar(2000);
    expect(puente.de("obs_chequeo_previo")).toHaveLength(2);
    expect(raiz.textContent).toContain("Saldrás con «Charla» al aire.");
    expect(raiz.textContent).not.toContain("«Juego»");

    emitiendo = true;
    await reloj.avanzar(2000);
    expect(puente.de("obs_chequeo_previo")).toHaveLength(3);
  });

  it("says «Todo listo» only when no point is marked, and points at the «!» ones otherwise", () => {
    const p = (nivel: Nivel) => ({ titulo: "t", nivel, detalle: "d" });
    const casos: [boolean, Nivel[], string][] = [
      [true, ["bien", "bien"], "Todo listo para empezar."],
      [true, ["bien", "aviso"], "Puedes empezar, pero mira antes lo que marco con «!»."],
      [true, ["aviso", "aviso", "aviso"], "Puedes empezar, pero mira antes las 3 cosas que marco con «!»."],
      [false, ["mal", "aviso"], "Hay algo que arreglar antes de empezar."],
    ];
    for (const [listo, niveles, veredicto] of casos) expect(textoVeredicto({ listo, puntos: niveles.map(p) })).toBe(veredicto);
  });
});

describe("health and diagnosis", () => {
  it("shows the live figures in Spanish with the moment they were read, first while live", async () => {
    let emitiendo = false;
    const { raiz, reloj } = await abrirApp({
      obs_salud: () => ({
        ...saludBase,
        emitiendo,
        fps: 29.97,
        cpu: 1.1,
        memoriaMb: 1234.56,
        perdidosSalida: 3,
        totalSalida: 12000,
        porcentajePerdidos: 0.025,
        congestion: 0.12,
      }),
    });
    const orden = () => [...tarjetas(raiz).keys()];
    expect(orden()[0]).toBe("Conexión con OBS");
    const salud = tarjetas(raiz).get("Salud de OBS")!;
    const cifras = Object.fromEntries(
      [...salud.querySelectorAll(".cifras div")].map((d) => [d.querySelector("dt")?.textContent, d.querySelector("dd")?.textContent]),
    );
    expect(cifras).toMatchObject({
      "Fotogramas por segundo": "29,97",
      CPU: "1,1\u00a0%",
      Memoria: "1234,6\u00a0MB",
      "Perdidos al emitir": "3 de 12.000 (0\u00a0%)",
      Congestión: "12\u00a0%",
    });
    expect(salud.querySelector(".medido")?.textContent).toMatch(/^Medido: (hoy|ayer|\d)/);

    emitiendo = true;
    await reloj.avanzar(2000);
    expect(orden().slice(0, 2)).toEqual(["Salud del directo", "Diagnóstico"]);
  });

  it("keeps the diagnosis apart, with its own moment and its figures folded", async () => {
    const { raiz } = await abrirApp({
      obs_diagnosticar: () => ({
        resumen: "Esto es lo que veo.",
        hipotesis: [{ titulo: "La CPU va muy cargada", porque: "CPU al 85.5%.", confianza: "baja", siguiente: null }],
        medido: [
          ["Fotogramas por segundo", "60"],
          ["CPU", "85.5%"],
        ],
      }),
    });
    const diag = () => tarjetas(raiz).get("Diagnóstico")!;
    expect(diag().querySelector(".cifras")).toBeNull();
    await pulsar(raiz, "¿Por qué va mal?");
    expect(diag().querySelector(".resumen")?.textContent).toBe("Esto es lo que veo.");
    expect(diag().querySelector(".medido")?.textContent).toMatch(/^Diagnóstico de (hoy|ayer|\d)/);
    // The back end's figures read with the streamer's decimal comma.
    expect(diag().querySelector(".hipotesis")?.textContent).toContain("CPU al 85,5%.");
    expect(diag().querySelector(".hipotesis .siguiente")).toBeNull();
    // The back end's own words stay as they are.
    const plegado = diag().querySelector("details")!;
    expect(plegado.open).toBe(false);
    expect(plegado.querySelector(".cifras")?.textContent).toContain("CPU85,5%");
  });
});
