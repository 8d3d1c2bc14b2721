#pragma once
// What a desktop test does on the program's page as a streamer would: read a
// value, wait for something to show, press a button by its words, open a tab,
// fill and send the OBS connection form.

#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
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

// The first enabled element under `selector` whose words (its `.nombre`, or
// all of it) are `texto`.
inline bool pulsar(Programa& p, const std::string& selector, const std::string& texto) {
    return p.valor("(() => { const b = [...document.querySelectorAll(" + js_texto(selector) + ")]"
                   ".find((x) => (x.querySelector('.nombre') || x).textContent.trim() === " + js_texto(texto) +
                   " && !x.disabled); if (!b) return false; b.click(); return true; })()") == true;
}

// Tabs carry a count of new errors after their name.
inline bool abrir_pestana(Programa& p, const std::string& nombre) {
    return p.valor("(() => { const b = [...document.querySelectorAll('.pestana')]"
                   ".find((x) => x.firstChild.textContent === " + js_texto(nombre) +
                   "); if (!b) return false; b.click(); return true; })()") == true;
}

// The connection form filled and sent, once it takes a click: what came
// before it (a «Desconectar» or «Dejar de intentar» still on its way) greys
// its button until it has finished, and a click on a greyed button does
// nothing. False when the button never became usable.
inline bool enviar_conexion(Programa& p, const std::string& url, const std::string& contrasena) {
    if (!hay(p, "(() => { const b = document.querySelector('.conexion form button[type=submit]');"
                " return !!b && !b.disabled; })()"))
        return false;
    return p.valor("(() => { const f = document.querySelector('.conexion form');"
                   " f.querySelector('input[name=url]').value = " + js_texto(url) + ";"
                   " f.querySelector('input[name=contrasena]').value = " + js_texto(contrasena) + ";"
                   " f.querySelector('button[type=submit]').click(); return true; })()") == true;
}

// The connection form, filled and sent; true once the pill says connected.
inline bool conectar(Programa& p, const std::string& url, const std::string& contrasena) {
    if (!enviar_conexion(p, url, contrasena)) return false;
    return esperar([&] { return pildora(p) == "OBS: conectado"; }, std::chrono::seconds(60));
}

// Picks `valor` in the select `nombre` inside `raiz` as a user would.
inline bool elegir(Programa& p, const std::string& raiz, const std::string& nombre, const std::string& valor) {
    return p.valor("(() => { const s = document.querySelector(" + js_texto(raiz + " select[name=" + nombre + "]") + ");"
                   " if (!s || ![...s.options].some((o) => o.value === " + js_texto(valor) + ")) return false;"
                   " s.value = " + js_texto(valor) + "; s.dispatchEvent(new Event('change', {bubbles: true}));"
                   " return true; })()") == true;
}

// Types `texto` into the box `selector` as a user would (the page hears the
// input event).
inline bool escribir(Programa& p, const std::string& selector, const std::string& texto) {
    return p.valor("(() => { const i = document.querySelector(" + js_texto(selector) + "); if (!i) return false;"
                   " i.value = " + js_texto(texto) + "; i.dispatchEvent(new Event('input', {bubbles: true}));"
                   " return true; })()") == true;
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
