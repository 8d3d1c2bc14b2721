import { useEffect, useState } from "preact/hooks";
import { Campo } from "../comun/Campo";
import { textoError } from "../comun/errores";
import { TextoError } from "../comun/TextoError";
import { TarjetaTwitch } from "../twitch_cuenta/TarjetaTwitch";
import { alertasApagar, alertasEncender, alertasEstado, alertasProbar, TIPOS_ALERTA, type TipoAlerta } from "./comandos";
import { TarjetaAutoclip } from "./TarjetaAutoclip";
import { textoChat, type EstadoAlertasVista } from "./useAlertas";
import type { EstadoAutoclipVista } from "./useAutoclip";

const nombreTipo = (t: TipoAlerta) => TIPOS_ALERTA.find((x) => x.tipo === t)?.nombre ?? t;

// Alerts: the engine that brings Twitch's events to the alerts layer in OBS,
// the last alerts as they arrive, a test alert of any kind, the Twitch
// account whose followers become alerts too, and the autoclip.
export function VistaAlertas({ estado, autoclip }: { estado: EstadoAlertasVista; autoclip: EstadoAutoclipVista }) {
  return (
    <div class="vista alertas">
      <TarjetaAutoclip estado={autoclip} />
      <TarjetaMotor estado={estado} />
      <TarjetaUltimas estado={estado} />
      <TarjetaPrueba />
      <TarjetaTwitch />
    </div>
  );
}

function TarjetaMotor({ estado }: { estado: EstadoAlertasVista }) {
  const [canal, fijarCanal] = useState("");
  const [activo, fijarActivo] = useState<string | null>(null);
  const [haciendo, fijarHaciendo] = useState(false);
  const [error, fijarError] = useState<string | null>(null);
  const mirar = () => alertasEstado().then(fijarActivo, () => undefined);
  useEffect(() => {
    void mirar();
  }, [estado.apagadoEn]);

  const hacer = (p: () => Promise<unknown>) => {
    fijarHaciendo(true);
    fijarError(null);
    p().then(
      () => {
        fijarHaciendo(false);
        void mirar();
      },
      (e) => {
        fijarHaciendo(false);
        fijarError(textoError(e));
      },
    );
  };

  return (
    <section class="tarjeta motor-alertas">
      <h2>Alertas de Twitch</h2>
      {activo ? (
        <>
          <p class="estado-alertas" data-activo="si" data-chat={estado.chat ?? "conectando"}>
            {estado.chat === "conectado" ? `Encendidas para #${activo}. ` : `Alertas de #${activo}: `}
            {textoChat(estado)}
          </p>
          {estado.seguidores ? <p class="motivo-seguidores suave">Seguidores: {estado.seguidores}</p> : null}
          <button type="button" disabled={haciendo} onClick={() => hacer(alertasApagar)}>
            Apagar alertas
          </button>
        </>
      ) : (
        <>
          <p class="estado-alertas" data-activo="no">
            Apagadas. Con ellas encendidas, los subs, regalos, raids y bits de tu canal (y los seguidores, si conectas tu cuenta de
            Twitch) salen en la capa de alertas de OBS.
          </p>
          <Campo nombre="canal" etiqueta="Tu canal de Twitch">
            <input name="canal" value={canal} placeholder="tu_canal" onInput={(e) => fijarCanal((e.target as HTMLInputElement).value)} />
          </Campo>
          <button type="button" disabled={haciendo || canal.trim() === ""} onClick={() => hacer(() => alertasEncender(canal))}>
            Encender alertas
          </button>
        </>
      )}
      {error ? <TextoError texto={error} /> : null}
    </section>
  );
}

function TarjetaUltimas({ estado }: { estado: EstadoAlertasVista }) {
  return (
    <section class="tarjeta ultimas-alertas">
      <h2>Últimas alertas</h2>
      {estado.ultimas.length === 0 ? <p class="suave">Todavía no ha llegado ninguna.</p> : null}
      <ul class="lista-alertas">
        {/* What viewers wrote is shown as text, never as markup. */}
        {estado.ultimas.map((a) => (
          <li key={a.n} class="alerta" data-mostrada={a.mostrada ? "si" : "no"}>
            <span class="tipo">{nombreTipo(a.alerta.tipo)}</span> <span class="quien">{a.alerta.quien}</span>{" "}
            <span class="detalle">{a.alerta.detalle}</span>
            {a.mostrada ? null : <TextoError texto={a.error ?? "OBS no la enseñó."} />}
          </li>
        ))}
      </ul>
    </section>
  );
}

function TarjetaPrueba() {
  const [tipo, fijarTipo] = useState<TipoAlerta>("seguidor");
  const [haciendo, fijarHaciendo] = useState(false);
  const [error, fijarError] = useState<string | null>(null);
  const [hecho, fijarHecho] = useState(false);
  const probar = () => {
    fijarHaciendo(true);
    fijarError(null);
    fijarHecho(false);
    alertasProbar(tipo).then(
      () => {
        fijarHaciendo(false);
        fijarHecho(true);
      },
      (e) => {
        fijarHaciendo(false);
        fijarError(textoError(e));
      },
    );
  };
  return (
    <section class="tarjeta prueba-alerta">
      <h2>Alerta de prueba</h2>
      <Campo nombre="tipo" etiqueta="Qué alerta">
        <select name="tipo" value={tipo} onChange={(e) => fijarTipo((e.target as HTMLSelectElement).value as TipoAlerta)}>
          {TIPOS_ALERTA.map((t) => (
            <option key={t.tipo} value={t.tipo}>
              {t.nombre}
            </option>
          ))}
        </select>
      </Campo>
      <button type="button" disabled={haciendo} onClick={probar}>
        Probar en OBS
      </button>
      {hecho ? <p class="hecho">Enviada a la capa de alertas: mírala en OBS.</p> : null}
      {error ? <TextoError texto={error} /> : null}
      <p class="suave">No hace falta tener las alertas encendidas.</p>
    </section>
  );
}
