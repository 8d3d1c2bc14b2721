// The designs tab on the fake bridge: the last choice fills the form, every
// theme is drawn in a frame that runs nothing, typing shows what the pages
// will keep and redraws after a pause, writing lists the pages with a way
// back to the ones before, and failures read in the streamer's words.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { DATOS_RAROS } from "../../../src/comun/errores";
import type { Catalogo, Datos, Tema, Ultimo } from "../../../src/estudio/disenos/comandos";
import { avisoLista, avisoTexto, datosDe, FORMULARIO_VACIO } from "../../../src/estudio/disenos/comandos";
import { ESPERA_PREVIA_MS } from "../../../src/estudio/disenos/VistaDisenos";
import { abrirApp, tarjetas } from "../../soporte/app";
import { asentar, botones, limpiar, pulsar, rechaza } from "../../soporte/puente";

afterEach(() => limpiar());

function tema(id: string, nombre: string): Tema {
  return {
    id,
    nombre,
    estilo: id,
    fondo: "#0b0c0e",
    superficie: "#1b1e23",
    acento: "#c8fa4b",
    acento2: "#4bd6fa",
    texto: "#f4f5f3",
    texto2: "#a3a8b0",
    sobreAcento: "#0b0c0e",
    fuente: "system-ui",
    radioPx: 18,
  };
}

const CATALOGO: Catalogo = {
  temas: [tema("lima", "Lima"), tema("neon", "Neón"), tema("minimal", "Minimal"), tema("retro", "Retro"), tema("sakura", "Sakura")],
  disenos: [
    { id: "empezamos", nombre: "Empezamos pronto", ancho: 1920, alto: 1080, capa: false },
    { id: "pausa", nombre: "Vuelvo enseguida", ancho: 1920, alto: 1080, capa: false },
    { id: "final", nombre: "Gracias por ver", ancho: 1920, alto: 1080, capa: false },
    { id: "charla", nombre: "Charlando", ancho: 1920, alto: 1080, capa: false },
    { id: "banner", nombre: "Banner inferior", ancho: 1920, alto: 1080, capa: true },
    { id: "marco", nombre: "Marco de cámara", ancho: 640, alto: 360, capa: true },
    { id: "alertas", nombre: "Alertas", ancho: 1920, alto: 1080, capa: true },
  ],
  tiposAlerta: ["seguidor", "sub", "resub", "regalo", "raid", "bits", "donacion", "clip"],
  carpeta: "C:\\Users\\ana\\AppData\\Roaming\\david\\disenos",
};

const DATOS_LUNA: Datos = {
  nombre: "Luna",
  titulo: null,
  subtitulo: "Hoy: speedrun",
  minutos: 5,
  redes: ["@luna"],
  mensajes: ["Hola", "Sígueme"],
  sinSonido: false,
  ingles: false,
};

const rutas = (t: string) => CATALOGO.disenos.map((p) => ({ diseno: p.id, ruta: `${CATALOGO.carpeta}\\${t}\\${p.id}.html` }));

// The preview answers a page that names what it was asked for.
const previa = (a: Record<string, unknown> | undefined) => `<p>${a?.diseno}|${a?.tema}|${JSON.stringify(a?.datos)}</p>`;

async function abrir(comandos: Record<string, (a: Record<string, unknown> | undefined) => unknown> = {}) {
  let ultimo: Ultimo | null = { tema: "lima", datos: DATOS_LUNA };
  const r = await abrirApp(
    {
      estudio_catalogo: () => CATALOGO,
      estudio_ultimo: () => ultimo,
      estudio_vista_previa: previa,
      estudio_escribir: (a) => {
        if (String(a?.tema) !== "kit") ultimo = { tema: String(a?.tema), datos: a?.datos as Datos };
        return { escritos: rutas(String(a?.tema)), respaldo: null };
      },
      ...comandos,
    },
    "Diseños",
  );
  return { ...r, poner: (u: Ultimo | null) => (ultimo = u) };
}

const marcos = (raiz: HTMLElement) => [...raiz.querySelectorAll<HTMLIFrameElement>(".rejilla-temas iframe")];

