import type { Accion, Paso, Plan, Riesgo } from "./tipos";
import { valoresQueManda } from "./valores";

// The card of a proposed plan: what each step does, where it acts, what it
// changes, whether it can be undone, and the word to type when the plan cuts
// the broadcast. It shows the plan and, while it runs, each step's progress
// given by the caller; running it is the caller's (PlanEnMarcha).

const TIPOS: Record<Accion["tipo"], string> = {
  obs: "OBS",
  david: "Acción de david",
  pc: "PC",
  deshacer: "Deshacer",
  aparato: "Aparato del estudio",
  streamlabs: "Streamlabs Desktop",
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

// OBS's requests in the streamer's words; the request's own name only
// behind «detalles».
const PETICIONES: Record<string, string> = {
  SetCurrentProgramScene: "Cambia la escena al aire",
  SetCurrentPreviewScene: "Cambia la escena de vista previa",
  CreateScene: "Crea una escena",
  RemoveScene: "Borra una escena",
  SetSceneName: "Cambia el nombre de una escena",
  SetSceneSceneTransitionOverride: "Cambia la transición de una escena",
  CreateInput: "Crea una fuente",
  RemoveInput: "Borra una fuente",
  SetInputName: "Cambia el nombre de una fuente",
  SetInputSettings: "Cambia los ajustes de una fuente",
  SetInputMute: "Silencia o devuelve el sonido de una fuente",
  ToggleInputMute: "Silencia o devuelve el sonido de una fuente",
  SetInputVolume: "Cambia el volumen de una fuente",
  SetInputAudioBalance: "Cambia el balance de una fuente",
  SetInputAudioSyncOffset: "Cambia el retardo del sonido de una fuente",
  SetInputAudioMonitorType: "Cambia la escucha de una fuente",
  SetInputAudioTracks: "Cambia las pistas de sonido de una fuente",
  PressInputPropertiesButton: "Pulsa un botón de los ajustes de una fuente",
  CreateSceneItem: "Pone una fuente en una escena",
  RemoveSceneItem: "Quita una fuente de una escena",
  DuplicateSceneItem: "Duplica una fuente en una escena",
  SetSceneItemTransform: "Mueve o cambia el tamaño de una fuente",
  SetSceneItemEnabled: "Muestra u oculta una fuente",
  SetSceneItemLocked: "Bloquea o desbloquea una fuente",
  SetSceneItemIndex: "Cambia el orden de las fuentes",
  SetSceneItemBlendMode: "Cambia cómo se mezcla una fuente",
  CreateSourceFilter: "Añade un filtro",
  RemoveSourceFilter: "Quita un filtro",
  SetSourceFilterName: "Cambia el nombre de un filtro",
  SetSourceFilterIndex: "Cambia el orden de los filtros",
  SetSourceFilterSettings: "Cambia los ajustes de un filtro",
  SetSourceFilterEnabled: "Enciende o apaga un filtro",
  SetCurrentSceneTransition: "Cambia la transición",
  SetCurrentSceneTransitionDuration: "Cambia la duración de la transición",
  SetCurrentSceneTransitionSettings: "Cambia los ajustes de la transición",
  SetVideoSettings: "Cambia la resolución o los fotogramas",
  SetStudioModeEnabled: "Enciende o apaga el modo estudio",
  TriggerStudioModeTransition: "Pasa la vista previa al aire",
  StartVirtualCam: "Enciende la cámara virtual",
  StopVirtualCam: "Apaga la cámara virtual",
  StartReplayBuffer: "Enciende la repetición instantánea",
  StopReplayBuffer: "Apaga la repetición instantánea",
  SaveReplayBuffer: "Guarda un clip",
  StartRecord: "Empieza a grabar",
  StopRecord: "Para la grabación",
  PauseRecord: "Pausa la grabación",
  ResumeRecord: "Sigue grabando",
  StartStream: "Empieza a emitir",
  StopStream: "Corta el directo",
  ToggleStream: "Empieza o corta el directo",
  SetProfileParameter: "Cambia un ajuste del perfil",
  SetCurrentProfile: "Cambia de perfil",
  SetCurrentSceneCollection: "Cambia de colección de escenas",
  CreateProfile: "Crea un perfil",
  CreateSceneCollection: "Crea una colección de escenas",
  TriggerMediaInputAction: "Controla un vídeo o audio",
};

const APARATOS: Record<string, string> = {
  luz: "Cambia la luz Elgato",
  goxlr: "Cambia la GoXLR (por GoXLR Utility)",
  voicemeeter: "Cambia Voicemeeter",
};

// What a Streamlabs Desktop step does there, in the streamer's words.
const EN_STREAMLABS: Record<string, string> = {
  makeSceneActive: "Cambia la escena al aire en Streamlabs",
  createScene: "Crea una escena en Streamlabs",
  createAndAddSource: "Añade una fuente nueva en Streamlabs",
  addSource: "Pone una fuente en una escena de Streamlabs",
  setVisibility: "Muestra u oculta algo en Streamlabs",
  setMuted: "Silencia o devuelve el sonido en Streamlabs",
  setDeflection: "Cambia un volumen en Streamlabs",
  iniciarGrabacion: "Empieza a grabar en Streamlabs",
  detenerGrabacion: "Para la grabación de Streamlabs",
  startReplayBuffer: "Enciende la repetición de Streamlabs",
  stopReplayBuffer: "Apaga la repetición de Streamlabs",
  saveReplay: "Guarda un clip en Streamlabs",
  iniciarEmision: "Empieza a emitir en Streamlabs",
  detenerEmision: "Corta el directo en Streamlabs",
};

// What a PC step touches, in the streamer's words.
const EN_EL_PC: Record<string, string> = {
  energia: "Cambia el plan de energía de Windows",
  modo_juego: "Cambia el modo juego de Windows",
  grabacion_xbox: "Cambia la grabación de Xbox",
  notificaciones: "Cambia las notificaciones de Windows",
  inicio: "Cambia qué arranca con Windows",
  gpu_programacion: "Cambia la programación de GPU de Windows",
  reiniciar_obs: "Cierra OBS y lo vuelve a abrir",
  ordenar_ventanas: "Minimiza ventanas",
  prioridad_obs: "Cambia la prioridad de OBS en Windows",
  usb_suspension: "Cambia la suspensión de USB de Windows",
  raton_aceleracion: "Cambia la aceleración del ratón",
  micro_volumen: "Cambia el volumen del micro en Windows",
  atenuar_comunicaciones: "Cambia el volumen de Windows en las llamadas",
  abrir_ajustes: "Abre una pantalla de Ajustes de Windows",
  abrir_programa: "Abre un programa",
  instalar_programa: "Instala un programa en tu PC",
};

// An install stays whatever happens to the rest of the plan.
export const esInstalacion = (accion: Accion) => accion.tipo === "pc" && accion.accion === "instalar_programa";

// What the step touches, in a few words.
export function queCambia(accion: Accion): string {
  switch (accion.tipo) {
    case "obs":
      return PETICIONES[accion.peticion] ?? "Cambia algo en OBS";
    case "david":
      return "Lo hace david con una de sus acciones";
    case "pc":
      return EN_EL_PC[accion.accion] ?? "Cambia algo en tu PC";
    case "deshacer":
      return `Devuelve «${accion.titulo}» a como estaba`;
    case "aparato":
      return APARATOS[accion.aparato] ?? "Cambia un aparato del estudio";
    case "streamlabs":
      return EN_STREAMLABS[accion.metodo] ?? "Cambia algo en Streamlabs";
  }
}

function PasoPlan({ paso, n, estado }: { paso: Paso; n: number; estado?: EstadoPaso }) {
  const rutas = rutasDe(paso.accion);
  const valores = valoresQueManda(paso.accion);
  return (
    <li class={`paso riesgo-${paso.riesgo}`} data-tipo={paso.accion.tipo} data-estado={estado?.estado}>
      <span class="numero">{n}.</span> <span class="que">{paso.que}</span>
      {valores.length ? <div class="valores">Con estos valores: {valores.join(" · ")}</div> : null}
      {estado ? (
        <span class="estado-paso">
          {" "}
          — {ESTADOS[estado.estado]}
          {/* A step that waits for the streamer says what it waits for. */}
          {estado.estado !== "hecho" && estado.detalle ? `: ${estado.detalle}` : ""}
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
        {esInstalacion(paso.accion) ? (
          <span class="reversible instala">Instala un programa: no se deshace</span>
        ) : (
          <span class="reversible">{paso.reversible ? "Se puede deshacer" : "No se puede deshacer"}</span>
        )}
        {paso.admin ? (
          <>
            {" · "}
            <span class="admin">Pide permiso de Windows</span>
          </>
        ) : null}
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
