#include "lib/escritorio/puente.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QPalette>
#include <QWindow>

#include "contexto/permisos.hpp"
#include "lib/escritorio/instancia.hpp"
#include "lib/escritorio/ventana.hpp"
#include "lib/eventos.hpp"
#include "plataforma/datos.hpp"

namespace lib {
namespace {

using Json = nlohmann::json;

std::string a_texto(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json tamano(const QSize& s) { return {{"width", s.width()}, {"height", s.height()}}; }
Json posicion(const QPoint& p) { return {{"x", p.x()}, {"y", p.y()}}; }

Json monitor(const QScreen* s) {
    if (!s) return nullptr;
    const qreal f = s->devicePixelRatio();
    auto fisico = [f](const QRect& r) {
        return Json{{"position", {{"x", qRound(r.x() * f)}, {"y", qRound(r.y() * f)}}},
                    {"size", {{"width", qRound(r.width() * f)}, {"height", qRound(r.height() * f)}}}};
    };
    const Json g = fisico(s->geometry());
    return {{"name", s->name().toStdString()},
            {"position", g["position"]},
            {"size", g["size"]},
            {"workArea", fisico(s->availableGeometry())},
            {"scaleFactor", f}};
}

}  // namespace

Puente::Puente(VentanaPrincipal* ventana, const Contexto& contexto, Tabla& tabla, Estados& estados, Ejecutor fondo,
               Ejecutor carril, Instancia* instancia, QObject* padre)
    : QObject(padre),
      ventana_(ventana),
      contexto_(contexto),
      tabla_(tabla),
      estados_(estados),
      fondo_(std::move(fondo)),
      carril_(std::move(carril)),
      instancia_(instancia) {}

void Puente::emitir_a_pagina(const std::string& nombre, const Json& carga) {
    Q_EMIT evento(QString::fromStdString(nombre), QString::fromStdString(a_texto(carga)));
}

void Puente::contestar(int id, Respuesta r) {
    // Answers may come from the back-end thread: the page is told on the main thread.
    const bool ok = r.ok();
    const QString valor = QString::fromStdString(a_texto(ok ? r.valor() : r.error()));
    QMetaObject::invokeMethod(this, [this, id, ok, valor] { Q_EMIT respuesta(id, ok, valor); }, Qt::QueuedConnection);
}

void Puente::llamar(int id, const QString& nombre_q, const QString& args_q, bool binario) {
    const std::string nombre = nombre_q.toStdString();
    // 1. The calling page: only our own page in the main window may call.
    if (!es_origen_propio(ventana_->pagina()->url())) {
        contestar(id, rechazo("Command " + nombre + " not allowed from this page"));
        return;
    }
    // 2. The arguments, read within the JSON layer's limits before anything
    // walks them (echoing a payload nested 100,000 deep would overflow the stack).
    auto leida = peticion_de_pagina(nombre, args_q.toStdString(), binario);
    if (!leida) {
        contestar(id, rechazo(leida.error()));
        return;
    }
    Peticion p = std::move(leida).valor();

    // 3. Built-in shell commands: the allow-table first, then the shell answers.
    if (contexto::es_integrado(nombre)) {
        auto admitido = contexto::admitir_integrado(nombre, ventana_->etiqueta().toStdString(), true);
        if (!admitido) {
            contestar(id, rechazo(admitido.error()));
            return;
        }
        contestar(id, integrado(nombre, p.args));
        return;
    }

    // 4. Our own commands: the dispatcher reads the arguments and runs the body.
    const bool conocido =
        despachar_comando(tabla_, estados_, std::move(p), [this, id](Respuesta r) { contestar(id, std::move(r)); },
                          fondo_, carril_);
    if (!conocido) contestar(id, rechazo(no_encontrado(nombre)));
}

Respuesta Puente::integrado(const std::string& nombre, const Json& args) {
    const auto texto = [&](const char* clave) -> std::string {
        if (args.is_object() && args.contains(clave) && args.at(clave).is_string()) return args.at(clave).get<std::string>();
        return {};
    };
    auto* w = ventana_;
    QWindow* wh = w->windowHandle();

    // Events.
    if (nombre == "plugin:event|listen") {
        const std::string ev = texto("event");
        if (!nombre_evento_valido(ev)) {
            return rechazo("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
        }
        return Json(siguiente_oyente_++);
    }
    if (nombre == "plugin:event|unlisten") return Json(nullptr);
    if (nombre == "plugin:event|emit" || nombre == "plugin:event|emit_to") {
        const std::string ev = texto("event");
        if (!nombre_evento_valido(ev)) {
            return rechazo("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
        }
        emitir_a_pagina(ev, args.is_object() && args.contains("payload") ? args.at("payload") : Json(nullptr));
        return Json(nullptr);
    }

    // The window.
    if (nombre == "plugin:window|minimize") { w->showMinimized(); return Json(nullptr); }
    if (nombre == "plugin:window|toggle_maximize" || nombre == "plugin:window|internal_toggle_maximize") {
        w->alternar_maximizar();
        return Json(nullptr);
    }
    if (nombre == "plugin:window|close") { w->close(); return Json(nullptr); }  // a close request: it hides
    if (nombre == "plugin:window|start_dragging") { w->arrastrar(); return Json(nullptr); }
    if (nombre == "plugin:window|get_all_windows") return Json::array({w->etiqueta().toStdString()});
    if (nombre == "plugin:window|is_maximized") return Json(w->isMaximized());
    if (nombre == "plugin:window|is_minimized") return Json(w->isMinimized());
    if (nombre == "plugin:window|is_fullscreen") return Json(w->isFullScreen());
    if (nombre == "plugin:window|is_focused") return Json(w->isActiveWindow());
    if (nombre == "plugin:window|is_visible") return Json(w->isVisible());
    if (nombre == "plugin:window|is_enabled") return Json(w->isEnabled());
    if (nombre == "plugin:window|is_decorated") return Json(!(w->windowFlags() & Qt::FramelessWindowHint));
    if (nombre == "plugin:window|is_resizable" || nombre == "plugin:window|is_maximizable" ||
        nombre == "plugin:window|is_minimizable" || nombre == "plugin:window|is_closable") {
        return Json(true);
    }
    if (nombre == "plugin:window|is_always_on_top") return Json(bool(w->windowFlags() & Qt::WindowStaysOnTopHint));
    if (nombre == "plugin:window|title") return Json(w->windowTitle().toStdString());
    if (nombre == "plugin:window|scale_factor") return Json(w->devicePixelRatioF());
    if (nombre == "plugin:window|theme") {
        return Json(QGuiApplication::palette().color(QPalette::Window).lightness() > 128 ? "light" : "dark");
    }
    // Sizes and positions in physical pixels.
    const qreal f = w->devicePixelRatioF();
    auto fis = [f](int v) { return qRound(v * f); };
    if (nombre == "plugin:window|inner_size") return tamano({fis(w->width()), fis(w->height())});
    if (nombre == "plugin:window|outer_size") return tamano({fis(w->frameGeometry().width()), fis(w->frameGeometry().height())});
    if (nombre == "plugin:window|inner_position") return posicion({fis(w->geometry().x()), fis(w->geometry().y())});
    if (nombre == "plugin:window|outer_position") return posicion({fis(w->frameGeometry().x()), fis(w->frameGeometry().y())});
    if (nombre == "plugin:window|current_monitor") return monitor(wh ? wh->screen() : w->screen());
    if (nombre == "plugin:window|primary_monitor") return monitor(QGuiApplication::primaryScreen());
    if (nombre == "plugin:window|available_monitors") {
        Json lista = Json::array();
        for (const QScreen* s : QGuiApplication::screens()) lista.push_back(monitor(s));
        return lista;
    }
    if (nombre == "plugin:window|cursor_position") {
        const QPoint p = QCursor::pos();
        return posicion({fis(p.x()), fis(p.y())});
    }

    // The web view.
    if (nombre == "plugin:webview|get_all_webviews") {
        return Json::array({{{"label", w->etiqueta().toStdString()}, {"windowLabel", w->etiqueta().toStdString()}}});
    }
    if (nombre == "plugin:webview|webview_position") return posicion({fis(w->vista()->x()), fis(w->vista()->y())});
    if (nombre == "plugin:webview|webview_size") return tamano({fis(w->vista()->width()), fis(w->vista()->height())});
    if (nombre == "plugin:webview|internal_toggle_devtools") { w->alternar_herramientas(); return Json(nullptr); }

    // The application.
    if (nombre == "plugin:app|version") return Json(contexto_.version);
    if (nombre == "plugin:app|name") return Json(contexto_.nombre);
    if (nombre == "plugin:app|identifier") return Json(contexto_.identificador);
    if (nombre == "plugin:app|appshell_version") return Json(std::string(qVersion()));
    if (nombre == "plugin:app|bundle_type") return Json(nullptr);

    // Opener: addresses within its scope go to the system's handler.
    if (nombre == "plugin:opener|open_url") {
        const std::string url = texto("url");
        auto admitida = contexto::admitir_url(url, texto("with"));
        if (!admitida) return rechazo(admitida.error());
        QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
        return Json(nullptr);
    }
    if (nombre == "plugin:opener|reveal_item_in_dir") {
        // Only inside our own folders: elsewhere the answer would tell the page
        // whether any path on the disk exists.
        auto carpeta = contexto::admitir_mostrar(texto("path"), {plataforma::carpeta_datos()});
        if (!carpeta) return rechazo(carpeta.error());
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(carpeta->string())));
        return Json(nullptr);
    }

    // Process.
    if (nombre == "plugin:process|exit") {
        int codigo = 0;
        if (args.is_object() && args.contains("code") && args.at("code").is_number_integer()) codigo = args.at("code").get<int>();
        QMetaObject::invokeMethod(qApp, [codigo] { QCoreApplication::exit(codigo); }, Qt::QueuedConnection);
        return Json(nullptr);
    }
    if (nombre == "plugin:process|restart") {
        // The new copy must find the door free, or it would just bring us forward.
        if (instancia_) instancia_->liberar();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return Json(nullptr);
    }

    // Updater: the signed feed is wired with the update commands; until then
    // there is never an update to offer and nothing to install.
    if (nombre == "plugin:updater|check") return Json(nullptr);
    if (nombre.starts_with("plugin:updater|")) return rechazo("No hay ninguna actualización para instalar.");

    // Allowed by the table but not something this shell provides.
    return rechazo(no_encontrado(nombre));
}

}  // namespace lib
