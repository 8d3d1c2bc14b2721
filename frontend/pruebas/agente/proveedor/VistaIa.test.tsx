// The IA tab through the fake bridge: the engine in use, the key field that
// never shows a saved key, and the cost report.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { abrirApp, tarjetas, texto } from "../../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../../soporte/puente";
import type { IaEstado, InformeCostos } from "../../../src/agente/proveedor/comandos";

afterEach(() => limpiar());

const CLAVE = "sk-ant-" + "a".repeat(50);

const sinDatos: InformeCostos = {
  usuarios: 0,
  total: 0,
  media: 0,
  mediana: 0,
  p90: 0,
  p99: 0,
  peor: 0,
  techoPorUsuario: 8.7,
  sobreTecho: [],
  veredicto: "Todavía no hay gasto registrado. Sin datos no hay conclusión.",
};

function estado(cambios: Partial<IaEstado> = {}): IaEstado {
  return { motor: "nube", modelo: "claude-haiku-5-5", origen: "incluida", clave: null, ...cambios };
}

async function escribir(campo: HTMLInputElement, valor: string, evento = "input") {
  await act(async () => {
    campo.value = valor;
    campo.dispatchEvent(new Event(evento, { bubbles: true }));
  });
  await asentar();
}

describe("IA tab", () => {
  it("names the engine that answers", async () => {
    const casos: [IaEstado, string][] = [
      [estado(), "Contesta la IA de david."],
      [estado({ origen: "entorno" }), "Contesta la IA que se configuró en este equipo."],
      [estado({ motor: "nube-pendiente" }), "La IA de david se activa en cuanto este equipo termine de darse de alta en la nube."],
      [estado({ motor: "tabla", modelo: null, origen: null, clave: "guardada" }), "Sin IA: david contesta con sus respuestas de serie, que entienden peticiones cortas como «ponme la escena de juego»."],
    ];
    for (const [e, esperado] of casos) {
      const { raiz } = await abrirApp({ ia_estado: () => e, costos_informe: () => sinDatos }, "IA");
      expect(texto(raiz, ".ia-motor .motor")).toBe(esperado);
      limpiar();
    }
  });

  it("saves a key, empties the field at once and never shows it again; forgets it", async () => {
    let actual = estado();
    const { raiz, puente } = await abrirApp(
      {
        ia_estado: () => actual,
        ia_guardar_clave: () => (actual = estado({ clave: "guardada" })),
        ia_olvidar_clave: () => (actual = estado()),
        costos_informe: () => sinDatos,
      },
      "IA",
    );
    const campo = raiz.querySelector<HTMLInputElement>(".ia-clave input[name=clave]")!;
    expect(campo.type).toBe("password");
    expect(texto(raiz, ".estado-clave")).toBe("No hay ninguna clave guardada.");

    await escribir(campo, "  " + CLAVE + " ");
    await pulsar(raiz, "Guardar clave");
    expect(puente.de("ia_guardar_clave")).toEqual([{ clave: "  " + CLAVE + " " }]);
    expect(campo.value).toBe("");
    expect(raiz.innerHTML).not.toContain(CLAVE);
    expect(texto(raiz, ".estado-clave")).toContain("Hay una clave guardada");

    await pulsar(raiz, "Olvidar clave");
    expect(puente.de("ia_olvidar_clave")).toHaveLength(1);
    expect(texto(raiz, ".estado-clave")).toBe("No hay ninguna clave guardada.");
  });

  it("shows the refusal of a key that is not one", async () => {
    const refusal = "Eso no parece una clave de la API de Anthropic (empieza por sk-ant-).";
    const { raiz } = await abrirApp(
      { ia_estado: () => estado(), ia_guardar_clave: rechaza(refusal), costos_informe: () => sinDatos },
      "IA",
    );
    await escribir(raiz.querySelector<HTMLInputElement>("input[name=clave]")!, "hola");
    await pulsar(raiz, "Guardar clave");
    expect(texto(raiz, ".ia-clave .error")).toBe(refusal);
    expect(raiz.querySelector<HTMLInputElement>("input[name=clave]")!.value).toBe("");
  });

  it("shows the cost report and asks again with the plan price typed", async () => {
    const informe: InformeCostos = {
      ...sinDatos,
      usuarios: 1,
      total: 12.5,
      media: 12.5,
      mediana: 12.5,
      p90: 12.5,
      p99: 12.5,
      peor: 12.5,
      techoPorUsuario: 3,
      sobreTecho: [["local", 12.5]],
      veredicto: "1 de 1 usuarios pasan del techo de 3.00 USD.",
    };
    const { raiz, puente } = await abrirApp({ ia_estado: () => estado(), costos_informe: () => informe }, "IA");
    expect(puente.de("costos_informe")).toEqual([{ precioPlan: 29 }]);
    const gasto = tarjetas(raiz).get("Gasto de IA")!;
    // The streamer's own spend in a sentence; the figures per user behind «detalles».
    expect(texto(gasto, ".gastado")).toBe("Llevas gastado 12,5 USD en IA en este equipo.");
    const detalles = gasto.querySelector<HTMLDetailsElement>("details.detalles")!;
    expect(detalles.open).toBe(false);
    expect(detalles.querySelector("summary")?.textContent).toBe("detalles");
    for (const sel of [".veredicto", ".cifras", ".sobre-techo", "input[name=precioPlan]"]) expect(detalles.querySelector(sel)).not.toBeNull();
    expect(gasto.querySelector(".veredicto")?.textContent).toBe(informe.veredicto);
    expect(gasto.querySelector(".sobre-techo")?.textContent).toBe("local: 12,5 USD");

    await escribir(gasto.querySelector<HTMLInputElement>("input[name=precioPlan]")!, "10,5", "change");
    const pedidos = puente.de("costos_informe");
    expect(pedidos[pedidos.length - 1]).toEqual({ precioPlan: 10.5 });
  });
});
