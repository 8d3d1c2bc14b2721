import { describe, expect, it } from "vitest";
import { contenidoRespaldo, resumenRestauracion } from "../src/respaldos/formato";

const paso = (ok: boolean) => ({ que: "x", ok, detalle: ok ? null : "OBS rechazó la petición (código 600): no" });
const resultado = (...oks: boolean[]) => ({
  pasos: oks.map(paso),
  aplicados: oks.filter((o) => o).length,
  fallidos: oks.filter((o) => !o).length,
});

describe("restore summary", () => {
  it.each([
    ["no steps", resultado(), "No había nada que devolver a su sitio."],
    ["one step, ok", resultado(true), "Hecho: OBS ha vuelto a como estaba (1 paso aplicado)."],
    ["all ok", resultado(true, true, true), "Hecho: OBS ha vuelto a como estaba (3 pasos aplicados)."],
    ["one failed", resultado(true, false, true), "Apliqué 2 de 3 pasos; 1 falló. Abajo tienes cuáles y por qué."],
    ["several failed", resultado(false, true, false), "Apliqué 1 de 3 pasos; 2 fallaron. Abajo tienes cuáles y por qué."],
    ["all failed", resultado(false, false), "No pude aplicar ninguno de los 2 pasos. Abajo tienes por qué."],
  ])("%s", (_n, r, esperado) => {
    expect(resumenRestauracion(r)).toBe(esperado);
  });

  it("counts scenes and sources in words", () => {
    const base = { archivo: "obs-1.json", cuando: 1, escenaActual: "" };
    expect(contenidoRespaldo({ ...base, escenas: 1, fuentes: 0 })).toBe("1 escena · 0 fuentes");
    expect(contenidoRespaldo({ ...base, escenas: 3, fuentes: 1 })).toBe("3 escenas · 1 fuente");
  });
});
