import { useEffect, useState } from "preact/hooks";
import * as api from "./api";

interface Props {
  estado: api.EstadoObs | null;
  alCambiar: (e: api.EstadoObs) => void;
}

type Fase = "quieta" | "conectando";

// The OBS pill: shows whether david is connected and opens a small form to
// connect (OBS's own settings, or an address and password typed in) or to
// disconnect. Failures are shown in the back end's plain words.
export function PildoraObs({ estado, alCambiar }: Props) {
  const [abierta, setAbierta] = useState(false);
  const [fase, setFase] = useState<Fase>("quieta");
  const [error, setError] = useState<string | null>(null);
  const [url, setUrl] = useState("");
  const [contrasena, setContrasena] = useState("");

  useEffect(() => {
    api.estado().then(alCambiar).catch(() => undefined);
  }, []);

  const conectar = async (conAjustesDeObs: boolean) => {
    setFase("conectando");
    setError(null);
    try {
      const e = conAjustesDeObs ? await api.conectar() : await api.conectar(url.trim(), contrasena);
      alCambiar(e);
      setContrasena("");
      setAbierta(false);
    } catch (e) {
      setError(api.textoDeError(e));
    } finally {
      setFase("quieta");
    }
  };

  const desconectar = async () => {
    await api.desconectar().catch(() => undefined);
    alCambiar(await api.estado());
  };

  const conectado = estado?.conectado ?? false;
  const rotulo = fase === "conectando" ? "Conectando…" : conectado ? "OBS conectado" : "OBS sin conectar";

  return (
    <div class="obs-pildora-caja">
      <button
        type="button"
        class="obs-pildora"
        data-estado={fase === "conectando" ? "conectando" : conectado ? "conectado" : "desconectado"}
        aria-expanded={abierta}
        onClick={() => setAbierta(!abierta)}
        title={conectado && estado?.versionObs ? `obs-websocket ${estado.versionObs}` : undefined}
      >
        <span class="obs-punto" aria-hidden="true" />
        {rotulo}
      </button>
      {abierta && (
        <div class="obs-panel-conexion" role="dialog" aria-label="Conexión con OBS">
          {conectado ? (
            <>
              <p>
                Conectado a OBS{estado?.programa ? ` ${estado.programa}` : ""} (obs-websocket {estado?.versionObs || "?"}).
              </p>
              <button type="button" onClick={desconectar}>
                Desconectar
              </button>
            </>
          ) : (
            <form
              onSubmit={(ev) => {
                ev.preventDefault();
                void conectar(false);
              }}
            >
              <button type="button" disabled={fase === "conectando"} onClick={() => void conectar(true)}>
                Conectar con los ajustes de OBS
              </button>
              <p class="obs-suave">O escribe dónde escucha su servidor WebSocket:</p>
              <label>
                Dirección
                <input
                  type="text"
                  placeholder="ws://127.0.0.1:4455"
                  value={url}
                  onInput={(e) => setUrl((e.target as HTMLInputElement).value)}
                  autocomplete="off"
                  spellcheck={false}
                />
              </label>
              <label>
                Contraseña
                <input
                  type="password"
                  value={contrasena}
                  onInput={(e) => setContrasena((e.target as HTMLInputElement).value)}
                  autocomplete="off"
                />
              </label>
              <button type="submit" disabled={fase === "conectando"}>
                Conectar
              </button>
            </form>
          )}
          {error && (
            <p class="obs-error" role="alert">
              {error}
            </p>
          )}
        </div>
      )}
    </div>
  );
}
