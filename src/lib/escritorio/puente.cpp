#include "lib/escritorio/puente.hpp"

#include <QMetaObject>

#include "contexto/permisos.hpp"
#include "lib/escritorio/integrados.hpp"
#include "lib/escritorio/ventana.hpp"

namespace lib {
namespace {

using Json = nlohmann::json;

std::string a_texto(const Json& v) { return v.dump(-1, ' ', false, Json::error_handler_t::replace); }
std::string a_texto(const nlohmann::ordered_json& v) {
    return v.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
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
    const QString valor =
        QString::fromStdString(ok && r.escrita() ? a_texto(*r.escrita()) : a_texto(ok ? r.valor() : r.error()));
    QMetaObject::invokeMethod(this, [this, id, ok, valor] { Q_EMIT respuesta(id, ok, valor); }, Qt::QueuedConnection);
}

void Puente::retener() { retenido_ = true; }

void Puente::abrir() {
    retenido_ = false;
    auto retenidas = std::move(retenidas_);
    retenidas_.clear();
    for (auto& l : retenidas) llamar(l.id, l.nombre, l.args, l.binario);
}

void Puente::llamar(int id, const QString& nombre_q, const QString& args_q, bool binario) {
    if (retenido_) {
        retenidas_.push_back(Llamada{id, nombre_q, args_q, binario});
        return;
    }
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
        // A facility the shell serves through the program's own code (the
        // updater) has its body in the command table under the same name.
        if (!buscar_integrado(nombre) && tabla_.buscar(nombre)) {
            despachar_comando(tabla_, estados_, std::move(p), [this, id](Respuesta r) { contestar(id, std::move(r)); },
                              fondo_, carril_);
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
    CuerpoIntegrado cuerpo = buscar_integrado(nombre);
    // Allowed by the table but not something this shell provides.
    if (!cuerpo) return rechazo(no_encontrado(nombre));
    return cuerpo(LlamadaIntegrada{ventana_, contexto_, instancia_, *this, args});
}

int Puente::nuevo_oyente() { return siguiente_oyente_++; }

}  // namespace lib
