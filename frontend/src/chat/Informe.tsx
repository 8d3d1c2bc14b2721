// The answer of an action that only looks, drawn where it was asked for: in
// the action chat, in the conversation, or once an action offered instead is
// picked. Such an action runs at once: a card that only named it would leave
// the streamer with nothing to press.
import { TextoError } from "../comun/TextoError";
import { useEffect, useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import { fechaLegible } from "../comun/tiempo";
import { VeredictoChequeo } from "../obs/Chequeo";
import type { Chequeo, Diagnostico, Fuente, ListaEscenas, Salud } from "../obs/comandos";
import { DetalleDiagnostico, Tabla, cifrasSalud } from "../obs/Salud";
import type { ResumenRespaldo } from "../obs/respaldo/comandos";
import { contenidoRespaldo } from "../obs/respaldo/formato";
import { davidLeer, type Informe } from "./ejecucion";

const SECCIONES: Record<string, string> = {
  disenos: "Diseños",
  obs: "OBS",
  alertas: "Alertas",
  audio: "Audio",
  dispositivos: "Dispositivos",
  telegram: "Telegram",
  marketplace: "Tienda",
};

interface Programa {
  nombre: string;
  version: string;
}

function Cuerpo({ informe: i }: { informe: Informe }) {
  switch (i.tipo) {
    case "fallo":
      return <TextoError texto={i.motivo ?? ""} />;
    case "diagnostico":
      return <DetalleDiagnostico d={i.diagnostico as Diagnostico} />;
    case "chequeo":
      return <VeredictoChequeo c={i.chequeo as Chequeo} />;
    case "salud":
      return <Tabla filas={cifrasSalud(i.salud as Salud)} />;
    case "escenas": {
      const l = i.lista as ListaEscenas;
      return (
        <ul class="lista">
          {l.escenas.map((e) => (
            <li key={e.nombre}>
              {e.nombre}
              {e.nombre === l.actual ? <span class="insignia"> al aire</span> : null}
            </li>
          ))}
        </ul>
      );
    }
    case "fuentes": {
      const f = i.fuentes as Fuente[];
      if (f.length === 0) return <p>«{String(i.escena)}» no tiene fuentes.</p>;
      return (
        <ul class="lista">
          {f.map((x) => (
            <li key={x.id}>
              {x.nombre}
              {x.visible ? null : <span class="suave"> (oculta)</span>}
            </li>
          ))}
        </ul>
      );
    }
    case "respaldo": {
      const r = i.resumen as ResumenRespaldo;
      return (
        <p>
          Respaldo guardado: {fechaLegible(r.cuando)} ({contenidoRespaldo(r)}).
        </p>
      );
    }
    case "estudio":
      return <p>Lo tienes en la pestaña «{SECCIONES[String(i.seccion)] ?? String(i.seccion)}».</p>;
    case "programas":
      return (
        <ul class="lista">
          {(i.encontrados as Programa[]).map((p, n) => (
            <li key={n}>
              {p.nombre} <span class="suave">{p.version}</span>
            </li>
          ))}
        </ul>
      );
    default:
      return null;
  }
}

export function VistaInforme({ informe }: { informe: Informe }) {
  return (
    <div class="informe" data-tipo={informe.tipo}>
      <Cuerpo informe={informe} />
    </div>
  );
}

// Runs the read once, when the card appears, and shows its answer.
export function LecturaAlInstante({ accion, argumentos }: { accion: string; argumentos: Record<string, unknown> }) {
  const [informe, fijarInforme] = useState<Informe | null>(null);
  useEffect(() => {
    let vivo = true;
    davidLeer(accion, argumentos).then(
      (r) => vivo && fijarInforme(r),
      (e) => vivo && fijarInforme({ tipo: "fallo", motivo: textoError(e) }),
    );
    return () => {
      vivo = false;
    };
    // One read per card: the arguments of a card never change.
  }, [accion]);
  if (!informe) return <p class="suave informe-cargando">Mirando…</p>;
  return <VistaInforme informe={informe} />;
}
