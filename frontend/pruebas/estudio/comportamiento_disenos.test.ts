// The design pages' behaviour script (src/estudio/disenos/comportamiento.js),
// run as the pages run it, over bodies that carry the same hooks as the stock
// pages, with a fake clock: the countdown, the background drift and the pause
// dots on one beat, the banner rotation, the alerts queue and its times, and
// texts always set as plain text.
/// <reference types="vite/client" />
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import GUION from "../../../src/estudio/disenos/comportamiento.js?raw";

const ALERTA = `<div class="alertas"><div class="alerta" data-alerta><div class="icono">♥</div>
<div><div class="tipo">Nuevo seguidor</div><div class="quien">bruma_71</div><div class="detalle">¡Gracias por seguir!</div></div></div></div>`;

// A page: its body's design, its content, its configuration text (null: no
// block); `antes` runs once the content is in, before the script.
function pagina(pieza: string, contenido: string, config: unknown = {}, fragmento = "", antes = () => {}) {
  document.body.className = "capa";
  document.body.setAttribute("data-diseno", pieza);
  document.body.innerHTML = contenido;
  if (config !== null) {
    const bloque = document.createElement("script");
    bloque.id = "david-config";
    bloque.type = "application/json";
    bloque.textContent = typeof config === "string" ? config : JSON.stringify(config);
    document.body.appendChild(bloque);
  }
  window.history.replaceState(null, "", "/pagina.html" + fragmento);
  antes();
  new Function(GUION)();
}

