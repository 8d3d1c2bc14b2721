// A plan run from its card: the typed word, live progress from the
// "david-plan" events, the result, the refusal that leaves the plan ready to
// try again, and the undo of the whole plan with what came back. The card
// also shows every path a step writes, whole.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { PlanEnMarcha } from "../../../src/agente/plan/PlanEnMarcha";
import { rutasDe } from "../../../src/agente/plan/TarjetaPlan";
import type { Plan } from "../../../src/agente/plan/tipos";
import { asentar, instalarPuente, limpiar, montar, pulsar } from "../../soporte/puente";

afterEach(() => limpiar());

const RUTA = "C:\\Users\\Ana\\Vídeos\\intros\\una carpeta con un nombre muy largo\\intro-final-de-verdad.mp4";

const PLAN: Plan = {
  id: "77",
  titulo: "Escena de charla",
  pasos: [
    {
      que: "Crear la escena Charla",
      accion: { tipo: "obs", peticion: "CreateScene", datos: { sceneName: "Charla" } },
      riesgo: "cambia",
      agente: "cuadro",
      admin: false,
      reversible: true,
    },
    {
      que: "Poner la intro",
      accion: { tipo: "obs", peticion: "CreateInput", datos: { inputKind: "ffmpeg_source", inputSettings: { local_file: RUTA } } },
      riesgo: "cambia",
      agente: "cuadro",
      admin: false,
      reversible: true,
    },
  ],
  palabra: null,
  creado: 1,
};

const RESULTADO = {
  hechos: 2,
  total: 2,
  entradas: [],
  deshacer: "plan-77.json",
  reiniciar: false,
  motivo: null,
  aviso: null,
  palabraDeshacer: null,
};

