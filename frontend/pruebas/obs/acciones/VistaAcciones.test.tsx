// The action view: a form per OBS action that calls its command and shows
// the receipt or the refusal, the extra click a deletion may need, the typed
// word that ends the stream, and the history per agent.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { AccionCatalogo, CadenaMicro, EntradaHistorial, Recibo } from "../../../src/obs/acciones/comandos";
import { argumentosDe, estadoRecibo, rutaRecibo } from "../../../src/obs/acciones/formato";
import { DATOS_RAROS, SIN_COMANDO, textoError } from "../../../src/comun/errores";
import { partirError } from "../../../src/comun/TextoError";
import { abrirApp, texto } from "../../soporte/app";
import { asentar, limpiar, pulsar, rechaza } from "../../soporte/puente";

afterEach(() => limpiar());

const arg = (nombre: string, tipo: "texto" | "numero" | "booleano", requerido = true, rango: [number, number] | null = null) => ({
  nombre,
  tipo,
  requerido,
  descripcion: nombre,
  rango,
});

const fila = (id: string, comando: string, argumentos: AccionCatalogo["argumentos"], confirmacion: AccionCatalogo["confirmacion"] = "ninguna"): AccionCatalogo => ({
  id,
  agente: "cuadro",
  titulo: id,
  descripcion: "",
  ejemplos: [],
  argumentos,
  efecto: "modifica",
  confirmacion,
  reversible: true,
  comando,
  exigeJuegoCerrado: false,
});

const CATALOGO = [
  fila("obs.listar_escenas", "obs_listar_escenas", []),
  fila("obs.cambiar_escena", "obs_cambiar_escena", [arg("escena", "texto")]),
  fila("obs.borrar_escena", "obs_borrar_escena", [arg("escena", "texto")], "clic"),
  fila("obs.detener_emision", "obs_detener_emision", [], "palabra"),
  // The step is the chat's («súbele a la música»): the form has the slider.
  fila("audio.ajustar_volumen", "obs_ajustar_volumen", [arg("fuente", "texto"), arg("db", "numero", true, [-60, 0]), arg("paso", "numero", false, [-60, 60])]),
];

const recibo = (accion: string, antes: string, despues: string, verificado = true): Recibo => ({
  accion,
  titulo: "Escena al aire",
  antes,
  despues,
  verificado,
  respaldo: "obs-1.json",
  reversible: true,
  cuando: 1797198137,
});

function tarjeta(raiz: HTMLElement, id: string): HTMLElement {
  const t = raiz.querySelector<HTMLElement>(`.accion[data-id="${id}"]`);
  if (!t) throw new Error(`no hay tarjeta ${id}`);
  return t;
}

