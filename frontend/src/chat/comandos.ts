// The action chat's decision: one typed message in, one catalogue action (a
// plan) or a refusal with up to three actions offered instead.
import type { CambioPosterior, Deshecho } from "./ejecucion";
import { invoke } from "../appshell";

export interface PasoEleccion {
  titulo: string;
  detalle: string;
  ok: boolean;
  ms: number;
}

export interface AccionSugerida {
  accion: string;
  titulo: string;
  // Only on «¿Querías decir «Cámara»?»: the same action with OBS's own name,
  // ready to run.
  argumentos?: Record<string, string | number | boolean>;
}

export interface PlanEleccion {
  tipo: "plan";
  accion: string;
  titulo: string;
  agente: string;
  razon: string;
  argumentos: Record<string, string | number | boolean>;
  confirmacion: "ninguna" | "clic" | "palabra";
  efecto: "lee" | "modifica" | "controla";
  reversible: boolean;
  ejecutable: boolean;
  pasos: PasoEleccion[];
  // A short name that fits several of OBS's names: the ones the card offers
  // for that argument.
  opciones?: Record<string, string[]>;
  // «Deshaz lo último»: the change its click undoes, the later ones that go
  // back with it, and every difference it makes in OBS, read before.
  // `tuyos`: of `diferencias`, what the streamer changed in OBS since the change.
  // `archivo`: the file its undo names; `pregunta`, only with `tuyos`: the
  // question a receipt's undo of that file asks, with the same choices.
  deshace?: {
    titulo: string;
    cuando: number;
    posteriores: CambioPosterior[];
    diferencias: string[];
    tuyos?: string[];
    archivo?: string;
    pregunta?: Extract<Deshecho, { tipo: "confirmar" }>;
  };
}

export interface NegativaEleccion {
  tipo: "negativa";
  mensaje: string;
  enCambio: AccionSugerida[];
  pasos: PasoEleccion[];
}

export type Eleccion = PlanEleccion | NegativaEleccion;

export function decidir(mensaje: string): Promise<Eleccion> {
  return invoke<Eleccion>("david_decidir", { mensaje });
}
