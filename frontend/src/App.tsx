import { useEffect, useState } from "preact/hooks";
import { BarraVentana } from "./BarraVentana";
import { shell } from "./appshell";

export function App() {
  const [version, setVersion] = useState<string | null>(null);
  const conPuente = shell() !== null;

  useEffect(() => {
    shell()?.app.getVersion().then(setVersion).catch(() => undefined);
  }, []);

  return (
    <div class="marco">
      <BarraVentana />
      <main class="principal">
        <section class="bienvenida">
          <h1>Hola, soy david</h1>
          <p>Te ayudo con OBS y con tu directo. Pronto podrás conectarme con OBS desde aquí.</p>
          <p class="estado" data-estado={conPuente ? "ok" : "sin-puente"}>
            {conPuente ? `Listo${version ? ` · v${version}` : ""}` : "Sin conexión con el programa"}
          </p>
        </section>
      </main>
    </div>
  );
}
