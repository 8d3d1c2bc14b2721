// A manual clock for the page's timers: nothing happens until the test moves
// time on, and then every timer that falls due runs in order, with the
// answers it causes settled before the next one.
import type { Reloj } from "../../src/comun/reloj";
import { asentar } from "./puente";

interface Pendiente {
  id: number;
  cuando: number;
  fn: () => void;
}

export class RelojManual implements Reloj {
  // Starts at the real time, so that readings show believable dates.
  private t = Math.floor(Date.now() / 1000) * 1000;
  private siguiente = 1;
  private pendientes: Pendiente[] = [];

  ahora(): number {
    return this.t;
  }

  despues(ms: number, fn: () => void): () => void {
    const id = this.siguiente++;
    this.pendientes.push({ id, cuando: this.t + Math.max(0, ms), fn });
    return () => {
      this.pendientes = this.pendientes.filter((p) => p.id !== id);
    };
  }

  // Timers waiting right now.
  get programados(): number {
    return this.pendientes.length;
  }

  async avanzar(ms: number): Promise<void> {
    const fin = this.t + ms;
    await asentar();
    for (;;) {
      const due = this.pendientes.filter((p) => p.cuando <= fin).sort((a, b) => a.cuando - b.cuando || a.id - b.id)[0];
      if (!due) break;
      this.pendientes = this.pendientes.filter((p) => p.id !== due.id);
      this.t = due.cuando;
      due.fn();
      await asentar();
    }
    this.t = fin;
    await asentar();
  }
}

// A command answer the test hands out when it wants to.
export interface Diferida<T> {
  promesa: Promise<T>;
  resolver(v: T): void;
  rechazar(e: unknown): void;
}

export function diferida<T>(): Diferida<T> {
  let resolver!: (v: T) => void;
  let rechazar!: (e: unknown) => void;
  const promesa = new Promise<T>((res, rej) => {
    resolver = res;
    rechazar = rej;
  });
  return { promesa, resolver, rechazar };
}
