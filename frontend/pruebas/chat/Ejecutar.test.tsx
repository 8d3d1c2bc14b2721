// Running an action from the chat: the click, the extra click a deletion of
// the scene on air needs, the typed word, the receipt with its undo button
// and the restore steps it shows.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { BotonDeshacer, textoSinDeshacer } from "../../src/chat/Deshacer";
import { EjecutarAccion } from "../../src/chat/Ejecutar";
import type { Recibo } from "../../src/obs/acciones/comandos";
import { asentar, instalarPuente, limpiar, montar, pulsar } from "../soporte/puente";

afterEach(() => limpiar());

const recibo = (respaldo: string): Recibo => ({
  accion: "obs.cambiar_escena",
  titulo: "Escena al aire",
  antes: "Charla",
  despues: "Juego",
  verificado: true,
  respaldo,
  reversible: true,
  cuando: 1797198137,
});

async function escribir(raiz: HTMLElement, nombre: string, valor: string) {
  const input = raiz.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

describe("chat action run", () => {
  it("runs on the click, shows the receipt, and its undo shows the restore steps", async () => {
    const puente = instalarPuente({
      david_ejecutar: () => ({ tipo: "hecho", recibo: recibo("obs-7.json") }),
      david_deshacer: () => ({
        tipo: "hecho",
        informe: {
          pasos: [
            { que: "Escena al aire: Charla", ok: true, detalle: null },
            { que: "Volumen de Mic", ok: false, detalle: "OBS no contestó" },
          ],
          aplicados: 1,
          fallidos: 1,
        },
        recibo: { ...recibo("obs-7.json"), accion: "obs.restaurar", titulo: "Deshecho: Escena al aire", reversible: false },
      }),
    });
    const raiz = await montar(<EjecutarAccion accion="obs.cambiar_escena" argumentos={{ escena: "Juego" }} />);
    await pulsar(raiz, "Hacerlo");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "obs.cambiar_escena", argumentos: { escena: "Juego" } }]);
    expect(raiz.querySelector(".recibo .cambio")?.textContent).toBe("Charla → Juego");

    await pulsar(raiz, "Deshacer");
    expect(puente.de("david_deshacer")).toEqual([{ archivo: "obs-7.json", titulo: "Escena al aire" }]);
    const pasos = [...raiz.querySelectorAll(".deshecho .pasos li")];
    expect(pasos.map((p) => p.getAttribute("data-ok"))).toEqual(["si", "no"]);
    expect(pasos[1].textContent).toContain("OBS no contestó");
    expect(raiz.querySelector(".deshecho .resumen")?.textContent).toBe("1 aplicado, 1 falló");
  });

  it("writes a refusal's decibels with the comma its receipts use", async () => {
    instalarPuente({
      david_ejecutar: () => ({
        tipo: "fallo",
        motivo: "Ya está a 0.0 dB, lo más alto que pongo: por encima de 0 dB OBS amplifica y satura. No he cambiado nada",
      }),
    });
    const raiz = await montar(<EjecutarAccion accion="audio.ajustar_volumen" argumentos={{ fuente: "Música", paso: 3 }} />);
    await pulsar(raiz, "Hacerlo");
    expect(raiz.querySelector(".rechazo .error")?.textContent).toBe(
      "Ya está a 0,0 dB, lo más alto que pongo: por encima de 0 dB OBS amplifica y satura. No he cambiado nada",
    );
  });

  it("asks for the typed word when the answer says it is missing, and sends what was typed", async () => {
    const puente = instalarPuente({
      david_ejecutar: (a) =>
        a?.confirmacion === "terminar"
          ? { tipo: "hecho", recibo: { ...recibo(""), accion: "obs.detener_emision", reversible: false } }
          : { tipo: "faltaPalabra", palabra: "terminar", aviso: "«Terminar la emisión» no se deshace con ningún respaldo." },
    });
    const raiz = await montar(<EjecutarAccion accion="obs.detener_emision" argumentos={{}} />);
    await pulsar(raiz, "Hacerlo");
    expect(raiz.querySelector(".palabra .aviso")?.textContent).toContain("Terminar la emisión");
    // «Confirmar» with nothing typed sends nothing and says what is missing.
    await pulsar(raiz, "Confirmar");
    expect(puente.de("david_ejecutar")).toHaveLength(1);
    expect(raiz.querySelector(".palabra .error")?.textContent).toBe(
      "Escribe «terminar» en la casilla para confirmarlo; sin eso no hago nada.",
    );
    await escribir(raiz, "palabra", "terminar");
    expect(raiz.querySelector(".palabra .error")).toBeNull();
    await act(async () => {
      raiz.querySelector<HTMLFormElement>("form.palabra")!.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
    });
    await asentar();
    expect(puente.de("david_ejecutar").map((a) => a?.confirmacion)).toEqual([undefined, "terminar"]);
    // Nothing to go back to: the undo button is there but cannot be pressed, and says why.
    const deshacer = raiz.querySelector<HTMLButtonElement>(".boton-deshacer")!;
    expect(deshacer.disabled).toBe(true);
    expect(raiz.querySelector(".sin-deshacer")?.textContent).toBe("Esto no se puede deshacer: no dejó nada con que volver atrás.");
  });

  it("says beside an undo that cannot be pressed why: nothing changed, or nothing to go back with", () => {
    const sin = (accion: string, despues: string): Recibo => ({ ...recibo(""), accion, despues, verificado: false });
    // A Windows change that did not happen leaves a line with no journal.
    expect(textoSinDeshacer(sin("sistema.plan", "0 de 1 hecho"))).toBe("No hay nada que deshacer: no se llegó a cambiar nada.");
    expect(textoSinDeshacer(sin("obs.iniciar_grabacion", "grabando"))).toBe("Esto no se puede deshacer: no dejó nada con que volver atrás.");
  });

  it("offers no undo button on a line whose change never happened, and says why", async () => {
    const nada: Recibo = { ...recibo(""), accion: "david.plan", antes: "2 pasos propuestos", despues: "0 de 2 hechos; no mandé nada a OBS: tendría 5 filtros de imagen", verificado: false, reversible: false };
    const raiz = await montar(<BotonDeshacer recibo={nada} />);
    expect(raiz.querySelector(".boton-deshacer")).toBeNull();
    expect(raiz.querySelector(".sin-deshacer")?.textContent).toBe("No hay nada que deshacer: no se llegó a cambiar nada.");
    limpiar();
    const otra = await montar(<BotonDeshacer recibo={{ ...nada, despues: "grabando" }} />);
    expect(otra.querySelector<HTMLButtonElement>(".boton-deshacer")?.disabled).toBe(true);
  });

  it("offers the extra click a refusal asks for, and shows a failure as it came", async () => {
    const puente = instalarPuente({
      david_ejecutar: (a) =>
        a?.confirmacion === "si"
          ? { tipo: "fallo", motivo: "OBS rechazó la petición (código 600): No scene" }
          : { tipo: "fallo", motivo: "«A» es la que está al aire. Si aun así quieres hacerlo, confírmalo y david lo hace." },
    });
    const raiz = await montar(<EjecutarAccion accion="obs.borrar_escena" argumentos={{ escena: "A" }} />);
    await pulsar(raiz, "Hacerlo");
    await pulsar(raiz, "Sí, hazlo");
    expect(puente.de("david_ejecutar").map((a) => a?.confirmacion)).toEqual([undefined, "si"]);
    // OBS's refusal is told by its code; its own English words behind «detalles».
    expect(raiz.querySelector(".rechazo .error")?.textContent).toBe("OBS no encuentra ese nombre: puede que lo hayan cambiado o borrado.");
    expect(raiz.querySelector(".rechazo details.detalles:not([open]) .interno")?.textContent).toBe("OBS rechazó la petición (código 600): No scene");
    expect([...raiz.querySelectorAll("button")].some((b) => b.textContent === "Sí, hazlo")).toBe(false);
  });

  it("lists the later changes an undo takes back, waits for the click, leads with what changed and undoes the undo", async () => {
    const posterior = { titulo: "Volumen de Micrófono", antes: "-10.0 dB", despues: "-3.0 dB", cuando: 1797198200 };
    const puente = instalarPuente({
      david_ejecutar: () => ({ tipo: "hecho", recibo: recibo("obs-7.json") }),
      david_deshacer: (a) =>
        a?.archivo === "obs-7.json" && a?.confirmado !== true
          ? {
              tipo: "confirmar",
              aviso: "Deshacer esto devuelve OBS entero a como estaba antes, así que también deshace un cambio que hiciste después:",
              posteriores: [posterior],
            }
          : {
              tipo: "hecho",
              informe: {
                pasos: [{ que: "Volver a la escena «Charla»", ok: true, detalle: null }],
                aplicados: 1,
                fallidos: 0,
                diferencias: ["Escena al aire: «Juego» → «Charla»", "Volumen de «Micrófono»: -3.0 dB → -10.0 dB"],
                respaldoPrevio: "obs-9.json",
              },
              recibo: { ...recibo("obs-9.json"), accion: "obs.restaurar", titulo: "Deshecho: Escena al aire" },
            },
    });
    const raiz = await montar(<EjecutarAccion accion="obs.cambiar_escena" argumentos={{ escena: "Juego" }} />);
    await pulsar(raiz, "Hacerlo");
    await pulsar(raiz, "Deshacer");
    expect(raiz.querySelector(".aviso-deshacer .aviso")?.textContent).toContain("también deshace un cambio");
    expect([...raiz.querySelectorAll(".aviso-deshacer .posteriores li strong")].map((l) => l.textContent)).toEqual([
      "Volumen de Micrófono",
    ]);
    // The figures in the streamer's decimal comma, as receipts show them.
    expect(raiz.querySelector(".aviso-deshacer .posteriores li .suave")?.textContent).toContain("-10,0 dB → -3,0 dB");
    expect(raiz.querySelector(".deshecho")).toBeNull();
    expect(puente.de("david_deshacer")).toEqual([{ archivo: "obs-7.json", titulo: "Escena al aire" }]);

    await pulsar(raiz, "Deshacer también esos");
    expect(puente.de("david_deshacer")[1]).toEqual({ archivo: "obs-7.json", titulo: "Escena al aire", confirmado: true });
    expect(raiz.querySelector(".aviso-deshacer")).toBeNull();
    // What changed comes before the steps, which are folded.
    const deshecho = raiz.querySelector(".deshecho")!;
    expect([...deshecho.querySelectorAll(".diferencias li")].map((l) => l.textContent)).toEqual([
      "Escena al aire: «Juego» → «Charla»",
      "Volumen de «Micrófono»: -3,0 dB → -10,0 dB",
    ]);
    expect(deshecho.querySelector(".diferencias")!.compareDocumentPosition(deshecho.querySelector(".pasos")!)).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );

    await pulsar(raiz, "Volver a como estaba antes de deshacer");
    expect(puente.de("david_deshacer")[2]).toEqual({ archivo: "obs-9.json", titulo: "Deshecho: Escena al aire" });
  });

  it("shows an undo refusal as its text", async () => {
    instalarPuente({
      david_ejecutar: () => ({ tipo: "hecho", recibo: recibo("obs-1.json") }),
      david_deshacer: () => ({ tipo: "fallo", motivo: "No encuentro ese respaldo. Puede que se haya borrado." }),
    });
    const raiz = await montar(<EjecutarAccion accion="obs.cambiar_escena" argumentos={{ escena: "Juego" }} />);
    await pulsar(raiz, "Hacerlo");
    await pulsar(raiz, "Deshacer");
    expect(raiz.querySelector(".deshacer-fallo")?.textContent).toBe("No encuentro ese respaldo. Puede que se haya borrado.");
  });

  it("asks for the typed word when undoing a plan removes what it created, and sends it", async () => {
    const aviso = "Deshacer esto quita de OBS lo que se había creado, y eso no tiene vuelta. Escribe «terminar» si estás seguro.";
    const puente = instalarPuente({
      david_ejecutar: () => ({ tipo: "hecho", recibo: recibo("plan-9.json") }),
      david_deshacer: (a) =>
        a?.palabra === undefined
          ? { tipo: "faltaPalabra", palabra: "terminar", aviso }
          : // A plan's undo compares no OBS before and after: the back end sends it empty.
            { tipo: "hecho", informe: { pasos: [{ que: "Devolver «Crear»", ok: true, detalle: null }], aplicados: 1, fallidos: 0, diferencias: [], respaldoPrevio: "" },
              recibo: { ...recibo("plan-9.json"), titulo: "Deshecho: Escena al aire" } },
    });
    const raiz = await montar(<EjecutarAccion accion="obs.cambiar_escena" argumentos={{ escena: "Juego" }} />);
    await pulsar(raiz, "Hacerlo");
    await pulsar(raiz, "Deshacer");
    expect(raiz.querySelector(".deshacer .palabra .aviso")?.textContent).toBe(aviso);
    expect(raiz.querySelector(".deshacer-fallo")).toBeNull();
    await escribir(raiz, "palabra", "terminar");
    await pulsar(raiz, "Confirmar");
    expect(puente.de("david_deshacer")).toEqual([
      { archivo: "plan-9.json", titulo: "Escena al aire" },
      { archivo: "plan-9.json", titulo: "Escena al aire", palabra: "terminar" },
    ]);
    expect(raiz.querySelector(".deshecho .resumen")?.textContent).toBe("1 aplicado, 0 fallaron");
    // Not «Nada era distinto: OBS ya estaba así.»: this undo did not look at OBS as a whole.
    expect(raiz.querySelector(".deshecho .diferencias")).toBeNull();
  });

  it("says «Arrancando…» or «Parando…» while OBS has not confirmed the output yet", async () => {
    const casos: [string, Record<string, unknown>, string][] = [
      ["obs.iniciar_emision", {}, "Arrancando…"],
      ["obs.iniciar_grabacion", {}, "Arrancando…"],
      ["obs.detener_grabacion", {}, "Parando…"],
      ["obs.camara_virtual", { encender: false }, "Parando…"],
      ["obs.cambiar_escena", { escena: "Juego" }, "Haciendo…"],
    ];
    for (const [accion, argumentos, texto] of casos) {
      let contestar: (r: unknown) => void = () => {};
      instalarPuente({ david_ejecutar: () => new Promise((r) => (contestar = r)) });
      const raiz = await montar(<EjecutarAccion accion={accion} argumentos={argumentos} />);
      await pulsar(raiz, "Hacerlo");
      const boton = raiz.querySelector<HTMLButtonElement>("button.hacer")!;
      expect(boton.textContent).toBe(texto);
      expect(boton.disabled).toBe(true);
      await act(async () => contestar({ tipo: "hecho", recibo: { ...recibo(""), accion, antes: "parada", despues: "al aire" } }));
      await asentar();
      expect(raiz.querySelector(".recibo .cambio")?.textContent).toBe("parada → al aire");
      limpiar();
    }
  });
});
