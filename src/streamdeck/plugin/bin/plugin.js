// david's Stream Deck plugin. The Stream Deck application starts this script
// once and talks to it over a local WebSocket; every key press becomes one
// request line to david over the local pipe, carrying the channel token the
// streamer pasted into the key settings as it is (a bearer token: whoever
// holds it may press keys). Before the token ever goes out, the other end of
// the pipe must prove it knows it: it answers a random challenge with
// HMAC-SHA-256 keyed by the token. Nothing here reaches the network.
import net from 'node:net';
import crypto from 'node:crypto';

const TUBERIA =
  process.platform === 'win32' ? '\\\\.\\pipe\\david-streamdeck' : process.env.DAVID_STREAMDECK_TUBERIA || '';
const ESPERA_MS = 8000;
const ESPERA_AJUSTES_MS = 2000;
const PREFIJO = 'com.david.control.';

const TEXTOS = {
  sinToken: 'Falta el token: cópialo de david (Estudio → Stream Deck)',
  cerrado: 'david no está abierto o el puente con Stream Deck está apagado',
  tarde: 'david tardó demasiado',
  cerro: 'david cerró el canal',
  sinPrueba:
    'El canal no demostró conocer tu token, así que no se lo mando: cópialo otra vez desde david (Estudio → Stream Deck)',
};

// ---- The Stream Deck application ------------------------------------------

function argumentos(lista) {
  const a = {};
  for (let i = 0; i < lista.length; i++) {
    if (lista[i].startsWith('-') && i + 1 < lista.length) {
      a[lista[i].slice(1)] = lista[i + 1];
      i++;
    }
  }
  return a;
}

const args = argumentos(process.argv.slice(2));
const app = new WebSocket(`ws://127.0.0.1:${Number(args.port)}`);
const pluginUUID = args.pluginUUID;

function enviarApp(objeto) {
  if (app.readyState === WebSocket.OPEN) app.send(JSON.stringify(objeto));
}

function aviso(texto) {
  enviarApp({ event: 'logMessage', payload: { message: texto } });
}

// Global settings, read afresh at every press as the application keeps them.
let esperasAjustes = [];
function ajustesGlobales() {
  return new Promise((resolver) => {
    const espera = { resolver, reloj: null };
    espera.reloj = setTimeout(() => {
      esperasAjustes = esperasAjustes.filter((e) => e !== espera);
      resolver({});
    }, ESPERA_AJUSTES_MS);
    esperasAjustes.push(espera);
    enviarApp({ event: 'getGlobalSettings', context: pluginUUID });
  });
}

// ---- The pipe to david ----------------------------------------------------

// One connection at a time, however many keys are pressed before it is made:
// presses that find it being made wait for that same one. Each connection
// keeps its own unread text and its own waiting requests, so a connection
// that closes fails only what was sent on it.
let conexion = null; // { socket, buffer, esperando: Map id -> resolver, verificada: token | null, saludo }
let conectando = null; // Promise of the connection being made
let siguienteId = 1;

function conectar() {
  if (conexion && !conexion.socket.destroyed) return Promise.resolve(conexion);
  if (conectando) return conectando;
  conectando = new Promise((resolver, rechazar) => {
    if (!TUBERIA) {
      rechazar(new Error('sin tubería'));
      return;
    }
    const socket = net.connect(TUBERIA);
    socket.setEncoding('utf8');
    const esta = { socket, buffer: '', esperando: new Map(), verificada: null, saludo: null };
    let hecha = false;
    socket.once('connect', () => {
      hecha = true;
      conexion = esta;
      resolver(esta);
    });
    socket.on('data', (texto) => {
      esta.buffer += texto;
      let fin;
      while ((fin = esta.buffer.indexOf('\n')) >= 0) {
        const linea = esta.buffer.slice(0, fin);
        esta.buffer = esta.buffer.slice(fin + 1);
        let respuesta;
        try {
          respuesta = JSON.parse(linea);
        } catch {
          continue;
        }
        const resolverla = respuesta && esta.esperando.get(respuesta.id);
        if (resolverla) {
          esta.esperando.delete(respuesta.id);
          resolverla(respuesta);
        }
      }
    });
    socket.on('error', (e) => {
      if (!hecha) rechazar(e);
    });
    socket.on('close', () => {
      if (conexion === esta) conexion = null;
      esta.buffer = '';
      const pendientes = [...esta.esperando.values()];
      esta.esperando.clear();
      for (const r of pendientes) r({ ok: false, mensaje: TEXTOS.cerro });
    });
  }).finally(() => {
    conectando = null;
  });
  return conectando;
}

// One line out on `c`, its answer back (or a failure after ESPERA_MS).
function enviar(c, objeto) {
  const id = siguienteId++;
  return new Promise((resolver) => {
    if (c.socket.destroyed) {
      resolver({ ok: false, mensaje: TEXTOS.cerro });
      return;
    }
    const reloj = setTimeout(() => {
      c.esperando.delete(id);
      resolver({ ok: false, mensaje: TEXTOS.tarde });
    }, ESPERA_MS);
    c.esperando.set(id, (r) => {
      clearTimeout(reloj);
      resolver(r);
    });
    c.socket.write(JSON.stringify({ id, ...objeto }) + '\n');
  });
}

