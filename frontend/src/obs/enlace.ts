// The shared OBS connection as the page sees it, kept alive by the page.
//
// The back end holds one connection and never reconnects by itself, and
// obs_estado goes on calling a connection that OBS closed "connected". So the
// page watches the link: while connected it asks obs_enlace every second (a
// look at the socket, nothing reaches OBS), and once the socket is closed it
// calls obs_conectar again with the settings that last worked, one attempt at
// a time and a second after each refusal, until OBS answers, a wrong password
// stops it (retrying cannot fix that), or the user says otherwise. The same
// waiting follows a first attempt that found OBS closed, which is what the
// refusal text promises ("Me conecto solo en cuanto esté").
//
// The user's connect never waits for those quiet retries: whatever they are
// doing (an attempt on its way, or the pause before the next), it goes out at
// once with what was typed and they stop. A slow retry (its process look, a
// loaded machine) must not swallow the click and keep trying the old address.
//
// At load, when the back end holds no connection (or the first look at it
// fails), the page tries by itself with nothing typed: the back end then uses the address and password
// that last worked (kept through the protected store), else OBS's own
// settings. OBS closed means the same quiet retries; a wrong password stops
// them and leaves the form to the streamer, with no error they did not cause.
//
// Every answer carries the number of the step that asked for it and is
// dropped when a later step (the user's connect or disconnect) came since.
import { esEnlaceRoto, esSinConexion, textoError } from "../comun/errores";
import { relojReal, type Reloj } from "../comun/reloj";
import {
  argumentosConexion,
  obsConectar,
  obsDesconectar,
  obsEnlace,
  obsEstado,
  type ArgsConexion,
  type EstadoObs,
  type FalloConexion,
} from "./comandos";

export const CADA_VIGILANCIA_MS = 1000;
export const CADA_REINTENTO_MS = 1000;

export interface Conexion {
  versionObs: string;
  // OBS Studio's version; only obs_conectar tells it, so after a page reload
  // it is unknown until the next connection.
  programa: string;
  url: string;
}

export type EstadoPildora =
  | { fase: "comprobando" }
  | { fase: "desconectada"; error?: string }
  | { fase: "conectando" }
  // `sesion` is new for every connection made, so views drop what they read
  // on an earlier one.
  | { fase: "conectada"; conexion: Conexion; sesion: number }
  | { fase: "desconectando" }
  // No live link, and the page is trying again by itself. `perdida`: there
  // was a connection and OBS went away (else OBS was not there to begin
  // with); `motivo`: why, in the link's own words; `intentando`: an attempt
  // is on its way right now.
  | { fase: "reconectando"; perdida: boolean; motivo: string; intentos: number; intentando: boolean };

export type Fase = EstadoPildora["fase"];

// Whether the user's connect may start now: only their own connect or
// disconnect on its way holds it back, never the page's quiet retries or the
// first look at load.
export function aceptaConectar(e: EstadoPildora): boolean {
  return e.fase === "comprobando" || e.fase === "desconectada" || e.fase === "reconectando";
}

// One text for each state; the versions go in the pill's tooltip.
export function textoPildora(e: EstadoPildora): string {
  switch (e.fase) {
    case "comprobando":
      return "OBS: comprobando…";
    case "conectando":
      return "OBS: conectando…";
    case "desconectando":
      return "OBS: desconectando…";
    case "desconectada":
      return "OBS: sin conectar";
    case "conectada":
      return "OBS: conectado";
    case "reconectando":
      return "OBS: reconectando…";
  }
}

export function detallePildora(e: EstadoPildora): string {
  if (e.fase !== "conectada") return "Conexión con OBS";
  const c = e.conexion;
  const partes = [c.programa ? `OBS ${c.programa}` : "OBS", c.versionObs ? `WebSocket ${c.versionObs}` : "", c.url];
  return partes.filter((p) => p !== "").join(" · ");
}

function comoFallo(e: unknown): FalloConexion {
  if (e && typeof e === "object" && typeof (e as FalloConexion).mensaje === "string") {
    const f = e as FalloConexion;
    return { tipo: typeof f.tipo === "string" ? f.tipo : "otro", mensaje: f.mensaje };
  }
  return { tipo: "otro", mensaje: textoError(e) };
}

