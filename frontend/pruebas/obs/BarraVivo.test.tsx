// The live bar on every view: its states as the desktop tour reads them
// (data-barra-vivo, data-estado, data-vivo), a frozen OBS said within the
// read, a busy one not mistaken for frozen, and the way back.
import { afterEach, describe, expect, it } from "vitest";
import type { LecturaVivo } from "../../src/obs/comandos";
import { CADA_BARRA_MS, tiempoEnDirecto } from "../../src/obs/BarraVivo";
import { abrirApp, desconectado } from "../soporte/app";
import { limpiar } from "../soporte/puente";

afterEach(() => limpiar());

const PARADO: LecturaVivo = {
  obs: "responde",
  emitiendo: false,
  duracionMs: 0,
  kbps: null,
  perdidos: 0,
  totales: 0,
  porcentajePerdidos: 0,
};
const EN_DIRECTO: LecturaVivo = {
  obs: "responde",
  emitiendo: true,
  duracionMs: 3_723_000,
  kbps: 2500,
  perdidos: 12,
  totales: 4000,
  porcentajePerdidos: 0.3,
};

function barra(raiz: HTMLElement) {
  const b = raiz.querySelector<HTMLElement>("[data-barra-vivo]")!;
  const pieza = (p: string) => b.querySelector(`[data-vivo="${p}"]`)?.textContent ?? null;
  return { estado: b.getAttribute("data-estado"), obs: pieza("obs"), directo: pieza("directo"), tiempo: pieza("tiempo"), kbps: pieza("kbps"), perdidos: pieza("perdidos") };
}

describe("live bar", () => {
  it("goes through live, frozen, busy and back, on every view and in the pill", async () => {
    let lectura: LecturaVivo = PARADO;
    const { raiz, reloj, puente } = await abrirApp({ obs_vivo: () => lectura }, "Respaldos");
    expect(barra(raiz)).toMatchObject({ estado: "parado", directo: "Sin emitir", obs: "OBS responde" });

    lectura = { ...EN_DIRECTO, kbps: null };
    await reloj.avanzar(CADA_BARRA_MS);
    expect(barra(raiz)).toMatchObject({ estado: "vivo", directo: "EN DIRECTO", tiempo: "1:02:03", kbps: "midiendo…" });
    lectura = EN_DIRECTO;
    await reloj.avanzar(CADA_BARRA_MS);
    expect(barra(raiz)).toEqual({
      estado: "vivo",
      obs: "OBS responde",
      directo: "EN DIRECTO",
      tiempo: "1:02:03",
      kbps: "2500 kbps",
      perdidos: "12 perdidos (0,3\u00a0%)",
    });
    lectura = { ...EN_DIRECTO, perdidos: 1, porcentajePerdidos: 0 };
    await reloj.avanzar(CADA_BARRA_MS);
    expect(barra(raiz).perdidos).toBe("1 perdido (0\u00a0%)");

    // Frozen: the read came back without OBS's answer.
    lectura = { ...PARADO, obs: "no_responde" };
    await reloj.avanzar(CADA_BARRA_MS);
    expect(barra(raiz)).toMatchObject({ estado: "no-responde", obs: "OBS no responde", directo: null });
    expect(raiz.querySelector(".pildora")?.textContent).toBe("OBS: no responde");
    expect(raiz.querySelector(".pildora")?.getAttribute("data-responde")).toBe("no");

    // Busy (OBS talks to another command): what the bar said stays.
    lectura = { ...PARADO, obs: "ocupado" };
    await reloj.avanzar(CADA_BARRA_MS);
    expect(barra(raiz).estado).toBe("no-responde");

    lectura = EN_DIRECTO;
    await reloj.avanzar(CADA_BARRA_MS);
    expect(barra(raiz).estado).toBe("vivo");
    expect(raiz.querySelector(".pildora")?.textContent).toBe("OBS: conectado");
    // One read at a time, one every two seconds.
    expect(puente.de("obs_vivo")).toHaveLength(7);
  });

  it("says when there is no OBS, and reads nothing meanwhile", async () => {
    const { raiz, reloj, puente } = await abrirApp({
      obs_estado: () => desconectado,
      obs_conectar: () => {
        throw { tipo: "no_escucha", mensaje: "OBS no está abierto." };
      },
      obs_vivo: () => PARADO,
    });
    expect(barra(raiz)).toMatchObject({ estado: "desconectado", obs: "Buscando OBS…" });
    await reloj.avanzar(CADA_BARRA_MS * 3);
    expect(puente.de("obs_vivo")).toHaveLength(0);
  });

  it("writes the time on air as a clock", () => {
    expect([0, 65_000, 3_723_000, 36_000_000].map(tiempoEnDirecto)).toEqual(["0:00", "1:05", "1:02:03", "10:00:00"]);
  });
});
