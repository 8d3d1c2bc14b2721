// The behaviour script of the design pages (stock and made-to-measure alike):
// own texts, the countdown, the banner rotation and the alerts layer. It is
// compiled into the program (cmake/disenos.cmake) and put inline into every
// page written to disk. No library, no network, and every text from the
// streamer or a viewer is set as plain text (textContent), never as markup.
// It must never hold the two characters that end a script element.
(function () {
"use strict";
var cfg = {};
try {
  // The settings block is the page's own script element: kit markup may
  // carry ids, never a script, so nothing written by a model can stand in
  // for it. Every number read from it is still held to the page's limits.
  var bloque = document.querySelector('script#david-config[type="application/json"]');
  if (bloque) {
    var leido = JSON.parse(bloque.textContent || "");
    if (leido && typeof leido === "object" && !Array.isArray(leido)) cfg = leido;
  }
} catch (e) { cfg = {}; }
var cuerpo = document.body;
var pieza = cuerpo ? (cuerpo.getAttribute("data-diseno") || "") : "";
var propio = Object.prototype.hasOwnProperty;

function numero(v, defecto) {
  var n = typeof v === "number" ? v : (typeof v === "string" && v.trim() !== "" ? Number(v) : NaN);
  return isFinite(n) ? n : defecto;
}
// A number held to [minimo, maximo]; anything that is not a number gives `defecto`.
function acotado(v, defecto, minimo, maximo) {
  var n = numero(v, defecto);
  return n < minimo ? minimo : (n > maximo ? maximo : n);
}
function texto(v) {
  return typeof v === "string" ? v : (typeof v === "number" && isFinite(v) ? String(v) : "");
}
// The first n characters, never half of a surrogate pair.
function primeros(v, n) {
  var t = texto(v);
  if (t.length <= n) return t;
  return Array.from(t).slice(0, n).join("");
}
function poner(e, t) { if (e && e.textContent !== t) e.textContent = t; }

// One beat a second for everything that moves while the page is at rest
// (the countdown, the background drift, the pause dots), so the engine draws
// at most one frame a second between the banner's and the alerts' moments. A
// CSS animation that never ends, however slow or stepped, keeps some engines
// drawing every frame. A beat that answers false is dropped; with none left
// the timer stops.
var latidos = [];
var inicioLatido = Date.now();
var numeroLatido = 0;
function latir() {
  latidos = latidos.filter(function (f) { return f() !== false; });
  if (!latidos.length) return;
  var ahora = Date.now();
  numeroLatido = Math.max(numeroLatido + 1, Math.floor((ahora - inicioLatido) / 1000) + 1);
  setTimeout(latir, Math.max(0, inicioLatido + numeroLatido * 1000 - ahora));
}
function menosMovimiento() {
  return !!(window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches);
}

// Own texts of the configuration (made-to-measure pages).
function porClase(dentro, fuera) {
  var todos = cuerpo ? cuerpo.getElementsByTagName("*") : [];
  for (var i = 0; i < todos.length; i++) {
    var c = todos[i].getAttribute("class") || "";
    if (c.indexOf(dentro) >= 0 && (!fuera || c.indexOf(fuera) < 0)) return todos[i];
  }
  return null;
}
function textoPropio(clave, pruebas) {
  var t = cfg[clave];
  if (typeof t !== "string" || t === "") return;
  var e = null;
  for (var i = 0; i < pruebas.length && !e; i++) e = pruebas[i]();
  if (!e) return;
  while (e.children.length === 1 && !e.hasAttribute("data-reloj")) e = e.children[0];
  e.textContent = t;
}
textoPropio("titulo", [
  function () { return document.querySelector("[data-titulo]"); },
  function () { return porClase("titulo", "subtitulo"); },
  function () { return porClase("frase"); },
  function () { return document.querySelector("h1"); }
]);
textoPropio("subtitulo", [
  function () { return document.querySelector("[data-subtitulo]"); },
  function () { return porClase("subtitulo"); },
  function () { return porClase("-sub"); },
  function () { var x = document.getElementsByClassName("sub"); return x.length ? x[0] : null; }
]);

function cuentaAtras() {
  var e = document.querySelector("[data-reloj]");
  if (!e) return;
  var minutos = acotado(cfg.minutos, 0, 0, 180);
  if (!(minutos > 0)) { e.style.display = "none"; return; }
  // On the beat's own start, so the shown second changes on every beat.
  var fin = inicioLatido + minutos * 60000;
  function dos(n) { return n < 10 ? "0" + n : String(n); }
  latidos.push(function () {
    var resta = Math.max(0, Math.round((fin - Date.now()) / 1000));
    if (resta <= 0) {
      poner(e, typeof cfg.alTerminar === "string" && cfg.alTerminar !== "" ? cfg.alTerminar : "¡Ya casi!");
      return false;
    }
    poner(e, dos(Math.floor(resta / 60)) + ":" + dos(resta % 60));
  });
}

// The background drift: two soft blobs, each painted once on a layer of its
// own, moved on the beat along the path they had when one large layer
// drifted there and back every 26 s (ease-in-out: a shift of 6 % and 4 % of
// that layer and a turn of 8 degrees about its centre). Each layer is only
// translated, by whole pixels: a turned layer costs a software compositor
// several times as much. At the fastest point a beat moves a blob by about
// thirteen pixels, under one level of colour in so soft a gradient; a step
// that small is as unseen on the slow stretches, so the blobs move only on a
// beat that finds one of them PASO pixels or more off the path. Each frame a
// blob moves is drawn by the whole engine: the slow stretches near the turns
// then cost a frame every few seconds instead of one a second.
var PASO = 8;
function deriva() {
  var capa = document.querySelector(".fondo-vivo");
  if (!capa || !capa.children.length || getComputedStyle(capa).display === "none" || menosMovimiento()) return;
  var W = capa.offsetWidth, H = capa.offsetHeight, manchas = [];
  for (var i = 0; i < capa.children.length; i++) {
    var m = capa.children[i];
    manchas.push({ e: m, x: m.offsetLeft + m.offsetWidth / 2 - W / 2, y: m.offsetTop + m.offsetHeight / 2 - H / 2, dx: 0, dy: 0 });
  }
  // cubic-bezier(.42, 0, .58, 1): the point whose x is `x`, found by halving.
  function bezier(a, b, t) { var u = 1 - t; return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t; }
  function suave(x) {
    var lo = 0, hi = 1;
    for (var k = 0; k < 24; k++) {
      var medio = (lo + hi) / 2;
      if (bezier(0.42, 0.58, medio) < x) lo = medio; else hi = medio;
    }
    return bezier(0, 1, (lo + hi) / 2);
  }
  latidos.push(function () {
    var t = ((Date.now() - inicioLatido) % 52000) / 26000;
    var f = suave(t > 1 ? 2 - t : t);
    var a = 8 * f * Math.PI / 180, c = Math.cos(a), s = Math.sin(a);
    var destinos = manchas.map(function (m) {
      return [Math.round(0.06 * f * W + c * m.x - s * m.y - m.x), Math.round(0.04 * f * H + s * m.x + c * m.y - m.y)];
    });
    var lejos = destinos.some(function (d, i) {
      return Math.max(Math.abs(d[0] - manchas[i].dx), Math.abs(d[1] - manchas[i].dy)) >= PASO;
    });
    if (!lejos) return;
    manchas.forEach(function (m, i) {
      var d = destinos[i];
      if (d[0] === m.dx && d[1] === m.dy) return;
      m.dx = d[0];
      m.dy = d[1];
      m.e.style.transform = "translate(" + m.dx + "px," + m.dy + "px)";
    });
  });
}

// The pause dots: one lit at a time, the next on every beat (without the
// script the first stays lit).
function puntos() {
  var caja = document.querySelector(".puntos");
  if (!caja || !caja.children.length || menosMovimiento()) return;
  caja.classList.add("late");
  var n = 0;
  latidos.push(function () {
    for (var i = 0; i < caja.children.length; i++) caja.children[i].classList.toggle("viva", i === n % caja.children.length);
    n++;
  });
}

function rotacion() {
  var caja = document.querySelector("[data-mensajes]");
  var lista = Array.isArray(cfg.mensajes)
    ? cfg.mensajes.filter(function (m) { return typeof m === "string" && m !== ""; }) : [];
  if (!caja || lista.length < 2) return;
  var indice = 0;
  var segundos = acotado(cfg.segundosPorMensaje, 8, 4, 60);
  setInterval(function () {
    var actual = caja.querySelector(".mensaje");
    if (actual) { actual.classList.remove("entra"); actual.classList.add("sale"); }
    setTimeout(function () {
      indice = (indice + 1) % lista.length;
      while (caja.firstChild) caja.removeChild(caja.firstChild);
      var nuevo = document.createElement("div");
      nuevo.className = "mensaje entra";
      nuevo.textContent = lista[indice];
      caja.appendChild(nuevo);
    }, 400);
  }, segundos * 1000);
}

// Alerts layer.
var TIPOS = [
  ["seguidor", "♥", "Nuevo seguidor", "New follower", "chico"],
  ["sub", "★", "Nueva suscripción", "New subscriber", "medio"],
  ["resub", "★", "Sigue suscrito", "Resubscribed", "medio"],
  ["regalo", "✦", "Suscripciones de regalo", "Gifted subs", "grande"],
  ["raid", "⚑", "Raid", "Raid", "grande"],
  ["bits", "◆", "Bits", "Bits", "medio"],
  ["donacion", "$", "Donación", "Donation", "medio"],
  ["clip", "▶", "Clip guardado", "Clip saved", "chico"]
];
var MUESTRAS = {
  seguidor: "bruma_71", clip: "bruma_71", sub: "LunaPeque", donacion: "LunaPeque",
  resub: "cafe_tostado", bits: "cafe_tostado", regalo: "EquipoFaro", raid: "EquipoFaro"
};
var tabla = Object.create(null);
(function () {
  var en = cfg.idioma === "en";
  for (var i = 0; i < TIPOS.length; i++) {
    var f = TIPOS[i];
    tabla[f[0]] = { icono: f[1], etiqueta: en ? f[3] : f[2], nivel: f[4] };
  }
  var extra = cfg.tiposAlerta;
  if (!extra || typeof extra !== "object" || Array.isArray(extra)) return;
  Object.keys(extra).forEach(function (k) {
    if (!(k in tabla)) tabla[k] = { icono: "!", etiqueta: k, nivel: "chico" };
    var x = extra[k];
    if (!x || typeof x !== "object") return;
    if (typeof x.tipo === "string" && x.tipo !== "") tabla[k].etiqueta = x.tipo;
    if (typeof x.icono === "string") tabla[k].icono = x.icono;
  });
})();

var cajaAlerta = null;
var cola = [];
var mostrando = false;
var audio = null;
var silencio = null;

function llenar(a) {
  var tipo = texto(a.tipo);
  var e = tipo in tabla ? tabla[tipo] : { icono: "!", etiqueta: tipo || "Alerta", nivel: "chico" };
  poner(cajaAlerta.querySelector(".icono"), e.icono);
  poner(cajaAlerta.querySelector(".tipo"), e.etiqueta);
  poner(cajaAlerta.querySelector(".quien"), primeros(a.quien, 40));
  poner(cajaAlerta.querySelector(".detalle"), primeros(a.detalle, 120));
  cajaAlerta.setAttribute("data-tipo", tipo);
  cajaAlerta.setAttribute("data-nivel", e.nivel);
  return e;
}

var ONDAS = ["sine", "square", "sawtooth", "triangle"];
function acorde(nivel) {
  if (cfg.sonido === false) return;
  try {
    var receta = cfg.sonidoKit && typeof cfg.sonidoKit === "object" ? cfg.sonidoKit : {};
    var notas = [523.25, 659.25, 783.99];
    var propias = receta.notas && typeof receta.notas === "object" && Array.isArray(receta.notas[nivel])
      ? receta.notas[nivel].filter(function (f) { return typeof f === "number" && f >= 40 && f <= 5000; }).slice(0, 8)
      : [];
    if (propias.length) notas = propias;
    var onda = ONDAS.indexOf(receta.onda) >= 0 ? receta.onda : "triangle";
    var paso = acotado(receta.paso, 0.07, 0.02, 0.5), dura = acotado(receta.dura, 0.9, 0.05, 3);
    var volumen = acotado(receta.volumen, 0.18, 0, 0.3);
    if (!audio) {
      var Contexto = window.AudioContext || window.webkitAudioContext;
      if (!Contexto) return;
      audio = new Contexto();
    }
    if (audio.state === "suspended" && audio.resume) audio.resume().catch(function () {});
    var t = audio.currentTime;
    for (var n = 0; n < notas.length; n++) {
      var o = audio.createOscillator(), g = audio.createGain(), b = t + n * paso;
      o.type = onda;
      o.frequency.value = Number(notas[n]);
      g.gain.setValueAtTime(0, b);
      g.gain.linearRampToValueAtTime(volumen, b + 0.02);
      g.gain.exponentialRampToValueAtTime(0.001, b + dura);
      o.connect(g);
      g.connect(audio.destination);
      o.start(b);
      o.stop(b + dura + 0.1);
    }
    // The context rests between chords, so an idle page costs no audio work.
    if (silencio) clearTimeout(silencio);
    silencio = setTimeout(function () {
      silencio = null;
      if (audio && audio.suspend) audio.suspend().catch(function () {});
    }, (notas.length * paso + dura + 0.5) * 1000);
  } catch (e) { /* the alert shows anyway */ }
}

function siguiente() {
  if (!cajaAlerta || mostrando || !cola.length) return;
  var a = cola.shift();
  mostrando = true;
  var e = llenar(a);
  cajaAlerta.classList.remove("oculta", "sale");
  void cajaAlerta.offsetWidth;
  cajaAlerta.classList.add("entra");
  acorde(e.nivel);
  var s = acotado(cfg.segundosAlerta, 6, 3, 15);
  if (e.nivel === "grande") s = Math.min(15, s + 2);
  setTimeout(function () {
    cajaAlerta.classList.remove("entra");
    cajaAlerta.classList.add("sale");
    setTimeout(function () {
      cajaAlerta.classList.add("oculta");
      mostrando = false;
      siguiente();
    }, 500);
  }, s * 1000);
}

function unir(a) {
  if (!a || typeof a !== "object" || Array.isArray(a)) return;
  if (cola.length >= 30) cola.shift();
  cola.push(a);
  siguiente();
}

function capaDeAlertas() {
  cajaAlerta = document.querySelector("[data-alerta]");
  if (!cajaAlerta) return;
  var fragmento = location.hash || "";
  var quieto = /^#quieto=([a-z]+)/.exec(fragmento);
  if (quieto) {
    var k = quieto[1];
    llenar({ tipo: k, quien: propio.call(MUESTRAS, k) ? MUESTRAS[k] : "bruma_71", detalle: k === "raid" ? "42 espectadores" : "" });
    cajaAlerta.classList.remove("oculta", "sale");
    cajaAlerta.classList.add("entra");
    return;
  }
  cajaAlerta.classList.add("oculta");
  window.addEventListener("david-alerta", function (ev) { unir(ev.detail); });
  if (fragmento === "#demo") {
    var demo = [
      { tipo: "seguidor", quien: "bruma_71", detalle: "¡Bienvenido!" },
      { tipo: "sub", quien: "LunaPeque", detalle: "Nivel 1" },
      { tipo: "raid", quien: "EquipoFaro", detalle: "42 espectadores" },
      { tipo: "bits", quien: "cafe_tostado", detalle: "500 bits" }
    ];
    var j = 0;
    unir(demo[j++]);
    setInterval(function () { unir(demo[j++ % demo.length]); }, 8000);
  }
}

if (pieza === "empezamos" || pieza === "pausa") cuentaAtras();
else if (pieza === "banner") rotacion();
else if (pieza === "alertas") capaDeAlertas();
deriva();
puntos();
latir();
})();
