// The action chat in the Actions view: a typed message calls david_decidir and
// shows the action card, or the refusal whose alternatives are buttons.
import { act } from "preact/test-utils";
import { DATOS_RAROS } from "../../src/comun/errores";
import { afterEach, describe, expect, it } from "vitest";
import type { Eleccion } from "../../src/chat/comandos";
import type { AccionCatalogo } from "../../src/obs/acciones/comandos";
import { abrirApp, texto } from "../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../soporte/puente";
import { NAVEGADOR as navegador, previstoDirecto as previsto } from "../soporte/montaje";

afterEach(() => limpiar());

const pasos = [
  { titulo: "Entender lo que pediste", detalle: "5 palabras", ok: true, ms: 0 },
  { titulo: "Elegir una acción", detalle: "obs.cambiar_escena", ok: true, ms: 0 },
  { titulo: "Comprobar los argumentos", detalle: "1 comprobados", ok: true, ms: 0 },
];

const PLAN: Eleccion = {
  tipo: "plan",
  accion: "obs.cambiar_bitrate",
  titulo: "Cambiar el bitrate",
  agente: "cuadro",
  razon: "Pongo el bitrate en 6000 kbps.",
  argumentos: { kbps: 6000 },
  confirmacion: "clic",
  efecto: "modifica",
  reversible: true,
  ejecutable: false,
  pasos,
};

const NEGATIVA: Eleccion = {
  tipo: "negativa",
  mensaje: "Eso no está en lo que sé hacer todavía.",
  enCambio: [
    { accion: "obs.listar_escenas", titulo: "Ver las escenas" },
    { accion: "obs.detener_emision", titulo: "Terminar la emisión" },
    { accion: "obs.respaldar", titulo: "Guardar cómo está OBS" },
  ],
  pasos,
};

const CATALOGO: Partial<AccionCatalogo>[] = [
  { id: "obs.detener_emision", agente: "cuadro", titulo: "Terminar la emisión", descripcion: "Corta el directo.", confirmacion: "palabra", efecto: "controla", reversible: false, argumentos: [], comando: "obs_detener_emision" },
];

// The volume row: a level, or a step in its place («súbele a la música»).
const VOLUMEN: Partial<AccionCatalogo> = {
  id: "audio.ajustar_volumen", agente: "eco", titulo: "Ajustar el volumen de una fuente", descripcion: "Volumen.", confirmacion: "ninguna", efecto: "modifica", reversible: true, comando: "obs_ajustar_volumen",
  argumentos: [
    { nombre: "fuente", tipo: "texto", requerido: true, descripcion: "De qué fuente", rango: null },
    { nombre: "db", tipo: "numero", requerido: true, descripcion: "Volumen", rango: [-60, 0], salvo: "paso" },
    { nombre: "paso", tipo: "numero", requerido: false, descripcion: "Cuánto", rango: [-60, 60] },
  ],
};

function chat(raiz: HTMLElement): HTMLElement {
  const c = raiz.querySelector<HTMLElement>(".chat-acciones");
  if (!c) throw new Error("no hay chat");
  return c;
}