async function escribir(t: HTMLElement, nombre: string, valor: string) {
  const input = t.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function elegir(t: HTMLElement, nombre: string, valor: string) {
  const select = t.querySelector<HTMLSelectElement>(`select[name="${nombre}"]`)!;
  await act(async () => {
    select.value = valor;
    select.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await asentar();
}

const opciones = (t: HTMLElement, nombre: string) =>
  [...t.querySelectorAll<HTMLOptionElement>(`select[name="${nombre}"] option`)].map((o) => o.textContent);

const ESCENAS = {
  escenas: [
    { nombre: "Inicio", indice: 3 },
    { nombre: "Juego", indice: 2 },
    { nombre: "Charla", indice: 1 },
  ],
  actual: "Juego",
};

const FUENTES: Record<string, { nombre: string; id: number; visible: boolean; tipo: string }[]> = {
  Juego: [{ nombre: "Cámara", id: 2, visible: true, tipo: "color_source_v3" }],
  Charla: [
    { nombre: "Cámara", id: 5, visible: false, tipo: "color_source_v3" },
    { nombre: "Logo", id: 4, visible: true, tipo: "image_source" },
  ],
};

const SONIDO = [
  { nombre: "Micrófono", tipo: "pulse_input_capture", volumenDb: -12.3, silenciada: false, filtros: [] },
  { nombre: "Música", tipo: "ffmpeg_source", volumenDb: -30, silenciada: true, filtros: [] },
];

const VER_FUENTE = fila("obs.ver_fuente", "obs_ver_fuente", [arg("escena", "texto", false), arg("fuente", "texto"), arg("visible", "booleano")]);
const SILENCIAR = fila("audio.silenciar_fuente", "obs_silenciar_fuente", [arg("fuente", "texto"), arg("silenciar", "booleano")]);
const BORRAR_FUENTE = fila("obs.borrar_fuente", "obs_borrar_fuente", [arg("fuente", "texto"), arg("escena", "texto", false)], "clic");
const BITRATE = fila("obs.cambiar_bitrate", "obs_cambiar_bitrate", [arg("kbps", "numero", true, [500, 50000])]);

describe("actions", () => {
  it("puts the chat first, a form for each OBS action, calls its command and shows the receipt, then the history", async () => {
    const historial: EntradaHistorial[] = [];
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        obs_listar_escenas: () => ESCENAS,
        historial_listar: (a) => historial.filter((e) => !a?.agente || e.agente === a.agente),
        historial_ultimos: () => Object.fromEntries(historial.map((e) => [e.agente, e])),
        obs_cambiar_escena: (a) => {
          const r = recibo("obs.cambiar_escena", "Juego", String(a?.escena));
          historial.unshift({ ...r, agente: "cuadro" });
          return r;
        },
      },
      "Acciones",
    );
    await asentar();
    // «Pídeselo a david» leads the view.
    expect(raiz.querySelector(".vista-acciones .tarjeta h2")?.textContent).toBe("Pídeselo a david");
    // Only the commands that change OBS get a card.
    expect([...raiz.querySelectorAll(".accion")].map((t) => t.getAttribute("data-id"))).toEqual([
      "obs.cambiar_escena",
      "obs.borrar_escena",
      "obs.detener_emision",
      "audio.ajustar_volumen",
    ]);
    expect(texto(raiz, ".historial .vacio")).toBe("Todavía no hay nada en el historial.");

    const t = tarjeta(raiz, "obs.cambiar_escena");
    expect(texto(t, ".campo .etiqueta")).toBe("Escena");
    expect(opciones(t, "escena")).toEqual(["Elige una escena", "Inicio", "Juego (al aire)", "Charla"]);
    await elegir(t, "escena", "Charla");
    await pulsar(t, "Poner al aire");
    expect(puente.de("obs_cambiar_escena")).toEqual([{ escena: "Charla" }]);
    expect(texto(t, ".recibo .cambio")).toBe("Juego → Charla");
    expect(texto(t, ".recibo .estado")).toBe("comprobado en OBS");

    // The history's groups are what each part looks after, never its id.
    await asentar();
    expect([...raiz.querySelectorAll(".historial .entradas li .agente")].map((x) => x.textContent)).toEqual(["Escenas y emisión"]);
    expect(raiz.querySelector(".historial")!.textContent).not.toContain("cuadro");
    await pulsar(raiz.querySelector(".historial")!, "Escenas y emisión");
    expect(puente.de("historial_listar").slice(-1)[0]).toEqual({ agente: "cuadro" });
  });

  it("reads the history again after a change made in the chat on the same screen", async () => {
    const historial: EntradaHistorial[] = [];
    const { raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        obs_listar_escenas: () => ESCENAS,
        historial_listar: () => historial,
        historial_ultimos: () => Object.fromEntries(historial.map((e) => [e.agente, e])),
        david_decidir: () => ({
          tipo: "plan", accion: "obs.cambiar_escena", titulo: "Cambiar de escena", agente: "cuadro", razon: "",
          argumentos: { escena: "Charla" }, confirmacion: "ninguna", efecto: "modifica", reversible: true, ejecutable: false, pasos: [],
        }),
        david_ejecutar: () => {
          const r = recibo("obs.cambiar_escena", "Juego", "Charla");
          historial.unshift({ ...r, agente: "cuadro" });
          return { tipo: "hecho", recibo: r };
        },
      },
      "Acciones",
    );
    await asentar();
    expect(raiz.querySelectorAll(".historial .entradas li")).toHaveLength(0);
    const chat = raiz.querySelector<HTMLElement>(".chat-acciones")!;
    await escribir(chat, "mensaje", "pon la charla");
    await pulsar(chat, "Pedir");
    await act(async () => chat.querySelector<HTMLButtonElement>(".tarjeta-plan button.hacer")!.click());
    await asentar();
    expect([...raiz.querySelectorAll(".historial .entradas li .cambio")].map((x) => x.textContent)).toEqual(["Juego → Charla"]);
  });

  it("offers the sources of the chosen scene (the one on air until one is chosen) and a switch that names the change", async () => {
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => [VER_FUENTE, BORRAR_FUENTE],
        obs_listar_escenas: () => ESCENAS,
        obs_listar_fuentes: (a) => FUENTES[String(a?.escena)] ?? [],
        obs_ver_fuente: () => recibo("obs.ver_fuente", "oculta", "visible"),
        historial_listar: () => [],
        historial_ultimos: () => ({}),
      },
      "Acciones",
    );
    await asentar();
    const t = tarjeta(raiz, "obs.ver_fuente");
    expect([...t.querySelectorAll(".campo .etiqueta")].map((x) => x.textContent)).toEqual(["Escena", "Fuente", "Que se vea"]);
    // Whatever order the catalogue gives, the scene comes before its sources.
    const b = tarjeta(raiz, "obs.borrar_fuente");
    expect([...b.querySelectorAll(".campo .etiqueta")].map((x) => x.textContent)).toEqual(["Escena", "Fuente"]);
    expect(opciones(t, "escena")[0]).toBe("La que está al aire");
    expect(opciones(t, "fuente")).toEqual(["Elige una fuente", "Cámara"]);
    expect(texto(t, '[data-campo="fuente"] .ayuda')).toBe("De «Juego», la escena al aire.");

    await elegir(t, "escena", "Charla");
    expect(puente.de("obs_listar_fuentes").slice(-1)[0]).toEqual({ escena: "Charla" });
    expect(opciones(t, "fuente")).toEqual(["Elige una fuente", "Cámara (oculta)", "Logo"]);
    // A hidden source is offered to be shown; a visible one to be hidden.
    await elegir(t, "fuente", "Cámara");
    expect(t.querySelector(".hacer")?.textContent).toBe("Mostrar la fuente");
    await elegir(t, "fuente", "Logo");
    expect(t.querySelector(".hacer")?.textContent).toBe("Ocultar la fuente");
    await pulsar(t, "Ocultar la fuente");
    expect(puente.de("obs_ver_fuente")).toEqual([{ escena: "Charla", fuente: "Logo", visible: false }]);
  });

  it("picks a sound source from OBS's mixer, with the slider at its level and the mute switch proposing the change", async () => {
    const volumen = CATALOGO[4];
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => [volumen, SILENCIAR],
        audio_listar: () => SONIDO,
        obs_ajustar_volumen: (a) => ({ ...recibo("audio.ajustar_volumen", "-12.3 dB", `${a?.db} dB`), titulo: "Volumen de Micrófono" }),
        historial_listar: () => [],
        historial_ultimos: () => ({}),
      },
      "Acciones",
    );
    await asentar();
    const v = tarjeta(raiz, "audio.ajustar_volumen");
    expect(opciones(v, "fuente")).toEqual(["Elige una fuente de sonido", "Micrófono", "Música (silenciada)"]);
    await elegir(v, "fuente", "Micrófono");
    const deslizador = v.querySelector<HTMLInputElement>('input[type="range"][name="db"]')!;
    expect(v.querySelector('[name="paso"]')).toBeNull();
    expect([deslizador.min, deslizador.max, deslizador.value]).toEqual(["-60", "0", "-12.5"]);
    expect(texto(v, ".deslizador output")).toBe("-12,5 dB");
    await act(async () => {
      deslizador.value = "-6";
      deslizador.dispatchEvent(new Event("input", { bubbles: true }));
    });
    await pulsar(v, "Poner este volumen");
    expect(puente.de("obs_ajustar_volumen")).toEqual([{ fuente: "Micrófono", db: -6 }]);

    const m = tarjeta(raiz, "audio.silenciar_fuente");
    await elegir(m, "fuente", "Música");
    expect(m.querySelector(".hacer")?.textContent).toBe("Devolver el sonido");
    await elegir(m, "fuente", "Micrófono");
    expect(m.querySelector(".hacer")?.textContent).toBe("Silenciar");
  });

  it("tells a missing or wrong value in Spanish next to its field and sends nothing", async () => {
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => [VER_FUENTE, BITRATE, CATALOGO[3]],
        obs_listar_escenas: () => ESCENAS,
        obs_listar_fuentes: (a) => FUENTES[String(a?.escena)] ?? [],
        historial_listar: () => [],
        historial_ultimos: () => ({}),
      },
      "Acciones",
    );
    await asentar();
    const t = tarjeta(raiz, "obs.ver_fuente");
    await pulsar(t, "Mostrar la fuente");
    expect(texto(t, '[data-campo="fuente"] .error-campo')).toBe("Elige una fuente.");
    expect(t.querySelector('[data-campo="escena"] .error-campo')).toBeNull();  // optional: the scene on air
    await elegir(t, "fuente", "Cámara");
    expect(t.querySelector(".error-campo")).toBeNull();

    const b = tarjeta(raiz, "obs.cambiar_bitrate");
    expect(texto(b, ".campo .etiqueta")).toBe("Bitrate (kbps)");
    await pulsar(b, "Cambiar el bitrate");
    expect(texto(b, ".error-campo")).toBe("Escribe el bitrate en kbps, por ejemplo 6000.");
    await escribir(b, "kbps", "80");
    await pulsar(b, "Cambiar el bitrate");
    expect(texto(b, ".error-campo")).toBe("Tiene que estar entre 500 y 50000.");
    await escribir(b, "kbps", "6000,5");
    await pulsar(b, "Cambiar el bitrate");
    expect(texto(b, ".error-campo")).toBe("Escribe un número entero, sin decimales.");

    const d = tarjeta(raiz, "obs.detener_emision");
    await pulsar(d, "Terminar la emisión");
    expect(texto(d, ".error-campo")).toBe("Escribe «terminar» para cortar el directo.");

    expect(puente.llamadas.filter((l) => ["obs_ver_fuente", "obs_cambiar_bitrate", "obs_detener_emision"].includes(l.cmd))).toEqual([]);
    // No argument name is a label anywhere in the view.
    const etiquetas = [...raiz.querySelectorAll(".vista-acciones .etiqueta")].map((e) => e.textContent);
    for (const interno of ["escena", "fuente", "visible", "kbps", "db", "x", "y"]) expect(etiquetas).not.toContain(interno);
  });

  it("asks for one more click when OBS needs it, and for the typed word to end the stream", async () => {
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        obs_listar_escenas: () => ESCENAS,
        historial_listar: () => [],
        historial_ultimos: () => ({}),
        obs_borrar_escena: (a) => {
          if (!a?.confirmado) throw "«Juego» es la que está al aire: al borrarla, la pantalla se queda sin nada hasta que cambies de escena. Si aun así quieres hacerlo, confírmalo y david lo hace.";
          return recibo("obs.borrar_escena", "al aire", "borrada");
        },
        obs_detener_emision: rechaza("Esto CORTA tu directo y los espectadores lo ven caerse. No se deshace con ningún respaldo. Si estás seguro, escribe «terminar»."),
      },
      "Acciones",
    );
    await asentar();
    const b = tarjeta(raiz, "obs.borrar_escena");
    await elegir(b, "escena", "Juego");
    await pulsar(b, "Borrar la escena");
    expect(texto(b, ".rechazo .error")).toContain("confírmalo y david lo hace");
    await pulsar(b, "Sí, hazlo");
    expect(puente.de("obs_borrar_escena")).toEqual([{ escena: "Juego" }, { escena: "Juego", confirmado: true }]);
    expect(texto(b, ".recibo .cambio")).toBe("al aire → borrada");

    const d = tarjeta(raiz, "obs.detener_emision");
    await escribir(d, "confirmacion", "terminar.");
    await pulsar(d, "Terminar la emisión");
    expect(puente.de("obs_detener_emision")).toEqual([{ confirmacion: "terminar." }]);
    expect(texto(d, ".rechazo .error")).toContain("escribe «terminar»");
    expect(d.querySelector(".rechazo button")).toBeNull();  // a refused word is no click away
  });

  it("puts an undo button on every history entry that shows the restore steps and reloads the history", async () => {
    const historial: EntradaHistorial[] = [{ ...recibo("obs.cambiar_escena", "Juego", "Charla"), agente: "cuadro" }];
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        historial_listar: () => historial,
        historial_ultimos: () => ({ cuadro: historial[0] }),
        david_deshacer: (a) => {
          const r = { ...recibo("obs.restaurar", "1 paso por devolver", "1 aplicado, 0 fallaron"), titulo: `Deshecho: ${a?.titulo}`, respaldo: String(a?.archivo), reversible: false };
          historial[0] = { ...historial[0], deshechoCon: { titulo: r.titulo, cuando: r.cuando } };
          historial.unshift({ ...r, agente: "cuadro" });
          return { tipo: "hecho", informe: { pasos: [{ que: "Escena al aire: Juego", ok: true, detalle: null }], aplicados: 1, fallidos: 0 }, recibo: r };
        },
      },
      "Acciones",
    );
    const h = raiz.querySelector<HTMLElement>(".historial")!;
    await pulsar(h, "Deshacer");
    expect(puente.de("david_deshacer")).toEqual([{ archivo: "obs-1.json", titulo: "Escena al aire" }]);
    await asentar();
    const entradas = [...h.querySelectorAll(".entradas > li")];
    expect(entradas).toHaveLength(2);
    // The undone entry (now second) says so and still shows what was put back.
    expect(entradas[1].querySelector(".ya-deshecho")?.textContent).toContain("Ya deshecho con «Deshecho: Escena al aire»");
    expect(entradas[1].querySelector(".deshecho .pasos")?.textContent).toContain("Escena al aire: Juego");
  });

  it("says which undo already took a line back, offers no undo there, and names every difference before an undo's click", async () => {
    const deshizo = { titulo: "Deshecho: Posición de Cámara Facecam", cuando: 1797198200 };
    const historial: EntradaHistorial[] = [
      { ...recibo("obs.restaurar", "5 pasos por devolver", "5 aplicados, 0 fallaron"), titulo: deshizo.titulo, respaldo: "obs-15.json", deshace: "obs-10.json", agente: "cuadro" },
      { ...recibo("obs.silenciar_fuente", "con sonido", "silenciada"), titulo: "Sonido de Música Lofi", respaldo: "obs-14.json", agente: "sonido", deshechoCon: deshizo },
    ];
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        historial_listar: () => historial,
        historial_ultimos: () => ({}),
        david_deshacer: () => ({
          tipo: "confirmar",
          aviso: "Deshacer esto devuelve OBS entero a como estaba antes de este cambio, y eso cambia más cosas de las que dice esta línea:",
          posteriores: [],
          diferencias: ["Sonido de «Música Lofi»: con sonido → silenciada", "Bitrate: 2500 kbps → 6000 kbps", "Escena al aire: «Directo Principal» → «Entrevista»"],
        }),
      },
      "Acciones",
    );
    const [undo, musica] = [...raiz.querySelectorAll<HTMLElement>(".historial .entradas > li")];
    expect(musica.querySelector(".ya-deshecho")?.textContent).toMatch(/^Ya deshecho con «Deshecho: Posición de Cámara Facecam», /);
    expect(musica.querySelector(".boton-deshacer")).toBeNull();

    await pulsar(undo, "Deshacer");
    expect(puente.de("david_deshacer")).toEqual([{ archivo: "obs-15.json", titulo: deshizo.titulo }]);
    expect(undo.querySelector(".aviso-deshacer .posteriores")).toBeNull();
    expect(undo.querySelector(".aviso-deshacer .diferencias h3")?.textContent).toBe("Lo que cambiará en OBS");
    expect([...undo.querySelectorAll(".aviso-deshacer .diferencias li")].map((l) => l.textContent)).toEqual([
      "Sonido de «Música Lofi»: con sonido → silenciada",
      "Bitrate: 2500 kbps → 6000 kbps",
      "Escena al aire: «Directo Principal» → «Entrevista»",
    ]);
    expect(undo.querySelector(".deshecho")).toBeNull();
  });

  it("offers «Deshacer solo esto» first when the change's own setting can go back alone, and shows what changed", async () => {
    const historial: EntradaHistorial[] = [
      { ...recibo("obs.cambiar_escena", "Juego Principal", "Charla Tranquila"), titulo: "Escena al aire", respaldo: "obs-12.json", agente: "cuadro" },
      { ...recibo("audio.silenciar_fuente", "con sonido", "silenciada"), titulo: "Sonido de Música Lofi", respaldo: "obs-11.json", agente: "sonido" },
    ];
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        historial_listar: () => historial,
        historial_ultimos: () => ({}),
        david_deshacer: (a) => {
          if (!a?.soloEsto)
            return {
              tipo: "confirmar",
              aviso: "Deshacer esto devuelve OBS entero a como estaba antes, así que también deshace un cambio que hiciste después:",
              posteriores: [{ titulo: "Escena al aire", antes: "Juego Principal", despues: "Charla Tranquila", cuando: 1797198300 }],
              diferencias: ["Sonido de «Música Lofi»: silenciada → con sonido", "Escena al aire: «Charla Tranquila» → «Juego Principal»"],
              soloEsto: "Sonido de «Música Lofi»: silenciada → con sonido",
              tuyos: ["Escena al aire: «Charla Tranquila» → «Juego Principal»"],
            };
          const r = {
            ...recibo("obs.restaurar", "Sonido de «Música Lofi»: silenciada", "con sonido"),
            titulo: "Deshecho solo esto: Sonido de Música Lofi",
            respaldo: "obs-13.json",
          };
          return {
            tipo: "hecho",
            informe: {
              pasos: [{ que: "Devolver Sonido de «Música Lofi» a con sonido", ok: true, detalle: null }],
              aplicados: 1,
              fallidos: 0,
              diferencias: ["Sonido de «Música Lofi»: silenciada → con sonido"],
              respaldoPrevio: "obs-13.json",
            },
            recibo: r,
          };
        },
      },
      "Acciones",
    );
    const musica = [...raiz.querySelectorAll<HTMLElement>(".historial .entradas > li")][1];
    await pulsar(musica, "Deshacer");
    const aviso = musica.querySelector<HTMLElement>(".aviso-deshacer")!;
    expect(aviso.querySelector(".solo-esto")?.textContent).toContain("Sonido de «Música Lofi»: silenciada → con sonido");
    // What the streamer did since is named apart, as staying with the setting alone.
    expect(aviso.querySelector(".cambios-tuyos h3")?.textContent).toBe("Cambios tuyos desde entonces");
    expect(aviso.querySelector(".cambios-tuyos p")?.textContent).toBe(
      "«Deshacer solo esto» los deja como están; «Deshacer también esos» los devuelve a como estaban.",
    );
    expect([...aviso.querySelectorAll(".cambios-tuyos li")].map((l) => l.textContent)).toEqual([
      "Escena al aire: «Charla Tranquila» → «Juego Principal»",
    ]);
    // The setting alone first, the whole return second, named as before.
    expect([...aviso.querySelectorAll(".acciones button")].map((b) => b.textContent)).toEqual([
      "Deshacer solo esto",
      "Deshacer también esos",
      "Cancelar",
    ]);
    await pulsar(aviso, "Deshacer solo esto");
    expect(puente.de("david_deshacer")).toEqual([
      { archivo: "obs-11.json", titulo: "Sonido de Música Lofi" },
      { archivo: "obs-11.json", titulo: "Sonido de Música Lofi", soloEsto: true },
    ]);
    expect(musica.querySelector(".aviso-deshacer")).toBeNull();
    expect(musica.querySelector(".deshecho strong")?.textContent).toBe("Deshecho solo esto: Sonido de Música Lofi");
    expect([...musica.querySelectorAll(".deshecho .diferencias li")].map((l) => l.textContent)).toEqual([
      "Sonido de «Música Lofi»: silenciada → con sonido",
    ]);
  });

  it("turns the form's values into the command's arguments", () => {
    const volumen = CATALOGO[4];
    expect(argumentosDe(volumen, { fuente: "micro", db: "-6.5" })).toEqual({ fuente: "micro", db: -6.5 });
    expect(argumentosDe(volumen, { fuente: "micro", db: " " })).toEqual({ fuente: "micro" });
    const ver = fila("obs.ver_fuente", "obs_ver_fuente", [arg("escena", "texto", false), arg("fuente", "texto"), arg("visible", "booleano")]);
    expect(argumentosDe(ver, { escena: "", fuente: "Cam" })).toEqual({ fuente: "Cam", visible: false });
  });

  it("vouches for a receipt only by who read it back: OBS, Windows, or files that OBS does not show yet", () => {
    const r = (accion: string, verificado: boolean, despues = ""): Recibo => ({ accion, titulo: "t", antes: "", despues, verificado, respaldo: "", reversible: true, cuando: 1 });
    const casos: [Recibo, string][] = [
      [r("obs.cambiar_escena", true), "comprobado en OBS"],
      [r("estudio.crear_disenos", false), "escrito en tu PC; OBS todavía no lo muestra"],
      [r("estudio.crear_disenos", true), "comprobado en OBS"],
      [r("sistema.plan", false), "Windows no confirma el cambio"],
      [r("sistema.plan", true), "comprobado en Windows"],
      [r("sistema.restaurar", true), "comprobado en Windows"],
      [r("estudio.escribir_disenos", false), "escrito en tu PC"],
      [r("estudio.restaurar_disenos", false), "devuelto en tu PC"],
      [r("estudio.restaurar_disenos", true), "comprobado en OBS"],
      // A clip is a file: OBS's word on another machine is not a look at it.
      [r("obs.guardar_clip", true), "comprobado en el disco"],
      [r("obs.guardar_clip", false), "sin comprobar en el disco"],
      // A plan killed half way: what it did stands, nobody read the end back.
      [{ ...r("david.plan", false), titulo: "Plan interrumpido: Escena de descanso" }, "interrumpido: lo hecho quedó en OBS"],
      [{ ...r("sistema.plan", false), titulo: "Plan interrumpido: Modo juego" }, "interrumpido: lo hecho quedó en Windows"],
      [r("david.plan", false), "OBS no confirma el cambio"],
      // A plan refused before anything went out: OBS was never asked.
      [r("david.plan", false, "0 de 2 hechos; no mandé nada a OBS: tendría 5 filtros de imagen"), "OBS no recibió nada"],
      [r("david.plan", false, "0 de 2 hechos"), "OBS no confirma el cambio"],
      // A restore killed half way.
      [{ ...r("obs.restaurar", false), titulo: "Restauración interrumpida: Volver al respaldo del 1/2 a las 10:00" }, "interrumpida: lo hecho quedó en OBS"],
      [r("obs.restaurar", false), "OBS no confirma el cambio"],
    ];
    for (const [recibo, estado] of casos) expect(estadoRecibo(recibo), recibo.accion).toBe(estado);
    expect(rutaRecibo(r("estudio.crear_disenos", false, "7 diseños escritos en «/home/ana/david/disenos/neon»; OBS todavía no los muestra"))).toBe(
      "/home/ana/david/disenos/neon",
    );
    expect(rutaRecibo(r("obs.cambiar_escena", true, "escritos en «x»"))).toBeNull();
  });

  it("tells OBS's refusals and a device's technical words in a sentence, the rest behind «detalles»", () => {
    const casos: [string, string, string | null][] = [
      ["OBS rechazó la petición (código 601): A source already exists by that input name.", "Ya hay algo con ese nombre en OBS.", "OBS rechazó la petición (código 601): A source already exists by that input name."],
      ["Micro: OBS rechazó la petición (código 702): x", "Micro: OBS no pudo hacerlo.", "OBS rechazó la petición (código 702): x"],
      ["OBS rechazó la petición (código 402): x", "OBS no aceptó los datos de la petición.", "OBS rechazó la petición (código 402): x"],
      ["La luz contestó algo raro: no parece una luz Elgato, ¿es esa su dirección? Detalle técnico: EOF while parsing a value", "La luz contestó algo raro: no parece una luz Elgato, ¿es esa su dirección?", "EOF while parsing a value"],
      ["david no está conectado a OBS todavía", "david no está conectado a OBS todavía", null],
    ];
    for (const [texto, frase, detalle] of casos) expect(partirError(texto)).toEqual({ frase, detalle });
  });

  it("never shows the shell's or the JSON reader's English texts about a call's data", () => {
    for (const t of [
      "invalid args `fuente` for command `obs_ver_fuente`: missing field `fuente`",
      "invalid type: null, expected a string",
    ])
      expect(textoError(t)).toBe(DATOS_RAROS);
    expect(textoError("Command obs_nuevo not found")).toBe(SIN_COMANDO);
    expect(textoError("OBS rechazó la petición (código 600): no")).toBe("OBS rechazó la petición (código 600): no");
  });
});

