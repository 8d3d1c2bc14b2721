import { describe, expect, it } from "vitest";
import { comaDecimal, numero, plural, porcentaje } from "../../src/comun/numeros";
import { duracion } from "../../src/comun/tiempo";

describe("Spanish figures", () => {
  it.each([
    ["a decimal comma", 1.1, 1, "1,1"],
    ["rounded to the decimals asked", 5.04, 1, "5"],
    ["four digits are not grouped", 1234.5, 1, "1234,5"],
    ["five digits are", 12345, 0, "12.345"],
    ["minus zero", -0.01, 1, "0"],
    ["not a number", Number.NaN, 1, "—"],
  ])("%s", (_n, n, decimales, esperado) => {
    expect(numero(n, decimales)).toBe(esperado);
  });

  // «1 pasos propuestos» was seen: a count of one takes the singular, any
  // other (none included) the plural, and large counts are grouped.
  it.each([
    [0, "0 pasos propuestos"],
    [1, "1 paso propuesto"],
    [2, "2 pasos propuestos"],
    [12345, "12.345 pasos propuestos"],
  ])("counts %d as %s", (n, esperado) => {
    expect(plural(n, "paso propuesto", "pasos propuestos")).toBe(esperado);
  });

  it("writes percentages with a space that does not break", () => {
    expect(porcentaje(1.1)).toBe("1,1\u00a0%");
  });

  // A receipt's figures come from the back end with a comma, or with a point
  // in lines written before; what the streamer reads has one decimal sign,
  // and only figures with a unit change.
  it.each([
    ["-10.0 dB → -7.0 dB", "-10,0 dB → -7,0 dB"],
    ["-10,0 dB → -7,0 dB", "-10,0 dB → -7,0 dB"],
    ["Subo Micrófono 1.5 dB, hasta 0 dB", "Subo Micrófono 1,5 dB, hasta 0 dB"],
    ["27.9 % de frames perdidos", "27,9 % de frames perdidos"],
    ["OBS 29.1.3 en 192.168.1.20", "OBS 29.1.3 en 192.168.1.20"],
    ["escritos en «/home/ana/v1.2/disenos»", "escritos en «/home/ana/v1.2/disenos»"],
  ])("reads %s as %s", (dado, esperado) => {
    expect(comaDecimal(dado)).toBe(esperado);
  });

  it.each([
    [0, "0\u00a0s"],
    [59_999, "59\u00a0s"],
    [65_000, "1\u00a0min 05\u00a0s"],
  ])("counts %d ms as %s", (ms, esperado) => {
    expect(duracion(ms)).toBe(esperado);
  });
});
