import { TextoError } from "../comun/TextoError";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import { Campo } from "../comun/Campo";
import { Columnas } from "../comun/Columnas";
import {
  abrir,
  anadirSello,
  alProgresar,
  avisos as pedirAvisos,
  buscarActualizacion,
  cuestionario as pedirCuestionario,
  eliminarCuenta,
  entrar,
  estadoCuenta,
  eventoAviso,
  guardarCuestionario,
  informeEquipo,
  instalarActualizacion,
  lineasInforme,
  meterServidor,
  quitarProveedor,
  quitarServidor,
  salir,
  servidores as pedirServidores,
  textoFalta,
  textoNube,
  type Actualizacion,
  type Aviso,
  type Cuestionario,
  type EstadoCuenta,
  type ProgresoActualizacion,
  type Proveedor,
  type Servidor,
} from "./cuenta";

const NOMBRE: Record<Proveedor, string> = { twitch: "Twitch", discord: "Discord" };

function Falla({ texto }: { texto: string | null }) {
  return texto ? (
    // OBS's refusals (the badge is a browser source) are told in Spanish,
    // its own words behind «detalles».
    <div role="alert">
      <TextoError texto={texto} />
    </div>
  ) : null;
}

// One action at a time per card: `haciendo` while it runs, its failure as a
// Spanish text.
function useAccion() {
  const [haciendo, fijarHaciendo] = useState(false);
  const [error, fijarError] = useState<string | null>(null);
  const vivo = useRef(true);
  useEffect(
    () => () => {
      vivo.current = false;
    },
    [],
  );
  const hacer = useCallback(async (f: () => Promise<unknown>) => {
    fijarHaciendo(true);
    fijarError(null);
    try {
      await f();
    } catch (e) {
      if (vivo.current) fijarError(textoNube(e));
    } finally {
      if (vivo.current) fijarHaciendo(false);
    }
  }, []);
  return { haciendo, error, hacer };
}

function TarjetaCuenta({ estado, fallo, recargar }: { estado: EstadoCuenta | null; fallo: string | null; recargar: () => Promise<void> }) {
  const { haciendo, error, hacer } = useAccion();
  const [confirmar, fijarConfirmar] = useState(false);
  const [esperando, fijarEsperando] = useState(false);

  const entrarCon = (p: Proveedor) =>
    hacer(async () => {
      const url = await entrar(p);
      await abrir(url);
      fijarEsperando(true);
    });

  return (
    <section key="cuenta" class="tarjeta cuenta">
      <h2>Tu cuenta</h2>
      {!estado ? (
        fallo ? (
          <>
            <Falla texto={fallo} />
            <button type="button" disabled={haciendo} onClick={() => hacer(recargar)}>
              Volver a mirar
            </button>
          </>
        ) : (
          <p class="suave">Mirando…</p>
        )
      ) : estado.conectado ? (
        <>
          <p class="estado-cuenta">
            {estado.nombre ? `Has entrado como ${estado.nombre}.` : "Has entrado en tu cuenta."}
            {estado.proveedores.length ? ` Con ${estado.proveedores.map((p) => NOMBRE[p]).join(" y ")}.` : ""}
          </p>
          <div class="botones">
            {estado.proveedores.length > 1
              ? estado.proveedores.map((p) => (
                  <button key={p} type="button" disabled={haciendo} onClick={() => hacer(async () => (await quitarProveedor(p), await recargar()))}>
                    Quitar {NOMBRE[p]}
                  </button>
                ))
              : null}
            <button type="button" disabled={haciendo} onClick={() => hacer(async () => (await salir(), await recargar()))}>
              Salir de la cuenta
            </button>
            {!confirmar ? (
              <button type="button" class="peligro" disabled={haciendo} onClick={() => fijarConfirmar(true)}>
                Eliminar cuenta
              </button>
            ) : null}
          </div>
          {confirmar ? (
            <div class="confirmar" role="alertdialog">
              <p>Se borra tu cuenta de david y todo lo que guarda la nube de ella. No se puede deshacer.</p>
              <button
                type="button"
                class="peligro"
                disabled={haciendo}
                onClick={() =>
                  hacer(async () => {
                    await eliminarCuenta();
                    fijarConfirmar(false);
                    await recargar();
                  })
                }
              >
                Sí, eliminarla
              </button>
              <button type="button" disabled={haciendo} onClick={() => fijarConfirmar(false)}>
                Cancelar
              </button>
            </div>
          ) : null}
        </>
      ) : (
        <>
          <p class="estado-cuenta">No has entrado en tu cuenta de david.</p>
          <div class="botones">
            <button type="button" disabled={haciendo} onClick={() => entrarCon("twitch")}>
              Entrar con Twitch
            </button>
            <button type="button" disabled={haciendo} onClick={() => entrarCon("discord")}>
              Entrar con Discord
            </button>
          </div>
          {esperando ? (
            <p class="suave">
              Termina en el navegador y vuelve aquí.{" "}
              <button type="button" disabled={haciendo} onClick={() => hacer(recargar)}>
                Ya entré
              </button>
            </p>
          ) : null}
        </>
      )}
      {/* A failed «Volver a mirar» is the same failure as the reading's: said once. */}
      <Falla texto={error !== null && !(!estado && error === fallo) ? error : null} />
    </section>
  );
}

