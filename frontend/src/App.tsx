import { useEffect, useRef, useState } from "preact/hooks";
import { useConversacion } from "./agente/conversacion/useConversacion";
import { VistaConversacion } from "./agente/conversacion/VistaConversacion";
import { VistaIa } from "./agente/proveedor/VistaIa";
import { useAlertas } from "./alertas/useAlertas";
import { useAutoclip } from "./alertas/useAutoclip";
import { VistaAlertas } from "./alertas/VistaAlertas";
import { shell } from "./appshell";
import { relojReal, type Reloj } from "./comun/reloj";
import { VistaAMedida } from "./estudio/a_medida/VistaAMedida";
import { VistaDisenos } from "./estudio/disenos/VistaDisenos";
import { VistaMontaje } from "./estudio/montaje/VistaMontaje";
import { VistaDispositivos } from "./estudio/VistaDispositivos";
import { AvisoApagado, PildoraNube } from "./nube/EstadoNube";
import { useNube } from "./nube/useNube";
import { VistaCuenta } from "./nube/VistaCuenta";
import { VistaAcciones } from "./obs/acciones/VistaAcciones";
import { useChequeo } from "./obs/Chequeo";
import { BarraVivo, estadoBarra, useLecturaVivo } from "./obs/BarraVivo";
import { PildoraObs } from "./obs/Pildora";
import { useRestauracion, VistaRespaldos } from "./obs/respaldo/VistaRespaldos";
import { useEnlace } from "./obs/useEnlace";
import { useDiagnostico } from "./obs/Salud";
import { useVivo } from "./obs/useVivo";
import { VistaObs } from "./obs/VistaObs";
import { VistaPc } from "./programas/VistaPc";
import { VistaRemotos } from "./remotos/VistaRemotos";
import { BarraVentana } from "./ventana/BarraVentana";
import { useErroresRecientes } from "./ventana/errores";
import { ModoVentana } from "./ventana/ModoVentana";
import { Registro } from "./ventana/Registro";
import { useCerrando } from "./ventana/salida";

type Pestana =
  | "obs"
  | "conversacion"
  | "acciones"
  | "respaldos"
  | "dispositivos"
  | "disenos"
  | "amedida"
  | "montaje"
  | "alertas"
  | "pc"
  | "remotos"
  | "ia"
  | "registro"
  | "cuenta";