async function escribir(raiz: HTMLElement, selector: string, valor: string) {
  const input = raiz.querySelector(selector) as HTMLInputElement;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

function estados(raiz: HTMLElement) {
  return [...raiz.querySelectorAll("li.paso")].map((p) => p.getAttribute("data-estado"));
}

describe("plan run", () => {
  it("runs from its card, shows each step's progress and the result, and undoes the whole plan", async () => {
    let responder: (r: unknown) => void = () => {};
    const puente = instalarPuente({
      david_ejecutar_plan: () => new Promise((r) => (responder = r)),
      david_deshacer_plan: () => ({
        pasos: [
          { que: "Devolver «Poner la intro»", ok: true, detalle: null },
          { que: "Devolver «Crear la escena Charla»", ok: false, detalle: "OBS no está conectado" },
        ],
        aplicados: 1,
        fallidos: 1,
      }),
    });
    const raiz = await montar(<PlanEnMarcha plan={PLAN} />);
    await pulsar(raiz, "Hacerlo");
    expect(puente.de("david_ejecutar_plan")).toEqual([{ id: "77", palabra: null }]);
    expect(raiz.querySelector("button.plan-hacer")?.hasAttribute("disabled")).toBe(true);

    await act(async () => {
      puente.emitir("david-plan", { plan: "77", paso: 0, estado: "haciendo", detalle: "" });
      puente.emitir("david-plan", { plan: "otro", paso: 1, estado: "fallo", detalle: "de otro plan" });
    });
    expect(estados(raiz)).toEqual(["haciendo", null]);
    expect(raiz.querySelectorAll("li.paso")[0].querySelector(".estado-paso")?.textContent?.trim()).toBe("— Haciendo…");
    // A step that waits for the streamer says what for.
    await act(async () => {
      puente.emitir("david-plan", { plan: "77", paso: 0, estado: "haciendo", detalle: "Ciérralo y ábrelo tú." });
    });
    expect(raiz.querySelectorAll("li.paso")[0].querySelector(".estado-paso")?.textContent).toContain(
      "Haciendo…: Ciérralo y ábrelo tú.",
    );
    await act(async () => {
      puente.emitir("david-plan", { plan: "77", paso: 0, estado: "hecho", detalle: "hecho en OBS" });
      puente.emitir("david-plan", { plan: "77", paso: 1, estado: "fallo", detalle: "OBS no lo aceptó: no" });
    });
    expect(estados(raiz)).toEqual(["hecho", "fallo"]);
    expect(raiz.querySelectorAll("li.paso")[1].querySelector(".estado-paso")?.textContent).toContain(
      "Falló: OBS no lo aceptó: no",
    );

    await act(async () => responder(RESULTADO));
    await asentar();
    expect(raiz.querySelector(".plan-resultado .resumen")?.textContent).toBe("2 de 2 pasos hechos");
    expect(raiz.querySelector("button.plan-hacer")).toBeNull();

    await pulsar(raiz, "Deshacer todo el plan");
    expect(puente.de("david_deshacer_plan")).toEqual([{ archivo: "plan-77.json" }]);
    const vueltos = [...raiz.querySelectorAll(".plan-deshecho li")];
    expect(vueltos.map((l) => l.getAttribute("data-ok"))).toEqual(["si", "no"]);
    expect(vueltos[1].textContent).toContain("OBS no está conectado");
    expect(raiz.querySelector(".plan-deshecho .resumen")?.textContent).toBe("1 aplicado, 1 falló");
    // What failed can be tried again; once everything is back, the button goes.
    puente.comandos.david_deshacer_plan = () => ({
      pasos: [{ que: "Devolver «Crear la escena Charla»", ok: true, detalle: null }],
      aplicados: 1,
      fallidos: 0,
    });
    await pulsar(raiz, "Volver a intentar lo que falló");
    expect(puente.de("david_deshacer_plan")).toHaveLength(2);
    expect(raiz.querySelector(".plan-deshecho .resumen")?.textContent).toBe("1 aplicado, 0 fallaron");
    expect(raiz.querySelector("button.plan-deshacer")).toBeNull();
  });

  it("asks for the typed word, and a refusal leaves the plan ready to try again", async () => {
    const puente = instalarPuente({
      david_ejecutar_plan: () => ({ ...RESULTADO, hechos: 0, entradas: [], deshacer: null, motivo: "Todavía no estoy conectado a OBS." }),
    });
    const raiz = await montar(<PlanEnMarcha plan={{ ...PLAN, palabra: "terminar" }} />);
    expect(raiz.querySelector("button.plan-hacer")?.hasAttribute("disabled")).toBe(true);
    await escribir(raiz, "input.plan-palabra", " terminar ");
    await pulsar(raiz, "Hacerlo");
    expect(puente.de("david_ejecutar_plan")).toEqual([{ id: "77", palabra: " terminar " }]);
    expect(raiz.querySelector(".plan-motivo")?.textContent).toBe("Todavía no estoy conectado a OBS.");
    expect(raiz.querySelector("button.plan-hacer")?.hasAttribute("disabled")).toBe(false);
    expect(raiz.querySelector("button.plan-deshacer")).toBeNull();
  });

  it("asks for the word its undo needs when undoing removes what the plan created", async () => {
    const puente = instalarPuente({
      david_ejecutar_plan: () => ({ ...RESULTADO, palabraDeshacer: "terminar" }),
      david_deshacer_plan: () => ({ pasos: [], aplicados: 0, fallidos: 0 }),
    });
    const raiz = await montar(<PlanEnMarcha plan={PLAN} />);
    await pulsar(raiz, "Hacerlo");
    expect(raiz.querySelector(".plan-aviso-deshacer")?.textContent).toContain("«terminar»");
    expect(raiz.querySelector("button.plan-deshacer")?.hasAttribute("disabled")).toBe(true);
    await escribir(raiz, "input.plan-palabra-deshacer", "terminar");
    await pulsar(raiz, "Deshacer todo el plan");
    expect(puente.de("david_deshacer_plan")).toEqual([{ archivo: "plan-77.json", palabra: "terminar" }]);
  });

  it("tells when the journal could not be written, and a failed undo in Spanish", async () => {
    instalarPuente({
      david_ejecutar_plan: () => ({ ...RESULTADO, aviso: "No pude guardar el diario del plan." , deshacer: "plan-77.json" }),
      david_deshacer_plan: () => {
        throw "Ese plan ya está deshecho.";
      },
    });
    const raiz = await montar(<PlanEnMarcha plan={PLAN} />);
    await pulsar(raiz, "Hacerlo");
    expect(raiz.querySelector(".plan-aviso")?.textContent).toBe("No pude guardar el diario del plan.");
    await pulsar(raiz, "Deshacer todo el plan");
    expect(raiz.querySelector(".plan-error")?.textContent).toBe("Ese plan ya está deshecho.");
  });

  it("shows every path a step writes, whole", async () => {
    const raiz = await montar(<PlanEnMarcha plan={PLAN} />);
    expect(raiz.querySelector(".ruta code")?.textContent).toBe(RUTA);
    expect(
      rutasDe({
        tipo: "obs",
        peticion: "CreateInput",
        datos: { inputSettings: { files: [{ value: "/a.png" }, { value: "/b.png" }] } },
      }),
    ).toEqual(["/a.png", "/b.png"]);
    expect(rutasDe({ tipo: "obs", peticion: "SetSourceFilterSettings", datos: { filterSettings: { image_path: "/m.png" } } })).toEqual([
      "/m.png",
    ]);
    expect(rutasDe({ tipo: "pc", accion: "x", argumentos: { file: "/x" } })).toEqual([]);
  });
});
