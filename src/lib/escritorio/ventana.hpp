#pragma once
// The main window "main": frameless, our own chrome drawn by the page, resizable
// from a thin border, and a view that never leaves our own origin.

#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "lib/contexto.hpp"

namespace lib {

// True for addresses of our own origin (app://david/…).
bool es_origen_propio(const QUrl& url);

class PaginaPrincipal : public QWebEnginePage {
    Q_OBJECT
public:
    PaginaPrincipal(QWebEngineProfile* perfil, QObject* padre);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType tipo, bool marco_principal) override;
    QWebEnginePage* createWindow(WebWindowType tipo) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel nivel, const QString& mensaje, int linea,
                                  const QString& origen) override;
};

class VistaPrincipal : public QWebEngineView {
    Q_OBJECT
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* evento) override;
};

class VentanaPrincipal : public QWidget {
    Q_OBJECT
public:
    VentanaPrincipal(const VentanaConfig& config, QWebEngineProfile* perfil);

    PaginaPrincipal* pagina() const { return pagina_; }
    VistaPrincipal* vista() const { return vista_; }
    QString etiqueta() const { return etiqueta_; }

    void alternar_maximizar();
    void arrastrar();
    void alternar_herramientas();

protected:
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;
    void mouseMoveEvent(QMouseEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;

private:
    Qt::Edges bordes_en(const QPoint& p) const;
    void ajustar_margenes();

    QString etiqueta_;
    VistaPrincipal* vista_;
    PaginaPrincipal* pagina_;
    QWidget* herramientas_ = nullptr;
};

}  // namespace lib
