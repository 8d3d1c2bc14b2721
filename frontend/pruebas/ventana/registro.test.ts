import { describe, expect, it } from "vitest";
import { leerLinea } from "../../src/ventana/registro";

describe("log lines", () => {
  it.each([
    [
      "an error-log line",
      "1797198137 [nucl] v0.3.7 algo en src/x.cpp:12",
      { clase: "error", cuando: 1797198137, origen: "nucl", texto: "algo en src/x.cpp:12" },
    ],
    [
      "a line of the window",
      "1797198137 [ventana] v0.3.7 TypeError: x ⏎ en y",
      { clase: "error", cuando: 1797198137, origen: "ventana", texto: "TypeError: x ⏎ en y" },
    ],
    ["the window's own memory", "warn se tarda", { clase: "ventana", nivel: "warn", texto: "se tarda" }],
    ["anything else stays as it is", "12 sin corchetes", { clase: "otra", texto: "12 sin corchetes" }],
  ])("%s", (_n, linea, esperado) => {
    expect(leerLinea(linea)).toEqual(esperado);
  });
});
