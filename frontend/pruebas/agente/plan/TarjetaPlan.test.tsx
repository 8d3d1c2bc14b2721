// The plan card: every step with its kind, what it changes, its risk and
// whether it can be undone, and the typed word only when the plan needs one.
// The plan is the JSON the back end writes, as it arrives.
import { afterEach, describe, expect, it } from "vitest";
import { TarjetaPlan, queCambia } from "../../../src/agente/plan/TarjetaPlan";
import type { Plan } from "../../../src/agente/plan/tipos";
import { limpiar, montar } from "../../soporte/puente";

afterEach(() => limpiar());

const PLAN: Plan = JSON.parse(
  '{"id":"7340032","titulo":"Arreglar el micro y cerrar","pasos":[' +
    '{"que":"Quitar el silencio del micro","accion":{"tipo":"obs","peticion":"SetInputMute","datos":{"inputMuted":false,"inputName":"Mic"}},"riesgo":"cambia","agente":"eco","admin":false,"reversible":true},' +
    '{"que":"Dejar como estaba: «Bitrate»","accion":{"tipo":"deshacer","archivo":"obs-1.json","titulo":"Bitrate"},"riesgo":"cambia","agente":"david","admin":false,"reversible":false},' +
    '{"que":"Activar el modo juego","accion":{"tipo":"pc","accion":"modo_juego","argumentos":null},"riesgo":"cambia","agente":"turbo","admin":true,"reversible":true},' +
    '{"que":"Terminar la emisión","accion":{"tipo":"david","accion":"obs.detener_emision","argumentos":{}},"riesgo":"corta","agente":"cuadro","admin":false,"reversible":false}' +
    '],"palabra":"terminar","creado":1700000000}',
);

