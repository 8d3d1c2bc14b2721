// A plan as the back end sends it: the same members in the same order as its
// JSON form. JSON values inside a step stay `unknown`: the card only names
// them, it never reads into them.

export type Riesgo = "cambia" | "borra" | "emite" | "corta";

export type Accion =
  | { tipo: "obs"; peticion: string; datos: unknown }
  | { tipo: "david"; accion: string; argumentos: Record<string, unknown> }
  | { tipo: "pc"; accion: string; argumentos: unknown }
  | { tipo: "deshacer"; archivo: string; titulo: string }
  | { tipo: "aparato"; aparato: string; cambio: unknown }
  | { tipo: "streamlabs"; recurso: string; metodo: string; args: unknown };

export interface Paso {
  que: string;
  accion: Accion;
  riesgo: Riesgo;
  agente: string;
  admin: boolean;
  reversible: boolean;
}

export interface Plan {
  id: string;
  titulo: string;
  pasos: Paso[];
  palabra: string | null;
  creado: number;
}
