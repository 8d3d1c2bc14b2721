// The PC tab on the fake bridge: the installed programs filtered and opened
// with their receipt, a winget search and an install with its progress and
// receipt (kept across a visit to another tab), failures in the streamer's
// words, and the notice while a protected game runs.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { Recibo } from "../../src/obs/acciones/comandos";
import type { ProgramaInstalado, ProgramaWinget } from "../../src/programas/comandos";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { asentar, botones, limpiar, pulsar, rechaza } from "../soporte/puente";
import { diferida } from "../soporte/reloj";

afterEach(() => limpiar());

const PROGRAMAS: ProgramaInstalado[] = [
  { nombre: "Álbum de fotos", ruta: "C:\\Program Files\\Album\\album.exe" },
  { nombre: "Discord", ruta: "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe" },
  { nombre: "OBS Studio", ruta: "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe" },
  { nombre: "Spotify", ruta: "C:\\Users\\ana\\AppData\\Roaming\\Spotify\\Spotify.exe" },
];

const ENCONTRADOS: ProgramaWinget[] = [
  { nombre: "OBS Studio", id: "OBSProject.OBSStudio", version: "31.0.0", origen: "" },
  { nombre: "StreamElements OBS.Live", id: "StreamElements.OBSLive", version: "", origen: "" },
];

function recibo(r: Partial<Recibo>): Recibo {
  return { accion: "", titulo: "", antes: "", despues: "", verificado: true, respaldo: "", reversible: true, cuando: 1_800_000_000, ...r };
}

async function escribir(raiz: HTMLElement, nombre: string, valor: string) {
  const input = raiz.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
  await act(async () => {
    input.value = valor;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });
}

async function buscar(t: HTMLElement, consulta: string) {
  await escribir(t, "consulta", consulta);
  await pulsar(t, "Buscar");
}

const nombresVistos = (t: HTMLElement) => [...t.querySelectorAll(".lista .nombre")].map((n) => n.textContent);
const instalar = (t: HTMLElement) => botones(t).filter((b) => b.textContent === "Instalar" || b.textContent === "Instalando…");

