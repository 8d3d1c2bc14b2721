#pragma once
// What a desktop test does on the program's page as a streamer would: read a
// value, wait for something to show, press a button by its words, open a tab,
// type, pick, fill and send the OBS connection form.
//
// Every click and every typed or picked value waits until its control takes
// it as a user's would: drawn, not greyed, not busy. A control greyed by what
// came before it (a stop on its way, a request in flight) ignores a click, so
// a test that clicks at once would wait for something that never comes.

#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <string>

#include "programa.hpp"

namespace prueba::pagina {

inline std::string js_texto(const std::string& s) { return nlohmann::json(s).dump(); }

inline bool hay(Programa& p, const std::string& expresion, std::chrono::milliseconds limite = std::chrono::seconds(60)) {
    return esperar([&] { return p.valor(expresion) == true; }, limite);
}

inline std::string pildora(Programa& p) {
    const nlohmann::json t = p.valor("document.querySelector('.pildora') ? document.querySelector('.pildora').textContent : ''");
    return t.is_string() ? t.get<std::string>() : t.dump();
}

// A page function of one element: whether a user could click it or type
// into it now (in the page, drawn, not greyed by itself or its fieldset, not
// read-only, not busy).
inline constexpr const char* USABLE =
    "((x) => !!x && x.isConnected && !x.matches(':disabled') && !x.readOnly"
    " && x.getAttribute('aria-disabled') !== 'true' && x.getAttribute('aria-busy') !== 'true'"
    " && x.getClientRects().length > 0)";

// Page expressions for the elements under `selector`, and for those whose
// words (their `.nombre`, or all of them) are `texto`.
inline std::string todos(const std::string& selector) {
    return "[...document.querySelectorAll(" + js_texto(selector) + ")]";
}
inline std::string con_texto(const std::string& selector, const std::string& texto) {
    return todos(selector) + ".filter((x) => (x.querySelector('.nombre') || x).textContent.trim() === " + js_texto(texto) + ")";
}

// Evaluates a page expression: a started program's page, or any other
// DevTools session a test holds.
using Evaluar = std::function<nlohmann::json(const std::string&)>;

// Waits until one of `candidatos` (a page expression giving an array of
// elements) is usable, then runs `accion` (statements on it, named `x`) in
// the same turn of the page, so nothing can grey or rebuild it in between.
// False when none became usable before the watchdog.
inline bool usar(const Evaluar& valor, const std::string& candidatos, const std::string& accion,
                 std::chrono::milliseconds limite = std::chrono::seconds(60)) {
    const std::string js = "(() => { const x = (" + candidatos + ").find(" + USABLE + "); if (!x) return false; " +
                           accion + " return true; })()";
    return esperar([&] { return valor(js) == true; }, limite);
}
inline bool usar(Programa& p, const std::string& candidatos, const std::string& accion,
                 std::chrono::milliseconds limite = std::chrono::seconds(60)) {
    return usar([&p](const std::string& e) { return p.valor(e); }, candidatos, accion, limite);
}

// Clicks the first element under `selector` whose words are `texto`, or
// the first at all, once it takes a click.
inline bool pulsar(Programa& p, const std::string& selector, const std::string& texto) {
    return usar(p, con_texto(selector, texto), "x.click();");
}
inline bool pulsar(Programa& p, const std::string& selector) { return usar(p, todos(selector), "x.click();"); }

// Tabs carry a count of new errors after their name.
inline bool abrir_pestana(Programa& p, const std::string& nombre) {
    return usar(p, todos(".pestana") + ".filter((x) => x.firstChild.textContent === " + js_texto(nombre) + ")", "x.click();");
}

// Types `texto` into the box `selector` as a user would (the page hears the
// input event).
inline bool escribir(Programa& p, const std::string& selector, const std::string& texto) {
    return usar(p, todos(selector),
                "x.value = " + js_texto(texto) + "; x.dispatchEvent(new Event('input', {bubbles: true}));");
}

// Picks `valor` in the select `nombre` inside `raiz` as a user would, once
// the select offers it.
inline bool elegir(Programa& p, const std::string& raiz, const std::string& nombre, const std::string& valor) {
    return usar(p,
                todos(raiz + " select[name=" + nombre + "]") + ".filter((s) => [...s.options].some((o) => o.value === " +
                    js_texto(valor) + "))",
                "x.value = " + js_texto(valor) + "; x.dispatchEvent(new Event('change', {bubbles: true}));");
}

// The connection form filled and sent, once its button takes a click (a
// «Desconectar» or «Dejar de intentar» still on its way greys it).
inline bool enviar_conexion(Programa& p, const std::string& url, const std::string& contrasena) {
    return usar(p, todos(".conexion form button[type=submit]"),
                "x.form.querySelector('input[name=url]').value = " + js_texto(url) + ";"
                " x.form.querySelector('input[name=contrasena]').value = " + js_texto(contrasena) + "; x.click();");
}

inline bool conectada(Programa& p) {
    return p.valor("document.querySelector('.pildora:not(.nube)')?.dataset.fase === 'conectada'") == true;
}

// The connection form, filled and sent; true once the pill says connected.
inline bool conectar(Programa& p, const std::string& url, const std::string& contrasena) {
    if (!enviar_conexion(p, url, contrasena)) return false;
    return esperar([&] { return pildora(p) == "OBS: conectado"; }, std::chrono::seconds(60));
}

// Connected to OBS, as the page is or through the form in the OBS tab: once
// the page is either connected or offering its form (a link on its way
// settles first).
inline bool seguir_conectada(Programa& p, const std::string& url, const std::string& contrasena) {
    if (conectada(p)) return true;
    if (!abrir_pestana(p, "OBS")) return false;
    const std::string forma = todos(".conexion form button[type=submit]") + ".some(" + USABLE + ")";
    if (!hay(p, "document.querySelector('.pildora:not(.nube)')?.dataset.fase === 'conectada' || " + forma)) return false;
    return conectada(p) || conectar(p, url, contrasena);
}

// The page as it looks now, written as a PNG to `ruta`.
inline bool guardar_captura(Programa& p, const QString& ruta) {
    const auto captura = p.cdp().llamar("Page.captureScreenshot", {{"format", "png"}});
    if (!captura || !captura->contains("result") || !(*captura)["result"].contains("data")) return false;
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(QByteArray::fromBase64(QByteArray::fromStdString((*captura)["result"]["data"].get<std::string>()))) > 0;
}

}  // namespace prueba::pagina
