// What the whole set-up will make on the OBS connected now, said before
// anything is made, and the question before a second set-up: the Montaje
// tab and the chat's set-up card show the same, in the same words.
import { ESCENAS_DEL_DIRECTO, type Avance, type EscenaEnObs, type Montaje } from "./comandos";

// The scenes that would stay empty, and whether every one would.
export function resumenPrevisto(enObs: EscenaEnObs[]): { vacias: EscenaEnObs[]; ninguna: boolean } {
  const vacias = enObs.filter((p) => p.vacia);
  return { vacias, ninguna: enObs.length > 0 && vacias.length === enObs.length };
}

// The set-ups already standing in OBS: a second one is asked about first.
export function directosEnPie(montajes: Montaje[] | null): Montaje[] {
  return (montajes ?? []).filter((m) => m.kit === "directo");
}

// Each scene of the set-up with its layers and what this OBS would lack for
// it; a scene that would be empty is said and not mounted. While mounting,
// the scenes already made are ticked.
export function EscenasPrevistas({ enObs, avances = [], haciendo = false }: { enObs: EscenaEnObs[]; avances?: Avance[]; haciendo?: boolean }) {
  const deEscena = (nombre: string): EscenaEnObs | undefined => enObs.find((p) => p.escena === nombre);
  const { ninguna } = resumenPrevisto(enObs);
  return (
    <>
      <p class="suave">Se crearán estas escenas junto a las que ya tienes (no se toca ninguna tuya):</p>
      <ol class="escenas-previstas">
        {ESCENAS_DEL_DIRECTO.map((e, n) => {
          const p = deEscena(e.nombre);
          // Scenes that will not be made send no progress: the k-th event is
          // the k-th scene that is made.
          const k = ESCENAS_DEL_DIRECTO.slice(0, n).filter((x) => !deEscena(x.nombre)?.vacia).length;
          const i = haciendo && !p?.vacia && k < avances.length ? k : -1;
          return (
            <li key={e.nombre} data-hecha={i >= 0 ? "si" : undefined} data-vacia={p?.vacia ? "si" : undefined}>
              <span class="nombre">{e.nombre}</span>
              {i >= 0 ? <span class="suave"> ✓ puesta como «{avances[i].escena}»</span> : null}
              <span class="suave capas"> {e.capas.join(" · ")}</span>
              {p?.vacia ? (
                <span class="aviso falta"> No se montará: se quedaría vacía, porque este OBS no tiene {p.faltan.join(", ")}.</span>
              ) : p && p.faltan.length > 0 ? (
                <span class="aviso falta"> Sin lo que necesita {p.faltan.join(", ")}: esas capas no se pondrán.</span>
              ) : null}
            </li>
          );
        })}
      </ol>
      {ninguna ? (
        <p class="aviso" role="status">
          En este OBS no se puede montar ninguna de las escenas: todas se quedarían vacías. Con un OBS que tenga la fuente de
          navegador, la captura de juego y un dispositivo de captura de vídeo sí se puede.
        </p>
      ) : null}
    </>
  );
}

// Asked before a second set-up while one stands: it would double its scenes.
export function PreguntaOtroMontaje({
  enPie,
  alMontar,
  alDejar,
}: {
  enPie: Montaje[];
  alMontar: () => void;
  alDejar: () => void;
}) {
  return (
    <div class="pregunta" role="alertdialog">
      <p class="aviso">
        Ya tienes un directo montado ({enPie.map((m) => m.escenasCreadas.join(", ")).join("; ")}). Si montas otro, OBS tendrá sus
        escenas dos veces, con «(david 2)» en el nombre.
      </p>
      <button type="button" onClick={alMontar}>
        Montar otro igualmente
      </button>
      <button type="button" onClick={alDejar}>
        No, dejarlo así
      </button>
    </div>
  );
}
