// The made-to-measure tab on the fake bridge: what the sheet sends, the
// progress as the job tells it (each photo as it comes), the look, the cost,
// the receipt with its undo or keeping it, and a failure in plain words.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { Ejecucion } from "../../../src/chat/ejecucion";
import { EVENTO_AVANCE, textoCoste, textoRevision } from "../../../src/estudio/a_medida/comandos";
import { VistaAMedida } from "../../../src/estudio/a_medida/VistaAMedida";
import { asentar, botones, instalarPuente, limpiar, montar, pulsar } from "../../soporte/puente";

afterEach(() => limpiar());

const FICHA = "Canal LaLoba, Elden Ring, neón morado y lobos; concepto 2.";
const RECIBO = {
  accion: "estudio.disenar_a_medida",
  titulo: "Custom a medida de LaLoba",
  antes: "—",
  despues: "7 piezas diseñadas desde cero. Lobos y neón.",
  verificado: true,
  respaldo: "obs-1700000000.json",
  reversible: true,
  cuando: 1700000000,
};

function escribir(raiz: HTMLElement, nombre: string, valor: string) {
  const el = raiz.querySelector(`[name=${nombre}]`) as HTMLInputElement | HTMLTextAreaElement;
  el.value = valor;
  el.dispatchEvent(new Event("input"));
}

// A job whose answer the test gives when it wants.
function trabajo() {
  let responder: (e: Ejecucion) => void = () => undefined;
  const respuesta = new Promise<Ejecucion>((r) => (responder = r));
  return { respuesta, responder };
}

