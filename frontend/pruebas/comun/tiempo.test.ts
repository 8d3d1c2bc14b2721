import { describe, expect, it } from "vitest";
import { fechaLegible } from "../../src/comun/tiempo";

const s = (iso: string) => Date.parse(iso) / 1000;

describe("fechaLegible", () => {
  it.each([
    ["the same day", s("2026-12-13T08:00:00Z"), "2026-12-13T19:30:00Z", "UTC", "hoy, 08:00:00"],
    ["the day before", s("2026-12-12T23:59:59Z"), "2026-12-13T00:00:05Z", "UTC", "ayer, 23:59:59"],
    ["two days back", s("2026-12-11T10:05:00Z"), "2026-12-13T09:00:00Z", "UTC", "11 dic 2026, 10:05:00"],
    ["yesterday across a new year", s("2025-12-31T22:00:00Z"), "2026-01-01T01:00:00Z", "UTC", "ayer, 22:00:00"],
    // 23:30 UTC on 12 Dec is already 13 Dec in Madrid.
    ["the local day, not the UTC one", s("2026-12-12T23:30:00Z"), "2026-12-13T10:00:00Z", "Europe/Madrid", "hoy, 00:30:00"],
    // The night the clocks go back (25 Oct 2026) lasts 25 h: yesterday is still yesterday.
    ["yesterday across a clock change", s("2026-10-24T22:30:00Z"), "2026-10-25T23:00:00Z", "Europe/Madrid", "ayer, 00:30:00"],
    ["the epoch", 0, "2026-12-13T00:00:00Z", "UTC", "1 ene 1970, 00:00:00"],
    ["a time in the future", s("2027-03-01T12:00:00Z"), "2026-12-13T00:00:00Z", "UTC", "1 mar 2027, 12:00:00"],
  ])("%s", (_n, segundos, ahora, zona, esperado) => {
    expect(fechaLegible(segundos, Date.parse(ahora), zona)).toBe(esperado);
  });

  it.each([
    ["a u64 near its top", 18446744073709551615],
    ["beyond the last date", 9e15],
    ["negative", -1],
    ["not a number", Number.NaN],
  ])("does not throw for %s", (_n, segundos) => {
    expect(fechaLegible(segundos, Date.parse("2026-12-13T00:00:00Z"), "UTC")).toBe("fecha desconocida");
  });
});
