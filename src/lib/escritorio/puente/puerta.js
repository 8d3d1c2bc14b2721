// The door between the page and the bridge. It runs in a script world of its
// own, where the web channel lives: the page never sees the raw channel
// (window.qt.webChannelTransport) or the bridge's object, only what
// window.__APPSHELL__ sends through a private message port.
// This text runs wrapped in a function together with Qt's qwebchannel.js.
"use strict";
if (!(window.qt && window.qt.webChannelTransport)) return;

const transporte = window.qt.webChannelTransport;
const enlace = new MessageChannel();
const puerto = enlace.port1;
const esperando = []; // calls that came before the channel was up
let puente = null;

function llamar(m) {
  puente.llamar(m.id, m.cmd, m.texto, m.binario);
}

new QWebChannel(transporte, (c) => {
  puente = c.objects.puente;
  puente.respuesta.connect((id, ok, texto) => puerto.postMessage({ t: "respuesta", id, ok, texto }));
  puente.evento.connect((nombre, texto) => puerto.postMessage({ t: "evento", nombre, texto }));
  for (const m of esperando.splice(0)) llamar(m);
});

// Only well-formed calls pass; the bridge checks everything else itself.
puerto.onmessage = (e) => {
  const m = e.data;
  if (!m || typeof m !== "object" || typeof m.id !== "number" || typeof m.cmd !== "string" || typeof m.texto !== "string")
    return;
  const llamada = { id: m.id, cmd: m.cmd, texto: m.texto, binario: m.binario === true };
  if (puente) llamar(llamada);
  else esperando.push(llamada);
};

// Every call and event leaves short-lived garbage behind (its messages, the
// channel's answer, the promise) that this engine's collector leaves standing
// for a long time: a page calling the back end every second for a streamer's
// whole evening grows by about 2 MB a minute until it does. A full collection
// of the page's small heap takes a few milliseconds; once every half minute
// keeps it flat. The collector is callable only with the switch the program
// starts the engine with.
const recolectar = globalThis.gc;
if (typeof recolectar === "function") setInterval(() => recolectar(), 30000);

// The other end goes to the page's API script, which runs before or after
// this one, both before any script of the page itself: whichever comes second
// completes the exchange, and once the API holds the port the door closes.
const entregar = () => window.dispatchEvent(new MessageEvent("appshell-puerta", { ports: [enlace.port2] }));
const cerrar = () => {
  window.removeEventListener("appshell-hola", entregar);
  window.removeEventListener("appshell-listo", cerrar);
};
window.addEventListener("appshell-hola", entregar);
window.addEventListener("appshell-listo", cerrar);
entregar();