async function escribir(raiz: HTMLElement, nombre: string, valor: string) {
  const el = raiz.querySelector<HTMLInputElement | HTMLTextAreaElement>(`[name="${nombre}"]`)!;
  await act(async () => {
    el.value = valor;
    el.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await asentar();
}

const campo = (raiz: HTMLElement, nombre: string) => raiz.querySelector<HTMLElement>(`[data-campo="${nombre}"]`)!;

describe("designs tab", () => {
  it("fills the form with the last choice and draws every theme in a frame that runs nothing", async () => {
    const { raiz, puente } = await abrir();
    expect(raiz.querySelector<HTMLInputElement>('[name="nombre"]')!.value).toBe("Luna");
    expect(raiz.querySelector<HTMLTextAreaElement>('[name="mensajes"]')!.value).toBe("Hola\nSígueme");
    const llamadas = puente.de("estudio_vista_previa");
    expect(llamadas.map((a) => a?.tema)).toEqual(["lima", "neon", "minimal", "retro", "sakura"]);
    expect(llamadas.every((a) => a?.diseno === "empezamos")).toBe(true);
    expect(llamadas[0]?.datos).toEqual(DATOS_LUNA);
    const f = marcos(raiz);
    expect(f).toHaveLength(5);
    for (const m of f) {
      expect(m.getAttribute("sandbox")).toBe("");
      expect(m.getAttribute("width")).toBe("1920");
      expect(m.getAttribute("src")).toBeNull();
    }
    expect(f[1].getAttribute("srcdoc")).toContain("empezamos|neon|");
    expect(f[1].getAttribute("title")).toBe("Empezamos pronto con el tema Neón");
    expect(raiz.querySelector('[data-tema="Lima"]')!.textContent).toContain("el último que escribiste");
    // The streamer's words only: no ids, no field names.
    const visto = raiz.querySelector(".disenos")!.textContent!;
    for (const interno of ["empezamos", "sakura|", "sinSonido", "estudio_", "a_medida", "kit"]) expect(visto).not.toContain(interno);
  });

  it("shows what the pages keep as the streamer types, and redraws only after a pause", async () => {
    const { raiz, puente, reloj } = await abrir();
    const antes = puente.de("estudio_vista_previa").length;
    const largo = "Ñandú ✨ con acentos y un nombre larguísimo que no cabe";
    await escribir(raiz, "nombre", largo);
    const n = campo(raiz, "nombre");
    expect(n.querySelector(".cuenta")!.textContent).toBe(`${[...largo].length}/40`);
    expect(n.querySelector('[role="alert"]')!.textContent).toBe(`Se verán los primeros 40 caracteres: «${[...largo].slice(0, 40).join("")}»`);
    expect(puente.de("estudio_vista_previa")).toHaveLength(antes);
    await reloj.avanzar(ESPERA_PREVIA_MS - 1);
    expect(puente.de("estudio_vista_previa")).toHaveLength(antes);
    await reloj.avanzar(1);
    const nuevas = puente.de("estudio_vista_previa").slice(antes);
    expect(nuevas).toHaveLength(5);
    expect((nuevas[0]?.datos as Datos).nombre).toBe(largo);
    expect(marcos(raiz)[0].getAttribute("srcdoc")).toContain("larguísimo");

    await escribir(raiz, "redes", "@a\n\n@b\n@c\n@d\n@e\n@f\n@g");
    expect(campo(raiz, "redes").querySelector(".cuenta")!.textContent).toBe("6/6 redes");
    expect(campo(raiz, "redes").querySelector('[role="alert"]')!.textContent).toBe("Solo se usan las primeras 6 líneas; el resto no saldrá.");
    await escribir(raiz, "minutos", "500");
    expect(campo(raiz, "minutos").querySelector('[role="alert"]')!.textContent).toContain("se quedará en 180");
    expect(botones(raiz).find((b) => b.textContent === "Escribir con Lima")!.disabled).toBe(false);
    await escribir(raiz, "minutos", "cinco");
    expect(campo(raiz, "minutos").querySelector('[role="alert"]')!.textContent).toBe("Pon un número de minutos de 0 a 180.");
    expect(botones(raiz).find((b) => b.textContent === "Escribir con Lima")!.disabled).toBe(true);
  });

  it("draws another piece at its own size at once", async () => {
    const { raiz, puente } = await abrir();
    await pulsar(raiz, "Marco de cámara");
    const ultimas = puente.de("estudio_vista_previa").slice(-5);
    expect(ultimas.every((a) => a?.diseno === "marco")).toBe(true);
    const f = marcos(raiz);
    expect(f[0].getAttribute("width")).toBe("640");
    expect(f[0].getAttribute("height")).toBe("360");
    expect(raiz.querySelector(".marco-previa")!.getAttribute("data-capa")).toBe("si");
  });

  it("says what OBS shows of the pages written, as OBS says it, and never «comprobado en OBS» for files alone", async () => {
    let enObs = { conectado: true, leido: true, navegador: false, fuentes: [] as string[] };
    const { raiz, puente } = await abrir({ estudio_disenos_en_obs: () => enObs });
    await pulsar(raiz, "Escribir con Neón");
    expect(puente.de("estudio_disenos_en_obs")).toEqual([{ tema: "neon" }]);
    const t = tarjetas(raiz).get("Diseños «Neón» escritos")!;
    const linea = () => tarjetas(raiz).get("Diseños «Neón» escritos")!.querySelector(".en-obs")!;
    expect(linea().textContent).toContain("este OBS no puede mostrar páginas web: le falta la fuente de navegador");
    expect(t.textContent).not.toContain("comprobado en OBS");
    expect(botones(t).filter((b) => b.textContent === "Copiar ruta")).toHaveLength(7);

    enObs = { conectado: true, leido: true, navegador: true, fuentes: [] };
    await pulsar(raiz, "Escribir con Neón");
    await asentar();
    expect(linea().textContent).toBe(
      "OBS todavía no los muestra. Para verlos, añade en OBS una fuente «Navegador», marca «Archivo local» y pega la ruta del diseño que quieras.",
    );
    enObs = { conectado: true, leido: true, navegador: true, fuentes: ["Inicio"] };
    await pulsar(raiz, "Escribir con Neón");
    await asentar();
    expect(linea().textContent).toBe("OBS los muestra en «Inicio»: comprobado en OBS.");
    expect(linea().getAttribute("data-verificado")).toBe("si");
  });

  it("writes a theme, lists its pages, and its undo writes back the theme and texts from before", async () => {
    const { raiz, puente } = await abrir();
    await escribir(raiz, "nombre", "Sol");
    await pulsar(raiz, "Escribir con Neón");
    expect(puente.de("estudio_escribir")).toEqual([{ tema: "neon", datos: { ...DATOS_LUNA, nombre: "Sol" } }]);
    const t = tarjetas(raiz).get("Diseños «Neón» escritos")!;
    expect(t.textContent).toContain("Marco de cámara");
    expect(t.textContent).toContain(`${CATALOGO.carpeta}\\neon\\marco.html`);
    expect(raiz.querySelector('[data-tema="Neón"]')!.textContent).toContain("el último que escribiste");

    await pulsar(raiz, "Deshacer: volver a «Lima» con los textos de antes");
    expect(puente.de("estudio_escribir")[1]).toEqual({ tema: "lima", datos: DATOS_LUNA });
    expect(t.textContent).toContain("Vuelven a estar los diseños «Lima» con los textos de antes.");
    expect(raiz.querySelector<HTMLInputElement>('[name="nombre"]')!.value).toBe("Luna");
    expect(botones(t).some((b) => b.textContent?.startsWith("Deshacer"))).toBe(false);
  });

  it("a write over pages puts those very pages back on undo, as a receipt's undo does", async () => {
    // «Ana» then «Beto» on the same theme: writing «Ana» again would not be
    // the pages of before when they were not written from the last choice.
    let deshecho: unknown = { tipo: "hecho", informe: { pasos: [], aplicados: 7, fallidos: 0, diferencias: [], respaldoPrevio: "" }, recibo: {} };
    const { raiz, puente } = await abrir({
      estudio_escribir: (a) => ({ escritos: rutas(String(a?.tema)), respaldo: "disenos-1700000000.json" }),
      david_deshacer: () => deshecho,
    });
    await escribir(raiz, "nombre", "Beto");
    await pulsar(raiz, "Escribir con Lima");
    const t = tarjetas(raiz).get("Diseños «Lima» escritos")!;
    await pulsar(raiz, "Deshacer: volver a los diseños de antes");
    expect(puente.de("david_deshacer")).toEqual([{ archivo: "disenos-1700000000.json", titulo: "Diseños «Lima»" }]);
    expect(puente.de("estudio_escribir")).toHaveLength(1);
    expect(t.textContent).toContain("Vuelven a estar los diseños de antes.");
    expect(raiz.querySelector<HTMLInputElement>('[name="nombre"]')!.value).toBe("Luna");

    deshecho = { tipo: "fallo", motivo: "No encuentro esos diseños de antes. Puede que se hayan borrado." };
    await pulsar(raiz, "Escribir con Lima");
    await pulsar(raiz, "Deshacer: volver a los diseños de antes");
    expect(tarjetas(raiz).get("Diseños «Lima» escritos")!.textContent).toContain("Puede que se hayan borrado.");
  });

  it("offers no way back when there was nothing before, or it was not a theme this tab writes", async () => {
    const { raiz, poner } = await abrir();
    poner(null);
    await pulsar(raiz, "Escribir con Retro");
    let t = tarjetas(raiz).get("Diseños «Retro» escritos")!;
    expect(t.textContent).toContain("no hay otros anteriores");
    expect(botones(t).filter((b) => b.textContent !== "Copiar ruta")).toHaveLength(0);

    poner({ tema: "a_medida", datos: DATOS_LUNA });
    await pulsar(raiz, "Escribir con Sakura");
    t = tarjetas(raiz).get("Diseños «Sakura» escritos")!;
    expect(t.textContent).toContain("colores hechos a medida");
    expect(botones(t).filter((b) => b.textContent !== "Copiar ruta")).toHaveLength(0);
  });

  it("says a failed write, an undo that failed and a broken call in the streamer's words", async () => {
    let falla: unknown = "No se pudieron escribir los diseños: Permission denied";
    const { raiz, puente } = await abrir({
      estudio_escribir: (a) => {
        if (falla) throw falla;
        return { escritos: rutas(String(a?.tema)), respaldo: null };
      },
    });
    await pulsar(raiz, "Escribir con Minimal");
    expect(tarjetas(raiz).get("No se escribieron los diseños")!.textContent).toContain("Permission denied");
    falla = "invalid args `datos` for command `estudio_escribir`: invalid type: string, expected Datos";
    await pulsar(raiz, "Escribir con Minimal");
    expect(tarjetas(raiz).get("No se escribieron los diseños")!.textContent).toBe(`No se escribieron los diseños${DATOS_RAROS}`);

    falla = null;
    await pulsar(raiz, "Escribir con Minimal");
    falla = "No se pudieron escribir los diseños: No space left on device";
    await pulsar(raiz, "Deshacer: volver a «Lima» con los textos de antes");
    const t = tarjetas(raiz).get("Diseños «Minimal» escritos")!;
    expect(t.textContent).toContain("No space left on device");
    expect(botones(t).some((b) => b.textContent === "Deshacer: volver a «Lima» con los textos de antes" && !b.disabled)).toBe(true);
    expect(puente.de("estudio_escribir")).toHaveLength(4);
  });

  it("shows a preview that failed in its own place, and a catalogue that failed with a retry", async () => {
    let sinCatalogo = true;
    const { raiz } = await abrir({
      estudio_catalogo: () => {
        if (sinCatalogo) throw "Command estudio_catalogo not found";
        return CATALOGO;
      },
      estudio_vista_previa: (a) => {
        if (a?.tema === "retro") throw "No hay ningún tema «retro»";
        return previa(a);
      },
    });
    expect(tarjetas(raiz).get("Temas")!.textContent).toContain("Esta versión de david todavía no sabe hacer eso.");
    sinCatalogo = false;
    await pulsar(raiz, "Reintentar");
    expect(marcos(raiz)).toHaveLength(4);
    expect(raiz.querySelector('[data-tema="Retro"]')!.textContent).toContain("No hay ningún tema «retro»");
  });
});

describe("what the pages keep", () => {
  it("counts characters as the page does: trimmed, without control characters, an emoji as one", () => {
    expect(avisoTexto("  a\u0007b😀  ", 3)).toEqual({ cuenta: "3/3", aviso: null });
    expect(avisoTexto("عربي مع علامات\u0301", 5).aviso).toBe("Se verán los primeros 5 caracteres: «عربي »");
    expect(avisoLista("uno\n\n  \ndos", 100, 10, ["mensaje", "mensajes"])).toEqual({ cuenta: "2/10 mensajes", aviso: null });
    expect(avisoLista("x".repeat(41), 40, 6, ["red", "redes"]).aviso).toBe(`«${"x".repeat(20)}…» pasa de 40 caracteres: se cortará.`);
  });

  it("sends blank titles as absent and leaves blank lines out", () => {
    expect(datosDe({ ...FORMULARIO_VACIO, titulo: "   ", redes: "@a\n \n@b", minutos: " 7 " })).toEqual({
      nombre: "",
      titulo: null,
      subtitulo: null,
      minutos: 7,
      redes: ["@a", "@b"],
      mensajes: [],
      sinSonido: false,
      ingles: false,
    });
  });
});
