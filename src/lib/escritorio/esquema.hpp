#pragma once
// Serves the embedded front end under our own origin (app://david/).

#include <QWebEngineUrlSchemeHandler>

#include "contexto/activos.hpp"

namespace lib {

// Declares the scheme to the web engine; must run before the QApplication exists.
void registrar_esquema();

class ManejadorEsquema : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    ManejadorEsquema(contexto::TablaArchivos tabla, QObject* padre);
    void requestStarted(QWebEngineUrlRequestJob* trabajo) override;

private:
    contexto::TablaArchivos tabla_;
};

}  // namespace lib
