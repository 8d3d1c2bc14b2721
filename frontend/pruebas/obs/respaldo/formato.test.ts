import { describe, expect, it } from "vitest";
import {
  agruparPasos,
  antesDe,
  cambiosDespues,
  contenidoRespaldo,
  grupoDePaso,
  resumenGrupo,
  resumenRestauracion,
} from "../../../src/obs/respaldo/formato";

const paso = (ok: boolean) => ({ que: "x", ok, detalle: ok ? null : "OBS rechazó la petición (código 600): no" });
const resultado = (...oks: boolean[]) => ({
  pasos: oks.map(paso),
  aplicados: oks.filter((o) => o).length,
  fallidos: oks.filter((o) => !o).length,
});

describe("restore summary", () => {
  it.each([
    ["no steps", resultado(), "No había nada que devolver a su sitio."],
    ["one step, ok", resultado(true), "Hecho: OBS ha vuelto a como estaba (1 paso aplicado)."],
    ["all ok", resultado(true, true, true), "Hecho: OBS ha vuelto a como estaba (3 pasos aplicados)."],
    ["one failed", resultado(true, false, true), "Apliqué 2 de 3 pasos; 1 falló. Abajo tienes cuáles y por qué."],
    ["several failed", resultado(false, true, false), "Apliqué 1 de 3 pasos; 2 fallaron. Abajo tienes cuáles y por qué."],
    ["all failed", resultado(false, false), "No pude aplicar ninguno de los 2 pasos. Abajo tienes por qué."],
    ["the one step failed", resultado(false), "No pude aplicar el único paso. Abajo tienes por qué."],
  ])("%s", (_n, r, esperado) => {
    expect(resumenRestauracion(r)).toBe(esperado);
  });

  // Compared with the present first: what differed, not the requests sent.
  it.each([
    ["nothing differed", [], "No he cambiado nada: OBS ya estaba como en el respaldo."],
    ["one thing differed", ["Escena al aire: «A» → «B»"], "Hecho: OBS ha vuelto a como estaba (1 cambio)."],
    ["two differed", ["Bitrate: 6000 kbps → 4500 kbps", "Vuelve la escena «C»"], "Hecho: OBS ha vuelto a como estaba (2 cambios)."],
  ])("%s", (_n, diferencias, esperado) => {
    expect(resumenRestauracion({ ...resultado(...Array<boolean>(123).fill(true)), diferencias })).toBe(esperado);
  });

  it("counts scenes and sources in words", () => {
    const base = { archivo: "obs-1.json", cuando: 1, escenaActual: "" };
    expect(contenidoRespaldo({ ...base, escenas: 1, fuentes: 0 })).toBe("1 escena con 0 fuentes colocadas");
    expect(contenidoRespaldo({ ...base, escenas: 3, fuentes: 1 })).toBe("3 escenas con 1 fuente colocada");
  });
});

describe("restore steps by scene and source", () => {
  it.each([
    ["video", "Resolución y fotogramas", null],
    ["bitrate", "Bitrate a 6000 kbps", null],
    ["scene put back in program", "Volver a la escena «Juego»", null],
    ["first read", "Leer las escenas de OBS", null],
    ["scene made again", "Volver a crear la escena «Juego 2»", "escena:Juego 2"],
    ["scene's items read", "Leer los elementos de «Juego»", "escena:Juego"],
    ["input made again in a scene", "Volver a crear «Cámara» en «Juego»", "escena:Juego"],
    ["item placed", "Colocar «Cámara» en «Juego»", "escena:Juego"],
    ["layer", "Capa de «Logo · 2» en «Pausa»", "escena:Pausa"],
    ["input settings", "Ajustes de «Mic»", "fuente:Mic"],
    ["filter of an input", "Activación del filtro «Ruido» de «Mic»", "fuente:Mic"],
    ["new filter", "Filtro «Ruido» de «Mic»", "fuente:Mic"],
    ["audio", "Pistas de «Mic»", "fuente:Mic"],
    ["simple snapshot, visibility", "Juego · Cámara", "escena:Juego"],
    ["simple snapshot, position", "Juego · Cámara a su sitio", "escena:Juego"],
  ])("%s", (_n, que, clave) => {
    expect(grupoDePaso(que)?.clave ?? null).toBe(clave);
  });

  it("keeps the order of first appearance and counts failures per group", () => {
    const p = (que: string, ok = true) => ({ que, ok, detalle: ok ? null : "OBS rechazó la petición (código 600): no" });
    const { generales, grupos } = agruparPasos([
      p("Resolución y fotogramas"),
      p("Colocar «A» en «Juego»"),
      p("Visibilidad de «A» en «Juego»", false),
      p("Ajustes de «A»"),
      p("Capa de «A» en «Juego»"),
      p("Volver a la escena «Juego»"),
    ]);
    expect(generales.map((g) => g.que)).toEqual(["Resolución y fotogramas", "Volver a la escena «Juego»"]);
    expect(grupos.map((g) => [g.titulo, g.pasos.length, g.fallidos])).toEqual([
      ["Escena «Juego»", 3, 1],
      ["Fuente «A»", 1, 0],
    ]);
    expect(grupos.map(resumenGrupo)).toEqual(["3 pasos, 1 falló", "1 paso, todo bien"]);
  });
});

describe("what a snapshot came before", () => {
  it("takes the change that first named the snapshot, and lists the later ones oldest first", () => {
    // Newest first: an undo made later named the same file.
    const etiquetas = antesDe([
      { respaldo: "obs-3.json", titulo: "Bitrate" },
      { respaldo: "obs-1.json", titulo: "Deshecho: Escena al aire" },
      { respaldo: "", titulo: "Emisión" },
      { respaldo: "obs-2.json", titulo: "Volumen de Mic" },
      { respaldo: "obs-1.json", titulo: "Escena al aire" },
    ]);
    expect(etiquetas.get("obs-1.json")).toBe("Escena al aire");
    const r = (archivo: string) => ({ archivo, cuando: 0, escenaActual: "", escenas: 0, fuentes: 0 });
    const lista = [r("obs-3.json"), r("obs-9.json"), r("obs-2.json"), r("obs-1.json")];
    expect(cambiosDespues(lista, "obs-1.json", etiquetas)).toEqual(["Volumen de Mic", "Bitrate"]);
    expect(cambiosDespues(lista, "obs-3.json", etiquetas)).toEqual([]);
    expect(cambiosDespues(lista, "obs-404.json", etiquetas)).toEqual([]);
  });
});
