// The page's OBS link against a fake bridge and a manual clock: what it
// believes, when it learns that OBS went away, how it gets the connection
// back by itself, and that it never piles attempts up.
import { afterEach, describe, expect, it } from "vitest";
import { argumentosConexion, type Enlace, type EstadoObs } from "../../src/obs/comandos";
import { CADA_REINTENTO_MS, CADA_VIGILANCIA_MS, EnlaceObs, textoPildora, type EstadoPildora } from "../../src/obs/enlace";
import { asentar, instalarPuente, limpiar, rechaza, type PuenteFalso } from "../soporte/puente";
import { diferida, RelojManual } from "../soporte/reloj";

const URL = "ws://127.0.0.1:4460";
const CLAVE = "secreta";
const NO_ESCUCHA = {
  tipo: "no_escucha",
  mensaje:
    "OBS no está abierto o tiene apagado su servidor WebSocket. Ábrelo y, si hace falta, activa Herramientas → Configuración del servidor WebSocket. Me conecto solo en cuanto esté.",
};
const CLAVE_MAL = {
  tipo: "clave",
  mensaje:
    "OBS cerró la sesión al identificarnos: la contraseña del servidor WebSocket no coincide. Mírala en Herramientas → Configuración del servidor WebSocket → Mostrar información de conexión. (OBS cerró la conexión (código 4009))",
};

const conectado = (programa = "29.0.2", url = URL): EstadoObs => ({ conectado: true, versionObs: "5.1.0", programa, url });
const sinConexion: EstadoObs = { conectado: false, versionObs: "", programa: "", url: "ws://127.0.0.1:4455" };

// OBS as the back end sees it: up or down, its link open or closed. obs_estado
// keeps its specified answer: a stored connection reads as connected even
// after OBS closed it.
class ObsSimulado {
  escucha = true;
  clave = CLAVE;
  guardada = false;
  abierta = false;
  enlace(): Enlace {
    if (!this.guardada) return { enlace: "ninguno", motivo: "" };
    return this.abierta ? { enlace: "abierto", motivo: "" } : { enlace: "cerrado", motivo: "OBS cerró la conexión" };
  }
  conectar(args: Record<string, unknown> | undefined): EstadoObs {
    if (!this.escucha) throw NO_ESCUCHA;
    if (args?.contrasena !== this.clave) throw CLAVE_MAL;
    this.guardada = true;
    this.abierta = true;
    return conectado("29.0.2", String(args?.url ?? "ws://127.0.0.1:4455"));
  }
  matar() {
    this.escucha = false;
    this.abierta = false;
  }
}

function montar(obs = new ObsSimulado(), extra: Record<string, (a: Record<string, unknown> | undefined) => unknown> = {}) {
  const puente: PuenteFalso = instalarPuente({
    obs_estado: () => (obs.guardada ? conectado("") : sinConexion),
    obs_conectar: (a) => obs.conectar(a),
    obs_enlace: () => obs.enlace(),
    obs_desconectar: () => {
      obs.guardada = false;
      obs.abierta = false;
      return null;
    },
    ...extra,
  });
  const reloj = new RelojManual();
  const enlace = new EnlaceObs(reloj);
  const vistos: EstadoPildora[] = [];
  enlace.suscribir((e) => vistos.push(e));
  return { obs, puente, reloj, enlace, vistos };
}

async function conectadoYa(m: ReturnType<typeof montar>) {
  m.enlace.iniciar();
  await asentar();
  m.enlace.conectar(URL, CLAVE);
  await asentar();
  expect(m.enlace.actual).toMatchObject({ fase: "conectada", sesion: 1 });
}

afterEach(() => limpiar());

