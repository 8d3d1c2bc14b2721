// The Cuenta tab through the fake bridge: signing in and out, deleting with a
// confirmation, the Discord servers, the notices with their events, the
// questionnaire when one is open, updates with their progress, and the
// device report to read and copy.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it, vi } from "vitest";
import { abrirApp, tarjetas, texto, type Comandos } from "../soporte/app";
import { asentar, botones, limpiar, pulsar, rechaza } from "../soporte/puente";

afterEach(() => limpiar());

const DENTRO = { conectado: true, nombre: "lauragamer", proveedores: ["twitch", "discord"] };
const FUERA = { conectado: false };

async function abrirCuenta(comandos: Comandos) {
  const r = await abrirApp({ david_cuenta_estado: () => FUERA, ...comandos }, "Cuenta");
  const abiertas: string[] = [];
  window.__APPSHELL__!.opener.openUrl = async (url: string) => (abiertas.push(url), null);
  return { ...r, abiertas };
}

async function escribir(campo: HTMLInputElement, valor: string) {
  await act(async () => {
    campo.value = valor;
    campo.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await asentar();
}

async function enviar(form: HTMLFormElement) {
  await act(async () => {
    form.dispatchEvent(new Event("submit", { bubbles: true, cancelable: true }));
  });
  await asentar();
}

describe("Cuenta tab: the account", () => {
  it("signs in through the browser with the checked address, then reads the state again", async () => {
    let estado: unknown = FUERA;
    const { raiz, puente, abiertas } = await abrirCuenta({
      david_cuenta_estado: () => estado,
      david_cuenta_entrar: () => "https://id.twitch.tv/oauth2/authorize?client_id=x",
      david_servidores: () => ({ servidores: [] }),
    });
    expect(texto(raiz, ".estado-cuenta")).toBe("No has entrado en tu cuenta de david.");
    await pulsar(raiz, "Entrar con Twitch");
    expect(puente.de("david_cuenta_entrar")).toEqual([{ proveedor: "twitch", idioma: "es" }]);
    expect(abiertas).toEqual(["https://id.twitch.tv/oauth2/authorize?client_id=x"]);

    estado = DENTRO;
    await pulsar(raiz, "Ya entré");
    expect(texto(raiz, ".estado-cuenta")).toBe("Has entrado como lauragamer. Con Twitch y Discord.");
    expect(tarjetas(raiz).has("Servidores de Discord")).toBe(true);
  });

  it("says why the account could not be read, and looks again on request", async () => {
    let intentos = 0;
    const { raiz } = await abrirCuenta({
      david_cuenta_estado: () => {
        if (++intentos === 1) throw "No pude hablar con la nube de david: no hay conexión.";
        return FUERA;
      },
    });
    expect(texto(raiz, ".cuenta .error")).toBe("No pude hablar con la nube de david: no hay conexión.");
    await pulsar(raiz, "Volver a mirar");
    expect(texto(raiz, ".estado-cuenta")).toBe("No has entrado en tu cuenta de david.");
  });

  it("opens nothing when the program refuses the address, and says why", async () => {
    const refusal = "El servidor de david devolvió una dirección que no es de Discord ni de Twitch.";
    const { raiz, abiertas } = await abrirCuenta({ david_cuenta_entrar: rechaza(refusal) });
    await pulsar(raiz, "Entrar con Discord");
    expect(abiertas).toEqual([]);
    expect(texto(raiz, ".cuenta .error")).toBe(refusal);
    expect(raiz.textContent).not.toContain("Ya entré");
  });

  it("signs out, unlinks a provider, and deletes only after the confirmation", async () => {
    let estado: unknown = DENTRO;
    const { raiz, puente } = await abrirCuenta({
      david_cuenta_estado: () => estado,
      david_cuenta_quitar: () => ({ ok: true }),
      david_cuenta_salir: () => ((estado = FUERA), { ok: true }),
      david_cuenta_eliminar: () => ((estado = FUERA), { ok: true }),
      david_servidores: () => [],
    });
    await pulsar(raiz, "Quitar Discord");
    expect(puente.de("david_cuenta_quitar")).toEqual([{ proveedor: "discord" }]);

    await pulsar(raiz, "Eliminar cuenta");
    expect(puente.de("david_cuenta_eliminar")).toHaveLength(0);
    await pulsar(raiz, "Cancelar");
    expect(raiz.querySelector(".confirmar")).toBeNull();
    await pulsar(raiz, "Eliminar cuenta");
    await pulsar(raiz, "Sí, eliminarla");
    expect(puente.de("david_cuenta_eliminar")).toHaveLength(1);
    expect(texto(raiz, ".estado-cuenta")).toBe("No has entrado en tu cuenta de david.");

    estado = DENTRO;
    limpiar();
    const otra = await abrirCuenta({ david_cuenta_estado: () => estado, david_cuenta_salir: () => ((estado = FUERA), {}), david_servidores: () => [] });
    await pulsar(otra.raiz, "Salir de la cuenta");
    expect(otra.puente.de("david_cuenta_salir")).toHaveLength(1);
    expect(texto(otra.raiz, ".estado-cuenta")).toBe("No has entrado en tu cuenta de david.");
  });

  it("lists the servers, removes one by its id and adds one through the browser", async () => {
    let lista = [{ id: "123456789012345678", nombre: "Mi comunidad" }];
    const { raiz, puente, abiertas } = await abrirCuenta({
      david_cuenta_estado: () => DENTRO,
      david_servidores: () => ({ servidores: lista }),
      david_servidores_quitar: () => ((lista = []), { ok: true }),
      david_servidores_meter: () => "https://discord.com/oauth2/authorize?guild=1",
    });
    expect(texto(raiz, ".lista-servidores")).toContain("Mi comunidad");
    await pulsar(raiz, "Quitar");
    expect(puente.de("david_servidores_quitar")).toEqual([{ id: "123456789012345678" }]);
    expect(texto(raiz, ".servidores .suave")).toBe("Todavía no has añadido ningún servidor.");

    await escribir(raiz.querySelector<HTMLInputElement>(".servidores input[name=canal]")!, "  avisos ");
    await pulsar(raiz, "Añadir un servidor");
    expect(puente.de("david_servidores_meter")).toEqual([{ idioma: "es", canal: "  avisos " }]);
    expect(abiertas).toEqual(["https://discord.com/oauth2/authorize?guild=1"]);
  });
});

describe("Cuenta tab: notices and questionnaire", () => {
  it("shows the notices, tells the cloud each was seen once, and closes one", async () => {
    const { raiz, puente, abiertas } = await abrirCuenta({
      david_avisos: () => ({
        avisos: [
          { id: "a1", titulo: "Novedad", texto: "Ya puedes diseñar escenas.", enlace: "https://david.example/novedades" },
          { id: "a2", texto: "Mantenimiento el martes.", enlace: "http://no.seguro/" },
          { id: "roto" },
        ],
      }),
      david_aviso_evento: () => ({ ok: true }),
    });
    const avisos = raiz.querySelectorAll(".aviso");
    expect(avisos).toHaveLength(2);
    expect(puente.de("david_aviso_evento")).toEqual([
      { id: "a1", tipo: "visto" },
      { id: "a2", tipo: "visto" },
    ]);
    // Only an https link is offered.
    expect(botones(avisos[1] as HTMLElement).map((b) => b.textContent)).toEqual(["Cerrar aviso"]);
    await pulsar(raiz, "Ver más");
    expect(abiertas).toEqual(["https://david.example/novedades"]);
    await act(async () => botones(avisos[0] as HTMLElement).find((b) => b.textContent === "Cerrar aviso")!.click());
    await asentar();
    expect(raiz.querySelectorAll(".aviso")).toHaveLength(1);
    expect(puente.de("david_aviso_evento").slice(2)).toEqual([
      { id: "a1", tipo: "abierto" },
      { id: "a1", tipo: "cerrado" },
    ]);
  });

  it("shows no notices card without notices, nor a questionnaire that is not open", async () => {
    const { raiz } = await abrirCuenta({ david_avisos: () => [], david_cuestionario_leer: () => ({ abierto: false }) });
    expect(tarjetas(raiz).has("Avisos")).toBe(false);
    expect(tarjetas(raiz).has("Cuéntanos de ti")).toBe(false);
  });

  it("fills an open questionnaire with what was saved and sends the answers", async () => {
    const { raiz, puente } = await abrirCuenta({
      david_cuestionario_leer: () => ({ abierto: true, respuestas: { canal: "lauragamer", juego: "Minecraft" } }),
      david_cuestionario_guardar: () => ({ ok: true }),
    });
    const form = raiz.querySelector<HTMLFormElement>(".cuestionario form")!;
    expect(form.querySelector<HTMLInputElement>("input[name=canal]")!.value).toBe("lauragamer");
    await escribir(form.querySelector<HTMLInputElement>("input[name=seguidores]")!, "1200");
    await enviar(form);
    expect(puente.de("david_cuestionario_guardar")).toEqual([
      { respuestas: { canal: "lauragamer", juego: "Minecraft", seguidores: 1200 } },
    ]);
    expect(texto(raiz, ".cuestionario .hecho")).toBe("¡Gracias! Guardamos tus respuestas.");
  });
});

describe("Cuenta tab: updates", () => {
  it("says when there is nothing newer, and says the shell's English refusal in Spanish", async () => {
    const { raiz } = await abrirCuenta({ check_for_update: () => null });
    await pulsar(raiz, "Buscar actualizaciones");
    expect(texto(raiz, ".actualizaciones .oferta")).toBe("Tienes la última versión.");
    limpiar();
    const otra = await abrirCuenta({ check_for_update: rechaza("Configuration required: configure a separate HTTPS API") });
    await pulsar(otra.raiz, "Buscar actualizaciones");
    expect(texto(otra.raiz, ".actualizaciones .error")).toBe("La dirección de la nube de david no está bien configurada en esta versión.");
  });

  it("downloads with progress and shows where the verified package was kept", async () => {
    let terminar: (v: string) => void = () => {};
    const { raiz, puente } = await abrirCuenta({
      check_for_update: () => ({ version: "0.4.0", current_version: "0.3.7", notes: "Escenas nuevas.", required: false }),
      install_update: () => new Promise<string>((r) => (terminar = r)),
    });
    await pulsar(raiz, "Buscar actualizaciones");
    expect(texto(raiz, ".oferta p")).toBe("Hay una versión nueva: 0.4.0 (tienes la 0.3.7).");
    await pulsar(raiz, "Descargar e instalar");
    await act(async () => puente.emitir("appshell://update-progress", { downloaded: 5242880, total: 10485760, phase: "downloading" }));
    expect(texto(raiz, ".progreso span")).toBe("Descargando: 5 de 10 MB");
    await act(async () => puente.emitir("appshell://update-progress", { downloaded: 0, total: null, phase: "installing" }));
    expect(texto(raiz, ".progreso span")).toBe("Comprobando la firma e instalando…");
    const kept = "La versión 0.4.0 está verificada y guardada en /home/laura/.local/share/david/actualizaciones/david-0.4.0.AppImage.";
    terminar(kept);
    await asentar();
    expect(texto(raiz, ".actualizaciones .resultado")).toBe(kept);
    expect(raiz.querySelector(".progreso")).toBeNull();
  });
});

describe("Cuenta tab: device report", () => {
  const informe = {
    collection_errors: ["inventory_timeout", "gpu_driver_missing"],
    collection_status: "partial",
    cpu: "AMD Ryzen 5 5600X",
    cpu_cores: 6,
    cpu_threads: 12,
    gpus: [{ device_id: 9476, name: "NVIDIA GeForce RTX 3060", source: "dxgi", vendor_id: 4318, vram_mb: 12288, vram_source: "dxgi_dedicated" }],
    ram_gb: 31.93,
    os: "Microsoft Windows 11 Pro",
    os_version: "10.0.22631",
    os_arch: "64 bits",
    report_version: 4,
  };

  it("reads the report in Spanish, without its internal codes, and copies it whole", async () => {
    const copiar = vi.fn(async (_t: string) => {});
    Object.defineProperty(navigator, "clipboard", { value: { writeText: copiar }, configurable: true });
    const { raiz, puente } = await abrirCuenta({ shell_collect_device_report: () => informe });
    await pulsar(raiz, "Ver informe del equipo");
    expect(puente.de("shell_collect_device_report")).toHaveLength(1);
    const tarjeta = tarjetas(raiz).get("Informe del equipo")!;
    const lineas = [...tarjeta.querySelectorAll(".lineas-informe div")].map((d) => d.textContent);
    expect(lineas).toEqual([
      "ProcesadorAMD Ryzen 5 5600X (6 núcleos, 12 hilos)",
      "Memoria31,93 GB",
      "WindowsMicrosoft Windows 11 Pro (10.0.22631, 64 bits)",
      "Tarjeta gráficaNVIDIA GeForce RTX 3060, 12.288 MB de vídeo, sin controlador conocido",
    ]);
    expect([...tarjeta.querySelectorAll(".faltas li")].map((l) => l.textContent)).toEqual([
      "PowerShell tardó más de 12 segundos y lo paré.",
      "Falta el controlador de alguna tarjeta gráfica.",
    ]);
    expect(tarjeta.textContent).not.toMatch(/inventory_|_missing|dxgi/);
    await pulsar(raiz, "Copiar informe");
    expect(JSON.parse(copiar.mock.calls[0][0])).toEqual(informe);
    expect(texto(raiz, ".copiado")).toBe("Copiado. Pégalo donde te lo pidan.");
  });
});

describe("Cuenta tab: badge", () => {
  it("adds the badge in the chosen shape and says where it went, or why not", async () => {
    const { raiz, puente } = await abrirCuenta({ david_sello_anadir: () => "Puse el sello de david en la escena «Juego» como «Sello de david»." });
    const select = raiz.querySelector<HTMLSelectElement>(".sello select")!;
    await act(async () => {
      select.value = "vertical";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(raiz, "Añadir a la escena");
    expect(puente.de("david_sello_anadir")).toEqual([{ formato: "vertical" }]);
    expect(texto(raiz, ".sello .hecho")).toBe("Puse el sello de david en la escena «Juego» como «Sello de david».");
    limpiar();
    const otra = await abrirCuenta({ david_sello_anadir: rechaza("david no está conectado a OBS todavía") });
    await pulsar(otra.raiz, "Añadir a la escena");
    expect(texto(otra.raiz, ".sello .error")).toBe("david no está conectado a OBS todavía");
  });
});
