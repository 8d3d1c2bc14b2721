import { useRef } from "preact/hooks";
import { ocupada, textoPildora } from "./pildora";
import type { ControlPildora } from "./usePildora";

// The small status pill shown in the navigation row, on every view.
export function PildoraObs({ control, alPulsar }: { control: ControlPildora; alPulsar?: () => void }) {
  const e = control.estado;
  return (
    <button type="button" class="pildora" data-fase={e.fase} onClick={alPulsar} title="Conexión con OBS">
      <span class="punto" aria-hidden="true" />
      {textoPildora(e)}
    </button>
  );
}

// The connection card of the OBS view: address and password, or nothing at
// all to use OBS's own WebSocket settings.
export function ConexionObs({ control, cerrando }: { control: ControlPildora; cerrando: boolean }) {
  // The boxes are read when the form is sent, not from the last render, so
  // a click right after typing sends what is in them.
  const url = useRef<HTMLInputElement>(null);
  const contrasena = useRef<HTMLInputElement>(null);
  const e = control.estado;
  const trabajando = ocupada(e) || e.fase === "comprobando";

  const enviar = (ev: Event) => {
    ev.preventDefault();
    if (trabajando || cerrando) return;
    control.conectar(url.current?.value ?? "", contrasena.current?.value ?? "");
    // The password is not kept in the page longer than needed.
    if (contrasena.current) contrasena.current.value = "";
  };

  return (
    <section class="tarjeta conexion">
      <h2>Conexión con OBS</h2>
      {e.fase === "conectada" ? (
        <div class="fila">
          <p class="ok">
            Conectado a OBS{e.conexion.programa ? ` ${e.conexion.programa}` : ""}
            {e.conexion.versionObs ? ` (WebSocket ${e.conexion.versionObs})` : ""}.
          </p>
          <button type="button" onClick={() => control.desconectar()} disabled={cerrando}>
            Desconectar
          </button>
        </div>
      ) : (
        <form class="formulario" onSubmit={enviar}>
          <label>
            Dirección
            <input
              type="text"
              name="url"
              placeholder="ws://127.0.0.1:4455"
              ref={url}
              autocomplete="off"
              spellcheck={false}
            />
          </label>
          <label>
            Contraseña
            <input
              type="password"
              name="contrasena"
              ref={contrasena}
              autocomplete="off"
            />
          </label>
          <p class="ayuda">Si dejas las dos casillas vacías, uso la configuración del servidor WebSocket de tu OBS.</p>
          <button type="submit" class="primario" disabled={trabajando || cerrando}>
            {e.fase === "conectando" ? "Conectando…" : "Conectar"}
          </button>
        </form>
      )}
      {"error" in e && e.error ? (
        <p class="error" role="alert">
          {e.error}
        </p>
      ) : null}
    </section>
  );
}
