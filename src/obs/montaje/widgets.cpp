/*
 * Builds the HTML pages of the stream widgets and prepares the values they need. Channel text is
 * reduced to a bare lower-case name, which can be kept in canal.json, and a countdown sound is
 * copied into the widgets folder under a name taken from its content. Each page is a fixed script
 * preceded by "var" lines that carry the C++ values, wrapped in theme-coloured HTML. The clock,
 * countdown and chat pages are written to files named after their options, so the same request
 * lands on the same file; the viewers page is only returned as text. A sound has to be chosen
 * before its countdown page is written, because the page refers to it by file name.
 */
#include "obs/montaje/widgets.hpp"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <system_error>

#include "estudio/disenos/pagina.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/rutas.hpp"

namespace obs::montaje {

namespace fs = std::filesystem;
using estudio::disenos::Tema;

fs::path carpeta_widgets() { return estudio::disenos::carpeta_disenos() / "widgets"; }

// ---- The Twitch channel ------------------------------------------------------------

std::optional<std::string> canal_normalizado(std::string_view texto) {
    // Trimming comes first so that a leading '#' is really at the front: " #Mi_Canal " gives
    // "mi_canal". There is no second trim, so "# canal" keeps its space and is refused below.
    std::string_view t = lib::utf8::recortar(texto);
    while (!t.empty() && t.front() == '#') t.remove_prefix(1);
    if (t.size() < 3 || t.size() > 25) return std::nullopt;
    std::string canal;
    canal.reserve(t.size());
    for (char c : t) {
        // Only ASCII letters are lowered, and anything outside a-z, 0-9 and '_' refuses the whole
        // text instead of being dropped. Chat file names and the JOIN line are built on that
        // reduced alphabet.
        const char m = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (!((m >= 'a' && m <= 'z') || (m >= '0' && m <= '9') || m == '_')) return std::nullopt;
        canal.push_back(m);
    }
    return canal;
}

fs::path ruta_canal() { return plataforma::ruta_datos("canal.json"); }

// Best effort: an invalid channel or an unavailable data path returns silently and leaves the
// stored file as it was. A valid one replaces the whole file with a single "twitch" key, so other
// keys in it would be lost.
void guardar_canal(std::string_view texto) {
    auto canal = canal_normalizado(texto);
    if (!canal) return;
    auto ruta = plataforma::preparar_datos("canal.json");
    if (!ruta) return;
    nlohmann::ordered_json o = {{"twitch", *canal}};
    (void)lib::escribir_archivo_atomico(*ruta, json::compacto(o));
}

std::optional<std::string> canal_guardado() {
    auto texto = lib::leer_archivo(ruta_canal(), 64 * 1024);
    if (!texto) return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value, which is not an object, so a
    // broken file counts as no saved channel.
    auto j = nlohmann::json::parse(*texto, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    auto it = j.find("twitch");
    if (it == j.end() || !it->is_string()) return std::nullopt;
    // Normalised again on reading, since the file may have been edited by hand; an invalid value
    // gives nullopt just like a missing one.
    return canal_normalizado(it->get<std::string>());
}

namespace {
// Leaves the text untouched when the prefix is absent, so calls can be chained with their result
// ignored.
bool quitar_prefijo(std::string_view& t, std::string_view prefijo) {
    if (t.size() < prefijo.size() || !lib::ascii::iguales(t.substr(0, prefijo.size()), prefijo))
        return false;
    t.remove_prefix(prefijo.size());
    return true;
}
}  // namespace

std::optional<std::string> canal_de_texto(std::string_view texto) {
    std::string_view t = lib::utf8::recortar(texto);
    while (!t.empty() && t.front() == '@') t.remove_prefix(1);
    quitar_prefijo(t, "https://");
    quitar_prefijo(t, "www.");
    quitar_prefijo(t, "twitch.tv/");
    return canal_normalizado(t);
}

// ---- The countdown's end sound -----------------------------------------------------

std::string extension_de(std::string_view ruta) {
    // Both separators count, and the cut comes before the search for a dot; otherwise a folder
    // such as "audio.d/gong" would seem to give an extension.
    const auto corte = ruta.find_last_of("/\\");
    std::string_view ultimo = corte == std::string_view::npos ? ruta : ruta.substr(corte + 1);
    if (ultimo == "..") return {};
    // The last dot decides, and one in first position marks a hidden file rather than an
    // extension: ".mp3" gives an empty result.
    const auto punto = ultimo.rfind('.');
    if (punto == std::string_view::npos || punto == 0) return {};
    return lib::ascii::minusculas(ultimo.substr(punto + 1));
}

// Tries the meanings in order: empty text is silence, a known word is the built-in fanfare, and
// the rest must be the path of an audio file. Surrounding quotes are removed first, as paths are
// often pasted with them. A file is copied into the widgets folder, so the countdown no longer
// depends on the original staying in place.
lib::Resultado<SonidoFinal> elegir_sonido(const fs::path& widgets, std::string_view texto) {
    std::string_view t = lib::utf8::recortar(texto);
    while (!t.empty() && t.front() == '"') t.remove_prefix(1);
    while (!t.empty() && t.back() == '"') t.remove_suffix(1);
    if (t.empty()) return SonidoFinal{SinSonido{}};
    const std::string bajo = lib::ascii::minusculas(t);
    for (std::string_view palabra : {"fanfarria", "fanfare", "campana", "aviso", "sonido"})
        if (bajo == palabra) return SonidoFinal{Fanfarria{}};

    // The extension is judged before the disk is touched, so a mistyped word gets the "not an
    // audio file" message rather than "not found".
    const std::string ext = extension_de(t);
    static constexpr std::array<std::string_view, 7> AUDIO = {"mp3", "wav", "ogg", "m4a", "aac", "flac", "opus"};
    if (std::find(AUDIO.begin(), AUDIO.end(), ext) == AUDIO.end())
        return lib::falla("«" + std::string(t) + "» no es un archivo de audio (mp3, wav, ogg, m4a o flac).");

    const fs::path ruta = plataforma::ruta(t);
    std::error_code ec;
    const auto estado = fs::status(ruta, ec);
    if (ec || !fs::exists(estado)) return lib::falla("No encuentro el archivo «" + std::string(t) + "».");
    const auto tamano = fs::file_size(ruta, ec);
    // Checked ahead of the read to give a clear message. When the size cannot be obtained this
    // test is skipped, and the read below, given the same limit, decides.
    if (!ec && tamano > kTopeSonido)
        return lib::falla(std::string("Ese archivo es muy grande para sonar al final (más de 60 MB)."));

    if (auto hecho = lib::crear_carpetas(widgets); !hecho) return lib::falla(hecho.error());
    auto contenido = lib::leer_archivo(ruta, kTopeSonido);
    if (!contenido) return lib::falla(contenido.error());
    // fromRawData does not copy, so the content must stay alive during the hash. Ten hex digits of
    // the SHA-256 name the copy: the same sound reuses its file, while a different one gets
    // another name and leaves the sounds of earlier pages alone.
    const QByteArray resumen =
        QCryptographicHash::hash(QByteArray::fromRawData(contenido->data(), static_cast<qsizetype>(contenido->size())),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(10);
    const std::string nombre = "sonido-" + resumen.toStdString() + "." + ext;
    if (auto escrito = lib::escribir_archivo_atomico(widgets / nombre, *contenido); !escrito)
        return lib::falla(escrito.error());
    // Only the file name is returned, without the folder, because the page loads it relative to
    // its own location.
    return SonidoFinal{SonidoArchivo{nombre}};
}

// ---- The pages ---------------------------------------------------------------------

namespace {

// Themes with square or nearly square corners still get 8 px: a radius of 0 becomes 8, and 20
// stays 20.
std::uint32_t radio(const Tema& tema) { return std::max<std::uint32_t>(tema.radioPx, 8); }

// The style of the one-number pages (clock, countdown, counter).
std::string estilo_marco(const Tema& tema, std::string_view tamano) {
    // Two hex digits of opacity are appended to the surface colour, so it has to be in six-digit
    // form: "#101010" becomes "#101010e6", about 90% opaque. Theme values enter the CSS as they
    // are. Tabular digits share one width, which keeps the box from jittering as the numbers
    // change.
    return "html,body{margin:0;height:100%;background:transparent;overflow:hidden}\n"
           "body{display:flex;align-items:center;justify-content:center;font-family:" +
           tema.fuente +
           "}\n"
           "#t{padding:0.18em 0.6em;border-radius:" +
           std::to_string(radio(tema)) + "px;background:" + tema.superficie + "e6;color:" + tema.acento +
           ";font-size: " + std::string(tamano) +
           ";font-weight:800;letter-spacing:-0.02em;font-variant-numeric:tabular-nums;line-height:1.1;"
           "box-shadow:0 6px 24px rgba(0,0,0,0.35)}\n";
}

// All the pieces are inserted verbatim. The attributes follow the id directly, so non-empty ones
// must start with a space, and the script comes after the div because it looks up "t" as soon as
// it runs.
std::string pagina_marco(const Tema& tema, std::string_view titulo, std::string_view tamano,
                         std::string_view atributos_t, std::string_view guion) {
    return "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>david · " +
           std::string(titulo) + "</title>\n<style>\n" + estilo_marco(tema, tamano) +
           "</style>\n</head>\n<body>\n<div id=\"t\"" + std::string(atributos_t) + "></div>\n<script>\n" +
           std::string(guion) + "</script>\n</body>\n</html>\n";
}

// A page of the same name is overwritten. The folder is created first, so this works on a first
// run, and a failure of either step is passed on.
lib::Resultado<fs::path> escribir_pagina(const fs::path& widgets, const std::string& nombre, const std::string& html) {
    if (auto hecho = lib::crear_carpetas(widgets); !hecho) return lib::falla(hecho.error());
    const fs::path ruta = widgets / nombre;
    if (auto escrito = lib::escribir_archivo_atomico(ruta, html); !escrito) return lib::falla(escrito.error());
    return ruta;
}

// Reads DOCE, which html_reloj declares ahead of it. In the 12-hour form, hour 0 of the remainder
// is shown as 12: 00:05 gives "12:05 AM" and 13:07 gives "01:07 PM". The time is drawn once at
// load, so the box is not empty for the first second, and checked every second so that a new
// minute shows promptly.
constexpr std::string_view GUION_RELOJ = R"JS((function () {
  var t = document.getElementById('t');
  function dos(n) { return (n < 10 ? '0' : '') + n; }
  function paso() {
    var d = new Date(), h = d.getHours(), m = d.getMinutes();
    if (DOCE) {
      var h12 = h % 12;
      if (h12 === 0) h12 = 12;
      t.textContent = dos(h12) + ':' + dos(m) + (h >= 12 ? ' PM' : ' AM');
    } else {
      t.textContent = dos(h) + ':' + dos(m);
    }
  }
  paso();
  setInterval(paso, 1000);
})();
)JS";

// Needs DURACION in milliseconds and SONIDO. The end is fixed at load and the remainder is
// recomputed from the clock, so late timer ticks cause no drift, but reloading the page starts the
// count again. Minutes are not split into hours: 10800 seconds shows "180:00". Rounding brings
// "¡Ya!" just under half a second before the end. The timer keeps running afterwards, and "sonado"
// is what limits the sound to one play. Gains start and end at 0.0001 because an exponential ramp
// cannot reach zero.
constexpr std::string_view GUION_CUENTA = R"JS((function () {
  var t = document.getElementById('t');
  var fin = Date.now() + DURACION;
  var sonado = false;
  function dos(n) { return (n < 10 ? '0' : '') + n; }
  function sonar() {
    try {
      if (SONIDO.tipo === 'fanfarria') {
        var Contexto = window.AudioContext || window.webkitAudioContext;
        var c = new Contexto();
        [523.25, 659.25, 783.99, 1046.5].forEach(function (f, i) {
          var o = c.createOscillator(), g = c.createGain();
          var t0 = c.currentTime + 0.16 * i;
          o.type = 'triangle';
          o.frequency.value = f;
          g.gain.setValueAtTime(0.0001, t0);
          g.gain.exponentialRampToValueAtTime(0.35, t0 + 0.02);
          g.gain.exponentialRampToValueAtTime(0.0001, t0 + (i === 3 ? 0.9 : 0.3));
          o.connect(g);
          g.connect(c.destination);
          o.start(t0);
          o.stop(t0 + 1);
        });
      } else if (SONIDO.tipo === 'archivo') {
        var a = new Audio(SONIDO.archivo);
        var p = a.play();
        if (p && p.catch) p.catch(function () {});
      }
    } catch (e) {}
  }
  function paso() {
    var s = Math.max(0, Math.round((fin - Date.now()) / 1000));
    if (s === 0) {
      t.textContent = '¡Ya!';
      if (!sonado) { sonado = true; sonar(); }
      return;
    }
    t.textContent = dos(Math.floor(s / 60)) + ':' + dos(s % 60);
  }
  paso();
  setInterval(paso, 250);
})();
)JS";

