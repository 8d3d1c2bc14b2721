// Two cards of the PC tab: the Windows settings david can change, each with
// how it stands now, a control for the value wanted and a button that says
// what it will do; and the programs that start with Windows, each with its
// switch. Every change can be undone from under its row.
import { useEffect, useState } from "preact/hooks";
import { textoError } from "../comun/errores";
import { TextoError } from "../comun/TextoError";
import { useCarga } from "../comun/useCarga";
import { ResultadoCambio, type Cambios } from "./Cambios";
import {
  argumentosAjuste,
  deseadoInicial,
  esInterruptor,
  PLANES_ENERGIA,
  sistemaAjustes,
  sistemaInicio,
  textoBoton,
  type AjusteWindows,
  type Deseado,
  type ProgramaInicio,
} from "./comandos";

// What a row says when its setting could not be read.
const NO_LEIDO = "No lo pude leer";

function useCargaAlVer<T>(pedir: () => Promise<T>, visible: boolean) {
  const carga = useCarga(pedir, textoError);
  const cargar = carga.cargar;
  useEffect(() => {
    if (visible) cargar();
  }, [visible, cargar]);
  return carga;
}

function FilaAjuste({ ajuste, cambios, recargar }: { ajuste: AjusteWindows; cambios: Cambios; recargar: () => void }) {
  const [deseado, fijarDeseado] = useState<Deseado>(deseadoInicial(ajuste));
  // A fresh read puts the control back to how the setting stands.
  useEffect(() => fijarDeseado(deseadoInicial(ajuste)), [ajuste.activado, ajuste.valor, ajuste.accion]);
  const argumentos = argumentosAjuste(ajuste, deseado);
  const clave = ajuste.accion;
  const campo = `ajuste-${ajuste.accion}`;

  let control;
  if (esInterruptor(ajuste.accion)) {
    control = (
      <label class="interruptor-ajuste">
        <input
          type="checkbox"
          role="switch"
          name={campo}
          checked={deseado === true}
          disabled={cambios.ocupado}
          aria-label={ajuste.titulo}
          onChange={(e) => fijarDeseado((e.target as HTMLInputElement).checked)}
        />
        <span>{deseado === true ? "Activado" : "Desactivado"}</span>
      </label>
    );
  } else if (ajuste.accion === "energia") {
    control = (
      <select
        name={campo}
        aria-label={ajuste.titulo}
        value={typeof deseado === "string" ? deseado : ""}
        disabled={cambios.ocupado}
        onChange={(e) => fijarDeseado((e.target as HTMLSelectElement).value)}
      >
        <option value="" disabled>
          Elige un plan
        </option>
        {PLANES_ENERGIA.map((p) => (
          <option key={p.clave} value={p.clave}>
            {p.nombre}
          </option>
        ))}
      </select>
    );
  } else {
    control = (
      <label class="porcentaje-ajuste">
        <input
          type="number"
          name={campo}
          min={0}
          max={100}
          step={1}
          inputMode="decimal"
          aria-label={`${ajuste.titulo} (de 0 a 100)`}
          value={typeof deseado === "string" ? deseado : ""}
          disabled={cambios.ocupado}
          onInput={(e) => fijarDeseado((e.target as HTMLInputElement).value)}
        />
        <span>%</span>
      </label>
    );
  }

  return (
    <li data-ajuste={ajuste.accion}>
      <div class="fila">
        <span class="nombre">{ajuste.titulo}</span>
        <span class="estado-ajuste suave">{ajuste.estado}</span>
      </div>
      {ajuste.admin ? <p class="aviso-admin">Pide permiso de Windows y hace falta reiniciar</p> : null}
      <div class="fila control-ajuste">
        {control}
        <button
          type="button"
          disabled={cambios.ocupado || argumentos === null}
          onClick={() => argumentos && cambios.cambiar(clave, ajuste.accion, argumentos, recargar)}
        >
          {cambios.de[clave]?.haciendo ? "Cambiando…" : textoBoton(ajuste.accion, deseado)}
        </button>
      </div>
      <ResultadoCambio
        cambio={cambios.de[clave]}
        ocupado={cambios.ocupado}
        alDeshacer={() => cambios.deshacer(clave, recargar)}
        alConfirmarAjeno={(archivo) => cambios.deshacer(clave, recargar, archivo)}
        alCancelarPregunta={() => cambios.olvidarPregunta(clave)}
      />
    </li>
  );
}

