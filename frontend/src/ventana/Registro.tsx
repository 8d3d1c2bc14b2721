import { useEffect, useState } from "preact/hooks";
import { Columnas } from "../comun/Columnas";
import { textoError } from "../comun/errores";
import { fechaLegible } from "../comun/tiempo";
import { leerRegistro } from "./comandos";
import type { ErroresRecientes } from "./errores";
import { leerLinea, NIVEL, nombreOrigen } from "./registro";

// Recent errors of the program, and on request the whole log as it stands.
export function Registro({ errores, cerrando }: { errores: ErroresRecientes; cerrando: boolean }) {
  const [lineas, fijarLineas] = useState<string[] | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [leyendo, fijarLeyendo] = useState(false);

  useEffect(() => errores.marcarVistos(), [errores.lista, errores.marcarVistos]);

  const leer = () => {
    fijarLeyendo(true);
    fijarError(null);
    leerRegistro().then(
      (r) => {
        fijarLeyendo(false);
        fijarLineas(Array.isArray(r?.lines) ? r.lines : []);
      },
      (e) => {
        fijarLeyendo(false);
        fijarError(textoError(e));
      },
    );
  };

  const recientes = [...errores.lista].reverse();
  const ultimos = (
    <section key="recientes" class="tarjeta">
      <div class="cabecera">
        <h2>Errores recientes</h2>
        <button type="button" onClick={() => errores.actualizar().catch(() => undefined)} disabled={cerrando}>
          Actualizar
        </button>
      </div>
      {recientes.length === 0 ? <p class="suave">Ningún error por ahora.</p> : null}
      <ul class="lista errores">
        {recientes.map((e, i) => (
          <li key={`${e.cuando}-${i}`}>
            <div class="meta">
              <span>{fechaLegible(e.cuando)}</span>
              {nombreOrigen(e.origen) ? <span class="insignia">{nombreOrigen(e.origen)}</span> : null}
            </div>
            <p>{e.texto || "(sin texto)"}</p>
          </li>
        ))}
      </ul>
    </section>
  );
  const completo = (
    <section key="completo" class="tarjeta">
      <div class="cabecera">
        <h2>Registro completo</h2>
        <button type="button" onClick={leer} disabled={leyendo || cerrando}>
          {lineas ? "Volver a leer" : "Ver registro"}
        </button>
      </div>
      <p class="suave">Lo último del registro de errores y lo que esta ventana ha anotado desde que se abrió.</p>
      {error ? <p class="error">{error}</p> : null}
      {lineas && lineas.length === 0 ? <p class="suave">El registro está vacío.</p> : null}
      {lineas && lineas.length > 0 ? (
        <div class="registro" role="log">
          {lineas.map((l, i) => (
            <Linea key={i} linea={l} />
          ))}
        </div>
      ) : null}
    </section>
  );
  return <Columnas grupos={[[ultimos], [completo]]} />;
}

function Linea({ linea }: { linea: string }) {
  const l = leerLinea(linea);
  if (l.clase === "error") {
    return (
      <div class="linea">
        <span class="cuando">{fechaLegible(l.cuando)}</span>{" "}
        {nombreOrigen(l.origen) ? <span class="origen">{nombreOrigen(l.origen)} </span> : null}
        <span class="texto">{l.texto}</span>
      </div>
    );
  }
  if (l.clase === "ventana") {
    return (
      <div class="linea" data-nivel={l.nivel}>
        <span class="origen">{NIVEL[l.nivel]}</span> <span class="texto">{l.texto}</span>
      </div>
    );
  }
  return <div class="linea">{l.texto}</div>;
}
