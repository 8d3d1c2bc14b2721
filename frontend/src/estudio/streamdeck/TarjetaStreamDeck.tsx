import { useEffect, useState } from "preact/hooks";
import { listen } from "../../appshell";
import { Campo } from "../../comun/Campo";
import { TextoError } from "../../comun/TextoError";
import { useTrabajo } from "../../comun/useTrabajo";
import {
  deckApagar,
  deckEncender,
  deckEstado,
  deckGuardarLuz,
  deckInstalarPlugin,
  deckNuevoToken,
  deckVerToken,
  type PluginInstalado,
  type PulsacionDeck,
  type ResumenDeck,
} from "./comandos";

// What each key of the channel does, in the streamer's words.
const TECLAS: Record<string, string> = {
  escena: "Cambiar de escena",
  clip: "Clipea eso",
  micro: "Silenciar micro",
  luz: "Luz Elgato",
  estado: "Estado (para otros programas)",
};

const hora = (ms: number) => {
  const d = new Date(ms);
  const dos = (n: number) => String(n).padStart(2, "0");
  return `${dos(d.getHours())}:${dos(d.getMinutes())}:${dos(d.getSeconds())}`;
};

// The Stream Deck: the local channel on or off, its token (shown only on
// request), the keys it offers, the last presses, the light of the light
// key, and installing the plugin.
export function TarjetaStreamDeck() {
  const [resumen, fijarResumen] = useState<ResumenDeck | null>(null);
  const [token, fijarToken] = useState<string | null>(null);
  const [luz, fijarLuz] = useState("");
  const [instalado, fijarInstalado] = useState<PluginInstalado | null>(null);
  // What the last change did, said where it was done.
  const [hecho, fijarHecho] = useState<{ donde: "token" | "luz"; texto: string } | null>(null);
  const { haciendo, error, correr } = useTrabajo();
  // A status keeps the last presses of the previous one when it has none.
  const mostrar = (r: ResumenDeck) => fijarResumen((antes) => ({ ...r, ultimas: r.ultimas ?? antes?.ultimas }));
  const mirar = () => correr(deckEstado, (r) => {
    mostrar(r);
    fijarLuz(r.luz ?? "");
  });
  useEffect(() => mirar(), []);
  // Each press as it happens, newest last, 20 at most.
  useEffect(() => {
    const quitar = listen<PulsacionDeck>("david://streamdeck", (e) =>
      fijarResumen((antes) => (antes ? { ...antes, ultimas: [...(antes.ultimas ?? []), e.payload].slice(-20) } : antes)),
    );
    return () => {
      quitar.then((q) => q(), () => undefined);
    };
  }, []);

  const ultimas = [...(resumen?.ultimas ?? [])].reverse();
  return (
    <section class="tarjeta streamdeck">
      <h2>Stream Deck</h2>
      {resumen ? (
        <p class="estado-deck" data-encendido={resumen.encendido ? "si" : "no"}>
          {resumen.encendido ? "Canal encendido: las teclas de david ya pueden hablar con este PC." : "Canal apagado."}
        </p>
      ) : null}
      <div class="botones">
        {resumen?.encendido ? (
          <button type="button" disabled={haciendo} onClick={() => correr(deckApagar, mostrar)}>
            Apagar canal
          </button>
        ) : (
          <button type="button" disabled={haciendo} onClick={() => correr(deckEncender, mostrar)}>
            Encender canal
          </button>
        )}
        <button type="button" disabled={haciendo} onClick={mirar}>
          Actualizar
        </button>
      </div>

      <h3>Token</h3>
      {token ? (
        <p class="token-deck">
          <code>{token}</code>
        </p>
      ) : (
        <p class="suave">
          {resumen?.hayToken ? "El token está guardado cifrado. Enséñalo solo para copiarlo en el plugin." : "Todavía no hay token: enciende el canal."}
        </p>
      )}
      <div class="botones">
        {token ? (
          <button type="button" onClick={() => fijarToken(null)}>
            Ocultar token
          </button>
        ) : (
          <button type="button" disabled={haciendo || !resumen?.hayToken} onClick={() => correr(deckVerToken, (r) => fijarToken(r.token))}>
            Ver token
          </button>
        )}
        <button
          type="button"
          disabled={haciendo}
          onClick={() =>
            correr(deckNuevoToken, (r) => {
              mostrar(r);
              fijarToken(null);
              fijarHecho({ donde: "token", texto: "Token nuevo guardado: el anterior ya no vale. Pulsa «Ver token» y pégalo en el plugin." });
            })
          }
        >
          Token nuevo
        </button>
      </div>
      {hecho?.donde === "token" ? (
        <p class="ok" role="status">
          {hecho.texto}
        </p>
      ) : null}
      <p class="suave">Un token nuevo corta al momento las teclas que usaban el anterior: tendrás que pegarlo otra vez en el plugin.</p>

      <h3>Teclas que ofrece</h3>
      <ul class="teclas-deck">
        {(resumen?.acciones ?? []).map((a) => (
          <li key={a}>{TECLAS[a] ?? a}</li>
        ))}
      </ul>

      <h3>Últimas pulsaciones</h3>
      {ultimas.length === 0 ? (
        <p class="suave">Ninguna todavía.</p>
      ) : (
        <ul class="pulsaciones-deck">
          {ultimas.map((p, i) => (
            <li key={i} class={p.ok ? "ok" : "aviso"}>
              {hora(p.cuando)} · {TECLAS[p.accion] ?? p.accion}: {p.mensaje}
            </li>
          ))}
        </ul>
      )}

      <Campo nombre="luz-deck" etiqueta="Luz Elgato de la tecla «Luz»">
        <input name="luz-deck" value={luz} placeholder="192.168.1.50" onInput={(e) => fijarLuz((e.target as HTMLInputElement).value)} />
      </Campo>
      <button type="button" disabled={haciendo} onClick={() => correr(() => deckGuardarLuz(luz.trim() ? luz : null), (r) => {
        mostrar(r);
        fijarLuz(r.luz ?? "");
        fijarHecho({ donde: "luz", texto: r.luz ? `Luz guardada: la tecla «Luz» usa ${r.luz}.` : "La tecla «Luz» ya no tiene luz." });
      })}>
        Guardar luz
      </button>
      {hecho?.donde === "luz" ? (
        <p class="ok" role="status">
          {hecho.texto}
        </p>
      ) : null}

      <h3>Plugin</h3>
      <button type="button" disabled={haciendo} onClick={() => correr(deckInstalarPlugin, fijarInstalado)}>
        Instalar plugin
      </button>
      {instalado ? (
        <p class="plugin-deck">
          {instalado.aviso} <span class="suave">({instalado.carpeta})</span>
        </p>
      ) : null}
      {error ? <TextoError texto={error} /> : null}
    </section>
  );
}
