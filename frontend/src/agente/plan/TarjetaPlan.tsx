import type { Accion, Paso, Plan, Riesgo } from "./tipos";

// The card of a proposed plan: what each step does, where it acts, what it
// changes, whether it can be undone, and the word to type when the plan cuts
// the broadcast. It shows the plan and, while it runs, each step's progress
// given by the caller; running it is the caller's (PlanEnMarcha).

const TIPOS: Record<Accion["tipo"], string> = {
  obs: "OBS",
  david: "Acción de david",
  pc: "PC",
  deshacer: "Deshacer",
  aparato: "Aparato",
  streamlabs: "Streamlabs",
};

const RIESGOS: Record<Riesgo, string> = {
  cambia: "Cambia algo",
  borra: "Borra algo",
  emite: "Empieza a emitir",
  corta: "Corta el directo",
};

// How far one step got, from the run's "david-plan" events.
export interface EstadoPaso {
  estado: "haciendo" | "hecho" | "fallo";
  detalle: string;
}

const ESTADOS: Record<EstadoPaso["estado"], string> = { haciendo: "Haciendo…", hecho: "Hecho", fallo: "Falló" };

// Every file path an OBS step writes into a source, filter or transition,
// whole: the card text may be cut short, the path never is.
export function rutasDe(accion: Accion): string[] {
  if (accion.tipo !== "obs" || typeof accion.datos !== "object" || accion.datos === null) return [];
  const rutas: string[] = [];
  const datos = accion.datos as Record<string, unknown>;
  for (const grupo of ["inputSettings", "filterSettings", "transitionSettings"]) {
    const a = datos[grupo];
    if (typeof a !== "object" || a === null) continue;
    const ajustes = a as Record<string, unknown>;
    for (const clave of ["file", "local_file", "image_path", "path", "track_matte_path"]) {
      const v = ajustes[clave];
      if (typeof v === "string" && v !== "") rutas.push(v);
    }
    if (Array.isArray(ajustes.files)) {
      for (const f of ajustes.files) {
        const v = typeof f === "object" && f !== null ? (f as Record<string, unknown>).value : undefined;
        if (typeof v === "string") rutas.push(v);
      }
    }
  }
  return rutas;
}

const APARATOS: Record<string, string> = { luz: "la luz", goxlr: "la GoXLR", voicemeeter: "VoiceMeeter" };

// What the step touches, in a few words.
export function queCambia(accion: Accion): string {
  switch (accion.tipo) {
    case "obs":
      return `Petición ${accion.peticion} a OBS`;
    case "david":
      return `Acción ${accion.accion}`;
    case "pc":
      return `En tu PC: ${accion.accion}`;
    case "deshacer":
      return `Devuelve «${accion.titulo}» a como estaba`;
    case "aparato":
      return `Cambia ${APARATOS[accion.aparato] ?? accion.aparato}`;
    case "streamlabs":
      return `Streamlabs: ${accion.recurso}.${accion.metodo}`;
  }
}

function PasoPlan({ paso, n, estado }: { paso: Paso; n: number; estado?: EstadoPaso }) {
  const rutas = rutasDe(paso.accion);
  return (
    <li class={`paso riesgo-${paso.riesgo}`} data-tipo={paso.accion.tipo} data-estado={estado?.estado}>
      <span class="numero">{n}.</span> <span class="que">{paso.que}</span>
      {estado ? (
        <span class="estado-paso">
          {" "}
          — {ESTADOS[estado.estado]}
          {estado.estado === "fallo" && estado.detalle ? `: ${estado.detalle}` : ""}
        </span>
      ) : null}
      {rutas.map((r, i) => (
        <div key={i} class="ruta" title={r}>
          Archivo: <code>{r}</code>
        </div>
      ))}
      <div class="detalles">
        <span class="tipo">{TIPOS[paso.accion.tipo]}</span>
        {" · "}
        <span class="cambia">{queCambia(paso.accion)}</span>
        {" · "}
        <span class="riesgo">{RIESGOS[paso.riesgo]}</span>
        {" · "}
        <span class="reversible">{paso.reversible ? "Se puede deshacer" : "No se puede deshacer"}</span>
        {paso.admin ? (
          <>
            {" · "}
            <span class="admin">Pide permiso de administrador</span>
          </>
        ) : null}
        {" · "}
        <span class="agente">{paso.agente}</span>
      </div>
    </li>
  );
}

export function TarjetaPlan({ plan, estados = [] }: { plan: Plan; estados?: EstadoPaso[] }) {
  return (
    <section class="tarjeta plan" data-plan={plan.id}>
      <h2>{plan.titulo}</h2>
      <ol class="pasos">
        {plan.pasos.map((p, i) => (
          <PasoPlan key={i} paso={p} n={i + 1} estado={estados[i]} />
        ))}
      </ol>
      {plan.palabra ? (
        <p class="palabra">
          Para hacerlo tendrás que escribir «<strong>{plan.palabra}</strong>».
        </p>
      ) : null}
    </section>
  );
}