describe("PC tab", () => {
  it("lists the installed programs, filters them without accents or case, and opens one with its receipt", async () => {
    const lista = diferida<ProgramaInstalado[]>();
    const { puente, raiz } = await abrirApp(
      {
        sistema_programas: () => lista.promesa,
        sistema_abrir_programa: (a) =>
          recibo({ accion: "sistema.abrir_programa", titulo: "Abrir un programa", antes: "cerrado", despues: `${a!.programa} abierto` }),
      },
      "PC",
    );
    const t = tarjetas(raiz).get("Programas instalados")!;
    expect(texto(t, ".cargando")).toBe("Mirando qué programas hay en este equipo… puede tardar unos segundos.");
    lista.resolver(PROGRAMAS);
    await asentar();
    expect(t.querySelector(".cargando")).toBeNull();
    expect(nombresVistos(t)).toEqual(["Álbum de fotos", "Discord", "OBS Studio", "Spotify"]);

    for (const [filtro, vistos] of [
      ["ALBUM", ["Álbum de fotos"]],
      ["  obs ", ["OBS Studio"]],
      ["o", ["Álbum de fotos", "Discord", "OBS Studio", "Spotify"]],
      ["", ["Álbum de fotos", "Discord", "OBS Studio", "Spotify"]],
    ] as const) {
      await escribir(t, "filtro", filtro);
      expect(nombresVistos(t), filtro).toEqual(vistos);
    }
    await escribir(t, "filtro", "photoshop");
    expect(nombresVistos(t)).toEqual([]);
    expect(t.textContent).toContain("Ningún programa tuyo se llama así.");

    await escribir(t, "filtro", "álbum");
    await pulsar(t.querySelector<HTMLElement>('[data-programa="Álbum de fotos"]')!, "Abrir");
    // The name as listed, accents and all: the back end finds it again.
    expect(puente.de("sistema_abrir_programa")).toEqual([{ programa: "Álbum de fotos" }]);
    const fila = t.querySelector<HTMLElement>('[data-programa="Álbum de fotos"]')!;
    expect(texto(fila, ".recibo .titulo-recibo")).toBe("Abrir un programa");
    expect(texto(fila, ".recibo .cambio")).toBe("cerrado → Álbum de fotos abierto");
    expect(texto(fila, ".recibo .estado")).toBe("comprobado en el PC");
    // Opening leaves nothing to undo.
    expect(fila.querySelector(".boton-deshacer")).toBeNull();
  });

  it("opens Windows Update and shows what to do there", async () => {
    const despues = "Abrí Windows Update. Dale a «Buscar actualizaciones»: eso david no lo puede hacer por ti sin permisos de administrador.";
    const { raiz } = await abrirApp(
      {
        sistema_programas: () => [],
        sistema_abrir_windows_update: () => recibo({ accion: "sistema.abrir_windows_update", titulo: "Windows Update", despues }),
      },
      "PC",
    );
    expect(texto(tarjetas(raiz).get("Programas instalados")!, "p.suave")).toBe("No encontré ningún programa instalado en este equipo.");
    const t = tarjetas(raiz).get("Windows Update")!;
    await pulsar(t, "Abrir Windows Update");
    expect(texto(t, ".recibo .cambio")).toBe(despues);
    expect(t.querySelector(".boton-deshacer")).toBeNull();
  });

  it("searches winget, shows the install running with every install button off, keeps it across tabs, then its receipt", async () => {
    const instalacion = diferida<Recibo>();
    const { puente, raiz } = await abrirApp(
      {
        sistema_programas: () => PROGRAMAS,
        sistema_buscar_programa: () => ({ encontrados: ENCONTRADOS }),
        sistema_instalar_programa: () => instalacion.promesa,
      },
      "PC",
    );
    const t = tarjetas(raiz).get("Instalar programas")!;
    expect(t.querySelector("label")!.textContent).toBe("Buscar un programa para instalar");
    await buscar(t, "obs");
    expect(puente.de("sistema_buscar_programa")).toEqual([{ programa: "obs" }]);
    const filas = [...t.querySelectorAll("tbody tr")].map((f) => [...f.querySelectorAll("td")].map((c) => c.textContent));
    expect(filas).toEqual([
      ["OBS StudioOBSProject.OBSStudio", "31.0.0", "Instalar"],
      ["StreamElements OBS.LiveStreamElements.OBSLive", "—", "Instalar"],
    ]);

    await pulsar(t.querySelector<HTMLElement>('tr[data-id="OBSProject.OBSStudio"]')!, "Instalar");
    expect(puente.de("sistema_instalar_programa")).toEqual([{ id: "OBSProject.OBSStudio" }]);
    expect(texto(t, ".progreso p")).toBe("Instalando OBS Studio… puede tardar unos minutos");
    expect(instalar(t).map((b) => [b.textContent, b.disabled])).toEqual([
      ["Instalando…", true],
      ["Instalar", true],
    ]);
    expect(botones(t).find((b) => b.textContent === "Buscar")!.disabled).toBe(true);
    // The PC does one thing at a time: opening waits for the install, and says so.
    const programas = tarjetas(raiz).get("Programas instalados")!;
    expect(botones(programas).every((b) => b.disabled)).toBe(true);
    expect(texto(programas, ".espera")).toBe("Cuando termine de instalar OBS Studio puedes abrir programas: voy de uno en uno.");

    // Another tab and back: the install is still shown running.
    await pulsar(raiz, "Dispositivos");
    await pulsar(raiz, "PC");
    expect(texto(t, ".progreso p")).toBe("Instalando OBS Studio… puede tardar unos minutos");

    // The visit back asked for nothing while the install held the PC.
    const llamadasLista = puente.de("sistema_programas").length;
    expect(llamadasLista).toBe(1);
    await act(async () => {
      instalacion.resolver(
        recibo({ accion: "sistema.instalar_programa", titulo: "Instalar OBSProject.OBSStudio", antes: "no instalado", despues: "Listo", reversible: false }),
      );
    });
    await asentar();
    expect(t.querySelector(".progreso")).toBeNull();
    expect(texto(t, ".recibo .titulo-recibo")).toBe("Instalar OBSProject.OBSStudio");
    expect(texto(t, ".recibo .cambio")).toBe("no instalado → Listo");
    expect(t.querySelector(".boton-deshacer")).toBeNull();
    expect(instalar(t).every((b) => !b.disabled && b.textContent === "Instalar")).toBe(true);
    expect(botones(programas).every((b) => !b.disabled)).toBe(true);
    expect(programas.querySelector(".espera")).toBeNull();
    // What was just installed may now be among the programs.
    expect(puente.de("sistema_programas").length).toBe(llamadasLista + 1);
  });

  it("shows each failure as its Spanish text, and never a command's name", async () => {
    const { raiz, puente } = await abrirApp(
      {
        sistema_programas: rechaza("Command sistema_programas not found"),
        sistema_buscar_programa: (a) => {
          if (a!.programa === "x") throw "Dime el nombre del programa que quieres";
          if (a!.programa === "nada") return { encontrados: [] };
          return { encontrados: ENCONTRADOS };
        },
        sistema_instalar_programa: rechaza("No hay conexión a internet."),
      },
      "PC",
    );
    const programas = tarjetas(raiz).get("Programas instalados")!;
    expect(texto(programas, ".error")).toBe("Esta versión de david todavía no sabe hacer eso.");

    const t = tarjetas(raiz).get("Instalar programas")!;
    await buscar(t, "x");
    expect(texto(t, ".error")).toBe("Dime el nombre del programa que quieres");
    await buscar(t, "nada");
    expect(t.querySelector(".error")).toBeNull();
    expect(t.textContent).toContain("No encontré ningún programa con ese nombre para instalar.");
    await buscar(t, "obs");
    await pulsar(t.querySelector<HTMLElement>('tr[data-id="StreamElements.OBSLive"]')!, "Instalar");
    expect(texto(t, ".error")).toBe("No hay conexión a internet.");
    expect(t.querySelector(".recibo")).toBeNull();
    expect(instalar(t).every((b) => !b.disabled)).toBe(true);
    expect(raiz.textContent).not.toMatch(/sistema_|Command /);
    expect(puente.de("sistema_instalar_programa")).toEqual([{ id: "StreamElements.OBSLive" }]);
  });

  it("tells while a protected game runs, asking every 5 s and only while the tab is open", async () => {
    let juego: { nombre: string; antitrampas: boolean } | null = null;
    const { puente, raiz, reloj } = await abrirApp({ sistema_programas: () => PROGRAMAS, sistema_juego: () => juego }, "PC");
    expect(puente.de("sistema_juego").length).toBe(1);
    expect(raiz.querySelector(".aviso-juego")).toBeNull();

    juego = { nombre: "Valorant", antitrampas: false };
    await reloj.avanzar(5000);
    expect(texto(raiz, ".aviso-juego")).toBe("Valorant está abierto: no toco nada del juego ni de la gráfica.");
    juego = { nombre: "Vanguard (Valorant)", antitrampas: true };
    await reloj.avanzar(5000);
    expect(texto(raiz, ".aviso-juego")).toBe("Veo Vanguard (Valorant) en marcha: no toco nada del juego ni de la gráfica.");
    juego = null;
    await reloj.avanzar(5000);
    expect(raiz.querySelector(".aviso-juego")).toBeNull();
    expect(puente.de("sistema_juego").length).toBe(4);

    await pulsar(raiz, "Dispositivos");
    await reloj.avanzar(30_000);
    expect(puente.de("sistema_juego").length).toBe(4);
    juego = { nombre: "Fortnite", antitrampas: false };
    await pulsar(raiz, "PC");
    expect(texto(raiz, ".aviso-juego")).toBe("Fortnite está abierto: no toco nada del juego ni de la gráfica.");
  });
});
