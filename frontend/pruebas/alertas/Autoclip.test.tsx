// The autoclip card on the fake bridge: switching the watcher on with its
// sensitivity and channel, the moments as they come (a reinforced one, a
// failed save), playing a clip and opening its folder, the live warnings,
// OBS lost and back, and the end of the watcher.
import { act } from "preact/test-utils";
import { afterEach, describe, expect, it } from "vitest";
import { abrirApp, tarjetas, texto } from "../soporte/app";
import { asentar, limpiar, pulsar } from "../soporte/puente";

afterEach(() => limpiar());

const recibo = (ruta: string) => ({
  accion: "obs.guardar_clip",
  titulo: "Clip",
  antes: "en el búfer",
  despues: `guardado en ${ruta}`,
  verificado: true,
  respaldo: "",
  reversible: true,
  cuando: 1_700_000_000,
});

describe("autoclip", () => {
  it("switches on, lists the moments with their clips and the warnings, and switches off", async () => {
    let micro: string | null = null;
    const { puente, raiz } = await abrirApp(
      {
        alertas_estado: () => null,
        autoclip_estado: () => micro,
        autoclip_encender: () => {
          micro = "Mic/Aux";
          return micro;
        },
        autoclip_apagar: () => {
          micro = null;
          return null;
        },
        autoclip_abrir: () => null,
      },
      "Alertas",
    );
    let t = tarjetas(raiz).get("Autoclip")!;
    expect(t.querySelector(".estado-autoclip")!.getAttribute("data-activo")).toBe("no");
    const select = t.querySelector<HTMLSelectElement>('[name="sensibilidad"]')!;
    await act(async () => {
      select.value = "alta";
      select.dispatchEvent(new Event("change", { bubbles: true }));
    });
    await pulsar(t, "Encender autoclip");
    expect(puente.de("autoclip_encender")[0]).toEqual({ sensibilidad: "alta", canal: "" });
    t = tarjetas(raiz).get("Autoclip")!;
    expect(texto(t, ".estado-autoclip")).toContain("«Mic/Aux»");

    await act(async () => {
      puente.emitir("david://autoclip", { tipo: "clip", sobreBaseDb: 14.2, chatX: null, recibo: recibo("C:\\clips\\a.mkv") });
      puente.emitir("david://autoclip", { tipo: "reforzado", chatX: 4.5 });
      puente.emitir("david://autoclip", { tipo: "clipFallido", motivo: "OBS dijo que sí, pero no apareció ningún archivo" });
      puente.emitir("david://autoclip", { tipo: "microSatura", db: -1.4, entrada: "Mic/Aux" });
      puente.emitir("david://autoclip", { tipo: "obsCaido", motivo: "OBS cerró la conexión" });
    });
    const momentos = [...t.querySelectorAll(".momento")];
    expect(momentos).toHaveLength(2);
    expect(momentos[0].getAttribute("data-guardado")).toBe("no");
    expect(momentos[0].textContent).toContain("no apareció ningún archivo");
    expect(momentos[1].textContent).toContain("+14 dB");
    expect(momentos[1].textContent).toContain("chat ×4.5");
    expect(texto(t, ".aviso-directo")).toContain("saturando (-1 dB)");
    expect(texto(t, ".obs-caido")).toContain("OBS cerró la conexión");

    await pulsar(momentos[1] as HTMLElement, "Ver");
    await pulsar(momentos[1] as HTMLElement, "Abrir carpeta");
    expect(puente.de("autoclip_abrir")).toEqual([
      { ruta: "C:\\clips\\a.mkv", carpeta: false },
      { ruta: "C:\\clips\\a.mkv", carpeta: true },
    ]);

    await act(async () => puente.emitir("david://autoclip", { tipo: "obsVuelto" }));
    expect(t.querySelector(".obs-caido")).toBeNull();
    await act(async () =>
      puente.emitir("david://autoclip", {
        tipo: "directoTerminado",
        mejores: [{ segundo: 150, ruta: "C:\\clips\\a.mkv", sobreBaseDb: 14.2, chatX: 4.5 }],
        total: 3,
      }),
    );
    expect(texto(t, ".resumen-directo")).toContain("3 clips");
    expect(texto(t, ".mejor-clip")).toContain("2:30");

    await pulsar(t, "Apagar autoclip");
    await act(async () => puente.emitir("david://autoclip-fin", null));
    await asentar();
    t = tarjetas(raiz).get("Autoclip")!;
    expect(t.querySelector(".estado-autoclip")!.getAttribute("data-activo")).toBe("no");
  });

  it("says why the watcher ended by itself", async () => {
    const { puente, raiz } = await abrirApp({ alertas_estado: () => null, autoclip_estado: () => null }, "Alertas");
    await act(async () => puente.emitir("david://autoclip-fin", "OBS cerró la conexión"));
    await asentar();
    expect(texto(tarjetas(raiz).get("Autoclip")!, ".fin-autoclip")).toContain("OBS cerró la conexión");
  });
});
