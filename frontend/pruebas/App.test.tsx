// The app as a streamer meets it: the OBS connection and its loss, the way
// out of the program, the window mode, the log, and closing.
import { afterEach, describe, expect, it, vi } from "vitest";
import { act } from "preact/test-utils";
import { fechaLegible } from "../src/comun/tiempo";
import { ModoVentana } from "../src/ventana/ModoVentana";
import { abrirApp, conectadoA, desconectado, saludBase, tarjetas, texto } from "./soporte/app";
import { asentar, instalarPuente, limpiar, montar, pulsar } from "./soporte/puente";

afterEach(() => {
  limpiar();
  vi.useRealTimers();
});

const NO_ESCUCHA = {
  tipo: "no_escucha",
  mensaje:
    "OBS no está abierto o tiene apagado su servidor WebSocket. Ábrelo y, si hace falta, activa Herramientas → Configuración del servidor WebSocket. Me conecto solo en cuanto esté.",
};

async function escribirYEnviar(raiz: HTMLElement, valores: [string, string][]) {
  await act(async () => {
    for (const [nombre, valor] of valores) {
      const campo = raiz.querySelector<HTMLInputElement>(`input[name="${nombre}"]`)!;
      campo.value = valor;
      campo.dispatchEvent(new Event("input", { bubbles: true }));
    }
    raiz.querySelector<HTMLButtonElement>('button[type="submit"]')!.click();
  });
  await asentar();
}