describe("OBS link", () => {
  it("reads the state at load, connects, and shows one text per state", async () => {
    const m = montar();
    m.enlace.iniciar();
    expect(textoPildora(m.enlace.actual)).toBe("OBS: comprobando…");
    await asentar();
    expect(m.enlace.actual).toEqual({ fase: "desconectada" });
    m.enlace.conectar(` ${URL} `, CLAVE);
    expect(textoPildora(m.enlace.actual)).toBe("OBS: conectando…");
    await asentar();
    // The quiet try at load (nothing typed: the wrong password here) comes first.
    expect(m.puente.de("obs_conectar")).toEqual([{}, { url: URL, contrasena: CLAVE }]);
    expect(m.enlace.actual).toEqual({
      fase: "conectada",
      sesion: 1,
      conexion: { versionObs: "5.1.0", programa: "29.0.2", url: URL },
    });
    expect(textoPildora(m.enlace.actual)).toBe("OBS: conectado");
    expect(m.enlace.direccion).toBe(URL);

    // After a reload the page only has obs_estado, which knows no OBS
    // version: the pill still says the same.
    limpiar();
    const otra = montar(Object.assign(new ObsSimulado(), { guardada: true, abierta: true }));
    otra.enlace.iniciar();
    await asentar();
    expect(otra.enlace.actual).toMatchObject({ fase: "conectada", conexion: { programa: "" } });
    expect(textoPildora(otra.enlace.actual)).toBe("OBS: conectado");
  });

  it("learns within a second that OBS went away and gets the link back by itself once OBS listens again", async () => {
    const m = montar();
    await conectadoYa(m);
    await m.reloj.avanzar(CADA_VIGILANCIA_MS * 3);
    expect(m.puente.de("obs_enlace")).toHaveLength(3);

    m.obs.matar();
    await m.reloj.avanzar(CADA_VIGILANCIA_MS);
    // Seen at the next look, a second at most after OBS went.
    expect(m.enlace.actual).toMatchObject({ fase: "reconectando", perdida: true });
    expect(textoPildora(m.enlace.actual)).toBe("OBS: reconectando…");
    // The first attempt went at once, with the settings that last worked.
    expect(m.puente.de("obs_conectar")).toEqual([
      {},
      { url: URL, contrasena: CLAVE },
      { url: URL, contrasena: CLAVE },
    ]);
    expect(m.enlace.actual).toMatchObject({ fase: "reconectando", motivo: NO_ESCUCHA.mensaje, intentando: false });

    // A second apart, while OBS stays away.
    await m.reloj.avanzar(CADA_REINTENTO_MS * 5);
    expect(m.puente.de("obs_conectar")).toHaveLength(8);

    // OBS listens again: connected again within the next attempt, well
    // inside two seconds, on a new session (views read everything afresh).
    m.obs.escucha = true;
    const vuelve = m.reloj.ahora();
    await m.reloj.avanzar(CADA_REINTENTO_MS);
    expect(m.enlace.actual).toMatchObject({ fase: "conectada", sesion: 2 });
    expect(m.reloj.ahora() - vuelve).toBeLessThanOrEqual(2000);
    expect(m.puente.de("obs_conectar").slice(-1)[0]).toEqual({ url: URL, contrasena: CLAVE });
    // And it watches the new link as it did the old one.
    await m.reloj.avanzar(CADA_VIGILANCIA_MS);
    expect(m.puente.de("obs_enlace").length).toBeGreaterThan(4);
    expect(m.enlace.actual.fase).toBe("conectada");
  });

  it("stops and asks when OBS comes back with another password", async () => {
    const m = montar();
    await conectadoYa(m);
    m.obs.matar();
    await m.reloj.avanzar(CADA_VIGILANCIA_MS);
    m.obs.escucha = true;
    m.obs.clave = "otra";
    await m.reloj.avanzar(CADA_REINTENTO_MS);
    expect(m.enlace.actual).toEqual({ fase: "desconectada", error: CLAVE_MAL.mensaje });
    const intentos = m.puente.de("obs_conectar").length;
    await m.reloj.avanzar(60_000);
    expect(m.puente.de("obs_conectar")).toHaveLength(intentos);
    expect(m.reloj.programados).toBe(0);

    // The user types the new one: connected, and watched again.
    m.enlace.conectar(URL, "otra");
    await asentar();
    expect(m.enlace.actual).toMatchObject({ fase: "conectada", sesion: 2 });
  });

  it("never has two attempts or two looks on their way", async () => {
    const colgado = diferida<EstadoObs>();
    const mirada = diferida<Enlace>();
    const obs = new ObsSimulado();
    let colgar = false;
    let colgarMirada = false;
    const m = montar(obs, {
      obs_conectar: (a) => (colgar ? colgado.promesa : obs.conectar(a)),
      obs_enlace: () => (colgarMirada ? mirada.promesa : obs.enlace()),
    });
    await conectadoYa(m);

    // A look that takes long: no second one meanwhile.
    colgarMirada = true;
    await m.reloj.avanzar(CADA_VIGILANCIA_MS * 10);
    expect(m.puente.de("obs_enlace")).toHaveLength(1);
    obs.matar();
    colgarMirada = false;
    mirada.resolver(obs.enlace());
    await asentar();
    expect(m.enlace.actual.fase).toBe("reconectando");

    // An attempt that hangs (OBS half up): one on its way, however long.
    colgar = true;
    await m.reloj.avanzar(CADA_REINTENTO_MS);
    const antes = m.puente.de("obs_conectar").length;
    await m.reloj.avanzar(CADA_REINTENTO_MS * 30);
    expect(m.puente.de("obs_conectar")).toHaveLength(antes);
    expect(m.enlace.actual).toMatchObject({ fase: "reconectando", intentando: true });

    colgado.rechazar({ tipo: "tiempo", mensaje: `OBS no respondió en 4s (${URL})` });
    await asentar();
    expect(m.enlace.actual).toMatchObject({ fase: "reconectando", intentando: false, motivo: `OBS no respondió en 4s (${URL})` });
    colgar = false;
    obs.escucha = true;
    await m.reloj.avanzar(CADA_REINTENTO_MS);
    expect(m.enlace.actual.fase).toBe("conectada");
  });

  it("sends the user's connect at once over a retry on its way, and never shows that retry's late answer", async () => {
    // The retries at load go to OBS's default address, where nobody listens;
    // the one on its way is slow (a loaded machine).
    for (const tarde of ["falla", "conecta"] as const) {
      limpiar();
      const retrasado = diferida<EstadoObs>();
      const obs = new ObsSimulado();
      let lento = false;
      const m = montar(obs, {
        obs_conectar: (a) => {
          if (a && Object.keys(a).length > 0) return obs.conectar(a);
          if (lento) return retrasado.promesa;
          throw NO_ESCUCHA;
        },
      });
      m.enlace.iniciar();
      await asentar();
      expect(m.enlace.actual).toMatchObject({ fase: "reconectando", intentando: false });
      lento = true;
      await m.reloj.avanzar(CADA_REINTENTO_MS);
      expect(m.enlace.actual).toMatchObject({ fase: "reconectando", intentando: true });

      m.enlace.conectar(URL, CLAVE);
      expect(m.enlace.actual.fase).toBe("conectando");
      await asentar();
      expect(m.puente.de("obs_conectar").slice(-1)[0]).toEqual({ url: URL, contrasena: CLAVE });
      expect(m.enlace.actual).toMatchObject({ fase: "conectada", sesion: 1, conexion: { url: URL } });

      if (tarde === "falla") retrasado.rechazar(NO_ESCUCHA);
      else retrasado.resolver(conectado("29.0.2", "ws://127.0.0.1:4455"));
      await asentar();
      await m.reloj.avanzar(CADA_REINTENTO_MS * 5);
      expect(m.enlace.actual, tarde).toMatchObject({ fase: "conectada", sesion: 1, conexion: { url: URL } });
      // No retry started after the user's connect.
      expect(m.puente.de("obs_conectar").filter((a) => a && Object.keys(a).length === 0), tarde).toHaveLength(2);
    }
  });

  it("keeps the promise of the refusal after a first attempt, until told to stop", async () => {
    const obs = new ObsSimulado();
    obs.escucha = false;
    const m = montar(obs);
    m.enlace.iniciar();
    await asentar();
    m.enlace.conectar("", CLAVE);
    await asentar();
    expect(m.enlace.actual).toEqual({
      fase: "reconectando",
      perdida: false,
      motivo: NO_ESCUCHA.mensaje,
      intentos: 1,
      intentando: false,
    });
    await m.reloj.avanzar(CADA_REINTENTO_MS * 2);
    expect(m.puente.de("obs_conectar")).toEqual([{}, { contrasena: CLAVE }, { contrasena: CLAVE }, { contrasena: CLAVE }]);

    // "Dejar de intentar".
    m.enlace.desconectar();
    await asentar();
    expect(m.enlace.actual).toEqual({ fase: "desconectada" });
    await m.reloj.avanzar(60_000);
    expect(m.puente.de("obs_conectar")).toHaveLength(4);
    expect(m.puente.de("obs_desconectar")).toHaveLength(1);
  });

  it("drops what a late attempt stored when the user stopped meanwhile", async () => {
    const colgado = diferida<EstadoObs>();
    const obs = new ObsSimulado();
    const m = montar(obs, { obs_conectar: (a) => (obs.escucha ? obs.conectar(a) : colgado.promesa) });
    await conectadoYa(m);
    obs.matar();
    await m.reloj.avanzar(CADA_VIGILANCIA_MS);
    m.enlace.desconectar();
    await asentar();
    expect(m.enlace.actual.fase).toBe("desconectando");
    expect(m.puente.de("obs_desconectar")).toHaveLength(0);
    // OBS answers the attempt after all; then the page drops it.
    obs.escucha = true;
    colgado.resolver(obs.conectar({ url: URL, contrasena: CLAVE }));
    await asentar();
    expect(m.puente.de("obs_desconectar")).toHaveLength(1);
    expect(m.enlace.actual).toEqual({ fase: "desconectada" });
    expect(obs.guardada).toBe(false);
  });

  it("looks at once when a view hits a broken link, and goes off when the back end has none", async () => {
    const m = montar();
    await conectadoYa(m);
    m.obs.matar();
    expect(m.enlace.fallo("No se pudo enviar a OBS: la conexión no está abierta")).toBe(
      "No se pudo enviar a OBS: la conexión no está abierta",
    );
    await asentar();
    expect(m.enlace.actual.fase).toBe("reconectando");

    const otra = montar();
    await conectadoYa(otra);
    // Other refusals leave the link alone.
    otra.enlace.fallo("OBS rechazó la petición (código 600): no");
    expect(otra.enlace.actual.fase).toBe("conectada");
    otra.enlace.fallo("david no está conectado a OBS todavía");
    expect(otra.enlace.actual).toEqual({ fase: "desconectada", error: "david no está conectado a OBS todavía" });
    await otra.reloj.avanzar(10_000);
    expect(otra.puente.de("obs_conectar")).toHaveLength(2);
  });

  it("waits for a command that holds the connection, and ignores a failed look", async () => {
    let respuesta: () => unknown = () => ({ enlace: "en_uso", motivo: "" });
    const m = montar(new ObsSimulado(), { obs_enlace: () => respuesta() });
    await conectadoYa(m);
    await m.reloj.avanzar(CADA_VIGILANCIA_MS * 3);
    expect(m.enlace.actual.fase).toBe("conectada");
    respuesta = () => rechaza("El puente con david no está disponible.")(undefined);
    await m.reloj.avanzar(CADA_VIGILANCIA_MS * 3);
    expect(m.enlace.actual.fase).toBe("conectada");
    expect(m.puente.de("obs_enlace")).toHaveLength(6);
  });

  it("connects by itself at load even when the first look at the back end fails", async () => {
    const obs = new ObsSimulado();
    obs.clave = "";
    let fallos = 1;
    const m = montar(obs, {
      obs_estado: () => {
        if (fallos-- > 0) throw "El puente con david no está disponible.";
        return sinConexion;
      },
      obs_conectar: (a) => obs.conectar({ ...a, contrasena: "" }),
    });
    obs.escucha = false;
    m.enlace.iniciar();
    await asentar();
    expect(m.enlace.actual.fase).toBe("reconectando");
    obs.escucha = true;
    await m.reloj.avanzar(CADA_REINTENTO_MS);
    expect(m.enlace.actual).toMatchObject({ fase: "conectada", sesion: 1 });
  });

  it("ignores a slow state answer that lands after a connection was made", async () => {
    const estado = diferida<EstadoObs>();
    const m = montar(new ObsSimulado(), { obs_estado: () => estado.promesa });
    m.enlace.iniciar();
    // The first read is still on its way; the user's attempt waits for nothing.
    m.enlace.conectar(URL, CLAVE);
    await asentar();
    expect(m.enlace.actual.fase).toBe("conectada");
    estado.resolver(sinConexion);
    await asentar();
    expect(m.enlace.actual).toMatchObject({ fase: "conectada", sesion: 1 });
  });

  it("starts nothing once stopped", async () => {
    const m = montar();
    await conectadoYa(m);
    m.enlace.detener();
    m.obs.matar();
    await m.reloj.avanzar(10_000);
    expect(m.puente.de("obs_enlace")).toHaveLength(0);
    expect(m.reloj.programados).toBe(0);
  });
});

