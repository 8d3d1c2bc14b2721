import { describe, expect, it } from "vitest";
import { argumentosConexion } from "../src/obs/comandos";
import { INICIAL, pildora, type EstadoPildora, type EventoPildora } from "../src/obs/pildora";

const respuesta = (conectado: boolean, programa = "", url = "ws://127.0.0.1:4455") => ({
  conectado,
  versionObs: conectado ? "5.1.0" : "",
  programa,
  url,
});

const pasar = (eventos: EventoPildora[], desde: EstadoPildora = INICIAL) => eventos.reduce(pildora, desde);

describe("OBS pill", () => {
  it("reads the state at load and connects", () => {
    let e = pasar([
      { tipo: "comprobar", op: 1 },
      { tipo: "estado", op: 1, respuesta: respuesta(false) },
    ]);
    expect(e).toEqual({ fase: "desconectada", op: 1 });
    e = pasar([{ tipo: "conectar", op: 2 }, { tipo: "conectada", op: 2, respuesta: respuesta(true, "29.0.2", "ws://127.0.0.1:4460") }], e);
    expect(e).toEqual({
      fase: "conectada",
      op: 2,
      conexion: { versionObs: "5.1.0", programa: "29.0.2", url: "ws://127.0.0.1:4460" },
    });
  });

  it("ignores a slow state answer that arrives after a connection was made", () => {
    const e = pasar([
      { tipo: "comprobar", op: 1 },
      { tipo: "conectar", op: 2 },
      { tipo: "conectada", op: 2, respuesta: respuesta(true, "29.0.2") },
      { tipo: "estado", op: 1, respuesta: respuesta(false) },
    ]);
    expect(e.fase).toBe("conectada");
  });

  it("keeps OBS's version and address from the connection when the state is read again", () => {
    const e = pasar([
      { tipo: "conectar", op: 1 },
      { tipo: "conectada", op: 1, respuesta: respuesta(true, "29.0.2", "ws://127.0.0.1:4460") },
      { tipo: "comprobar", op: 2 },
      { tipo: "estado", op: 2, respuesta: respuesta(true) },
    ]);
    expect(e).toMatchObject({ fase: "conectada", conexion: { programa: "29.0.2", url: "ws://127.0.0.1:4460" } });
  });

  it("shows the failure's words, and keeps a connection that was already there", () => {
    const fallo = { tipo: "clave", mensaje: "La contraseña de OBS no es correcta." };
    expect(pasar([{ tipo: "conectar", op: 1 }, { tipo: "conectarFallo", op: 1, fallo }])).toEqual({
      fase: "desconectada",
      op: 1,
      error: fallo.mensaje,
    });
    const conectada = pasar([{ tipo: "conectar", op: 1 }, { tipo: "conectada", op: 1, respuesta: respuesta(true, "29") }]);
    const tras = pasar([{ tipo: "conectar", op: 2 }, { tipo: "conectarFallo", op: 2, fallo }], conectada);
    expect(tras).toMatchObject({ fase: "conectada", conexion: { programa: "29" }, error: fallo.mensaje });
  });

  it("does not start a second attempt while one runs", () => {
    const e = pasar([{ tipo: "conectar", op: 1 }, { tipo: "conectar", op: 2 }]);
    expect(e).toMatchObject({ fase: "conectando", op: 1 });
    expect(pasar([{ tipo: "comprobar", op: 3 }], e)).toBe(e);
  });

  it("goes off when a command finds no link, but not in the middle of an attempt", () => {
    const perdida: EventoPildora = { tipo: "perdida", mensaje: "david no está conectado a OBS todavía" };
    const conectada = pasar([{ tipo: "conectar", op: 1 }, { tipo: "conectada", op: 1, respuesta: respuesta(true) }]);
    expect(pasar([perdida], conectada)).toMatchObject({ fase: "desconectada", error: perdida.mensaje });
    const conectando = pasar([{ tipo: "conectar", op: 2 }, perdida], pasar([perdida], conectada));
    expect(conectando.fase).toBe("conectando");
  });

  it("disconnects only a connected pill", () => {
    const conectada = pasar([{ tipo: "conectar", op: 1 }, { tipo: "conectada", op: 1, respuesta: respuesta(true) }]);
    expect(pasar([{ tipo: "desconectar", op: 2 }, { tipo: "desconectada", op: 2 }], conectada)).toEqual({
      fase: "desconectada",
      op: 2,
    });
    const apagada: EstadoPildora = { fase: "desconectada", op: 3 };
    expect(pildora(apagada, { tipo: "desconectar", op: 4 })).toBe(apagada);
  });
});

describe("connection arguments", () => {
  it.each([
    ["both empty: OBS's own settings", "", "", {}],
    ["spaces only in the address", "   ", "", {}],
    ["address trimmed", " ws://10.0.0.2:4455 ", "", { url: "ws://10.0.0.2:4455" }],
    ["password kept as typed", "", " clave ", { contrasena: " clave " }],
  ])("%s", (_n, url, contrasena, esperado) => {
    expect(argumentosConexion(url, contrasena)).toEqual(esperado);
  });
});
