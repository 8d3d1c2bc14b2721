import { useEffect, useState } from "preact/hooks";
import * as api from "./api";

// The scene list with the scene on air marked; each scene opens to show its
// sources, read when it is opened.
export function EscenasObs() {
  const [lista, setLista] = useState<api.ListaEscenas | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [abierta, setAbierta] = useState<string | null>(null);
  const [fuentes, setFuentes] = useState<Record<string, api.Fuente[] | string>>({});

  const leer = () => {
    setError(null);
    setFuentes({});
    api.listarEscenas().then(setLista).catch((e) => setError(api.textoDeError(e)));
  };

  useEffect(leer, []);

  const abrir = (escena: string) => {
    if (abierta === escena) {
      setAbierta(null);
      return;
    }
    setAbierta(escena);
    api
      .listarFuentes(escena)
      .then((f) => setFuentes((antes) => ({ ...antes, [escena]: f })))
      .catch((e) => setFuentes((antes) => ({ ...antes, [escena]: api.textoDeError(e) })));
  };

  return (
    <section class="obs-tarjeta">
      <header>
        <h2>Escenas</h2>
        <button type="button" onClick={leer}>
          Actualizar
        </button>
      </header>
      {error && <p class="obs-error">{error}</p>}
      {lista && lista.escenas.length === 0 && <p class="obs-suave">OBS no tiene escenas.</p>}
      <ul class="obs-escenas">
        {lista?.escenas.map((e) => (
          <li key={e.nombre} data-actual={e.actual}>
            <button type="button" class="obs-escena" aria-expanded={abierta === e.nombre} onClick={() => abrir(e.nombre)}>
              <span>{e.nombre}</span>
              {e.actual && <span class="obs-al-aire">al aire</span>}
            </button>
            {abierta === e.nombre && <FuentesDe valor={fuentes[e.nombre]} />}
          </li>
        ))}
      </ul>
    </section>
  );
}

function FuentesDe({ valor }: { valor: api.Fuente[] | string | undefined }) {
  if (valor === undefined) return <p class="obs-suave">Leyendo…</p>;
  if (typeof valor === "string") return <p class="obs-error">{valor}</p>;
  if (valor.length === 0) return <p class="obs-suave">Escena vacía: se vería en negro.</p>;
  return (
    <ul class="obs-fuentes">
      {valor.map((f) => (
        <li key={f.id} data-visible={f.visible}>
          <span>{f.nombre}</span>
          <span class="obs-suave">{f.tipo || "grupo o escena"}</span>
          {!f.visible && <span class="obs-suave">oculta</span>}
        </li>
      ))}
    </ul>
  );
}