// Asks DIRECCION at load and then every 30 seconds. The counter is hidden unless the answer has an
// "en_vivo" that is neither false nor null; a live answer without a numeric "viewers" shows 0. A
// failed request, an error status or unreadable JSON changes nothing, so the last number stays up
// through a short outage.
constexpr std::string_view GUION_VIEWERS = R"JS((function () {
  var t = document.getElementById('t');
  function mirar() {
    fetch(DIRECCION, { cache: 'no-store' }).then(function (r) {
      if (!r.ok) return;
      return r.json().then(function (d) {
        if (!d || d.en_vivo === false || d.en_vivo === undefined || d.en_vivo === null) {
          t.style.display = 'none';
          return;
        }
        var n = typeof d.viewers === 'number' ? d.viewers : 0;
        t.textContent = '\u25CF ' + n.toLocaleString();
        t.style.display = '';
      });
    }).catch(function () {});
  }
  mirar();
  setInterval(mirar, 30000);
})();
)JS";

// Reads CANAL and feeds each IRC line to "linea", also exposed as davidChat so lines can be
// supplied by hand when "#sin-conexion" stops the connection. Tags are requested before joining,
// as ids, display names and emotes arrive in them. Bubbles keep their id and login so that
// moderation messages can find them. Chat text is added as text nodes, not HTML. For "hola Kappa"
// with emotes "25:5-9", the pieces are "hola " and one image. PING must be answered or the server
// closes the link; retries wait 1, 2, 4 seconds, up to 30, reset on opening.
constexpr std::string_view GUION_CHAT = R"JS((function () {
  var caja = document.getElementById('chat');
  var espera = 1000;
  var MAXIMO = 10;

  // Tag values as IRCv3 escapes them ("\s" a space, "\:" a semicolon, …;
  // any other escaped character stands for itself, a lone final "\" is dropped).
  var ESCAPES = { ':': ';', 's': ' ', '\\': '\\', 'r': '\r', 'n': '\n' };

  function etiquetas(bloque) {
    var r = {};
    if (!bloque) return r;
    bloque.split(';').forEach(function (par) {
      var i = par.indexOf('=');
      if (i < 0) { r[par] = ''; return; }
      r[par.slice(0, i)] = par.slice(i + 1).replace(/\\(.?)/g, function (_, c) {
        return ESCAPES.hasOwnProperty(c) ? ESCAPES[c] : c;
      });
    });
    return r;
  }

  // The text in pieces: plain text and emote images, in order. Positions are
  // code points, as Twitch counts them.
  function trozos(texto, emotes) {
    var letras = Array.from(texto);
    var rangos = [];
    (emotes || '').split('/').forEach(function (grupo) {
      var dos = grupo.indexOf(':');
      if (dos < 0) return;
      var id = grupo.slice(0, dos);
      if (!/^[A-Za-z0-9_-]+$/.test(id)) return;
      var lista = grupo.slice(dos + 1);
      if (!lista) return;
      lista.split(',').forEach(function (r) {
        var m = /^(\d+)-(\d+)$/.exec(r);
        if (!m) return;
        var a = parseInt(m[1], 10), b = parseInt(m[2], 10);
        if (b < a) return;
        rangos.push({ id: id, a: a, b: b });
      });
    });
    rangos.sort(function (x, y) { return x.a - y.a; });
    var salida = [], pos = 0, ultimo = -1;
    rangos.forEach(function (r) {
      if (r.a <= ultimo || r.a >= letras.length) return;
      var b = Math.min(r.b, letras.length - 1);
      if (r.a > pos) salida.push({ texto: letras.slice(pos, r.a).join('') });
      salida.push({ emote: r.id, alt: letras.slice(r.a, b + 1).join('') });
      pos = b + 1;
      ultimo = r.b;
    });
    if (pos < letras.length) salida.push({ texto: letras.slice(pos).join('') });
    return salida;
  }

  function burbuja(id, login, nombre, texto, emotes) {
    var div = document.createElement('div');
    div.className = 'm';
    div.dataset.id = id;
    div.dataset.login = login;
    var n = document.createElement('span');
    n.className = 'n';
    n.textContent = nombre;
    div.appendChild(n);
    trozos(texto, emotes).forEach(function (p) {
      if (p.emote) {
        var img = document.createElement('img');
        img.alt = p.alt;
        img.src = 'https://static-cdn.jtvnw.net/emoticons/v2/' + p.emote + '/default/dark/2.0';
        div.appendChild(img);
      } else {
        div.appendChild(document.createTextNode(p.texto));
      }
    });
    caja.appendChild(div);
    while (caja.children.length > MAXIMO) caja.removeChild(caja.firstChild);
  }

  function quitar(prueba) {
    Array.prototype.slice.call(caja.children).forEach(function (b) { if (prueba(b)) caja.removeChild(b); });
  }

  var PRIVMSG = /^(?:@(\S*) )?:(\w+)!\S* PRIVMSG #(\w+) :([\s\S]*)$/;
  var CLEARMSG = /^@(\S*) :\S+ CLEARMSG #(\w+) :/;
  var CLEARCHAT = /^(?:@(\S*) )?(?::\S+ )?CLEARCHAT #(\w+)(?: :(\S+))?/;

  function linea(l) {
    if (l.indexOf('PING') === 0) { enviar('PONG' + l.slice(4)); return; }
    var m = PRIVMSG.exec(l);
    if (m) {
      var e = etiquetas(m[1]);
      var login = m[2].toLowerCase();
      var texto = m[4];
      if (texto.indexOf('\u0001ACTION ') === 0) texto = texto.slice(8, -1);
      burbuja(e.id || '', login, e['display-name'] || m[2], texto, e.emotes);
      return;
    }
    m = CLEARMSG.exec(l);
    if (m) {
      var objetivo = etiquetas(m[1])['target-msg-id'];
      quitar(function (b) { return b.dataset.id === objetivo; });
      return;
    }
    m = CLEARCHAT.exec(l);
    if (m) {
      if (m[3]) {
        var quien = m[3].toLowerCase();
        quitar(function (b) { return b.dataset.login === quien; });
      } else {
        quitar(function () { return true; });
      }
    }
  }

  var ws = null;
  function enviar(texto) { try { ws.send(texto); } catch (e) {} }
  function conectar() {
    ws = new WebSocket('wss://irc-ws.chat.twitch.tv:443');
    ws.onopen = function () {
      espera = 1000;
      enviar('CAP REQ :twitch.tv/tags twitch.tv/commands');
      enviar('PASS KALVEDROMN');
      enviar('NICK justinfan' + (10000 + Math.floor(Math.random() * 80000)));
      enviar('JOIN #' + CANAL);
    };
    ws.onmessage = function (ev) {
      String(ev.data).split('\r\n').forEach(function (l) { if (l) linea(l); });
    };
    ws.onclose = function () {
      setTimeout(conectar, espera);
      espera = Math.min(espera * 2, 30000);
    };
  }
  window.davidChat = { linea: linea };
  if (!/#sin-conexion$/.test(location.hash)) conectar();
})();
)JS";

