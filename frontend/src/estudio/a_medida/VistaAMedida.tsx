import { useEffect, useRef, useState } from "preact/hooks";
import { ReciboChat } from "../../chat/Ejecutar";
import type { Ejecucion } from "../../chat/ejecucion";
import { Campo, Interruptor } from "../../comun/Campo";
import { textoError } from "../../comun/errores";
import { TextoError } from "../../comun/TextoError";
import { iaEstado, type Motor } from "../../agente/proveedor/comandos";
import {
  disenarAMedida,
  escucharAvance,
  fichaCorta,
  nombreParte,
  PIEZAS,
  textoCoste,
  textoRevision,
  volverKitAnterior,
  type Avance,
} from "./comandos";

// What the job has told so far.
interface Progreso {
  peticion: string | null;
  cambio: boolean;
  etapa: string;
  intentos: Record<string, { intento: number; fallos: number }>;
  fotos: Record<string, string | null>;
  revision: string | null;
  dolares: number | null;
}

const INICIO: Progreso = { peticion: null, cambio: false, etapa: "Preparando el encargo…", intentos: {}, fotos: {}, revision: null, dolares: null };

const ETAPAS: Record<string, string> = {
  sistema: "Diseñando colores, letras y logotipo…",
  piezas: "Diseñando las siete piezas…",
  cambio: "Aplicando el cambio a tu kit…",
  fotos: "Sacando fotos de las piezas…",
  mirando: "La IA está mirando las fotos…",
  guardando: "Guardando el kit…",
  obs: "Poniéndolo en OBS…",
  hecho: "Listo.",
};

function avanzar(p: Progreso, a: Avance): Progreso {
  // Events of another job (one started from the chat) are not this one's.
  if (p.peticion !== null && a.peticion !== p.peticion) return p;
  const q = { ...p, peticion: a.peticion, etapa: ETAPAS[a.fase] ?? p.etapa };
  switch (a.fase) {
    case "empezado":
      return { ...q, cambio: a.cambio };
    case "intento":
      return { ...q, intentos: { ...p.intentos, [a.grupo]: { intento: a.intento, fallos: a.fallos } } };
    case "foto":
      return { ...q, fotos: { ...p.fotos, [a.pieza]: a.imagen } };
    case "revisado":
      return { ...q, revision: a.revision };
    case "hecho":
      return { ...q, dolares: a.dolares };
    default:
      return q;
  }
}