function igualesEnTiempoFijo(a, b) {
  const x = Buffer.from(String(a), 'utf8');
  const y = Buffer.from(String(b), 'utf8');
  return x.length === y.length && crypto.timingSafeEqual(x, y);
}

// The server proves it holds `token` before it ever sees it. A refusal
// (too fast, closed, late) is shown as it is; a wrong proof drops the
// connection, since whoever answers does not hold this token.
async function verificar(c, token) {
  if (c.verificada === token) return true;
  // Presses that come while the greeting is on its way share it.
  if (!c.saludo || c.saludo.token !== token) {
    const promesa = saludar(c, token);
    c.saludo = { token, promesa };
    promesa.finally(() => {
      if (c.saludo && c.saludo.promesa === promesa) c.saludo = null;
    });
  }
  return c.saludo.promesa;
}

async function saludar(c, token) {
  const reto = crypto.randomBytes(32).toString('hex');
  const r = await enviar(c, { accion: 'saludo', reto });
  if (!r || r.ok !== true) return r || { ok: false, mensaje: TEXTOS.tarde };
  const esperada = crypto.createHmac('sha256', token).update('david-streamdeck:' + reto).digest('hex');
  const prueba = r.estado && typeof r.estado.prueba === 'string' ? r.estado.prueba : '';
  if (igualesEnTiempoFijo(prueba, esperada)) {
    c.verificada = token;
    return true;
  }
  c.socket.destroy();
  return { ok: false, mensaje: TEXTOS.sinPrueba };
}

async function pedir(accion, parametros = {}) {
  const ajustes = await ajustesGlobales();
  const token = typeof ajustes.token === 'string' ? ajustes.token.trim() : '';
  if (!token) return { ok: false, mensaje: TEXTOS.sinToken };
  let c;
  try {
    c = await conectar();
  } catch {
    return { ok: false, mensaje: TEXTOS.cerrado };
  }
  const verificada = await verificar(c, token);
  if (verificada !== true) return verificada;
  return enviar(c, { token, accion, parametros });
}

// ---- The keys ---------------------------------------------------------------

function resultado(context, r) {
  if (r && r.ok === true) {
    enviarApp({ event: 'showOk', context });
  } else {
    enviarApp({ event: 'showAlert', context });
    aviso('david: ' + (r && typeof r.mensaje === 'string' ? r.mensaje : TEXTOS.tarde));
  }
}

const teclas = {
  escena: {
    aparecer(ev) {
      const escena = ev.payload?.settings?.escena;
      if (typeof escena === 'string' && escena !== '' && ev.payload?.controller !== 'Encoder')
        enviarApp({ event: 'setTitle', context: ev.context, payload: { title: Array.from(escena).slice(0, 12).join('') } });
    },
    async pulsar(ev) {
      const escena = ev.payload?.settings?.escena;
      resultado(ev.context, await pedir('escena', { escena: typeof escena === 'string' ? escena : '' }));
    },
  },
  clip: {
    async pulsar(ev) {
      resultado(ev.context, await pedir('clip'));
    },
  },
  micro: {
    async pulsar(ev) {
      const r = await pedir('micro');
      resultado(ev.context, r);
      const s = r && r.ok === true && r.estado ? r.estado.microSilenciado : undefined;
      if (typeof s === 'boolean') enviarApp({ event: 'setState', context: ev.context, payload: { state: s ? 1 : 0 } });
    },
  },
  luz: {
    async pulsar(ev) {
      resultado(ev.context, await pedir('luz'));
    },
  },
};

function tecla(ev) {
  if (typeof ev.action !== 'string' || !ev.action.startsWith(PREFIJO)) return null;
  return teclas[ev.action.slice(PREFIJO.length)] || null;
}

app.addEventListener('open', () => {
  enviarApp({ event: args.registerEvent || 'registerPlugin', uuid: pluginUUID });
});

app.addEventListener('message', (m) => {
  let ev;
  try {
    ev = JSON.parse(typeof m.data === 'string' ? m.data : String(m.data));
  } catch {
    return;
  }
  if (ev.event === 'didReceiveGlobalSettings') {
    const ajustes = ev.payload?.settings || {};
    const todas = esperasAjustes;
    esperasAjustes = [];
    for (const e of todas) {
      clearTimeout(e.reloj);
      e.resolver(ajustes);
    }
    return;
  }
  const t = tecla(ev);
  if (!t) return;
  if (ev.event === 'willAppear' && t.aparecer) t.aparecer(ev);
  else if (ev.event === 'keyDown') t.pulsar(ev).catch((e) => aviso('david: ' + String(e)));
});

app.addEventListener('close', () => process.exit(0));
