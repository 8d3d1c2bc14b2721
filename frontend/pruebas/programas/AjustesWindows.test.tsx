// The PC tab's Windows settings and start-up programs on the fake bridge: each
// setting with how it stands and a button that says what it will do, a change
// with its detail and its undo through the plan undo, the rows read again
// after each, every button off while a change runs, failures in the
// streamer's words, and no internal name on screen.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { PlanDeshecho, ResultadoPlan } from "../../src/agente/plan/comandos";
import type { AjusteWindows, ProgramaInicio } from "../../src/programas/comandos";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { asentar, botones, limpiar, pulsar, rechaza } from "../soporte/puente";
import { diferida } from "../soporte/reloj";

afterEach(() => limpiar());

const fila = (accion: string, titulo: string, estado: string, activado: boolean | null, valor: string | number | null = null, admin = false): AjusteWindows => ({
  accion,
  titulo,
  estado,
  activado,
  valor,
  admin,
});

const AJUSTES: AjusteWindows[] = [
  fila("modo_juego", "Modo juego", "activado (por defecto)", true),
  fila("grabacion_xbox", "Grabación de Xbox en segundo plano", "sin configurar (Windows la trae activada)", true),
  fila("notificaciones", "Notificaciones", "silenciadas", false),
  fila("atenuar_comunicaciones", "Bajar el volumen en las llamadas", "no baja el volumen", false),
  fila("gpu_programacion", "Programación de GPU acelerada", "por defecto del controlador", null, null, true),
  fila("energia", "Plan de energía", "Equilibrado", null, "equilibrado"),
  fila("usb_suspension", "Suspensión selectiva de USB", "No lo pude leer", null),
  fila("raton_aceleracion", "Aceleración del ratón", "activada", true),
  fila("micro_volumen", "Volumen del micro en Windows", "37.5 %", null, 37.5),
];

const INTERNOS = ["modo_juego", "grabacion_xbox", "atenuar_comunicaciones", "gpu_programacion", "energia", "usb_suspension", "raton_aceleracion", "micro_volumen", "alto_rendimiento", "plan-", "inicio:"];

function resultado(que: string, detalle: string, ok = true, deshacer: string | null = "plan-123.json"): ResultadoPlan {
  return {
    hechos: ok ? 1 : 0,
    total: 1,
    entradas: [{ que, ok, detalle, inversoObs: null, respaldoDavid: null, inversoPc: ok ? ["registro", {}] : null, inversoAparato: null }],
    deshacer: ok ? deshacer : null,
    reiniciar: false,
    motivo: null,
    aviso: null,
    palabraDeshacer: null,
  };
}

const DESHECHO: PlanDeshecho = { pasos: [{ que: "Devolver «Desactivar el modo juego de Windows»", ok: true, detalle: null }], aplicados: 1, fallidos: 0 };

// Each call answers the next of `respuestas`; the last repeats.
function enOrden<T>(...respuestas: T[]) {
  let i = 0;
  return () => respuestas[Math.min(i++, respuestas.length - 1)];
}

const filaDe = (t: HTMLElement, accion: string) => t.querySelector<HTMLElement>(`[data-ajuste="${accion}"]`)!;
const botonDe = (f: HTMLElement) => f.querySelector<HTMLButtonElement>(".control-ajuste button")!;

async function cambiarControl(el: HTMLInputElement | HTMLSelectElement, valor: string | boolean, evento = "change") {
  await act(async () => {
    if (typeof valor === "boolean") (el as HTMLInputElement).checked = valor;
    else el.value = valor;
    el.dispatchEvent(new Event(evento, { bubbles: true }));
  });
  await asentar();
}

const visible = (t: HTMLElement) =>
  [...t.querySelectorAll("*")]
    .filter((n) => !n.closest("details"))
    .map((n) => [...n.childNodes].filter((c) => c.nodeType === 3).map((c) => c.textContent).join(""))
    .join(" ");

