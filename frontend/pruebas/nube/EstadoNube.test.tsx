// The cloud's status line and the off-switch message, through the fake bridge.
import { afterEach, describe, expect, it } from "vitest";
import { abrirApp, texto } from "../soporte/app";
import { instalarPuente, limpiar, montar, rechaza } from "../soporte/puente";
import { RelojManual } from "../soporte/reloj";
import { AvisoApagado, PildoraNube } from "../../src/nube/EstadoNube";
import { INTERVALO_NUBE_MS, MENSAJE_APAGADO, useNube } from "../../src/nube/useNube";
import type { Reloj } from "../../src/comun/reloj";

function Nube({ reloj }: { reloj: Reloj }) {
  const estado = useNube(reloj);
  return (
    <div>
      <PildoraNube estado={estado} />
      <AvisoApagado estado={estado} />
    </div>
  );
}

afterEach(() => limpiar());

describe("cloud status", () => {
  it("says online, and nothing more, while the cloud answers", async () => {
    const { raiz } = await abrirApp({});
    expect(texto(raiz, ".pildora.nube")).toBe("Nube: en línea");
    expect(raiz.querySelector(".aviso-apagado")).toBeNull();
  });

  it("says offline when the cloud does not answer or the command fails", async () => {
    const { raiz } = await abrirApp({
      shell_kill_switch_status: () => ({ online: false, kill_active: false, kill_message: null }),
    });
    expect(texto(raiz, ".pildora.nube")).toBe("Nube: sin conexión");
    limpiar();
    const otra = await abrirApp({ shell_kill_switch_status: rechaza("Command shell_kill_switch_status not found") });
    expect(texto(otra.raiz, ".pildora.nube")).toBe("Nube: sin conexión");
  });

  it("puts the maker's message at the top of the main area when the service is switched off", async () => {
    const { raiz } = await abrirApp({
      shell_kill_switch_status: () => ({ online: true, kill_active: true, kill_message: "Mantenimiento hasta las 18:00" }),
    });
    expect(texto(raiz, ".pildora.nube")).toBe("Nube: apagada");
    const aviso = raiz.querySelector(".principal > .aviso-apagado");
    expect(aviso?.getAttribute("role")).toBe("alert");
    expect(aviso?.textContent).toContain("Mantenimiento hasta las 18:00");
    expect(raiz.querySelector(".principal")?.firstElementChild).toBe(aviso);
  });

  it("asks again every few minutes: a message that is not text gets ours, and it clears when back", async () => {
    let estado = { online: true, kill_active: true, kill_message: { raro: 1 } as unknown };
    const puente = instalarPuente({ shell_kill_switch_status: () => estado });
    const reloj = new RelojManual();
    const raiz = await montar(<Nube reloj={reloj} />);
    expect(texto(raiz, ".aviso-apagado")).toContain(MENSAJE_APAGADO);

    estado = { online: true, kill_active: false, kill_message: null };
    await reloj.avanzar(INTERVALO_NUBE_MS);
    expect(raiz.querySelector(".aviso-apagado")).toBeNull();
    expect(texto(raiz, ".pildora.nube")).toBe("Nube: en línea");
    expect(puente.de("shell_kill_switch_status").length).toBe(2);
  });
});