describe("OBS connection", () => {
  it("tries by itself at load with nothing typed (the kept settings, else OBS's own), and keeps trying quietly", async () => {
    let obsAbierto = false;
    const { puente, raiz, reloj } = await abrirApp({
      obs_estado: () => desconectado,
      obs_conectar: (args) => {
        if (!obsAbierto) throw NO_ESCUCHA;
        return { ...conectadoA, url: String(args?.url ?? "ws://127.0.0.1:4455") };
      },
    });
    expect(puente.de("obs_conectar")[0]).toEqual({});
    expect(texto(raiz, ".pildora")).toBe("OBS: reconectando…");
    const conexion = tarjetas(raiz).get("Conexión con OBS")!;
    expect(conexion.textContent).toContain("OBS no contesta todavía. Lo intento cada segundo y me conecto en cuanto conteste.");
    expect(conexion.textContent).toContain(NO_ESCUCHA.mensaje);
    await reloj.avanzar(3000);
    expect(puente.de("obs_conectar")).toEqual([{}, {}, {}, {}]);

    // Typed and sent in one go, before the page draws again: the page tries
    // those instead.
    obsAbierto = true;
    await escribirYEnviar(raiz, [
      ["url", "ws://127.0.0.1:4460"],
      ["contrasena", "secreta"],
    ]);
    expect(puente.de("obs_conectar").slice(-1)[0]).toEqual({ url: "ws://127.0.0.1:4460", contrasena: "secreta" });
    expect(texto(raiz, ".pildora")).toBe("OBS: conectado");
    expect(raiz.querySelector(".pildora")?.getAttribute("title")).toBe("OBS 29.0.2 · WebSocket 5.1.0 · ws://127.0.0.1:4460");
    expect(raiz.querySelector('input[name="contrasena"]')).toBeNull();
    expect(raiz.querySelector('[role="alert"]')).toBeNull();
  });

  it("at an address that is not OBS's, never promises to connect by trying it again", async () => {
    const otra = {
      tipo: "no_escucha",
      mensaje:
        "OBS está abierto, pero en ws://127.0.0.1:4455 no contesta nadie: esa dirección no es la de su servidor WebSocket. Mira el puerto en OBS.",
    };
    const { raiz } = await abrirApp({
      obs_estado: () => desconectado,
      obs_conectar: () => {
        throw otra;
      },
    });
    const conexion = tarjetas(raiz).get("Conexión con OBS")!;
    expect(conexion.textContent).toContain(otra.mensaje);
    expect(conexion.textContent).not.toContain("me conecto en cuanto conteste");
    expect(conexion.textContent).toContain("OBS no contesta en esa dirección. La vuelvo a probar cada segundo, por si enciendes ahí su servidor; si lo tiene en otra, escríbela abajo y pulsa «Conectar».");
  });

  it("takes the typed address at once while a quiet try is still on its way", async () => {
    // The first try at load finds nobody; the next one hangs (a loaded
    // machine): the form still sends, and the pill follows the streamer's
    // connect, not the late try.
    let tardio: ((e: unknown) => void) | null = null;
    let solos = 0;
    const { puente, raiz, reloj } = await abrirApp({
      obs_estado: () => desconectado,
      obs_conectar: (args) => {
        if (args?.url) return { ...conectadoA, url: String(args.url) };
        solos += 1;
        if (solos === 1) throw NO_ESCUCHA;
        return new Promise((_, rechazar) => (tardio = rechazar));
      },
    });
    await reloj.avanzar(1000);
    expect(texto(raiz, ".pildora")).toBe("OBS: reconectando…");
    expect(puente.de("obs_conectar")).toEqual([{}, {}]);
    expect(raiz.querySelector<HTMLButtonElement>('.conexion button[type="submit"]')?.disabled).toBe(false);
    await escribirYEnviar(raiz, [
      ["url", "ws://127.0.0.1:4460"],
      ["contrasena", "secreta"],
    ]);
    expect(puente.de("obs_conectar")).toEqual([{}, {}, { url: "ws://127.0.0.1:4460", contrasena: "secreta" }]);
    expect(texto(raiz, ".pildora")).toBe("OBS: conectado");
    tardio!(NO_ESCUCHA);
    await asentar();
    expect(texto(raiz, ".pildora")).toBe("OBS: conectado");
    expect(raiz.querySelector('[role="alert"]')).toBeNull();
  });

  it("shows a wrong password as it comes, and keeps the address after disconnecting", async () => {
    const { raiz } = await abrirApp({
      obs_estado: () => desconectado,
      obs_conectar: (a) => {
        if (a?.contrasena !== "buena") throw { tipo: "clave", mensaje: "OBS pide contraseña para su servidor WebSocket y david no tiene ninguna guardada" };
        return conectadoA;
      },
      obs_desconectar: () => null,
    });
    await escribirYEnviar(raiz, [["url", "ws://10.0.0.2:4455"]]);
    expect(texto(raiz, '[role="alert"]')).toBe("OBS pide contraseña para su servidor WebSocket y david no tiene ninguna guardada");
    expect(texto(raiz, ".pildora")).toBe("OBS: sin conectar");

    await escribirYEnviar(raiz, [["contrasena", "buena"]]);
    expect(texto(raiz, ".pildora")).toBe("OBS: conectado");
    await pulsar(raiz, "Desconectar");
    expect(texto(raiz, ".pildora")).toBe("OBS: sin conectar");
    expect(raiz.querySelector<HTMLInputElement>('input[name="url"]')?.value).toBe("ws://10.0.0.2:4455");
    expect(raiz.querySelector<HTMLInputElement>('input[name="contrasena"]')?.value).toBe("");
  });

  it("when OBS goes away, says so in the pill and every card, drops what it cannot vouch for, and comes back by itself", async () => {
    let enlace = { enlace: "abierto", motivo: "" };
    let obsAbierto = true;
    let lecturas = 0;
    let chequeos = 0;
    const { puente, raiz, reloj } = await abrirApp({
      obs_enlace: () => enlace,
      obs_listar_escenas: () => {
        lecturas += 1;
        return { escenas: [{ nombre: lecturas === 1 ? "Inicio" : "Juego", indice: 0 }], actual: lecturas === 1 ? "Inicio" : "Juego" };
      },
      obs_salud: () => ({ ...saludBase, emitiendo: true }),
      obs_chequeo_previo: () => {
        chequeos += 1;
        if (chequeos === 1) throw "OBS rechazó la petición (código 207): no";
        return { listo: true, puntos: [{ titulo: "Micro", nivel: "bien", detalle: "«Mic» no está silenciado." }] };
      },
      obs_conectar: () => {
        if (!obsAbierto) throw NO_ESCUCHA;
        return conectadoA;
      },
    });
    expect(texto(raiz, ".escenas .al-aire")).toContain("Inicio");
    await pulsar(raiz, "Revisar");
    expect(raiz.textContent).toContain("OBS rechazó la petición (código 207): no");

    // OBS is killed: the next look finds the socket closed.
    enlace = { enlace: "cerrado", motivo: "OBS cerró la conexión" };
    obsAbierto = false;
    await reloj.avanzar(1000);
    expect(texto(raiz, ".pildora")).toBe("OBS: reconectando…");
    for (const [titulo, tarjeta] of tarjetas(raiz)) {
      expect(tarjeta.textContent, titulo).toContain("Se perdió la conexión con OBS.");
    }
    expect(raiz.querySelector(".escenas")).toBeNull();
    expect(raiz.querySelector(".cifras")).toBeNull();
    expect(raiz.textContent).not.toContain("OBS rechazó la petición");

    // It tries every second on its own, once at a time.
    await reloj.avanzar(5000);
    const intentos = puente.de("obs_conectar").length;
    expect(intentos).toBe(6);
    expect(puente.de("obs_conectar").every((a) => JSON.stringify(a) === "{}")).toBe(true);

    // OBS is back: connected within the next attempt, everything read again.
    obsAbierto = true;
    enlace = { enlace: "abierto", motivo: "" };
    await reloj.avanzar(1000);
    expect(texto(raiz, ".pildora")).toBe("OBS: conectado");
    expect(texto(raiz, ".escenas .al-aire")).toContain("Juego");
    expect(raiz.textContent).not.toContain("Se perdió la conexión con OBS.");
    expect(raiz.textContent).not.toContain("OBS rechazó la petición");
    // The check was asked for before: it is made again on the new link.
    expect(puente.de("obs_chequeo_previo")).toHaveLength(2);
    expect(raiz.textContent).toContain("«Mic» no está silenciado.");
  });

  it("after a lost link, the connection card leads as every card does, whatever the reason, and offers another address only when OBS answers elsewhere", async () => {
    const otra = {
      tipo: "no_escucha",
      mensaje:
        "OBS está abierto, pero en ws://127.0.0.1:4455 no contesta nadie: esa dirección no es la de su servidor WebSocket. Mira el puerto en OBS.",
    };
    for (const [motivo, pista] of [
      [NO_ESCUCHA, false],
      [otra, true],
    ] as const) {
      let enlace = { enlace: "abierto", motivo: "" };
      const { raiz, reloj } = await abrirApp({
        obs_enlace: () => enlace,
        obs_conectar: () => {
          if (enlace.enlace === "cerrado") throw motivo;
          return conectadoA;
        },
      });
      enlace = { enlace: "cerrado", motivo: "OBS cerró la conexión" };
      await reloj.avanzar(2000);
      const conexion = tarjetas(raiz).get("Conexión con OBS")!;
      const aviso = conexion.querySelector(".aviso-enlace")?.textContent ?? "";
      expect(aviso.startsWith("Se perdió la conexión con OBS."), aviso).toBe(true);
      expect(aviso.includes("escríbela abajo"), aviso).toBe(pista);
      expect(aviso.includes("me conecto en cuanto conteste"), aviso).toBe(!pista);
      expect(conexion.textContent).toContain(motivo.mensaje);
      limpiar();
    }
  });
});

