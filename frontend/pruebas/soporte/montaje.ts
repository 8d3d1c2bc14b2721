// What estudio_montaje_previsto answers on an OBS without the browser source
// (and, for «Juego», without game capture): the scenes for which `vacia`
// says yes would be empty.
export const NAVEGADOR = "fuente de navegador (la que OBS necesita para los diseños y las alertas)";

export const previstoDirecto = (vacia: (escena: string) => boolean) => () =>
  ["Empezamos pronto", "Juego", "Charlando", "Vuelvo enseguida", "Gracias por ver"].map((escena) => ({
    escena,
    faltan: escena === "Juego" ? [NAVEGADOR, "captura de juego"] : [NAVEGADOR],
    vacia: vacia(escena),
  }));
