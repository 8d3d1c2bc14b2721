// The conversation view on a fake bridge: every shape of answer the back end
// gives (text, looks, a permission question, a plan, the rule table's
// decision, a failure), what the AI is sent back as history, and the copy of
// the conversation on disk.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import type { Conversacion, RespuestaAgente } from "../../../src/agente/conversacion/comandos";
import { useConversacion } from "../../../src/agente/conversacion/useConversacion";
import { VistaConversacion } from "../../../src/agente/conversacion/VistaConversacion";
import type { Plan } from "../../../src/agente/plan/tipos";
import { abrirApp } from "../../soporte/app";
import { asentar, instalarPuente, limpiar, montar, pulsar, rechaza } from "../../soporte/puente";
import { RelojManual } from "../../soporte/reloj";

afterEach(() => limpiar());

type Comandos = Record<string, (a: Record<string, unknown> | undefined) => unknown>;

function respuesta(extra: Partial<RespuestaAgente> = {}): RespuestaAgente {
  return {
    tipo: "agente",
    texto: "Tu micro está bien.",
    plan: null,
    miradas: [],
    apuntado: [],
    modelo: "modelo-prueba",
    consumo: { entrada: 1200, salida: 300, cache: 0, escrito: 0, escrito1h: 0, dolares: 0.0123, estimado: false },
    tiempos: { verObs: 40, modelo: [900], total: 1234 },
    contexto: 5000,
    permiso: null,
    chequeo: null,
    ...extra,
  };
}

const PLAN: Plan = {
  id: "plan-1",
  titulo: "Quitar el silencio del micro",
  pasos: [
    {
      que: "Activar el micro",
      accion: { tipo: "obs", peticion: "SetInputMute", datos: { inputName: "Mic", inputMuted: false } },
      riesgo: "cambia",
      agente: "eco",
      admin: false,
      reversible: true,
    },
  ],
  palabra: null,
  creado: 1700000000,
};

// A command whose answer the test gives when it wants.
function diferido<T>() {
  let resolver!: (v: T) => void;
  let rechazar!: (e: unknown) => void;
  const promesa = new Promise<T>((s, f) => {
    resolver = s;
    rechazar = f;
  });
  return { promesa, resolver, rechazar };
}

function Prueba({ reloj }: { reloj: RelojManual }) {
  const control = useConversacion(reloj);
  return <VistaConversacion control={control} />;
}

// The view with a conversation on disk (none unless given) and the fake's
// saves collected.
async function abrir(comandos: Comandos, guardada: Conversacion | null = null) {
  const guardadas: Conversacion[] = [];
  const puente = instalarPuente({
    david_conversacion_cargar: () => guardada,
    david_conversacion_guardar: (a) => {
      guardadas.push(a!.conversacion as Conversacion);
      return null;
    },
    david_conversacion_archivar: () => null,
    ...comandos,
  });
  const raiz = await montar(<Prueba reloj={new RelojManual()} />);
  return { puente, raiz, guardadas };
}

