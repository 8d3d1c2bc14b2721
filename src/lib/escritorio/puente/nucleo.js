// The shell's global API: one object, window.__APPSHELL__, that the page finds
// without importing anything. Calls travel over the web channel to the bridge
// of the main window; nothing here can reach the back end any other way.
// This text runs wrapped in a function together with Qt's qwebchannel.js, so
// neither the channel class nor these helpers leak into the page's globals.
"use strict";
if (window.__APPSHELL__ || !(window.qt && window.qt.webChannelTransport)) return;

const transporte = window.qt.webChannelTransport;
let siguienteId = 1;
const pendientes = new Map();
const manejadores = new Map(); // event id -> { event, handler }

const canal = new Promise((resolve) => {
  new QWebChannel(transporte, (c) => {
    const puente = c.objects.puente;
    puente.respuesta.connect((id, ok, texto) => {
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
    });
    puente.evento.connect((nombre, texto) => {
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
    });
    resolve(puente);
  });
});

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
  return canal.then(
    (puente) =>
      new Promise((resolve, reject) => {
        const id = siguienteId++;
        pendientes.set(id, { resolve, reject });
        puente.llamar(id, cmd, texto, binario);
      })
  );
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