describe("Windows settings card", () => {
  it("shows each setting as it stands, changes one with its detail, reloads it, and undoes it through the plan undo", async () => {
    const cambio = diferida<ResultadoPlan>();
    const despues = AJUSTES.map((a) => (a.accion === "modo_juego" ? { ...a, estado: "desactivado", activado: false } : a));
    const { puente, raiz } = await abrirApp(
      {
        sistema_programas: () => [],
        sistema_inicio: () => [{ nombre: "Discord", activado: true, deMaquina: false, origen: "usuario" }],
        sistema_ajustes: enOrden(AJUSTES, despues, AJUSTES),
        sistema_cambiar_ajuste: () => cambio.promesa,
        david_deshacer_plan: () => DESHECHO,
      },
      "PC",
    );
    const t = tarjetas(raiz).get("Ajustes de Windows")!;
    expect([...t.querySelectorAll("[data-ajuste] .nombre")].map((n) => n.textContent)).toEqual(AJUSTES.map((a) => a.titulo));
    expect([...t.querySelectorAll("[data-ajuste] .estado-ajuste")].map((n) => n.textContent)).toEqual(AJUSTES.map((a) => a.estado));
    // Only the setting that asks for permission says so.
    expect([...t.querySelectorAll("[data-ajuste]")].filter((f) => f.querySelector(".aviso-admin")).map((f) => f.getAttribute("data-ajuste"))).toEqual([
      "gpu_programacion",
    ]);
    expect(texto(filaDe(t, "gpu_programacion"), ".aviso-admin")).toBe("Pide permiso de Windows y hace falta reiniciar");
    for (const interno of INTERNOS) expect(visible(t)).not.toContain(interno);

    // The switch shows how it stands: nothing to do until it is moved.
    const modo = filaDe(t, "modo_juego");
    expect(botonDe(modo).textContent).toBe("Activar el modo juego");
    expect(botonDe(modo).disabled).toBe(true);
    await cambiarControl(modo.querySelector<HTMLInputElement>('input[role="switch"]')!, false);
    expect(botonDe(modo).textContent).toBe("Desactivar el modo juego");
    expect(botonDe(modo).disabled).toBe(false);
    // A setting that could not be read can still be set either way.
    expect(botonDe(filaDe(t, "usb_suspension")).textContent).toBe("Desactivar la suspensión selectiva de USB");
    expect(botonDe(filaDe(t, "usb_suspension")).disabled).toBe(false);

    await pulsar(modo, "Desactivar el modo juego");
    expect(puente.de("sistema_cambiar_ajuste")).toEqual([{ accion: "modo_juego", argumentos: { activar: false } }]);
    // One change at a time: every button of the tab's two cards waits, and the row says why.
    expect(texto(modo, ".cambiando")).toBe("Cambiándolo en Windows…");
    expect(botonDe(modo).textContent).toBe("Cambiando…");
    const inicio = tarjetas(raiz).get("Programas que arrancan con Windows")!;
    for (const b of [...botones(t), ...botones(inicio)]) expect(b.disabled, b.textContent ?? "").toBe(true);
    for (const s of inicio.querySelectorAll<HTMLInputElement>("input")) expect(s.disabled).toBe(true);

    cambio.resolver(resultado("Desactivar el modo juego de Windows", "modo juego desactivado"));
    await asentar();
    expect(puente.de("sistema_ajustes")).toHaveLength(2);
    const modoDespues = filaDe(t, "modo_juego");
    expect(texto(modoDespues, ".estado-ajuste")).toBe("desactivado");
    expect(modoDespues.querySelector<HTMLInputElement>('input[role="switch"]')!.checked).toBe(false);
    expect(texto(modoDespues, ".recibo .titulo-recibo")).toBe("Desactivar el modo juego de Windows");
    expect(texto(modoDespues, ".recibo .cambio")).toBe("modo juego desactivado");
    expect(botones(t).filter((b) => b.textContent === "Actualizar")[0].disabled).toBe(false);

    await pulsar(modoDespues, "Deshacer");
    expect(puente.de("david_deshacer_plan")).toEqual([{ archivo: "plan-123.json" }]);
    expect(texto(filaDe(t, "modo_juego"), ".deshecho")).toBe("Devuelto como estaba.");
    expect(filaDe(t, "modo_juego").querySelector(".boton-deshacer")).toBeNull();
    expect(puente.de("sistema_ajustes")).toHaveLength(3);
    expect(texto(filaDe(t, "modo_juego"), ".estado-ajuste")).toBe("activado (por defecto)");
  });

  it("sends the power plan chosen and the microphone's percentage only when it is one from 0 to 100", async () => {
    const { puente, raiz } = await abrirApp(
      {
        sistema_programas: () => [],
        sistema_inicio: () => [],
        sistema_ajustes: () => AJUSTES,
        sistema_cambiar_ajuste: () => resultado("Plan de energía: Máximo rendimiento", "plan de energía: Máximo rendimiento"),
      },
      "PC",
    );
    const t = tarjetas(raiz).get("Ajustes de Windows")!;
    const energia = filaDe(t, "energia");
    const select = energia.querySelector("select")!;
    expect(select.value).toBe("equilibrado");
    expect(botonDe(energia).disabled).toBe(true);
    expect([...select.querySelectorAll("option")].map((o) => o.textContent)).toEqual([
      "Elige un plan",
      "Equilibrado",
      "Alto rendimiento",
      "Economizador",
      "Máximo rendimiento",
    ]);
    await cambiarControl(select, "maximo");
    await pulsar(energia, "Poner el plan Máximo rendimiento");

    const micro = filaDe(t, "micro_volumen");
    const campo = micro.querySelector<HTMLInputElement>('input[type="number"]')!;
    expect(campo.value).toBe("37.5");
    for (const [tecleado, boton, activo] of [
      ["150", "Pon un número de 0 a 100", false],
      ["-3", "Pon un número de 0 a 100", false],
      ["37.5", "Poner el micro al 37.5 %", false],
      ["40", "Poner el micro al 40 %", true],
    ] as const) {
      await cambiarControl(campo, tecleado, "input");
      expect(botonDe(micro).textContent, tecleado).toBe(boton);
      expect(botonDe(micro).disabled, tecleado).toBe(!activo);
    }
    await pulsar(micro, "Poner el micro al 40 %");
    expect(puente.de("sistema_cambiar_ajuste")).toEqual([
      { accion: "energia", argumentos: { plan: "maximo" } },
      { accion: "micro_volumen", argumentos: { porcentaje: 40 } },
    ]);
  });

  it("tells a refused change, a step Windows did not do and an undo that failed in the streamer's words", async () => {
    const sinPermiso = "No diste permiso en la ventana de Windows, así que no cambié nada.";
    const { raiz } = await abrirApp(
      {
        sistema_programas: () => [],
        sistema_inicio: () => [],
        sistema_ajustes: () => AJUSTES,
        sistema_cambiar_ajuste: (() => {
          const siguiente = enOrden(
            null,
            resultado("Activar la programación de GPU acelerada (pide permiso y reiniciar)", sinPermiso, false),
            resultado("Volver a mostrar las notificaciones de Windows", "notificaciones activadas"),
          );
          return () => {
            const r = siguiente();
            if (r === null) throw "Ya estoy cambiando otro ajuste de Windows: espera a que termine.";
            return r;
          };
        })(),
        david_deshacer_plan: rechaza("No encuentro ese plan. Puede que se haya borrado."),
      },
      "PC",
    );
    const t = tarjetas(raiz).get("Ajustes de Windows")!;
    const raton = filaDe(t, "raton_aceleracion");
    await cambiarControl(raton.querySelector<HTMLInputElement>('input[role="switch"]')!, false);
    await pulsar(raton, "Quitar la aceleración del ratón");
    expect(texto(filaDe(t, "raton_aceleracion"), ".error")).toBe("Ya estoy cambiando otro ajuste de Windows: espera a que termine.");

    const gpu = filaDe(t, "gpu_programacion");
    await cambiarControl(gpu.querySelector<HTMLInputElement>('input[role="switch"]')!, true);
    await pulsar(gpu, "Activar la programación de GPU");
    expect(texto(filaDe(t, "gpu_programacion"), ".error")).toBe(sinPermiso);
    expect(filaDe(t, "gpu_programacion").querySelector(".boton-deshacer")).toBeNull();

    const avisos = filaDe(t, "notificaciones");
    await cambiarControl(avisos.querySelector<HTMLInputElement>('input[role="switch"]')!, true);
    await pulsar(avisos, "Volver a mostrar las notificaciones");
    await pulsar(filaDe(t, "notificaciones"), "Deshacer");
    expect(texto(filaDe(t, "notificaciones"), ".error")).toBe("No encuentro ese plan. Puede que se haya borrado.");
    // It can be tried again.
    expect(filaDe(t, "notificaciones").querySelector<HTMLButtonElement>(".boton-deshacer")!.disabled).toBe(false);
  });

  it("says when the settings cannot be read", async () => {
    const { raiz } = await abrirApp(
      { sistema_programas: () => [], sistema_inicio: () => [], sistema_ajustes: rechaza("no pude lanzar powershell: no existe") },
      "PC",
    );
    expect(texto(tarjetas(raiz).get("Ajustes de Windows")!, ".error")).toBe("no pude lanzar powershell: no existe");
    expect(texto(tarjetas(raiz).get("Programas que arrancan con Windows")!, "p.suave")).toBe("No arranca ningún programa con Windows.");
  });

  it("says once that these are Windows' settings when none could be read, and nothing reads as set", async () => {
    const todas = ["modo_juego", "notificaciones", "energia"].map((a) => fila(a, a, "No lo pude leer", null));
    const { raiz } = await abrirApp(
      { sistema_programas: () => [], sistema_inicio: rechaza("Este sistema no es Windows: no hay programas que arranquen con Windows que leer ni cambiar."), sistema_ajustes: () => todas },
      "PC",
    );
    const t = tarjetas(raiz).get("Ajustes de Windows")!;
    expect(t.querySelectorAll(".sin-windows")).toHaveLength(1);
    expect(texto(t, ".sin-windows")).toContain("Son ajustes de Windows");
    expect(t.querySelectorAll('input[role="switch"]:checked')).toHaveLength(0);
    expect(texto(tarjetas(raiz).get("Programas que arrancan con Windows")!, ".error")).toContain("Este sistema no es Windows");
  });
});