async function pedir(c: HTMLElement, mensaje: string) {
  const input = c.querySelector<HTMLInputElement>('input[name="mensaje"]')!;
  await act(async () => {
    input.value = mensaje;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await pulsar(c, "Pedir");
  await asentar();
}

const base = { catalogo_acciones: () => CATALOGO, historial_listar: () => [], historial_ultimos: () => ({}) };

describe("action chat", () => {
  it("shows the chosen action as a card: title, reason, arguments, the confirmation it needs, and runs it", async () => {
    const hecho = {
      tipo: "hecho",
      recibo: { accion: "obs.cambiar_bitrate", titulo: "Bitrate", antes: "2500 kbps", despues: "6000 kbps", verificado: true, respaldo: "obs-3.json", reversible: true, cuando: 1797198137 },
    };
    const { puente, raiz } = await abrirApp({ ...base, david_decidir: () => PLAN, david_ejecutar: () => hecho }, "Acciones");
    const c = chat(raiz);
    await pedir(c, "pon el bitrate a 6000");
    expect(puente.de("david_decidir")).toEqual([{ mensaje: "pon el bitrate a 6000" }]);
    expect(texto(c, ".tarjeta-plan h3")).toBe("Cambiar el bitrate");
    expect(texto(c, ".tarjeta-plan .razon")).toBe("Pongo el bitrate en 6000 kbps.");
    expect(texto(c, ".argumentos dt")).toBe("Bitrate (kbps)");
    expect(texto(c, ".argumentos dd")).toBe("6000");
    expect(texto(c, ".confirmacion")).toBe("Pide un clic de confirmación.");
    expect(c.querySelector(".negativa")).toBeNull();
    await pulsar(c, "Cambiar el bitrate");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "obs.cambiar_bitrate", argumentos: { kbps: 6000 } }]);
    expect(c.textContent).toContain("6000 kbps");
  });

  it("«deshaz lo último» names on its card the change and every difference its click makes in OBS", async () => {
    const deshaz: Eleccion = {
      ...PLAN,
      accion: "obs.restaurar",
      titulo: "Deshacer el último cambio",
      razon: "Dejo OBS como estaba.",
      argumentos: {},
      deshace: {
        titulo: "Sonido de Música Lofi",
        cuando: 1797198137,
        posteriores: [],
        diferencias: ["Escena al aire: «Entrevista» → «Directo Principal»", "Bitrate: 6000 kbps → 2500 kbps"],
      },
    };
    const { puente, raiz } = await abrirApp({ ...base, david_decidir: () => deshaz, david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }) }, "Acciones");
    const c = chat(raiz);
    await pedir(c, "deshaz lo último");
    const tarjeta = c.querySelector<HTMLElement>(".tarjeta-plan")!;
    expect(texto(tarjeta, ".deshace p")).toContain("Deshace «Sonido de Música Lofi»");
    expect(texto(tarjeta, ".deshace .diferencias h3")).toBe("Lo que cambiará en OBS");
    expect([...tarjeta.querySelectorAll(".deshace .diferencias li")].map((li) => li.textContent)).toEqual([
      "Escena al aire: «Entrevista» → «Directo Principal»",
      "Bitrate: 6000 kbps → 2500 kbps",
    ]);
    // The list comes before the button, and the click sends what the card was decided with.
    expect(puente.de("david_ejecutar")).toEqual([]);
    await pulsar(c, "Deshacer el último cambio");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "obs.restaurar", argumentos: {} }]);
  });

  it("«deshaz lo último» after the streamer's own changes asks what a receipt's undo asks: the change alone first", async () => {
    const tuyos = ["Escena al aire: «Juego» → «Charla»"];
    const diferencias = ["Volumen de «Música»: -20,0 dB → -8,0 dB", ...tuyos];
    const pregunta = (soloEsto?: string) => ({
      tipo: "confirmar",
      aviso: "Deshacer esto devuelve OBS entero a como estaba antes de este cambio, y eso cambia más cosas de las que dice esta línea:",
      posteriores: [],
      diferencias,
      ...(soloEsto ? { soloEsto } : {}),
      tuyos,
    });
    const deshaz = (soloEsto?: string): Eleccion => ({
      ...PLAN,
      accion: "obs.restaurar",
      titulo: "Deshacer el último cambio",
      razon: "Dejo OBS como estaba.",
      argumentos: {},
      deshace: { titulo: "Volumen de Música", cuando: 1797198137, posteriores: [], diferencias, tuyos, archivo: "obs-7.json", pregunta: pregunta(soloEsto) as never },
    });
    const hecho = {
      tipo: "hecho",
      informe: { pasos: [{ que: "Devolver Volumen de «Música» a -8,0 dB", ok: true, detalle: null }], aplicados: 1, fallidos: 0, diferencias: [diferencias[0]], respaldoPrevio: "obs-8.json" },
      recibo: { accion: "obs.restaurar", titulo: "Deshecho solo esto: Volumen de Música", antes: "", despues: "", verificado: true, respaldo: "obs-8.json", reversible: true, cuando: 1797198200 },
    };
    const conSolo = await abrirApp({ ...base, david_decidir: () => deshaz(diferencias[0]), david_deshacer: () => hecho, david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }) }, "Acciones");
    let c = chat(conSolo.raiz);
    await pedir(c, "deshaz lo último");
    let tarjeta = c.querySelector<HTMLElement>(".tarjeta-plan")!;
    expect(texto(tarjeta, ".cambios-tuyos h3")).toBe("Cambios tuyos desde entonces");
    expect(texto(tarjeta, ".solo-esto")).toContain("Volumen de «Música»: -20,0 dB → -8,0 dB");
    await pulsar(c, "Deshacer solo esto");
    expect(conSolo.puente.de("david_deshacer")).toEqual([{ archivo: "obs-7.json", titulo: "Volumen de Música", soloEsto: true }]);
    expect(conSolo.puente.de("david_ejecutar")).toEqual([]);
    expect(c.textContent).toContain("Deshecho solo esto: Volumen de Música");
    limpiar();

    // Nothing goes back alone: said so, and only the whole return or cancel.
    // The receipt's undo asks its question again before anything goes back.
    const deshacer = (a?: Record<string, unknown>) => (a?.confirmado ? hecho : pregunta());
    const sinSolo = await abrirApp({ ...base, david_decidir: () => deshaz(), david_deshacer: deshacer, david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }) }, "Acciones");
    c = chat(sinSolo.raiz);
    await pedir(c, "deshaz lo último");
    tarjeta = c.querySelector<HTMLElement>(".tarjeta-plan")!;
    expect(tarjeta.querySelector(".boton-solo-esto")).toBeNull();
    expect(texto(tarjeta, ".cambios-tuyos p")).toBe("Esto no se puede deshacer sin ellos: «Deshacer también esos» los devuelve a como estaban.");
    expect([...tarjeta.querySelectorAll(".aviso-deshacer button")].map((b) => b.textContent)).toEqual(["Deshacer también esos", "Cancelar"]);
    await pulsar(c, "Cancelar");
    expect(sinSolo.puente.de("david_deshacer")).toEqual([]);
    expect(c.querySelector(".aviso-deshacer")).toBeNull();
    await pulsar(c, "Deshacer el último cambio");
    expect(sinSolo.puente.de("david_deshacer")).toEqual([{ archivo: "obs-7.json", titulo: "Volumen de Música" }]);
    await pulsar(c, "Deshacer también esos");
    expect(sinSolo.puente.de("david_deshacer")[1]).toEqual({ archivo: "obs-7.json", titulo: "Volumen de Música", confirmado: true });
    expect(sinSolo.puente.de("david_ejecutar")).toEqual([]);
  });

  it("names the designs' theme on their card and writes the one picked there", async () => {
    const disenos: Eleccion = { ...PLAN, accion: "estudio.crear_disenos", titulo: "Crear los diseños del directo", razon: "Te preparo los diseños.", argumentos: {} };
    const tema = (id: string, nombre: string) => ({ id, nombre });
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        david_decidir: () => disenos,
        david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }),
        estudio_catalogo: () => ({ temas: [tema("lima", "Lima"), tema("neon", "Neón"), tema("kit", "Tu kit")], disenos: [], tiposAlerta: [], carpeta: "" }),
        estudio_ultimo: () => ({ tema: "neon", datos: {} }),
      },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "crea los diseños del directo");
    expect(c.querySelector<HTMLSelectElement>('.tarjeta-plan select[name="tema"]')!.value).toBe("neon");
    expect(c.querySelector(".tarjeta-plan")!.textContent).toContain("Se escriben los diseños con «Neón».");
    const select = c.querySelector<HTMLSelectElement>('.tarjeta-plan select[name="tema"]')!;
    await act(async () => {
      select.value = "lima";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(c, "Escribir los diseños con Lima");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "estudio.crear_disenos", argumentos: { tema: "lima" } }]);
  });

  it("a card offered without its values shows their fields, the scenes from OBS, and runs with what was picked", async () => {
    const reloj: Partial<AccionCatalogo> = {
      id: "estudio.reloj", agente: "cuadro", titulo: "Poner un reloj", descripcion: "Un reloj en una escena.", confirmacion: "ninguna", efecto: "modifica", reversible: true, comando: "",
      argumentos: [
        { nombre: "escena", tipo: "texto", requerido: true, descripcion: "La escena", rango: null },
        { nombre: "posicion", tipo: "texto", requerido: true, descripcion: "Dónde", rango: null },
      ],
    };
    const negativa: Eleccion = { tipo: "negativa", mensaje: "Eso no está en lo que sé hacer todavía.", enCambio: [{ accion: "estudio.reloj", titulo: "Poner un reloj" }], pasos };
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        catalogo_acciones: () => [...CATALOGO, reloj],
        david_decidir: () => negativa,
        david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }),
        obs_listar_escenas: () => ({ escenas: [{ nombre: "Juego", indice: 0 }, { nombre: "Pausa", indice: 1 }], actual: "Juego" }),
      },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "pon un reloj arriba a la derecha");
    await pulsar(c, "Poner un reloj");
    await asentar();
    expect([...c.querySelectorAll<HTMLOptionElement>('.tarjeta-plan select[name="escena"] option')].map((o) => o.value)).toEqual(["", "Juego", "Pausa"]);
    expect(c.querySelector(".tarjeta-plan button.hacer")).toBeNull();
    for (const [nombre, valor] of [["escena", "Pausa"], ["posicion", "arriba_derecha"]]) {
      const s = c.querySelector<HTMLSelectElement>(`.tarjeta-plan select[name="${nombre}"]`)!;
      await act(async () => {
        s.value = valor;
        s.dispatchEvent(new Event("change", { bubbles: true }));
      });
    }
    await pulsar(c, "Poner un reloj");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "estudio.reloj", argumentos: { escena: "Pausa", posicion: "arriba_derecha" } }]);
  });

  it("a volume raised without a figure shows its step, asks for no level and runs with the step", async () => {
    const plan: Eleccion = { ...PLAN, accion: "audio.ajustar_volumen", titulo: "Ajustar el volumen de una fuente", razon: "Subo esa fuente 3 dB.", argumentos: { fuente: "Música", paso: 3 } };
    const { puente, raiz } = await abrirApp(
      { ...base, catalogo_acciones: () => [...CATALOGO, VOLUMEN], david_decidir: () => plan, david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }) },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "súbele a la música");
    await asentar();
    expect([...c.querySelectorAll(".argumentos dt")].map((d) => d.textContent)).toEqual(["Fuente de sonido", "Cuánto sube o baja (dB)"]);
    expect(c.querySelector('.tarjeta-plan [name="db"]')).toBeNull();
    await pulsar(c, "Subir 3 dB");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "audio.ajustar_volumen", argumentos: { fuente: "Música", paso: 3 } }]);
  });

  // «mueve el logo …» without a place: the place is asked as words from a
  // list, never as pixels; with one, the card shows it in words.
  it("a move asks for a place in words, not pixels, and shows a place said in words", async () => {
    const MOVER: Partial<AccionCatalogo> = {
      id: "obs.mover_fuente", agente: "cuadro", titulo: "Mover una fuente", descripcion: "Mueve.", confirmacion: "ninguna", efecto: "modifica", reversible: true, comando: "obs_mover_fuente",
      argumentos: [
        { nombre: "escena", tipo: "texto", requerido: false, descripcion: "Escena", rango: null },
        { nombre: "fuente", tipo: "texto", requerido: true, descripcion: "Fuente", rango: null },
        { nombre: "x", tipo: "numero", requerido: true, descripcion: "X", rango: [0, 7680], salvo: "posicion" },
        { nombre: "y", tipo: "numero", requerido: true, descripcion: "Y", rango: [0, 4320], salvo: "posicion" },
        { nombre: "posicion", tipo: "texto", requerido: false, descripcion: "Sitio", rango: null },
      ],
    };
    let plan: Eleccion = { ...PLAN, accion: "obs.mover_fuente", titulo: "Mover una fuente", razon: "Muevo «Logo»; dime a qué posición.", argumentos: { fuente: "Logo" } };
    const { puente, raiz } = await abrirApp(
      { ...base, catalogo_acciones: () => [...CATALOGO, MOVER], david_decidir: () => plan, david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }) },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "mueve el logo");
    expect(c.querySelector('.tarjeta-plan [name="x"]')).toBeNull();
    expect(c.querySelector('.tarjeta-plan [name="y"]')).toBeNull();
    const s = c.querySelector<HTMLSelectElement>('.tarjeta-plan select[name="posicion"]')!;
    expect([...s.options].map((o) => o.textContent)).toContain("Arriba a la derecha");
    await act(async () => {
      s.value = "arriba_derecha";
      s.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(c, "Mover la fuente");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "obs.mover_fuente", argumentos: { fuente: "Logo", posicion: "arriba_derecha" } }]);

    plan = { ...plan, razon: "Muevo «Logo» arriba a la derecha.", argumentos: { fuente: "Logo", posicion: "arriba_derecha" } };
    await pedir(c, "mueve el logo a la esquina de arriba a la derecha");
    expect([...c.querySelectorAll(".argumentos dt")].map((d) => d.textContent)).toEqual(["Fuente", "Dónde"]);
    expect([...c.querySelectorAll(".argumentos dd")].map((d) => d.textContent)).toEqual(["Logo", "Arriba a la derecha"]);
    expect(c.querySelector('.tarjeta-plan select[name="posicion"]')).toBeNull();
  });

  it("a volume raised with no source named asks for the source among OBS's sounds, then runs the step on it", async () => {
    const plan: Eleccion = { ...PLAN, accion: "audio.ajustar_volumen", titulo: "Ajustar el volumen de una fuente", razon: "Subo 3 dB la fuente de sonido que elijas aquí, desde el volumen que tiene.", argumentos: { paso: 3 } };
    const sonidos = [
      { nombre: "Micrófono", tipo: "pulse_input_capture", volumenDb: -6, silenciada: false, filtros: [] },
      { nombre: "Música", tipo: "pulse_output_capture", volumenDb: -20, silenciada: true, filtros: [] },
    ];
    const { puente, raiz } = await abrirApp(
      { ...base, catalogo_acciones: () => [...CATALOGO, VOLUMEN], david_decidir: () => plan, audio_listar: () => sonidos, david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }) },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "sube el volumen");
    await asentar();
    const opciones = [...c.querySelectorAll<HTMLOptionElement>('.tarjeta-plan select[name="fuente"] option')];
    expect(opciones.map((o) => [o.value, o.textContent])).toEqual([
      ["", "Elige una fuente de sonido"],
      ["Micrófono", "Micrófono"],
      ["Música", "Música (silenciada)"],
    ]);
    expect(texto(c, '.tarjeta-plan [data-campo="fuente"] .etiqueta')).toBe("Fuente de sonido");
    // No level is asked for: the step stands in for it.
    expect(c.querySelector('.tarjeta-plan [name="db"]')).toBeNull();
    expect(c.querySelector(".tarjeta-plan button.hacer")).toBeNull();
    const s = c.querySelector<HTMLSelectElement>('.tarjeta-plan select[name="fuente"]')!;
    await act(async () => {
      s.value = "Música";
      s.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(c, "Subir 3 dB");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "audio.ajustar_volumen", argumentos: { paso: 3, fuente: "Música" } }]);
  });

  describe("the set-up card", () => {
    const montar: Eleccion = { ...PLAN, accion: "estudio.montar_directo", titulo: "Montar el directo entero en OBS", razon: "Te monto las cinco escenas.", argumentos: {} };
    const enPie = { version: 1, cuando: 1700000000, kit: "directo", escenasCreadas: ["Empezamos pronto", "Juego"], fuentesCreadas: [], omitidas: [], verificado: true, archivo: "montaje-1.json" };
    const hecho = {
      tipo: "hecho",
      recibo: { accion: "estudio.montar_directo", titulo: "Montado", antes: "", despues: "2 escenas", verificado: true, respaldo: "montaje-2.json", reversible: true, cuando: 1 },
    };
    const boton = (c: HTMLElement) => c.querySelector<HTMLButtonElement>(".tarjeta-plan button.hacer")!;

    it("says which scenes this OBS would leave empty before its button, which is off when all would be", async () => {
      const { puente, raiz } = await abrirApp(
        { ...base, david_decidir: () => montar, estudio_montaje_previsto: previsto(() => true), estudio_montajes: () => [], david_ejecutar: () => hecho },
        "Acciones",
      );
      const c = chat(raiz);
      await pedir(c, "móntame el directo");
      await asentar();
      expect(c.querySelectorAll('.tarjeta-plan .escenas-previstas li[data-vacia="si"]')).toHaveLength(5);
      expect(c.querySelector(".tarjeta-plan .escenas-previstas")!.textContent).toContain(`No se montará: se quedaría vacía, porque este OBS no tiene ${navegador}.`);
      expect(c.querySelector(".tarjeta-plan")!.textContent).toContain("En este OBS no se puede montar ninguna de las escenas");
      expect(boton(c).disabled).toBe(true);
      await act(async () => boton(c).click());
      expect(puente.de("david_ejecutar")).toHaveLength(0);
    });

    it("mounts at once with no set-up standing; with one standing it asks first, as the Montaje tab does", async () => {
      let montajes: unknown[] = [];
      const { puente, raiz } = await abrirApp(
        {
          ...base,
          // A new decision each time, as the bridge gives.
          david_decidir: () => ({ ...montar }),
          estudio_montaje_previsto: previsto((e) => e !== "Juego" && e !== "Charlando"),
          estudio_montajes: () => montajes,
          david_ejecutar: () => hecho,
        },
        "Acciones",
      );
      const c = chat(raiz);
      await pedir(c, "móntame el directo");
      await asentar();
      expect(c.querySelectorAll('.tarjeta-plan .escenas-previstas li[data-vacia="si"]')).toHaveLength(3);
      await pulsar(c, "Montar el directo entero en OBS");
      await asentar();
      expect(puente.de("david_ejecutar")).toEqual([{ accion: "estudio.montar_directo", argumentos: {} }]);

      montajes = [enPie];
      await pedir(c, "móntame el directo otra vez");
      await asentar();
      await pulsar(c, "Montar el directo entero en OBS");
      await asentar();
      expect(puente.de("david_ejecutar")).toHaveLength(1);
      expect(c.querySelector(".tarjeta-plan .pregunta")!.textContent).toContain(
        "Ya tienes un directo montado (Empezamos pronto, Juego). Si montas otro, OBS tendrá sus escenas dos veces, con «(david 2)» en el nombre.",
      );
      expect(boton(c).disabled).toBe(true);
      await pulsar(c, "No, dejarlo así");
      expect(c.querySelector(".tarjeta-plan .pregunta")).toBeNull();
      expect(puente.de("david_ejecutar")).toHaveLength(1);
      await pulsar(c, "Montar el directo entero en OBS");
      await asentar();
      await pulsar(c, "Montar otro igualmente");
      await asentar();
      expect(puente.de("david_ejecutar")).toHaveLength(2);
    });
  });

  it("a new request takes the previous card away while it is thought, and its answer comes with a card of its own", async () => {
    const hecho = {
      tipo: "hecho",
      recibo: { accion: "obs.cambiar_bitrate", titulo: "Bitrate", antes: "2500 kbps", despues: "6000 kbps", verificado: true, respaldo: "obs-3.json", reversible: true, cuando: 1797198137 },
    };
    let soltar: (e: Eleccion) => void = () => {};
    let decisiones = 0;
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        david_decidir: () => (++decisiones === 1 ? PLAN : new Promise<Eleccion>((r) => (soltar = r))),
        david_ejecutar: () => hecho,
      },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "pon el bitrate a 6000");
    await pulsar(c, "Cambiar el bitrate");
    expect(c.textContent).toContain("6000 kbps");
    await pedir(c, "pon el bitrate a 4000");
    // Nothing of the first answer is left to press while the second is thought.
    expect(texto(c, 'button[type="submit"]')).toBe("Pensando…");
    expect(c.querySelector(".tarjeta-plan")).toBeNull();
    expect(c.textContent).not.toContain("6000 kbps");
    await act(async () => soltar({ ...PLAN, razon: "Pongo el bitrate en 4000 kbps.", argumentos: { kbps: 4000 } }));
    await asentar();
    expect(texto(c, ".tarjeta-plan .razon")).toBe("Pongo el bitrate en 4000 kbps.");
    expect(c.textContent).not.toContain("6000 kbps");
    await pulsar(c, "Cambiar el bitrate");
    expect(puente.de("david_ejecutar")).toEqual([
      { accion: "obs.cambiar_bitrate", argumentos: { kbps: 6000 } },
      { accion: "obs.cambiar_bitrate", argumentos: { kbps: 4000 } },
    ]);
  });

  it("shows a refusal with its alternatives as buttons; picking one shows its card", async () => {
    const { raiz } = await abrirApp({ ...base, david_decidir: () => NEGATIVA }, "Acciones");
    const c = chat(raiz);
    await pedir(c, "hazme un café");
    expect(texto(c, ".negativa .mensaje")).toBe("Eso no está en lo que sé hacer todavía.");
    expect([...c.querySelectorAll(".en-cambio button")].map((b) => b.textContent)).toEqual([
      "Ver las escenas",
      "Terminar la emisión",
      "Guardar cómo está OBS",
    ]);
    await pulsar(c, "Terminar la emisión");
    expect(texto(c, ".tarjeta-plan h3")).toBe("Terminar la emisión");
    expect(texto(c, ".confirmacion")).toBe("Hay que escribir «terminar» para hacerlo.");
  });

  it("a refusal without alternatives shows no buttons, a blank message is not sent, a failed call is told", async () => {
    let respuesta: (a?: Record<string, unknown>) => unknown = () => ({ ...NEGATIVA, enCambio: [] });
    const { puente, raiz } = await abrirApp({ ...base, david_decidir: () => respuesta() }, "Acciones");
    const c = chat(raiz);
    await pedir(c, "   ");
    expect(puente.de("david_decidir")).toEqual([]);
    await pedir(c, "nada");
    expect(c.querySelector(".en-cambio")).toBeNull();
    respuesta = rechaza("invalid type: null, expected a string");
    await pedir(c, "otra");
    expect(texto(c, ".error")).toBe(DATOS_RAROS);
    expect(c.querySelector(".negativa")).toBeNull();
  });

  it("offers «¿Querías decir …?» as a button that runs the action with OBS's name", async () => {
    const querias: Eleccion = {
      tipo: "negativa",
      mensaje: "En OBS no hay ninguna fuente que se llame «camra».",
      enCambio: [
        { accion: "obs.ver_fuente", titulo: "¿Querías decir «Cámara»?", argumentos: { fuente: "Cámara", visible: false } },
        { accion: "obs.listar_escenas", titulo: "Ver las escenas" },
      ],
      pasos,
    };
    const hecho = {
      tipo: "hecho",
      recibo: { accion: "obs.ver_fuente", titulo: "Cámara en «Juego»", antes: "visible", despues: "oculta", verificado: true, respaldo: "obs-4.json", reversible: true, cuando: 1797198137 },
    };
    const { puente, raiz } = await abrirApp({ ...base, david_decidir: () => querias, david_ejecutar: () => hecho }, "Acciones");
    const c = chat(raiz);
    await pedir(c, "oculta la camra");
    expect(texto(c, ".negativa .mensaje")).toBe("En OBS no hay ninguna fuente que se llame «camra».");
    expect([...c.querySelectorAll(".en-cambio button")].map((b) => b.textContent)).toEqual(["¿Querías decir «Cámara»?", "Ver las escenas"]);
    await pulsar(c, "¿Querías decir «Cámara»?");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "obs.ver_fuente", argumentos: { fuente: "Cámara", visible: false } }]);
    expect(texto(c, ".querias-decir .recibo .cambio")).toBe("visible → oculta");
  });
  it("a short name of several of OBS's names offers only those, and runs with the one picked", async () => {
    const escena: Partial<AccionCatalogo> = {
      id: "obs.cambiar_escena", agente: "cuadro", titulo: "Cambiar de escena", descripcion: "Pone una escena al aire.", confirmacion: "ninguna", efecto: "modifica", reversible: true, comando: "obs_cambiar_escena",
      argumentos: [{ nombre: "escena", tipo: "texto", requerido: true, descripcion: "Nombre exacto de la escena", rango: null }],
    };
    const plan: Eleccion = {
      ...PLAN, accion: "obs.cambiar_escena", titulo: "Cambiar de escena", razon: "Más de una escena puede ser la que dices: elige aquí cuál pongo al aire.", argumentos: {},
      opciones: { escena: ["Charla con el Chat", "Charla Final"] },
    };
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        catalogo_acciones: () => [...CATALOGO, escena],
        david_decidir: () => plan,
        david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }),
        obs_listar_escenas: () => ({ escenas: [{ nombre: "Juego", indice: 0 }, { nombre: "Charla con el Chat", indice: 1 }, { nombre: "Charla Final", indice: 2 }], actual: "Juego" }),
      },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "pon la charla");
    await asentar();
    expect([...c.querySelectorAll<HTMLOptionElement>('.tarjeta-plan select[name="escena"] option')].map((o) => o.value)).toEqual(["", "Charla con el Chat", "Charla Final"]);
    const s = c.querySelector<HTMLSelectElement>('.tarjeta-plan select[name="escena"]')!;
    await act(async () => {
      s.value = "Charla Final";
      s.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(c, "Poner al aire");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "obs.cambiar_escena", argumentos: { escena: "Charla Final" } }]);
  });

  it("a card offered instead asks its yes or no with a switch, and sends what its button says", async () => {
    const silenciar: Partial<AccionCatalogo> = {
      id: "audio.silenciar_fuente", agente: "eco", titulo: "Silenciar o devolver el sonido", descripcion: "Silencia una fuente del mezclador.", confirmacion: "ninguna", efecto: "modifica", reversible: true, comando: "obs_silenciar_fuente",
      argumentos: [
        { nombre: "fuente", tipo: "texto", requerido: true, descripcion: "De qué fuente", rango: null },
        { nombre: "silenciar", tipo: "booleano", requerido: true, descripcion: "Verdadero para silenciarla, falso para devolverle el sonido.", rango: null },
      ],
    };
    const negativa: Eleccion = { tipo: "negativa", mensaje: "Eso no está en lo que sé hacer todavía.", enCambio: [{ accion: "audio.silenciar_fuente", titulo: "Silenciar o devolver el sonido" }], pasos };
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        catalogo_acciones: () => [...CATALOGO, silenciar],
        david_decidir: () => negativa,
        david_ejecutar: () => ({ tipo: "fallo", motivo: "x" }),
        audio_listar: () => [{ nombre: "Micrófono", tipo: "pulse_input_capture", volumenDb: 0, silenciada: true, filtros: [] }],
      },
      "Acciones",
    );
    const c = chat(raiz);
    await pedir(c, "el mute");
    await pulsar(c, "Silenciar o devolver el sonido");
    await asentar();
    expect(c.textContent).not.toContain("Verdadero para");
    const f = c.querySelector<HTMLSelectElement>('.tarjeta-plan select[name="fuente"]')!;
    await act(async () => {
      f.value = "Micrófono";
      f.dispatchEvent(new Event("change", { bubbles: true }));
    });
    // The switch turns the button's words, and what it sends, together.
    const caja = c.querySelector<HTMLInputElement>('.tarjeta-plan input[name="silenciar"]')!;
    expect(c.querySelector(".tarjeta-plan button.hacer")?.textContent).toBe("Devolver el sonido");
    await act(async () => {
      caja.click();
    });
    expect(c.querySelector(".tarjeta-plan button.hacer")?.textContent).toBe("Silenciar");
    await act(async () => {
      caja.click();
    });
    await pulsar(c, "Devolver el sonido");
    expect(puente.de("david_ejecutar")).toEqual([{ accion: "audio.silenciar_fuente", argumentos: { fuente: "Micrófono", silenciar: false } }]);
  });
});