describe("connection arguments", () => {
  it.each([
    ["both empty: OBS's own settings", "", "", {}],
    ["spaces only in the address", "   ", "", {}],
    ["address trimmed", " ws://10.0.0.2:4455 ", "", { url: "ws://10.0.0.2:4455" }],
    ["password kept as typed", "", " clave ", { contrasena: " clave " }],
  ])("%s", (_n, url, contrasena, esperado) => {
    expect(argumentosConexion(url, contrasena)).toEqual(esperado);
  });
  it("connects by itself at load with nothing typed, and keeps trying quietly while OBS is closed", async () => {
    // The back end tries the settings that last worked when nothing is typed.
    const obs = new ObsSimulado();
    obs.escucha = false;
    const m = montar(obs, {
      obs_conectar: (a) => obs.conectar(a && Object.keys(a).length === 0 ? { url: URL, contrasena: CLAVE } : a),
    });
    m.enlace.iniciar();
    expect(m.enlace.actual.fase).toBe("comprobando");
    await asentar();
    expect(m.enlace.actual).toMatchObject({ fase: "reconectando", perdida: false, intentos: 1 });
    await m.reloj.avanzar(CADA_REINTENTO_MS * 3);
    expect(m.puente.de("obs_conectar")).toEqual([{}, {}, {}, {}]);
    // OBS opens: the next quiet try connects, without a click.
    obs.escucha = true;
    await m.reloj.avanzar(CADA_REINTENTO_MS);
    expect(m.enlace.actual).toMatchObject({ fase: "conectada", conexion: { url: URL } });

    // A wrong password stops at once, with no error the streamer did not cause.
    limpiar();
    const otra = montar();
    otra.enlace.iniciar();
    await asentar();
    expect(otra.enlace.actual).toEqual({ fase: "desconectada" });
    await otra.reloj.avanzar(10_000);
    expect(otra.puente.de("obs_conectar")).toEqual([{}]);
  });
});