describe("plan card", () => {
  it("shows the title and each step with its kind, change, risk and undo", async () => {
    const raiz = await montar(<TarjetaPlan plan={PLAN} />);
    expect(raiz.querySelector("h2")?.textContent).toBe("Arreglar el micro y cerrar");
    const pasos = [...raiz.querySelectorAll("li.paso")];
    expect(pasos.map((p) => p.querySelector(".que")?.textContent)).toEqual([
      "Quitar el silencio del micro",
      "Dejar como estaba: «Bitrate»",
      "Activar el modo juego",
      "Terminar la emisión",
    ]);
    expect(pasos.map((p) => p.querySelector(".tipo")?.textContent)).toEqual(["OBS", "Deshacer", "PC", "Acción de david"]);
    expect(pasos.map((p) => p.querySelector(".cambia")?.textContent)).toEqual([
      "Silencia o devuelve el sonido de una fuente",
      "Devuelve «Bitrate» a como estaba",
      "Cambia el modo juego de Windows",
      "Lo hace david con una de sus acciones",
    ]);
    // Request names, action ids and agents nowhere, not even behind «detalles».
    for (const p of pasos) {
      for (const interno of ["SetInputMute", "obs.detener_emision", "modo_juego", "cuadro", "eco", "turbo"]) expect(p.textContent).not.toContain(interno);
    }
    expect(pasos.map((p) => p.querySelector(".reversible")?.textContent)).toEqual([
      "Se puede deshacer",
      "No se puede deshacer",
      "Se puede deshacer",
      "No se puede deshacer",
    ]);
    expect(pasos[3].querySelector(".riesgo")?.textContent).toBe("Corta el directo");
    expect(pasos[3].classList.contains("riesgo-corta")).toBe(true);
    expect(pasos.map((p) => p.querySelector(".admin") !== null)).toEqual([false, false, true, false]);
    expect(raiz.querySelector(".palabra")?.textContent).toBe("Para hacerlo tendrás que escribir «terminar».");
  });

  it("shows a plan of PC steps with what each touches, its permission and an install that stays", async () => {
    const pc = (que: string, accion: string, argumentos: unknown, admin: boolean, reversible: boolean) => ({
      que,
      accion: { tipo: "pc" as const, accion, argumentos },
      riesgo: "cambia" as const,
      agente: "turbo",
      admin,
      reversible,
    });
    const plan: Plan = {
      id: "9",
      titulo: "Preparar el PC",
      pasos: [
        pc("Instalar OBSProject.OBSStudio", "instalar_programa", { id: "OBSProject.OBSStudio" }, false, false),
        pc("Activar la programación de GPU acelerada (pide permiso y reiniciar)", "gpu_programacion", { activar: true }, true, true),
        pc("Quitar que «Discord» arranque con Windows", "inicio", { programa: "Discord", activar: false }, false, true),
        pc("Algo nuevo", "otra_cosa", {}, false, true),
      ],
      palabra: null,
      creado: 1,
    };
    const raiz = await montar(<TarjetaPlan plan={plan} />);
    const pasos = [...raiz.querySelectorAll("li.paso")];
    expect(pasos.map((p) => p.querySelector(".cambia")?.textContent)).toEqual([
      "Instala un programa en tu PC",
      "Cambia la programación de GPU de Windows",
      "Cambia qué arranca con Windows",
      "Cambia algo en tu PC",
    ]);
    expect(pasos.map((p) => p.querySelector(".reversible")?.textContent)).toEqual([
      "Instala un programa: no se deshace",
      "Se puede deshacer",
      "Se puede deshacer",
      "Se puede deshacer",
    ]);
    expect(pasos[0].querySelector(".reversible")?.classList.contains("instala")).toBe(true);
    expect(pasos.map((p) => p.querySelector(".admin") !== null)).toEqual([false, true, false, false]);
    for (const p of pasos) {
      const visible = [...p.childNodes].filter((n) => !(n instanceof HTMLDetailsElement)).map((n) => n.textContent).join(" ");
      for (const interno of ["instalar_programa", "gpu_programacion", "inicio", "otra_cosa"]) expect(visible).not.toContain(interno);
    }
  });

  it("asks for no word when the plan needs none, and shows an empty plan", async () => {
    const raiz = await montar(<TarjetaPlan plan={{ ...PLAN, palabra: null, pasos: [] }} />);
    expect(raiz.querySelector(".palabra")).toBeNull();
    expect(raiz.querySelectorAll("li.paso")).toHaveLength(0);
  });

  it("names what device and Streamlabs steps change", () => {
    expect(queCambia({ tipo: "aparato", aparato: "luz", cambio: { brillo: 40 } })).toBe("Cambia la luz Elgato");
    expect(queCambia({ tipo: "aparato", aparato: "goxlr", cambio: {} })).toBe("Cambia la GoXLR (por GoXLR Utility)");
    expect(queCambia({ tipo: "aparato", aparato: "voicemeeter", cambio: {} })).toBe("Cambia Voicemeeter");
    expect(queCambia({ tipo: "aparato", aparato: "otro", cambio: null })).toBe("Cambia un aparato del estudio");
    expect(queCambia({ tipo: "streamlabs", recurso: "StreamingService", metodo: "detenerEmision", args: [] })).toBe("Corta el directo en Streamlabs");
    expect(queCambia({ tipo: "streamlabs", recurso: "AudioSource[a1]", metodo: "setDeflection", args: [0.5] })).toBe("Cambia un volumen en Streamlabs");
    expect(queCambia({ tipo: "streamlabs", recurso: "X", metodo: "otro", args: [] })).toBe("Cambia algo en Streamlabs");
    expect(queCambia({ tipo: "obs", peticion: "SetCurrentProgramScene", datos: {} })).toBe("Cambia la escena al aire");
    expect(queCambia({ tipo: "obs", peticion: "Inventada", datos: {} })).toBe("Cambia algo en OBS");
  });

  // The model's words may promise 60 FPS while the step carries another
  // rate: the card shows the numbers that will go out, never request fields.
  it("shows the numbers each step will send beside the model's words", async () => {
    const paso = (que: string, accion: Plan["pasos"][number]["accion"]) => ({
      que,
      accion,
      riesgo: "cambia" as const,
      agente: "cuadro",
      admin: false,
      reversible: true,
    });
    const plan: Plan = {
      id: "5",
      titulo: "Ajustar",
      pasos: [
        paso("Poner 60 FPS", {
          tipo: "obs",
          peticion: "SetVideoSettings",
          datos: { fpsNumerator: 30000, fpsDenominator: 1001, outputWidth: 1280, outputHeight: 720 },
        }),
        paso("Bajar la música", { tipo: "obs", peticion: "SetInputVolume", datos: { inputName: "Música", inputVolumeDb: -12.5 } }),
        paso("Mover la cámara", {
          tipo: "obs",
          peticion: "SetSceneItemTransform",
          datos: { sceneName: "Juego", sourceName: "Cam", sceneItemTransform: { positionX: 40, positionY: 20.5, scaleX: 0.5 } },
        }),
        paso("Subir el bitrate", {
          tipo: "obs",
          peticion: "SetProfileParameter",
          datos: { parameterCategory: "SimpleOutput", parameterName: "VBitrate", parameterValue: "6000" },
        }),
        paso("Salida a 720p", { tipo: "david", accion: "obs.cambiar_salida", argumentos: { ancho: 1280.0, alto: 720.0, fps: 60.0 } }),
        paso("Cambiar de escena", { tipo: "obs", peticion: "SetCurrentProgramScene", datos: { sceneName: "Juego" } }),
      ],
      palabra: null,
      creado: 1,
    };
    const raiz = await montar(<TarjetaPlan plan={plan} />);
    const valores = [...raiz.querySelectorAll("li.paso")].map((p) => p.querySelector(".valores")?.textContent ?? null);
    expect(valores).toEqual([
      "Con estos valores: salida 1280 × 720 · 29,97 fotogramas por segundo",
      "Con estos valores: volumen -12,5 dB",
      "Con estos valores: posición 40 px desde la izquierda y 20,5 px desde arriba · escala 0,5 de ancho",
      "Con estos valores: bitrate de vídeo 6000 kbps",
      "Con estos valores: salida 1280 × 720 · 60 fotogramas por segundo",
      null,
    ]);
    for (const v of valores) for (const interno of ["fps", "Numerator", "inputVolumeDb", "VBitrate", "position"]) expect(v ?? "").not.toContain(interno);
  });

  it("shows text from the model as text, never as markup", async () => {
    const raiz = await montar(<TarjetaPlan plan={{ ...PLAN, titulo: "<img src=x onerror=alert(1)>" }} />);
    expect(raiz.querySelector("img")).toBeNull();
    expect(raiz.querySelector("h2")?.textContent).toBe("<img src=x onerror=alert(1)>");
  });
});
