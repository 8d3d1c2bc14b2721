import { useEffect, useState } from "preact/hooks";
import { Campo } from "../comun/Campo";
import { TextoError } from "../comun/TextoError";
import { textoError } from "../comun/errores";
import { useTrabajo } from "../comun/useTrabajo";
import {
  abrirEnTwitch,
  escucharTwitch,
  esDireccionDeTwitch,
  twitchConectar,
  twitchDesconectar,
  twitchEstado,
  twitchGuardarClientId,
  twitchQuitarClientId,
  type CodigoTwitch,
  type EstadoTwitch,
} from "./comandos";

// The streamer's Twitch account: the Client ID of their own Twitch app, the
// sign-in with a code typed at Twitch (never a password here), who is signed
// in, and signing out. The follower alerts need the signed-in account.
export function TarjetaTwitch() {
  const [estado, fijarEstado] = useState<EstadoTwitch | null>(null);
  const [clientId, fijarClientId] = useState("");
  const [codigo, fijarCodigo] = useState<CodigoTwitch | null>(null);
  const [aviso, fijarAviso] = useState<string | null>(null);
  // A saved Client ID is changed by typing another over it.
  const [cambiando, fijarCambiando] = useState(false);
  const [hecho, fijarHecho] = useState<string | null>(null);
  const { haciendo, error, correr, fijarError } = useTrabajo();

  useEffect(() => {
    twitchEstado().then(
      (e) => {
        fijarEstado(e);
        fijarAviso(e.aviso);
      },
      (e) => fijarError(textoError(e)),
    );
    let quitar: (() => Promise<unknown>) | null = null;
    let vivo = true;
    escucharTwitch((e) => {
      if (e.tipo === "aviso") {
        // A warning about the session in use: the sign-in, if any, goes on.
        fijarAviso(e.motivo);
        return;
      }
      fijarCodigo(null);
      if (e.tipo === "conectada") {
        fijarError(null);
        twitchEstado().then((n) => {
          fijarEstado(n);
          fijarAviso(n.aviso);
        }, () => undefined);
      } else {
        fijarError(e.motivo);
      }
    }).then(
      (q) => {
        if (vivo) quitar = q;
        else q();
      },
      () => undefined,
    );
    return () => {
      vivo = false;
      quitar?.();
    };
  }, []);

  const guardar = () =>
    correr(
      () => twitchGuardarClientId(clientId),
      (e) => {
        fijarEstado(e);
        fijarClientId("");
        fijarCambiando(false);
        fijarHecho("Client ID guardado.");
      },
    );
  const quitar = () =>
    correr(twitchQuitarClientId, (e) => {
      fijarEstado(e);
      fijarCambiando(false);
      fijarHecho("Client ID quitado: david ya no lo usa.");
    });
  const conectar = () =>
    correr(twitchConectar, (c) => {
      fijarAviso(null);
      fijarCodigo(c);
    });
  const desconectar = () =>
    correr(twitchDesconectar, (e) => {
      fijarEstado(e);
      fijarAviso(e.aviso);
    });

  return (
    <section class="tarjeta twitch">
      <h2>Cuenta de Twitch</h2>
      {estado?.cuenta ? (
        <p class="cuenta-twitch">
          Conectada como <strong>{estado.cuenta}</strong>. Las alertas de nuevos seguidores usan esta cuenta.
        </p>
      ) : (
        <p class="cuenta-twitch">Sin cuenta de Twitch: las alertas de seguidores necesitan que la conectes.</p>
      )}
      {estado?.clientId && !estado.cuenta && !codigo && !cambiando ? (
        <div class="fila client-id-guardado">
          <p class="suave">
            Client ID de tu app: <code>{estado.clientId}</code>
          </p>
          <div class="botones">
            <button type="button" disabled={haciendo} onClick={() => (fijarHecho(null), fijarCambiando(true))}>
              Cambiar el Client ID
            </button>
            <button type="button" disabled={haciendo} onClick={quitar}>
              Quitar el Client ID
            </button>
          </div>
        </div>
      ) : null}
      {estado && (!estado.clientId || (cambiando && !estado.cuenta)) ? (
        <div class="client-id">
          <Campo
            nombre="clientId"
            etiqueta="Client ID de tu app de Twitch"
            ayuda="Regístrala como «Pública» en dev.twitch.tv y copia aquí su Client ID."
          >
            <input name="clientId" value={clientId} autocomplete="off" onInput={(e) => fijarClientId((e.target as HTMLInputElement).value)} />
          </Campo>
          <button type="button" disabled={haciendo || clientId.trim() === ""} onClick={guardar}>
            Guardar Client ID
          </button>
          {cambiando ? (
            <button type="button" disabled={haciendo} onClick={() => fijarCambiando(false)}>
              Dejar el que estaba
            </button>
          ) : null}
        </div>
      ) : null}
      {hecho ? (
        <p class="ok" role="status">
          {hecho}
        </p>
      ) : null}
      {estado?.clientId && !estado.cuenta && !codigo ? (
        <button type="button" disabled={haciendo} onClick={conectar}>
          Conectar con Twitch
        </button>
      ) : null}
      {codigo ? (
        <div class="codigo-twitch" role="status">
          <p>
            Escribe este código en Twitch: <strong class="codigo">{codigo.codigoUsuario}</strong>
          </p>
          {esDireccionDeTwitch(codigo.url) ? (
            <button type="button" onClick={() => abrirEnTwitch(codigo.url)}>
              Abrir Twitch para autorizar
            </button>
          ) : null}
          <p class="ayuda">Caduca en {Math.max(1, Math.round(codigo.caducaEnS / 60))} min. Esperando a que lo autorices…</p>
        </div>
      ) : null}
      {estado?.cuenta ? (
        <button type="button" disabled={haciendo} onClick={desconectar}>
          Desconectar de Twitch
        </button>
      ) : null}
      {aviso ? (
        <p class="aviso" role="alert">
          {aviso}
        </p>
      ) : null}
      {error ? <TextoError texto={error} /> : null}
    </section>
  );
}
