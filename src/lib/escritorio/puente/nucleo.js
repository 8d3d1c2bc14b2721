// The shell's global API: one object, window.__APPSHELL__, that the page finds
// without importing anything. Calls travel through a private message port to
// the door script, which alone holds the web channel to the bridge of the main
// window (in a script world the page cannot reach); nothing here can reach the
// back end any other way. This text runs wrapped in a function, so none of
// these helpers leak into the page's globals.
"use strict";
if (window.__APPSHELL__) return;

let siguienteId = 1;
const pendientes = new Map();
const manejadores = new Map(); // event id -> { event, handler }
const salientes = []; // calls made before the door answered
let puerto = null;

function alResponder(id, ok, texto) {
  const p = pendientes.get(id);
  if (!p) return;
  pendientes.delete(id);
  let valor;
  try {
    valor = JSON.parse(texto);
  } catch (e) {
    valor = texto;
  }
  (ok ? p.resolve : p.reject)(valor);
}

function alEvento(nombre, texto) {
  let carga = null;
  try {
    carga = JSON.parse(texto);
  } catch (e) {
    /* a payload that is not JSON arrives as null */
  }
  for (const [id, m] of Array.from(manejadores)) {
    if (m.event !== nombre) continue;
    try {
      m.handler({ event: nombre, id, payload: carga });
    } catch (e) {
      console.error(e);
    }
  }
}

function enviar(mensaje) {
  if (puerto) puerto.postMessage(mensaje);
  else salientes.push(mensaje);
}

// The port arrives synchronously, before any script of the page runs.
const recibirPuerto = (e) => {
  if (puerto || !e.ports || !e.ports[0]) return;
  puerto = e.ports[0];
  window.removeEventListener("appshell-puerta", recibirPuerto);
  window.dispatchEvent(new Event("appshell-listo"));
  puerto.onmessage = (m) => {
    const d = m.data;
    if (!d || typeof d !== "object") return;
    if (d.t === "respuesta") alResponder(d.id, d.ok, d.texto);
    else if (d.t === "evento") alEvento(d.nombre, d.texto);
  };
  for (const m of salientes.splice(0)) puerto.postMessage(m);
};
window.addEventListener("appshell-puerta", recibirPuerto);
window.dispatchEvent(new Event("appshell-hola"));

function invoke(cmd, args, options) {
  if (typeof cmd !== "string") return Promise.reject("invoke: the command name must be a string");
  let binario = false;
  let texto = "{}";
  if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
    // No command takes raw bytes; the dispatcher answers each argument with its error.
    binario = true;
    texto = "null";
  } else if (args !== undefined) {
    try {
      texto = JSON.stringify(args);
    } catch (e) {
      return Promise.reject(String(e));
    }
    if (texto === undefined) texto = "null";
  }
  return new Promise((resolve, reject) => {
    const id = siguienteId++;
    pendientes.set(id, { resolve, reject });
    enviar({ id, cmd, texto, binario });
  });
}

async function listen(event, handler) {
  if (typeof handler !== "function") throw "listen: the handler must be a function";
  const id = await invoke("plugin:event|listen", { event, target: { kind: "Any" } });
  manejadores.set(id, { event, handler });
  return () => unlisten(event, id);
}

function unlisten(event, eventId) {
  manejadores.delete(eventId);
  return invoke("plugin:event|unlisten", { event, eventId });
}

async function once(event, handler) {
  let quitar = null;
  quitar = await listen(event, (e) => {
    if (quitar) quitar();
    handler(e);
  });
  return quitar;
}

function emit(event, payload) {
  return invoke("plugin:event|emit", { event, payload: payload === undefined ? null : payload });
}

function ventana(label) {
  const w = (cmd, extra) => invoke("plugin:window|" + cmd, Object.assign({ label }, extra || {}));
  return Object.freeze({
    label,
    minimize: () => w("minimize"),
    toggleMaximize: () => w("toggle_maximize"),
    close: () => w("close"),
    startDragging: () => w("start_dragging"),
    isMaximized: () => w("is_maximized"),
    isMinimized: () => w("is_minimized"),
    isFocused: () => w("is_focused"),
    isVisible: () => w("is_visible"),
    isDecorated: () => w("is_decorated"),
    title: () => w("title"),
    scaleFactor: () => w("scale_factor"),
    innerSize: () => w("inner_size"),
    outerSize: () => w("outer_size"),
    innerPosition: () => w("inner_position"),
    outerPosition: () => w("outer_position"),
    currentMonitor: () => w("current_monitor"),
    theme: () => w("theme"),
    listen: (event, handler) => listen(event, handler),
  });
}

const api = {};
const fijar = (nombre, valor) => Object.defineProperty(api, nombre, { value: Object.freeze(valor), enumerable: true });
fijar("core", { invoke });
fijar("event", { listen, unlisten, once, emit });
fijar("window", {
  getCurrentWindow: () => ventana("main"),
  getAllWindows: () => invoke("plugin:window|get_all_windows").then((labels) => labels.map(ventana)),
});
fijar("app", {
  getName: () => invoke("plugin:app|name"),
  getVersion: () => invoke("plugin:app|version"),
  getIdentifier: () => invoke("plugin:app|identifier"),
  getShellVersion: () => invoke("plugin:app|appshell_version"),
});
Object.defineProperty(api, "invoke", { value: invoke, enumerable: true });
Object.defineProperty(api, "listen", { value: listen, enumerable: true });
Object.defineProperty(api, "unlisten", { value: unlisten, enumerable: true });
Object.defineProperty(api, "once", { value: once, enumerable: true });
Object.defineProperty(api, "emit", { value: emit, enumerable: true });
Object.defineProperty(window, "__APPSHELL__", { value: api, enumerable: false });

// Our own window chrome: press on an element marked data-appshell-drag-region
// (not on a control inside it) moves the window; a double press maximizes.
document.addEventListener("mousedown", (e) => {
  if (e.button !== 0 || !(e.target instanceof Element)) return;
  const region = e.target.closest("[data-appshell-drag-region]");
  if (!region) return;
  if (e.target.closest("button, a, input, textarea, select, [data-appshell-no-drag]")) return;
  e.preventDefault();
  if (e.detail === 2) invoke("plugin:window|toggle_maximize", { label: "main" });
  else invoke("plugin:window|start_dragging", { label: "main" });
});
