// The montage tab on the fake bridge: the five scenes shown before anything
// runs, scene by scene while it mounts, the result with its way back; a
// widget put into a scene the streamer picks and taken away again; the
// set-up's camera; and failures in the streamer's words.
import { afterEach, describe, expect, it } from "vitest";
import type { Catalogo, Datos, Tema } from "../../../src/estudio/disenos/comandos";
import type { Montaje } from "../../../src/estudio/montaje/comandos";
import { argumentosWidget, minutosCuenta } from "../../../src/estudio/montaje/comandos";
import { abrirApp, tarjetas } from "../../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../../soporte/puente";
import { act } from "preact/test-utils";
import { NAVEGADOR as navegador, previstoDirecto as previsto } from "../../soporte/montaje";

afterEach(() => limpiar());

const tema = (id: string, nombre: string): Tema => ({
  id,
  nombre,
  estilo: id,
  fondo: "#000000",
  superficie: "#111111",
  acento: "#c8fa4b",
  acento2: "#4bd6fa",
  texto: "#ffffff",
  texto2: "#aaaaaa",
  sobreAcento: "#000000",
  fuente: "system-ui",
  radioPx: 12,
});

const CATALOGO: Catalogo = { temas: [tema("lima", "Lima"), tema("neon", "Neón")], disenos: [], tiposAlerta: [], carpeta: "" };
const DATOS: Datos = { nombre: "Luna", titulo: null, subtitulo: null, minutos: 5, redes: [], mensajes: [], sinSonido: false, ingles: false };
const ESCENAS = ["Empezamos pronto", "Juego (david)", "Charlando", "Vuelvo enseguida", "Gracias por ver"];

const montaje = (archivo: string, kit: string, extra: Partial<Montaje> = {}): Montaje => ({
  version: 1,
  cuando: 1700000000,
  kit,
  escenasCreadas: [],
  fuentesCreadas: [],
  omitidas: [],
  verificado: true,
  archivo,
  ...extra,
});

async function abrir(comandos: Record<string, (a: Record<string, unknown> | undefined) => unknown> = {}) {
  return abrirApp(
    {
      estudio_catalogo: () => CATALOGO,
      estudio_ultimo: () => ({ tema: "neon", datos: DATOS }),
      estudio_montajes: () => [],
      obs_listar_escenas: () => ({ escenas: [{ nombre: "Charla", indice: 1 }, { nombre: "Juego", indice: 0 }], actual: "Juego" }),
      ...comandos,
    },
    "Montaje",
  );
}

async function elegir(raiz: HTMLElement, nombre: string, valor: string) {
  const el = raiz.querySelector<HTMLSelectElement | HTMLInputElement>(`[name="${nombre}"]`)!;
  await act(async () => {
    el.value = valor;
    el.dispatchEvent(new Event(el.tagName === "SELECT" ? "change" : "input", { bubbles: true }));
  });
  await asentar();
}

