import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { textoError } from "../../comun/errores";
import { numero } from "../../comun/numeros";
import { useCarga } from "../../comun/useCarga";
import { RespuestaEleccion } from "../../chat/ChatAcciones";
import { catalogoAcciones } from "../../obs/acciones/comandos";
import { VeredictoChequeo } from "../../obs/Chequeo";
import type { Chequeo } from "../../obs/comandos";
import { PlanEnMarcha } from "../plan/PlanEnMarcha";
import type { Mirada, RespuestaAgente } from "./comandos";
import type { ControlConversacion, Mensaje } from "./useConversacion";

function duracion(ms: number): string {
  return ms < 1000 ? `${numero(ms, 0)} ms` : `${numero(ms / 1000, 1)} s`;
}

// A turn costs cents: below a dollar the figure keeps four decimals.
export function textoCoste(r: Pick<RespuestaAgente, "consumo" | "modelo" | "tiempos">): string {
  const d = r.consumo.dolares;
  const dolares = `${numero(d, d < 1 ? 4 : 2)} USD${r.consumo.estimado ? " (estimado)" : ""}`;
  return `${r.modelo || "Modelo sin nombre"} · ${dolares} · ${duracion(r.tiempos.total)}`;
}

// A skill the turn followed is named by its file's id ("Habilidad
// «optimizar-windows»"): on screen it is one of david's guides, described by
// its own description, the id only inside the detail.
export function miradaEnPalabras(m: Mirada): { titulo: string; detalle: string } {
  if (/^Habilidad «.*»$/.test(m.titulo)) {
    return { titulo: "Seguir una de las guías de david", detalle: m.detalle ? `${m.detalle} (${m.titulo})` : m.titulo };
  }
  return { titulo: m.titulo, detalle: m.detalle };
}

// One look the AI took, with its detail on request.
function LineaMirada({ m: cruda }: { m: Mirada }) {
  const m = { ...cruda, ...miradaEnPalabras(cruda) };
  const cabeza = (
    <>
      <span class="icono-estado" aria-label={m.ok ? "bien" : "falló"}>
        {m.ok ? "✓" : "✗"}
      </span>
      <span class="titulo">{m.titulo}</span>
      <span class="ms">{duracion(m.ms)}</span>
    </>
  );
  return (
    <li class="mirada" data-ok={m.ok ? "si" : "no"}>
      {m.detalle ? (
        <details>
          <summary>{cabeza}</summary>
          <p class="detalle">{m.detalle}</p>
        </details>
      ) : (
        <div class="linea">{cabeza}</div>
      )}
    </li>
  );
}

function TarjetaChequeo({ c }: { c: Chequeo }) {
  return (
    <div class="revision">
      <VeredictoChequeo c={c} />
    </div>
  );
}

function Permiso({ m, control }: { m: Mensaje; control: ControlConversacion }) {
  const r = m.respuesta as RespuestaAgente;
  const p = r.permiso;
  const estado = m.permiso;
  if (!p || !estado) return null;
  const ocupado = control.pensando || control.archivando || estado.estado === "enviando";
  return (
    <div class="permiso" data-estado={estado.estado}>
      <p>Para seguir necesito tu permiso para mirar:</p>
      <ul>
        {p.lecturas.map((l) => (
          <li key={l.id} data-lectura={l.id}>
            {l.es}
          </li>
        ))}
      </ul>
      {estado.estado === "si" ? <p class="ok">Le diste permiso.</p> : null}
      {estado.estado === "no" ? <p class="suave">No le diste permiso.</p> : null}
      {estado.estado === "pendiente" || estado.estado === "enviando" ? (
        <div class="botones-permiso">
          <button type="button" class="primario" disabled={ocupado} onClick={() => control.responderPermiso(m.clave, true)}>
            Sí, puedes mirarlo
          </button>
          <button type="button" disabled={ocupado} onClick={() => control.responderPermiso(m.clave, false)}>
            No
          </button>
        </div>
      ) : null}
      {estado.error ? (
        <p class="error" role="alert">
          {estado.error}
        </p>
      ) : null}
    </div>
  );
}

function RespuestaIa({ m, control }: { m: Mensaje; control: ControlConversacion }) {
  const r = m.respuesta as RespuestaAgente;
  return (
    <>
      {r.miradas.length > 0 ? (
        <ul class="miradas">
          {r.miradas.map((x, i) => (
            <LineaMirada key={i} m={x} />
          ))}
        </ul>
      ) : null}
      <p class="texto">{r.texto}</p>
      {r.plan ? <PlanEnMarcha plan={r.plan} /> : null}
      <Permiso m={m} control={control} />
      {r.chequeo ? <TarjetaChequeo c={r.chequeo} /> : null}
      {r.apuntado.length > 0 ? (
        <ul class="apuntado">
          {r.apuntado.map((n, i) => (
            <li key={i}>Apunté: «{n}»</li>
          ))}
        </ul>
      ) : null}
      <p class="coste">{textoCoste(r)}</p>
    </>
  );
}

