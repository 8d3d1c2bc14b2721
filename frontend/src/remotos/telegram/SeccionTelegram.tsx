import { TextoError } from "../../comun/TextoError";
import { useCallback, useEffect, useState } from "preact/hooks";
import { listen } from "../../appshell";
import { Campo } from "../../comun/Campo";
import { textoError } from "../../comun/errores";
import type { Reloj } from "../../comun/reloj";
import { fechaLegible } from "../../comun/tiempo";
import {
  EVENTO_TELEGRAM,
  telegramApagar,
  telegramEncender,
  telegramEstado,
  telegramGuardarToken,
  telegramOlvidar,
  type EstadoBot,
  type EventoTelegram,
} from "./comandos";

// Minutes left until `vence` (Unix seconds), never below zero.
export function minutosRestantes(vence: number, ahoraMs: number): number {
  return Math.max(0, Math.ceil((vence * 1000 - ahoraMs) / 60000));
}

function textoVence(vence: number | null, ahoraMs: number): string {
  if (vence === null) return "";
  const m = minutosRestantes(vence, ahoraMs);
  if (m <= 0) return "Caducado: david saca uno nuevo.";
  return m === 1 ? "Vale durante 1 minuto más." : `Vale durante ${m} minutos más.`;
}

// What the streamer reads while Telegram holds the bot back: nothing is read
// or answered until then. Nothing once the wait is over.
export function textoEspera(hasta: number | null, ahoraMs: number): string | null {
  if (hasta === null || hasta * 1000 <= ahoraMs) return null;
  return `Telegram pidió al bot que espere: no lee ni contesta mensajes hasta ${fechaLegible(hasta, ahoraMs)}.`;
}

// The streamer's private bot: the token from @BotFather (sent once, never
// shown again), the code that links their own chat, the linked chat, on and
// off, and the last messages of that chat. What the bot does arrives as
// events; the status is read again whenever one comes.
export function SeccionTelegram({ reloj }: { reloj: Reloj }) {
  const [estado, fijarEstado] = useState<EstadoBot | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const [aviso, fijarAviso] = useState<string | null>(null);
  const [token, fijarToken] = useState("");
  const [haciendo, fijarHaciendo] = useState(false);
  const [ahora, fijarAhora] = useState(() => reloj.ahora());

  const releer = useCallback(() => {
    telegramEstado().then(fijarEstado, (e) => fijarError(textoError(e)));
  }, []);

  useEffect(() => {
    releer();
    let quitar: (() => Promise<unknown>) | null = null;
    let vivo = true;
    void listen<EventoTelegram>(EVENTO_TELEGRAM, (e) => {
      const ev = e.payload;
      if (ev.tipo === "caido") fijarAviso(ev.motivo);
      else if (ev.tipo === "escuchando" || ev.tipo === "vinculado" || ev.tipo === "esperando") fijarAviso(null);
      if (ev.tipo === "esperando") fijarAhora(reloj.ahora());
      releer();
    }).then((q) => {
      if (vivo) quitar = q;
      else void q();
    });
    return () => {
      vivo = false;
      if (quitar) void quitar();
    };
  }, [releer, reloj]);

  // The code's minutes left, counted on the page's clock.
  useEffect(() => {
    let cancelar = () => {};
    const tic = () => {
      fijarAhora(reloj.ahora());
      cancelar = reloj.despues(15000, tic);
    };
    cancelar = reloj.despues(15000, tic);
    return () => cancelar();
  }, [reloj]);

  const hacer = useCallback((pedir: () => Promise<EstadoBot>) => {
    fijarHaciendo(true);
    fijarError(null);
    pedir().then(
      (e) => {
        fijarEstado(e);
        fijarHaciendo(false);
      },
      (e) => {
        fijarError(textoError(e));
        fijarHaciendo(false);
      },
    );
  }, []);

  const guardar = useCallback(
    (ev: Event) => {
      ev.preventDefault();
      const texto = token;
      // The token leaves the page's state at once, whatever the answer.
      fijarToken("");
      fijarAviso(null);
      hacer(() => telegramGuardarToken(texto));
    },
    [token, hacer],
  );

  return (
    <section class="tarjeta telegram">
      <h2>Telegram</h2>
      <p class="suave">Tu bot privado: pídele cosas a david desde el móvil. Nada cambia hasta que respondes «sí».</p>
      {estado === null ? <p class="suave">Mirando…</p> : null}
      {estado && estado.configurado ? (
        <p class="bot-telegram">
          Bot: <strong>@{estado.bot}</strong> · {estado.encendido ? "encendido" : "apagado"}
        </p>
      ) : null}
      {estado && !estado.configurado ? (
        <p class="sin-bot">Crea un bot con @BotFather en Telegram y pega aquí el token que te da.</p>
      ) : null}
      <form onSubmit={guardar}>
        <Campo nombre="token" etiqueta={estado?.configurado ? "Token nuevo del bot" : "Token del bot"}>
          <input
            type="password"
            name="token"
            autocomplete="off"
            spellcheck={false}
            value={token}
            placeholder="123456789:AA…"
            onInput={(e) => fijarToken((e.target as HTMLInputElement).value)}
          />
        </Campo>
        <button type="submit" disabled={haciendo || token.trim() === ""}>
          Guardar token
        </button>
      </form>
      {estado?.configurado ? (
        <div class="acciones-telegram">
          {estado.encendido ? (
            <button type="button" disabled={haciendo} onClick={() => hacer(telegramApagar)}>
              Apagar bot
            </button>
          ) : (
            <button type="button" disabled={haciendo} onClick={() => hacer(telegramEncender)}>
              Encender bot
            </button>
          )}
          <button type="button" disabled={haciendo} onClick={() => hacer(telegramOlvidar)}>
            Olvidar bot
          </button>
        </div>
      ) : null}
      {estado?.configurado && estado.vinculado ? <p class="vinculado">Tu chat de Telegram está vinculado.</p> : null}
      {estado?.encendido && !estado.vinculado && estado.codigo ? (
        <div class="codigo-telegram">
          <p>
            Mándale a tu bot este código desde tu chat privado: <strong class="codigo">{estado.codigo}</strong>
          </p>
          <p class="suave vence">{textoVence(estado.vence, ahora)}</p>
        </div>
      ) : null}
      {estado?.encendido && textoEspera(estado.espera, ahora) ? (
        <p class="espera-telegram" role="status">
          {textoEspera(estado.espera, ahora)}
        </p>
      ) : null}
      {aviso ? (
        <p class="aviso" role="status">
          {aviso}
        </p>
      ) : null}
      {error ? (
        <div role="alert">
          <TextoError texto={error} />
        </div>
      ) : null}
      {estado && estado.mensajes.length > 0 ? (
        <ul class="mensajes-telegram">
          {estado.mensajes.map((m, i) => (
            <li key={i} data-de={m.de}>
              <span class="quien">{m.de === "tu" ? "Tú" : "david"}:</span> {m.texto}
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}
