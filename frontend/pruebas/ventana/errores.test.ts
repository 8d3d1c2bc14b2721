import { describe, expect, it } from "vitest";
import { desdeParaSondeo, fusionarErrores } from "../../src/ventana/errores";

const e = (cuando: number, texto: string) => ({ cuando, origen: "ventana", texto });

describe("merging polled errors", () => {
  it("asks from one second before the newest held entry", () => {
    expect(desdeParaSondeo([])).toBe(0);
    expect(desdeParaSondeo([e(5, "a"), e(9, "b")])).toBe(8);
    expect(desdeParaSondeo([e(0, "a")])).toBe(0);
  });

  it("keeps a second error written in the same second as the last one held", () => {
    const previos = [e(100, "a"), e(200, "b")];
    // errores_desde(199) answers everything from second 200 on.
    const r = fusionarErrores(previos, [e(200, "b"), e(200, "c"), e(201, "d")]);
    expect(r.lista.map((x) => x.texto)).toEqual(["a", "b", "c", "d"]);
    expect(r.nuevos).toBe(2);
  });

  it("keeps two identical errors of one second as two", () => {
    const r = fusionarErrores([e(200, "x")], [e(200, "x"), e(200, "x")]);
    expect(r.lista).toHaveLength(2);
    expect(r.nuevos).toBe(1);
  });

  it("adds nothing when nothing new came, and takes the whole first batch", () => {
    expect(fusionarErrores([e(200, "x")], [e(200, "x")]).nuevos).toBe(0);
    expect(fusionarErrores([], [e(1, "a"), e(2, "b")]).lista).toHaveLength(2);
  });

  it("keeps only the newest entries past the cap", () => {
    const r = fusionarErrores([e(1, "a"), e(2, "b")], [e(3, "c"), e(4, "d")], 3);
    expect(r.lista.map((x) => x.texto)).toEqual(["b", "c", "d"]);
  });
});