function TarjetaServidores() {
  const [lista, fijarLista] = useState<Servidor[] | null>(null);
  const [canal, fijarCanal] = useState("");
  const { haciendo, error, hacer } = useAccion();
  const recargar = useCallback(async () => fijarLista(await pedirServidores()), []);
  useEffect(() => void hacer(recargar), [hacer, recargar]);
  return (
    <section key="servidores" class="tarjeta servidores">
      <h2>Servidores de Discord</h2>
      {lista === null ? null : lista.length === 0 ? (
        <p class="suave">Todavía no has añadido ningún servidor.</p>
      ) : (
        <ul class="lista-servidores">
          {lista.map((s) => (
            <li key={s.id}>
              <span>{s.nombre}</span>{" "}
              <button type="button" disabled={haciendo} onClick={() => hacer(async () => (await quitarServidor(s.id), await recargar()))}>
                Quitar
              </button>
            </li>
          ))}
        </ul>
      )}
      <form
        onSubmit={(ev) => {
          ev.preventDefault();
          void hacer(async () => abrir(await meterServidor(canal)));
        }}
      >
        <Campo nombre="canal" etiqueta="Canal de avisos (opcional)">
          <input type="text" name="canal" value={canal} onInput={(e) => fijarCanal((e.target as HTMLInputElement).value)} />
        </Campo>
        <button type="submit" disabled={haciendo}>
          Añadir un servidor
        </button>
      </form>
      <Falla texto={error} />
    </section>
  );
}

