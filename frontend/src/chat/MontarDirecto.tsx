// The chat's set-up card: before its button, what each scene would hold on
// this OBS (a scene that would be empty is said and not mounted; with every
// scene empty the button is off), and a second set-up asked about first
// while one stands, as the Montaje tab does.
import { useEffect, useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import { TextoError } from "../comun/TextoError";
import { useCarga } from "../comun/useCarga";
import { estudioMontajePrevisto, estudioMontajes, type Montaje } from "../estudio/montaje/comandos";
import { directosEnPie, EscenasPrevistas, PreguntaOtroMontaje, resumenPrevisto } from "../estudio/montaje/Previsto";
import { EjecutarAccion } from "./Ejecutar";

export function MontarDirecto({ argumentos, titulo }: { argumentos: Record<string, unknown>; titulo: string }) {
  const previsto = useCarga(estudioMontajePrevisto, textoError);
  const cargar = previsto.cargar;
  useEffect(() => cargar(), [cargar]);
  const [pregunta, fijarPregunta] = useState<{ enPie: Montaje[]; seguir: () => void } | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const enObs = previsto.datos ?? [];
  // The button waits for the preview: it is the preview that may turn it off.
  const sinSaber = previsto.datos === null && previsto.error === null;
  // The montages as they stand at the click, not when the card was drawn.
  const antes = (seguir: () => void) => {
    fijarError(null);
    estudioMontajes().then(
      (m) => {
        const enPie = directosEnPie(m);
        if (enPie.length === 0) seguir();
        else fijarPregunta({ enPie, seguir });
      },
      (e) => fijarError(textoError(e)),
    );
  };
  return (
    <div class="montar-chat">
      {previsto.error ? <TextoError texto={previsto.error} /> : <EscenasPrevistas enObs={enObs} />}
      <EjecutarAccion
        accion="estudio.montar_directo"
        argumentos={argumentos}
        titulo={titulo}
        desactivado={sinSaber || resumenPrevisto(enObs).ninguna || pregunta !== null}
        antes={antes}
      />
      {pregunta ? (
        <PreguntaOtroMontaje
          enPie={pregunta.enPie}
          alMontar={() => {
            fijarPregunta(null);
            pregunta.seguir();
          }}
          alDejar={() => fijarPregunta(null)}
        />
      ) : null}
      {error ? <TextoError texto={error} /> : null}
    </div>
  );
}