// A refusal that may go away by itself once OBS is up: nothing listening, or
// OBS not answering in time, or OBS still half started. A wrong password does
// not go away by trying again.
function seArreglaSolo(f: FalloConexion): boolean {
  return f.tipo !== "clave";
}

export class EnlaceObs {
  private estado: EstadoPildora = { fase: "comprobando" };
  private readonly oyentes = new Set<(e: EstadoPildora) => void>();
  private paso = 0;
  private sesiones = 0;
  private temporizador: (() => void) | null = null;
  private mirando = false;
  private conectandoEnVuelo: Promise<unknown> | null = null;
  private detenido = false;
  // The settings of the last connection that worked (or of the attempt the
  // page keeps retrying); null when the page does not know them, as after a
  // reload, and then OBS's own settings are tried.
  private args: ArgsConexion | null = null;
  // The address box survives a disconnection: the user should not type it again.
  direccion = "";

  constructor(private readonly reloj: Reloj = relojReal) {}

  get actual(): EstadoPildora {
    return this.estado;
  }

  suscribir(oyente: (e: EstadoPildora) => void): () => void {
    this.oyentes.add(oyente);
    return () => this.oyentes.delete(oyente);
  }

  // The state the back end holds at page load.
  iniciar(): void {
    if (this.detenido) return;
    const paso = this.nuevoPaso();
    this.fijar({ fase: "comprobando" });
    obsEstado().then(
      (r) => {
        if (paso !== this.paso) return;
        if (r.conectado) this.entrarConectada(r, null);
        else this.arrancarSolo(paso);
      },
      () => {
        // A first look that fails (the bridge still getting ready as the
        // page loads) says nothing about OBS: the attempt at load goes ahead,
        // with its quiet retries, so a start always reconnects by itself.
        if (paso !== this.paso) return;
        this.arrancarSolo(paso);
      },
    );
  }

  // The attempt at load, with nothing typed. A wrong password here is not
  // the streamer's doing: the form waits, with no error shown.
  private arrancarSolo(paso: number): void {
    this.primerIntento(paso, {}, false);
  }

  // A first attempt (at load or the user's): connected, stopped for a wrong
  // password, or retried quietly as the refusal promises.
  private primerIntento(paso: number, args: ArgsConexion, decirClave: boolean): void {
    this.intentar(args).then(
      (r) => {
        if (paso !== this.paso) return;
        this.entrarConectada(r, args);
      },
      (e) => {
        if (paso !== this.paso) return;
        const f = comoFallo(e);
        if (!seArreglaSolo(f)) {
          this.fijar(decirClave ? { fase: "desconectada", error: f.mensaje } : { fase: "desconectada" });
          return;
        }
        this.args = args;
        this.fijar({ fase: "reconectando", perdida: false, motivo: f.mensaje, intentos: 1, intentando: false });
        this.programar(CADA_REINTENTO_MS, () => this.reintentar());
      },
    );
  }

  // The user's attempt, with what the boxes hold. It supersedes any retry:
  // the new step drops that retry's answer, and the back end never lets an
  // older attempt replace the connection a newer one made.
  conectar(url: string, contrasena: string): void {
    if (this.detenido || !aceptaConectar(this.estado)) return;
    const args = argumentosConexion(url, contrasena);
    this.direccion = url.trim();
    const paso = this.nuevoPaso();
    this.fijar({ fase: "conectando" });
    this.primerIntento(paso, args, true);
  }

  // Ends the connection, or stops trying to get it back.
  desconectar(): void {
    const f = this.estado.fase;
    if (this.detenido || (f !== "conectada" && f !== "reconectando")) return;
    const paso = this.nuevoPaso();
    this.fijar({ fase: "desconectando" });
    // An attempt on its way could still store a connection after ours is
    // dropped: let it land first, then drop whatever is there.
    const antes = this.conectandoEnVuelo ?? Promise.resolve();
    const hecho = () => {
      if (paso === this.paso) this.fijar({ fase: "desconectada" });
    };
    antes
      .catch(() => undefined)
      .then(() => obsDesconectar())
      .then(hecho, hecho);
  }

