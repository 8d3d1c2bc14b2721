/*
 * Implements the shell commands that a page calls by name, each as a plain function that takes the
 * call's context and returns JSON or a refusal. buscar_integrado finds the body in a constant
 * table and the caller runs it with a LlamadaIntegrada. The window bodies act on the Qt window
 * directly and report sizes and positions in physical pixels, while the opener bodies put what the
 * page sent through the checks in contexto before the desktop receives it. Exit and restart only
 * queue the end of the event loop, so they still return an answer.
 */
#include "lib/escritorio/integrados.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <unordered_map>

#include "contexto/permisos.hpp"
#include "lib/contexto.hpp"
#include "lib/despacho.hpp"
#include "lib/escritorio/instancia.hpp"
#include "lib/escritorio/puente.hpp"
#include "lib/escritorio/ventana.hpp"
#include "lib/eventos.hpp"
#include "plataforma/datos.hpp"

namespace lib {
namespace {

using Json = nlohmann::json;
using L = const LlamadaIntegrada&;

constexpr const char* NOMBRE_EVENTO_MALO =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The answer of commands that have nothing to report: a JSON null, which is a success and not a
// refusal.
Json nada() { return Json(nullptr); }

Json tamano(const QSize& s) { return {{"width", s.width()}, {"height", s.height()}}; }
Json posicion(const QPoint& p) { return {{"x", p.x()}, {"y", p.y()}}; }

// Sizes and positions in physical pixels.
int fisico(const VentanaPrincipal* w, int v) { return qRound(v * w->devicePixelRatioF()); }

// Describes a screen for the page, or gives null when there is none, as can happen with the
// current or primary monitor.
Json monitor(const QScreen* s) {
    if (!s) return nullptr;
    const qreal f = s->devicePixelRatio();
    // Scales a rectangle by this screen's own factor, not the window's: at 1.25 an origin of x
    // 1536 becomes 1920. The full geometry and the work area both go through it, so they stay
    // comparable.
    auto fis = [f](const QRect& r) {
        return Json{{"position", {{"x", qRound(r.x() * f)}, {"y", qRound(r.y() * f)}}},
                    {"size", {{"width", qRound(r.width() * f)}, {"height", qRound(r.height() * f)}}}};
    };
    const Json g = fis(s->geometry());
    return {{"name", s->name().toStdString()},
            {"position", g["position"]},
            {"size", g["size"]},
            {"workArea", fis(s->availableGeometry())},
            {"scaleFactor", f}};
}

// ---- Events ------------------------------------------------------------------

Respuesta escuchar(L c) {
    // The name is only validated here; the bridge hands out a listener number without being told
    // which event it is for.
    if (!nombre_evento_valido(c.texto("event"))) return rechazo(NOMBRE_EVENTO_MALO);
    return Json(c.puente.nuevo_oyente());
}

Respuesta emitir_evento(L c) {
    const std::string ev = c.texto("event");
    if (!nombre_evento_valido(ev)) return rechazo(NOMBRE_EVENTO_MALO);
    // A missing payload is sent as null. The emit_to command shares this body, so no target is
    // read from its arguments.
    c.puente.emitir_a_pagina(ev, c.args.is_object() && c.args.contains("payload") ? c.args.at("payload") : Json(nullptr));
    return nada();
}

// ---- Opener and process ------------------------------------------------------

// Addresses within its scope go to the system's handler.
Respuesta abrir_url(L c) {
    const std::string url = c.texto("url");
    // Both the address and the requested program are put to the check, and a refusal carries its
    // error back to the page. The program name goes no further: what is admitted opens with the
    // desktop's default handler.
    auto admitida = contexto::admitir_url(url, c.texto("with"));
    if (!admitida) return rechazo(admitida.error());
    // Strict parsing keeps Qt from repairing a malformed address into something other than the
    // text that was checked.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    return nada();
}

Respuesta mostrar_en_carpeta(L c) {
    // Only inside our own folders: elsewhere the answer would tell the page
    // whether any path on the disk exists.
    auto carpeta = contexto::admitir_mostrar(c.texto("path"), {plataforma::carpeta_datos()});
    if (!carpeta) return rechazo(carpeta.error());
    // Opens the path that the check returned, not the text the page sent.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(carpeta->string())));
    return nada();
}

Respuesta salir(L c) {
    int codigo = 0;
    // The exit code stays 0 when it is absent or not an integer, so neither "3" nor 1.5 is taken
    // as a code.
    if (c.args.is_object() && c.args.contains("code") && c.args.at("code").is_number_integer()) {
        codigo = c.args.at("code").get<int>();
    }
    // Queued, so the loop ends only after this body has returned its answer; a direct call would
    // ask for the exit while the command is still running.
    QMetaObject::invokeMethod(qApp, [codigo] { QCoreApplication::exit(codigo); }, Qt::QueuedConnection);
    return nada();
}

Respuesta reiniciar(L c) {
    // The new copy must find the door free, or it would just bring us forward.
    if (c.instancia) c.instancia->liberar();
    // Detached, so the new copy outlives this process. It starts with an empty argument list,
    // whatever arguments this copy was given.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    return nada();
}

// Built on the first call and constant afterwards. The keys are views of string literals, which
// last as long as the program, so a key made from a temporary string must not be added.
const std::unordered_map<std::string_view, CuerpoIntegrado>& tabla() {
    // Entries are plain function pointers, so a lambda here cannot capture anything and needs the
    // explicit Respuesta return type to convert. The window bodies use ventana without a test, so
    // a call must carry a live window.
    static const std::unordered_map<std::string_view, CuerpoIntegrado> t = {
        {"plugin:event|listen", escuchar},
        {"plugin:event|unlisten", [](L) -> Respuesta { return nada(); }},
        {"plugin:event|emit", emitir_evento},
        {"plugin:event|emit_to", emitir_evento},

        {"plugin:window|minimize", [](L c) -> Respuesta { c.ventana->showMinimized(); return nada(); }},
        {"plugin:window|toggle_maximize", [](L c) -> Respuesta { c.ventana->alternar_maximizar(); return nada(); }},
        {"plugin:window|internal_toggle_maximize",
         [](L c) -> Respuesta { c.ventana->alternar_maximizar(); return nada(); }},
        // A close request: the window hides.
        {"plugin:window|close", [](L c) -> Respuesta { c.ventana->close(); return nada(); }},
        {"plugin:window|start_dragging", [](L c) -> Respuesta { c.ventana->arrastrar(); return nada(); }},
        {"plugin:window|get_all_windows",
         [](L c) -> Respuesta { return Json::array({c.ventana->etiqueta().toStdString()}); }},
        {"plugin:window|is_maximized", [](L c) -> Respuesta { return Json(c.ventana->isMaximized()); }},
        {"plugin:window|is_minimized", [](L c) -> Respuesta { return Json(c.ventana->isMinimized()); }},
        {"plugin:window|is_fullscreen", [](L c) -> Respuesta { return Json(c.ventana->isFullScreen()); }},
        {"plugin:window|is_focused", [](L c) -> Respuesta { return Json(c.ventana->isActiveWindow()); }},
        {"plugin:window|is_visible", [](L c) -> Respuesta { return Json(c.ventana->isVisible()); }},
        {"plugin:window|is_enabled", [](L c) -> Respuesta { return Json(c.ventana->isEnabled()); }},
        {"plugin:window|is_decorated",
         [](L c) -> Respuesta { return Json(!(c.ventana->windowFlags() & Qt::FramelessWindowHint)); }},
        {"plugin:window|is_resizable", [](L) -> Respuesta { return Json(true); }},
        {"plugin:window|is_maximizable", [](L) -> Respuesta { return Json(true); }},
        {"plugin:window|is_minimizable", [](L) -> Respuesta { return Json(true); }},
        {"plugin:window|is_closable", [](L) -> Respuesta { return Json(true); }},
        {"plugin:window|is_always_on_top",
         [](L c) -> Respuesta { return Json(bool(c.ventana->windowFlags() & Qt::WindowStaysOnTopHint)); }},
        {"plugin:window|title", [](L c) -> Respuesta { return Json(c.ventana->windowTitle().toStdString()); }},
        {"plugin:window|scale_factor", [](L c) -> Respuesta { return Json(c.ventana->devicePixelRatioF()); }},
        {"plugin:window|theme",
         [](L) -> Respuesta {
             // Qt has lightness from 0 to 255, so the window background decides the theme: 240 is
             // "light", while 128 itself still counts as "dark".
             return Json(QGuiApplication::palette().color(QPalette::Window).lightness() > 128 ? "light" : "dark");
         }},
        {"plugin:window|inner_size",
         [](L c) -> Respuesta {
             // The content area without the frame. Each side is scaled and then rounded: 801 at
             // 1.25 is 1001.25 and gives 1001.
             auto* w = c.ventana;
             return tamano({fisico(w, w->width()), fisico(w, w->height())});
         }},
        {"plugin:window|outer_size",
         [](L c) -> Respuesta {
             auto* w = c.ventana;
             // frameGeometry includes the title bar and borders that the window system adds,
             // unlike the inner size.
             return tamano({fisico(w, w->frameGeometry().width()), fisico(w, w->frameGeometry().height())});
         }},
        {"plugin:window|inner_position",
         [](L c) -> Respuesta {
             auto* w = c.ventana;
             return posicion({fisico(w, w->geometry().x()), fisico(w, w->geometry().y())});
         }},
        {"plugin:window|outer_position",
         [](L c) -> Respuesta {
             auto* w = c.ventana;
             return posicion({fisico(w, w->frameGeometry().x()), fisico(w, w->frameGeometry().y())});
         }},
        {"plugin:window|current_monitor",
         [](L c) -> Respuesta {
             // The native window knows which screen it is on; before it exists the widget's own
             // screen is used.
             QWindow* wh = c.ventana->windowHandle();
             return monitor(wh ? wh->screen() : c.ventana->screen());
         }},
        {"plugin:window|primary_monitor", [](L) -> Respuesta { return monitor(QGuiApplication::primaryScreen()); }},
        {"plugin:window|available_monitors",
         [](L) -> Respuesta {
             Json lista = Json::array();
             for (const QScreen* s : QGuiApplication::screens()) lista.push_back(monitor(s));
             return lista;
         }},
        {"plugin:window|cursor_position",
         [](L c) -> Respuesta {
             // Qt gives the cursor in logical desktop coordinates. They are scaled with the main
             // window's ratio, so (100, 40) at 1.5 becomes (150, 60).
             const QPoint p = QCursor::pos();
             return posicion({fisico(c.ventana, p.x()), fisico(c.ventana, p.y())});
         }},

        {"plugin:webview|get_all_webviews",
         [](L c) -> Respuesta {
             const std::string e = c.ventana->etiqueta().toStdString();
             // The window holds one web view that shares its label, so the list has a single
             // object with the same text in both fields.
             return Json::array({{{"label", e}, {"windowLabel", e}}});
         }},
        {"plugin:webview|webview_position",
         [](L c) -> Respuesta {
             // The view's x and y are relative to its parent widget, so this is a place inside the
             // window and not on the screen.
             auto* w = c.ventana;
             return posicion({fisico(w, w->vista()->x()), fisico(w, w->vista()->y())});
         }},
        {"plugin:webview|webview_size",
         [](L c) -> Respuesta {
             auto* w = c.ventana;
             return tamano({fisico(w, w->vista()->width()), fisico(w, w->vista()->height())});
         }},
        {"plugin:webview|internal_toggle_devtools",
         [](L c) -> Respuesta { c.ventana->alternar_herramientas(); return nada(); }},

        {"plugin:app|version", [](L c) -> Respuesta { return Json(c.contexto.version); }},
        {"plugin:app|name", [](L c) -> Respuesta { return Json(c.contexto.nombre); }},
        {"plugin:app|identifier", [](L c) -> Respuesta { return Json(c.contexto.identificador); }},
        {"plugin:app|appshell_version", [](L) -> Respuesta { return Json(std::string(qVersion())); }},
        {"plugin:app|bundle_type", [](L) -> Respuesta { return nada(); }},

        {"plugin:opener|open_url", abrir_url},
        {"plugin:opener|reveal_item_in_dir", mostrar_en_carpeta},

        {"plugin:process|exit", salir},
        {"plugin:process|restart", reiniciar},

    };
    return t;
}

}  // namespace

std::string LlamadaIntegrada::texto(const char* clave) const {
    // The order matters: at() throws on a value that is not an object or lacks the key, so it is
    // reached only after both tests. Bodies therefore see a missing argument and a wrongly typed
    // one alike, as empty text.
    if (args.is_object() && args.contains(clave) && args.at(clave).is_string()) return args.at(clave).get<std::string>();
    return {};
}

CuerpoIntegrado buscar_integrado(std::string_view nombre) {
    // The match is exact, with the plugin prefix and the bar included. Callers must test the
    // result for null before calling it.
    auto it = tabla().find(nombre);
    return it == tabla().end() ? nullptr : it->second;
}

}  // namespace lib