// The value is written as raw JavaScript, so strings must already be encoded as JSON literals. The
// line goes before the script that reads the variable.
std::string definicion(std::string_view nombre, const std::string& valor) {
  return "var " + std::string(nombre) + " = " + valor + ";\n";
}

}  // namespace

// From 15 seconds to 3 hours: 5 becomes 15. The file name and the page both go through here, so
// they agree on the length.
std::uint32_t segundos_de_cuenta(std::uint32_t segundos) { return std::clamp<std::uint32_t>(segundos, 15, 10800); }

std::string html_reloj(const Tema& tema, bool veinticuatro) {
    const std::string guion = definicion("DOCE", veinticuatro ? "false" : "true") + std::string(GUION_RELOJ);
    return pagina_marco(tema, "Reloj", "72px", "", guion);
}

// Format and theme are both in the name, so a 12-hour and a 24-hour clock can coexist without
// overwriting each other.
lib::Resultado<fs::path> pagina_reloj(const fs::path& widgets, const Tema& tema, bool veinticuatro) {
    return escribir_pagina(widgets, "reloj-" + std::string(veinticuatro ? "24" : "12") + "-" + tema.id + ".html",
                           html_reloj(tema, veinticuatro));
}

namespace {
std::string parte_sonido(const SonidoFinal& sonido) {
    if (std::holds_alternative<SinSonido>(sonido)) return {};
    if (std::holds_alternative<Fanfarria>(sonido)) return "-fanfarria";
    // Keeps just the digest part: "sonido-0123456789.mp3" adds "-0123456789", so countdowns of
    // equal length with different sounds get separate pages.
    std::string_view raiz = std::get<SonidoArchivo>(sonido).nombre;
    while (raiz.starts_with("sonido-")) raiz.remove_prefix(7);
    return "-" + std::string(raiz.substr(0, raiz.find('.')));
}
}  // namespace