describe("output recommendation", () => {
  it("asks for the recommendation, shows it with its reasons, and applies it with the receipts and warnings", async () => {
    const { puente, raiz } = await abrirApp(
      {
        catalogo_acciones: () => CATALOGO,
        historial_listar: () => [],
        historial_ultimos: () => ({}),
        obs_recomendar: (a) => {
          if (!a || (a.subidaMbps as number) <= 0) throw "Escribe tu velocidad de subida en Mbps (la da cualquier test de velocidad)";
          return { ancho: 1280, alto: 720, fps: 60, kbps: 5440, porque: ["Primera.", "Segunda.", "Tercera."] };
        },
        obs_aplicar_recomendacion: () => ({
          recibos: [{ ...recibo("obs.cambiar_salida", "1920×1080 a 30 fps", "1280×720 a 60 fps"), titulo: "Resolución y fotogramas de salida" }],
          avisos: ["OBS rechazó la petición (código 600): ocupado"],
        }),
      },
      "Acciones",
    );
    const t = raiz.querySelector<HTMLElement>(".recomendacion")!;
    await pulsar(t, "Recomendar");
    // No upload figure: said next to its field, nothing asked.
    expect(texto(t, '[data-campo="subidaMbps"] .error-campo')).toBe("Escribe tu velocidad de subida en Mbps (la da cualquier test de velocidad).");
    expect(puente.de("obs_recomendar")).toEqual([]);
    await escribir(t, "subidaMbps", "8.5");
    const prioridad = t.querySelector<HTMLSelectElement>('select[name="prioridad"]')!;
    await act(async () => {
      prioridad.value = "nitidez";
      prioridad.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(t, "Recomendar");
    expect(puente.de("obs_recomendar").slice(-1)[0]).toEqual({ plataforma: "twitch", prioridad: "nitidez", subidaMbps: 8.5 });
    expect(texto(t, ".ajuste")).toBe("1280×720 a 60 fps, 5440 kbps");
    expect([...t.querySelectorAll(".porque li")].map((x) => x.textContent)).toEqual(["Primera.", "Segunda.", "Tercera."]);
    expect(t.querySelector(".error, .error-campo")).toBeNull();

    await pulsar(t, "Aplicar");
    expect(puente.de("obs_aplicar_recomendacion")).toEqual([{ plataforma: "twitch", prioridad: "nitidez", subidaMbps: 8.5, confirmado: true }]);
    expect(texto(t, ".aplicado .recibo .cambio")).toBe("1920×1080 a 30 fps → 1280×720 a 60 fps");
    expect(texto(t, ".aplicado .aviso")).toBe("OBS no encuentra ese nombre: puede que lo hayan cambiado o borrado.");

    // Changing a field drops what was shown: only what is on screen is applied.
    await escribir(t, "subidaMbps", "20");
    expect(t.querySelector(".propuesta")).toBeNull();
    expect(t.querySelector(".aplicado")).toBeNull();
  });
});

describe("clips and microphone chains", () => {
  const base = { catalogo_acciones: () => CATALOGO, historial_listar: () => [], historial_ultimos: () => ({}) };

  it("saves a clip and shows where it went, that no file appeared, or the refusal", async () => {
    const despues = [
      "guardado en /v/Repeticion 1.mkv",
      "guardado en /v/Repeticion 2.mkv, en el equipo de OBS",
      "OBS dijo que sí, pero no apareció ningún archivo",
    ];
    const { raiz } = await abrirApp(
      {
        ...base,
        obs_guardar_clip: () => {
          const d = despues.shift();
          if (!d) throw "No puedo clipear eso: la repetición instantánea está apagada";
          return { ...recibo("obs.guardar_clip", "en el búfer", d, d === "guardado en /v/Repeticion 1.mkv"), respaldo: "" };
        },
      },
      "Acciones",
    );
    const t = raiz.querySelector<HTMLElement>(".clip")!;
    await pulsar(t, "Guardar un clip");
    expect(texto(t, ".ruta")).toBe("Clip guardado en /v/Repeticion 1.mkv");
    await pulsar(t, "Guardar un clip");
    expect(texto(t, ".ruta")).toBe("Clip guardado en /v/Repeticion 2.mkv, en el equipo de OBS");
    await pulsar(t, "Guardar un clip");
    expect(texto(t, ".ruta")).toBe("OBS dijo que sí, pero no apareció ningún archivo");
    await pulsar(t, "Guardar un clip");
    expect(texto(t, ".error")).toBe("No puedo clipear eso: la repetición instantánea está apagada");
  });

  it("a replay buffer switched off in OBS's settings offers the plan that switches it on, and runs it from its card", async () => {
    const plan = {
      id: "77",
      titulo: "Habilitar los clips",
      pasos: [
        { que: "Habilitar el búfer de repetición en tu perfil", accion: { tipo: "obs", peticion: "SetProfileParameter", datos: {} },
          riesgo: "cambia", agente: "cuadro", admin: false, reversible: true },
        { que: "Reiniciar OBS para que lea el ajuste", accion: { tipo: "pc", accion: "reiniciar_obs", argumentos: {} },
          riesgo: "cambia", agente: "base", admin: false, reversible: false },
      ],
      palabra: null,
      creado: 1797198137,
    };
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        obs_activar_clips: rechaza(
          "La repetición instantánea está deshabilitada en los ajustes de OBS («Habilitar búfer de repetición», en Ajustes → Salida). Puedo habilitarla yo en un plan.",
        ),
        david_plan_clips: () => plan,
        david_ejecutar_plan: () => ({ hechos: 2, total: 2, entradas: [], deshacer: null, reiniciar: true, motivo: null, aviso: null }),
      },
      "Acciones",
    );
    const t = raiz.querySelector<HTMLElement>(".clip")!;
    await pulsar(t, "Activar clips");
    expect(texto(t, ".error")).toContain("deshabilitada");
    await pulsar(t, "Ver el plan para habilitarlos");
    expect(t.textContent).toContain("Habilitar el búfer de repetición en tu perfil");
    expect(t.textContent).toContain("Reiniciar OBS para que lea el ajuste");
    await pulsar(t, "Hacerlo");
    expect(puente.de("david_ejecutar_plan")).toEqual([{ id: "77", palabra: null }]);
  });

  it("puts a chain on with the chosen profile, lists the chains and removes one, showing what stayed", async () => {
    const cadena = (archivo: string, entrada: string): CadenaMicro => ({
      entrada,
      perfil: "radio",
      filtrosCreados: ["david · Supresión de ruido", "david · Limitador"],
      omitidos: [],
      verificado: true,
      archivo,
    });
    let cadenas = [cadena("micro-5.json", "Mic")];
    const { puente, raiz } = await abrirApp(
      {
        ...base,
        audio_cadenas: () => cadenas,
        audio_listar: () => [{ nombre: "Mic", tipo: "pulse_input_capture", volumenDb: -10, silenciada: false, filtros: [] }],
        audio_preparar_micro: (a) => {
          if (a?.entrada === "Mic" && !a?.apilar)
            throw "«Mic» ya tiene un filtro del mismo tipo que la cadena: «Supresor» (supresión de ruido). Poner la cadena encima procesaría tu voz dos veces. Si aun así quieres ponerla, confírmalo y david lo hace.";
          const c = { ...cadena("micro-9.json", String(a?.entrada ?? "Micro")), omitidos: ["Compresor (compressor_filter no existe en este OBS)"] };
          cadenas = [c, ...cadenas];
          return c;
        },
        audio_quitar_cadena: (a) => {
          if (a?.archivo === "micro-5.json") return ["david · Limitador: OBS rechazó la petición (código 600): ocupado"];
          cadenas = cadenas.filter((c) => c.archivo !== a?.archivo);
          return [];
        },
      },
      "Acciones",
    );
    const t = raiz.querySelector<HTMLElement>(".micro")!;
    expect([...t.querySelectorAll(".cadenas > li")].map((l) => l.getAttribute("data-archivo"))).toEqual(["micro-5.json"]);

    const radio = t.querySelector<HTMLInputElement>('input[name="perfil"][value="radio"]')!;
    await act(async () => {
      radio.click();
    });
    await pulsar(t, "Poner la cadena");
    expect(puente.de("audio_preparar_micro")).toEqual([{ perfil: "radio" }]);  // no input: david finds the micro
    expect(texto(t, ".resultado")).toBe("«Micro»: 2 filtros; no se pudieron poner: Compresor (compressor_filter no existe en este OBS)");
    await asentar();
    expect([...t.querySelectorAll(".cadenas > li")].map((l) => l.getAttribute("data-archivo"))).toEqual(["micro-9.json", "micro-5.json"]);

    await pulsar(t.querySelector<HTMLElement>('[data-archivo="micro-9.json"]')!, "Quitar");
    await asentar();
    expect(puente.de("audio_quitar_cadena")).toEqual([{ archivo: "micro-9.json" }]);
    expect([...t.querySelectorAll(".cadenas > li")].map((l) => l.getAttribute("data-archivo"))).toEqual(["micro-5.json"]);

    const quinta = t.querySelector<HTMLElement>('[data-archivo="micro-5.json"]')!;
    await pulsar(quinta, "Quitar");
    await asentar();
    expect(texto(t, '[data-archivo="micro-5.json"] .fallos .fallo')).toBe("david · Limitador: OBS no encuentra ese nombre: puede que lo hayan cambiado o borrado.");
    expect(texto(t, '[data-archivo="micro-5.json"] .fallos .interno')).toBe("OBS rechazó la petición (código 600): ocupado");

    // A filter of the same kind already there: said, and stacked only on the click.
    await elegir(t, "entrada", "Mic");
    await pulsar(t, "Poner la cadena");
    expect(texto(t, ".error")).toContain("ya tiene un filtro del mismo tipo");
    await pulsar(t, "Ponerla igualmente");
    expect(puente.de("audio_preparar_micro").slice(-2)).toEqual([
      { perfil: "radio", entrada: "Mic" },
      { perfil: "radio", entrada: "Mic", apilar: true },
    ]);
    expect(texto(t, ".resultado")).toContain("«Mic»: 2 filtros");
  });
});