describe("shell", () => {
  it("switches the window mode and shows the placement's notice or error", async () => {
    let falla = false;
    const puente = instalarPuente({
      ventana_modo: () => "ancha",
      ventana_acoplar: (a) => {
        if (falla) throw "la ventana no está en ningún monitor";
        return { x: 1540, y: 0, ancho: 380, alto: 1040, ...(a?.modo === "acoplada" ? { aviso: "No pude guardar el modo." } : {}) };
      },
    });
    const raiz = await montar(<ModoVentana cerrando={false} />);
    await pulsar(raiz, "Acoplar");
    expect(puente.de("ventana_acoplar")).toEqual([{ modo: "acoplada" }]);
    expect(raiz.textContent).toContain("No pude guardar el modo.");
    falla = true;
    await pulsar(raiz, "Ventana ancha");
    expect(raiz.textContent).toContain("No pude colocar la ventana: la ventana no está en ningún monitor");
    // The mode stays what it was.
    expect(raiz.querySelector("button")?.textContent).toBe("Ventana ancha");
  });

  it("shows recent errors and the full log with dates, and a count of new errors on the tab", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let lote = [{ cuando: 100, origen: "nucl", texto: "se cayó" }];
    const { raiz } = await abrirApp({
      errores_desde: () => lote,
      read_logs: () => ({ lines: ["100 [nucl] v0.3.7 se cayó", "error algo de la ventana"] }),
    });
    lote = [...lote, { cuando: 101, origen: "ventana", texto: "TypeError: x" }];
    await vi.advanceTimersByTimeAsync(5000);
    await asentar();
    expect(texto(raiz, ".contador")).toBe("1");

    await pulsar(raiz, "Registro1");
    expect(raiz.querySelector(".contador")).toBeNull();
    expect([...raiz.querySelectorAll(".errores li p")].map((p) => p.textContent)).toEqual(["TypeError: x", "se cayó"]);
    expect([...raiz.querySelectorAll(".errores .insignia")].map((p) => p.textContent)).toEqual(["programa"]);
    await pulsar(raiz, "Ver registro");
    expect([...raiz.querySelectorAll(".registro .linea")].map((l) => l.textContent)).toEqual([
      `${fechaLegible(100)} programa se cayó`,
      "error algo de la ventana",
    ]);
  });

  // Last: the program's closing cannot be undone for the rest of this file.
  it("the bar's exit runs the program's exit; then the page says it is closing and stops every timer", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const { puente, raiz, reloj } = await abrirApp({ exit_app: () => null });
    const { escucharSalida } = await import("../src/ventana/salida");
    escucharSalida();
    await vi.advanceTimersByTimeAsync(10_000);
    await reloj.avanzar(10_000);
    expect(puente.de("errores_desde").length).toBeGreaterThan(1);
    expect(puente.de("obs_enlace").length).toBeGreaterThan(5);

    const salir = raiz.querySelector<HTMLButtonElement>('button[aria-label="Salir de david"]')!;
    await act(async () => salir.click());
    expect(puente.de("exit_app")).toEqual([undefined]);
    const antes = puente.llamadas.length;

    puente.emitir("appshell-exiting", null);
    await asentar();
    expect(texto(raiz, ".cerrando")).toBe("Cerrando…");
    expect(salir.disabled).toBe(true);
    expect((raiz.querySelector(".tarjeta button") as HTMLButtonElement | null)?.disabled).toBe(true);
    await vi.advanceTimersByTimeAsync(60_000);
    await reloj.avanzar(60_000);
    expect(puente.llamadas.length).toBe(antes);
  });
});