function Burbuja({ m, control, catalogo }: { m: Mensaje; control: ControlConversacion; catalogo: Parameters<typeof RespuestaEleccion>[0]["catalogo"] }) {
  if (m.de === "usuario") {
    return (
      <li class={m.nota ? "mensaje usuario nota" : "mensaje usuario"}>
        <p class="texto">{m.visible ?? m.texto}</p>
        {m.fallo ? (
          <p class="error" role="alert">
            {m.fallo}
          </p>
        ) : null}
      </li>
    );
  }
  const r = m.respuesta;
  return (
    <li class="mensaje david" data-tipo={r?.tipo ?? "guardado"}>
      {r?.tipo === "agente" ? <RespuestaIa m={m} control={control} /> : null}
      {r?.tipo === "clasica" ? (
        <>
          <p class="suave">Sin IA ahora mismo: te contesto con mis respuestas de serie, que entienden peticiones cortas.</p>
          <div class="chat-acciones">
            <RespuestaEleccion eleccion={r.respuesta} catalogo={catalogo} informe={r.informe} />
          </div>
        </>
      ) : null}
      {!r ? <p class="texto">{m.visible ?? m.texto}</p> : null}
    </li>
  );
}

// The conversation with the AI: the messages, each answer with the looks
// it took, its plan, its permission question and what it cost.
export function VistaConversacion({ control, visible = true }: { control: ControlConversacion; visible?: boolean }) {
  const [texto, fijarTexto] = useState("");
  const final = useRef<HTMLDivElement>(null);
  const { abrir, enviar: enviarTurno, mensajes, pensando } = control;
  // Only the rule table's answers need it, to show an action picked instead.
  const catalogo = useCarga(catalogoAcciones, textoError);
  const hayClasica = mensajes.some((m) => m.respuesta?.tipo === "clasica");
  const cargarCatalogo = catalogo.cargar;
  const pedido = useRef(false);

  useEffect(() => abrir(), [abrir]);
  useEffect(() => {
    if (hayClasica && !pedido.current) {
      pedido.current = true;
      cargarCatalogo();
    }
  }, [hayClasica, cargarCatalogo]);
  useEffect(() => {
    if (visible) final.current?.scrollIntoView?.({ block: "end" });
  }, [mensajes.length, pensando, visible]);

  // A failed message comes back to the box, so it can be sent again.
  const ultimo = mensajes[mensajes.length - 1];
  const falloUltimo = ultimo?.fallo ? ultimo : null;
  useEffect(() => {
    if (falloUltimo && !falloUltimo.nota) fijarTexto((t) => (t === "" ? falloUltimo.texto : t));
  }, [falloUltimo]);

  const ocupado = pensando || control.archivando || control.carga === "cargando";
  const enviar = useCallback(
    (e?: Event) => {
      e?.preventDefault();
      if (ocupado) return;
      if (enviarTurno(texto)) fijarTexto("");
    },
    [ocupado, enviarTurno, texto],
  );

  const teclado = (e: KeyboardEvent) => {
    if (e.key === "Enter" && !e.shiftKey && !e.isComposing) enviar(e);
  };

  return (
    <div class="conversacion">
      <section class="tarjeta charla">
        <div class="cabecera">
          <h2>Conversación con david</h2>
          {/* With the saved one unreadable there is something to set aside even on an empty screen. */}
          <button
            type="button"
            disabled={ocupado || (mensajes.length === 0 && control.carga !== "fallo")}
            onClick={control.nueva}
          >
            {control.archivando ? "Guardándola…" : "Conversación nueva"}
          </button>
        </div>
        {control.carga === "cargando" ? <p class="suave abriendo">Abriendo la conversación guardada…</p> : null}
        {control.errorCarga ? (
          <p class="error" role="alert">
            No pude abrir la conversación guardada: {control.errorCarga.replace(/\.$/, "")}. Lo que escribas ahora no se
            guardará hasta que pulses «Conversación nueva», que la aparta sin borrarla.
          </p>
        ) : null}
        {control.errorGuardar ? (
          <p class="error" role="alert">
            {control.errorGuardar}
          </p>
        ) : null}
        {mensajes.length === 0 && control.carga !== "cargando" ? (
          <p class="suave">Pregúntame por tu directo: miro OBS y tu PC, te explico qué pasa y te propongo un plan que tú apruebas.</p>
        ) : null}
        <ol class="mensajes">
          {mensajes.map((m) => (
            <Burbuja key={m.clave} m={m} control={control} catalogo={catalogo.datos ?? []} />
          ))}
          {pensando ? (
            <li class="mensaje david pensando" role="status">
              <p>david está pensando…</p>
              <p class="suave">Mira OBS y lo que haga falta; la respuesta llega entera.</p>
            </li>
          ) : null}
        </ol>
        <form class="escribir" onSubmit={enviar}>
          <textarea
            name="mensaje"
            rows={2}
            placeholder="Por ejemplo: ¿por qué se me corta el directo?"
            value={texto}
            onInput={(e) => fijarTexto((e.target as HTMLTextAreaElement).value)}
            onKeyDown={teclado}
          />
          <button type="submit" class="primario" disabled={ocupado || texto.trim() === ""}>
            {pensando ? "Pensando…" : "Enviar"}
          </button>
        </form>
        <div ref={final} />
      </section>
    </div>
  );
}