const caja = () => document.querySelector("[data-alerta]") as HTMLElement;
const texto = (sel: string) => (document.querySelector(sel) as HTMLElement).textContent;
const alerta = (detalle: unknown) => window.dispatchEvent(new CustomEvent("david-alerta", { detail: detalle }));

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-01-01T12:00:00Z"));
});
afterEach(() => {
  vi.clearAllTimers();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("cuenta atrás", () => {
  const reloj = `<div class="centro"><div class="reloj" data-reloj>05:00</div></div>`;

  it("pinta minutos y segundos y termina en su texto", () => {
    pagina("empezamos", reloj, { minutos: 2 });
    expect(texto("[data-reloj]")).toBe("02:00");
    vi.advanceTimersByTime(1000);
    expect(texto("[data-reloj]")).toBe("01:59");
    vi.advanceTimersByTime(119_000);
    expect(texto("[data-reloj]")).toBe("¡Ya casi!");
    expect(vi.getTimerCount()).toBe(0);  // painting stops at zero
  });

  it("más de 99 minutos conserva sus cifras; alTerminar propio", () => {
    pagina("pausa", reloj, { minutos: 180, alTerminar: "<b>¡Ya!</b>" });
    expect(texto("[data-reloj]")).toBe("180:00");
    vi.advanceTimersByTime(180 * 60_000);
    expect(texto("[data-reloj]")).toBe("<b>¡Ya!</b>");
    expect(document.querySelector("[data-reloj] b")).toBeNull();
  });

  it.each([
    ["minutos 0", { minutos: 0 }],
    ["sin minutos", {}],
    ["configuración rota", "{no es json"],
    ["sin configuración", null],
  ])("%s: el reloj se oculta", (_nombre, config) => {
    pagina("empezamos", reloj, config);
    expect((document.querySelector("[data-reloj]") as HTMLElement).style.display).toBe("none");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("otras piezas no cuentan", () => {
    pagina("final", reloj, { minutos: 5 });
    expect(texto("[data-reloj]")).toBe("05:00");
  });
});

describe("rotación del banner", () => {
  const banner = `<div class="banner"><div class="quien">Luna</div><div class="mensajes" data-mensajes><div class="mensaje">uno</div></div></div>`;

  it("un mensaje no rota", () => {
    pagina("banner", banner, { mensajes: ["uno", ""] });
    expect(vi.getTimerCount()).toBe(0);
  });

  it("dos mensajes se alternan cada 8 s, como texto", () => {
    pagina("banner", banner, { mensajes: ["uno", "<img src=x onerror=alert(1)>"] });
    vi.advanceTimersByTime(8000);
    expect(document.querySelector(".mensaje")!.className).toBe("mensaje sale");
    vi.advanceTimersByTime(400);
    const m = document.querySelectorAll(".mensaje");
    expect(m.length).toBe(1);
    expect(m[0].className).toBe("mensaje entra");
    expect(m[0].textContent).toBe("<img src=x onerror=alert(1)>");
    expect(document.querySelector("img")).toBeNull();
    vi.advanceTimersByTime(8000);
    expect(texto(".mensaje")).toBe("uno");
  });

  it("nunca más rápido que 4 s", () => {
    pagina("banner", banner, { mensajes: ["uno", "dos"], segundosPorMensaje: 1 });
    vi.advanceTimersByTime(3999);
    expect(document.querySelector(".mensaje")!.className).toBe("mensaje");
    vi.advanceTimersByTime(401);
    expect(texto(".mensaje")).toBe("dos");
  });
});

describe("capa de alertas", () => {
  it("oculta al empezar; una alerta entra, se queda 6 s y sale", () => {
    pagina("alertas", ALERTA, { sonido: false });
    expect(caja().className).toBe("alerta oculta");
    alerta({ tipo: "seguidor", quien: "Ana", detalle: "hola" });
    expect(caja().className).toBe("alerta entra");
    expect(texto(".tipo")).toBe("Nuevo seguidor");
    expect(texto(".quien")).toBe("Ana");
    expect(caja().getAttribute("data-nivel")).toBe("chico");
    vi.advanceTimersByTime(6000);
    expect(caja().className).toBe("alerta sale");
    vi.advanceTimersByTime(500);
    expect(caja().className).toBe("alerta sale oculta");
  });

  it.each([
    ["segundosAlerta 1 → 3 s", 1, "seguidor", 3000],
    ["segundosAlerta 100 → 15 s", 100, "seguidor", 15000],
    ["raid con 14 → 15 s, no 16", 14, "raid", 15000],
    ["raid con el tiempo normal → 8 s", undefined, "raid", 8000],
  ])("%s", (_nombre, segundos, tipo, ms) => {
    pagina("alertas", ALERTA, { sonido: false, segundosAlerta: segundos });
    alerta({ tipo });
    vi.advanceTimersByTime(ms - 1);
    expect(caja().classList.contains("entra")).toBe(true);
    vi.advanceTimersByTime(1);
    expect(caja().classList.contains("sale")).toBe(true);
  });

  it("cola de 30: la 31.ª que espera echa a la más antigua; la que se ve sigue", () => {
    pagina("alertas", ALERTA, { sonido: false, segundosAlerta: 3 });
    alerta({ tipo: "sub", quien: "en pantalla" });
    for (let i = 1; i <= 31; i++) alerta({ tipo: "sub", quien: "espera " + i });
    alerta("no es un objeto");
    alerta(["tampoco"]);
    alerta(null);
    expect(texto(".quien")).toBe("en pantalla");
    vi.advanceTimersByTime(3500);
    expect(texto(".quien")).toBe("espera 2");  // "espera 1" was pushed out
    for (let i = 3; i <= 31; i++) vi.advanceTimersByTime(3500);
    expect(texto(".quien")).toBe("espera 31");
    vi.advanceTimersByTime(3500);
    expect(caja().classList.contains("oculta")).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });

  it("textos de espectadores: como texto y cortados sin partir un carácter", () => {
    pagina("alertas", ALERTA, { sonido: false });
    const quien = "<b>x</b>" + "😀".repeat(40);
    alerta({ tipo: "bits", quien, detalle: "\u05e9\u05dc\u05d5\u05dd e\u0301".repeat(30) });
    expect(document.querySelector(".alerta b")).toBeNull();
    expect(texto(".quien")).toBe("<b>x</b>" + "😀".repeat(32));
    expect(Array.from(texto(".detalle")!).length).toBe(120);
  });

  it("etiquetas, tipos desconocidos y tipos del kit", () => {
    pagina("alertas", ALERTA, {
      sonido: false, idioma: "en", segundosAlerta: 3,
      tiposAlerta: { hype: { tipo: "Hype!", icono: "🔥" }, sub: { tipo: "Socio" }, constructor: {} },
    });
    const casos: [unknown, string, string, string][] = [
      [{ tipo: "regalo" }, "✦", "Gifted subs", "grande"],
      [{ tipo: "rara" }, "!", "rara", "chico"],
      [{}, "!", "Alerta", "chico"],
      [{ tipo: "hype" }, "🔥", "Hype!", "chico"],
      [{ tipo: "sub" }, "★", "Socio", "medio"],
      [{ tipo: "constructor" }, "!", "constructor", "chico"],
      [{ tipo: "toString" }, "!", "toString", "chico"],
    ];
    for (const [a, icono, etiqueta, nivel] of casos) {
      alerta(a);
      expect([texto(".icono"), texto(".tipo"), caja().getAttribute("data-nivel")]).toEqual([icono, etiqueta, nivel]);
      vi.advanceTimersByTime(5500);
    }
  });

  it("un solo contexto de audio; sin sonido, ninguno", () => {
    const creados: unknown[] = [];
    class Contexto {
      currentTime = 0;
      state = "running";
      destination = {};
      constructor() { creados.push(this); }
      createOscillator() { return { type: "", frequency: { value: 0 }, connect() {}, start() {}, stop() {} }; }
      createGain() {
        return { gain: { setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} }, connect() {} };
      }
      suspend() { this.state = "suspended"; return Promise.resolve(); }
      resume() { this.state = "running"; return Promise.resolve(); }
    }
    vi.stubGlobal("AudioContext", Contexto);
    pagina("alertas", ALERTA, { segundosAlerta: 3 });
    alerta({ tipo: "sub" });
    vi.advanceTimersByTime(3500);
    alerta({ tipo: "raid" });
    expect(creados.length).toBe(1);
    vi.advanceTimersByTime(20_000);
    expect((creados[0] as Contexto).state).toBe("suspended");  // it rests between chords

    creados.length = 0;
    pagina("alertas", ALERTA, { sonido: false });
    alerta({ tipo: "sub" });
    expect(creados.length).toBe(0);
  });

  it("#quieto=raid: la muestra entrada y quieta, sin escuchar eventos", () => {
    pagina("alertas", ALERTA, { sonido: false }, "#quieto=raid");
    expect(caja().className).toBe("alerta entra");
    expect([texto(".icono"), texto(".tipo"), texto(".quien"), texto(".detalle")]).toEqual(
      ["⚑", "Raid", "EquipoFaro", "42 espectadores"]);
    alerta({ tipo: "sub", quien: "otra" });
    expect(texto(".quien")).toBe("EquipoFaro");
    expect(vi.getTimerCount()).toBe(0);
  });

  it("#demo: cuatro muestras en ciclo", () => {
    pagina("alertas", ALERTA, { sonido: false }, "#demo");
    expect(texto(".quien")).toBe("bruma_71");
    vi.advanceTimersByTime(8000);
    expect(texto(".quien")).toBe("LunaPeque");
    vi.advanceTimersByTime(17000);  // the raid stays 8 s, so the bits sample waits its turn
    expect(texto(".quien")).toBe("cafe_tostado");
  });
});

describe("los ajustes de la página", () => {
  const reloj = `<div class="reloj" data-reloj>05:00</div>`;

  it("un elemento del kit con el id de los ajustes no los sustituye", () => {
    pagina("pausa", `<div id="david-config" class="cfg">{"minutos":1}</div>` + reloj, { minutos: 5 });
    expect(texto("[data-reloj]")).toBe("05:00");
  });

  it("los minutos se quedan en los límites de la página", () => {
    for (const [minutos, visto] of [[1e9, "180:00"], [-3, null], ["7", "07:00"]] as const) {
      pagina("empezamos", reloj, { minutos });
      const e = document.querySelector("[data-reloj]") as HTMLElement;
      if (visto === null) expect(e.style.display).toBe("none");
      else expect(e.textContent).toBe(visto);
    }
  });

  it("el sonido del kit se queda en los límites de la página", () => {
    const tonos: { onda: string; hz: number }[] = [];
    const ganancias: number[] = [];
    const finales: number[] = [];
    class Contexto {
      currentTime = 0;
      state = "running";
      destination = {};
      createOscillator() {
        const o = { type: "", frequency: { value: 0 }, connect() {}, start() {}, stop(t: number) { finales.push(t); } };
        queueMicrotask(() => tonos.push({ onda: o.type, hz: o.frequency.value }));
        return o;
      }
      createGain() {
        return {
          gain: { setValueAtTime() {}, linearRampToValueAtTime(v: number) { ganancias.push(v); }, exponentialRampToValueAtTime() {} },
          connect() {},
        };
      }
      suspend() { return Promise.resolve(); }
      resume() { return Promise.resolve(); }
    }
    vi.stubGlobal("AudioContext", Contexto);
    // What a kit piece that shadowed the settings once handed the page.
    pagina("alertas", ALERTA, {
      sonidoKit: { onda: "custom", volumen: 5, paso: 1e6, dura: 1e6, notas: { grande: [30, 20000, 440, "880", 660] } },
    });
    alerta({ tipo: "raid" });
    return Promise.resolve().then(() => {
      expect(tonos).toEqual([{ onda: "triangle", hz: 440 }, { onda: "triangle", hz: 660 }]);
      expect(ganancias).toEqual([0.3, 0.3]);
      expect(Math.max(...finales)).toBeLessThanOrEqual(0.5 + 3 + 0.1);
    });
  });
});

describe("textos propios del kit", () => {
  it("título y subtítulo por sus ganchos, como texto", () => {
    pagina("charla", `<div class="cabecera" data-titulo><span>viejo</span></div><p class="kit-sub">sub</p>`,
      { titulo: "<i>Nuevo</i>", subtitulo: "Otro" });
    expect(texto("[data-titulo] span")).toBe("<i>Nuevo</i>");
    expect(document.querySelector("[data-titulo] i")).toBeNull();
    expect(texto(".kit-sub")).toBe("Otro");
  });
});

describe("el latido: deriva del fondo, puntos y reloj", () => {
  // The stock background: a layer 1.4 times a 1920×1080 page and its two blobs
  // (acento2 at 45.5 % 40.5 %, 49 % wide and high; acento at 2 % 7 %, 56 %),
  // with the sizes the browser lays out (the test document lays out nothing).
  const W = 2688, H = 1512;
  const FONDO = `<div class="escenario"><div class="fondo-vivo"><div></div><div></div></div></div>`;
  const cajas = [[0.455, 0.405, 0.49], [0.02, 0.07, 0.56]];
  function medir() {
    const capa = document.querySelector(".fondo-vivo") as HTMLElement;
    const poner = (e: Element, l: number, t: number, w: number, h: number) => {
      for (const [k, v] of Object.entries({ offsetLeft: l, offsetTop: t, offsetWidth: w, offsetHeight: h }))
        Object.defineProperty(e, k, { configurable: true, value: v });
    };
    poner(capa, 0, 0, W, H);
    cajas.forEach(([x, y, lado], i) => poner(capa.children[i], x * W, y * H, lado * W, lado * H));
  }
  const manchas = () => Array.from(document.querySelectorAll(".fondo-vivo > div")) as HTMLElement[];
  // A blob not moved yet has no transform: it stands where it rests.
  const desplazamiento = (e: HTMLElement) => {
    if (e.style.transform === "") return [0, 0];
    const m = /^translate\((-?\d+)px, ?(-?\d+)px\)$/.exec(e.style.transform);
    return m ? [Number(m[1]), Number(m[2])] : null;
  };
  // Where each blob's centre went when the whole layer moved by the old
  // keyframes (translate(x %, y %) rotate(deg) about its centre), from where
  // it rests (translate(-3 %, -2 %)), in pixels.
  function esperado(x: number, y: number, grados: number) {
    const a = (grados * Math.PI) / 180;
    return cajas.map(([l, t, lado]) => {
      const px = (l + lado / 2 - 0.5) * W, py = (t + lado / 2 - 0.5) * H;
      return [(x / 100) * W + Math.cos(a) * px - Math.sin(a) * py - px + 0.03 * W,
              (y / 100) * H + Math.sin(a) * px + Math.cos(a) * py - py + 0.02 * H];
    });
  }
  // A blob moves only once it is 8 px off its path, so it may lag by 7.
  function cerca(visto: number[][], quiere: number[][]) {
    visto.forEach((v, i) => {
      expect(Math.abs(v[0] - quiere[i][0])).toBeLessThanOrEqual(7);
      expect(Math.abs(v[1] - quiere[i][1])).toBeLessThanOrEqual(7);
    });
  }

  it("las manchas siguen el camino de la capa girada, ida y vuelta en 52 s", () => {
    pagina("final", FONDO, {}, "", medir);
    const ver = () => manchas().map((m) => desplazamiento(m)!);
    expect(ver()).toEqual([[0, 0], [0, 0]]);
    // The old keyframes half way (13 s) and at the end (26 s), and back.
    vi.advanceTimersByTime(13_000);
    cerca(ver(), esperado(0, 0, 4));
    vi.advanceTimersByTime(13_000);
    cerca(ver(), esperado(3, 2, 8));
    vi.advanceTimersByTime(13_000);
    cerca(ver(), esperado(0, 0, 4));
    vi.advanceTimersByTime(13_000);
    cerca(ver(), [[0, 0], [0, 0]]);
  });

  it("a lo sumo un paso por segundo, por píxeles enteros y pequeños", () => {
    pagina("charla", FONDO, {}, "", medir);
    let antes = manchas().map((m) => desplazamiento(m)!);
    for (let s = 1; s <= 52; s++) {
      vi.advanceTimersByTime(1000);
      const ahora = manchas().map((m) => desplazamiento(m)!);
      ahora.forEach((p, i) => expect(Math.hypot(p[0] - antes[i][0], p[1] - antes[i][1])).toBeLessThan(16));
      antes = ahora;
    }
    expect(vi.getTimerCount()).toBe(1);
  });

  it("reloj, deriva y puntos comparten un solo temporizador", () => {
    const contenido = FONDO + `<div class="puntos"><i></i><i></i><i></i></div>
<div class="reloj" data-reloj>01:00</div>`;
    pagina("pausa", contenido, { minutos: 1 }, "", medir);
    expect(vi.getTimerCount()).toBe(1);
    const vivos = () => Array.from(document.querySelectorAll(".puntos i")).map((i) => i.classList.contains("viva"));
    expect(vivos()).toEqual([true, false, false]);
    vi.advanceTimersByTime(1000);
    expect(vivos()).toEqual([false, true, false]);
    expect(texto("[data-reloj]")).toBe("00:59");
    vi.advanceTimersByTime(1000);
    expect(vivos()).toEqual([false, false, true]);
    expect(texto("[data-reloj]")).toBe("00:58");
    // At zero the clock leaves the beat; the rest goes on.
    vi.advanceTimersByTime(60_000);
    expect(texto("[data-reloj]")).toBe("¡Ya casi!");
    expect(vi.getTimerCount()).toBe(1);
  });

  it.each([
    ["sin capa", "<div class=\"centro\"></div>", () => {}],
    ["capa oculta por el tema", FONDO, () => { medir(); (document.querySelector(".fondo-vivo") as HTMLElement).style.display = "none"; }],
    ["menos movimiento", FONDO + `<div class="puntos"><i></i><i></i><i></i></div>`, () => {
      medir();
      vi.stubGlobal("matchMedia", (q: string) => ({ matches: q.includes("reduce"), media: q }));
    }],
  ])("%s: nada se mueve ni queda un temporizador", (_nombre, contenido, antes) => {
    pagina("final", contenido as string, {}, "", antes as () => void);
    expect(vi.getTimerCount()).toBe(0);
    for (const m of manchas()) expect(m.style.transform).toBe("");
  });
});
