// A file david did not write: every undo door shows the back end's question
// naming the file, sends nothing more until the streamer clicks, and then
// calls again with that file's name as the confirmation.
import { afterEach, describe, expect, it } from "vitest";
import { PlanEnMarcha } from "../../../src/agente/plan/PlanEnMarcha";
import type { Plan } from "../../../src/agente/plan/tipos";
import { BotonDeshacer } from "../../../src/chat/Deshacer";
import { TarjetaMicro } from "../../../src/obs/acciones/Micro";
import { abrirApp } from "../../soporte/app";
import { instalarPuente, limpiar, montar, pulsar, type PuenteFalso } from "../../soporte/puente";

afterEach(() => limpiar());

const aviso = (archivo: string) => `«${archivo}» no lleva la firma de david: …`;
const pregunta = (archivo: string) => ({ tipo: "confirmarAjeno", archivo, aviso: aviso(archivo) });

// Answers the question until the call carries the file's name.
function preguntaHasta(archivo: string, hecho: unknown) {
  return (a: Record<string, unknown> | undefined) => (a?.confirmarAjeno === archivo ? hecho : pregunta(archivo));
}

async function preguntaYConfirma(raiz: HTMLElement, puente: PuenteFalso, comando: string, archivo: string) {
  const caja = raiz.querySelector(".pregunta-ajeno");
  expect(caja?.getAttribute("data-archivo")).toBe(archivo);
  expect(caja?.querySelector(".aviso")?.textContent).toBe(aviso(archivo));
  expect(puente.de(comando)).toHaveLength(1);
  await pulsar(raiz, `Usar «${archivo}» aunque no sea de david`);
  const llamadas = puente.de(comando);
  expect(llamadas[llamadas.length - 1]?.confirmarAjeno).toBe(archivo);
  expect(raiz.querySelector(".pregunta-ajeno")).toBeNull();
}

const PASOS = { pasos: [{ que: "Devolver «Cámara»", ok: true, detalle: null }], aplicados: 1, fallidos: 0 };

describe("a file david did not write", () => {
  it("the receipt undo asks by name and goes on after the click", async () => {
    const recibo = {
      accion: "obs.borrar_fuente",
      titulo: "Borrar «Cámara»",
      antes: "",
      despues: "",
      verificado: true,
      respaldo: "obs-9.json",
      reversible: true,
      cuando: 9,
    };
    const puente = instalarPuente({
      david_deshacer: preguntaHasta("obs-9.json", { tipo: "hecho", informe: PASOS, recibo: { ...recibo, titulo: "Deshecho: Borrar «Cámara»" } }),
    });
    const raiz = await montar(<BotonDeshacer recibo={recibo} />);
    await pulsar(raiz, "Deshacer");
    await preguntaYConfirma(raiz, puente, "david_deshacer", "obs-9.json");
    expect(raiz.querySelector(".deshecho strong")?.textContent).toBe("Deshecho: Borrar «Cámara»");

    // «No, déjalo» drops the question and sends nothing.
    limpiar();
    const otro = instalarPuente({ david_deshacer: () => pregunta("obs-9.json") });
    const raiz2 = await montar(<BotonDeshacer recibo={recibo} />);
    await pulsar(raiz2, "Deshacer");
    await pulsar(raiz2, "No, déjalo");
    expect(raiz2.querySelector(".pregunta-ajeno")).toBeNull();
    expect(otro.de("david_deshacer")).toHaveLength(1);
  });

  it("the plan undo asks by name and goes on after the click", async () => {
    const plan: Plan = { id: "5", titulo: "Charla", pasos: [], palabra: null, creado: 1 };
    const puente = instalarPuente({
      david_ejecutar_plan: () => ({ hechos: 0, total: 0, entradas: [], deshacer: "plan-5.json", reiniciar: false, motivo: null, aviso: null }),
      david_deshacer_plan: preguntaHasta("plan-5.json", PASOS),
    });
    const raiz = await montar(<PlanEnMarcha plan={plan} />);
    await pulsar(raiz, "Hacerlo");
    await pulsar(raiz, "Deshacer todo el plan");
    await preguntaYConfirma(raiz, puente, "david_deshacer_plan", "plan-5.json");
    expect(raiz.querySelector(".plan-resultado .pasos li")?.textContent).toContain("Devolver «Cámara»");
  });

  it("the microphone chain removal asks by name and goes on after the click", async () => {
    const cadena = { entrada: "Mic", perfil: "equilibrado", filtrosCreados: ["david · Puerta"], omitidos: [], verificado: true, archivo: "micro-3.json" };
    const puente = instalarPuente({
      audio_cadenas: () => [cadena],
      audio_quitar_cadena: preguntaHasta("micro-3.json", []),
    });
    const raiz = await montar(<TarjetaMicro fallo={String} sonido={null} />);
    await pulsar(raiz.querySelector("[data-archivo='micro-3.json']") as HTMLElement, "Quitar");
    await preguntaYConfirma(raiz, puente, "audio_quitar_cadena", "micro-3.json");
  });

  it("a restore from the snapshot list asks by name and goes on after the click", async () => {
    const r = { archivo: "obs-7.json", cuando: 1797198137, escenaActual: "Juego", escenas: 1, fuentes: 1 };
    const { puente, raiz } = await abrirApp(
      { obs_respaldos: () => [r], obs_restaurar: preguntaHasta("obs-7.json", PASOS) },
      "Respaldos",
    );
    await pulsar(raiz.querySelector(".respaldos > li") as HTMLElement, "Restaurar");
    await pulsar(raiz, "Sí, restaurar");
    await preguntaYConfirma(raiz, puente, "obs_restaurar", "obs-7.json");
    expect(raiz.querySelector(".resultado p.ok")?.textContent).toBeTruthy();
  });
});
