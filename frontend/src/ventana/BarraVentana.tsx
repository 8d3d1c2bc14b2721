import { useEffect, useState } from "preact/hooks";
import { listen, shell } from "../appshell";
import { salirDeDavid } from "./comandos";

// Our own title bar: the window has no native frame. Pressing on the bar moves
// the window (data-appshell-drag-region), a double press maximizes; closing
// only hides the window and the program goes on in the notification area. Where
// there is no notification area, the bar's own exit is the way out: it runs
// the same exit as the tray's "Salir de david".
export function BarraVentana({ cerrando }: { cerrando: boolean }) {
  const [maximizada, setMaximizada] = useState(false);
  const ventana = shell()?.window.getCurrentWindow();

  useEffect(() => {
    let quitar: (() => unknown) | null = null;
    listen<{ maximized: boolean }>("appshell://window-state", (e) => setMaximizada(e.payload.maximized))
      .then((q) => (quitar = q))
      .catch(() => undefined);
    return () => {
      if (quitar) quitar();
    };
  }, []);

  return (
    <header class="barra" data-appshell-drag-region>
      <div class="marca" data-appshell-drag-region>
        <img src="/favicon.svg" alt="" width={18} height={18} />
        <span>david</span>
      </div>
      <div class="botones">
        <button
          type="button"
          class="boton-ventana salir"
          aria-label="Salir de david"
          title="Salir de david"
          disabled={cerrando}
          onClick={() => salirDeDavid().catch(() => undefined)}
        >
          <svg viewBox="0 0 10 10" aria-hidden="true">
            <path d="M5 1v4M2.6 2.8a3.4 3.4 0 1 0 4.8 0" />
          </svg>
        </button>
        <button type="button" class="boton-ventana" aria-label="Minimizar" title="Minimizar" onClick={() => ventana?.minimize()}>
          <svg viewBox="0 0 10 10" aria-hidden="true">
            <path d="M1 5h8" />
          </svg>
        </button>
        <button
          type="button"
          class="boton-ventana"
          aria-label={maximizada ? "Restaurar" : "Maximizar"}
          title={maximizada ? "Restaurar" : "Maximizar"}
          onClick={() => ventana?.toggleMaximize()}
        >
          {maximizada ? (
            <svg viewBox="0 0 10 10" aria-hidden="true">
              <path d="M3 1h6v6M1 3h6v6H1z" />
            </svg>
          ) : (
            <svg viewBox="0 0 10 10" aria-hidden="true">
              <path d="M1 1h8v8H1z" />
            </svg>
          )}
        </button>
        <button
          type="button"
          class="boton-ventana cerrar"
          aria-label="Ocultar la ventana"
          title="Ocultar la ventana (david sigue en marcha)"
          onClick={() => ventana?.close()}
        >
          <svg viewBox="0 0 10 10" aria-hidden="true">
            <path d="M1 1l8 8M9 1l-8 8" />
          </svg>
        </button>
      </div>
    </header>
  );
}