  // A view's command failed; answers the words to show. No stored connection
  // at all means OBS is off for the page; a broken link is looked at now.
  fallo(e: unknown): string {
    const texto = textoError(e);
    if (esSinConexion(e) && this.estado.fase === "conectada") {
      this.nuevoPaso();
      this.fijar({ fase: "desconectada", error: texto });
    } else if (esEnlaceRoto(e)) {
      this.mirarAhora();
    }
    return texto;
  }

  // Looks at the link at once instead of at the next regular look.
  mirarAhora(): void {
    if (this.estado.fase !== "conectada" || this.mirando) return;
    this.mirar();
  }

  // The page is going away or the program is closing: nothing new starts.
  detener(): void {
    this.detenido = true;
    this.nuevoPaso();
    this.cancelar();
  }

  private entrarConectada(r: EstadoObs, args: ArgsConexion | null): void {
    if (args) this.args = args;
    this.sesiones += 1;
    this.fijar({
      fase: "conectada",
      sesion: this.sesiones,
      conexion: { versionObs: r.versionObs, programa: r.programa, url: r.programa ? r.url : "" },
    });
    this.programar(CADA_VIGILANCIA_MS, () => this.mirar());
  }

  private mirar(): void {
    if (this.detenido || this.estado.fase !== "conectada" || this.mirando) return;
    this.cancelar();
    const paso = this.paso;
    this.mirando = true;
    const seguir = () => {
      if (paso === this.paso && this.estado.fase === "conectada") this.programar(CADA_VIGILANCIA_MS, () => this.mirar());
    };
    obsEnlace().then(
      (r) => {
        this.mirando = false;
        if (paso !== this.paso || this.estado.fase !== "conectada") return;
        if (r.enlace === "cerrado") {
          this.perder(r.motivo);
        } else if (r.enlace === "ninguno") {
          this.nuevoPaso();
          this.fijar({ fase: "desconectada", error: "david ya no tiene conexión con OBS." });
        } else {
          seguir();
        }
      },
      () => {
        // A bridge that failed once says nothing about OBS; look again later.
        this.mirando = false;
        seguir();
      },
    );
  }

  private perder(motivo: string): void {
    this.nuevoPaso();
    this.fijar({ fase: "reconectando", perdida: true, motivo, intentos: 0, intentando: false });
    this.reintentar();
  }

  private reintentar(): void {
    const e = this.estado;
    if (this.detenido || e.fase !== "reconectando" || e.intentando) return;
    this.cancelar();
    const paso = this.nuevoPaso();
    this.fijar({ ...e, intentando: true });
    const args = this.args ?? {};
    this.intentar(args).then(
      (r) => {
        if (paso !== this.paso) return;
        this.entrarConectada(r, args);
      },
      (error) => {
        if (paso !== this.paso || this.estado.fase !== "reconectando") return;
        const f = comoFallo(error);
        if (!seArreglaSolo(f)) {
          this.fijar({ fase: "desconectada", error: f.mensaje });
          return;
        }
        this.fijar({ ...this.estado, motivo: f.mensaje, intentos: this.estado.intentos + 1, intentando: false });
        this.programar(CADA_REINTENTO_MS, () => this.reintentar());
      },
    );
  }

  // The newest obs_conectar on its way. The retries never start one while
  // another is out; only the user's connect may overlap the last retry.
  private intentar(args: ArgsConexion): Promise<EstadoObs> {
    const p = obsConectar(args);
    const marca = p.then(
      () => undefined,
      () => undefined,
    );
    this.conectandoEnVuelo = marca;
    marca.then(() => {
      if (this.conectandoEnVuelo === marca) this.conectandoEnVuelo = null;
    });
    return p;
  }

  private nuevoPaso(): number {
    this.cancelar();
    return ++this.paso;
  }

  private programar(ms: number, fn: () => void): void {
    this.cancelar();
    if (this.detenido) return;
    this.temporizador = this.reloj.despues(ms, () => {
      this.temporizador = null;
      fn();
    });
  }

  private cancelar(): void {
    const t = this.temporizador;
    this.temporizador = null;
    if (t) t();
  }

  private fijar(e: EstadoPildora): void {
    this.estado = e;
    for (const o of [...this.oyentes]) o(e);
  }
}
