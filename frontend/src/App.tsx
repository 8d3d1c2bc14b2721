import { useState } from "preact/hooks";
import { BarraVentana } from "./BarraVentana";
import { shell } from "./appshell";
import { PildoraObs } from "./obs/Pildora";
import { usePildora } from "./obs/usePildora";
import { VistaObs } from "./obs/VistaObs";
import { VistaRespaldos } from "./respaldos/VistaRespaldos";
import { useErroresRecientes } from "./ventana/errores";
import { ModoVentana } from "./ventana/ModoVentana";
import { Registro } from "./ventana/Registro";
import { useCerrando } from "./ventana/salida";

type Pestana = "obs" | "respaldos" | "registro";

export function App() {
  const [pestana, fijarPestana] = useState<Pestana>("obs");
  const cerrando = useCerrando();
  const pildora = usePildora();
  const errores = useErroresRecientes();
  const conPuente = shell() !== null;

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
      <BarraVentana />
      <nav class="navegacion">
        <div class="pestanas" role="tablist">
          {boton("obs", "OBS")}
          {boton("respaldos", "Respaldos")}
          {boton("registro", "Registro", errores.sinVer > 0 && pestana !== "registro" ? String(errores.sinVer) : undefined)}
        </div>
        <div class="extremo">
          <PildoraObs control={pildora} alPulsar={() => fijarPestana("obs")} />
          <ModoVentana cerrando={cerrando} />
        </div>
      </nav>
      <main class="principal">
        {!conPuente ? <p class="error">Sin conexión con el programa: abre david desde su icono.</p> : null}
        {pestana === "obs" ? <VistaObs control={pildora} cerrando={cerrando} /> : null}
        {pestana === "respaldos" ? <VistaRespaldos control={pildora} cerrando={cerrando} /> : null}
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