function TarjetaAvisos() {
  const [lista, fijarLista] = useState<Aviso[]>([]);
  const vistos = useRef(new Set<string>());
  useEffect(() => {
    let vivo = true;
    pedirAvisos().then(
      (a) => vivo && fijarLista(a),
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, []);
  useEffect(() => {
    for (const a of lista) {
      if (vistos.current.has(a.id)) continue;
      vistos.current.add(a.id);
      eventoAviso(a.id, "visto").catch(() => {});
    }
  }, [lista]);
  if (lista.length === 0) return null;
  const cerrar = (a: Aviso) => {
    fijarLista((l) => l.filter((x) => x.id !== a.id));
    eventoAviso(a.id, "cerrado").catch(() => {});
  };
  return (
    <section key="avisos" class="tarjeta avisos">
      <h2>Avisos</h2>
      {lista.map((a) => (
        <article key={a.id} class="aviso">
          {a.titulo ? <h3>{a.titulo}</h3> : null}
          <p>{a.texto}</p>
          {a.enlace ? (
            <button
              type="button"
              onClick={() => {
                eventoAviso(a.id, "abierto").catch(() => {});
                abrir(a.enlace!).catch(() => {});
              }}
            >
              Ver más
            </button>
          ) : null}
          <button type="button" onClick={() => cerrar(a)}>
            Cerrar aviso
          </button>
        </article>
      ))}
    </section>
  );
}

function TarjetaCuestionario() {
  const [c, fijarC] = useState<Cuestionario | null>(null);
  const [hecho, fijarHecho] = useState(false);
  const [r, fijarR] = useState<Record<string, unknown>>({});
  const { haciendo, error, hacer } = useAccion();
  useEffect(() => {
    let vivo = true;
    pedirCuestionario().then(
      (x) => {
        if (!vivo) return;
        fijarC(x);
        fijarR(x.respuestas);
      },
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, []);
  if (!c || !c.abierto) return null;
  if (hecho)
    return (
      <section key="cuestionario" class="tarjeta cuestionario">
        <h2>Cuéntanos de ti</h2>
        <p class="hecho">¡Gracias! Guardamos tus respuestas.</p>
      </section>
    );
  const textoDe = (k: string) => (typeof r[k] === "string" ? (r[k] as string) : typeof r[k] === "number" ? String(r[k]) : "");
  const poner = (k: string, v: unknown) => fijarR((x) => ({ ...x, [k]: v }));
  const seguidores = Number.parseInt(textoDe("seguidores"), 10);
  return (
    <section key="cuestionario" class="tarjeta cuestionario">
      <h2>Cuéntanos de ti</h2>
      <form
        onSubmit={(ev) => {
          ev.preventDefault();
          const respuestas = { ...r, seguidores: Number.isFinite(seguidores) && seguidores >= 0 ? seguidores : null };
          void hacer(async () => {
            await guardarCuestionario(respuestas);
            fijarHecho(true);
          });
        }}
      >
        <Campo nombre="canal" etiqueta="Tu canal">
          <input type="text" name="canal" value={textoDe("canal")} onInput={(e) => poner("canal", (e.target as HTMLInputElement).value)} />
        </Campo>
        <Campo nombre="seguidores" etiqueta="Seguidores">
          <input type="text" inputMode="numeric" name="seguidores" value={textoDe("seguidores")} onInput={(e) => poner("seguidores", (e.target as HTMLInputElement).value)} />
        </Campo>
        <Campo nombre="juego" etiqueta="Lo que más juegas">
          <input type="text" name="juego" value={textoDe("juego")} onInput={(e) => poner("juego", (e.target as HTMLInputElement).value)} />
        </Campo>
        <label class="casilla">
          <input type="checkbox" name="de_streamlabs" checked={r.de_streamlabs === true} onChange={(e) => poner("de_streamlabs", (e.target as HTMLInputElement).checked)} />
          Vengo de Streamlabs
        </label>
        <Campo nombre="recomendado_por" etiqueta="¿Quién te habló de david?">
          <input type="text" name="recomendado_por" value={textoDe("recomendado_por")} onInput={(e) => poner("recomendado_por", (e.target as HTMLInputElement).value)} />
        </Campo>
        <button type="submit" disabled={haciendo}>
          Enviar respuestas
        </button>
      </form>
      <Falla texto={error} />
    </section>
  );
}

function textoProgreso(p: ProgresoActualizacion): string {
  if (p.phase === "installing") return "Comprobando la firma e instalando…";
  const mb = (n: number) => (n / 1048576).toLocaleString("es-ES", { maximumFractionDigits: 1 });
  return p.total ? `Descargando: ${mb(p.downloaded)} de ${mb(p.total)} MB` : `Descargando: ${mb(p.downloaded)} MB`;
}

function TarjetaActualizaciones() {
  const [oferta, fijarOferta] = useState<Actualizacion | null | undefined>(undefined);
  const [progreso, fijarProgreso] = useState<ProgresoActualizacion | null>(null);
  const [resultado, fijarResultado] = useState<string | null>(null);
  const { haciendo, error, hacer } = useAccion();
  useEffect(() => {
    let quitar: (() => Promise<unknown>) | null = null;
    let vivo = true;
    alProgresar((p) => vivo && fijarProgreso(p)).then(
      (q) => (vivo ? (quitar = q) : void q()),
      () => {},
    );
    return () => {
      vivo = false;
      void quitar?.();
    };
  }, []);
  return (
    <section key="actualizaciones" class="tarjeta actualizaciones">
      <h2>Actualizaciones</h2>
      <button type="button" disabled={haciendo} onClick={() => hacer(async () => (fijarResultado(null), fijarOferta(await buscarActualizacion())))}>
        Buscar actualizaciones
      </button>
      {oferta === null ? <p class="oferta">Tienes la última versión.</p> : null}
      {oferta ? (
        <div class="oferta">
          <p>
            Hay una versión nueva: {oferta.version} (tienes la {oferta.current_version}).
            {oferta.required ? " Hace falta para seguir usando david." : ""}
          </p>
          {oferta.notes ? <p class="suave notas">{oferta.notes}</p> : null}
          <button
            type="button"
            disabled={haciendo}
            onClick={() =>
              hacer(async () => {
                fijarProgreso(null);
                const r = await instalarActualizacion();
                fijarResultado(typeof r === "string" && r !== "" ? r : "Actualización instalada.");
                fijarOferta(undefined);
              })
            }
          >
            Descargar e instalar
          </button>
        </div>
      ) : null}
      {haciendo && progreso ? (
        <div class="progreso" role="status">
          {progreso.total ? <progress max={progreso.total} value={progreso.downloaded} /> : <progress />}
          <span>{textoProgreso(progreso)}</span>
        </div>
      ) : null}
      {resultado ? <p class="resultado">{resultado}</p> : null}
      <Falla texto={error} />
    </section>
  );
}

function TarjetaSello() {
  const [formato, fijarFormato] = useState<"horizontal" | "vertical">("horizontal");
  const [hecho, fijarHecho] = useState<string | null>(null);
  const { haciendo, error, hacer } = useAccion();
  return (
    <section key="sello" class="tarjeta sello">
      <h2>Sello de david</h2>
      <p class="suave">Un pequeño sello en tu directo que dice que usas david. Va a la escena que está al aire.</p>
      <Campo nombre="formato" etiqueta="Forma">
        <select name="formato" value={formato} onChange={(e) => fijarFormato((e.target as HTMLSelectElement).value as "horizontal" | "vertical")}>
          <option value="horizontal">Horizontal</option>
          <option value="vertical">Vertical</option>
        </select>
      </Campo>
      <button type="button" disabled={haciendo} onClick={() => hacer(async () => (fijarHecho(null), fijarHecho(await anadirSello(formato))))}>
        Añadir a la escena
      </button>
      {hecho ? <p class="hecho">{hecho}</p> : null}
      <Falla texto={error} />
    </section>
  );
}

function TarjetaInforme() {
  const [informe, fijarInforme] = useState<Record<string, unknown> | null>(null);
  const [copiado, fijarCopiado] = useState<string | null>(null);
  const { haciendo, error, hacer } = useAccion();
  const faltas = informe && Array.isArray(informe.collection_errors) ? informe.collection_errors : [];
  return (
    <section key="informe" class="tarjeta informe-equipo">
      <h2>Informe del equipo</h2>
      <p class="suave">Qué procesador, tarjetas gráficas, memoria y Windows tiene este PC. No lleva tu nombre ni el del equipo.</p>
      <button type="button" disabled={haciendo} onClick={() => hacer(async () => (fijarCopiado(null), fijarInforme(await informeEquipo())))}>
        {haciendo ? "Mirando el equipo…" : "Ver informe del equipo"}
      </button>
      {informe ? (
        <>
          <dl class="lineas-informe">
            {lineasInforme(informe).map((l, i) => (
              <div key={i}>
                <dt>{l.etiqueta}</dt>
                <dd>{l.valor}</dd>
              </div>
            ))}
          </dl>
          {faltas.length ? (
            <ul class="faltas">
              {faltas.map((f, i) => (
                <li key={i}>{textoFalta(f)}</li>
              ))}
            </ul>
          ) : (
            <p class="completo">Informe completo.</p>
          )}
          <button
            type="button"
            onClick={() =>
              navigator.clipboard.writeText(JSON.stringify(informe, null, 2)).then(
                () => fijarCopiado("Copiado. Pégalo donde te lo pidan."),
                () => fijarCopiado("No pude copiarlo."),
              )
            }
          >
            Copiar informe
          </button>
          {copiado ? <p class="suave copiado">{copiado}</p> : null}
        </>
      ) : null}
      <Falla texto={error} />
    </section>
  );
}

// The Cuenta tab: the account on david's cloud and its Discord servers, the
// notices and the questionnaire the cloud has for the streamer, updates and
// the device report.
export function VistaCuenta() {
  const [estado, fijarEstado] = useState<EstadoCuenta | null>(null);
  const [error, fijarError] = useState<string | null>(null);
  const recargar = useCallback(async () => {
    fijarEstado(await estadoCuenta());
  }, []);
  useEffect(() => {
    recargar().catch((e) => fijarError(textoNube(e)));
  }, [recargar]);
  return (
    <Columnas
      grupos={[
        [
          <TarjetaCuenta key="cuenta" estado={estado} fallo={error} recargar={recargar} />,
          estado?.conectado ? <TarjetaServidores key="servidores" /> : null,
        ],
        [<TarjetaAvisos key="avisos" />, <TarjetaCuestionario key="cuestionario" />, <TarjetaActualizaciones key="actualizaciones" />],
        [<TarjetaInforme key="informe" />, <TarjetaSello key="sello" />],
      ]}
    />
  );
}
