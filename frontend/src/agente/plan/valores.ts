// The numbers a step will send, in the streamer's words. The step's own
// description is the model's, and may say 60 fotogramas while the step
// carries something else: the card shows both, so what is approved is what
// goes out.
import { numero } from "../../comun/numeros";
import type { Accion } from "./tipos";

type Datos = Record<string, unknown>;

const cifra = (v: unknown): number | null => (typeof v === "number" && Number.isFinite(v) ? v : null);
const objeto = (v: unknown): Datos => (v !== null && typeof v === "object" && !Array.isArray(v) ? (v as Datos) : {});

function par(d: Datos, a: string, b: string, nombre: string, unidad = ""): string | null {
  const x = cifra(d[a]);
  const y = cifra(d[b]);
  if (x === null && y === null) return null;
  return `${nombre} ${x === null ? "?" : numero(x, 2)} × ${y === null ? "?" : numero(y, 2)}${unidad}`;
}

function uno(d: Datos, clave: string, antes: string, despues = "", decimales = 2): string | null {
  const x = cifra(d[clave]);
  return x === null ? null : `${antes}${numero(x, decimales)}${despues}`;
}

function posicion(d: Datos, a: string, b: string): string | null {
  const x = cifra(d[a]);
  const y = cifra(d[b]);
  const partes = [
    x === null ? null : `${numero(x, 2)} px desde la izquierda`,
    y === null ? null : `${numero(y, 2)} px desde arriba`,
  ].filter((p) => p !== null);
  return partes.length ? `posición ${partes.join(" y ")}` : null;
}

function escala(d: Datos): string | null {
  const x = cifra(d.scaleX);
  const y = cifra(d.scaleY);
  const partes = [x === null ? null : `${numero(x, 3)} de ancho`, y === null ? null : `${numero(y, 3)} de alto`].filter(
    (p) => p !== null,
  );
  return partes.length ? `escala ${partes.join(" y ")}` : null;
}

// Numbers written as text: the profile's parameters.
function texto(v: unknown): number | null {
  if (typeof v !== "string" || !/^-?\d+(\.\d+)?$/.test(v.trim())) return null;
  return Number(v);
}

const PARAMETROS: Record<string, [string, string]> = {
  VBitrate: ["bitrate de vídeo ", " kbps"],
  ABitrate: ["bitrate de audio ", " kbps"],
  RecRBTime: ["repetición de ", " s"],
  SampleRate: ["audio a ", " Hz"],
};

function deObs(peticion: string, datos: unknown): (string | null)[] {
  const d = objeto(datos);
  switch (peticion) {
    case "SetVideoSettings": {
      const num = cifra(d.fpsNumerator);
      const den = cifra(d.fpsDenominator);
      return [
        par(d, "baseWidth", "baseHeight", "lienzo"),
        par(d, "outputWidth", "outputHeight", "salida"),
        num !== null && den !== null && den !== 0 ? `${numero(num / den, 2)} fotogramas por segundo` : null,
      ];
    }
    case "SetInputVolume":
      return [uno(d, "inputVolumeDb", "volumen ", " dB", 1), uno(d, "inputVolumeMul", "volumen ×")];
    case "SetInputAudioBalance":
      return [uno(d, "inputAudioBalance", "balance ")];
    case "SetInputAudioSyncOffset":
      return [uno(d, "inputAudioSyncOffset", "retardo del audio ", " ms", 0)];
    case "SetCurrentSceneTransitionDuration":
    case "SetSceneSceneTransitionOverride":
      return [uno(d, "transitionDuration", "transición de ", " ms", 0)];
    case "SetSceneItemIndex":
      return [uno(d, "sceneItemIndex", "puesto ", "", 0)];
    case "SetSourceFilterIndex":
      return [uno(d, "filterIndex", "puesto del filtro ", "", 0)];
    case "SetSceneItemTransform": {
      const t = objeto(d.sceneItemTransform);
      return [
        posicion(t, "positionX", "positionY"),
        escala(t),
        uno(t, "rotation", "giro ", "°"),
        par(t, "boundsWidth", "boundsHeight", "marco"),
        uno(t, "cropLeft", "recorte izquierda ", " px", 0),
        uno(t, "cropRight", "recorte derecha ", " px", 0),
        uno(t, "cropTop", "recorte arriba ", " px", 0),
        uno(t, "cropBottom", "recorte abajo ", " px", 0),
      ];
    }
    case "SetProfileParameter": {
      const nombre = typeof d.parameterName === "string" ? PARAMETROS[d.parameterName] : undefined;
      const v = texto(d.parameterValue);
      return nombre && v !== null ? [`${nombre[0]}${numero(v, 0)}${nombre[1]}`] : [];
    }
    default:
      return [];
  }
}

function deDavid(argumentos: Datos): (string | null)[] {
  return [
    par(argumentos, "ancho", "alto", "salida"),
    uno(argumentos, "fps", "", " fotogramas por segundo", 2),
    uno(argumentos, "kbps", "", " kbps", 0),
    uno(argumentos, "db", "volumen ", " dB", 1),
    posicion(argumentos, "x", "y"),
  ];
}

export function valoresQueManda(accion: Accion): string[] {
  const lista =
    accion.tipo === "obs" ? deObs(accion.peticion, accion.datos) : accion.tipo === "david" ? deDavid(objeto(accion.argumentos)) : [];
  return lista.filter((v): v is string => v !== null);
}