describe("montage tab", () => {
  it("shows the five scenes first, marks each as it is made, and answers the result with its undo", async () => {
    let terminar: (m: Montaje) => void = () => undefined;
    const { raiz, puente } = await abrir({
      estudio_montar: () => new Promise<Montaje>((r) => (terminar = r)),
      estudio_deshacer_montaje: () => ({ quitadas: ESCENAS, fallidas: [] }),
    });
    const tarjeta = tarjetas(raiz).get("Montar el directo")!;
    const previstas = [...tarjeta.querySelectorAll(".escenas-previstas li .nombre")].map((e) => e.textContent);
    expect(previstas).toEqual(["Empezamos pronto", "Juego", "Charlando", "Vuelvo enseguida", "Gracias por ver"]);
    expect(tarjeta.querySelector<HTMLSelectElement>('[name="tema"]')!.value).toBe("neon");
    expect(puente.de("estudio_montar")).toHaveLength(0);

    await elegir(raiz, "nombre", "Luna Peque");
    await pulsar(raiz, "Montar en OBS");
    expect(puente.de("estudio_montar")).toEqual([{ tema: "neon", datos: { ...DATOS, nombre: "Luna Peque" } }]);
    await act(async () => {
      puente.emitir("david://montaje", { hechas: 1, total: 5, escena: "Empezamos pronto" });
      puente.emitir("david://montaje", { hechas: 2, total: 5, escena: "Juego (david)" });
    });
    expect(tarjeta.querySelectorAll('[data-hecha="si"]')).toHaveLength(2);
    expect(tarjeta.textContent).toContain("puesta como «Juego (david)»");
    expect(tarjeta.textContent).toContain("Montando… 2 de 5");

    await act(async () => terminar(montaje("montaje-9.json", "directo", { escenasCreadas: ESCENAS, omitidas: ["david · Juego (este OBS no tiene captura de juego)"] })));
    await asentar();
    // What failed leads.
    const resultado = [...tarjeta.querySelectorAll(".resultado p")].map((p) => p.textContent);
    expect(resultado[0]).toBe("Sin poner: david · Juego (este OBS no tiene captura de juego).");
    expect(resultado[1]).toContain("Montado: 5 escenas (Empezamos pronto, Juego (david)");
    await pulsar(tarjeta, "Quitar de OBS");
    expect(puente.de("estudio_deshacer_montaje")).toEqual([{ archivo: "montaje-9.json" }]);
    expect(tarjeta.textContent).toContain("Quitado de OBS: Empezamos pronto");
    // No file names, command names or record kinds on screen.
    for (const interno of ["montaje-", "estudio_", "directo\"", "kit"]) expect(raiz.querySelector(".montaje")!.textContent).not.toContain(interno);
  });

  it("sends one call for a double click, whether mounting, putting a widget or taking it away", async () => {
    let terminar: (m: Montaje) => void = () => undefined;
    const { raiz, puente } = await abrir({
      estudio_montar: () => new Promise<Montaje>((r) => (terminar = r)),
      david_ejecutar: () => new Promise(() => undefined),
      estudio_deshacer_montaje: () => new Promise(() => undefined),
    });
    const dosVeces = async (raizBoton: HTMLElement, texto: string) => {
      const b = [...raizBoton.querySelectorAll("button")].find((x) => x.textContent?.trim() === texto)!;
      // Both clicks arrive before the page is drawn again.
      await act(async () => {
        b.click();
        b.click();
      });
      await asentar();
    };
    const directo = tarjetas(raiz).get("Montar el directo")!;
    await dosVeces(directo, "Montar en OBS");
    expect(puente.de("estudio_montar")).toHaveLength(1);
    await dosVeces(tarjetas(raiz).get("Widgets")!, "Poner en la escena");
    expect(puente.de("david_ejecutar")).toHaveLength(1);
    await act(async () => terminar(montaje("montaje-9.json", "directo", { escenasCreadas: ESCENAS })));
    await asentar();
    await dosVeces(directo, "Quitar de OBS");
    expect(puente.de("estudio_deshacer_montaje")).toHaveLength(1);
  });

  it("says before mounting which scenes this OBS would leave empty, and mounts nothing when all would be", async () => {
    const { raiz, puente } = await abrir({
      estudio_montaje_previsto: previsto((e) => e !== "Juego" && e !== "Charlando"),
      estudio_montar: () => new Promise(() => undefined),
    });
    const tarjeta = tarjetas(raiz).get("Montar el directo")!;
    const vacia = tarjeta.querySelector('.escenas-previstas li[data-vacia="si"]')!;
    expect(vacia.textContent).toContain(`No se montará: se quedaría vacía, porque este OBS no tiene ${navegador}.`);
    expect(tarjeta.querySelectorAll('[data-vacia="si"]')).toHaveLength(3);
    await pulsar(tarjeta, "Montar en OBS");
    expect(puente.de("estudio_montar")).toHaveLength(1);
    expect(tarjeta.textContent).toContain("Montando… 0 de 2");
    limpiar();

    const otra = await abrir({ estudio_montaje_previsto: previsto(() => true) });
    const t2 = tarjetas(otra.raiz).get("Montar el directo")!;
    expect(t2.textContent).toContain("En este OBS no se puede montar ninguna de las escenas");
    const boton = [...t2.querySelectorAll("button")].find((b) => b.textContent === "Montar en OBS")!;
    expect(boton.disabled).toBe(true);
  });

  it("asks before a second set-up, and drops a result whose montage was taken away below", async () => {
    const enPie = montaje("montaje-1.json", "directo", { escenasCreadas: ESCENAS });
    let lista = [enPie];
    const { raiz, puente } = await abrir({
      estudio_montajes: () => lista,
      estudio_montar: () => montaje("montaje-2.json", "directo", { escenasCreadas: ["Empezamos pronto (david)"] }),
      estudio_deshacer_montaje: () => ({ quitadas: ["Partida"], fallidas: [], alAire: { antes: "Partida", ahora: "Pausa" } }),
    });
    const tarjeta = tarjetas(raiz).get("Montar el directo")!;
    await pulsar(tarjeta, "Montar en OBS");
    expect(puente.de("estudio_montar")).toHaveLength(0);
    expect(tarjeta.textContent).toContain("Ya tienes un directo montado (Empezamos pronto, Juego (david)");
    lista = [montaje("montaje-2.json", "directo", { escenasCreadas: ["Empezamos pronto (david)"] }), enPie];
    await pulsar(tarjeta, "Montar otro igualmente");
    expect(puente.de("estudio_montar")).toHaveLength(1);
    expect(tarjeta.textContent).toContain("Montado: 1 escena (Empezamos pronto (david))");

    // Taken away from the list: the card above no longer says it is there,
    // and the scene OBS put on air in its place is told.
    lista = [enPie];
    const fila = tarjetas(raiz).get("Lo que david ha montado")!.querySelector('[data-archivo="montaje-2.json"]') as HTMLElement;
    await pulsar(fila, "Quitar de OBS");
    expect(fila.textContent).toContain("«Partida» estaba al aire: ahora OBS tiene «Pausa» al aire.");
    expect(tarjeta.querySelector(".resultado")!.textContent).toBe("Este montaje ya no está: se quitó de OBS.");
  });

  it("says why a mount failed", async () => {
    const { raiz } = await abrir({ estudio_montar: rechaza("david no está conectado a OBS todavía") });
    await pulsar(raiz, "Montar en OBS");
    expect(tarjetas(raiz).get("Montar el directo")!.querySelector('p.error')!.textContent).toContain("david no está conectado a OBS");
  });

  it("puts a widget into the chosen scene through the chat's action and takes it away again", async () => {
    const { raiz, puente } = await abrir({
      david_ejecutar: (a) =>
        (a?.argumentos as Record<string, unknown>).escena === "Charla"
          ? {
              tipo: "hecho",
              recibo: { accion: "estudio.cuenta_atras", titulo: "Cuenta atrás en «Charla»", antes: "sin él", despues: "cuenta atrás de 150 s (empieza al salir al aire)", verificado: true, respaldo: "montaje-5.json", reversible: true, cuando: 5 },
            }
          : { tipo: "fallo", motivo: "No hay ninguna escena «Juego». Hay: Charla" },
      estudio_deshacer_montaje: () => ({ quitadas: ["david · Cuenta atrás"], fallidas: [] }),
    });
    const tarjeta = tarjetas(raiz).get("Widgets")!;
    expect([...tarjeta.querySelectorAll<HTMLOptionElement>('[name="escena"] option')].map((o) => o.value)).toEqual(["Charla", "Juego"]);
    await elegir(tarjeta, "widget", "estudio.cuenta_atras");
    expect(tarjeta.querySelector<HTMLSelectElement>('[name="posicion"]')!.value).toBe("centro");
    await elegir(tarjeta, "minutos", "500");
    expect(tarjeta.querySelector('[data-campo="minutos"] [role="alert"]')).not.toBeNull();
    await elegir(tarjeta, "minutos", "2,5");
    await pulsar(tarjeta, "Poner en la escena");
    expect(puente.de("david_ejecutar")).toEqual([
      { accion: "estudio.cuenta_atras", argumentos: { escena: "Charla", posicion: "centro", minutos: 2.5 } },
    ]);
    expect(tarjeta.textContent).toContain("Cuenta atrás en «Charla»: cuenta atrás de 150 s");
    await pulsar(tarjeta, "Quitar de OBS");
    expect(puente.de("estudio_deshacer_montaje")).toEqual([{ archivo: "montaje-5.json" }]);

    await elegir(tarjeta, "escena", "Juego");
    await pulsar(tarjeta, "Poner en la escena");
    expect(tarjeta.querySelector('p.error')!.textContent).toContain("No hay ninguna escena «Juego»");
  });

  it("lists what was mounted, asks before using a record without david's tag, and picks the set-up's camera", async () => {
    const { raiz, puente } = await abrir({
      estudio_montajes: () => [
        montaje("montaje-2.json", "reloj"),
        montaje("montaje-1.json", "directo", { escenasCreadas: ESCENAS, fuentesCreadas: ["david · Cámara", "david · Banner"] }),
      ],
      estudio_deshacer_montaje: (a) =>
        a?.confirmarAjeno === undefined
          ? { tipo: "confirmarAjeno", archivo: "montaje-2.json", aviso: "Ese archivo no lo escribió david." }
          : { quitadas: ["david · Reloj"], fallidas: [] },
      estudio_camaras: () => [
        { nombre: "Logitech C920", id: "usb#1" },
        { nombre: "Cámara del portátil", id: "usb#2" },
      ],
      estudio_elegir_camara: (a) => ({ nombre: "Cámara del portátil", id: a?.id }),
    });
    const lista = tarjetas(raiz).get("Lo que david ha montado")!;
    expect([...lista.querySelectorAll("li .nombre")].map((e) => e.textContent)).toEqual(["Reloj", "El directo entero"]);
    const primero = lista.querySelector('[data-archivo="montaje-2.json"]') as HTMLElement;
    await pulsar(primero, "Quitar de OBS");
    expect(primero.textContent).toContain("Ese archivo no lo escribió david.");
    await pulsar(primero, "Quitarlo de todas formas");
    expect(puente.de("estudio_deshacer_montaje")).toEqual([{ archivo: "montaje-2.json" }, { archivo: "montaje-2.json", confirmarAjeno: "montaje-2.json" }]);

    const camara = tarjetas(raiz).get("Cámara del directo")!;
    await pulsar(camara, "Ver las cámaras");
    expect(puente.de("estudio_camaras")).toEqual([{ fuente: "david · Cámara" }]);
    await pulsar(camara, "Usar Cámara del portátil");
    expect(puente.de("estudio_elegir_camara")).toEqual([{ fuente: "david · Cámara", id: "usb#2" }]);
    expect(camara.textContent).toContain("La cámara es ahora Cámara del portátil.");
  });

  it("has no camera card without a camera that david made", async () => {
    const { raiz } = await abrir({ estudio_montajes: () => [montaje("montaje-2.json", "reloj", { fuentesCreadas: ["david · Reloj"] })] });
    expect(tarjetas(raiz).has("Cámara del directo")).toBe(false);
  });
});

describe("widget arguments", () => {
  it("sends only the row's own arguments", () => {
    const base = { escena: "Juego", posicion: "arriba", formato: "12", minutos: "3", cancion: " ", canal: "", ingles: true };
    expect(argumentosWidget({ ...base, accion: "estudio.reloj" })).toEqual({ escena: "Juego", posicion: "arriba", formato: "12" });
    expect(argumentosWidget({ ...base, accion: "estudio.capa_alertas" })).toEqual({ escena: "Juego", posicion: "arriba", idioma: "en" });
    expect(argumentosWidget({ ...base, accion: "estudio.chat", canal: "luna" })).toEqual({ escena: "Juego", posicion: "arriba", canal: "luna" });
    expect(minutosCuenta("0,25")).toBe(0.25);
    expect(minutosCuenta("0.2")).toBeNull();
    expect(minutosCuenta("181")).toBeNull();
    expect(minutosCuenta("abc")).toBeNull();
  });
});