describe("Diseño a medida", () => {
  it("manda la ficha, enseña cada foto según llega, la revisión, el coste y el recibo", async () => {
    const t = trabajo();
    const puente = instalarPuente({ estudio_disenar_a_medida: () => t.respuesta, david_deshacer: () => ({ tipo: "fallo", motivo: "x" }) });
    const raiz = await montar(<VistaAMedida />);
    const boton = () => botones(raiz).find((b) => b.classList.contains("hacer"))!;
    expect(boton().disabled).toBe(true);
    await act(async () => escribir(raiz, "ficha", FICHA));
    await act(async () => escribir(raiz, "cambio", "   "));
    expect(boton().textContent).toBe("Diseñar mi kit");
    await pulsar(raiz, "Diseñar mi kit");
    expect(puente.de("estudio_disenar_a_medida")).toEqual([{ ficha: FICHA }]);

    const avisar = async (a: Record<string, unknown>) => {
      await act(async () => puente.emitir(EVENTO_AVANCE, { peticion: "p1", ...a }));
      await asentar();
    };
    await avisar({ fase: "empezado", cambio: false });
    await avisar({ fase: "intento", grupo: "aperturas", intento: 2, fallos: 3 });
    await avisar({ fase: "foto", pieza: "empezamos", imagen: "data:image/jpeg;base64,AAAA" });
    await avisar({ fase: "foto", pieza: "pausa", imagen: null });
    // Another job's news (one started from the chat) are not this one's.
    await act(async () => puente.emitir(EVENTO_AVANCE, { peticion: "otra", fase: "foto", pieza: "final", imagen: "data:image/jpeg;base64,BBBB" }));
    await asentar();
    expect(raiz.textContent).toContain("Empezamos y pausa: intento 2, 3 cosas que corregir");
    expect(raiz.querySelector("[data-pieza=empezamos] img")?.getAttribute("src")).toBe("data:image/jpeg;base64,AAAA");
    expect(raiz.querySelector("[data-pieza=pausa]")?.textContent).toContain("Sin foto");
    expect(raiz.querySelector("[data-pieza=final] img")).toBeNull();
    expect(raiz.querySelector("[data-pieza=final]")?.textContent).toContain("Esperando su foto");
    expect(boton().textContent).toBe("Diseñando…");

    await avisar({ fase: "revisado", revision: "corregido tras mirar 6 piezas" });
    await avisar({ fase: "hecho", dolares: 0.4213 });
    await act(async () => t.responder({ tipo: "hecho", recibo: RECIBO }));
    await asentar();
    expect(raiz.textContent).toContain("La IA miró las 6 piezas pintadas y corrigió lo que se veía mal.");
    expect(raiz.textContent).toContain("Coste: 0,42 US$");
    expect(raiz.textContent).toContain("Custom a medida de LaLoba");
    expect(botones(raiz).some((b) => b.textContent === "Deshacer")).toBe(true);
    await pulsar(raiz, "Me lo quedo");
    expect(botones(raiz).some((b) => b.textContent === "Deshacer")).toBe(false);
    // Nothing internal on screen.
    expect(raiz.textContent).not.toMatch(/WebView|estudio\.|peticion|aperturas|ojos/);
  });

  it("volver al kit anterior deja OBS a su deshacer y lo dice", async () => {
    const puente = instalarPuente({
      estudio_disenar_a_medida: () => ({ tipo: "hecho", recibo: { ...RECIBO, antes: "su kit anterior (guardado en kit.anterior)" } }),
      estudio_volver_kit_anterior: () => ({ recuperado: true }),
    });
    const raiz = await montar(<VistaAMedida />);
    await act(async () => escribir(raiz, "ficha", FICHA));
    await pulsar(raiz, "Diseñar mi kit");
    await pulsar(raiz, "Volver a mi kit anterior");
    expect(puente.de("estudio_volver_kit_anterior")).toHaveLength(1);
    expect(raiz.textContent).toContain("Tu kit anterior vuelve a estar en tus diseños");
    expect(botones(raiz).find((b) => b.textContent === "Me lo quedo")?.disabled).toBe(true);
  });

  it("un doble clic manda un solo encargo y cambia los kits una sola vez", async () => {
    const t = trabajo();
    const puente = instalarPuente({
      estudio_disenar_a_medida: () => t.respuesta,
      estudio_volver_kit_anterior: () => ({ recuperado: true }),
    });
    const raiz = await montar(<VistaAMedida />);
    await act(async () => escribir(raiz, "ficha", FICHA));
    const dosVeces = async (texto: string) => {
      const b = botones(raiz).find((x) => x.textContent === texto)!;
      // Both clicks land before the page is drawn again.
      await act(async () => {
        b.click();
        b.click();
      });
      await asentar();
    };
    await dosVeces("Diseñar mi kit");
    expect(puente.de("estudio_disenar_a_medida")).toHaveLength(1);
    await act(async () => t.responder({ tipo: "hecho", recibo: { ...RECIBO, antes: "su kit anterior" } }));
    await asentar();
    await dosVeces("Volver a mi kit anterior");
    expect(puente.de("estudio_volver_kit_anterior")).toHaveLength(1);
  });

  it("un cambio lo dice en el botón y manda el idioma; un fallo se lee tal cual", async () => {
    const puente = instalarPuente({
      estudio_disenar_a_medida: () => ({ tipo: "fallo", motivo: "Para diseñar a medida hace falta la IA de david, y ahora no responde. Prueba en un rato." }),
    });
    const raiz = await montar(<VistaAMedida />);
    await act(async () => escribir(raiz, "cambio", "más neón"));
    const ingles = raiz.querySelector("[name=ingles]") as HTMLInputElement;
    await act(async () => {
      ingles.checked = true;
      ingles.dispatchEvent(new Event("change"));
    });
    await pulsar(raiz, "Cambiar mi kit");
    expect(puente.de("estudio_disenar_a_medida")).toEqual([{ ficha: "", cambio: "más neón", idioma: "en" }]);
    expect(raiz.textContent).toContain("hace falta la IA de david");
  });

  it("la revisión y el coste en palabras del streamer", () => {
    expect(textoRevision("bien tras mirar 7 piezas")).toBe("La IA miró las 7 piezas pintadas y las dejó como estaban.");
    expect(textoRevision("bien tras mirar 1 pieza")).toBe("La IA miró la pieza pintada y la dejó como estaba.");
    expect(textoRevision("corregido tras mirar 1 pieza")).toBe("La IA miró la pieza pintada y corrigió lo que se veía mal.");
    expect(textoRevision("sin mirar: aquí no se pueden sacar fotos")).toBe("La IA no pudo mirar las piezas pintadas en este equipo.");
    expect(textoRevision("sin mirar: no salió ninguna foto")).toContain("No salió ninguna foto");
    expect(textoRevision("sin corregir: La IA tardó demasiado en contestar. Prueba otra vez.")).toContain("no pudo corregirlas: La IA tardó");
    expect(textoCoste(0)).toBe("No costó nada.");
    expect(textoCoste(1.5)).toBe("Coste: 1,50 US$");
  });
});
