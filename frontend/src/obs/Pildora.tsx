import { useRef } from "preact/hooks";
import { aceptaConectar, detallePildora, textoPildora } from "./enlace";
import type { ControlPildora } from "./useEnlace";

// The small status pill shown in the navigation row, on every view. Away from
// the OBS view it takes you there; on it, it only tells.
// `noResponde`: connected, but the live bar's last read got no answer from
// OBS in time (a frozen OBS keeps its socket open).
export function PildoraObs({
  control,
  alPulsar,
  noResponde = false,
}: {
  control: ControlPildora;
  alPulsar?: () => void;
  noResponde?: boolean;
}) {
  const e = control.estado;
  const sinRespuesta = noResponde && e.fase === "conectada";
  const contenido = (
    <>
      <span class="punto" aria-hidden="true" />
      {sinRespuesta ? "OBS: no responde" : textoPildora(e)}
    </>
  );
  if (!alPulsar) {
    return (
      <span class="pildora" data-fase={e.fase} data-responde={sinRespuesta ? "no" : undefined} title={detallePildora(e)} role="status">
        {contenido}
      </span>
    );
  }
  return (
    <button
      type="button"
      class="pildora"
      data-fase={e.fase}
      data-responde={sinRespuesta ? "no" : undefined}
      onClick={alPulsar}
      title={detallePildora(e)}
    >
      {contenido}
    </button>
  );
}

// The connection card of the OBS view: address and password, or nothing at
// all to use OBS's own WebSocket settings; while the link is lost, what went
// wrong and a way to stop the retries.
// The back end's reason when something else, or nothing, answers at the
// address while OBS runs: retrying the same address cannot be promised to
// connect, so the line above it must not promise it.
export function otraDireccion(motivo: string): boolean {
  return motivo.includes("esa dirección no es la de su servidor WebSocket");
}

// The connection card's first line while the page retries. A link that
// worked and was lost leads with the words every other card says; the hint to
// type another address is added where OBS answers elsewhere, since only then
// can typing help.
function lineaReconexion(perdida: boolean, otra: boolean): string {
  if (perdida)
    return otra
      ? "Se perdió la conexión con OBS. Vuelvo a probar esa dirección cada segundo; si OBS tiene ahora su servidor en otra, escríbela abajo y pulsa «Conectar»."
      : "Se perdió la conexión con OBS. Lo intento cada segundo y me conecto en cuanto conteste.";
  return otra
    ? "OBS no contesta en esa dirección. La vuelvo a probar cada segundo, por si enciendes ahí su servidor; si lo tiene en otra, escríbela abajo y pulsa «Conectar»."
    : "OBS no contesta todavía. Lo intento cada segundo y me conecto en cuanto conteste.";
}

export function ConexionObs({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  // The boxes are read when the form is sent, not from the last render, so
  // a click right after typing sends what is in them.
  const url = useRef<HTMLInputElement>(null);
  const contrasena = useRef<HTMLInputElement>(null);
  const e = control.estado;
  // The quiet retries (even one on its way) leave the button usable: what
  // the streamer types goes out at once and replaces them.
  const trabajando = !aceptaConectar(e);

  const enviar = (ev: Event) => {
    ev.preventDefault();
    if (trabajando || cerrando) return;
    control.conectar(url.current?.value ?? "", contrasena.current?.value ?? "");
    // The password is not kept in the page's boxes longer than needed.
    if (contrasena.current) contrasena.current.value = "";
  };

  if (e.fase === "conectada") {
    const c = e.conexion;
    return (
      <section class="tarjeta conexion">
        <h2>Conexión con OBS</h2>
        <div class="fila">
          <p class="ok">
            Conectado a OBS{c.programa ? ` ${c.programa}` : ""}
            {c.versionObs ? ` (WebSocket ${c.versionObs})` : ""}.
          </p>
          <button type="button" onClick={() => control.desconectar()} disabled={cerrando}>
            Desconectar
          </button>
        </div>
      </section>
    );
  }

  return (
    <section class="tarjeta conexion">
      <h2>Conexión con OBS</h2>
      {e.fase === "reconectando" ? (
        <div class="reconexion" role="status">
          <p class="aviso-enlace">
            {/* Not «sin que hagas nada»: what stops OBS answering (its server
                switched off, a wrong address) may be the streamer's to change,
                and the line below says what. */}
            {lineaReconexion(e.perdida, otraDireccion(e.motivo))}
          </p>
          <p class="detalle suave">{e.motivo}</p>
          <button type="button" onClick={() => control.desconectar()} disabled={cerrando}>
            Dejar de intentar
          </button>
        </div>
      ) : null}
      <form class="formulario" onSubmit={enviar}>
        <label>
          Dirección
          <input
            type="text"
            name="url"
            placeholder="ws://127.0.0.1:4455"
            ref={url}
            defaultValue={control.direccion}
            autocomplete="off"
            spellcheck={false}
          />
        </label>
        <label>
          Contraseña
          <input type="password" name="contrasena" ref={contrasena} autocomplete="off" />
        </label>
        <p class="ayuda">Si dejas las dos casillas vacías, uso la configuración del servidor WebSocket de tu OBS.</p>
        <button type="submit" class="primario" disabled={trabajando || cerrando}>
          {e.fase === "conectando" ? "Conectando…" : "Conectar"}
        </button>
      </form>
      {e.fase === "desconectada" && e.error ? (
        <p class="error" role="alert">
          {e.error}
        </p>
      ) : null}
    </section>
  );
}