describe("start-up programs card", () => {
  it("switches a program off with its detail, the switch following Windows, and undoes it", async () => {
    const cambio = diferida<ResultadoPlan>();
    const antes: ProgramaInicio[] = [
      { nombre: "Discord", activado: true, deMaquina: false, origen: "usuario" },
      // A 32-bit program of the machine of the same name as a user's folder item.
      { nombre: "Steam", activado: false, deMaquina: true, origen: "maquina32" },
      { nombre: "Steam", activado: true, deMaquina: false, origen: "carpeta" },
    ];
    const apagado = [{ ...antes[0], activado: false }, antes[1], antes[2]];
    const { puente, raiz } = await abrirApp(
      {
        sistema_programas: () => [],
        sistema_ajustes: () => AJUSTES,
        sistema_inicio: enOrden(antes, apagado, antes),
        sistema_cambiar_ajuste: () => cambio.promesa,
        david_deshacer_plan: () => ({ ...DESHECHO, pasos: [{ que: "Devolver «Discord»", ok: true, detalle: null }] }),
      },
      "PC",
    );
    const t = tarjetas(raiz).get("Programas que arrancan con Windows")!;
    const discord = () => t.querySelector<HTMLElement>('[data-programa="Discord"]')!;
    const steams = Array.from(t.querySelectorAll<HTMLElement>('[data-programa="Steam"]'));
    const steam = steams[0]!;
    const steamCarpeta = steams[1]!;
    expect(texto(discord(), ".estado-ajuste")).toBe("arranca con Windows");
    expect(texto(steam, ".estado-ajuste")).toBe("no arranca");
    expect(texto(steam, ".aviso-admin")).toBe("de todos los usuarios: pide permiso de Windows");
    expect(discord().querySelector(".aviso-admin")).toBeNull();

    await cambiarControl(discord().querySelector<HTMLInputElement>('input[role="switch"]')!, false);
    expect(puente.de("sistema_cambiar_ajuste")).toEqual([
      { accion: "inicio", argumentos: { programa: "Discord", activar: false, origen: "usuario" } },
    ]);
    // Until Windows did it the switch shows how it stands, and nothing else can be changed.
    expect(discord().querySelector<HTMLInputElement>('input[role="switch"]')!.checked).toBe(true);
    expect(texto(discord(), ".estado-ajuste")).toBe("Cambiando…");
    for (const s of raiz.querySelectorAll<HTMLInputElement>(".inicio-windows input, .ajustes-windows input, .ajustes-windows select")) expect(s.disabled).toBe(true);
    for (const b of botones(tarjetas(raiz).get("Ajustes de Windows")!)) expect(b.disabled).toBe(true);

    cambio.resolver(resultado("Quitar que «Discord» arranque con Windows", "«Discord» ya no arranca con Windows"));
    await asentar();
    expect(discord().querySelector<HTMLInputElement>('input[role="switch"]')!.checked).toBe(false);
    expect(texto(discord(), ".estado-ajuste")).toBe("no arranca");
    expect(texto(discord(), ".recibo .cambio")).toBe("«Discord» ya no arranca con Windows");

    await pulsar(discord(), "Deshacer");
    expect(puente.de("david_deshacer_plan")).toEqual([{ archivo: "plan-123.json" }]);
    expect(texto(discord(), ".deshecho")).toBe("Devuelto como estaba.");
    expect(texto(discord(), ".estado-ajuste")).toBe("arranca con Windows");
    expect(puente.de("sistema_inicio")).toHaveLength(3);

    // Each of two programs of one name is switched where it is.
    cambio.resolver(resultado("Quitar que «Steam» arranque con Windows", "«Steam» ya no arranca con Windows"));
    await cambiarControl(steamCarpeta.querySelector<HTMLInputElement>('input[role="switch"]')!, false);
    const enviados = puente.de("sistema_cambiar_ajuste");
    expect(enviados[enviados.length - 1]).toEqual({
      accion: "inicio",
      argumentos: { programa: "Steam", activar: false, origen: "carpeta" },
    });
  });
});
