import { useCarga } from "../comun/useCarga";
import { obsDiagnosticar, obsSalud, type Confianza, type Salud as DatosSalud } from "./comandos";
import type { ControlPildora } from "./usePildora";

const CONFIANZA: Record<Confianza, string> = {
  alta: "bastante probable",
  media: "posible",
  baja: "poco probable",
};

export function cifrasSalud(s: DatosSalud): [string, string][] {
  const filas: [string, string][] = [
    ["Emisión", s.emitiendo ? "en directo" : "parada"],
    ["Grabación", s.grabando ? "grabando" : "parada"],
    ["Fotogramas por segundo", String(s.fps)],
    ["CPU", `${s.cpu}%`],
    ["Memoria", `${s.memoriaMb} MB`],
  ];
  if (s.totalSalida > 0) {
    filas.push(["Perdidos al emitir", `${s.perdidosSalida} de ${s.totalSalida} (${s.porcentajePerdidos}%)`]);
    filas.push(["Congestión", String(s.congestion)]);
  }
  if (s.totalRender > 0) filas.push(["Sin dibujar", `${s.perdidosRender} de ${s.totalRender}`]);
  if (s.totalCodificacion > 0) {
    filas.push(["Saltados por el codificador", `${s.perdidosCodificacion} de ${s.totalCodificacion}`]);
  }
  return filas;
}

function Tabla({ filas }: { filas: [string, string][] }) {
  return (
    <dl class="cifras">
      {filas.map(([etiqueta, valor]) => (
        <div key={etiqueta}>
          <dt>{etiqueta}</dt>
          <dd>{valor}</dd>
        </div>
      ))}
    </dl>
  );
}

// Health numbers on request, and the diagnosis in plain words.
export function Salud({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  const conectada = control.estado.fase === "conectada";
  const salud = useCarga(obsSalud, control.fallo);
  const diag = useCarga(obsDiagnosticar, control.fallo);
  const apagado = !conectada || cerrando;

  return (
    <section class="tarjeta">
      <div class="cabecera">
        <h2>Salud del directo</h2>
        <div class="acciones">
          <button type="button" onClick={salud.cargar} disabled={apagado || salud.cargando}>
            {salud.cargando ? "Midiendo…" : "Medir"}
          </button>
          <button type="button" onClick={diag.cargar} disabled={apagado || diag.cargando}>
            {diag.cargando ? "Pensando…" : "¿Por qué va mal?"}
          </button>
        </div>
      </div>
      {salud.error ? <p class="error">{salud.error}</p> : null}
      {salud.datos ? <Tabla filas={cifrasSalud(salud.datos)} /> : null}
      {diag.error ? <p class="error">{diag.error}</p> : null}
      {diag.datos ? (
        <div class="diagnostico">
          <p class="resumen">{diag.datos.resumen}</p>
          {diag.datos.hipotesis.length > 0 ? (
            <ol class="hipotesis">
              {diag.datos.hipotesis.map((h) => (
                <li key={h.titulo} data-confianza={h.confianza}>
                  <strong>{h.titulo}</strong> <span class="insignia">{CONFIANZA[h.confianza] ?? h.confianza}</span>
                  <p>{h.porque}</p>
                  {h.siguiente ? <p class="siguiente">Qué probar: {h.siguiente}</p> : null}
                </li>
              ))}
            </ol>
          ) : null}
          {diag.datos.medido.length > 0 ? <Tabla filas={diag.datos.medido} /> : null}
        </div>
      ) : null}
    </section>
  );
}
