import { afterEach, describe, expect, it, vi } from "vitest";
import { instalarReenvio, LARGO_MAXIMO, textoDeArgumentos, type ConsolaParcheable } from "../../src/ventana/reenvio";

function consolaFalsa() {
  const impreso: string[] = [];
  const c: ConsolaParcheable & { log: (...a: unknown[]) => void } = {
    error: (...a) => impreso.push(`E ${a.join(" ")}`),
    warn: (...a) => impreso.push(`W ${a.join(" ")}`),
    info: (...a) => impreso.push(`I ${a.join(" ")}`),
    log: (...a) => impreso.push(`L ${a.join(" ")}`),
  };
  return { c, impreso };
}

let quitar: (() => void) | null = null;
afterEach(() => {
  quitar?.();
  quitar = null;
});

describe("forwarding to the front-end log", () => {
  it("forwards error, warn and info with their level and still prints them; log stays local", () => {
    const { c, impreso } = consolaFalsa();
    const enviados: [string, string][] = [];
    quitar = instalarReenvio({ consola: c, enviar: async (n, m) => enviados.push([n, m]) });
    c.error("falló", 3);
    c.warn("cuidado");
    c.info("dato");
    c.log("ruido");
    expect(enviados).toEqual([
      ["error", "falló 3"],
      ["warn", "cuidado"],
      ["info", "dato"],
    ]);
    expect(impreso).toEqual(["E falló 3", "W cuidado", "I dato", "L ruido"]);
  });

  it("does not forward what the hand-over itself logs", () => {
    const { c, impreso } = consolaFalsa();
    // The bridge logging synchronously from inside invoke.
    const enviarSincrono = vi.fn((_n: string, m: string) => {
      c.error(`puente: ${m}`);
      return Promise.resolve(null);
    });
    quitar = instalarReenvio({ consola: c, enviar: enviarSincrono });
    c.error("original");
    expect(enviarSincrono).toHaveBeenCalledTimes(1);
    expect(impreso).toEqual(["E original", "E puente: original"]);
  });

  it("switches itself off after a failed hand-over, without an unhandled rejection", async () => {
    const { c } = consolaFalsa();
    const enviar = vi.fn(() => Promise.reject("El puente con david no está disponible."));
    quitar = instalarReenvio({ consola: c, enviar });
    c.error("uno");
    await new Promise((r) => setTimeout(r, 0));
    c.error("dos");
    c.warn("tres");
    expect(enviar).toHaveBeenCalledTimes(1);
  });

  it("switches itself off when the hand-over throws", () => {
    const { c } = consolaFalsa();
    const enviar = vi.fn(() => {
      throw new Error("sin puente");
    });
    quitar = instalarReenvio({ consola: c, enviar });
    expect(() => c.error("uno")).not.toThrow();
    c.error("dos");
    expect(enviar).toHaveBeenCalledTimes(1);
  });

  it("caps the lines per period and starts again in the next one", () => {
    const { c } = consolaFalsa();
    let t = 1_000;
    const enviar = vi.fn(async () => null);
    quitar = instalarReenvio({ consola: c, enviar, ahora: () => t, maximo: 3, periodoMs: 10_000 });
    for (let i = 0; i < 10; i++) c.error(`e${i}`);
    expect(enviar).toHaveBeenCalledTimes(3);
    t += 9_999;
    c.error("aún no");
    expect(enviar).toHaveBeenCalledTimes(3);
    t += 1;
    c.error("ya");
    expect(enviar).toHaveBeenCalledTimes(4);
    expect(enviar).toHaveBeenLastCalledWith("error", "ya");
  });

  it("forwards uncaught errors and unattended rejections, and uninstalls cleanly", () => {
    const { c } = consolaFalsa();
    const original = c.error;
    const ventana = new EventTarget();
    const enviados: [string, string][] = [];
    const desinstalar = instalarReenvio({ consola: c, ventana, enviar: async (n, m) => enviados.push([n, m]) });

    const err = new Error("se rompió");
    ventana.dispatchEvent(Object.assign(new Event("error"), { error: err, message: "se rompió" }));
    ventana.dispatchEvent(
      Object.assign(new Event("error"), { message: "Script error.", filename: "app://david/a.js", lineno: 3, colno: 9 }),
    );
    ventana.dispatchEvent(Object.assign(new Event("unhandledrejection"), { reason: "Nombre de respaldo no válido" }));
    expect(enviados[0][0]).toBe("error");
    expect(enviados[0][1]).toContain("se rompió");
    expect(enviados[1]).toEqual(["error", "Script error. (app://david/a.js:3:9)"]);
    expect(enviados[2]).toEqual(["error", "Promesa rechazada sin atender: Nombre de respaldo no válido"]);

    desinstalar();
    expect(c.error).toBe(original);
    ventana.dispatchEvent(new Event("error"));
    c.error("ya no");
    expect(enviados).toHaveLength(3);
  });
});

describe("textoDeArgumentos", () => {
  const ciclico: Record<string, unknown> = { a: 1 };
  ciclico.yo = ciclico;
  const sinPila = new TypeError("mal tipo");
  sinPila.stack = undefined;

  it.each([
    ["texts and numbers", ["a", 1, true, null], "a 1 true null"],
    ["plain objects as JSON", [{ tipo: "clave", mensaje: "x" }], '{"tipo":"clave","mensaje":"x"}'],
    ["undefined", [undefined], "undefined"],
    ["an error without stack", [sinPila], "TypeError: mal tipo"],
    ["a cyclic object does not throw", [ciclico], "[object Object]"],
  ])("%s", (_nombre, args, esperado) => {
    expect(textoDeArgumentos(args)).toBe(esperado);
  });

  it("keeps the stack of an error and cuts long texts", () => {
    expect(textoDeArgumentos([new Error("pila")])).toMatch(/^Error: pila\n\s+at /);
    expect(textoDeArgumentos(["x".repeat(LARGO_MAXIMO + 50)])).toHaveLength(LARGO_MAXIMO);
  });
});