export function TarjetaAjustes({ cambios, visible }: { cambios: Cambios; visible: boolean }) {
  const carga = useCargaAlVer(sistemaAjustes, visible);
  const lista = carga.datos;
  return (
    <section class="tarjeta ajustes-windows">
      <div class="cabecera">
        <h2>Ajustes de Windows</h2>
        <button type="button" disabled={carga.cargando || cambios.ocupado} onClick={carga.cargar}>
          Actualizar
        </button>
      </div>
      {carga.cargando && !lista ? (
        <p class="suave cargando" role="status">
          Mirando cómo está Windows…
        </p>
      ) : null}
      {carga.error ? <TextoError texto={carga.error} /> : null}
      {lista && lista.length > 0 && lista.every((a) => a.estado === NO_LEIDO) ? (
        <p class="aviso sin-windows" role="status">
          No pude leer ninguno de estos ajustes. Son ajustes de Windows: si este PC no tiene Windows, aquí no hay nada que leer ni
          cambiar.
        </p>
      ) : null}
      {lista ? (
        <ul class="lista">
          {lista.map((a) => (
            <FilaAjuste key={a.accion} ajuste={a} cambios={cambios} recargar={carga.cargar} />
          ))}
        </ul>
      ) : null}
    </section>
  );
}

const claveInicio = (p: ProgramaInicio) => `inicio:${p.origen}:${p.nombre}`;

function FilaInicio({ programa, cambios, recargar }: { programa: ProgramaInicio; cambios: Cambios; recargar: () => void }) {
  const clave = claveInicio(programa);
  const cambio = cambios.de[clave];
  return (
    <li data-programa={programa.nombre} data-de-maquina={programa.deMaquina ? "si" : "no"}>
      <div class="fila">
        <label class="interruptor-ajuste">
          <input
            type="checkbox"
            role="switch"
            checked={programa.activado}
            disabled={cambios.ocupado}
            aria-label={`${programa.nombre} arranca con Windows`}
            onChange={(e) => {
              const activar = (e.target as HTMLInputElement).checked;
              // The switch shows the state read, not the click: it moves once Windows did it.
              (e.target as HTMLInputElement).checked = programa.activado;
              cambios.cambiar(clave, "inicio", { programa: programa.nombre, activar, origen: programa.origen }, recargar);
            }}
          />
          <span class="nombre">{programa.nombre}</span>
        </label>
        <span class="estado-ajuste suave">
          {cambio?.haciendo ? "Cambiando…" : programa.activado ? "arranca con Windows" : "no arranca"}
        </span>
      </div>
      {programa.deMaquina ? <p class="aviso-admin">de todos los usuarios: pide permiso de Windows</p> : null}
      <ResultadoCambio
        cambio={cambio}
        ocupado={cambios.ocupado}
        alDeshacer={() => cambios.deshacer(clave, recargar)}
        alConfirmarAjeno={(archivo) => cambios.deshacer(clave, recargar, archivo)}
        alCancelarPregunta={() => cambios.olvidarPregunta(clave)}
      />
    </li>
  );
}

export function TarjetaInicio({ cambios, visible }: { cambios: Cambios; visible: boolean }) {
  const carga = useCargaAlVer(sistemaInicio, visible);
  const lista = carga.datos;
  return (
    <section class="tarjeta inicio-windows">
      <div class="cabecera">
        <h2>Programas que arrancan con Windows</h2>
        <button type="button" disabled={carga.cargando || cambios.ocupado} onClick={carga.cargar}>
          Actualizar
        </button>
      </div>
      {carga.cargando && !lista ? (
        <p class="suave cargando" role="status">
          Mirando qué arranca con Windows…
        </p>
      ) : null}
      {carga.error ? <TextoError texto={carga.error} /> : null}
      {lista && lista.length === 0 ? <p class="suave">No arranca ningún programa con Windows.</p> : null}
      {lista && lista.length > 0 ? (
        <ul class="lista">
          {lista.map((p) => (
            <FilaInicio key={claveInicio(p)} programa={p} cambios={cambios} recargar={carga.cargar} />
          ))}
        </ul>
      ) : null}
    </section>
  );
}
