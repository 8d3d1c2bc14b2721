// The snapshot view: dates where a file name was, what a restore will do said
// before it runs, its progress, and a result that leads with what matters.
import { afterEach, describe, expect, it } from "vitest";
import { fechaLegible } from "../../../src/comun/tiempo";
import { VistaRespaldos } from "../../../src/obs/respaldo/VistaRespaldos";
import { abrirApp, desconectado, saludBase, texto } from "../../soporte/app";
import { instalarPuente, limpiar, montar, pulsar, rechaza } from "../../soporte/puente";
import { diferida } from "../../soporte/reloj";

afterEach(() => limpiar());

const lista = [
  { archivo: "obs-1797198137.json", cuando: 1797198137, escenaActual: "Juego", escenas: 3, fuentes: 9 },
  { archivo: "obs-1797190000.json", cuando: 1797190000, escenaActual: "", escenas: 1, fuentes: 1 },
];

const p = (que: string, ok = true, detalle: string | null = null) => ({ que, ok, detalle });

describe("snapshots", () => {
  it("says before restoring what happens while live, shows progress, and leads the result with totals and failures", async () => {
    const restauracion = diferida<unknown>();
    const { puente, raiz, reloj } = await abrirApp(
      {
        obs_respaldos: () => lista,
        obs_listar_escenas: () => ({ escenas: [{ nombre: "Charla", indice: 0 }], actual: "Charla" }),
        obs_salud: () => ({ ...saludBase, emitiendo: true }),
        obs_restaurar: () => restauracion.promesa,
      },
      "Respaldos",
    );
    const filas = [...raiz.querySelectorAll(".respaldos > li")];
    expect(filas.map((f) => f.textContent)).toEqual([
      `${fechaLegible(1797198137)}En programa: Juego3 escenas con 9 fuentes colocadasRestaurar`,
      `${fechaLegible(1797190000)}Sin escena en programa1 escena con 1 fuente colocadaRestaurar`,
    ]);

    await pulsar(filas[0] as HTMLElement, "Restaurar");
    expect(puente.de("obs_restaurar")).toEqual([]);
    const avisos = [...raiz.querySelectorAll(".confirmacion .avisos li")].map((l) => l.textContent);
    expect(avisos).toEqual([
      "OBS está emitiendo: lo que cambie se verá en el directo en el momento.",
      "La resolución y los fotogramas no se pueden cambiar mientras tanto: si el respaldo los tiene distintos, quedan pendientes; restáuralo otra vez cuando pares.",
      "Al final, «Juego» pasará a estar al aire en lugar de «Charla».",
    ]);

    await pulsar(raiz, "Sí, restaurar");
    expect(puente.de("obs_restaurar")).toEqual([{ archivo: "obs-1797198137.json" }]);
    expect(texto(raiz, ".progreso h2")).toBe(`Restaurando el respaldo de ${fechaLegible(1797198137)}…`);
    await reloj.avanzar(3000);
    expect(texto(raiz, ".progreso")).toContain("3\u00a0s");

    const lecturas = puente.de("obs_listar_escenas").length;
    restauracion.resolver({
      pasos: [
        p("Resolución y fotogramas", false, "estás emitiendo: se devuelve al acabar"),
        p("Colocar «Cámara» en «Juego»"),
        p("Visibilidad de «Cámara» en «Juego»", false, "OBS rechazó la petición (código 600): no existe"),
        p("Capa de «Cámara» en «Juego»"),
        p("Volumen de «Mic»"),
        p("Volver a la escena «Juego»"),
      ],
      aplicados: 4,
      fallidos: 2,
    });
    await reloj.avanzar(0);
    expect(raiz.querySelector(".progreso")).toBeNull();
    // OBS changed: the page reads it again at once.
    expect(puente.de("obs_listar_escenas").length).toBeGreaterThan(lecturas);

    const resultado = raiz.querySelector(".resultado")!;
    expect(resultado.querySelector("p")?.textContent).toBe("Apliqué 4 de 6 pasos; 2 fallaron. Abajo tienes cuáles y por qué.");
    expect([...resultado.querySelectorAll(".fallidos li")].map((l) => l.textContent)).toEqual([
      "✗Resolución y fotogramasestás emitiendo: se devuelve al acabar",
      "✗Visibilidad de «Cámara» en «Juego»OBS rechazó la petición (código 600): no existe",
    ]);
    const grupos = [...resultado.querySelectorAll<HTMLDetailsElement>("details.pasos-de")];
    expect(grupos.map((g) => g.querySelector("summary")?.textContent)).toEqual([
      "Escena «Juego» 3 pasos, 1 falló",
      "Fuente «Mic» 1 paso, todo bien",
    ]);
    expect(grupos.every((g) => !g.open)).toBe(true);

    // A visit to another tab loses nothing.
    await pulsar(raiz, "OBS");
    await pulsar(raiz, "Respaldos");
    expect(texto(raiz, ".resultado p")).toBe("Apliqué 4 de 6 pasos; 2 fallaron. Abajo tienes cuáles y por qué.");
  });

  it("says what each snapshot came before, what else a restore takes back, what really changed, and undoes the restore", async () => {
    const previo = { archivo: "obs-1797199000.json", cuando: 1797199000, escenaActual: "Charla", escenas: 2, fuentes: 5 };
    let guardados = lista;
    const historial = [
      // Newest first, as the history answers.
      { agente: "cuadro", accion: "audio.ajustar_volumen", titulo: "Volumen de Micrófono", antes: "", despues: "",
        verificado: true, respaldo: "obs-1797198137.json", reversible: true, cuando: 1797198138 },
      { agente: "cuadro", accion: "obs.borrar_escena", titulo: "Borrar la escena «Charla»", antes: "", despues: "",
        verificado: true, respaldo: "obs-1797190000.json", reversible: true, cuando: 1797190001 },
    ];
    const { puente, raiz } = await abrirApp(
      {
        obs_respaldos: () => guardados,
        historial_listar: () => historial,
        obs_restaurar: (a) => {
          guardados = [previo, ...lista];
          return {
            pasos: [p("Volver a crear la escena «Charla»"), p("Volver a la escena «Juego»")],
            aplicados: 2,
            fallidos: 0,
            diferencias: ["Vuelve la escena «Charla»"],
            respaldoPrevio: a?.archivo === previo.archivo ? "obs-1797199100.json" : previo.archivo,
          };
        },
      },
      "Respaldos",
    );
    const filas = [...raiz.querySelectorAll(".respaldos > li")];
    expect(filas.map((f) => f.querySelector(".antes-de")?.textContent)).toEqual([
      "antes de: Volumen de Micrófono",
      "antes de: Borrar la escena «Charla»",
    ]);

    await pulsar(filas[1] as HTMLElement, "Restaurar");
    expect([...raiz.querySelectorAll(".confirmacion .aviso-deshacer li")].map((l) => l.textContent)).toEqual([
      "Volumen de Micrófono",
    ]);
    await pulsar(raiz, "Sí, restaurar");
    const resultado = raiz.querySelector(".resultado")!;
    expect(resultado.querySelector(".diferencias")?.textContent).toBe("Lo que cambióVuelve la escena «Charla»");
    expect(resultado.querySelector(".diferencias")!.compareDocumentPosition(resultado.querySelector(".pasos")!)).toBe(
      Node.DOCUMENT_POSITION_FOLLOWING,
    );
    // The snapshot of the present joins the list and undoes the restore.
    expect(raiz.querySelectorAll(".respaldos > li")).toHaveLength(3);
    await pulsar(raiz, "Deshacer esta restauración");
    expect(puente.de("obs_restaurar")).toEqual([{ archivo: "obs-1797190000.json" }, { archivo: previo.archivo }]);
  });

  it("shows a refused restore's text as it is", async () => {
    const { raiz } = await abrirApp(
      { obs_respaldos: () => lista, obs_restaurar: rechaza("No se pudo leer el respaldo: missing field `version`") },
      "Respaldos",
    );
    await pulsar(raiz.querySelector(".respaldos li") as HTMLElement, "Restaurar");
    // Nothing is live here; only the scene it puts back in program is news.
    expect([...raiz.querySelectorAll(".confirmacion .avisos li")].map((l) => l.textContent)).toEqual([
      "Al final, «Juego» pasará a estar en programa.",
    ]);
    await pulsar(raiz, "Sí, restaurar");
    expect(texto(raiz, ".resultado .error")).toBe("No se pudo leer el respaldo: missing field `version`");
  });

  it("takes a snapshot on request and names it by its date; the list works without OBS", async () => {
    let guardados = [lista[1]];
    const { puente, raiz } = await abrirApp(
      {
        obs_respaldos: () => guardados,
        obs_respaldar: () => {
          guardados = [lista[0], ...guardados];
          return lista[0];
        },
      },
      "Respaldos",
    );
    await pulsar(raiz, "Hacer un respaldo ahora");
    expect(raiz.textContent).toContain(`Respaldo guardado: ${fechaLegible(1797198137)} (3 escenas con 9 fuentes colocadas).`);
    expect(raiz.textContent).not.toContain("obs-1797198137.json");
    expect(raiz.querySelectorAll(".respaldos > li")).toHaveLength(2);
    expect(puente.de("obs_respaldos").length).toBeGreaterThanOrEqual(2);

    limpiar();
    instalarPuente({ obs_respaldos: () => lista, obs_estado: () => desconectado });
    const vivo = { escenas: null, errorEscenas: null, salud: null, errorSalud: null, medidoEn: null, refrescar() {} };
    const control = { estado: { fase: "desconectada" as const }, direccion: "", conectar() {}, desconectar() {}, fallo: String };
    const restauracion = { restaurando: null, resultado: null, restaurar() {}, cerrar() {} };
    const sinObs = await montar(<VistaRespaldos control={control} vivo={vivo} restauracion={restauracion} cerrando={false} />);
    expect(sinObs.querySelectorAll(".respaldos > li")).toHaveLength(2);
    expect([...sinObs.querySelectorAll("button")].find((b) => b.textContent === "Restaurar")?.disabled).toBe(true);
  });
});