async function escribir(raiz: HTMLElement, texto: string) {
  const caja = raiz.querySelector<HTMLTextAreaElement>("textarea[name=mensaje]")!;
  await act(async () => {
    caja.value = texto;
    caja.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await pulsar(raiz, "Enviar");
}

const textos = (raiz: HTMLElement, selector: string) => [...raiz.querySelectorAll(selector)].map((x) => x.textContent);

describe("conversation", () => {
  it("sends the history with the message, shows the thinking state, then the answer with its cost, and saves", async () => {
    const turno = diferido<RespuestaAgente>();
    const guardada: Conversacion = {
      id: "c1",
      empezada: 1700000000,
      tokens: 10,
      recuerdos: [
        { de: "usuario", texto: "hola" },
        { de: "david", texto: "Hola.\n\n(Le enseñé el plan «X».)", visible: "Hola." },
        { de: "usuario", texto: "(No te doy permiso para mirar: tu hardware.)" },
      ],
    };
    const { puente, raiz, guardadas } = await abrir({ david_conversar: () => turno.promesa }, guardada);
    expect(textos(raiz, ".mensaje .texto")).toEqual(["hola", "Hola.", "(No te doy permiso para mirar: tu hardware.)"]);
    expect(raiz.querySelector(".mensaje.nota")?.textContent).toContain("No te doy permiso");

    await escribir(raiz, "¿cómo va mi micro?");
    expect(puente.de("david_conversar")).toEqual([
      {
        historial: [
          { de: "usuario", texto: "hola" },
          { de: "david", texto: "Hola.\n\n(Le enseñé el plan «X».)" },
          { de: "usuario", texto: "(No te doy permiso para mirar: tu hardware.)" },
        ],
        mensaje: "¿cómo va mi micro?",
      },
    ]);
    expect(raiz.querySelector(".pensando")?.textContent).toContain("david está pensando…");
    expect(raiz.querySelector<HTMLButtonElement>("button[type=submit]")!.disabled).toBe(true);
    expect(raiz.querySelector<HTMLTextAreaElement>("textarea")!.value).toBe("");

    turno.resolver(respuesta());
    await asentar();
    expect(raiz.querySelector(".pensando")).toBeNull();
    const ultima = [...raiz.querySelectorAll(".mensaje.david")].pop()!;
    expect(ultima.querySelector(".texto")?.textContent).toBe("Tu micro está bien.");
    expect(ultima.querySelector(".coste")?.textContent).toBe("modelo-prueba · 0,0123 USD · 1,2 s");
    expect(guardadas).toHaveLength(1);
    expect(guardadas[0]).toEqual({
      id: "c1",
      empezada: 1700000000,
      tokens: 1510,
      recuerdos: [...guardada.recuerdos, { de: "usuario", texto: "¿cómo va mi micro?" }, { de: "david", texto: "Tu micro está bien." }],
    });
  });

  it("shows each look as a line with its outcome and time, the detail on request, and the notes taken", async () => {
    const r = respuesta({
      miradas: [
        { titulo: "Mirar el audio", detalle: "", ok: true, ms: 85 },
        { titulo: "Mirar OBS", detalle: "OBS contestó con un error: 600", ok: false, ms: 1500 },
        { titulo: "Habilidad «optimizar-windows»", detalle: "Deja Windows listo para emitir.", ok: true, ms: 0 },
      ],
      apuntado: ["Usa un micro USB"],
      consumo: { ...respuesta().consumo, dolares: 0.004, estimado: true },
    });
    const { raiz } = await abrir({ david_conversar: () => r });
    await escribir(raiz, "mira el audio");
    const lineas = [...raiz.querySelectorAll(".mirada")];
    expect(lineas.map((l) => l.getAttribute("data-ok"))).toEqual(["si", "no", "si"]);
    // A skill is one of david's guides by its description; its id only in the detail.
    expect(lineas.map((l) => l.querySelector(".titulo")?.textContent)).toEqual(["Mirar el audio", "Mirar OBS", "Seguir una de las guías de david"]);
    expect(lineas[2].querySelector("details .detalle")?.textContent).toBe("Deja Windows listo para emitir. (Habilidad «optimizar-windows»)");
    expect(lineas.map((l) => l.querySelector(".ms")?.textContent)).toEqual(["85 ms", "1,5 s", "0 ms"]);
    expect(lineas[0].querySelector("details")).toBeNull();
    expect(lineas[1].querySelector("details .detalle")?.textContent).toBe("OBS contestó con un error: 600");
    expect(raiz.querySelector(".apuntado")?.textContent).toBe("Apunté: «Usa un micro USB»");
    expect(raiz.querySelector(".coste")?.textContent).toBe("modelo-prueba · 0,004 USD (estimado) · 1,2 s");
  });

  it("a plan shows as the plan card and the AI is told on its next turn what it showed", async () => {
    const { puente, raiz, guardadas } = await abrir({
      david_conversar: (a) => (a!.mensaje === "arréglalo" ? respuesta({ texto: "Esto es lo que haría:", plan: PLAN }) : respuesta()),
    });
    await escribir(raiz, "arréglalo");
    const tarjeta = raiz.querySelector(".mensaje.david .tarjeta.plan")!;
    expect(tarjeta.getAttribute("data-plan")).toBe("plan-1");
    expect(tarjeta.querySelector("h2")?.textContent).toBe("Quitar el silencio del micro");
    const esperado = "Esto es lo que haría:\n\n(Le enseñé el plan «Quitar el silencio del micro»: Activar el micro. Todavía no se ha hecho.)";
    expect(guardadas[0].recuerdos[1]).toEqual({ de: "david", texto: esperado, visible: "Esto es lo que haría:" });
    await escribir(raiz, "¿y ahora?");
    expect((puente.de("david_conversar")[1]!.historial as unknown[])[1]).toEqual({ de: "david", texto: esperado });
  });

  describe("permission question", () => {
    const pide = respuesta({
      texto: "Necesito mirar tu hardware y tu red.",
      permiso: {
        id: "permiso-1700000000",
        lecturas: [
          { id: "hardware", es: "tu hardware", en: "your hardware" },
          { id: "red", es: "tu red", en: "your network" },
        ],
      },
    });

    it("a yes answers the request and lets the AI go on at once", async () => {
      const { puente, raiz } = await abrir({
        david_conversar: (a) => (a!.mensaje === "¿por qué va lento?" ? pide : respuesta({ texto: "Tu red va justa." })),
        david_permiso: () => ["hardware", "red"],
      });
      await escribir(raiz, "¿por qué va lento?");
      expect(textos(raiz, ".permiso li")).toEqual(["tu hardware", "tu red"]);
      await pulsar(raiz, "Sí, puedes mirarlo");
      expect(puente.de("david_permiso")).toEqual([{ id: "permiso-1700000000", aceptar: true }]);
      expect(raiz.querySelector(".permiso .ok")?.textContent).toBe("Le diste permiso.");
      expect(raiz.querySelector(".permiso button")).toBeNull();
      const segunda = puente.de("david_conversar")[1]!;
      expect(segunda.mensaje).toBe("(Te doy permiso para mirar: tu hardware, tu red. Sigue con lo que me estabas mirando.)");
      expect((segunda.historial as { texto: string }[])[1].texto).toBe(
        "Necesito mirar tu hardware y tu red.\n\n(Le pedí permiso para mirar: tu hardware, tu red.)",
      );
      expect(textos(raiz, ".mensaje.david .texto").pop()).toBe("Tu red va justa.");
    });

    it("a no answers the request, starts no turn and stays in the conversation", async () => {
      const { puente, raiz, guardadas } = await abrir({ david_conversar: () => pide, david_permiso: () => [] });
      await escribir(raiz, "¿por qué va lento?");
      await pulsar(raiz, "No");
      expect(puente.de("david_permiso")).toEqual([{ id: "permiso-1700000000", aceptar: false }]);
      expect(puente.de("david_conversar")).toHaveLength(1);
      expect(raiz.querySelector(".permiso .suave")?.textContent).toBe("No le diste permiso.");
      expect(guardadas.pop()!.recuerdos.pop()).toEqual({ de: "usuario", texto: "(No te doy permiso para mirar: tu hardware, tu red.)" });
    });

    it("a request that is no longer active says so and can be answered no more", async () => {
      const { puente, raiz } = await abrir({
        david_conversar: () => pide,
        david_permiso: rechaza("Esa petición de permiso ya no está activa."),
      });
      await escribir(raiz, "¿por qué va lento?");
      await pulsar(raiz, "Sí, puedes mirarlo");
      expect(raiz.querySelector(".permiso .error")?.textContent).toBe("Esa petición de permiso ya no está activa.");
      expect(puente.de("david_conversar")).toHaveLength(1);
    });
  });

  it("without AI the rule table's decision shows as the action chat shows it", async () => {
    const { raiz } = await abrir({
      david_conversar: () => ({
        tipo: "clasica",
        respuesta: {
          tipo: "negativa",
          mensaje: "No sé hacer eso todavía.",
          enCambio: [{ accion: "obs.cambiar_escena", titulo: "Cambiar la escena en directo" }],
          pasos: [],
        },
      }),
      catalogo_acciones: () => [],
    });
    await escribir(raiz, "haz magia");
    const m = raiz.querySelector(".mensaje.david")!;
    expect(m.getAttribute("data-tipo")).toBe("clasica");
    expect(m.querySelector(".negativa .mensaje")?.textContent).toBe("No sé hacer eso todavía.");
    await pulsar(raiz, "Cambiar la escena en directo");
    expect(m.querySelector(".tarjeta-plan h3")?.textContent).toBe("Cambiar la escena en directo");
  });

  it("without AI an action that only looks shows its answer: the one the turn brought, or read at once when picked", async () => {
    const diagnostico = { resumen: "Tu conexión pierde paquetes.", hipotesis: [], medido: [] };
    let respuesta: unknown = {
      tipo: "clasica",
      respuesta: {
        tipo: "negativa",
        mensaje: "No sé hacer eso todavía.",
        enCambio: [{ accion: "obs.diagnosticar", titulo: "Decir por qué va mal" }],
        pasos: [],
      },
    };
    const { puente, raiz } = await abrir({
      david_conversar: () => respuesta,
      david_leer: () => ({ tipo: "diagnostico", diagnostico }),
      catalogo_acciones: () => [
        { id: "obs.diagnosticar", agente: "rastro", titulo: "Decir por qué va mal", descripcion: "", ejemplos: [],
          argumentos: [], efecto: "lee", confirmacion: "ninguna", reversible: true, comando: "obs_diagnosticar",
          exigeJuegoCerrado: false },
      ],
    });
    await escribir(raiz, "va fatal");
    await pulsar(raiz, "Decir por qué va mal");
    await asentar();
    expect(puente.de("david_leer")).toEqual([{ accion: "obs.diagnosticar", argumentos: {} }]);
    expect(raiz.querySelector(".mensaje.david .informe .resumen")?.textContent).toBe("Tu conexión pierde paquetes.");

    respuesta = {
      tipo: "clasica",
      respuesta: {
        tipo: "plan", accion: "obs.listar_escenas", titulo: "Ver las escenas", agente: "cuadro", razon: "", argumentos: {},
        confirmacion: "ninguna", efecto: "lee", reversible: true, ejecutable: false, pasos: [],
      },
      informe: { tipo: "escenas", lista: { escenas: [{ nombre: "Juego", indice: 0, actual: true }], actual: "Juego" } },
    };
    await escribir(raiz, "qué escenas tengo");
    const ultimo = [...raiz.querySelectorAll(".mensaje.david")].pop()!;
    expect(ultimo.querySelector(".informe")?.textContent).toBe("Juego al aire");
    expect(puente.de("david_leer")).toHaveLength(1);
  });

  it("a failed turn shows the back end's text, gives the message back and is neither saved nor sent again as history", async () => {
    let falla = true;
    const { puente, raiz, guardadas } = await abrir({
      david_conversar: () => {
        if (falla) throw "La IA no contestó a tiempo.";
        return respuesta();
      },
    });
    await escribir(raiz, "hola");
    expect(raiz.querySelector(".mensaje.usuario .error")?.textContent).toBe("La IA no contestó a tiempo.");
    expect(raiz.querySelector<HTMLTextAreaElement>("textarea")!.value).toBe("hola");
    expect(guardadas).toHaveLength(0);
    falla = false;
    await pulsar(raiz, "Enviar");
    expect(puente.de("david_conversar")[1]).toEqual({ historial: [], mensaje: "hola" });
    expect(guardadas[0].recuerdos.map((r) => r.texto)).toEqual(["hola", "Tu micro está bien."]);
  });

  it("a new conversation archives the saved one after the last save, and starts empty under a new name", async () => {
    const { puente, raiz, guardadas } = await abrir({ david_conversar: () => respuesta() });
    await escribir(raiz, "hola");
    const primera = guardadas[0];
    await pulsar(raiz, "Conversación nueva");
    expect(puente.llamadas.map((l) => l.cmd).filter((c) => c.startsWith("david_conversacion_"))).toEqual([
      "david_conversacion_cargar",
      "david_conversacion_guardar",
      "david_conversacion_archivar",
    ]);
    expect(raiz.querySelectorAll(".mensaje")).toHaveLength(0);
    await escribir(raiz, "otra");
    expect(puente.de("david_conversar")[1]!.historial).toEqual([]);
    expect(guardadas[1].id).not.toBe(primera.id);
    expect(guardadas[1].tokens).toBe(1500);
  });

  it("an archive that fails keeps the conversation on screen and says why", async () => {
    const { raiz } = await abrir({ david_conversar: () => respuesta(), david_conversacion_archivar: rechaza("Acceso denegado.") });
    await escribir(raiz, "hola");
    await pulsar(raiz, "Conversación nueva");
    expect(raiz.querySelectorAll(".mensaje")).toHaveLength(2);
    expect(raiz.querySelector(".charla > .error")?.textContent).toBe("No pude archivar la conversación: Acceso denegado.");
  });

  it("a saved conversation that could not be read is never written over", async () => {
    const { raiz, guardadas } = await abrir({
      david_conversar: () => respuesta(),
      david_conversacion_cargar: rechaza("Command david_conversacion_cargar not found"),
    });
    expect(raiz.querySelector(".charla > .error")?.textContent).toBe(
      "No pude abrir la conversación guardada: Esta versión de david todavía no sabe hacer esto. Lo que escribas ahora " +
        "no se guardará hasta que pulses «Conversación nueva», que la aparta sin borrarla.",
    );
    await escribir(raiz, "hola");
    expect(raiz.querySelectorAll(".mensaje")).toHaveLength(2);
    expect(guardadas).toHaveLength(0);
  });

  it("a damaged saved conversation is set aside by «Conversación nueva», even on an empty screen, and saving resumes", async () => {
    const { puente, raiz, guardadas } = await abrir({
      david_conversar: () => respuesta(),
      david_conversacion_cargar: rechaza("actual.json está dañada"),
    });
    expect(raiz.querySelector(".charla > .error")?.textContent).toContain(
      "No pude abrir la conversación guardada: actual.json está dañada.",
    );
    const boton = [...raiz.querySelectorAll("button")].find((b) => b.textContent === "Conversación nueva")!;
    expect(boton.disabled).toBe(false);
    await pulsar(raiz, "Conversación nueva");
    expect(puente.de("david_conversacion_archivar")).toHaveLength(1);
    expect(raiz.querySelector(".charla > .error")).toBeNull();
    await escribir(raiz, "hola");
    expect(guardadas).toHaveLength(1);
  });

  it("a turn still thinking when another tab opens lands in the conversation", async () => {
    const turno = diferido<RespuestaAgente>();
    const { raiz } = await abrirApp(
      {
        david_conversacion_cargar: () => null,
        david_conversacion_guardar: () => null,
        david_conversar: () => turno.promesa,
      },
      "Conversación",
    );
    await escribir(raiz, "hola");
    await pulsar(raiz, "OBS");
    turno.resolver(respuesta({ texto: "Aquí sigo." }));
    await asentar();
    await pulsar(raiz, "Conversación");
    expect(textos(raiz, ".mensaje .texto")).toEqual(["hola", "Aquí sigo."]);
  });

  it("an answer's card keeps what was done with it while another tab is open", async () => {
    const { raiz } = await abrirApp(
      {
        david_conversacion_cargar: () => null,
        david_conversacion_guardar: () => null,
        catalogo_acciones: () => [],
        david_conversar: () => ({
          tipo: "clasica",
          respuesta: { tipo: "negativa", mensaje: "No sé hacer eso.", enCambio: [{ accion: "obs.cambiar_escena", titulo: "Cambiar la escena" }], pasos: [] },
        }),
      },
      "Conversación",
    );
    await escribir(raiz, "haz magia");
    await pulsar(raiz, "Cambiar la escena");
    await pulsar(raiz, "OBS");
    await pulsar(raiz, "Conversación");
    expect(raiz.querySelector(".mensaje.david .tarjeta-plan h3")?.textContent).toBe("Cambiar la escena");
  });

  it("a plan runs from its card and keeps its result and its undo while another tab is open", async () => {
    const { puente, raiz } = await abrirApp(
      {
        david_conversacion_cargar: () => null,
        david_conversacion_guardar: () => null,
        david_conversar: () => respuesta({ texto: "Esto es lo que haría:", plan: PLAN }),
        david_ejecutar_plan: () => ({ hechos: 1, total: 1, entradas: [], deshacer: "plan-1.json", reiniciar: false, motivo: null, aviso: null, palabraDeshacer: null }),
        david_deshacer_plan: () => ({ pasos: [{ que: "Activar el micro", ok: true, detalle: null }], aplicados: 1, fallidos: 0 }),
      },
      "Conversación",
    );
    await escribir(raiz, "arréglalo");
    await pulsar(raiz, "Hacerlo");
    expect(puente.de("david_ejecutar_plan")).toEqual([{ id: "plan-1", palabra: null }]);
    await pulsar(raiz, "OBS");
    await pulsar(raiz, "Conversación");
    expect(raiz.querySelector(".plan-resultado .resumen")?.textContent).toBe("1 de 1 paso hecho");
    await pulsar(raiz, "Deshacer todo el plan");
    expect(puente.de("david_deshacer_plan")).toEqual([{ archivo: "plan-1.json" }]);
  });
});