std::string nombre_cuenta_atras(std::uint32_t segundos, const SonidoFinal& sonido, std::string_view tema) {
    const std::uint32_t s = segundos_de_cuenta(segundos);
    // Whole minutes are written bare and anything else in seconds with an "s": 300 gives "5" and
    // 90 gives "90s", which keeps it apart from 90 minutes, "90".
    const std::string largo = s % 60 == 0 ? std::to_string(s / 60) : std::to_string(s) + "s";
    return "cuenta-" + largo + parte_sonido(sonido) + "-" + std::string(tema) + ".html";
}

std::string html_cuenta_atras(const Tema& tema, std::uint32_t segundos, const SonidoFinal& sonido) {
    nlohmann::json s = nlohmann::json::object();
    // "ninguno" matches neither branch of the script's "sonar", so the countdown ends silently.
    if (std::holds_alternative<SinSonido>(sonido)) s["tipo"] = "ninguno";
    if (std::holds_alternative<Fanfarria>(sonido)) s["tipo"] = "fanfarria";
    if (const auto* a = std::get_if<SonidoArchivo>(&sonido)) {
        s["tipo"] = "archivo";
        s["archivo"] = a->nombre;
    }
    // Seconds become milliseconds, 90 giving 90000. The clamp keeps the product at 10,800,000 or
    // less, well within 32 bits.
    const std::string guion = definicion("DURACION", std::to_string(segundos_de_cuenta(segundos) * 1000u)) +
                              definicion("SONIDO", estudio::disenos::json_en_script(s)) + std::string(GUION_CUENTA);
    return pagina_marco(tema, "Cuenta atrás", "72px", "", guion);
}