// The made-to-measure designer: the streamer's sheet (or a change of the kit
// they have), the job's progress with each piece's photo as it is taken, the
// look the AI took at them, what it cost, and the kit kept or undone.
export function VistaAMedida({ irA }: { irA?: (pestana: "cuenta" | "ia") => void } = {}) {
  // The job is the cloud AI's: said before the sheet is written, with where
  // the missing piece is done, never after seven minutes of waiting.
  const [motor, fijarMotor] = useState<Motor | null>(null);
  useEffect(() => {
    iaEstado().then(
      (e) => fijarMotor(e.motor),
      () => undefined,
    );
  }, []);
  const sinIa = motor !== null && motor !== "nube";
  const [ficha, fijarFicha] = useState("");
  const [cambio, fijarCambio] = useState("");
  const [ingles, fijarIngles] = useState(false);
  const [haciendo, fijarHaciendo] = useState(false);
  const [progreso, fijarProgreso] = useState<Progreso | null>(null);
  const [resultado, fijarResultado] = useState<Ejecucion | null>(null);
  const [guardado, fijarGuardado] = useState(false);
  const [vuelta, fijarVuelta] = useState<{ haciendo: true } | { texto: string } | { error: string } | null>(null);
  const escuchando = useRef(false);
  // A second click lands before the button is drawn disabled: one paid job,
  // and one swap of the kits, per click.
  const enMarcha = useRef(false);
  const volviendo = useRef(false);

  useEffect(() => {
    let quitar: (() => unknown) | null = null;
    let vivo = true;
    escucharAvance((a) => {
      if (escuchando.current) fijarProgreso((p) => (p ? avanzar(p, a) : p));
    }).then(
      (q) => (vivo ? (quitar = q) : void q()),
      () => undefined,
    );
    return () => {
      vivo = false;
      if (quitar) void quitar();
    };
  }, []);

  const esCambio = cambio.trim() !== "";
  const corta = !esCambio && fichaCorta(ficha);

  const disenar = () => {
    if (enMarcha.current) return;
    enMarcha.current = true;
    fijarHaciendo(true);
    fijarResultado(null);
    fijarGuardado(false);
    fijarVuelta(null);
    volviendo.current = false;
    fijarProgreso(INICIO);
    escuchando.current = true;
    disenarAMedida(ficha, cambio, ingles)
      .then(
        (r) => fijarResultado(r),
        (e) => fijarResultado({ tipo: "fallo", motivo: textoError(e) }),
      )
      .finally(() => {
        escuchando.current = false;
        enMarcha.current = false;
        fijarHaciendo(false);
      });
  };

  // The kit back as it was; OBS goes back through the receipt's own undo.
  const volver = () => {
    if (volviendo.current) return;
    volviendo.current = true;
    fijarVuelta({ haciendo: true });
    volverKitAnterior().then(
      (r) =>
        fijarVuelta({
          texto: r.recuperado
            ? "Tu kit anterior vuelve a estar en tus diseños; este queda apartado por si lo quieres recuperar."
            : "Este kit queda apartado: no tenías uno antes.",
        }),
      (e) => fijarVuelta({ error: textoError(e) }),
    );
  };

  return (
    <div class="a-medida">
      <section class="tarjeta">
        <div class="cabecera">
          <h2>Diseño a medida</h2>
        </div>
        <p class="suave">
          La IA de david diseña tus siete piezas (empezamos, pausa, final, charlando, banner, marco y alertas) a partir de tu
          ficha, las comprueba, las mira pintadas y las deja listas para OBS. Tarda unos siete minutos; un cambio, unos tres.
        </p>
        {sinIa ? (
          <div class="aviso-ia" role="status">
            <p class="aviso">
              {motor === "nube-pendiente"
                ? "Lo diseña la IA de david, y este equipo todavía no ha terminado de darse de alta en la nube de david. El alta se hace en «Cuenta»."
                : "Lo diseña la IA de david, y este equipo no la tiene: ahora contesto con mis respuestas de serie, que no diseñan. En «IA» ves qué motor contesta, y en «Cuenta» se da de alta el equipo."}
            </p>
            {irA ? (
              <>
                <button type="button" onClick={() => irA("cuenta")}>
                  Ir a Cuenta
                </button>
                {motor !== "nube-pendiente" ? (
                  <button type="button" onClick={() => irA("ia")}>
                    Ir a IA
                  </button>
                ) : null}
              </>
            ) : null}
          </div>
        ) : null}
        <Campo
          nombre="ficha"
          etiqueta="Tu ficha"
          ayuda="Tu canal tal cual, tu juego, cómo eres en directo, tu comunidad, tus colores (y los que no) y la idea que tienes para tu kit."
          error={corta && ficha.trim() !== "" ? "Cuéntale un poco más: con tan poco no hay diseño." : null}
        >
          <textarea name="ficha" rows={6} value={ficha} disabled={haciendo} onInput={(e) => fijarFicha((e.target as HTMLTextAreaElement).value)} />
        </Campo>
        <Campo nombre="cambio" etiqueta="Cambio sobre tu kit (si ya tienes uno)" ayuda="Por ejemplo: «más neón» u «otra paleta con la misma idea».">
          <input type="text" name="cambio" value={cambio} disabled={haciendo} onInput={(e) => fijarCambio((e.target as HTMLInputElement).value)} />
        </Campo>
        <Interruptor nombre="ingles" etiqueta="Textos de las piezas en inglés" valor={ingles} alCambiar={fijarIngles} />
        <button type="button" class="hacer" disabled={haciendo || corta || sinIa} aria-busy={haciendo} onClick={disenar}>
          {haciendo ? "Diseñando…" : esCambio ? "Cambiar mi kit" : "Diseñar mi kit"}
        </button>
      </section>

      {progreso ? (
        <section class="tarjeta progreso-a-medida" aria-live="polite">
          <div class="cabecera">
            <h3>{progreso.cambio ? "Tu cambio" : "Tu kit"}</h3>
          </div>
          {haciendo ? (
            <p class="etapa" role="status">
              {progreso.etapa}
            </p>
          ) : null}
          {Object.keys(progreso.intentos).length > 0 ? (
            <ul class="partes">
              {Object.entries(progreso.intentos).map(([grupo, i]) => (
                <li key={grupo}>
                  {nombreParte(grupo)}:{" "}
                  {i.fallos === 0
                    ? i.intento === 1
                      ? "bien a la primera"
                      : `bien al intento ${i.intento}`
                    : `intento ${i.intento}, ${i.fallos === 1 ? "una cosa" : `${i.fallos} cosas`} que corregir`}
                </li>
              ))}
            </ul>
          ) : null}
          {Object.keys(progreso.fotos).length > 0 ? (
            <ul class="fotos-piezas">
              {PIEZAS.map((p) => {
                const foto = progreso.fotos[p.id];
                return (
                  <li key={p.id} data-pieza={p.id}>
                    <span class="nombre">{p.nombre}</span>
                    {foto ? (
                      <img src={foto} alt={`Foto de ${p.nombre}`} loading="lazy" />
                    ) : (
                      <span class="suave">{foto === null || !haciendo ? "Sin foto" : "Esperando su foto…"}</span>
                    )}
                  </li>
                );
              })}
            </ul>
          ) : null}
          {progreso.revision ? <p class="revision">{textoRevision(progreso.revision)}</p> : null}
          {progreso.dolares !== null ? <p class="coste">{textoCoste(progreso.dolares)}</p> : null}
          {resultado?.tipo === "hecho" ? (
            guardado ? (
              <p class="suave">Te lo quedas: ya está en tus diseños.</p>
            ) : (
              <>
                <ReciboChat recibo={resultado.recibo} />
                <div class="botones">
                  <button type="button" class="quedar" disabled={vuelta !== null} onClick={() => fijarGuardado(true)}>
                    Me lo quedo
                  </button>
                  <button type="button" class="volver-kit" disabled={vuelta !== null} onClick={volver}>
                    {vuelta && "haciendo" in vuelta
                      ? "Volviendo…"
                      : resultado.recibo.antes === "—"
                        ? "Apartar este kit"
                        : "Volver a mi kit anterior"}
                  </button>
                </div>
                {vuelta && "texto" in vuelta ? <p class="suave">{vuelta.texto}</p> : null}
                {vuelta && "error" in vuelta ? <TextoError texto={vuelta.error} /> : null}
              </>
            )
          ) : null}
          {resultado?.tipo === "fallo" ? <TextoError texto={resultado.motivo} /> : null}
        </section>
      ) : null}
    </div>
  );
}