// `reloj`: the page's timers, a manual clock in tests.
export function App({ reloj = relojReal }: { reloj?: Reloj }) {
  const [pestana, fijarPestana] = useState<Pestana>("obs");
  const cerrando = useCerrando();
  const enlace = useEnlace(reloj);
  const vivo = useVivo(enlace, reloj);
  const lecturaVivo = useLecturaVivo(enlace, reloj);
  // Kept here, not in the view: they outlive a visit to another tab.
  const chequeo = useChequeo(enlace, vivo, cerrando);
  const diagnostico = useDiagnostico(enlace);
  const restauracion = useRestauracion(enlace, vivo, reloj);
  const errores = useErroresRecientes();
  const nube = useNube(reloj);
  const conversacion = useConversacion(reloj);
  const alertas = useAlertas();
  const autoclip = useAutoclip();
  const conversacionVista = useRef(false);
  if (pestana === "conversacion") conversacionVista.current = true;
  const aMedidaVista = useRef(false);
  if (pestana === "amedida") aMedidaVista.current = true;
  const pcVista = useRef(false);
  if (pestana === "pc") pcVista.current = true;
  const conPuente = shell() !== null;
  // In the narrow window the tabs scroll sideways: the open one stays in
  // sight, also when the window becomes narrow with it open. Only the row
  // scrolls, never the page.
  useEffect(() => {
    const enVista = () => {
      const fila = document.querySelector<HTMLElement>(".pestanas");
      const abierta = fila?.querySelector<HTMLElement>('.pestana[aria-selected="true"]');
      if (!fila || !abierta) return;
      const f = fila.getBoundingClientRect();
      const t = abierta.getBoundingClientRect();
      // The row snaps to a tab's start: the open tab's own start is the one
      // place it cannot snap away from.
      if (t.left < f.left - 1 || t.right > f.right + 1) fila.scrollLeft += t.left - f.left;
    };
    enVista();
    window.addEventListener("resize", enVista);
    return () => window.removeEventListener("resize", enVista);
  }, [pestana]);

  const boton = (id: Pestana, texto: string, extra?: string) => (
    <button
      type="button"
      role="tab"
      class="pestana"
      aria-selected={pestana === id}
      onClick={() => fijarPestana(id)}
    >
      {texto}
      {extra ? <span class="contador">{extra}</span> : null}
    </button>
  );

  return (
    <div class="marco">
      <BarraVentana cerrando={cerrando} />
      <nav class="navegacion">
        <div class="pestanas" role="tablist">
          {boton("obs", "OBS")}
          {boton("conversacion", "Conversación")}
          {boton("acciones", "Acciones")}
          {boton("respaldos", "Respaldos")}
          {boton("dispositivos", "Dispositivos")}
          {boton("disenos", "Diseños")}
          {boton("alertas", "Alertas")}
          {boton("amedida", "Diseño a medida")}
          {boton("montaje", "Montaje")}
          {boton("pc", "PC")}
          {boton("remotos", "Remotos")}
          {boton("ia", "IA")}
          {boton("cuenta", "Cuenta")}
          {boton("registro", "Registro", errores.sinVer > 0 && pestana !== "registro" ? String(errores.sinVer) : undefined)}
        </div>
        <div class="extremo">
          <PildoraObs
            control={enlace}
            noResponde={estadoBarra(enlace, lecturaVivo) === "no-responde"}
            alPulsar={pestana === "obs" ? undefined : () => fijarPestana("obs")}
          />
          <PildoraNube estado={nube} />
          <ModoVentana cerrando={cerrando} />
        </div>
      </nav>
      <BarraVivo control={enlace} lectura={lecturaVivo} />
      <main class="principal">
        <AvisoApagado estado={nube} />
        {!conPuente ? <p class="error">Sin conexión con el programa: abre david desde su icono.</p> : null}
        {pestana === "obs" ? <VistaObs control={enlace} vivo={vivo} chequeo={chequeo} diagnostico={diagnostico} cerrando={cerrando} /> : null}
        {/* Mounted from its first visit on: what a card of an answer is
            doing (a plan running its steps, an action picked from the rule
            table) keeps its state while another tab is open. */}
        {conversacionVista.current ? (
          <div hidden={pestana !== "conversacion"}>
            <VistaConversacion control={conversacion} visible={pestana === "conversacion"} />
          </div>
        ) : null}
        {pestana === "acciones" ? <VistaAcciones control={enlace} vivo={vivo} /> : null}
        {pestana === "respaldos" ? <VistaRespaldos control={enlace} vivo={vivo} restauracion={restauracion} cerrando={cerrando} reloj={reloj} /> : null}
        {pestana === "dispositivos" ? <VistaDispositivos /> : null}
        {pestana === "disenos" ? <VistaDisenos reloj={reloj} /> : null}
        {pestana === "alertas" ? <VistaAlertas estado={alertas} autoclip={autoclip} /> : null}
        {/* Kept from its first visit: a design job takes minutes. */}
        {aMedidaVista.current ? (
          <div hidden={pestana !== "amedida"}>
            <VistaAMedida irA={fijarPestana} />
          </div>
        ) : null}
        {pestana === "montaje" ? <VistaMontaje /> : null}
        {/* Also kept from its first visit: an install can take minutes. */}
        {pcVista.current ? (
          <div hidden={pestana !== "pc"}>
            <VistaPc reloj={reloj} visible={pestana === "pc"} />
          </div>
        ) : null}
        {pestana === "remotos" ? <VistaRemotos reloj={reloj} /> : null}
        {pestana === "ia" ? <VistaIa /> : null}
        {pestana === "cuenta" ? <VistaCuenta /> : null}
        {pestana === "registro" ? <Registro errores={errores} cerrando={cerrando} /> : null}
      </main>
      {cerrando ? (
        <div class="cerrando" role="status">
          Cerrando…
        </div>
      ) : null}
    </div>
  );
}
