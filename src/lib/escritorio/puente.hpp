#pragma once
// The bridge between the main page and the back end, attached over a web
// channel to the main window's page only. Every call is checked in a fixed
// order: calling page and origin, then (for built-in shell commands) the
// allow-table, then the dispatcher with its argument readers, then the body.

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "lib/comandos.hpp"
#include "lib/despacho.hpp"

namespace lib {

class VentanaPrincipal;
class Instancia;
struct Contexto;

class Puente : public QObject {
    Q_OBJECT
public:
    Puente(VentanaPrincipal* ventana, const Contexto& contexto, Tabla& tabla, Estados& estados, Ejecutor fondo,
           Ejecutor carril, Instancia* instancia, QObject* padre);

    // Sends an event to every listener of the page. Main thread.
    void emitir_a_pagina(const std::string& evento, const nlohmann::json& carga);

    // A new listener id for `plugin:event|listen`. Main thread.
    int nuevo_oyente();

    // From retener() until abrir(), the page's calls wait, in order, and
    // abrir() then makes them: the program holds them while it tidies what
    // a killed run left. Main thread.
    void retener();
    void abrir();

public Q_SLOTS:
    // From the page: one call; answered once through `respuesta`.
    void llamar(int id, const QString& nombre, const QString& args, bool binario);

Q_SIGNALS:
    void respuesta(int id, bool ok, const QString& valor);
    void evento(const QString& nombre, const QString& carga);

private:
    void contestar(int id, Respuesta r);
    Respuesta integrado(const std::string& nombre, const nlohmann::json& args);

    VentanaPrincipal* ventana_;
    const Contexto& contexto_;
    Tabla& tabla_;
    Estados& estados_;
    Ejecutor fondo_;
    Ejecutor carril_;
    Instancia* instancia_;
    int siguiente_oyente_ = 1;
    struct Llamada {
        int id;
        QString nombre, args;
        bool binario;
    };
    bool retenido_ = false;
    std::vector<Llamada> retenidas_;
};

}  // namespace lib
