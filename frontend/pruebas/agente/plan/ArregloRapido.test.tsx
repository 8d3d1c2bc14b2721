// Quick fixes where the problem shows: the pre-stream check that finds the
// microphone muted in OBS and the health card losing frames while live offer
// the fix; it runs at once, shows what it did or why not, and its undo puts
// things back through the plan undo.
import { afterEach, describe, expect, it } from "vitest";
import type { ResultadoPlan } from "../../../src/agente/plan/comandos";
import { abrirApp, saludBase, tarjetas, texto } from "../../soporte/app";
import { limpiar, pulsar, rechaza } from "../../soporte/puente";

afterEach(() => limpiar());

const hecho = (que: string, detalle: string): ResultadoPlan => ({
  hechos: 1,
  total: 1,
  entradas: [{ que, ok: true, detalle, inversoObs: null, respaldoDavid: null, inversoPc: null, inversoAparato: null }],
  deshacer: "plan-toque-9.json",
  reiniciar: false,
  motivo: null,
  aviso: null,
  palabraDeshacer: null,
});

const MUDO = { titulo: "Micro", nivel: "mal", detalle: "«Mic» está silenciado en OBS. Quítale el silencio antes de empezar." };

describe("quick fixes", () => {
  it("takes the mute off from the check, shows the receipt, and undoes it", async () => {
    let silenciado = true;
    const { puente, raiz } = await abrirApp({
      obs_chequeo_previo: () => ({
        listo: !silenciado,
        puntos: [silenciado ? MUDO : { titulo: "Micro", nivel: "bien", detalle: "«Mic» no está silenciado." }],
      }),
      david_arreglo_rapido: () => {
        silenciado = false;
        return hecho("Quitar el silencio de «Mic»", "hecho en OBS");
      },
      david_deshacer_plan: () => ({ pasos: [{ que: "Devolver «Quitar el silencio de «Mic»»", ok: true, detalle: null }], aplicados: 1, fallidos: 0 }),
    });
    const chequeo = tarjetas(raiz).get("Antes de empezar")!;
    expect(raiz.querySelector(".arreglo-rapido")).toBeNull();
    await pulsar(chequeo, "Revisar");
    await pulsar(chequeo, "Quitar el silencio del micro");
    expect(puente.de("david_arreglo_rapido")).toEqual([{ tipo: "micro_mudo" }]);
    expect(texto(chequeo, ".arreglo-rapido .titulo-recibo")).toBe("Quitar el silencio de «Mic»");
    expect(chequeo.querySelector(".arreglo-rapido button.primario")).toBeNull();

    // Checked again, the microphone is fine; the receipt and its undo stay.
    await pulsar(chequeo, "Revisar otra vez");
    expect(chequeo.textContent).toContain("«Mic» no está silenciado.");
    await pulsar(chequeo, "Deshacer");
    expect(puente.de("david_deshacer_plan")).toEqual([{ archivo: "plan-toque-9.json" }]);
    expect(texto(chequeo, ".arreglo-rapido .deshecho")).toBe("Devuelto como estaba.");
  });

  it("offers a lower bitrate only while live frames are lost, and says why it did nothing", async () => {
    let perdidos = 0;
    const { puente, raiz, reloj } = await abrirApp({
      obs_salud: () => ({ ...saludBase, emitiendo: true, totalSalida: 1000, perdidosSalida: perdidos * 10, porcentajePerdidos: perdidos }),
      david_arreglo_rapido: rechaza(
        "Tu bitrate ya está en 1500 kbps, y de 1500 kbps no lo bajo: no toqué nada. Si se siguen perdiendo frames, mira tu conexión o baja la resolución de salida.",
      ),
    });
    expect(raiz.querySelector(".arreglo-rapido")).toBeNull();
    perdidos = 0.5;
    await reloj.avanzar(2000);
    expect(raiz.querySelector(".arreglo-rapido")).toBeNull();
    perdidos = 3;
    await reloj.avanzar(2000);
    const salud = tarjetas(raiz).get("Salud del directo")!;
    await pulsar(salud, "Bajar el bitrate para no perder frames");
    expect(puente.de("david_arreglo_rapido")).toEqual([{ tipo: "frames" }]);
    expect(texto(salud, ".arreglo-rapido .texto-error")).toContain("Tu bitrate ya está en 1500 kbps");
    // Nothing was done: the button stays to try again later.
    expect(salud.querySelector(".arreglo-rapido button.primario")).not.toBeNull();
    expect(salud.querySelector(".boton-deshacer")).toBeNull();
  });
});