// A file sound must already lie in this same folder, as elegir_sonido leaves it when given the
// same "widgets"; nothing here checks that it exists.
lib::Resultado<fs::path> pagina_cuenta_atras(const fs::path& widgets, const Tema& tema, std::uint32_t segundos,
                                             const SonidoFinal& sonido) {
    return escribir_pagina(widgets, nombre_cuenta_atras(segundos, sonido, tema.id),
                           html_cuenta_atras(tema, segundos, sonido));
}

std::string pagina_viewers(const Tema& tema, std::string_view direccion) {
    const std::string guion =
        definicion("DIRECCION", estudio::disenos::json_en_script(nlohmann::json(std::string(direccion)))) +
        std::string(GUION_VIEWERS);
    // Starts hidden, so nothing is drawn on the stream until the first answer says the channel is
    // live.
    return pagina_marco(tema, "Viewers", "56px", " style=\"display:none\"", guion);
}

// The channel is encoded twice for two contexts: escaped as HTML in the title and as a JSON
// literal in the script. Bubbles stack from the bottom, and older ones are clipped at the top.
// Each fades after 90 seconds, and "forwards" holds it invisible; it still takes up space until
// the script's limit of ten pushes it out.
std::string html_chat(const Tema& tema, const std::string& canal) {
    const std::string r = std::to_string(radio(tema));
    return "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>david · Chat de " +
           estudio::disenos::escapar_html(canal) +
           "</title>\n<style>\n"
           "html,body{margin:0;height:100%;background:transparent;overflow:hidden}\n"
           "body{display:flex;flex-direction:column;justify-content:flex-end;gap:8px;padding:12px;"
           "box-sizing:border-box;font-family:" +
           tema.fuente +
           "}\n"
           "#chat{display:flex;flex-direction:column;justify-content:flex-end;gap:8px}\n"
           ".m{align-self:flex-start;max-width:100%;padding:8px 14px;border-radius:" +
           r + "px;background:" + tema.superficie + "e0;color:" + tema.texto +
           ";font-size:26px;line-height:1.3;overflow-wrap:anywhere;word-break:break-word;"
           "box-shadow:0 4px 18px rgba(0,0,0,0.35);"
           "animation:entra 0.25s ease-out,sale 0.6s ease-in 90s forwards}\n"
           ".m .n{font-weight:800;color:" +
           tema.acento +
           ";margin-right:0.4em}\n"
           ".m img{height:1.3em;vertical-align:-0.3em;margin:0 0.05em}\n"
           "@keyframes entra{from{opacity:0;transform:translateY(12px)}to{opacity:1;transform:none}}\n"
           "@keyframes sale{from{opacity:1}to{opacity:0}}\n"
           "</style>\n</head>\n<body>\n<div id=\"chat\"></div>\n<script>\n" +
           definicion("CANAL", estudio::disenos::json_en_script(nlohmann::json(canal))) + std::string(GUION_CHAT) +
           "</script>\n</body>\n</html>\n";
}

// The channel goes into the file name as given, so callers should pass one that canal_normalizado
// has produced.
lib::Resultado<fs::path> pagina_chat(const fs::path& widgets, const Tema& tema, const std::string& canal) {
    return escribir_pagina(widgets, "chat-" + canal + "-" + tema.id + ".html", html_chat(tema, canal));
}

}  // namespace obs::montaje
